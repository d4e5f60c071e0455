// The panel host with scripts that never end or take all the memory: the
// host carries on, quits when told, and the other controls' scripts run.

#include "velk_guardBudget.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// One bad script, the text the host must report for it, and the time limit written into its
// configuration. Rows that leave out the limit get velk_guardMs(200).
struct guardCase
{
    const char* name;
    QByteArray script;
    QString reported;
    QByteArray timeLimitMs = QByteArray::number(velk_guardMs(200));
};

// Built from the same velk_guardMs(200) as the default limit, because the host puts the configured
// number into its message. Change the two together.
const QString ranLonger = QStringLiteral("script ran longer than %1 ms").arg(velk_guardMs(200));

TEST(panelHostGuards, aScriptThatNeverEndsOrTakesAllMemoryLeavesTheHostRunning)
{
    // The first script hangs inside Main, the second only in a timer callback after Main has
    // returned. The third adds the index to each 4096-byte string, so that no two are equal and
    // each takes its own memory: 32 MB is used up after about 8000 rounds. Its longer time limit
    // lets the memory guard act before the time guard.
    const guardCase cases[] = {
        {"endless Main", "function Main() while true do end end\n",
         ranLonger},
        {"endless timer", "function Main() velk:timerStart(1, 0) end\nfunction TimerCallback(n) while true do end end\n",
         ranLonger},
        {"unbounded memory", "function Main() local t = {} while true do t[#t + 1] = string.rep('x', 4096) .. #t end end\n",
         QStringLiteral("scriptor Main ERROR:not enough memory"), QByteArray::number(velk_guardMs(5000))},
    };
    for (const guardCase& k : cases) {
        SCOPED_TRACE(k.name);
        QTemporaryDir dir;
        // The path has to match the environment set below: CC_ROOT is the temporary folder and
        // CC_SYSTEM is "site", which leads to site/config/scriptor.xml.
        QDir().mkpath(dir.filePath("site/config"));
        QFile config(dir.filePath("site/config/scriptor.xml"));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write("<scriptor><guards id=\"guards\" timeLimitMs=\"" + k.timeLimitMs
                     + "\" memoryLimitMB=\"32\"/></scriptor>\n");
        config.close();
        QFile bad(dir.filePath("bad.lua"));
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write(k.script);
        bad.close();
        QFile good(dir.filePath("good.lua"));
        ASSERT_TRUE(good.open(QIODevice::WriteOnly));
        // The timer stops itself on its first call and then notifies, so the line looked for at
        // the end proves that this script's callback ran beside the bad one in the same host.
        good.write("function Main() velk:timerStart(1, 50) end\n"
                   "function TimerCallback(n) velk:timerStop(n) velk:hostNotify('good=running') end\n");
        good.close();
        QFile panel(dir.filePath("guards.velk_ui"));
        ASSERT_TRUE(panel.open(QIODevice::WriteOnly));
        const QByteArray path = dir.path().toUtf8();
        panel.write(R"(<panel width="220" height="40">
<control type="scriptor" name="bad" x="0" y="0" width="100" height="20"><command>path=)" + path
                    + R"(</command><command>scriptname=bad</command></control>
<control type="scriptor" name="good" x="110" y="0" width="100" height="20"><command>path=)" + path
                    + R"(</command><command>scriptname=good</command></control></panel>)");
        panel.close();

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("VELK_DEBUG", "1"); // the trace lines the tests read
        environment.insert("CC_ROOT", dir.path());
        environment.insert("CC_SYSTEM", "site");
        QProcess host;
        host.setProcessEnvironment(environment);
        // The host is told to quit after 1500 ms. The 60 seconds below are only the bound at which
        // the test gives up on a host that hangs.
        host.start(QStringLiteral(VELK_HOST_EXE), {"--quit-after", "1500", panel.fileName()});
        const bool finished = host.waitForFinished(60000);
        // A hung host is killed and waited for before the assertion below leaves the test, so no
        // process is left running and its standard error can still be read.
        if (!finished) {
            host.kill();
            host.waitForFinished();
        }
        const QString errors = QString::fromLocal8Bit(host.readAllStandardError());
        ASSERT_TRUE(finished) << "the host did not quit";
        EXPECT_EQ(host.exitStatus(), QProcess::NormalExit) << errors.toStdString();
        EXPECT_EQ(host.exitCode(), 0) << errors.toStdString();
        EXPECT_TRUE(errors.contains(k.reported)) << errors.toStdString();
        EXPECT_TRUE(errors.contains("notify good: good=running\n")) << errors.toStdString();
    }
}

} // namespace
