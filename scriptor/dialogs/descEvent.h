#pragma once
// One script's description, on its way from the description reader to the
// script browser.

#include <QEvent>
#include <QString>

class descEvent : public QEvent
{
public:
    static constexpr QEvent::Type Type = QEvent::Type(10888);

    descEvent(const QString& path, const QString& description)
        : QEvent(Type)
        , path(path)
        , description(description)
    {
    }

    const QString path;        // the script as the browser shows it
    const QString description;
};
