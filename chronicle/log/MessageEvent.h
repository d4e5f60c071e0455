#pragma once
// A database message handed from a worker thread to its log control.

#include <QEvent>
#include <QString>

class MessageEvent : public QEvent
{
public:
    static constexpr QEvent::Type eventType = QEvent::Type(3628);

    explicit MessageEvent(const QString& text)
        : QEvent(eventType)
        , text(text)
    {
    }

    const QString text;
};
