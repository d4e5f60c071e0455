// The log control filtered by text on a log database with the trigram index
// of its texts and on one without: the query it runs, and the same entries.
#include "chronicleFixture.h"
#include "logDatabase.h"
#include "velk_debugCapture.h"

#include <QTemporaryDir>

namespace {
// writeLog() fills a database file and closes its part before reading() points a new control at
// that file. The load goes on after reading() returns, so a test has to wait for loaded() before
// it looks at entries.
class chronicleTextIndexTest : public chronicleTest
{
protected:
    // A log as the log driver writes it, oldest first, with or without the index.
    static bool writeLog(const QString& file, bool textIndex)
    {
        const QStringList texts = {"Servo lock lost", "Tape ejected", "SERVO LOCK LOST - acknowledged",
                                   "Servo locked", "servo Lock Lost  ", "Head clog warning"};
        QList<logEntry> entries;
        const QDateTime first(QDate(2024, 3, 7), QTime(8, 0));
        for (int i = 0; i < 60; ++i) {
            logEntry entry;
            entry.when = first.addSecs(60 * i);
            entry.msec = i;
            entry.process = "proc";
            entry.device = "VTR_1";
            entry.group = "Playout";
            entry.level = 1 + i % 5;
            entry.state = i % 7;
            // Six texts and a number on even i only: the three texts with "lock lost" in some case
            // stand at even places, so their entries carry a number and differ, such as "SERVO
            // LOCK LOST - acknowledged 2" for i = 2.
            entry.text = texts[i % texts.size()] + (i % 2 ? QString() : QString(" %1").arg(i));
            entries.append(entry);
        }
        logDatabase database("writer-" + file);
        // The order matters: the index is added to the opened file before the entries are written,
        // and the first step that fails skips the rest.
        const bool ok = database.open(file, true) && (!textIndex || database.addTextIndex()) && database.write(entries);
        EXPECT_TRUE(ok) << database.lastError().toStdString();
        return ok;
    }

    chronicle* reading(const QString& database)
    {
        chronicle* c = make();
        for (const QString& command : {QString("dbEnable=true"), QString("dbDriver=QSQLITE"), "Database=" + database,
                                       QString("Filter.Text.set=%lock lost%")})
            send(c, command);
        return c;
    }
};

TEST_F(chronicleTextIndexTest, NarrowsByTheIndexWhereTheFileHasOne)
{
    QTemporaryDir dir;
    const QString columns = "chronicle_getData::run() running query SELECT log.date_time,log.mSec,log.level,"
                            "log.state,log.device_name,log.process_id,log.text,log.usergroup FROM historical_log log "
                            "WHERE (LOWER(RTRIM(log.text)) LIKE LOWER('%lock lost%'))";
    const QString order = " ORDER BY log.date_time desc, mSec desc, log.id desc LIMIT 0,500;";
    const struct
    {
        const char* name;
        bool textIndex;
        // The index pattern has _ for the k, which matches any one character, so it may let
        // through more than the filter; the full condition beside it drops the surplus. The second
        // half of the UNION adds every index match when MIN(follows_time) is 0 or NULL. Otherwise
        // its bound is -1, which no positive rowid meets, and the 500 highest rowids are enough.
        QString query;
    } cases[] = {
        {"with the index", true,
         columns
             + " AND log.id IN (SELECT id FROM (SELECT c.id AS id FROM historical_log_text t JOIN historical_log c ON "
               "c.id=t.rowid WHERE t.text LIKE '%loc_ lost%' AND (LOWER(RTRIM(c.text)) LIKE LOWER('%lock lost%')) "
               "ORDER BY t.rowid DESC LIMIT 500) UNION SELECT rowid FROM historical_log_text WHERE text LIKE "
               "'%loc_ lost%' AND rowid<=CASE WHEN (SELECT MIN(follows_time) FROM historical_log_text_order) THEN -1 "
               "ELSE 9223372036854775807 END)"
             + order},
        {"without it", false, columns + order},
    };
    QList<QStringList> shown;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath(QString(c.name) + ".sqlite");
        ASSERT_TRUE(writeLog(file, c.textIndex));
        // Capturing starts before the control exists, so the query of its first load is among the
        // lines.
        velk_debugCapture debug;
        chronicle* control = reading(file);
        ASSERT_TRUE(QTest::qWaitFor([control] { return loaded(control); }, 30000));
        EXPECT_TRUE(debug.contains(c.query)) << debug.lines().join("\n").toStdString();
        shown.append(entries(control));
        for (const QString& text : texts(control))
            EXPECT_TRUE(text.toLower().contains("lock lost")) << text.toStdString();
    }
    // Three of the six texts match, so 30 of the 60 entries, well below the query's limit of 500.
    EXPECT_EQ(shown[0].size(), 30);
    EXPECT_EQ(shown[0], shown[1]);
}
}
