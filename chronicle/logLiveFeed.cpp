/*
 * Carries log driver reports from the comms thread into the list on the GUI thread. add() wraps a
 * report and queues it, queueCallback() posts the queue's batches as events to the control's
 * instance number, and show() puts a batch through apply() report by report. `m_shownByBatch` and
 * `m_wentPastEntry` point at entries the list owns, so an entry that is deleted or reused has to
 * pass through forget(), and emptying the list through cleared().
 */
#include "logLiveFeed.h"

#include "LogDrawEvent.h"
#include "chronicle.h"
#include "chronicle_p.h"
#include "logFilter.h"
#include "logFollow.h"
#include "logInstanceRegistry.h"
#include "logLbi.h"
#include "logQueue.h"
#include "velk_codes.h"
#include "velk_logReport.h"
#include "velk_queued_revertive.h"
#include "velk_shim_loader.h"

#include <QDebug>

// The queue is built with the instance number, so `m_instanceId` has to stay declared before
// `m_queue`: members are initialised in the order of their declaration.
logLiveFeed::logLiveFeed(chronicle& control)
    : m_control(control)
    , m_shim(velk_shim_loader::csiShim())
    , m_instanceId(logInstanceRegistry::enter(&control))
    , m_queue(std::make_unique<logQueue>(m_instanceId))
{
    m_queue->setCallback(&logLiveFeed::queueCallback);
}

logLiveFeed::~logLiveFeed()
{
    unregisterFromDrivers();
    // Reset by hand, because members are destroyed only after this body, which would let the queue
    // outlive the registry entry that its callback posts to.
    m_queue.reset();
    logInstanceRegistry::leave(m_instanceId);
}

void logLiveFeed::add(int device, int index, const char* text)
{
    auto report = std::make_unique<velk_queued_revertive>();
    report->device = device;
    report->index = index;
    // A std::string cannot be built from a null pointer, so a null text is queued as an empty
    // value.
    report->value = text ? text : "";
    m_queue->add(std::move(report));
}

void logLiveFeed::setCapacity(int count)
{
    m_queue->setCapacity(count);
}

// With "5,,x,1000" only device 5 is registered: the empty piece is dropped by the split, "x" is no
// number and 1000 is out of range.
void logLiveFeed::registerWithDrivers(const QString& drivers)
{
    if (drivers.isEmpty() || !m_shim)
        return;
    for (const QString& piece : drivers.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool isNumber = false;
        const int device = piece.toInt(&isNumber, 10);
        if (isNumber && device >= 1 && device <= 999)
            m_shim->reg(&m_control, device, 1, 1000, 1);
    }
}

void logLiveFeed::unregisterFromDrivers()
{
    if (m_shim)
        m_shim->unreg(&m_control, 0, 0);
}

// The batch moves into the event and takes its queue's gate along, so the worker holds back the
// next batch until this one is destroyed.
void logLiveFeed::queueCallback(logReportBatch batch, bool last, int ownerId)
{
    qDebug().noquote() << QStringLiteral("On revertive.");
    logInstanceRegistry::postTo(ownerId, new LogDrawEvent(std::move(batch), last, ownerId));
}

// Under ScrollNever the whole batch is dropped, the `wentPast` count included. `today` is read
// once, so that a batch that runs across midnight is judged by one day.
void logLiveFeed::show(const logReportBatch::reportList& reports, int wentPast, bool last)
{
    chroniclePrivate& d = *chroniclePrivate::get(&m_control);
    if (d.display.scrollMode == chronicle::ScrollNever)
        return;
    m_control.setUpdatesEnabled(false);
    m_control.setUniformRowHeights(logLbi::heightsUniform(m_control.font()));
    m_shownByBatch = nullptr;
    const QDate today = QDate::currentDate();
    for (const auto& report : reports) {
        if (report)
            apply(report->value, today);
    }
    // noteWentPast() leaves `m_shownByBatch` alone, so the selection below goes to the newest
    // report and not to the status entry.
    if (wentPast > 0)
        noteWentPast(wentPast);
    if (d.autoFollow && m_shownByBatch) {
        m_control.setCurrentItem(m_shownByBatch);
        m_control.scrollToItem(m_shownByBatch);
    }
    m_shownByBatch = nullptr;
    m_control.setUpdatesEnabled(true);
    if (last)
        m_control.viewport()->update();
}

// A value that does not parse changes nothing. Any other runs through three steps: clearing the
// process's older entries in single instance mode, showing the report if it has a text and passes
// the filter, and the daily purge, which runs even when the report itself is not shown.
void logLiveFeed::apply(const std::string& value, QDate today)
{
    velk_logReport report;
    if (!velk_parseLogReport(value, &report))
        return;

    chroniclePrivate& d = *chroniclePrivate::get(&m_control);
    const logDisplaySettings& shown = d.display;
    if (shown.showSingleInstance) {
        // Runs from the end, because deleting a row moves the later ones up and a forward loop
        // would skip the next entry.
        for (int row = m_control.topLevelItemCount() - 1; row >= 0; --row) {
            logLbi* entry = m_control.entryAt(row);
            if (entry->process() == report.process)
                m_control.deleteEntry(entry);
        }
    }

    // Without a date filter a null time is passed, so that the report's own time plays no part in
    // the match.
    if (!report.text.isEmpty()
        && d.entryFilter->matches(d.entryFilter->dateMode == logFilter::DateNone ? QDateTime() : report.when,
                                  report.level, report.state, report.device, report.process, report.group,
                                  report.text)) {
        logLbi* entry;
        if (m_control.topLevelItemCount() < shown.maxShow) {
            entry = m_control.addEntry(report.when.date(), report.when.time(), report.msec, report.level,
                                       report.state, report.device, report.process, report.group, report.text);
        } else {
            // The list is full: the entry at the end that goes out of sight
            // takes the new values and its place in the order.
            const int row = shown.sortAscending ? 0 : m_control.topLevelItemCount() - 1;
            // Taking the item out hands it to this code until insertSorted() gives it back to the
            // list.
            entry = static_cast<logLbi*>(m_control.takeTopLevelItem(row));
            // Has to come before the new values: if `m_wentPastEntry` still pointed here, for
            // instance, noteWentPast() would later write its count over this report.
            m_control.forgetEntry(entry);
            entry->setFields(report.when.date(), report.when.time(), report.msec, report.level, report.state,
                             report.device, report.process, report.group, report.text);
            m_control.insertSorted(entry);
        }
        m_shownByBatch = entry;
        if (!d.autoFollow)
            d.follow->arrived(); // paused: the operator is told how many wait
    }

    // Runs once per day, with the first report that parses after the date changes; poll() in
    // logLoading also sets `purgeDate`, as a fresh load needs no purge. The row number moves on
    // only past an entry that stays, since a deletion brings the next one to the same row.
    if (purgeDate != today && d.entryFilter->dateMode == logFilter::DaysBack) {
        const QDate oldest = d.entryFilter->oldestDay(today);
        for (int row = 0; row < m_control.topLevelItemCount();) {
            logLbi* entry = m_control.entryAt(row);
            if (entry->dateTime().date() < oldest)
                m_control.deleteEntry(entry);
            else
                ++row;
        }
        purgeDate = today;
    }
}

// Keeps one entry with a running total: 30 reports and later 12 more make it read 42. Once that
// entry leaves the list, forget() sets the count back to 0 and the next call adds a new entry.
void logLiveFeed::noteWentPast(int count)
{
    m_wentPastCount += count;
    const QString text =
        QStringLiteral("%1 log entries went past faster than the list could show them; reload to show them")
            .arg(m_wentPastCount);
    if (m_wentPastEntry) {
        m_wentPastEntry->setLogText(text);
        return;
    }
    const QDateTime now = QDateTime::currentDateTime();
    m_wentPastEntry = m_control.addEntry(now.date(), now.time(), now.time().msec(), LevelMinorWarning, StateOff,
                                         QStringLiteral("Database"), QString(), QString(), text);
}

void logLiveFeed::forget(const logLbi* entry)
{
    if (entry == m_shownByBatch)
        m_shownByBatch = nullptr;
    if (entry == m_wentPastEntry) {
        m_wentPastEntry = nullptr;
        m_wentPastCount = 0;
    }
}

void logLiveFeed::cleared()
{
    m_shownByBatch = nullptr;
    m_wentPastEntry = nullptr;
    m_wentPastCount = 0;
}
