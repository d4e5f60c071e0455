/*
 * Checks that plugin libraries are loaded only when their verification data matches, and that the
 * controls of a loaded plugin can be created by key. Small test libraries from
 * VELK_TEST_PLUGIN_DIR go through velk_plugin_loader, while velk_debugCapture collects the refusal
 * messages. An environment variable named after each library shows whether its code ran. The
 * loader's registry is static and outlives a single test, so the refusal checks use keys that no
 * accepted library provides.
 */
#include "PanelCore.h"
#include "velk_captionTarget.h"
#include "velk_client_runtime.h"
#include "velk_component.h"
#include "velk_debugCapture.h"
#include "velk_plugin_loader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

QString plugin(const char* name)
{
    return QStringLiteral(VELK_TEST_PLUGIN_DIR "/lib%1.so").arg(QLatin1String(name));
}

TEST(velk_plugin_loader, refusesALibraryWithAWrongVerificationTextUnrun)
{
    // Has to exist before the load, or the refusal message would be missed.
    velk_debugCapture debug;
    EXPECT_FALSE(velk_plugin_loader::load(plugin("panelcore_test_wrong")));
    EXPECT_EQ(debug.lines(), QStringList{"velk_plugin_loader: refused \"" + plugin("panelcore_test_wrong")
                                         + "\": verification data does not match"});
    // A refusal must come before any code of the library runs, static initialisers included. The
    // folder test checks the opposite for the good library, whose variable is set.
    EXPECT_FALSE(qEnvironmentVariableIsSet("panelcore_test_wrong_RAN"));
    EXPECT_FALSE(velk_plugin_loader::keys().contains("wrongGauge"));
    EXPECT_EQ(velk_plugin_loader::component("wrongGauge"), nullptr);
}

TEST(velk_plugin_loader, refusesALibraryWithoutVerificationUnrun)
{
    velk_debugCapture debug;
    EXPECT_FALSE(velk_plugin_loader::load(plugin("panelcore_test_unverified")));
    EXPECT_EQ(debug.lines(), QStringList{"velk_plugin_loader: refused \"" + plugin("panelcore_test_unverified")
                                         + "\": no qt_ucm_query_verification_data"});
    EXPECT_FALSE(qEnvironmentVariableIsSet("panelcore_test_unverified_RAN"));
    EXPECT_FALSE(velk_plugin_loader::keys().contains("unverifiedGauge"));
}

TEST(velk_plugin_loader, refusesWhatIsNoLibrary)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("libnothing.so");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("not a library");
    out.close();
    velk_debugCapture debug;
    EXPECT_FALSE(velk_plugin_loader::load(file));
    // Fatal, because the next line reads the first entry. Only the start of that message is
    // compared, leaving the reason open.
    ASSERT_EQ(debug.lines().size(), 1);
    EXPECT_TRUE(debug.lines()[0].startsWith("velk_plugin_loader: refused \"" + file + "\": "));
}

TEST(velk_plugin_loader, loadsAFolderAndRegistersEveryKeyOfTheGoodLibrary)
{
    velk_debugCapture debug;
    // The result counts accepted libraries: the folder also holds the wrong and the unverified
    // one, yet 1 is expected.
    EXPECT_EQ(velk_plugin_loader::loadFolder(VELK_TEST_PLUGIN_DIR), 1);
    EXPECT_TRUE(qEnvironmentVariableIsSet("panelcore_test_good_RAN"));
    EXPECT_FALSE(qEnvironmentVariableIsSet("panelcore_test_wrong_RAN"));
    EXPECT_FALSE(qEnvironmentVariableIsSet("panelcore_test_unverified_RAN"));
    EXPECT_TRUE(velk_plugin_loader::keys().contains("testGauge"));
    EXPECT_TRUE(velk_plugin_loader::keys().contains("testGaugeBig"));
    ASSERT_NE(velk_plugin_loader::component("testGauge"), nullptr);
    EXPECT_EQ(velk_plugin_loader::component("testGauge")->group("testGauge"), "Tests");
    // One component object serves both keys, so a caller must pass the key along to say which
    // control it means, as group() does above.
    EXPECT_EQ(velk_plugin_loader::component("testGauge"), velk_plugin_loader::component("testGaugeBig"));
    EXPECT_EQ(debug.count("velk_plugin_loader: refused \"" + QDir(VELK_TEST_PLUGIN_DIR).filePath("libpanelcore_test_wrong.so")
                          + "\": verification data does not match"),
              1);

    // The same library again is already registered, not instantiated twice.
    velk_component* first = velk_plugin_loader::component("testGauge");
    EXPECT_TRUE(velk_plugin_loader::load(plugin("panelcore_test_good")));
    EXPECT_EQ(velk_plugin_loader::component("testGauge"), first);
    EXPECT_EQ(velk_plugin_loader::keys().count("testGauge"), 1);
}

TEST(velk_plugin_loader, createsPluginControlsByKeyInPanelsAndOnTheirOwn)
{
    // Loads the library itself so that the test also works when run alone. If an earlier test has
    // loaded it, load() still returns true.
    ASSERT_TRUE(velk_plugin_loader::load(plugin("panelcore_test_good")));

    // The gauge becomes a child of this panel, which deletes it, so the test must not.
    velk_client_runtime panel;
    PanelCore core;
    QWidget* gauge = core.createWidget("testGaugeBig", &panel, "level", 1, 2, 30, 40);
    ASSERT_TRUE(gauge);
    EXPECT_EQ(gauge->objectName(), "level");
    EXPECT_EQ(gauge->parentWidget(), &panel);
    EXPECT_EQ(gauge->geometry(), QRect(1, 2, 30, 40));
    EXPECT_EQ(panel.widgetList(), QWidgetList{gauge});

    QTemporaryDir dir;
    const QString file = dir.filePath("meters.velk_ui");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(R"(<panel width="50" height="50">
  <control type="testGauge" name="meter" x="0" y="0" width="20" height="20"><command>level=7</command></control>
</panel>)");
    out.close();
    std::unique_ptr<QWidget> built(core.create(file, nullptr, nullptr, nullptr, true, true, 1.0, 1.0, false, false));
    ASSERT_TRUE(built);
    // The gauge made by createWidget above is not in this list: after create() it holds just the
    // one control from the file.
    ASSERT_EQ(core.widgetList().size(), 1);
    // The string carries the question in and the answer out. Getting level=7 back shows that the
    // command in the file reached the plugin's control.
    QString query = "return=level";
    EXPECT_TRUE(velk_sendCaption(core.widgetList()[0], query));
    EXPECT_EQ(query, "level=7");
}

} // namespace
