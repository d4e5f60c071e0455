#pragma once
// Where the script control's design tools find scripts, and how a script's
// folder is written in the editor's script path field.

#include <QList>
#include <QString>

// The facility's panels folder, %CC_ROOT%/%CC_SYSTEM%/panels, absolute and clean.
QString velk_panelsFolder();

struct scriptEntry
{
    QString file;      // absolute file name
    QString shownPath; // the file below the panels folder, starting with "/"
};

// Every *.lua file (extension in any letter case) below `root`, an absolute
// clean folder: each folder's entries in name order ignoring case, folders
// searched where they come. A folder reached twice (through a link) is
// searched once.
QList<scriptEntry> velk_listScripts(const QString& root);

// The folder a script path text names in the editor: a text starting with
// "/" lies below the panels folder, any other below the editor's `path`
// (the control's "path" setting). Backslashes count as slashes.
QString velk_editorScriptFolder(const QString& text, const QString& path);

// The script path text for the folder of a script that the browser shows
// as `shownPath`: relative to `path` when the folder lies below it (`path`
// made absolute against the current folder), otherwise "/" and the folder
// below the panels folder.
QString velk_browsedScriptFolder(const QString& shownPath, const QString& path);
