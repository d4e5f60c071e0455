#include "tableSource.h"

#include "databaseTrouble.h"
#include "dbConnection.h"
#include "dbJobThread.h"
#include "queryStallWatch.h"
#include "sqlDriverNames.h"
#include "tableCellWrite.h"

#include <QDebug>

tableSource::tableSource(QObject* owner, const char* who)
    : m_who(QString::fromLatin1(who))
    , m_connection(std::make_unique<dbConnection>(false, QString(), nullptr))
    , m_cycle(m_connection.get())
    , m_jobs(std::make_unique<dbJobThread>(m_connection.get(), owner))
{
}

tableSource::~tableSource()
{
    m_jobs.reset();
    tearDownConnection(m_connection);
}

bool tableSource::busy() const
{
    return m_jobs->busy();
}

void tableSource::read(const QString& table, tableCondition narrow, std::function<void(const tableContents&)> done)
{
    auto contents = std::make_shared<tableContents>();
    auto stalled = std::make_shared<bool>(false);
    dbConnection* connection = m_connection.get();
    const int stamp = ++m_reads;
    m_jobs->post(
        [=](const QSqlDatabase& database, const queryStallWatch& watch) {
            *contents = readTableContents(database, table, narrow);
            *stalled = watch.stalled();
            if (contents->result == tableContents::Failed)
                connection->queryFailed(contents->error);
        },
        [=, done = std::move(done)] {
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
                sayTrouble(contents->error, *stalled);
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
            if (error->isValid())
                sayTrouble(*error, *stalled);
            done(*error);
        });
}

void tableSource::sayTrouble(const QSqlError& error, bool stalled) const
{
    const bool sqlite = qtDriverName(m_connection->driverName()) == QLatin1String("QSQLITE");
    const QString trouble = databaseTrouble(error, m_connection->driverName(), stalled,
                                            sqlite ? m_connection->mainSettings.databaseName
                                                   : m_connection->hostInUse());
    if (!trouble.isEmpty())
        qDebug().noquote() << m_who + QLatin1String(" - ") + trouble;
}
