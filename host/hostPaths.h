#pragma once
// What `velk-panel-host --paths` says: where this host finds its plug-ins,
// their side libraries, the help pages and the facility, so that an engineer
// sees at once whether an installation is whole.

#include <QString>

// One "what: where" line each; a missing one says so.
QString velk_hostPaths(const QString& pluginFolder);
