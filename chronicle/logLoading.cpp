/*
 * Loads the log from the database into the list in short steps, so that the GUI thread never sits
 * waiting for a running query. Three single-shot timers drive the steps through the control's
 * slots: reload() begins connecting, update() checks the connection and starts the query on
 * `queryThread`, and poll() waits for that thread and swaps the rows in. A connection that is not
 * ready leads from update() back to reload(), and a busy database from poll() back to update().
 * `statusItems` and `m_replacedByLoad` hold the entries that a finished load removes, and
 * `messageItems` those it must spare.
 */
#include "logLoading.h"

#include "chronicle.h"
#include "chronicle_p.h"

#include "chronicle_getData.h"
#include "dbConnection.h"
#include "dbConnectionCycle.h"
#include "logFilter.h"
#include "logLiveFeed.h"
#include "logLbi.h"
#include "logQueryText.h"
#include "structured_exception.h"
#include "velk_codes.h"

#include <QDebug>
#include <QTimer>

namespace {
QString clockTime()
{
    return QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
}

QString faultText(const char* where, const structured_exception& fault)
{
    return QString::asprintf("%s thrown exception %x from %x", where, fault.faultCode(), fault.faultAddress());
}
}

// The cycle is built on the connection's raw pointer, so `connection` has to be declared before
// it. The timers are children of the control, which deletes them.
logLoading::logLoading(chronicle& control)
    : connection(std::make_unique<dbConnection>(true, QString(), &control))
    , connectionCycle(std::make_unique<dbConnectionCycle>(connection.get()))
    , reloadTimer(new QTimer(&control))
    , updateDataTimer(new QTimer(&control))
    , getLogDataTimer(new QTimer(&control))
    , m_control(control)
    , d(chroniclePrivate::get(&control))
{
    // The query thread keeps nothing on the connection between runs; this
    // control's own handle goes here.
    QObject::connect(connection.get(), &dbConnection::connectionAboutToBeReplaced, &control,
                     [this] { m_database = QSqlDatabase(); });
    // Single-shot, so that a step runs again only when some step asks for it; a step that starts
    // no timer ends the load.
    reloadTimer->setSingleShot(true);
    QObject::connect(reloadTimer, &QTimer::timeout, &control, &chronicle::ReloadLog);
    updateDataTimer->setSingleShot(true);
    QObject::connect(updateDataTimer, &QTimer::timeout, &control, &chronicle::updateData);
    getLogDataTimer->setSingleShot(true);
    QObject::connect(getLogDataTimer, &QTimer::timeout, &control, &chronicle::getLogData);
}

// The order matters: the query thread and the connection cycle both hold the raw connection
// pointer, so the thread is aborted and waited for first, then the cycle goes, and the connection
// is torn down last.
logLoading::~logLoading()
{
    if (queryThread) {
        queryThread->requestAbort();
        queryThread->wait();
        queryThread.reset();
    }
    connectionCycle.reset();
    tearDownConnection(connection);
}

bool logLoading::enabled() const
{
    return connection->mainSettings.enabled || connection->reserveSettings.enabled;
}

// Between two steps no thread need be running, but a timer is, so the active timers count as well.
// With both databases disabled the answer is false even while a timer is pending.
bool logLoading::running() const
{
    return enabled()
        && (reloadTimer->isActive() || updateDataTimer->isActive() || getLogDataTimer->isActive()
            || (queryThread && queryThread->isRunning()));
}

// Calls that follow each other within 100 ms end in a single reload, 100 ms after the last of
// them.
void logLoading::restart()
{
    reloadTimer->stop();
    reloadTimer->start(100);
}

// The entry goes into `statusItems`, which makes it temporary: the next finished load deletes it,
// and the waiting messages may overwrite its text.
void logLoading::addStatus(int level, const QString& text)
{
    const QDateTime now = QDateTime::currentDateTime();
    logLbi* entry = m_control.addEntry(now.date(), now.time(), now.time().msec(), level, StateOff,
                                       QStringLiteral("Database"), QString(), QString(), text);
    statusItems.insert(entry);
}

// Needed for each entry that leaves the list, because poll() deletes what these sets hold and
// would otherwise follow a pointer to an entry already gone.
void logLoading::forget(const logLbi* entry)
{
    // The sets hold entries the list owns; only the pointer is looked up.
    logLbi* const key = const_cast<logLbi*>(entry);
    statusItems.remove(key);
    messageItems.remove(key);
    m_replacedByLoad.remove(key);
}

void logLoading::cleared()
{
    statusItems.clear();
    messageItems.clear();
    m_replacedByLoad.clear();
}

// Adds nothing when the connection is already open with the current settings, announces an attempt
// that startStep() has just begun, and otherwise reports that the attempt is still under way.
void logLoading::reload()
{
    try {
        const bool enabled = this->enabled();
        const QString database = connection->currentDatabaseName();
        const QString host = connection->currentHostName();
        if (!enabled) {
            addStatus(LevelInfo, QStringLiteral("Database '%1' on '%2'. Connections disabled.").arg(database, host));
        } else if (connectionCycle->openWithCurrentSettings()) {
            qDebug().noquote() << QStringLiteral("chronicle::ReloadLog() db already connected.");
        } else if (connectionCycle->startStep()) {
            addStatus(LevelMinorWarning,
                      QStringLiteral("Attempting to connect to Database '%1' on '%2'").arg(database, host));
        } else if (logLbi* last = m_control.lastEntry()) {
            const QString waiting = QStringLiteral("Attempting to connect to Database '%1' on '%2' - please wait - %3")
                                        .arg(database, host, clockTime());
            // update() comes back here every 200 ms while connecting, so the status at the end of
            // the list is rewritten with the new time instead of adding a line on each pass.
            if (statusItems.contains(last))
                last->setLogText(waiting);
            else
                addStatus(LevelMinorWarning, waiting);
        }
        // Started in all cases, as update() has something to do even with the databases disabled:
        // it turns following back on.
        updateDataTimer->start(200);
        // Done whether or not a database is enabled or connected, so live reports do not depend on
        // the load.
        d->live->registerWithDrivers(d->velkDriver);
    } catch (structured_exception& fault) {
        qDebug().noquote() << faultText("chronicle::ReloadLog()", fault);
        throw;
    }
}

// Goes past the connection checks only when the database is open on the current settings; each
// other way out either calls reload(), which starts this step's timer again, or gives up.
void logLoading::update()
{
    const bool enabled = this->enabled();
    if (enabled) {
        // The handle serves only for the test and is dropped at once, since Qt warns that a
        // connection is still in use when it is removed while a handle to it exists.
        m_database = connection->openDatabase();
        const bool open = m_database.isValid();
        m_database = QSqlDatabase();
        if (!open) {
            const dbConnectionCycle::Outcome outcome = connectionCycle->pollStep();
            if (outcome == dbConnectionCycle::Retry) {
                reload();
                return;
            }
            // No timer is started here, so the load stops with the error as its last status until
            // something calls for a reload.
            if (outcome == dbConnectionCycle::GiveUp) {
                qDebug().noquote() << QStringLiteral("Giving up trying to connect");
                addStatus(LevelInfo, connection->lastErrorText());
                return;
            }
            // Open: the attempt ended just now.
        }
        if (!connectionCycle->openWithCurrentSettings()) {
            // Open on the settings from before a change: connect again.
            reload();
            return;
        }
    }
    // The connection is up, so a later loss starts with a fresh count of attempts.
    connectionCycle->attemptCount = 0;

    logQuerySettings settings;
    settings.driverName = connection->driverName();
    settings.currentState = d->display.showSingleInstance;
    settings.orderBy = d->display.orderBy;
    settings.sortAscending = d->display.sortAscending;
    settings.maxShow = d->display.maxShow;
    const QString query = logQueryText(
        settings,
        d->entryFilter->whereClause(QStringLiteral("log"), !d->display.showSingleInstance, settings.driverName,
                                    connection->logTextIndex(), logQueryNewest(settings)));

    // Set ahead of the check for disabled databases, so that each update resumes following, even
    // one that runs no query.
    d->autoFollow = true;
    if (!enabled)
        return;
    // What the list shows now is what the rows of this query replace; the
    // messages of the databases stay, and so does what arrives meanwhile.
    m_replacedByLoad.clear();
    for (int row = 0; row < m_control.topLevelItemCount(); ++row) {
        logLbi* entry = m_control.entryAt(row);
        if (!messageItems.contains(entry))
            m_replacedByLoad.insert(entry);
    }
    addStatus(LevelMinorWarning, QStringLiteral("Connected to database, getting data - please wait"));
    m_queryClock.start();
    // The thread object is built for the first query only; later loads hand it their new text.
    if (queryThread)
        queryThread->newQuery(query);
    else
        queryThread = std::make_unique<chronicle_getData>(query, connection.get(), d->display.maxShow, &m_control,
                                                          d->display.showIfNoGroup);
    getLogDataTimer->start(200);
}

// Does nothing before the first query. While the thread runs it only refreshes the waiting text
// and looks again 200 ms later; the rows are read once the thread has finished.
void logLoading::poll()
{
    if (!queryThread)
        return;
    try {
        if (queryThread->isRunning()) {
            logLbi* first = m_control.firstEntry();
            if (first && first->dateTime() != QDateTime::currentDateTime()) {
                // Whole seconds, rounded down: 12700 ms reads as 12 s. The text with the seconds
                // is used only from `waitingForDatabaseMs` on; before that the plain "please wait"
                // is shown.
                const qint64 seconds = m_queryClock.isValid() ? m_queryClock.elapsed() / 1000 : 0;
                const QString waiting = m_queryClock.isValid() && m_queryClock.elapsed() >= waitingForDatabaseMs
                    ? QStringLiteral("Waiting for the database '%1' on '%2': no answer for %3 s - %4")
                          .arg(connection->currentDatabaseName(), connection->currentHostName(),
                               QString::number(seconds), clockTime())
                    : QStringLiteral("Connected to database, getting data - please wait - %1").arg(clockTime());
                // The list kept while it reloads has the load's status at its end.
                logLbi* last = m_control.lastEntry();
                // The load's status can stand at either end of the list. Only if neither end is a
                // status entry is a new one added, which keeps the polling from filling the list.
                if (statusItems.contains(first))
                    first->setLogText(waiting);
                else if (last && statusItems.contains(last))
                    last->setLogText(waiting);
                else
                    addStatus(LevelMinorWarning, waiting);
            }
            getLogDataTimer->start(200);
            return;
        }

        qDebug().noquote() << QStringLiteral("chronicle::getLogData() -- get data thread is finished running");
        // Checked before anything is deleted, so that a locked database does not cost the operator
        // the entries on screen.
        if (queryThread->lastOutcome() == chronicle_getData::Busy) {
            keepListWhileBusy();
            return;
        }
        m_control.setUpdatesEnabled(false);
        // The union is a set of its own, so forget() can take entries out of the two member sets
        // during the loop, and an entry that is in both is deleted once.
        const QSet<logLbi*> replaced = statusItems + m_replacedByLoad;
        for (logLbi* entry : replaced)
            m_control.deleteEntry(entry);
        statusItems.clear();
        m_replacedByLoad.clear();

        const int rows = queryThread->readCount();
        for (int row = 0; row < rows; ++row) {
            // The return type is spelled out because a lambda would otherwise return a copy of the
            // QVariant for each column read.
            const auto value = [this, row](int column) -> const QVariant& {
                return queryThread->rowValue(row, column);
            };
            const QString group = value(7).toString();
            if (!d->display.showIfNoGroup && group.isEmpty())
                continue;
            const QDateTime when = value(0).toDateTime();
            // The list passed as parent takes ownership of the entry. The group, column 7, goes
            // ahead of column 6 in this call.
            new logLbi(&m_control, when.date(), when.time(), value(1).toInt(), value(2).toInt(), value(3).toInt(),
                       value(4).toString(), value(5).toString(), group, value(6).toString(), d->colours.get());
        }
        // One sort for the whole load; single entries are placed as they come.
        m_control.sortItems(0, Qt::AscendingOrder);
        qDebug().noquote() << QStringLiteral("chronicle::getLogData() -- over data removed");

        // update() turned `autoFollow` on, so under ScrollAuto the end is selected unless
        // following was switched off while the query ran; ScrollAlways does not ask.
        if ((d->display.scrollMode == chronicle::ScrollAuto && d->autoFollow)
            || d->display.scrollMode == chronicle::ScrollAlways)
            m_control.selectEnd();
        m_control.showCurrent();
        m_control.setUpdatesEnabled(true);
        m_control.viewport()->update();
        if (d->display.notifyChanged)
            m_control.notifyHost("logItemChanged");
        // The rows were just chosen by the filter, so apply() in the live feed need not purge
        // until the day changes.
        d->live->purgeDate = QDate::currentDate();
        // A query that found the connection gone leaves the log as it was;
        // connecting again (to the reserve, if the main stays away) brings
        // it back without waiting for the next command.
        const bool enabled = this->enabled();
        if (enabled && !connection->openDatabase().isValid()) {
            qDebug().noquote() << QStringLiteral("chronicle::getLogData() - the connection is gone, connecting again");
            reloadTimer->start(100);
        }
        if (chronicle::showTooltip)
            m_control.setToolTip(QLatin1String("Groups:") + d->entryFilter->joinedGroups() + QLatin1String("\nDevices:")
                       + d->entryFilter->joinedDevices());
        else
            m_control.setToolTip(QString());
    } catch (structured_exception& fault) {
        qDebug().noquote() << faultText("chronicle::getLogData() -", fault);
        throw;
    }
    qDebug().noquote() << QStringLiteral("chronicle::getLogData() -- END");
}

// A writer holds the log database: the list stays as it was, with one status
// entry that says so, and the query runs again shortly.
void logLoading::keepListWhileBusy()
{
    for (logLbi* entry : std::as_const(statusItems))
        m_control.deleteEntry(entry);
    statusItems.clear();
    // The rows marked for replacement stay after all; update() marks them afresh when it runs the
    // query again.
    m_replacedByLoad.clear();
    const QTime again = QTime::currentTime().addMSecs(busyRetryMs);
    addStatus(LevelMinorWarning,
              QStringLiteral("Database '%1' is busy: another program holds it locked. "
                             "The list stays as it was; trying again at %2")
                  .arg(connection->currentDatabaseName(), again.toString(QStringLiteral("hh:mm:ss"))));
    // Goes back to update() and not to reload(), since it is the query that has to be repeated.
    // The same delay gives the time shown in the status: with 5000 ms at 10:00:00 it would read
    // 10:00:05.
    updateDataTimer->start(busyRetryMs);
}
