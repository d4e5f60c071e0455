#pragma once
// The reports that the queue worker hands to a log control in one go, in
// report order, with the count of reports that the queue let go before them
// for want of room. A batch in flight holds its queue's gate, and lets go of
// it when it is destroyed, handled or not, so that the worker hands over the
// next batch only once the control has dealt with this one.

#include "velk_queued_revertive.h"

#include <atomic>
#include <memory>
#include <vector>

class logReportBatch
{
public:
    using reportList = std::vector<std::unique_ptr<velk_queued_revertive>>;

    logReportBatch() = default;
    explicit logReportBatch(std::unique_ptr<velk_queued_revertive> report) { reports.push_back(std::move(report)); }
    logReportBatch(reportList reports, int wentPast, std::shared_ptr<std::atomic<bool>> gate)
        : reports(std::move(reports))
        , wentPast(wentPast)
        , m_gate(std::move(gate))
    {
    }
    logReportBatch(logReportBatch&&) = default;
    logReportBatch& operator=(logReportBatch&& other)
    {
        release();
        reports = std::move(other.reports);
        wentPast = other.wentPast;
        m_gate = std::move(other.m_gate);
        return *this;
    }
    ~logReportBatch() { release(); }

    reportList reports;
    int wentPast = 0; // reports that went before these without being handed over

private:
    void release()
    {
        if (m_gate)
            m_gate->store(false);
        m_gate.reset();
    }

    std::shared_ptr<std::atomic<bool>> m_gate; // true while the batch is on its way
};
