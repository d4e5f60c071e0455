#pragma once
// One log driver report handed from the queue worker to its log control.
// The event owns the report: it goes with the event, handled or not.

#include "velk_queued_revertive.h"

#include <QEvent>
#include <memory>
#include <string>

class LogDrawEvent : public QEvent
{
public:
    static constexpr QEvent::Type eventType = QEvent::Type(3627);

    LogDrawEvent(std::unique_ptr<velk_queued_revertive> report, bool last, int ownerId)
        : QEvent(eventType)
        , last(last)
        , ownerId(ownerId)
        , m_report(std::move(report))
    {
    }

    int device() const { return m_report->device; }
    int index() const { return m_report->index; }
    const std::string& value() const { return m_report->value; }

    const bool last;   // the last report of the worker's batch
    const int ownerId; // instance number of the control the queue belongs to

private:
    std::unique_ptr<velk_queued_revertive> m_report;
};
