#pragma once
// Writes a designer's changes back into a panel file, keeping everything
// else in it as it stands: other elements and attributes, comments, the
// layout of the text.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

struct velk_panelControlUpdate
{
    bool replaceCommands = false; // the control's <command> elements become `commands`
    QStringList commands;
    QString name;                 // the control's new name attribute; null keeps it
};

// Rewrites panel text. `updates` are keyed by the position of the <control>
// element among the panel's controls, counting from 0. False, with *error
// saying why, when the text is no panel or a command or name holds a
// character that XML cannot carry.
bool velk_updatePanelText(const QByteArray& text, const QMap<int, velk_panelControlUpdate>& updates, QByteArray* result,
                          QString* error);

// The same on a panel file, replaced as a whole or not at all: the new text
// is written beside it and renamed over it only when complete.
bool velk_updatePanelFile(const QString& file, const QMap<int, velk_panelControlUpdate>& updates, QString* error);
