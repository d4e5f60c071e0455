/*
 * Gives a table or form control its database access: it owns the connection, the cycle that opens
 * it and the thread that uses it. The control calls poll() until the connection is ready, then
 * read() and writeCell(), which post jobs and return at once. A job's first function works on the
 * database thread, its second reports trouble and hands the result to the caller on the owner's
 * thread.
 */
#include "tableSource.h"

#include "databaseTrouble.h"
#include "dbConnection.h"
#include "dbJobThread.h"
#include "queryStallWatch.h"
#include "sqlDriverNames.h"
#include "tableCellWrite.h"

#include <QDebug>

tableSource::tableSource(const char* who)
    : m_who(QString::fromLatin1(who))
    , m_connection(std::make_unique<dbConnection>(false, QString(), nullptr))
    , m_cycle(m_connection.get())
    , m_jobs(std::make_unique<dbJobThread>(m_connection.get()))
{
}

tableSource::~tableSource()
{
    // The thread goes first, as it uses the connection until its running job has ended. Callbacks
    // still waiting are dropped with it, so none runs on a destroyed tableSource.
    m_jobs.reset();
    tearDownConnection(m_connection);
}

bool tableSource::busy() const
{
    return m_jobs->busy();
}

void tableSource::read(const QString& table, tableCondition narrow, std::function<void(const tableContents&)> done)
{
    // Shared by both functions of the job: the database thread fills them, and the owner's thread
    // reads them only after the job has come back, so they need no lock.
    auto contents = std::make_shared<tableContents>();
    auto stalled = std::make_shared<bool>(false);
    dbConnection* connection = m_connection.get();
    // Numbers the reads, so that an answer overtaken by a later request can be told.
    const int stamp = ++m_reads;
    m_jobs->post(
        [=](const QSqlDatabase& database, const queryStallWatch& watch) {
            *contents = readTableContents(database, table, narrow);
            *stalled = watch.stalled();
            // Called on the database thread, while the job still has the connection borrowed.
            if (contents->result == tableContents::Failed)
                connection->queryFailed(contents->error);
        },
        [=, done = std::move(done)] {
            // With reads 1 and 2 asked for, m_reads is 2 when read 1 comes back: its result is
            // dropped and its done is not called.
            if (stamp != m_reads)
                return;
            switch (contents->result) {
            case tableContents::NoSuchTable:
                if (!table.isEmpty())
                    qDebug().noquote() << m_who + QLatin1String(" - Can't find table ") + table
                            + QLatin1String(" in database ") + m_connection->connectionName();
                break;
            case tableContents::Failed:
                qDebug().noquote() << m_who + QLatin1String(" - Can't read table ")
                        + (contents->table.isNull() ? table : contents->table) + QLatin1String(", error '")
                        + contents->error.text() + QLatin1Char('\'');
                sayTrouble(m_who, contents->error, *stalled);
                break;
            case tableContents::Read:
            case tableContents::Refused:
                break;
            }
            done(*contents);
        });
}

void tableSource::writeCell(const tableContents& table, const QVector<QVariant>& row, int column,
                            const QVariant& value, std::function<void(const QSqlError&)> done)
{
    // The shape of the table, not its rows, goes to the thread.
    tableContents shape;
    shape.table = table.table;
    shape.fields = table.fields;
    shape.key = table.key;
    auto error = std::make_shared<QSqlError>();
    auto stalled = std::make_shared<bool>(false);
    m_jobs->post(
        [=](const QSqlDatabase& database, const queryStallWatch& watch) {
            *error = writeTableCell(database, shape, row, column, value);
            *stalled = watch.stalled();
        },
        [=, done = std::move(done)] {
            // A write's line names the control, as its "Can't write" line does.
            if (error->isValid())
                sayTrouble(m_who.section(QLatin1String("::"), 0, 0), *error, *stalled);
            done(*error);
        });
}

// SQLite has no host, so the database file stands for the server in messages.
QString tableSource::server() const
{
    if (qtDriverName(m_connection->driverName()) == QLatin1String("QSQLITE"))
        return m_connection->mainSettings.databaseName;
    return m_connection->hostInUse();
}

void tableSource::sayTrouble(const QString& prefix, const QSqlError& error, bool stalled) const
{
    const QString trouble = databaseTrouble(error, m_connection->driverName(), stalled, server());
    if (!trouble.isEmpty())
        qDebug().noquote() << prefix + QLatin1String(" - ") + trouble;
}

// Takes one step of the connection cycle. Only GaveUp writes to the debug output: the last error
// after the caller's prefix, then the likely cause if one is recognised.
tableSource::pollOutcome tableSource::poll(const QString& giveUpPrefix)
{
    switch (m_cycle.pollStep()) {
    case dbConnectionCycle::Retry:
        return Retry;
    case dbConnectionCycle::GiveUp: {
        qDebug().noquote() << giveUpPrefix + m_connection->lastErrorText();
        const QString trouble = connectionTrouble(m_connection->lastFailureText(), server());
        if (!trouble.isEmpty())
            qDebug().noquote() << m_who + QLatin1String(" - ") + trouble;
        return GaveUp;
    }
    case dbConnectionCycle::Open:
        break;
    }
    // A connection that fails to open here counts as Retry, not as GaveUp; giving up is left to
    // the cycle.
    return m_cycle.openWithCurrentSettings() ? Ready : Retry;
}
