#include "chronicle_getData.h"

#include "IDatabaseMessage.h"
#include "dbConnection.h"
#include "sqliteRows.h"
#include "velk_threadCheck.h"

#include <QDebug>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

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
    start();
}

chronicle_getData::~chronicle_getData()
{
    qDebug().noquote() << QStringLiteral("chronicle_getData::~chronicle_getData()");
    wait();
    velk_takeOver(this);
}

void chronicle_getData::newQuery(const QString& query)
{
    qDebug().noquote() << QStringLiteral("chronicle_getData::newQuery(QString query)");
    m_abortRequested.store(true);
    wait();
    if (!isRunning()) {
        velk_takeOver(this);
        m_queryText = query;
        m_abortRequested.store(false);
        start();
    } else {
        qDebug().noquote() << QStringLiteral(
            "chronicle_getData::newQuery(QString query) query is already running, do nothing");
    }
    qDebug().noquote() << QStringLiteral("chronicle_getData::newQuery(QString query) END");
}

int chronicle_getData::readQuery(const QSqlDatabase& database, QString* failure)
{
    QSqlQuery query(database);
    // Forward-only before executing, or the driver caches every row.
    query.setForwardOnly(true);
    int count = 0;
    if (!query.exec(m_queryText)) {
        const QSqlError error = query.lastError();
        *failure = error.type() == QSqlError::NoError ? QStringLiteral("No error") : error.text();
        m_connection->queryFailed(error);
        return 0;
    }
    while (count < m_maxRows && !m_abortRequested.load() && query.next()) {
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
    if (error.isValid() && m_connection->queryFailed(error))
        *failure = error.text();
    return count;
}

void chronicle_getData::run()
{
    qDebug().noquote() << QStringLiteral("chronicle_getData::run()");
    if (!m_connection || m_queryText.isNull())
        return;

    int count = 0;
    QString failure;
    m_connection->lockDatabase();
    {
        QSqlDatabase database = m_connection->openDatabase();
        qDebug().noquote() << QStringLiteral("chronicle_getData::run() running query ") + m_queryText;
        if (sqlite3* handle = database.driver() ? sqliteHandle(database.driver()->handle()) : nullptr) {
            const sqliteRead read = readSqliteRows(handle, m_queryText, columnCount, m_maxRows, 6,
                                                   m_acceptRowsWithoutText, m_abortRequested, m_rows.data());
            count = read.rows;
            if (!read.ok) {
                failure = read.error;
                m_connection->queryFailed(QSqlError(QStringLiteral("Unable to execute statement"), read.nativeText,
                                                    QSqlError::StatementError, QString::number(read.nativeCode)));
            }
            if (read.stoppedAtEmptyText)
                qDebug().noquote() << QStringLiteral("chronicle::getLogData() - There is no log text!");
        } else {
            count = readQuery(database, &failure);
        }
    } // the query and the handle go before the lock is let go
    m_connection->unlockDatabase();
    m_rowCount.store(count);

    if (!failure.isNull() && m_owner)
        m_owner->databaseMessage(failure);
    qDebug().noquote() << QStringLiteral("chronicle_getData::run() END read entries:%1").arg(count);
    velk_handOver(this);
}
