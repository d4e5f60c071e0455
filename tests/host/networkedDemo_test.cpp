// The networked demo as docs/networked-facility.md runs it: a private broker, the
// facility service and two panel hosts, offscreen.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace {

// Both paths start from a root fixed at compile time, so the tests do not depend on the folder
// they are run from.
const QString script = QStringLiteral(VELK_SOURCE_ROOT "/tools/networked-demo");
const QString panel = QStringLiteral(VELK_SOURCE_ROOT "/demo/facility/panels/demo/demo.velk_ui");

class networkedDemo : public ::testing::Test
{
protected:
    // A failure here skips the test's body, but TearDown still runs, so TearDown has to cope with
    // a demo that was not started.
    void SetUp() override { ASSERT_TRUE(brokerDir.isValid()); }
    void TearDown() override
    {
        // The negative id signals the whole process group, so what the script started in its group
        // ends with it. SIGKILL follows after 20 seconds, and the last wait collects the ended
        // process.
        if (demo.state() != QProcess::NotRunning) {
            ::kill(-pid_t(demo.processId()), SIGTERM);
            if (!demo.waitForFinished(20000))
                ::kill(-pid_t(demo.processId()), SIGKILL);
            demo.waitForFinished();
        }
        // This runs even if the demo ended by itself, and before `brokerDir` deletes the folder
        // the broker was given.
        QProcess::execute(QStringLiteral(VELK_SOURCE_ROOT "/tools/facility-broker"), {"stop", brokerDir.path()});
    }

    // Starts the demo in a process group of its own, which the test ends.
    void start(const QStringList& options)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("VELK_DEMO_BROKER_DIR", brokerDir.path());
        environment.insert("VELK_DEBUG", "1");
        // A broker set in the calling shell must not reach the demo, which is to use the private
        // one.
        environment.remove("VELK_BROKER");
        demo.setProcessEnvironment(environment);
        // Runs in the child before the script starts. It makes the child's process id its group id
        // too, which the kill(-pid) in TearDown relies on.
        demo.setChildProcessModifier([] { ::setsid(); });
        demo.start(script, QStringList{QStringLiteral(VELK_BUILD_ROOT), panel} + options);
        ASSERT_TRUE(demo.waitForStarted());
    }

    // Reads standard error until every line of `wanted` has come or the demo ended.
    bool waitForLines(const QStringList& wanted, int timeoutMs)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            // The text piles up across reads, so a line that arrives in two halves is still found.
            errors += QString::fromLocal8Bit(demo.readAllStandardError());
            bool all = true;
            for (const QString& line : wanted)
                all = all && errors.contains(line);
            if (all)
                return true;
            // Asked only after the search, so lines printed just before the demo ended still
            // count.
            if (demo.state() == QProcess::NotRunning)
                return false;
            demo.waitForReadyRead(200);
        }
        return false;
    }

    QTemporaryDir brokerDir;
    QProcess demo;
    QString errors;
};

TEST_F(networkedDemo, WithoutOptionsBothWorkstationsOpenThePanel)
{
    start({});
    EXPECT_TRUE(waitForLines({"[ws1] LUA DEBUG:router_logic: started", "[ws2] LUA DEBUG:router_logic: started"}, 90000))
        << errors.toStdString();
    EXPECT_EQ(demo.state(), QProcess::Running) << "the hosts run until their windows close";
    EXPECT_FALSE(errors.contains("one panel only")) << errors.toStdString();
}

TEST_F(networkedDemo, HostOptionsGoToBothHostsWithAScreenshotEach)
{
    QTemporaryDir shots;
    start({"--quit-after", "5000", "--screenshot", shots.filePath("panel.png")});
    ASSERT_TRUE(demo.waitForFinished(120000));
    errors += QString::fromLocal8Bit(demo.readAllStandardError());
    EXPECT_EQ(demo.exitCode(), 0) << errors.toStdString();
    // One file name gives two pictures: each host puts its workstation before the extension. A
    // missing or unreadable picture loads as a null image.
    for (const char* name : {"panel-ws1.png", "panel-ws2.png"})
        EXPECT_FALSE(QImage(shots.filePath(name)).isNull()) << name << errors.toStdString();
}

} // namespace
