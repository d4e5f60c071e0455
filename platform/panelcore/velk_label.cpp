/*
 * Shows plain text and answers the same kind of commands as the other basic controls. Setting
 * commands change the label, and "return=" queries overwrite the caller's string with the current
 * value.
 */
#include "velk_label.h"

#include "panelStyle.h"

velk_label::velk_label(QWidget* parent, const QString& name)
    : QLabel(parent)
{
    setObjectName(name);
    // Texts come from scripts and devices: "<spare>" is a name, not markup.
    setTextFormat(Qt::PlainText);
}

void velk_label::setCaption(QString& command)
{
    if (command.startsWith(QLatin1String("text="))) {
        setText(command.mid(5));
    } else if (command == QLatin1String("return=text")) {
        command = QLatin1String("text=") + text();
    } else if (command.startsWith(QLatin1String("style="))) {
        // The name is kept as given, even if no such style exists, so "return=style" repeats what
        // was asked for.
        m_style = command.mid(6);
        velk_setControlStyle(this, m_style);
    } else if (command == QLatin1String("return=style")) {
        command = QLatin1String("style=") + m_style;
    }
}
