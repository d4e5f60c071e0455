// The debug tooltip: on in this process, read from the facility's
// config/g_pnlman.ini before the first control is made.
#include "scriptorFixture.h"

#include "debugTooltips.h"

#include <QCoreApplication>

namespace {

// Points the process at a facility whose g_pnlman.ini turns tooltips on.
class tooltipFacility : public ::testing::Environment
{
public:
    // GoogleTest runs this before the first test, so the variables are set before any control
    // exists.
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        QDir().mkpath(root.filePath(QStringLiteral("tips/config")));
        QFile ini(root.filePath(QStringLiteral("tips/config/g_pnlman.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // The value under [Other] must not count. The mixed case and the blanks around "=" check
        // that section, key and value are matched loosely.
        ini.write("[Other]\nTooltips=false\n[debug]\ntooltips = tRuE\n");
        ini.close();
        qputenv("CC_ROOT", root.path().toLocal8Bit());
        qputenv("CC_SYSTEM", "tips");
    }
    // GoogleTest owns the environment object and keeps it through the run, so the folder outlives
    // the tests.
    QTemporaryDir root;
};
::testing::Environment* const facility = ::testing::AddGlobalTestEnvironment(new tooltipFacility);

using scriptorTooltipTest = scriptorTest;

TEST_F(scriptorTooltipTest, ListsTheCommandsSeenAndTheHandle)
{
    scriptor* c = running("function ParentCallback(t) if t.command == 'return' then return 'level=3=x\\n' end end\n");
    // The tooltip shows the handle in hexadecimal.
    const QString handle = QStringLiteral("Handle:") + QString::number(c->handle(), 16);
    EXPECT_EQ(c->toolTip(), QStringLiteral("velk_script:Params:\npath=") + dir()
                                + QStringLiteral("\nscriptname=s\n") + handle);
    // The second "group" replaces the first in the list, and "hello", sent without "=", is shown
    // as "hello=". The lines are sorted by key, with the handle last.
    send(c, QStringLiteral("group=a=b=c"));
    send(c, QStringLiteral("group=desk"));
    send(c, QStringLiteral("hello"));
    EXPECT_EQ(c->toolTip(), QStringLiteral("velk_script:Params:\ngroup=desk\nhello=\npath=") + dir()
                                + QStringLiteral("\nscriptname=s\n") + handle);
    // A query records its reply: the first key and the text up to the next "=".
    send(c, QStringLiteral("scaleWithCanvas=true"));
    EXPECT_EQ(send(c, QStringLiteral("return=all")),
              QStringLiteral("scaleWithCanvas=true\nscriptname=s\ngroup=desk\nlevel=3=x\n"));
    // The reply's first key is "scaleWithCanvas". Its text runs to the next "=", which is the one
    // after "scriptname", so the recorded value is "true", a line break and "scriptname".
    EXPECT_TRUE(c->toolTip().contains(QStringLiteral("\nscaleWithCanvas=true\nscriptname\n")));
    EXPECT_TRUE(c->toolTip().endsWith(handle));
}

TEST_F(scriptorTooltipTest, ReloadRecordsTheCommandsTheControlSendsItself)
{
    scriptor* c = running("x = 1\n");
    // The test sends just this one command after loading. The other lines expected below come from
    // commands the control sends itself.
    send(c, QStringLiteral("forceScaling=2;2"));
    const QString tip = c->toolTip();
    // The line breaks at both ends make each entry match a whole line and not a part of another.
    for (const char* line : {"\nforceScaling=2;2\n", "\ngroup=\n", "\ninstance=\n", "\nscaleFontWithCanvas=false\n",
                             "\nscaleWithCanvas=false\n", "\nscriptname=s\n"})
        EXPECT_TRUE(tip.contains(QLatin1String(line))) << line << qPrintable(tip);
}
}

namespace {

TEST(debugTooltipsTest, ReadFromTheFacilityOrReportedMissing)
{
    // Kept to restore at the end, and also used by the first case, whose pointers refer to these
    // arrays.
    const QByteArray root = qgetenv("CC_ROOT");
    const QByteArray system = qgetenv("CC_SYSTEM");
    QTemporaryDir other;
    QDir().mkpath(other.filePath(QStringLiteral("off/config")));
    QFile ini(other.filePath(QStringLiteral("off/config/g_pnlman.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // Only "true" turns tooltips on, so "yes" has to read as off.
    ini.write("[Debug]\nTooltips=yes\n");
    ini.close();

    struct Case { const char* root; const char* system; bool enabled; const char* message; };
    const QByteArray otherRoot = other.path().toLocal8Bit();
    // A null root or system means the variable is unset, and just those cases expect a message. A
    // facility without the file, like "missing", is off without a word.
    const Case cases[] = {
        {root.constData(), system.constData(), true, nullptr},
        {otherRoot.constData(), "off", false, nullptr},
        {otherRoot.constData(), "missing", false, nullptr},
        {nullptr, "off", false, "Error VELK environment variable (CC_ROOT) is not set\n"},
        {otherRoot.constData(), nullptr, false, "Error VELK environment variable (CC_SYSTEM) is not set\n"},
    };
    for (const Case& k : cases) {
        k.root ? qputenv("CC_ROOT", k.root) : qunsetenv("CC_ROOT");
        k.system ? qputenv("CC_SYSTEM", k.system) : qunsetenv("CC_SYSTEM");
        velk_debugCapture debug;
        EXPECT_EQ(velk_readDebugTooltips(), k.enabled) << (k.system ? k.system : "(unset)");
        EXPECT_EQ(debug.lines(), k.message ? QStringList{QLatin1String(k.message)} : QStringList());
    }
    // Puts back the facility with tooltips on, which the tooltip tests need in whatever order they
    // run.
    qputenv("CC_ROOT", root);
    qputenv("CC_SYSTEM", system);
    EXPECT_TRUE(velk_debugTooltips());
}
}
