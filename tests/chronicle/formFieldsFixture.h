#pragma once
// The table whose fields the form edit dialog reads: "devices" with the
// fields device_name, location, kind and notes, in this order, on SQLite
// and on the MariaDB servers of the test run.

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Makes the devices table afresh on an open database.
inline bool createDevicesTable(const QSqlDatabase& database, QString* error)
{
    QSqlQuery query(database);
    for (const char* statement : {"DROP TABLE IF EXISTS devices",
                                  "CREATE TABLE devices (device_name VARCHAR(64), location VARCHAR(64), "
                                  "kind INTEGER, notes VARCHAR(200))"}) {
        if (!query.exec(QLatin1String(statement))) {
            *error = query.lastError().text();
            return false;
        }
    }
    return true;
}

// A SQLite file holding the devices table, while it lives.
class sqliteDevices
{
public:
    ~sqliteDevices() { QSqlDatabase::removeDatabase(connection); }
    QString file() const { return dir.filePath(QStringLiteral("devices.sqlite")); }
    bool create(QString* error)
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        database.setDatabaseName(file());
        if (!database.open()) {
            *error = database.lastError().text();
            return false;
        }
        return createDevicesTable(database, error);
    }
    bool hasTable(const QString& table) const
    {
        return QSqlDatabase::database(connection).tables().contains(table);
    }

private:
    QTemporaryDir dir;
    const QString connection = QStringLiteral("test-devices");
};
