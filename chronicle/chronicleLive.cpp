// New log entries as the log drivers report them: queued on the comms
// thread, handed over by the queue worker in batches, shown on the GUI
// thread. Each report of a batch passes the same checks in its order; the
// list is laid out, scrolled and given its newest entry once per batch.
#include "chronicle.h"
#include "chronicle_p.h"

#include "velk_queued_revertive.h"

#include "LogDrawEvent.h"
#include "logFilter.h"
#include "logFollow.h"
#include "logInstanceRegistry.h"
#include "logLbi.h"
#include "logQueue.h"
#include "velk_codes.h"
#include "velk_logReport.h"

#include <QDebug>

void chronicle::cccInfoRevertive(int device, int index, const char* text)
{
    auto report = std::make_unique<velk_queued_revertive>();
    report->device = device;
    report->index = index;
    // The text is copied, so the caller's buffer need not outlive this call. A null text is queued
    // as an empty one.
    report->value = text ? text : "";
    d->queue->add(std::move(report));
}

// Works from the owner's id and reads nothing of the control. The batch is moved into the event,
// so its reports are not copied.
void chronicle::queueCallback(logReportBatch batch, bool last, int ownerId)
{
    qDebug().noquote() << QStringLiteral("On revertive.");
    logInstanceRegistry::postTo(ownerId, new LogDrawEvent(std::move(batch), last, ownerId));
}

// Its report goes through the same checks as those of a larger batch, with none counted as gone
// past.
void chronicle::processRevertive(int device, int index, const std::string& value, bool last)
{
    auto report = std::make_unique<velk_queued_revertive>();
    report->device = device;
    report->index = index;
    report->value = value;
    logReportBatch::reportList one;
    one.push_back(std::move(report));
    processReports(one, 0, last);
}

void chronicle::processReports(const logReportBatch::reportList& reports, int wentPast, bool last)
{
    // In this mode the whole batch is dropped, including its count of reports gone past; nothing
    // is kept for a later change of mode.
    if (d->display.scrollMode == ScrollNever)
        return;
    // Painting stays off until the batch is done, so 50 reports cost one repaint. A return added
    // between here and the matching call would leave the list frozen.
    setUpdatesEnabled(false);
    // Uniform heights let the view measure one row for all. This is asked anew for each batch, as
    // the shared minimum height can change in between.
    setUniformRowHeights(logLbi::heightsUniform(font()));
    d->shownByBatch = nullptr;
    // Read once, so that one batch crossing midnight is judged by a single day.
    const QDate today = QDate::currentDate();
    for (const auto& report : reports) {
        if (report)
            applyReport(report->value, today);
    }
    if (wentPast > 0)
        noteWentPast(wentPast);
    // When following is paused, or no report passed the filter, the current entry and the scroll
    // position stay as they are.
    if (d->autoFollow && d->shownByBatch) {
        setCurrentItem(d->shownByBatch);
        scrollToItem(d->shownByBatch);
    }
    d->shownByBatch = nullptr;
    setUpdatesEnabled(true);
    if (last)
        viewport()->update();
}

void chronicle::applyReport(const std::string& value, QDate today)
{
    velk_logReport report;
    if (!velk_parseLogReport(value, &report))
        return;

    if (d->display.showSingleInstance) {
        // Runs from the end, so that a deletion does not shift the rows still to be visited. It
        // comes before the filter, so a report that is not shown still removes the earlier entries
        // of its process.
        for (int row = topLevelItemCount() - 1; row >= 0; --row) {
            logLbi* entry = entryAt(row);
            if (entry->process() == report.process)
                deleteEntry(entry);
        }
    }

    // Without a date filter an empty time is passed, so the time of the report plays no part in
    // the match.
    if (!report.text.isEmpty()
        && d->entryFilter->matches(d->entryFilter->dateMode == logFilter::DateNone ? QDateTime()
                                                                             : report.when,
                                report.level, report.state, report.device,
                                report.process, report.group, report.text)) {
        logLbi* entry;
        if (topLevelItemCount() < d->display.maxShow) {
            entry = addEntry(report.when.date(), report.when.time(), report.msec, report.level, report.state, report.device,
                             report.process, report.group, report.text);
        } else {
            // The list is full: the entry at the end that goes out of sight
            // takes the new values and its place in the order.
            const int row = d->display.sortAscending ? 0 : topLevelItemCount() - 1;
            // The entry leaves the list before its fields change. Left in place with a new time it
            // would break the order that the search for a position depends on.
            entry = static_cast<logLbi*>(takeTopLevelItem(row));
            forgetEntry(entry);
            entry->setFields(report.when.date(), report.when.time(), report.msec, report.level, report.state, report.device,
                             report.process, report.group, report.text);
            insertSorted(entry);
        }
        d->shownByBatch = entry;
        if (!d->autoFollow)
            d->follow->arrived(); // paused: the operator is told how many wait
    }

    // Runs at most once a day, with the first report that parses, even if the filter rejected it.
    if (d->purgeDate != today && d->entryFilter->dateMode == logFilter::DaysBack) {
        const QDate oldest = d->entryFilter->oldestDay(today);
        // The row advances only past an entry that stays; after a deletion the next entry has
        // moved into the same row.
        for (int row = 0; row < topLevelItemCount();) {
            logLbi* entry = entryAt(row);
            if (entry->dateTime().date() < oldest)
                deleteEntry(entry);
            else
                ++row;
        }
        d->purgeDate = today;
    }
}

void chronicle::noteWentPast(int count)
{
    // The count adds up over the batches: 40 and then 25 show as 65, in one entry whose text is
    // replaced.
    d->wentPastCount += count;
    const QString text =
        QStringLiteral("%1 log entries went past faster than the list could show them; reload to show them")
            .arg(d->wentPastCount);
    if (d->wentPastEntry) {
        d->wentPastEntry->setLogText(text);
        return;
    }
    const QDateTime now = QDateTime::currentDateTime();
    d->wentPastEntry = addEntry(now.date(), now.time(), now.time().msec(), LevelMinorWarning, StateOff,
                             QStringLiteral("Database"), QString(), QString(), text);
}
