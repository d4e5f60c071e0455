// The daily fault log file.
#include "debugLog.h"
#include "faultLogFacility.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTime>
#include <QRegularExpression>
#include <atomic>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <gtest/gtest.h>

namespace {
class debugLogTest : public faultLogFacility
{
protected:
    // Skipping empty parts keeps the newline at the end of the file from counting as a line. A
    // missing file reads as an empty string and so gives an empty list.
    QStringList lines() const { return todaysLog().split('\n', Qt::SkipEmptyParts); }
};

TEST_F(debugLogTest, FirstCallOfTheProcessCreatesTheFolders)
{
    // A fresh process, so that this really is its first call.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            writeDebugLog("dbConnection::run() thrown exception %x from %x", 0xc0000005u, 0x1234abcdu);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    // SetUp makes only the site folder, so logs/alarms can exist here only if the call in the
    // child made it.
    ASSERT_TRUE(QDir(path + "/site/logs/alarms").exists());
    const QStringList written = lines();
    ASSERT_EQ(written.size(), 1);
    // Anchoring both ends leaves no room for a second prefix or trailing text. The %x values must
    // come out as bare lower-case hex, 0x1234abcd as 1234abcd.
    const QRegularExpression shape("^\\d\\d:\\d\\d:\\d\\d - dbConnection::run\\(\\) thrown exception c0000005 from 1234abcd$");
    EXPECT_TRUE(shape.match(written[0]).hasMatch()) << written[0].toStdString();
}

TEST_F(debugLogTest, TwoFirstCallsAtOnceBothWriteTheirLine)
{
    // Each round is a process of its own whose first two calls come from two
    // threads at the same moment, with the folders missing. The rounds are
    // forked from a fresh death-test child, which never writes itself, so
    // that every round really makes the first calls of its process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QString logs = path + "/site/logs";
    EXPECT_EXIT(
        {
            int lost = 0;
            for (int round = 0; round < 200; ++round) {
                // Must come before the fork, so the child starts without folders and the count
                // below sees only this round's lines.
                QDir(logs).removeRecursively();
                const pid_t child = ::fork();
                if (child == 0) {
                    // Holds both threads in their loops until both have been created. Without it
                    // the first could finish its call before the second is started.
                    std::atomic<bool> go{false};
                    std::vector<std::thread> threads;
                    for (int t = 0; t < 2; ++t)
                        threads.emplace_back([&go, t] {
                            while (!go.load())
                                std::this_thread::yield();
                            writeDebugLog("first call of thread %d", t);
                        });
                    go.store(true);
                    // The process ends right after this with _exit, which would cut off a thread
                    // still writing.
                    for (std::thread& thread : threads)
                        thread.join();
                    ::_exit(0);
                }
                // Waiting first means the child has finished before its file is read and before
                // the next round removes the folder.
                int status = 0;
                ::waitpid(child, &status, 0);
                if (lines().size() != 2)
                    ++lost;
            }
            std::fprintf(stderr, "rounds that lost a line: %d\n", lost);
            std::exit(lost == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "rounds that lost a line: 0");
}

TEST_F(debugLogTest, LinesGoToTodaysFileInCallOrder)
{
    // The folder is made by hand because an earlier case of the same process may have used up the
    // first call, the one that creates it.
    ASSERT_TRUE(QDir(path).mkpath("site/logs/alarms"));
    // The %d arrives inside an argument, so it must reach the file as it is and not be expanded a
    // second time.
    writeDebugLog("%s", "100% sure, %d not a format");
    writeDebugLog("second %d", 2);
    const QStringList written = lines();
    ASSERT_EQ(written.size(), 2);
    EXPECT_TRUE(written[0].endsWith(" - 100% sure, %d not a format"));
    // The stamp takes 8 characters, the separator 3 and the message 26, so the line has 37. A
    // stray carriage return would make it 38, as the file is read without text translation.
    EXPECT_EQ(written[0].size(), int(QString("hh:mm:ss - 100% sure, %d not a format").size()));
    EXPECT_TRUE(written[1].endsWith(" - second 2"));
    const QTime stamp = QTime::fromString(written[1].left(8), "hh:mm:ss");
    EXPECT_TRUE(stamp.isValid());
}

TEST_F(debugLogTest, LongMessagesAreCutAndThreadsKeepWholeLines)
{
    ASSERT_TRUE(QDir(path).mkpath("site/logs/alarms"));
    // Longer than the 65535 characters a message may keep, so it has to be cut.
    const std::string huge(70000, 'x');
    writeDebugLog("%s", huge.c_str());
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 50; ++i)
                writeDebugLog("thread %d line %d %s", t, i, std::string(200, char('a' + t)).c_str());
        });
    for (std::thread& thread : threads)
        thread.join();
    const QStringList written = lines();
    // One long line and 8 times 50 short ones make 401. A lost line, or one broken by another's
    // newline, changes the count.
    ASSERT_EQ(written.size(), 1 + 8 * 50);
    // The 11 characters of stamp and separator are not part of the limit, so the cut line has
    // 65546.
    EXPECT_EQ(written[0].size(), 11 + 65535);
    const QRegularExpression shape("^\\d\\d:\\d\\d:\\d\\d - thread (\\d) line \\d+ ([a-h])+$");
    for (int i = 1; i < written.size(); ++i) {
        const QRegularExpressionMatch match = shape.match(written[i]);
        ASSERT_TRUE(match.hasMatch()) << written[i].left(80).toStdString();
        // The letter follows from the thread number, 2 giving 'c', so 200 letters of another
        // thread, or a mixture, are noticed.
        EXPECT_EQ(written[i].right(200), QString(200, QChar('a' + match.captured(1).toInt())));
    }
}

TEST_F(debugLogTest, LongLinesOfThreadsStayWhole)
{
    ASSERT_TRUE(QDir(path).mkpath("site/logs/alarms"));
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([t] {
            // The lengths run from 20000 to 20000 + 997 * 19 = 38943 letters, far longer than in
            // the case before but still below the cut. Each round has its own length, so the
            // writes do not fall into a regular pattern.
            for (int i = 0; i < 20; ++i)
                writeDebugLog("thread %d %s", t, std::string(20000 + 997 * i, char('a' + t)).c_str());
        });
    for (std::thread& thread : threads)
        thread.join();
    const QStringList written = lines();
    ASSERT_EQ(written.size(), 6 * 20);
    // The back reference makes every later letter equal the first, so a piece of another thread's
    // text inside a line breaks the match.
    const QRegularExpression shape("^\\d\\d:\\d\\d:\\d\\d - thread (\\d) ([a-f])\\2+$");
    for (const QString& line : written) {
        const QRegularExpressionMatch match = shape.match(line);
        ASSERT_TRUE(match.hasMatch()) << line.left(80).toStdString();
        EXPECT_EQ(match.captured(2), QString(QChar('a' + match.captured(1).toInt())));
    }
}

TEST_F(debugLogTest, WithoutAFacilityNothingIsWritten)
{
    // SetUp has set this variable to site. TearDown puts the old value back, so the case need not.
    qunsetenv("CC_SYSTEM");
    EXPECT_EQ(debugLogDirectory(), QByteArray());
    writeDebugLog("dropped");
    EXPECT_FALSE(QDir(path + "/site/logs").exists());

    // Names are matched regardless of case.
    qputenv("cc_system", "lower");
    // With CC_SYSTEM unset above, the lower-case variable is the only one left to match, and its
    // value becomes the folder under CC_ROOT.
    EXPECT_EQ(debugLogDirectory(), path.toUtf8() + "/lower/logs/alarms");
    // TearDown restores only the upper-case name, so this one would otherwise stay set for later
    // cases.
    qunsetenv("cc_system");
}
}
