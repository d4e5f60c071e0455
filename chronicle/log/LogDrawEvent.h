#pragma once
// The log driver reports handed from the queue worker to their log control,
// as one batch in report order. The event owns the batch: it goes with the
// event, handled or not.

#include "logReportBatch.h"

#include <QEvent>
#include <memory>
#include <string>

class LogDrawEvent : public QEvent
{
public:
    static constexpr QEvent::Type eventType = QEvent::Type(3627);

    LogDrawEvent(logReportBatch batch, bool last, int ownerId)
        : QEvent(eventType)
        , last(last)
        , ownerId(ownerId)
        , m_batch(std::move(batch))
    {
    }
    // One report on its own.
    LogDrawEvent(std::unique_ptr<velk_queued_revertive> report, bool last, int ownerId)
        : LogDrawEvent(logReportBatch(std::move(report)), last, ownerId)
    {
    }

    const logReportBatch::reportList& reports() const { return m_batch.reports; }
    int wentPast() const { return m_batch.wentPast; }

    const bool last;   // the last batch of the worker's transfer
    const int ownerId; // instance number of the control the queue belongs to

private:
    logReportBatch m_batch;
};
