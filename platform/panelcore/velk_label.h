#pragma once
// The basic text control of panels: "text=" sets its text, "return=text"
// reads it back; "style=NAME" gives it a facility style, "return=style" names it.

#include "velk_captionTarget.h"

#include <QLabel>

class velk_label : public QLabel, public velk_captionTarget
{
    Q_OBJECT
    Q_INTERFACES(velk_captionTarget)

public:
    explicit velk_label(QWidget* parent = nullptr, const QString& name = QString());

    void setCaption(QString& command) override;

signals:
    void notify(QString& text);

private:
    QString m_style; // the facility style it shows, by name
};
