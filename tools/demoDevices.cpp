/*
 * Writes a fixed list of devices into a SQLite file as the table "devices". The outer function
 * opens a named connection, lets fill make the table and its rows in one transaction, then closes
 * and removes the connection. A table already there counts as success and is left as it is.
 */
#include "demoDevices.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <iterator>

namespace {
// Every device the demo's log driver logs, at the location its instance in
// config/instances.xml gives.
const struct
{
    // Must differ from row to row: the column is UNIQUE, so a repeated name would fail its insert
    // and undo the whole table.
    const char* name;
    const char* location;
    const char* description;
    const char* rack;
    const char* support;
} devices[] = {
    {"RTR_MAIN", "MCR", "Main video router, 64 x 64", "MCR rack 1", "Engineering, ext. 2101"},
    {"RTR_STUDIO_A", "Studio A", "Studio A router, 16 x 16", "Studio A apparatus rack 2", "Engineering, ext. 2101"},
    {"RTR_STUDIO_B", "Studio B", "Studio B router, 16 x 16", "Studio B apparatus rack 1", "Engineering, ext. 2101"},
    {"UMD_MCR", "MCR", "Monitor wall name displays", "MCR rack 4", "Engineering, ext. 2104"},
    {"UMD_STUDIO_A", "Studio A", "Gallery name displays", "Studio A gallery", "Engineering, ext. 2104"},
    {"CLOCK_MCR", "MCR", "Master clock, GPS and NTP", "MCR rack 3", "Engineering, ext. 2103"},
    {"VTR_1", "Tape Room", "Tape machine 1", "Tape room bay 1", "Playout, ext. 2301"},
    {"VTR_2", "Tape Room", "Tape machine 2", "Tape room bay 2", "Playout, ext. 2301"},
    {"TALLY_STUDIO_A", "Studio A", "Camera tally unit", "Studio A apparatus rack 1", "Studio A, ext. 2201"},
    {"TALLY_STUDIO_B", "Studio B", "Camera tally unit", "Studio B apparatus rack 1", "Studio B, ext. 2202"},
    {"MIC_LIVE_A", "Studio A", "Microphone live lights", "Studio A floor", "Studio A, ext. 2201"},
};

const QString connectionName = QStringLiteral("velk-demo-logdb devices");

bool fill(QSqlDatabase& database, bool* made, QString* error)
{
    QSqlQuery query(database);
    // Only the table's presence is checked, not its rows, so a changed list does not reach a file
    // that already has one.
    if (database.tables().contains(QStringLiteral("devices"))) {
        *made = false;
        return true;
    }
    // SQLite takes CREATE TABLE into the transaction as well. Without that, a failure halfway
    // would leave a partly filled table, which the check above would accept as finished on the
    // next run.
    if (!database.transaction()
        || !query.exec(QStringLiteral("CREATE TABLE devices (id INTEGER PRIMARY KEY, device_name TEXT NOT NULL UNIQUE, "
                                      "location TEXT NOT NULL, description TEXT NOT NULL, rack TEXT NOT NULL, "
                                      "support TEXT NOT NULL)"))
        || !query.prepare(QStringLiteral("INSERT INTO devices (device_name, location, description, rack, support) "
                                         "VALUES (?, ?, ?, ?, ?)"))) {
        *error = query.lastError().text() + database.lastError().text();
        database.rollback();
        return false;
    }
    for (const auto& device : devices) {
        // The values bind by position, so their order must match the column list of the INSERT.
        // Each exec starts the positions over, which lets one prepared statement serve every row.
        for (const char* value : {device.name, device.location, device.description, device.rack, device.support})
            query.addBindValue(QString::fromUtf8(value));
        if (!query.exec()) {
            *error = query.lastError().text();
            database.rollback();
            return false;
        }
    }
    if (!database.commit()) {
        *error = database.lastError().text();
        return false;
    }
    *made = true;
    return true;
}
}

bool writeDemoDevices(const QString& file, bool* made, QString* error)
{
    bool written = false;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        database.setDatabaseName(file);
        // The panel host's log driver may be writing the log meanwhile.
        database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (database.open())
            written = fill(database, made, error);
        else
            *error = database.lastError().text();
        database.close();
    }
    // Qt wants no QSqlDatabase or query still using a connection when it is removed; the block
    // above ends their lives first.
    QSqlDatabase::removeDatabase(connectionName);
    return written;
}

int demoDeviceCount()
{
    // Counts the built-in list, 11 rows now, without opening a database.
    return int(std::size(devices));
}
