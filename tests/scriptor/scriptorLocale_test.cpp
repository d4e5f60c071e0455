// A script control in a workstation's locale: scale factors with fractions,
// the panels built with them, a profile value with a fraction and the
// script's own numbers read and written the same in every locale.
#include "scriptorPanelFixture.h"
#include "velk_processLocale.h"
#include "velk_system.h"

#include <clocale>
#include <string>

namespace {

class scriptorLocaleTest : public scriptorPanelTest
{
};


TEST_F(scriptorLocaleTest, FractionsReadTheSameInEveryLocale)
{
    write(QStringLiteral("ratios.ini"), "[Ratios]\nHalf=0.5\n");
    const QByteArray ini = (dir() + QStringLiteral("/ratios.ini")).toUtf8();
    for (const char* name : {"C.UTF-8", "de_DE.UTF-8", "tr_TR.UTF-8"}) {
        SCOPED_TRACE(name);
        velk_processLocale process(name);
        ASSERT_TRUE(process.isSet()) << "the locale " << name << " is missing: tools/setup.sh makes it";
        scriptor* c = running(buttonRecorder);
        c->show();
        send(c, QStringLiteral("scaling=1.5;0.75"));
        EXPECT_DOUBLE_EQ(scriptorProbe::scaleX(*c), 1.5);
        EXPECT_DOUBLE_EQ(scriptorProbe::scaleY(*c), 0.75);
        send(c, QStringLiteral("forceScaling=2;0.5"));
        EXPECT_DOUBLE_EQ(scriptorProbe::scaleX(*c), 3.0);
        EXPECT_DOUBLE_EQ(scriptorProbe::scaleY(*c), 0.375);
        send(c, QStringLiteral("scaling=1.5;0.75"));
        EXPECT_EQ(eval(c, "velk:panelShow('main', 'router.velk_ui', '')"), "true");
        QWidget* panel = scriptorPanelProbe::panel(c, "main");
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->size(), QSize(450, 150));

        char half[16] = {};
        velk_getPrivateProfileString("Ratios", "Half", "", half, sizeof half, ini.constData());
        EXPECT_STREQ(half, "0.5");
        EXPECT_EQ(eval(c, QStringLiteral("tostring(tonumber('%1') * 3) .. ' ' .. 2.5 .. ' ' .. string.format('%.2f', 1/8)")
                              .arg(QLatin1String(half))),
                  QStringLiteral("1.5 2.5 0.12"));
    }
}

} // namespace
