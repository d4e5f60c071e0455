#pragma once
// Where the panel of a navigation target lies, for navigateCanExecute.

#include <QString>
#include <QStringList>

// The files that would hold the panel `target` names, in the order they
// count: the plug-in form (".dll") first, then the panel file (".velk_ui").
// Backslashes count as slashes. A target that starts with "/" lies below
// the facility's panels folder `panels`, any other below `panels`/`path`.
// The file's base name is the last component of the folder up to its first ".".
QStringList velk_executePanelFiles(const QString& target, const QString& path, const QString& panels);
