#pragma once
// The log control's live feed: new log entries as the log drivers report
// them. The control registers with the drivers it is given; the comms
// client's thread queues each report (logQueue.h), the queue worker hands
// them back in batches through the instance registry, and the feed shows
// each batch on the GUI thread. Each report of a batch passes the same checks
// in its order; the list is laid out, scrolled and given its newest entry
// once per batch.
//
// Threads. add() runs on the comms client's thread and only queues; the
// queue's callback runs on the queue worker's and only posts an event;
// everything else runs on the GUI thread.

#include "logReportBatch.h"

#include <QDate>
#include <QString>
#include <memory>
#include <string>

class chronicle;
class logLbi;
class logQueue;
class velk_dll_client_shim;

class logLiveFeed
{
public:
    // Enters the control into the instance registry and makes its queue.
    explicit logLiveFeed(chronicle& control);
    // Unregisters from the drivers first: the comms client may call add()
    // until unreg returns, so the queue goes after that, and the registry
    // entry last.
    ~logLiveFeed();

    // The control's number in the instance registry.
    int instanceId() const { return m_instanceId; }

    // Comms client thread: queues one report.
    void add(int device, int index, const char* text);
    // How many reports the queue keeps while the list is behind: the list's
    // own limit.
    void setCapacity(int count);

    // Every piece of `drivers` (split at ",") that is a device number from
    // 1 to 999; others are skipped.
    void registerWithDrivers(const QString& drivers);
    void unregisterFromDrivers();

    // A batch in report order: each report is checked and shown in turn; the
    // newest shown is selected and scrolled to once. `wentPast` reports went
    // before it unshown.
    void show(const logReportBatch::reportList& reports, int wentPast, bool last);

    // The entry is leaving the list.
    void forget(const logLbi* entry);
    // The list was emptied.
    void cleared();

    // The day the list was last purged of the days the filter no longer shows.
    QDate purgeDate;

private:
    static void queueCallback(logReportBatch batch, bool last, int ownerId);
    // One report of a batch; `today` is the batch's day.
    void apply(const std::string& value, QDate today);
    // Counts reports that went past unshown in the status entry that says so.
    void noteWentPast(int count);

    chronicle& m_control;
    velk_dll_client_shim* const m_shim; // the process's comms client, not owned
    const int m_instanceId;
    std::unique_ptr<logQueue> m_queue;
    logLbi* m_shownByBatch = nullptr;  // the newest entry the batch in hand showed
    logLbi* m_wentPastEntry = nullptr; // the entry that counts what went past
    int m_wentPastCount = 0;           // since that entry was made
};
