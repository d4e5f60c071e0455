#pragma once
// Where the script control looks for its script file.

#include <QString>

struct scriptLocation
{
    QString script;  // the script path without extension, as the search left it
    QString file;    // the file tried last: script + ".lua" unless it ends in ".lua"
    bool found = false;
};

// scriptName (forward slashes) and the "path" setting give the script path:
// a leading "/" or "\" makes it relative to the current directory, else it lies
// below `path` when that is set. When that file does not exist, the script's
// own folder is tried: name becomes name/name.
scriptLocation velk_findScript(const QString& scriptName, const QString& path);

// The folder handed to the script's Main: the directory part of the script
// path in clean form, or empty for the current directory.
QString velk_scriptMainDirectory(const QString& script);
