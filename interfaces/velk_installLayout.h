#pragma once
// Where the system finds its own files: in the build folder while it runs
// from there, in the installed layout (/usr/bin, /usr/lib/<arch>/velk,
// /usr/share/velk, /etc/velk) otherwise, found from where its libraries lie
// so that no environment variable is needed.

#include <QString>

// True while the platform layers run from the build folder they were built in.
bool velk_runsFromBuild();

// Without CC_ROOT and CC_SYSTEM: the repository's demo facility when run from
// the build folder, the installed facility root (/etc/velk) otherwise.
// Changes nothing when either is set; returns whether it set them.
bool velk_useDefaultFacility();

// The installed help pages (/usr/share/velk/help), next to the libraries'
// installed folder; empty when the system runs from its build folder.
QString velk_installedHelpFolder();
