#pragma once
// What a designer's edit writes into a control's commands in the panel file:
// only the settings the edit changed. A setting is the text of a command
// before its first "=" ("Slave.Field.Add" may come several times); its lines
// are compared between the control's "return=all" replies before and after
// the edit. So settings the edit left alone stay as the file has them,
// defaults the file leaves out stay out, and what the panel reached at run
// time (a form steered by a log control) is not written as a setting.

#include <QStringList>

// `fileCommands` with every setting whose lines differ between `before` and
// `after` replaced by its lines in `after`, where its first line stood; a
// changed setting the file lacks is added at the end, unless its value is
// empty; one that `after` lacks goes.
QStringList velk_mergeEditedSettings(const QStringList& fileCommands, const QStringList& before,
                                     const QStringList& after);
