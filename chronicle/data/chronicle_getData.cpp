/*
 * Answers log queries on a thread of its own and leaves the rows in a buffer. newQuery() stores a
 * text under m_lock; serve() wakes, lets go of the lock and calls run(), which reads through the
 * SQLite library or readQuery() and then publishes row count and outcome. serve() clears
 * m_runAsked last, and that flag is the hand-over: a caller must see isRunning() false, or return
 * from wait(), before it touches the rows.
 */
#include "chronicle_getData.h"

#include "IDatabaseMessage.h"
#include "dbConnection.h"
#include "queryStallWatch.h"
#include "sqliteFunctions.h"
#include "sqliteLibrary.h"

#include <QDebug>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

namespace {
// SQLite's result codes for a database that a writer holds.
const int sqliteBusy = 5;
const int sqliteLocked = 6;
}

// The row limit is brought into the range of the buffer: 5000 becomes 2000, and -1 becomes 0.
chronicle_getData::chronicle_getData(const QString& query, dbConnection* connection, int maxRows,
                                     IDatabaseMessage* owner, bool acceptRowsWithoutText)
    : m_rows(size_t(bufferRows) * columnCount)
    , m_queryText(query)
    , m_connection(connection)
    , m_maxRows(qBound(0, maxRows, int(bufferRows)))
    , m_acceptRowsWithoutText(acceptRowsWithoutText)
    , m_owner(owner)
{
    qDebug().noquote() << QStringLiteral("chronicle_getData::chronicle_getData()");
    // Set before the thread exists, so no lock is needed and isRunning() is true as soon as the
    // object is made.
    m_runAsked = true;
    m_thread = std::thread([this] { serve(); });
}

chronicle_getData::~chronicle_getData()
{
    qDebug().noquote() << QStringLiteral("chronicle_getData::~chronicle_getData()");
    // Covers a pending query too, since m_runAsked stays set until that has ended. Nothing here
    // asks the run to stop; requestAbort() beforehand does.
    wait();
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_ending = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

bool chronicle_getData::isRunning() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_runAsked;
}

void chronicle_getData::wait()
{
    std::unique_lock<std::mutex> guard(m_lock);
    m_changed.wait(guard, [this] { return !m_runAsked; });
}

void chronicle_getData::newQuery(const QString& query)
{
    qDebug().noquote() << QStringLiteral("chronicle_getData::newQuery(QString query)");
    bool asked = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_runAsked) {
            m_queryText = query;
            // An abort left over from the last run would stop this one before its first row.
            m_abortRequested.store(false);
            m_runAsked = asked = true;
        } else {
            // The run in progress stops at its next row; a database that
            // does not answer keeps it until the driver gives up.
            m_abortRequested.store(true);
            // One place to wait, not a queue: with A running, asking for B and then C runs only C
            // after A.
            m_pendingQuery = query;
            m_pendingAsked = true;
        }
    }
    if (asked)
        m_changed.notify_all();
    else
        qDebug().noquote() << QStringLiteral(
            "chronicle_getData::newQuery(QString query) a query is running, this one follows it");
    qDebug().noquote() << QStringLiteral("chronicle_getData::newQuery(QString query) END");
}

QString chronicle_getData::queryText() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_pendingAsked ? m_pendingQuery : m_queryText;
}

void chronicle_getData::serve()
{
    std::unique_lock<std::mutex> guard(m_lock);
    for (;;) {
        m_changed.wait(guard, [this] { return m_runAsked || m_ending; });
        if (m_ending)
            return;
        // Released for the length of the run, so that isRunning() and newQuery() on the GUI thread
        // do not block on the database.
        guard.unlock();
        run();
        guard.lock();
        // m_runAsked stays set across the change of text, so a polling caller does not take the
        // rows of the aborted run for a result.
        if (m_pendingAsked) {
            m_queryText = m_pendingQuery;
            m_pendingQuery.clear();
            m_pendingAsked = false;
            m_abortRequested.store(false);
            continue;
        }
        m_runAsked = false;
        m_changed.notify_all();
    }
}

int chronicle_getData::readQuery(const QSqlDatabase& database, QString* failure)
{
    QSqlQuery query(database);
    // Forward-only before executing, or the driver caches every row.
    query.setForwardOnly(true);
    int count = 0;
    // run() tells failure from success by whether the text is null, so a failed exec that reports
    // no error still gets a text.
    if (!query.exec(m_queryText)) {
        const QSqlError error = query.lastError();
        *failure = error.type() == QSqlError::NoError ? QStringLiteral("No error") : error.text();
        m_connection->queryFailed(error);
        return 0;
    }
    while (count < m_maxRows && !m_abortRequested.load() && query.next()) {
        // Column 6 is the log text. The first row without one ends the reading instead of being
        // skipped; the rows before it are kept.
        if (!m_acceptRowsWithoutText && query.value(6).toString().isEmpty()) {
            qDebug().noquote() << QStringLiteral("chronicle::getLogData() - There is no log text!");
            break;
        }
        QVariant* row = &m_rows[size_t(count) * columnCount];
        for (int column = 0; column < columnCount; ++column)
            row[column] = query.value(column);
        ++count;
    }
    // A connection that broke while the rows came: the rows so far are not
    // the log, and the worker has to know.
    const QSqlError error = query.lastError();
    // Only an error that means a lost connection becomes a failure here; the rows read so far are
    // counted either way.
    if (error.isValid() && m_connection->queryFailed(error))
        *failure = error.text();
    return count;
}

void chronicle_getData::run()
{
    qDebug().noquote() << QStringLiteral("chronicle_getData::run()");
    m_outcome.store(Read);
    if (!m_connection || m_queryText.isNull())
        return;

    int count = 0;
    QString failure;
    bool busy = false;
    m_connection->lockDatabase();
    {
        QSqlDatabase database = m_connection->openDatabase();
        // A server that stops answering cuts the query short, well before its read time-out.
        const queryStallWatch watch(database, m_connection);
        qDebug().noquote() << QStringLiteral("chronicle_getData::run() running query ") + m_queryText;
        // The SQLite library is opened only for a connection that has one.
        const QVariant driverHandle = database.driver() ? database.driver()->handle() : QVariant();
        const bool onSqlite = driverHandle.isValid() && qstrcmp(driverHandle.typeName(), "sqlite3*") == 0;
        const chronicle_sqliteFunctions* sqlite = onSqlite ? sqliteLibrary() : nullptr;
        if (sqlite3* handle = sqlite ? sqlite->handle(driverHandle) : nullptr) {
            const sqliteRead read = sqlite->readRows(handle, m_queryText, columnCount, m_maxRows, 6,
                                                   m_acceptRowsWithoutText, m_abortRequested, m_rows.data());
            count = read.rows;
            if (!read.ok) {
                failure = read.error;
                busy = read.nativeCode == sqliteBusy || read.nativeCode == sqliteLocked;
                m_connection->queryFailed(QSqlError(QStringLiteral("Unable to execute statement"), read.nativeText,
                                                    QSqlError::StatementError, QString::number(read.nativeCode)));
            }
            if (read.stoppedAtEmptyText)
                qDebug().noquote() << QStringLiteral("chronicle::getLogData() - There is no log text!");
        } else {
            count = readQuery(database, &failure);
        }
        if (!failure.isNull() && watch.stalled())
            failure = QLatin1String("The database server ") + m_connection->hostInUse()
                + QLatin1String(" is not answering (stopped or hung): ") + failure;
    } // the query and the handle go before the lock is let go
    m_connection->unlockDatabase();
    // Stored before serve() clears m_runAsked under the lock, which is what makes the count, the
    // outcome and the rows visible to a caller that sees the run ended.
    m_rowCount.store(count);
    m_outcome.store(failure.isNull() ? Read : busy ? Busy : Failed);

    // Called on the query thread after the connection is released, and while isRunning() is still
    // true.
    if (!failure.isNull() && m_owner)
        m_owner->databaseMessage(failure);
    qDebug().noquote() << QStringLiteral("chronicle_getData::run() END read entries:%1").arg(count);
}
