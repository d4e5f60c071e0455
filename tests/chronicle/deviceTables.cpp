/*
 * Builds a small device database for tests and reads it back. createDeviceTables fills any open
 * connection, and makeSqliteDevices runs it on a SQLite file through a short-lived connection. A
 * sqliteReader then opens its own connection to such a file, on which deviceColumn and
 * secretsIntact can look at the result. The functions that fill tables report failure by returning
 * false and writing to the error pointer, which they use unchecked, so it must not be null.
 */
#include "deviceTables.h"

#include "velk_captionTarget.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <QWidget>

QList<deviceRow> sampleDevices()
{
    return {
        {1, "rtr-main", "Central apparatus room", "router"},
        {2, "vision-mixer", "Gallery 1", "mixer"},
        {3, "O'Brien cam", "Studio B", "camera"},
        {4, "back\\slash", "Rack 7\\2", "gpi"},
        {5, "Студия", "Москва", "camera"},
        {6, "UMD 1", "Studio A", "umd"},
    };
}

QString secretText()
{
    return QStringLiteral("the-secret-value");
}

bool createDeviceTables(QSqlDatabase database, const QList<deviceRow>& rows, QString* error)
{
    QSqlQuery query(database);
    // Puts the failing statement in front of the driver's message. The chain of calls below stops
    // at the first false, so the error kept is that of the first failure.
    const auto run = [&](const QString& statement) {
        if (query.exec(statement))
            return true;
        *error = statement + ": " + query.lastError().text();
        return false;
    };
    // Names beyond Latin-1 need more than a MariaDB server's default.
    const QString charset =
        database.driverName().contains("MYSQL") || database.driverName().contains("MARIADB")
        ? " DEFAULT CHARSET=utf8mb4"
        : "";
    // Dropping first lets the function run again on a used database. The CHECK gives tests a
    // value, 'forbidden', that the database itself refuses.
    if (!run("DROP TABLE IF EXISTS devices") || !run("DROP TABLE IF EXISTS secrets")
        || !run("CREATE TABLE devices (id INTEGER PRIMARY KEY, device_name VARCHAR(64), location VARCHAR(64), "
                "kind VARCHAR(16), CHECK (kind <> 'forbidden'))"
                + charset)
        || !run("CREATE TABLE secrets (id INTEGER PRIMARY KEY, secret VARCHAR(64))" + charset))
        return false;
    for (const deviceRow& row : rows) {
        // Bound values need no quoting, so the apostrophe in O'Brien and the backslashes arrive
        // unchanged whatever the driver's escaping rules.
        query.prepare("INSERT INTO devices (id, device_name, location, kind) VALUES (?, ?, ?, ?)");
        query.addBindValue(row.id);
        query.addBindValue(row.name);
        query.addBindValue(row.location);
        query.addBindValue(row.kind);
        if (!query.exec()) {
            *error = query.lastError().text();
            return false;
        }
    }
    query.prepare("INSERT INTO secrets (id, secret) VALUES (1, ?)");
    query.addBindValue(secretText());
    if (!query.exec()) {
        *error = query.lastError().text();
        return false;
    }
    return true;
}

bool secretsIntact(QSqlDatabase database)
{
    QSqlQuery query(database);
    if (!query.exec("SELECT secret FROM secrets") || !query.next())
        return false;
    // The value is compared before next() moves off the row. A second row makes the result false,
    // as does a missing or empty table above.
    return query.value(0).toString() == secretText() && !query.next();
}

QStringList deviceColumn(QSqlDatabase database, const QString& column)
{
    QStringList values;
    QSqlQuery query(database);
    // A column name cannot be a bound value, so it goes into the text. A failed query returns its
    // error as the only item, which then shows up in a failed comparison.
    if (!query.exec("SELECT " + column + " FROM devices ORDER BY id"))
        return {"error: " + query.lastError().text()};
    while (query.next())
        values.append(query.value(0).toString());
    return values;
}

bool makeSqliteDevices(const QString& file, const QList<deviceRow>& rows, QString* error)
{
    const QString name = "seed:" + file;
    bool made = false;
    {
        // The handle lives in this inner block because removeDatabase needs every handle of the
        // connection to be gone.
        QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE", name);
        database.setDatabaseName(file);
        made = database.open() && createDeviceTables(database, rows, error);
        // If opening failed, createDeviceTables never ran and set no error, so the connection's
        // own is taken. This has to be asked before close().
        if (!database.isOpen())
            *error = database.lastError().text();
        database.close();
    }
    QSqlDatabase::removeDatabase(name);
    return made;
}

// The prefix keeps this connection apart from the "seed:" one for the same file. Two readers of
// one file at the same time would share a name, and the second would replace the first's
// connection.
sqliteReader::sqliteReader(const QString& file)
    : m_name("reader:" + file)
{
    QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE", m_name);
    database.setDatabaseName(file);
    database.open();
}

sqliteReader::~sqliteReader()
{
    // The false avoids reopening the connection just to close it. The temporary handle is gone by
    // the next line, but copies taken from database() must be gone too.
    QSqlDatabase::database(m_name, false).close();
    QSqlDatabase::removeDatabase(m_name);
}

QString sendCaption(QWidget* control, const QString& command)
{
    // The control gets a copy it can write its reply into, so the caller's command stays as it
    // was.
    QString text = command;
    velk_sendCaption(control, text);
    return text;
}
