// Filling the log control from the log database: a chain of single-shot
// timers, so that the GUI thread never waits for the database. ReloadLog
// makes sure the connection is open, updateData hands the query to the query
// thread, getLogData polls it and turns its rows into entries.
#include "chronicle.h"

#include "chronicle_getData.h"
#include "dbConnection.h"
#include "logFilter.h"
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

void chronicle::ReloadLog()
{
    try {
        const bool enabled = connection->mainSettings.enabled || connection->reserveSettings.enabled;
        const QString database = connection->currentDatabaseName();
        const QString host = connection->currentHostName();
        if (!enabled) {
            addStatus(LevelInfo, QStringLiteral("Database '%1' on '%2'. Connections disabled.").arg(database, host));
        } else if (connectionCycle->openWithCurrentSettings()) {
            qDebug().noquote() << QStringLiteral("chronicle::ReloadLog() db already connected.");
        } else if (connectionCycle->startStep()) {
            addStatus(LevelMinorWarning, QStringLiteral("Attempting to connect to Database '%1' on '%2'").arg(database, host));
        } else if (logLbi* last = lastEntry()) {
            const QString waiting = QStringLiteral("Attempting to connect to Database '%1' on '%2' - please wait - %3")
                                        .arg(database, host, clockTime());
            if (statusItems.contains(last))
                last->setLogText(waiting);
            else
                addStatus(LevelMinorWarning, waiting);
        }
        updateDataTimer->start(200);
        registerWithDrivers();
    } catch (structured_exception& fault) {
        qDebug().noquote() << faultText("chronicle::ReloadLog()", fault);
        throw;
    }
}

void chronicle::updateData()
{
    const bool enabled = connection->mainSettings.enabled || connection->reserveSettings.enabled;
    if (enabled) {
        database = connection->openDatabase();
        const bool open = database.isValid();
        database = QSqlDatabase();
        if (!open) {
            const dbConnectionCycle::Outcome outcome = connectionCycle->pollStep();
            if (outcome == dbConnectionCycle::Retry) {
                ReloadLog();
                return;
            }
            if (outcome == dbConnectionCycle::GiveUp) {
                qDebug().noquote() << QStringLiteral("Giving up trying to connect");
                addStatus(LevelInfo, connection->lastErrorText());
                return;
            }
            // Open: the attempt ended just now.
        }
        if (!connectionCycle->openWithCurrentSettings()) {
            // Open on the settings from before a change: connect again.
            ReloadLog();
            return;
        }
    }
    connectionCycle->attemptCount = 0;

    logQuerySettings settings;
    settings.driverName = connection->driverName();
    settings.currentState = showSingleInstance;
    settings.orderBy = orderBy;
    settings.sortAscending = sortAscending;
    settings.maxShow = maxShow;
    const QString query = logQueryText(settings, entryFilter->whereClause(QStringLiteral("log"), !showSingleInstance,
                                                                          settings.driverName,
                                                                          connection->logTextIndex(),
                                                                          logQueryNewest(settings)));

    autoFollow = true;
    if (!enabled)
        return;
    // What the list shows now is what the rows of this query replace; the
    // messages of the databases stay, and so does what arrives meanwhile.
    replacedByLoad.clear();
    for (int row = 0; row < topLevelItemCount(); ++row) {
        logLbi* entry = entryAt(row);
        if (!messageItems.contains(entry))
            replacedByLoad.insert(entry);
    }
    addStatus(LevelMinorWarning, QStringLiteral("Connected to database, getting data - please wait"));
    queryClock.start();
    if (queryThread)
        queryThread->newQuery(query);
    else
        queryThread = std::make_unique<chronicle_getData>(query, connection.get(), maxShow, this, showIfNoGroup);
    getLogDataTimer->start(200);
}

void chronicle::getLogData()
{
    if (!queryThread)
        return;
    try {
        if (queryThread->isRunning()) {
            logLbi* first = firstEntry();
            if (first && first->dateTime() != QDateTime::currentDateTime()) {
                const qint64 seconds = queryClock.isValid() ? queryClock.elapsed() / 1000 : 0;
                const QString waiting = queryClock.isValid() && queryClock.elapsed() >= waitingForDatabaseMs
                    ? QStringLiteral("Waiting for the database '%1' on '%2': no answer for %3 s - %4")
                          .arg(connection->currentDatabaseName(), connection->currentHostName(),
                               QString::number(seconds), clockTime())
                    : QStringLiteral("Connected to database, getting data - please wait - %1").arg(clockTime());
                // The list kept while it reloads has the load's status at its end.
                logLbi* last = lastEntry();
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
        if (queryThread->lastOutcome() == chronicle_getData::Busy) {
            keepListWhileBusy();
            return;
        }
        setUpdatesEnabled(false);
        const QSet<logLbi*> replaced = statusItems + replacedByLoad;
        for (logLbi* entry : replaced)
            deleteEntry(entry);
        statusItems.clear();
        replacedByLoad.clear();

        const int rows = queryThread->readCount();
        for (int row = 0; row < rows; ++row) {
            const auto value = [this, row](int column) -> const QVariant& {
                return queryThread->rowValue(row, column);
            };
            const QString group = value(7).toString();
            if (!showIfNoGroup && group.isEmpty())
                continue;
            const QDateTime when = value(0).toDateTime();
            new logLbi(this, when.date(), when.time(), value(1).toInt(), value(2).toInt(), value(3).toInt(),
                       value(4).toString(), value(5).toString(), group, value(6).toString(), colours.get());
        }
        // One sort for the whole load; single entries are placed as they come.
        sortItems(0, Qt::AscendingOrder);
        qDebug().noquote() << QStringLiteral("chronicle::getLogData() -- over data removed");

        if ((scrollMode == ScrollAuto && autoFollow) || scrollMode == ScrollAlways)
            selectEnd();
        showCurrent();
        setUpdatesEnabled(true);
        viewport()->update();
        if (notifyChanged)
            notifyHost("logItemChanged");
        purgeDate = QDate::currentDate();
        // A query that found the connection gone leaves the log as it was;
        // connecting again (to the reserve, if the main stays away) brings
        // it back without waiting for the next command.
        const bool enabled = connection->mainSettings.enabled || connection->reserveSettings.enabled;
        if (enabled && !connection->openDatabase().isValid()) {
            qDebug().noquote() << QStringLiteral("chronicle::getLogData() - the connection is gone, connecting again");
            reloadTimer->start(100);
        }
        if (showTooltip)
            setToolTip(QLatin1String("Groups:") + entryFilter->joinedGroups() + QLatin1String("\nDevices:")
                       + entryFilter->joinedDevices());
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
    for (logLbi* entry : std::as_const(statusItems))
        deleteEntry(entry);
    statusItems.clear();
    replacedByLoad.clear();
    const QTime again = QTime::currentTime().addMSecs(busyRetryMs);
    addStatus(LevelMinorWarning, QStringLiteral("Database '%1' is busy: another program holds it locked. "
                                                "The list stays as it was; trying again at %2")
                                     .arg(connection->currentDatabaseName(), again.toString(QStringLiteral("hh:mm:ss"))));
    updateDataTimer->start(busyRetryMs);
}

void chronicle::registerWithDrivers()
{
    if (velkDriver.isEmpty() || !shim)
        return;
    for (const QString& piece : velkDriver.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool isNumber = false;
        const int device = piece.toInt(&isNumber, 10);
        if (isNumber && device >= 1 && device <= 999)
            shim->reg(this, device, 1, 1000, 1);
    }
}

void chronicle::unregisterFromDrivers()
{
    if (shim)
        shim->unreg(this, 0, 0);
}
