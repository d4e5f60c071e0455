// New log entries as the log drivers report them: queued on the comms
// thread, handed over by the queue worker, shown on the GUI thread.
#include "chronicle.h"

#include "LogDrawEvent.h"
#include "logFilter.h"
#include "logFollow.h"
#include "logInstanceRegistry.h"
#include "logLbi.h"
#include "logQueue.h"
#include "logRevertive.h"

#include <QDebug>

void chronicle::cccInfoRevertive(int device, int index, const char* text)
{
    auto report = std::make_unique<velk_queued_revertive>();
    report->device = device;
    report->index = index;
    report->value = text ? text : "";
    queue->add(std::move(report));
}

void chronicle::queueCallback(std::unique_ptr<velk_queued_revertive> report, bool last, int ownerId)
{
    qDebug().noquote() << QStringLiteral("On revertive.");
    logInstanceRegistry::postTo(ownerId, new LogDrawEvent(std::move(report), last, ownerId));
}

void chronicle::processRevertive(int device, int index, const std::string& value, bool last)
{
    Q_UNUSED(device);
    Q_UNUSED(index);
    if (scrollMode == ScrollNever)
        return;
    logRevertive report;
    if (!parseLogRevertive(value, &report))
        return;

    setUpdatesEnabled(false);
    if (showSingleInstance) {
        for (int row = topLevelItemCount() - 1; row >= 0; --row) {
            logLbi* entry = entryAt(row);
            if (entry->process() == report.process)
                deleteEntry(entry);
        }
    }

    if (!report.text.isEmpty()
        && entryFilter->matches(QDateTime(report.date, report.time), report.level, report.state, report.device,
                                report.process, report.group, report.text)) {
        logLbi* entry;
        if (topLevelItemCount() < maxShow) {
            entry = addEntry(report.date, report.time, report.msec, report.level, report.state, report.device,
                             report.process, report.group, report.text);
        } else {
            // The list is full: the entry at the end that goes out of sight
            // takes the new values and its place in the order.
            const int row = sortAscending ? 0 : topLevelItemCount() - 1;
            entry = static_cast<logLbi*>(takeTopLevelItem(row));
            forgetEntry(entry);
            entry->setFields(report.date, report.time, report.msec, report.level, report.state, report.device,
                             report.process, report.group, report.text);
            insertSorted(entry);
        }
        if (autoFollow) {
            setCurrentItem(entry);
            scrollToItem(entry);
        } else {
            follow->arrived();
        }
    }

    const QDate today = QDate::currentDate();
    if (purgeDate != today && entryFilter->dateMode == logFilter::DaysBack) {
        const QDate oldest = entryFilter->oldestDay(today);
        for (int row = 0; row < topLevelItemCount();) {
            logLbi* entry = entryAt(row);
            if (entry->dateTime().date() < oldest)
                deleteEntry(entry);
            else
                ++row;
        }
        purgeDate = today;
    }

    setUpdatesEnabled(true);
    if (last)
        viewport()->update();
}
