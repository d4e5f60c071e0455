#pragma once
// The caption commands of the basic text controls (button, label): "text="
// sets the text, "return=text" reads it back; "style=NAME" gives the control a
// facility style, "return=style" names it. Other commands are left as they are.

#include "panelStyle.h"

#include <QLatin1String>
#include <QString>

// `style` is the control's own record of the style it shows, by name.
template <class TextControl>
void velk_textCaption(TextControl* control, QString& style, QString& command)
{
    if (command.startsWith(QLatin1String("text="))) {
        control->setText(command.mid(5));
    } else if (command == QLatin1String("return=text")) {
        command = QLatin1String("text=") + control->text();
    } else if (command.startsWith(QLatin1String("style="))) {
        style = command.mid(6);
        velk_setControlStyle(control, style);
    } else if (command == QLatin1String("return=style")) {
        command = QLatin1String("style=") + style;
    }
}
