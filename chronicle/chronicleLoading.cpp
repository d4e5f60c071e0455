// Filling the log control from the log database: a chain of single-shot
// timers, so that the GUI thread never waits for the database. ReloadLog
// makes sure the connection is open, updateData hands the query to the query
// thread, getLogData polls it and turns its rows into entries.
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

// Reports where the connection stands, then arms the next step whatever the branch. updateData
// comes back here when an attempt has to be repeated, so one connect can pass through several
// times.
void chronicle::ReloadLog()
{
    try {
        const bool enabled = d->connection->mainSettings.enabled || d->connection->reserveSettings.enabled;
        const QString database = d->connection->currentDatabaseName();
        const QString host = d->connection->currentHostName();
        if (!enabled) {
            addStatus(LevelInfo, QStringLiteral("Database '%1' on '%2'. Connections disabled.").arg(database, host));
        } else if (d->connectionCycle->openWithCurrentSettings()) {
            qDebug().noquote() << QStringLiteral("chronicle::ReloadLog() db already connected.");
        } else if (d->connectionCycle->startStep()) {
            addStatus(LevelMinorWarning, QStringLiteral("Attempting to connect to Database '%1' on '%2'").arg(database, host));
        } else if (logLbi* last = lastEntry()) {
            const QString waiting = QStringLiteral("Attempting to connect to Database '%1' on '%2' - please wait - %3")
                                        .arg(database, host, clockTime());
            // A further pass rewrites the last status entry with a new clock time, so the list
            // does not grow by a line every 200 ms. A last entry that is no status is left alone.
            if (d->statusItems.contains(last))
                last->setLogText(waiting);
            else
                addStatus(LevelMinorWarning, waiting);
        }
        // Started with connections disabled too; updateData then builds the query text but returns
        // before sending it. Starting a running timer restarts it, so several reloads within 200
        // ms end in one updateData.
        d->updateDataTimer->start(200);
        d->live->registerWithDrivers(d->velkDriver);
    } catch (structured_exception& fault) {
        qDebug().noquote() << faultText("chronicle::ReloadLog()", fault);
        throw;
    }
}

// With connections enabled, goes on only once one is open on the current settings. Until then it
// returns through ReloadLog, which arms the timer for another pass, or gives up and arms nothing,
// which ends the chain.
void chronicle::updateData()
{
    const bool enabled = d->connection->mainSettings.enabled || d->connection->reserveSettings.enabled;
    if (enabled) {
        // The handle is fetched just to see whether it is valid and dropped at once: a copy kept
        // here would still refer to the connection when the worker calls removeDatabase to replace
        // it.
        d->database = d->connection->openDatabase();
        const bool open = d->database.isValid();
        d->database = QSqlDatabase();
        if (!open) {
            const dbConnectionCycle::Outcome outcome = d->connectionCycle->pollStep();
            if (outcome == dbConnectionCycle::Retry) {
                ReloadLog();
                return;
            }
            if (outcome == dbConnectionCycle::GiveUp) {
                qDebug().noquote() << QStringLiteral("Giving up trying to connect");
                addStatus(LevelInfo, d->connection->lastErrorText());
                return;
            }
            // Open: the attempt ended just now.
        }
        if (!d->connectionCycle->openWithCurrentSettings()) {
            // Open on the settings from before a change: connect again.
            ReloadLog();
            return;
        }
    }
    d->connectionCycle->attemptCount = 0;

    logQuerySettings settings;
    settings.driverName = d->connection->driverName();
    settings.currentState = d->display.showSingleInstance;
    settings.orderBy = d->display.orderBy;
    settings.sortAscending = d->display.sortAscending;
    settings.maxShow = d->display.maxShow;
    const QString query = logQueryText(settings, d->entryFilter->whereClause(QStringLiteral("log"), !d->display.showSingleInstance,
                                                                          settings.driverName,
                                                                          d->connection->logTextIndex(),
                                                                          logQueryNewest(settings)));

    // getLogData reads this flag when the rows are in, so clearing it while the query runs keeps
    // ScrollAuto from jumping to the end.
    d->autoFollow = true;
    if (!enabled)
        return;
    // What the list shows now is what the rows of this query replace; the
    // messages of the databases stay, and so does what arrives meanwhile.
    d->replacedByLoad.clear();
    // Taken before the status below is added and before the query starts, so an entry that arrives
    // later is not in the set and survives the load.
    for (int row = 0; row < topLevelItemCount(); ++row) {
        logLbi* entry = entryAt(row);
        if (!d->messageItems.contains(entry))
            d->replacedByLoad.insert(entry);
    }
    addStatus(LevelMinorWarning, QStringLiteral("Connected to database, getting data - please wait"));
    d->queryClock.start();
    // The thread object is kept from load to load, so later loads hand over just the text; the row
    // limit and the rule for empty texts stay those given at construction.
    if (d->queryThread)
        d->queryThread->newQuery(query);
    else
        d->queryThread = std::make_unique<chronicle_getData>(query, d->connection.get(), d->display.maxShow, this, d->display.showIfNoGroup);
    d->getLogDataTimer->start(200);
}

// While the run lasts, this only refreshes the status and arms itself again. Once isRunning() is
// false the rows can be read, and as new runs are asked for on this same thread, none can begin
// during the copying.
void chronicle::getLogData()
{
    if (!d->queryThread)
        return;
    try {
        if (d->queryThread->isRunning()) {
            logLbi* first = firstEntry();
            if (first && first->dateTime() != QDateTime::currentDateTime()) {
                // Whole seconds, rounded down: 12999 ms shows as 12.
                const qint64 seconds = d->queryClock.isValid() ? d->queryClock.elapsed() / 1000 : 0;
                const QString waiting = d->queryClock.isValid() && d->queryClock.elapsed() >= waitingForDatabaseMs
                    ? QStringLiteral("Waiting for the database '%1' on '%2': no answer for %3 s - %4")
                          .arg(d->connection->currentDatabaseName(), d->connection->currentHostName(),
                               QString::number(seconds), clockTime())
                    : QStringLiteral("Connected to database, getting data - please wait - %1").arg(clockTime());
                // The list kept while it reloads has the load's status at its end.
                logLbi* last = lastEntry();
                if (d->statusItems.contains(first))
                    first->setLogText(waiting);
                else if (last && d->statusItems.contains(last))
                    last->setLogText(waiting);
                else
                    addStatus(LevelMinorWarning, waiting);
            }
            d->getLogDataTimer->start(200);
            return;
        }

        qDebug().noquote() << QStringLiteral("chronicle::getLogData() -- get data thread is finished running");
        // Tested before anything is deleted, so that the old rows are still there to keep.
        if (d->queryThread->lastOutcome() == chronicle_getData::Busy) {
            keepListWhileBusy();
            return;
        }
        setUpdatesEnabled(false);
        // An entry found in both sets, such as a status already shown when updateData took its
        // snapshot, is deleted once, because the union holds it once.
        const QSet<logLbi*> replaced = d->statusItems + d->replacedByLoad;
        for (logLbi* entry : replaced)
            deleteEntry(entry);
        // The pointers are dead now; left in the sets, they could match a new entry made at the
        // same address.
        d->statusItems.clear();
        d->replacedByLoad.clear();

        const int rows = d->queryThread->readCount();
        for (int row = 0; row < rows; ++row) {
            const auto value = [this, row](int column) -> const QVariant& {
                return d->queryThread->rowValue(row, column);
            };
            const QString group = value(7).toString();
            // Skipped rows still count in readCount(), so the list can gain fewer entries than
            // were read.
            if (!d->display.showIfNoGroup && group.isEmpty())
                continue;
            const QDateTime when = value(0).toDateTime();
            // The arguments do not follow the column order: the user group, column 7, goes before
            // the text, column 6.
            new logLbi(this, when.date(), when.time(), value(1).toInt(), value(2).toInt(), value(3).toInt(),
                       value(4).toString(), value(5).toString(), group, value(6).toString(), d->colours.get());
        }
        // One sort for the whole load; single entries are placed as they come.
        sortItems(0, Qt::AscendingOrder);
        qDebug().noquote() << QStringLiteral("chronicle::getLogData() -- over data removed");

        if ((d->display.scrollMode == ScrollAuto && d->autoFollow) || d->display.scrollMode == ScrollAlways)
            selectEnd();
        showCurrent();
        setUpdatesEnabled(true);
        viewport()->update();
        if (d->display.notifyChanged)
            notifyHost("logItemChanged");
        d->live->purgeDate = QDate::currentDate();
        // A query that found the connection gone leaves the log as it was;
        // connecting again (to the reserve, if the main stays away) brings
        // it back without waiting for the next command.
        const bool enabled = d->connection->mainSettings.enabled || d->connection->reserveSettings.enabled;
        // openDatabase() also returns an invalid handle once queryFailed() has marked the
        // connection broken, which is how a loss noticed on the query thread shows up here.
        if (enabled && !d->connection->openDatabase().isValid()) {
            qDebug().noquote() << QStringLiteral("chronicle::getLogData() - the connection is gone, connecting again");
            d->reloadTimer->start(100);
        }
        if (showTooltip)
            setToolTip(QLatin1String("Groups:") + d->entryFilter->joinedGroups() + QLatin1String("\nDevices:")
                       + d->entryFilter->joinedDevices());
        else
            setToolTip(QString());
    } catch (structured_exception& fault) {
        qDebug().noquote() << faultText("chronicle::getLogData() -", fault);
        throw;
    }
    qDebug().noquote() << QStringLiteral("chronicle::getLogData() -- END");
}

// A writer holds the log database: the list stays as it was, with one status
// entry that says so, and the query runs again shortly.
void chronicle::keepListWhileBusy()
{
    for (logLbi* entry : std::as_const(d->statusItems))
        deleteEntry(entry);
    d->statusItems.clear();
    // The old rows stay in the list; only the snapshot is dropped, as updateData takes a new one
    // before the next run.
    d->replacedByLoad.clear();
    // QTime wraps at midnight: 23:59:58 plus 5 s would read 00:00:03.
    const QTime again = QTime::currentTime().addMSecs(busyRetryMs);
    addStatus(LevelMinorWarning, QStringLiteral("Database '%1' is busy: another program holds it locked. "
                                                "The list stays as it was; trying again at %2")
                                     .arg(d->connection->currentDatabaseName(), again.toString(QStringLiteral("hh:mm:ss"))));
    // Goes through updateData rather than straight to the thread, so the connection is checked
    // again and the query text built anew.
    d->updateDataTimer->start(busyRetryMs);
}
