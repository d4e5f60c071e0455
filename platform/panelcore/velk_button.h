#pragma once
// The basic push button of panels: "text=" sets its label, "return=text"
// reads it back; "style=NAME" gives it a facility style, "return=style" names
// it. It notifies "button=pressed" and "button=released".

#include "velk_captionTarget.h"

#include <QPushButton>

class velk_button : public QPushButton, public velk_captionTarget
{
    Q_OBJECT
    Q_INTERFACES(velk_captionTarget)

public:
    explicit velk_button(QWidget* parent = nullptr, const QString& name = QString());

    void setCaption(QString& command) override;

signals:
    void notify(QString& text);

private slots:
    void notifyPressed();
    void notifyReleased();

private:
    QString m_style; // the facility style it shows, by name
};
