#include "velk_button.h"

velk_button::velk_button(QWidget* parent, const QString& name)
    : QPushButton(parent)
{
    setObjectName(name);
    connect(this, &QPushButton::pressed, this, &velk_button::notifyPressed);
    connect(this, &QPushButton::released, this, &velk_button::notifyReleased);
}

void velk_button::setCaption(QString& command)
{
    if (command.startsWith(QLatin1String("text=")))
        setText(command.mid(5));
    else if (command == QLatin1String("return=text"))
        command = QLatin1String("text=") + text();
}

void velk_button::notifyPressed()
{
    QString text = QStringLiteral("button=pressed");
    emit notify(text);
}

void velk_button::notifyReleased()
{
    QString text = QStringLiteral("button=released");
    emit notify(text);
}
