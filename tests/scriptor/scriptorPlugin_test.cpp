// The library's two exports and its factory, directly and through the panel
// runtime's plug-in loader.
#include "scriptor.h"
#include "velk_component.h"
#include "velk_debugCapture.h"
#include "velk_plugin_loader.h"

#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>
#include <memory>

// Both entry points are declared by hand with C linkage, so these names must match the definitions
// exactly; a difference shows as a link error, not as a failing test.
extern "C" const char* qt_ucm_query_verification_data();
// Each call gives a new factory that the caller owns, so the tests put the result into a
// unique_ptr at once.
extern "C" velk_component* ucm_instantiate();

namespace {

TEST(scriptorPluginTest, VerificationText)
{
    // The text is compared to its last character: lines are parted by a single newline and none
    // follows the build key.
    EXPECT_STREQ(qt_ucm_query_verification_data(),
                 "pattern=QT_UCM_VERIFICATION_DATA\nversion=3.2.3\nflags=11\nbuildkey=unspecified");
}

TEST(scriptorPluginTest, FactoryAnswersForItsOneKey)
{
    std::unique_ptr<velk_component> factory(ucm_instantiate());
    std::unique_ptr<velk_component> second(ucm_instantiate());
    // Both factories are alive here, so different addresses prove two objects and not one piece of
    // memory used twice.
    EXPECT_NE(factory.get(), second.get());
    for (velk_component* f : {factory.get(), second.get()}) {
        EXPECT_EQ(f->keys(), QStringList{QStringLiteral("scriptor")});
        EXPECT_EQ(f->group(QStringLiteral("scriptor")), QStringLiteral("VELK"));
        EXPECT_EQ(f->includeFile(QStringLiteral("scriptor")), QStringLiteral("scriptor.h"));
        EXPECT_EQ(f->toolTip(QStringLiteral("scriptor")), QStringLiteral("Simple Qt Plugin Widget Example - Tooltip"));
        EXPECT_EQ(f->whatsThis(QStringLiteral("scriptor")),
                  QStringLiteral("Simple Qt Plugin Widget Example - What's this"));
        EXPECT_FALSE(f->isContainer(QStringLiteral("scriptor")));
        // Near misses of the key: another letter case, nothing at all, a trailing space and a
        // different name. The match has to be exact.
        for (const char* other : {"Scriptor", "", "scriptor ", "chronicle"}) {
            const QString key = QLatin1String(other);
            // A fresh capture for each key, begun before create, so that no line from an earlier
            // key can count against this one.
            velk_debugCapture debug;
            EXPECT_EQ(f->create(key, nullptr, "x"), nullptr) << other;
            EXPECT_TRUE(debug.lines().isEmpty()) << "constructed nothing for " << other;
            // isNull is stricter than isEmpty: a default QString passes, an empty literal would
            // not.
            EXPECT_TRUE(f->group(key).isNull());
            EXPECT_TRUE(f->includeFile(key).isNull());
            EXPECT_TRUE(f->toolTip(key).isNull());
            EXPECT_TRUE(f->whatsThis(key).isNull());
            EXPECT_TRUE(f->iconSet(key).isNull());
            EXPECT_FALSE(f->isContainer(key));
        }
    }
}

TEST(scriptorPluginTest, CreateMakesAControlOwnedByItsParent)
{
    std::unique_ptr<velk_component> factory(ucm_instantiate());
    // Made after the factory and so destroyed before it; it deletes the control as its child,
    // which is why the test never does.
    QWidget panel;
    QWidget* control = factory->create(QStringLiteral("scriptor"), &panel, "logic");
    ASSERT_NE(control, nullptr);
    EXPECT_NE(qobject_cast<scriptor*>(control), nullptr);
    EXPECT_EQ(control->parentWidget(), &panel);
    EXPECT_EQ(control->objectName(), QStringLiteral("logic"));
    // The cast above would also accept a subclass; the class name pins down the exact class.
    EXPECT_STREQ(control->metaObject()->className(), "scriptor");
}

TEST(scriptorPluginTest, IconIsTheFramedPanel)
{
    std::unique_ptr<velk_component> factory(ucm_instantiate());
    const QIcon icon = factory->iconSet(QStringLiteral("scriptor"));
    ASSERT_FALSE(icon.isNull());
    // A fixed pixel format keeps the comparisons below independent of the format the pixmap
    // happens to use.
    const QImage image = icon.pixmap(QSize(22, 18)).toImage().convertToFormat(QImage::Format_ARGB32);
    // Fatal on a mismatch, because the reads below go up to (21, 17), the last pixel of a 22 by 18
    // image.
    ASSERT_EQ(image.size(), QSize(22, 18));
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(21, 17)), 0);
    // From here the samples step inwards: black at (1, 2), dark grey at (2, 3), nearly white at
    // (3, 4), then white. qRgb sets alpha to 255, so each comparison also demands an opaque pixel.
    EXPECT_EQ(image.pixel(1, 2), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(2, 3), qRgb(0x4f, 0x50, 0x4f));
    EXPECT_EQ(image.pixel(3, 4), qRgb(0xf7, 0xf7, 0xf7));
    EXPECT_EQ(image.pixel(10, 10), qRgb(255, 255, 255));
    EXPECT_EQ(qAlpha(image.pixel(0, 2)), 0);
}

TEST(scriptorPluginTest, LoaderCreatesTheControlByKey)
{
    const QString library = qEnvironmentVariable("VELK_PLUGIN_PATH") + QStringLiteral("/libscriptor.so");
    ASSERT_TRUE(velk_plugin_loader::load(library));
    // Only asks that the key is among those known, since the loader may hold other libraries too.
    EXPECT_TRUE(velk_plugin_loader::keys().contains(QStringLiteral("scriptor")));
    QWidget panel;
    QWidget* control = velk_plugin_loader::create(QStringLiteral("scriptor"), &panel, QStringLiteral("logic"));
    ASSERT_NE(control, nullptr);
    EXPECT_STREQ(control->metaObject()->className(), "scriptor");
    EXPECT_EQ(control->objectName(), QStringLiteral("logic"));
}
}

#include "PanelCore.h"
#include "velk_debugCapture.h"
#include "velk_shim_simulation.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>

namespace {

// The demo facility's panel, built as the host builds it, from its panels folder.
TEST(scriptorPluginTest, DemoPanelRunsItsRouterLogic)
{
    velk_shim_simulation::reset();
    const QString panels = qEnvironmentVariable("VELK_SOURCE_DIR") + QStringLiteral("/demo/facility/panels");
    // The working directory belongs to the whole process. It is put back right after the panel is
    // built and before the result is checked, so a failed build does not move later tests.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(panels));
    velk_plugin_loader::loadFolder(qEnvironmentVariable("VELK_PLUGIN_PATH"));
    // Must exist before the panel is built, since the script writes its start line during create.
    velk_debugCapture debug;
    PanelCore core;
    std::unique_ptr<QWidget> panel(core.create(panels + QStringLiteral("/demo/demo.velk_ui"), nullptr, nullptr,
                                               nullptr, true, true, 1.0, 1.0, false, false));
    QDir::setCurrent(previous);
    ASSERT_NE(panel, nullptr);
    auto* logic = panel->findChild<scriptor*>(QStringLiteral("logic"));
    ASSERT_NE(logic, nullptr);
    EXPECT_TRUE(debug.contains(QStringLiteral("LUA DEBUG:router_logic: started in \"router_logic\" on workstation 1")));

    // setCaption answers through its argument, so it needs a named variable: "return=all" goes in
    // and the settings come back in its place, one per line, with the destination set just before
    // among them.
    QString query = QStringLiteral("destination=3");
    logic->setCaption(query);
    query = QStringLiteral("return=all");
    logic->setCaption(query);
    EXPECT_EQ(query, QStringLiteral("scriptname=router_logic\ndestination=3\n"));

    // Router 10 now has source 5 on destination 2, which the script reports by name as VT 1 on MON
    // 2. The flush comes first so that the change is handed over before the control's posted
    // events are run.
    velk_shim_simulation::injectRouter(10, 2, 5);
    velk_shim_simulation::flush();
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(debug.contains(QStringLiteral("LUA DEBUG:router_logic: MON 2 (2) shows VT 1 (5)")));
    // The script's own panel lies on the control, a button per destination with its tally.
    auto* tally = logic->findChild<QAbstractButton*>(QStringLiteral("destination2"));
    ASSERT_NE(tally, nullptr);
    EXPECT_EQ(tally->text(), QStringLiteral("MON 2\nVT 1"));
    EXPECT_EQ(logic->findChildren<QAbstractButton*>(QRegularExpression(QStringLiteral("^source\\d+$"))).size(), 16);
    // Destroyed by hand so that the control is gone before the simulation is reset; left to the
    // unique_ptr, it would outlive the reset.
    panel.reset();
    velk_shim_simulation::reset();
}
}
