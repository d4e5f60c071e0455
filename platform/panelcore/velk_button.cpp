/*
 * Passes presses and releases of a push button on as notify texts and leaves caption commands to
 * velk_textCaption.
 */
#include "velk_button.h"

#include "panelTextCaption.h"

velk_button::velk_button(QWidget* parent, const QString& name)
    : QPushButton(parent)
{
    setObjectName(name);
    connect(this, &QPushButton::pressed, this, &velk_button::notifyPressed);
    connect(this, &QPushButton::released, this, &velk_button::notifyReleased);
}

void velk_button::setCaption(QString& command)
{
    velk_textCaption(this, m_style, command);
}

void velk_button::notifyPressed()
{
    // notify takes a non-const reference, so the text needs a variable of its own.
    QString text = QStringLiteral("button=pressed");
    emit notify(text);
}

void velk_button::notifyReleased()
{
    QString text = QStringLiteral("button=released");
    emit notify(text);
}
