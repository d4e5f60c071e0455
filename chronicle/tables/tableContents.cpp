#include "tableContents.h"

#include "keyOrder.h"
#include "sqlTableName.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>

namespace {
// Whether the database answers at all: its tables can only be missing if it does.
QSqlError answers(const QSqlDatabase& database)
{
    QSqlQuery check(database);
    // SQLite reads its file only for a statement that needs the schema.
    const bool sqlite = database.driverName() == QLatin1String("QSQLITE");
    if (check.exec(sqlite ? QStringLiteral("SELECT count(*) FROM sqlite_master") : QStringLiteral("SELECT 1")))
        return QSqlError();
    return check.lastError();
}
}

tableContents readTableContents(const QSqlDatabase& database, const QString& requested, const tableCondition& narrow)
{
    tableContents contents;
    if (!database.isOpen()) {
        contents.error = QSqlError(QStringLiteral("No open connection"), QString(), QSqlError::ConnectionError);
        return contents;
    }
    // Listing the tables says nothing of a failure, so the database is
    // asked first: a table can only be missing from one that answers.
    if (requested.isEmpty()) {
        contents.result = tableContents::NoSuchTable;
        return contents;
    }
    contents.error = answers(database);
    if (contents.error.isValid())
        return contents;
    contents.table = existingTableName(database, requested);
    if (contents.table.isNull()) {
        contents.result = tableContents::NoSuchTable;
        return contents;
    }
    contents.fields = database.record(contents.table);
    contents.key = database.primaryIndex(contents.table);
    QString condition;
    QVariantList values;
    if (narrow && !narrow(contents.fields, database.driver(), &condition, &values, &contents.refusal)) {
        contents.result = tableContents::Refused;
        return contents;
    }
    QString statement =
        database.driver()->sqlStatement(QSqlDriver::SelectStatement, contents.table, contents.fields, false);
    if (!condition.isEmpty())
        statement += QLatin1String(" WHERE ") + condition;
    const QString order = keyOrderClause(database, contents.key);
    if (!order.isEmpty())
        statement += QLatin1Char(' ') + order;

    QSqlQuery query(database);
    query.setForwardOnly(true);
    // No fields: the table's definition could not be read.
    bool ran = !contents.fields.isEmpty() && query.prepare(statement);
    if (ran) {
        for (const QVariant& value : values)
            query.addBindValue(value);
        ran = query.exec();
    }
    if (!ran) {
        contents.error = query.lastError().isValid() ? query.lastError() : answers(database);
        if (!contents.error.isValid())
            contents.error = QSqlError(QStringLiteral("The table's fields cannot be read"), QString(),
                                       QSqlError::StatementError);
        return contents;
    }
    const int columns = contents.fields.count();
    while (query.next()) {
        QVector<QVariant> row(columns);
        for (int column = 0; column < columns; ++column)
            row[column] = query.value(column);
        contents.rows.append(std::move(row));
    }
    if (query.lastError().isValid()) {
        contents.error = query.lastError();
        contents.rows.clear();
        return contents;
    }
    contents.result = tableContents::Read;
    return contents;
}
