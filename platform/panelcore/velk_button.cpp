/*
 * Turns text commands into changes of a push button and its presses into text notifications. The
 * command string works both ways: a "return=" query is answered by overwriting the caller's
 * string, in a form that setCaption accepts again as a command.
 */
#include "velk_button.h"

#include "panelStyle.h"

velk_button::velk_button(QWidget* parent, const QString& name)
    : QPushButton(parent)
{
    setObjectName(name);
    connect(this, &QPushButton::pressed, this, &velk_button::notifyPressed);
    connect(this, &QPushButton::released, this, &velk_button::notifyReleased);
}

// After "text=Go" the label is "Go", and "return=text" comes back as "text=Go". An unknown command
// leaves both the button and the string as they were.
void velk_button::setCaption(QString& command)
{
    if (command.startsWith(QLatin1String("text="))) {
        setText(command.mid(5));
    } else if (command == QLatin1String("return=text")) {
        command = QLatin1String("text=") + text();
    } else if (command.startsWith(QLatin1String("style="))) {
        m_style = command.mid(6);
        velk_setControlStyle(this, m_style);
    } else if (command == QLatin1String("return=style")) {
        command = QLatin1String("style=") + m_style;
    }
}

void velk_button::notifyPressed()
{
    // The signal takes a non-const reference, so the text has to be a named variable.
    QString text = QStringLiteral("button=pressed");
    emit notify(text);
}

void velk_button::notifyReleased()
{
    QString text = QStringLiteral("button=released");
    emit notify(text);
}
