#pragma once
// A control's settings as one text, the way a panel keeps them: one caption
// command a line. Read, it is the control's "return=all" reply; written, its
// lines are sent to the control in order, as a panel sends a control its
// commands after building it. The form designer's settings property of every
// plug-in control is made of these two.

#include "velk_captionTarget.h"

#include <QString>
#include <QStringList>

// The commands of a settings text: its lines in order, a line feed or a
// carriage return with line feed ending each; empty lines are dropped, as a
// panel file drops empty commands.
inline QStringList velk_settingsCommands(const QString& text)
{
    QStringList commands;
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (!line.trimmed().isEmpty())
            commands.append(line);
    }
    return commands;
}

// The control's "return=all" reply; empty when it answers none.
inline QString velk_settingsOf(velk_captionTarget* control)
{
    const QString query = QStringLiteral("return=all");
    QString reply = query;
    control->setCaption(reply);
    return reply == query ? QString() : reply;
}

// Sends every command of `text` to the control, in order.
inline void velk_sendSettings(velk_captionTarget* control, const QString& text)
{
    for (QString command : velk_settingsCommands(text))
        control->setCaption(command);
}
