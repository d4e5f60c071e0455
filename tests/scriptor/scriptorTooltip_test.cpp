// The debug tooltip: on in this process, read from the facility's
// config/g_pnlman.ini before the first control is made.
#include "scriptorFixture.h"

#include <QCoreApplication>

namespace {

// Points the process at a facility whose g_pnlman.ini turns tooltips on.
class tooltipFacility : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        QDir().mkpath(root.filePath(QStringLiteral("tips/config")));
        QFile ini(root.filePath(QStringLiteral("tips/config/g_pnlman.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Other]\nTooltips=false\n[debug]\ntooltips = tRuE\n");
        ini.close();
        qputenv("CC_ROOT", root.path().toLocal8Bit());
        qputenv("CC_SYSTEM", "tips");
    }
    QTemporaryDir root;
};
::testing::Environment* const facility = ::testing::AddGlobalTestEnvironment(new tooltipFacility);

using scriptorTooltipTest = scriptorTest;

TEST_F(scriptorTooltipTest, ListsTheCommandsSeenAndTheHandle)
{
    scriptor* c = running("function ParentCallback(t) if t.command == 'return' then return 'level=3=x\\n' end end\n");
    const QString handle = QStringLiteral("Handle:") + QString::number(c->handle(), 16);
    EXPECT_EQ(c->toolTip(), QStringLiteral("velk_script:Params:\npath=") + dir()
                                + QStringLiteral("\nscriptname=s\n") + handle);
    send(c, QStringLiteral("group=a=b=c"));
    send(c, QStringLiteral("group=desk"));
    send(c, QStringLiteral("hello"));
    EXPECT_EQ(c->toolTip(), QStringLiteral("velk_script:Params:\ngroup=desk\nhello=\npath=") + dir()
                                + QStringLiteral("\nscriptname=s\n") + handle);
    // A query records its reply: the first key and the text up to the next "=".
    send(c, QStringLiteral("scaleWithCanvas=true"));
    EXPECT_EQ(send(c, QStringLiteral("return=all")),
              QStringLiteral("scaleWithCanvas=true\nscriptname=s\ngroup=desk\nlevel=3=x\n"));
    EXPECT_TRUE(c->toolTip().contains(QStringLiteral("\nscaleWithCanvas=true\nscriptname\n")));
    EXPECT_TRUE(c->toolTip().endsWith(handle));
}

TEST_F(scriptorTooltipTest, ReloadRecordsTheCommandsTheControlSendsItself)
{
    scriptor* c = running("x = 1\n");
    send(c, QStringLiteral("forceScaling=2;2"));
    const QString tip = c->toolTip();
    for (const char* line : {"\nforceScaling=2;2\n", "\ngroup=\n", "\ninstance=\n", "\nscaleFontWithCanvas=false\n",
                             "\nscaleWithCanvas=false\n", "\nscriptname=s\n"})
        EXPECT_TRUE(tip.contains(QLatin1String(line))) << line << qPrintable(tip);
}
}
