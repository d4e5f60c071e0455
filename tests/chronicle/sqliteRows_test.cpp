// Reading log rows straight from the SQLite library, held against the
// toolkit's SQLite driver reading the same SQL: the same values, row after
// row and read after read into the one buffer.
#include "sqliteRows.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

namespace {

// The number of columns in the list of select(), and so the stride of the flat buffer m_rows.
const int columns = 8;

// Opens one SQLite file through the toolkit and hands the same connection's native handle to
// readSqliteRows, so both readers see the same data. The tests fill the table with insert(), read
// it with read() and compare the buffer through expectAsTheDriver().
class sqliteRowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_database = QSqlDatabase::addDatabase("QSQLITE", "sqliteRowsTest");
        m_database.setDatabaseName(m_dir.filePath("log.sqlite"));
        ASSERT_TRUE(m_database.open());
        // Apart from id the columns have no declared type, so SQLite stores each value in the type
        // it was bound with. A TEXT column would turn the number 42 into a string and the mixed
        // rows would lose their point.
        ASSERT_TRUE(exec("CREATE TABLE log (id INTEGER PRIMARY KEY, date_time, mSec, level, state, device_name, "
                         "process_id, text, usergroup)"));
        m_handle = sqliteHandle(m_database.driver()->handle());
        ASSERT_NE(m_handle, nullptr);
    }
    void TearDown() override
    {
        // The order matters: the member is a copy of the connection, and removeDatabase warns that
        // the connection is still in use while such a copy exists. m_handle must not be used after
        // close().
        m_database.close();
        m_database = QSqlDatabase();
        QSqlDatabase::removeDatabase("sqliteRowsTest");
    }

    bool exec(const QString& sql)
    {
        QSqlQuery query(m_database);
        const bool ok = query.exec(sql);
        EXPECT_TRUE(ok) << sql.toStdString() << ": " << query.lastError().text().toStdString();
        return ok;
    }

    // Rows of eight values each; a null QVariant is written as NULL.
    bool insert(const QList<QVariantList>& rows)
    {
        // One transaction for the whole batch, so 2000 rows cost one commit to disk instead of
        // 2000.
        m_database.transaction();
        QSqlQuery query(m_database);
        query.prepare("INSERT INTO log (date_time, mSec, level, state, device_name, process_id, text, usergroup) "
                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        for (const QVariantList& row : rows) {
            for (int i = 0; i < columns; ++i)
                query.bindValue(i, row.value(i));
            if (!query.exec()) {
                ADD_FAILURE() << query.lastError().text().toStdString();
                return false;
            }
        }
        return m_database.commit();
    }

    static QString select(const QString& where = QString())
    {
        // Ordering by id gives the rows back in the order they were inserted. A caller passes the
        // condition with its own WHERE.
        return "SELECT date_time, mSec, level, state, device_name, process_id, text, usergroup FROM log "
            + where + " ORDER BY id";
    }

    sqliteRead read(const QString& sql, int maxRows = 2000, bool acceptRowsWithoutText = true)
    {
        // 6 is the place of text in the list of select(), counted from 0. m_rows has room for 2000
        // rows, so maxRows must not go above that.
        return readSqliteRows(m_handle, sql, columns, maxRows, 6, acceptRowsWithoutText, m_abort, m_rows.data());
    }

    // Every value of the rows read against the toolkit's driver on the same
    // SQL: the same type and value, and no value where the driver has NULL.
    void expectAsTheDriver(const QString& sql, int rowsRead)
    {
        QSqlQuery query(m_database);
        query.setForwardOnly(true);
        ASSERT_TRUE(query.exec(sql));
        int row = 0;
        while (query.next()) {
            // Stops before the index below can reach rows that this read did not fill. A failed
            // ASSERT here leaves this helper, not the test that called it.
            ASSERT_LT(row, rowsRead) << "the driver has more rows";
            for (int column = 0; column < columns; ++column) {
                // Rows lie one after another in the buffer: row 2, column 3 is element 2 * 8 + 3 =
                // 19.
                const QVariant& ours = m_rows[size_t(row * columns + column)];
                const QVariant driver = query.value(column);
                const std::string where = "row " + std::to_string(row) + " column " + std::to_string(column);
                if (driver.isNull()) {
                    EXPECT_FALSE(ours.isValid()) << where;
                    continue;
                }
                // Checked apart from the value, because QVariant can call two numbers of different
                // types equal.
                EXPECT_EQ(ours.typeId(), driver.typeId()) << where;
                EXPECT_EQ(ours, driver) << where << ": " << ours.toString().toStdString() << " against "
                                        << driver.toString().toStdString();
            }
            ++row;
        }
        EXPECT_EQ(row, rowsRead);
    }

    // Declared first and so destroyed last, after the members that work with the file inside it.
    QTemporaryDir m_dir;
    QSqlDatabase m_database;
    sqlite3* m_handle = nullptr;
    std::atomic<bool> m_abort{false};
    // Made once per test and reused by its reads, so a later read meets the values an earlier one
    // left in the slots.
    std::vector<QVariant> m_rows = std::vector<QVariant>(size_t(2000) * columns);
};

QVariantList logRow(int i, const QString& device, const QString& process, const QString& text, const QString& group)
{
    // Row i is i seconds after 08:00:00. For i = 1000 that is 08:16:40 with mSec 0, level 1 and
    // state 6.
    const QString when = QDateTime(QDate(2024, 3, 7), QTime(8, 0)).addSecs(i).toString("yyyy-MM-dd hh:mm:ss");
    return {when, qlonglong(i % 1000), 1 + i % 5, i % 7, device, process, text, group};
}

struct rowsCase
{
    const char* name;
    QList<QVariantList> rows;
};

QList<rowsCase> rowsCases()
{
    QList<rowsCase> cases;

    rowsCase repeated{"devices, processes and groups that repeat, texts that do not", {}};
    for (int i = 0; i < 600; ++i)
        repeated.rows.append(logRow(i, QString("DEV_%1").arg(i % 3), QString("proc_%1").arg(i % 4),
                                    QString("row %1").arg(i), QString("group_%1").arg(i % 2)));
    cases.append(repeated);

    rowsCase many{"more distinct texts than are decoded once", {}};
    // Fills the buffer to its last row. A text comes back after 700 rows and a device after 900,
    // while a group stays the same for 100 rows and then does not return.
    for (int i = 0; i < 2000; ++i)
        many.rows.append(logRow(i, QString("DEV_%1").arg(i % 900), "p", QString("text %1").arg(i % 700),
                                QString("group_%1").arg(i / 100)));
    cases.append(many);

    // One column's values change type and length from row to row, in the
    // same buffer slots.
    rowsCase mixed{"values of every kind, texts of every length", {}};
    const QVariantList kinds = {QString("VTR_1"),
                                qlonglong(42),
                                QVariant(),
                                3.25,
                                QString(""),
                                QString::fromUtf8("Кирилица и ударения: é à ü"),
                                QString("a text far longer than the one the same slot held before it, longer "
                                        "than any of the others"),
                                QString("x"),
                                QString::fromUtf8("\xF0\x9F\x8E\xAC clapper"),
                                qlonglong(-7),
                                QString("2024-03-07 08:00:00"),
                                QString::fromUtf8("2024-03-07 08:00:0\xC3\xA9")};
    // Twelve kinds against a step of 5 per column give the eight columns of a row eight different
    // kinds; row 0 takes kinds 0, 5, 10, 3, 8, 1, 6 and 11. One row on, each column moves to the
    // next kind. The text column is NULL in rows 8, 20 and 32, so this case needs a read that
    // accepts rows without text.
    for (int i = 0; i < 40; ++i) {
        QVariantList row;
        for (int column = 0; column < columns; ++column)
            row.append(kinds[(i + column * 5) % kinds.size()]);
        mixed.rows.append(row);
    }
    cases.append(mixed);
    return cases;
}

TEST_F(sqliteRowsTest, GivesWhatTheToolkitsDriverGives)
{
    for (const rowsCase& c : rowsCases()) {
        SCOPED_TRACE(c.name);
        // Leaves the table empty, so the ids of the next case start at 1 again.
        ASSERT_TRUE(exec("DELETE FROM log"));
        ASSERT_TRUE(insert(c.rows));
        // Twice into the same buffer: the second read writes over the first.
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass == 0 ? "first read" : "read again");
            const sqliteRead result = read(select());
            ASSERT_TRUE(result.ok) << result.error.toStdString();
            EXPECT_EQ(result.rows, c.rows.size());
            expectAsTheDriver(select(), result.rows);
        }
    }
}

// What the list keeps of one read (the entries' texts) stays as it was when
// the next read fills the buffer again.
TEST_F(sqliteRowsTest, TextsKeptFromOneReadStayAsTheyWere)
{
    QList<QVariantList> rows;
    for (int i = 0; i < 100; ++i)
        rows.append(logRow(i, QString("DEV_%1").arg(i % 3), "proc", QString("first %1").arg(i), "MCR"));
    // These rows get ids 101 to 200 and differ from the first hundred in their texts, so a kept
    // string that still pointed into the buffer would show a change.
    for (int i = 0; i < 100; ++i)
        rows.append(logRow(1000 + i, "OTHER", "other", QString("second %1").arg(i), "Studio A"));
    ASSERT_TRUE(insert(rows));

    ASSERT_EQ(read(select("WHERE id <= 100")).rows, 100);
    QList<QStringList> kept;
    for (int row = 0; row < 100; ++row) {
        QStringList texts;
        for (int column = 0; column < columns; ++column)
            texts.append(m_rows[size_t(row * columns + column)].toString());
        kept.append(texts);
    }
    // Built from the raw characters, which forces new storage. A plain copy would share its data
    // with kept, and a change to that data would alter both sides and go unseen.
    const QList<QStringList> before = [&kept] {
        QList<QStringList> copy;
        for (const QStringList& texts : kept) {
            QStringList deep;
            for (const QString& text : texts)
                deep.append(QString(text.constData(), text.size()));
            copy.append(deep);
        }
        return copy;
    }();

    ASSERT_EQ(read(select("WHERE id > 100")).rows, 100);
    EXPECT_EQ(kept, before);
    expectAsTheDriver(select("WHERE id > 100"), 100);
}

TEST_F(sqliteRowsTest, StopsWhereTheCallerSays)
{
    QList<QVariantList> rows;
    // The seventh row has no text, so six rows come before it.
    for (int i = 0; i < 10; ++i)
        rows.append(logRow(i, "DEV", "proc", i == 6 ? QString() : QString("row %1").arg(i), "MCR"));
    ASSERT_TRUE(insert(rows));

    EXPECT_EQ(read(select(), 4).rows, 4) << "at the row limit";
    const sqliteRead withoutText = read(select(), 2000, false);
    EXPECT_EQ(withoutText.rows, 6) << "at the first row without text";
    EXPECT_TRUE(withoutText.stoppedAtEmptyText);
    const sqliteRead all = read(select(), 2000, true);
    EXPECT_EQ(all.rows, 10);
    EXPECT_FALSE(all.stoppedAtEmptyText);
    // Set last, since the flag stays up and later reads in this test would stop as well. The next
    // test gets a new fixture with the flag down.
    m_abort.store(true);
    EXPECT_EQ(read(select()).rows, 0) << "asked to stop";
}

TEST_F(sqliteRowsTest, AStatementThatFailsSaysWhy)
{
    const sqliteRead result = read("SELECT date_time FROM nowhere");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.rows, 0);
    // SQLite's own message stands alone here. The error below joins it with the driver's sentence,
    // in the order QSqlError::text() uses, and code 1 is SQLITE_ERROR.
    EXPECT_EQ(result.nativeText, "no such table: nowhere");
    EXPECT_EQ(result.error, "no such table: nowhere Unable to execute statement");
    EXPECT_EQ(result.nativeCode, 1);
    // The connection goes on serving.
    ASSERT_TRUE(insert({logRow(1, "DEV", "proc", "text", "MCR")}));
    EXPECT_EQ(read(select()).rows, 1);
}

} // namespace
