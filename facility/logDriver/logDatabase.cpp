#include "logDatabase.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <iterator>

namespace {
const char* const schema[] = {
    "CREATE TABLE IF NOT EXISTS historical_log (id INTEGER PRIMARY KEY, date_time TEXT NOT NULL, "
    "mSec INTEGER NOT NULL, level INTEGER NOT NULL, state INTEGER NOT NULL, device_name TEXT NOT NULL, "
    "process_id TEXT NOT NULL, text TEXT NOT NULL, usergroup TEXT NOT NULL)",
    // The default load: the newest entries first (a load orders by date,
    // milliseconds and id; the id, the rowid, ends every index of the table).
    "CREATE INDEX IF NOT EXISTS historical_log_time ON historical_log (date_time, mSec)",
    // A load of one level ("Major Alarm" only): that level's newest entries
    // first. (Devices, groups and texts compare without regard to case and
    // trailing spaces, through functions that no index on a column serves.)
    "CREATE INDEX IF NOT EXISTS historical_log_level_time ON historical_log (level, date_time, mSec)",
    // A load filtered by device, level or state: the newest entries first, in
    // the load's order, each tested on the index alone, so that only the rows
    // shown are read. It replaces an index without the id, whose order no
    // load asks for any more.
    "DROP INDEX IF EXISTS historical_log_time_device",
    "CREATE INDEX IF NOT EXISTS historical_log_time_key_device ON historical_log (date_time, mSec, id, level, "
    "state, device_name)",
    "CREATE TABLE IF NOT EXISTS process_data (process_id TEXT PRIMARY KEY, date_time TEXT NOT NULL, "
    "mSec INTEGER NOT NULL, current_level INTEGER NOT NULL, current_state INTEGER NOT NULL, "
    "device_name TEXT NOT NULL, current_text TEXT NOT NULL, usergroup TEXT NOT NULL)",
    // The current state's load: date, milliseconds, then its key.
    "DROP INDEX IF EXISTS process_data_time",
    "CREATE INDEX IF NOT EXISTS process_data_time_key ON process_data (date_time, mSec, process_id)",
};

// The texts of the history by their runs of three characters, for loads
// filtered by text; the triggers keep it in step whoever writes the table.
const char* const textIndex[] = {
    "CREATE VIRTUAL TABLE IF NOT EXISTS historical_log_text USING fts5(text, content='historical_log', "
    "content_rowid='id', tokenize='trigram')",
    "CREATE TRIGGER IF NOT EXISTS historical_log_text_insert AFTER INSERT ON historical_log BEGIN "
    "INSERT INTO historical_log_text (rowid, text) VALUES (new.id, new.text); END",
    "CREATE TRIGGER IF NOT EXISTS historical_log_text_delete AFTER DELETE ON historical_log BEGIN "
    "INSERT INTO historical_log_text (historical_log_text, rowid, text) VALUES ('delete', old.id, old.text); END",
    "CREATE TRIGGER IF NOT EXISTS historical_log_text_update AFTER UPDATE OF id, text ON historical_log BEGIN "
    "INSERT INTO historical_log_text (historical_log_text, rowid, text) VALUES ('delete', old.id, old.text); "
    "INSERT INTO historical_log_text (rowid, text) VALUES (new.id, new.text); END",
};

// Whether the history's row ids follow its dates and times (each row no
// older than the one before it), so that a load takes the index's newest
// candidates by row id: worked out once, and cleared by the triggers as soon
// as a row is written that is not the newest, or a row's id or time changes.
const char* const textOrder[] = {
    "CREATE TABLE IF NOT EXISTS historical_log_text_order (follows_time INTEGER NOT NULL)",
    "INSERT INTO historical_log_text_order (follows_time) SELECT NOT EXISTS (SELECT 1 FROM (SELECT date_time, mSec, "
    "LAG(date_time) OVER byId AS before_time, LAG(mSec) OVER byId AS before_msec FROM historical_log "
    "WINDOW byId AS (ORDER BY id)) WHERE before_time IS NOT NULL AND (date_time, mSec) < (before_time, before_msec)) "
    "WHERE NOT EXISTS (SELECT 1 FROM historical_log_text_order)",
    "CREATE TRIGGER IF NOT EXISTS historical_log_text_order_insert AFTER INSERT ON historical_log "
    "WHEN EXISTS (SELECT 1 FROM historical_log_text_order WHERE follows_time) "
    "AND (EXISTS (SELECT 1 FROM historical_log WHERE id > new.id) "
    "OR EXISTS (SELECT 1 FROM historical_log WHERE (date_time, mSec) > (new.date_time, new.mSec) AND id < new.id)) "
    "BEGIN UPDATE historical_log_text_order SET follows_time = 0; END",
    "CREATE TRIGGER IF NOT EXISTS historical_log_text_order_update AFTER UPDATE OF id, date_time, mSec ON "
    "historical_log BEGIN UPDATE historical_log_text_order SET follows_time = 0; END",
};

// Fixed width, largest unit first, so that comparing the texts compares the times: 08:05:03 sorts
// before 10:00:00, while an unpadded 8:05:03 would sort after it. Milliseconds are left out here
// and go to the mSec column, which orders entries within a second.
QString dateTimeText(const QDateTime& when)
{
    return when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}
}

struct logDatabase::statements
{
    explicit statements(const QSqlDatabase& database)
        : history(database)
        , current(database)
    {
    }
    // Adds to historical_log; its values are bound by position in the order of the column list in
    // open().
    QSqlQuery history;
    QSqlQuery current;
};

logDatabase::logDatabase(const QString& name)
    : m_name(name)
{
}

// Defined here, where `statements` is a complete type, as its unique_ptr needs in order to delete
// it.
logDatabase::~logDatabase()
{
    close();
}

bool logDatabase::open(const QString& file, bool create)
{
    close();
    // SQLite would create a missing file by itself on opening, so its absence has to be noticed
    // beforehand.
    if (!create && !QFileInfo::exists(file)) {
        m_lastError = QStringLiteral("no log database %1").arg(file);
        return false;
    }
    // From here on the connection is registered under m_name even if a later step fails; the next
    // open() or the destructor removes it through close().
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    database.setDatabaseName(file);
    // Readers and the writer share the file: a reader waits its turn.
    database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!database.open()) {
        m_lastError = database.lastError().text();
        return false;
    }
    // Readers never block the writer, nor the writer the readers.
    if (!exec(QStringLiteral("PRAGMA journal_mode=WAL")) || !createTables())
        return false;
    // Only after createTables(), because SQLite checks table and column names when a statement is
    // prepared.
    m_statements = std::make_unique<statements>(database);
    const bool prepared =
        m_statements->history.prepare(QStringLiteral("INSERT INTO historical_log (date_time, mSec, level, state, "
                                                     "device_name, process_id, text, usergroup) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"))
        && m_statements->current.prepare(QStringLiteral("INSERT OR REPLACE INTO process_data (process_id, date_time, mSec, "
                                                        "current_level, current_state, device_name, current_text, usergroup) "
                                                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    // The && stops at the first failure, so just one of the two has an error to report; joining
    // both texts saves asking which.
    if (!prepared)
        m_lastError = m_statements->history.lastError().text() + m_statements->current.lastError().text();
    return prepared;
}

void logDatabase::close()
{
    // The prepared queries go first, as they hold on to the connection that is removed below.
    m_statements.reset();
    if (!QSqlDatabase::contains(m_name))
        return;
    {
        // The inner block ends this handle before removeDatabase(), which otherwise warns that the
        // connection is still in use. The `false` keeps database() from opening a closed
        // connection just to close it.
        QSqlDatabase database = QSqlDatabase::database(m_name, false);
        database.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

bool logDatabase::isOpen() const
{
    return QSqlDatabase::contains(m_name) && QSqlDatabase::database(m_name, false).isOpen();
}

bool logDatabase::createTables()
{
    // Stops at the first failure; statements already run stay in effect, and the next opening
    // passes over them.
    for (const char* statement : schema) {
        if (!exec(QLatin1String(statement)))
            return false;
    }
    return true;
}

bool logDatabase::exec(const QString& statement)
{
    QSqlQuery query(QSqlDatabase::database(m_name, false));
    if (query.exec(statement))
        return true;
    m_lastError = statement + QLatin1String(": ") + query.lastError().text();
    return false;
}

// Begins no transaction of its own, so that write() of a list can put many calls into one.
bool logDatabase::insert(const logEntry& entry)
{
    // Null before the first successful opening and after close().
    if (!m_statements) {
        m_lastError = QStringLiteral("the log database is not open");
        return false;
    }
    QSqlQuery& history = m_statements->history;
    QSqlQuery& current = m_statements->current;
    const QString when = dateTimeText(entry.when);
    // The order of the placeholders in open(), which differs between the statements: the process
    // is sixth here but first in currentValues. A new column needs its place in the SQL, in the
    // array and in the loop's count of 8.
    const QVariant values[] = {when, entry.msec, entry.level, entry.state, entry.device, entry.process, entry.text,
                               entry.group};
    for (int i = 0; i < 8; ++i)
        history.bindValue(i, values[i]);
    const QVariant currentValues[] = {entry.process, when, entry.msec, entry.level, entry.state, entry.device,
                                      entry.text, entry.group};
    for (int i = 0; i < 8; ++i)
        current.bindValue(i, currentValues[i]);
    if (!history.exec()) {
        m_lastError = history.lastError().text();
        return false;
    }
    // OR REPLACE keeps one row for each process_id: two entries of one process make two history
    // rows, but process_data holds only the one written last. A list should therefore run from
    // oldest to newest.
    if (!current.exec()) {
        m_lastError = current.lastError().text();
        return false;
    }
    return true;
}

bool logDatabase::write(const logEntry& entry)
{
    return insert(entry);
}

bool logDatabase::write(const QList<logEntry>& entries)
{
    QSqlDatabase database = QSqlDatabase::database(m_name, false);
    if (!database.transaction()) {
        m_lastError = database.lastError().text();
        return false;
    }
    for (const logEntry& entry : entries) {
        if (!insert(entry)) {
            // All or nothing: this takes back the earlier entries of the list as well, and the
            // history row of an entry whose process_data row failed. The reason set by insert()
            // stays in m_lastError.
            database.rollback();
            return false;
        }
    }
    if (!database.commit()) {
        m_lastError = database.lastError().text();
        return false;
    }
    return true;
}

bool logDatabase::addTextIndex()
{
    QSqlDatabase database = QSqlDatabase::database(m_name, false);
    bool indexed = false;
    bool ordered = false;
    {
        QSqlQuery existing(database);
        if (!existing.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE name IN ('historical_log_text', "
                                          "'historical_log_text_order_insert')"))) {
            m_lastError = existing.lastError().text();
            return false;
        }
        while (existing.next()) {
            indexed = indexed || existing.value(0).toString() == QLatin1String("historical_log_text");
            ordered = ordered || existing.value(0).toString() == QLatin1String("historical_log_text_order_insert");
        }
        if (indexed && ordered)
            return true;
    }
    if (!database.transaction()) {
        m_lastError = database.lastError().text();
        return false;
    }
    const auto run = [this, &database](const char* const* statements, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            if (!exec(QLatin1String(statements[i]))) {
                database.rollback();
                return false;
            }
        }
        return true;
    };
    if (!indexed) {
        if (!run(textIndex, std::size(textIndex)))
            return false;
        if (!exec(QStringLiteral("INSERT INTO historical_log_text (historical_log_text) VALUES ('rebuild')"))) {
            database.rollback();
            return false;
        }
    }
    if (!run(textOrder, std::size(textOrder)))
        return false;
    if (!database.commit()) {
        m_lastError = database.lastError().text();
        return false;
    }
    return true;
}

bool logDatabase::analyze()
{
    // The figures are a snapshot that later inserts do not update, so this belongs after a large
    // load.
    return exec(QStringLiteral("ANALYZE"));
}

bool logDatabase::holdsEntries(const QString& file)
{
    if (!QFileInfo(file).isFile())
        return false;
    // A connection name of its own, so an open logDatabase is not disturbed; no object may be
    // given the same name.
    const QString name = QStringLiteral("logDatabase::holdsEntries");
    bool holds = false;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        database.setDatabaseName(file);
        // Read-only, so that asking neither creates nor changes a file.
        database.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (database.open()) {
            QSqlQuery query(database);
            // A file that is not a database, or has no such table, fails in exec() and counts as
            // holding nothing. LIMIT 1 ends the search at the first row, however long the history.
            holds = query.exec(QStringLiteral("SELECT 1 FROM historical_log LIMIT 1")) && query.next();
        }
        database.close();
    }
    QSqlDatabase::removeDatabase(name);
    return holds;
}
