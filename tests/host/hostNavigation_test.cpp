// The navigation requests a host serves for its workstation: what a request
// text asks for, and the windows the host opens for it.
#include "hostNavigation.h"
#include "shimRecorder.h"
#include "velk_codes.h"
#include "velk_debugCapture.h"
#include "velk_plugin_loader.h"
#include "velk_waitFor.h"
#include "velk_shim_simulation.h"

#include <QDir>
#include <QLabel>
#include <gtest/gtest.h>
#include <memory>

namespace {

TEST(navigationRequest, readsTheKindAndTheInstance)
{
    // A request is two capital letters, a blank and an instance name, and the name loses the white
    // space around it: "PA  UMD_MCR \r\n" asks for "UMD_MCR". The blank decides whether it is a
    // request: "PA " is an adjust request with an empty name, "PA" is none at all.
    const struct
    {
        const char* text;
        velk_navigationRequest::Kind kind;
        const char* instance;
    } cases[] = {
        {"PA RTR_MAIN", velk_navigationRequest::Adjust, "RTR_MAIN"},
        {"PX VTR_1", velk_navigationRequest::Execute, "VTR_1"},
        {"PA  UMD_MCR \r\n", velk_navigationRequest::Adjust, "UMD_MCR"},
        {"PA ", velk_navigationRequest::Adjust, ""},
        {"PA", velk_navigationRequest::None, ""},
        {"pa RTR_MAIN", velk_navigationRequest::None, ""},
        {"PARTR_MAIN", velk_navigationRequest::None, ""},
        {"", velk_navigationRequest::None, ""},
    };
    for (const auto& c : cases) {
        const velk_navigationRequest request = velk_parseNavigation(c.text);
        EXPECT_EQ(request.kind, c.kind) << c.text;
        EXPECT_EQ(request.instance.toStdString(), c.instance) << c.text;
    }
}

// The demo facility's type handlers name the panels.
TEST(navigationRequest, findsThePanelOfTheInstancesTypeHandler)
{
    // Each case fills either the panel or the problem. The problems are told apart by how far the
    // lookup gets: the text is no request, it names no instance, the instance is unknown, or its
    // type has no panel of that kind. STUDIO_A is known but has an empty type, so it fails at the
    // last step.
    const struct
    {
        const char* text;
        const char* panel;
        const char* problem;
    } cases[] = {
        {"PA RTR_MAIN", "instance_adjust", ""},
        {"PX RTR_STUDIO_B", "instance_execute", ""},
        {"PA UMD_MCR", "instance_adjust", ""},
        {"PX UMD_MCR", "", "navigation: instance \"UMD_MCR\" (type \"infodriver\") has no execute panel"},
        {"PA TALLY_STUDIO_A", "", "navigation: instance \"TALLY_STUDIO_A\" (type \"gpi\") has no adjust panel"},
        {"PA STUDIO_A", "", "navigation: instance \"STUDIO_A\" (type \"\") has no adjust panel"},
        {"PA NOWHERE", "", "navigation: no instance \"NOWHERE\""},
        {"PX ", "", "navigation: no instance to execute"},
        {"ON AIR", "", "navigation: \"ON AIR\" is no request"},
    };
    for (const auto& c : cases) {
        const velk_navigationRequest request = velk_navigationRequestFor(c.text);
        EXPECT_EQ(request.panel.toStdString(), c.panel) << c.text;
        EXPECT_EQ(request.problem.toStdString(), c.problem) << c.text;
    }
}

// Puts the simulated shim and the current folder back around each test, because both belong to the
// whole process and would otherwise carry over into the next test.
class hostNavigationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        velk_shim_simulation::reset();
        m_previous = QDir::currentPath();
        // As the host works: in the facility's panels folder, with every plug-in.
        ASSERT_TRUE(QDir::setCurrent(qEnvironmentVariable("VELK_SOURCE_DIR") + "/demo/facility/panels"));
        // The instance panels hold a script control, which comes from a plug-in, so the plug-ins
        // must be loaded before a request opens a panel.
        velk_plugin_loader::loadFolder(qEnvironmentVariable("VELK_PLUGIN_PATH"));
    }
    void TearDown() override
    {
        QDir::setCurrent(m_previous);
        velk_shim_simulation::reset();
    }
    static void request(int workstation, const char* text)
    {
        // The workstation number is the index written to on the navigation device. That is how one
        // device carries the requests of several workstations.
        velk_shim_loader::csiShim()->infoWrite(NavigationDevice, workstation, text, false);
    }

    QString m_previous;
};

TEST_F(hostNavigationTest, aRequestOpensTheInstancesPanelInAWindowOfItsOwn)
{
    hostNavigation navigation(1);
    QList<QWidget*> opened;
    // Connected before the service starts, so that no window is missed. The check in the lambda
    // also runs for the windows opened later in this test, so each of those panels must report
    // exactly one control.
    QObject::connect(&navigation, &hostNavigation::opened,
                     [&](QWidget* window, const QWidgetList& controls) {
                         opened << window;
                         EXPECT_EQ(controls.size(), 1);
                     });
    navigation.start();

    velk_debugCapture debug;
    request(1, "PA RTR_MAIN");
    // The request is not served inside the write, so the test waits for its effect instead of
    // looking at once.
    ASSERT_TRUE(velk_waitFor([&] { return navigation.windows().size() == 1; }));
    QWidget* window = navigation.windows().first();
    EXPECT_EQ(opened, QList<QWidget*>{window});
    EXPECT_TRUE(window->isWindow());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "RTR_MAIN - adjust");
    EXPECT_TRUE(debug.contains("navigation: opened \"instance_adjust\" for \"RTR_MAIN\""));
    // The panel's script was targeted at the instance and shows what it is.
    auto* title = window->findChild<QLabel*>("title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "Adjust RTR_MAIN");
    EXPECT_EQ(window->findChild<QLabel*>("size")->text(), "16 sources, 16 destinations");
    EXPECT_TRUE(debug.contains("LUA DEBUG:instance_info: adjust panel for RTR_MAIN"));

    // The same request again brings the same window back; execute is another one.
    request(1, "PA RTR_MAIN");
    // The repeated adjust request is written first. Had it opened a second window, the wait for
    // two windows would end with an adjust window in last place, and the title check below would
    // fail.
    request(1, "PX RTR_MAIN");
    ASSERT_TRUE(velk_waitFor([&] { return navigation.windows().size() == 2; }));
    EXPECT_EQ(navigation.windows().first(), window);
    EXPECT_EQ(navigation.windows().last()->windowTitle(), "RTR_MAIN - execute");
    EXPECT_EQ(navigation.windows().last()->findChild<QLabel*>("title")->text(), "Execute RTR_MAIN");

    // A closed window goes; the next request opens it anew.
    QPointer<QWidget> closed(window);
    // The wait is for the QPointer to become null, so the window must be destroyed and not just
    // hidden. The execute window is the one that remains in the list.
    window->close();
    ASSERT_TRUE(velk_waitFor([&] { return closed.isNull(); }));
    EXPECT_EQ(navigation.windows().size(), 1);
    request(1, "PA RTR_MAIN");
    ASSERT_TRUE(velk_waitFor([&] { return navigation.windows().size() == 2; }));
}

TEST_F(hostNavigationTest, otherWorkstationsAndWrongRequestsOpenNothing)
{
    hostNavigation navigation(1);
    navigation.start();
    velk_debugCapture debug;
    request(2, "PA RTR_MAIN");
    request(1, "PA NOWHERE");
    request(1, "PX UMD_MCR");
    request(1, "hello");
    // The wrong request written last serves as the end mark: once it is reported, the earlier ones
    // have had their turn, and an empty window list means that they opened nothing.
    ASSERT_TRUE(velk_waitFor([&] { return debug.contains("navigation: \"hello\" is no request"); }));
    EXPECT_TRUE(debug.contains("navigation: no instance \"NOWHERE\""));
    EXPECT_TRUE(debug.contains("navigation: instance \"UMD_MCR\" (type \"infodriver\") has no execute panel"));
    EXPECT_TRUE(navigation.windows().isEmpty());
}

// The host claims its workstation's index of the navigation device, by the
// GPI there, for as long as it serves it; a claim switched off meanwhile is
// switched on again.
TEST_F(hostNavigationTest, theHostClaimsItsIndexWhileItServesIt)
{
    velk_dll_client_shim* shim = velk_shim_loader::csiShim();
    shimRecorder claims;
    // The recorder listens to the indexes 1 to 2 of the navigation device. Its events read kind,
    // device, index and state, so "gpi 998 2 1" is index 2 of device 998 switched on.
    ASSERT_TRUE(shim->reg(&claims, NavigationDevice, 1, 2, 0));
    // Held by pointer, so that the test can end the service in the middle and watch the claim go.
    auto navigation = std::make_unique<hostNavigation>(2);
    navigation->start();
    velk_shim_simulation::flush();
    EXPECT_EQ(claims.events(), QStringList({"gpi 998 2 1"}));

    claims.clear();
    shim->gpiSwitch(NavigationDevice, 2, false, false); // a new run of the facility service, say
    // Two events are expected: the switching off done here, then the host's answer that claims the
    // index again. Waiting for the second leaves the host time to react.
    ASSERT_TRUE(velk_waitFor([&] { return claims.events().size() == 2; }));
    EXPECT_EQ(claims.events(), QStringList({"gpi 998 2 0", "gpi 998 2 1"}));

    claims.clear();
    // Destroying the service gives the claim up, with no separate stop call.
    navigation.reset();
    velk_shim_simulation::flush();
    EXPECT_EQ(claims.events(), QStringList({"gpi 998 2 0"}));
    shim->gpiPoll(NavigationDevice, 1, 2, false);
    velk_shim_simulation::flush();
    // The recorder was not cleared after the release, so its event still stands first. The poll
    // then adds the present state of both indexes, and both are off.
    EXPECT_EQ(claims.events(), QStringList({"gpi 998 2 0", "gpi 998 1 0", "gpi 998 2 0"}));
    shim->unreg(&claims, 0, 0);

    // An index the navigation device does not have is nobody's claim.
    velk_debugCapture debug;
    // Index 0 lies outside the device, so starting there must not even try to switch a GPI; an
    // attempt would show up in the captured debug lines.
    hostNavigation nowhere(0);
    nowhere.start();
    velk_shim_simulation::flush();
    EXPECT_FALSE(debug.contains("gpiSwitch")) << debug.lines().join('\n').toStdString();
}

TEST_F(hostNavigationTest, eachHostServesItsOwnWorkstationAndItsWindowsGoWithIt)
{
    // The first service is held by pointer because it has to go while the second is still serving.
    auto first = std::make_unique<hostNavigation>(1);
    first->start();
    hostNavigation second(2); // another workstation's host on the same facility
    second.start();
    request(2, "PX RTR_STUDIO_A");
    ASSERT_TRUE(velk_waitFor([&] { return second.windows().size() == 1; }));
    request(1, "PA UMD_MCR");
    ASSERT_TRUE(velk_waitFor([&] { return first->windows().size() == 1; }));
    EXPECT_EQ(second.windows().size(), 1);

    QPointer<QWidget> window = first->windows().first();
    // Written just before the service is destroyed, so it may still be undelivered at that moment.
    request(1, "PA VTR_1"); // on its way while the service goes
    first.reset();
    // The window is gone as soon as the service is, before any event is processed: the service
    // takes its windows along in its own destructor.
    EXPECT_TRUE(window.isNull());
    velk_shim_simulation::flush();
    // Delivers whatever is still queued. The late request must neither reach the destroyed service
    // nor open a window at the other workstation.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(second.windows().size(), 1);
}

} // namespace
