// Runs the host itself, offscreen, on the demo facility.

#include "velk_hostRun.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Fixes the program to the host under test, so each test passes only its arguments, environment
// and, where relative paths matter, the folder to start in.
velk_hostRun runHost(const QStringList& arguments, const QProcessEnvironment& environment,
                     const QString& workingDirectory = QString())
{
    return velk_runHost(QStringLiteral(VELK_HOST_EXE), arguments, environment, workingDirectory);
}

// Offscreen, with the debug output (the trace lines these tests read) on
// standard error.
QProcessEnvironment offscreen()
{
    // Starts from the test's own environment, so a CC_ROOT or CC_SYSTEM set there reaches the host
    // as well; tests that need them unset remove them.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("VELK_DEBUG", "1");
    return environment;
}

// The size the demo panel file gives its panel.
QSize demoPanelSize()
{
    // If the file cannot be read, the result is the invalid size -1 by -1. A picture that failed
    // to load has size 0 by 0, so the two failures cannot match each other and pass a size check.
    QFile file(qEnvironmentVariable("VELK_SOURCE_DIR") + "/demo/facility/panels/demo/demo.velk_ui");
    QDomDocument document;
    if (!file.open(QIODevice::ReadOnly) || !document.setContent(&file))
        return QSize();
    const QDomElement panel = document.documentElement();
    return QSize(panel.attribute("width").toInt(), panel.attribute("height").toInt());
}

// Counts the different colours in every second pixel of every second row, a quarter of the
// picture, which is enough to tell drawn controls from a plain background.
int colours(const QImage& image)
{
    QSet<QRgb> seen;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            seen.insert(image.pixel(x, y));
    return int(seen.size());
}

TEST(panelHost, showsTheDemoPanelAndSavesItsPicture)
{
    QTemporaryDir dir;
    const QString shot = dir.filePath("demo.png");
    const velk_hostRun run = runHost({"--quit-after", "300", "--screenshot", shot, "demo"}, offscreen());
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    QImage image(shot);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), demoPanelSize());
    // The right size alone would also fit an empty panel; more than 8 colours means that something
    // was drawn on it.
    EXPECT_GT(colours(image), 8) << "the picture shows no controls";
}

// Run from the build, the host finds the build's plug-ins, side libraries and
// the demo's help pages, and without a facility named it shows the demo.
TEST(panelHost, saysWhereItFindsItsFiles)
{
    QProcessEnvironment environment = offscreen();
    // With neither variable set, the host has to fall back to the demo facility, which the
    // expected "facility" line below names.
    environment.remove("CC_ROOT");
    environment.remove("CC_SYSTEM");
    QProcess host;
    host.setProcessEnvironment(environment);
    host.start(QStringLiteral(VELK_HOST_EXE), {"--paths"});
    ASSERT_TRUE(host.waitForFinished(30000));
    ASSERT_EQ(host.exitCode(), 0);
    const QStringList lines = QString::fromLocal8Bit(host.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // Canonical paths have links and ".." resolved, so they can be compared as text with what the
    // host prints.
    const QString source = QDir(qEnvironmentVariable("VELK_SOURCE_DIR")).canonicalPath();
    // The folder above the one that holds the host program. The ".." stays in this string and is
    // resolved by the canonicalPath calls below.
    const QString build = QFileInfo(QStringLiteral(VELK_HOST_EXE)).canonicalPath() + "/..";
    const QStringList expected = {
        "facility: " + source + "/demo/facility",
        "plug-ins: " + QDir(build + "/plugins").canonicalPath(),
        "print support: " + QDir(build + "/lib").canonicalPath() + "/libchronicle_printing.so",
        "help pages: " + source + "/demo/facility/windows/lib/qt_plugins/designer",
    };
    // The whole list is compared, so the order counts and an extra line on standard output fails
    // the test too.
    EXPECT_EQ(lines, expected);
}

// Unless asked for, the trace lines go into the debug log file, which the
// first line names; the host's own lines stay on standard error.
TEST(panelHost, writesTheDebugOutputIntoItsFileUnlessAskedFor)
{
    // An unset variable, "0" and an empty value all leave the trace in the file; "1" sends it to
    // standard error, and so does the option, even against a variable of "0".
    const struct
    {
        const char* debugVariable; // null: unset
        bool option;
        bool onStandardError;
    } cases[] = {
        {nullptr, false, false}, {"0", false, false}, {"", false, false},
        {"1", false, true},      {nullptr, true, true}, {"0", true, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << (k.debugVariable ? k.debugVariable : "unset") << " " << k.option);
        QTemporaryDir dir;
        const QString log = dir.filePath("state/velk/debug.log");
        QProcessEnvironment environment = offscreen();
        // offscreen() sets this variable to 1, so it has to go before a row can test it unset or
        // with its own value.
        environment.remove("VELK_DEBUG");
        if (k.debugVariable)
            environment.insert("VELK_DEBUG", k.debugVariable);
        // The folders state/velk do not exist yet in the temporary folder, so the host has to
        // create them to write its log.
        environment.insert("VELK_DEBUG_LOG", log);
        // The press of a button the demo does not have makes the host write a line of its own,
        // which must reach standard error in all rows, wherever the trace goes.
        QStringList arguments{"--quit-after", "2000", "--press", "nothing"};
        if (k.option)
            arguments.prepend("--debug");
        const velk_hostRun run = runHost(arguments + QStringList{"demo"}, environment);
        ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
        QFile file(log);
        // A log that is missing or cannot be opened reads as empty text, so the checks for its
        // content fail below instead of stopping here.
        const QString written = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        const QString trace = "LUA DEBUG:router_logic: started";
        EXPECT_TRUE(run.errors.contains("velk-panel-host: no button \"nothing\" to press\n")) << run.errors.toStdString();
        if (k.onStandardError) {
            EXPECT_TRUE(run.errors.contains(trace)) << run.errors.toStdString();
            EXPECT_FALSE(run.errors.contains("debug output in"));
            // With the trace on standard error, the log file must not even be created.
            EXPECT_FALSE(file.exists());
        } else {
            // section with 0, 0 gives the text before the first line break. The notice must come
            // first, before other output of the host.
            EXPECT_EQ(run.errors.section('\n', 0, 0),
                      "velk-panel-host: debug output in " + log + " (--debug or VELK_DEBUG=1: here)");
            EXPECT_FALSE(run.errors.contains("LUA DEBUG:")) << run.errors.toStdString();
            EXPECT_FALSE(run.errors.contains("createCallback")) << run.errors.toStdString();
            EXPECT_TRUE(written.contains(trace)) << written.toStdString();
            EXPECT_TRUE(written.contains("createCallback \"TimerCallback\" FAILURE: the script defines no TimerCallback, which is not called\n"));
            EXPECT_FALSE(written.contains("no button")) << "the host's own lines are not trace lines";
        }
    }
}

// A second host of the same workstation writes beside the first one's file.
TEST(panelHost, aSecondHostWritesItsDebugOutputBesideTheFirstOnes)
{
    QTemporaryDir dir;
    const QString log = dir.filePath("debug.log");
    QProcessEnvironment environment = offscreen();
    environment.remove("VELK_DEBUG");
    environment.insert("VELK_DEBUG_LOG", log);
    QProcess first;
    first.setProcessEnvironment(environment);
    // Eight seconds keep this host running, and its log in use, while the second one starts and
    // quits after half a second.
    first.start(QStringLiteral(VELK_HOST_EXE), {"--quit-after", "8000", "demo"});
    // waitForReadyRead watches only the current read channel, which is standard output by default,
    // so without this line the notice on standard error would not end the wait.
    first.setReadChannel(QProcess::StandardError);
    ASSERT_TRUE(first.waitForReadyRead(30000));
    // The second host may start only after this line has shown that the first one has the plain
    // file name; otherwise either of them could get it.
    ASSERT_TRUE(QString::fromLocal8Bit(first.readAllStandardError()).startsWith("velk-panel-host: debug output in " + log));
    const velk_hostRun second = runHost({"--quit-after", "500", "demo"}, environment);
    // The first host has done its part, so it is killed instead of waited for, and its exit code
    // is not looked at.
    first.kill();
    first.waitForFinished();
    ASSERT_EQ(second.exitCode, 0) << second.errors.toStdString();
    // The second host's file lies in the same folder, with something added between "debug-" and
    // ".log". Only the start and the end of the line are compared, because the part between is not
    // fixed here.
    const QString line = second.errors.section('\n', 0, 0);
    EXPECT_TRUE(line.startsWith("velk-panel-host: debug output in " + dir.filePath("debug-"))) << line.toStdString();
    EXPECT_TRUE(line.endsWith(".log (--debug or VELK_DEBUG=1: here)")) << line.toStdString();
}

TEST(panelHost, opensThePanelForDesign)
{
    QTemporaryDir dir;
    const QString shot = dir.filePath("design.png");
    // Design mode must neither stop the host from quitting by itself nor change the size of the
    // picture.
    const velk_hostRun run = runHost({"--design", "--quit-after", "300", "--screenshot", shot, "demo"}, offscreen());
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_EQ(QImage(shot).size(), demoPanelSize());
}

// The README's demo, driven as an operator would drive it: a source, the
// programme output, Take, and Take again in the popup that asks; then a
// take to a monitor, which asks nothing. The picture is kept in the build
// folder (screenshots/demo-after-take.png) for people to look at.
TEST(panelHost, theDemoPanelShowsTheTallyAfterAnAutomatedTake)
{
    // Makes the folder first, because the host reports an error for a screenshot in a folder that
    // does not exist.
    QDir().mkpath(VELK_SCREENSHOT_DIR);
    const QString shot = QStringLiteral(VELK_SCREENSHOT_DIR "/demo-after-take.png");
    // The folder outlives the test, so a picture from an earlier run has to go, or it could pass
    // the checks when this run saves none.
    QFile::remove(shot);
    // The presses and the lines expected from them both come from velk_hostRun.h and belong
    // together: a change to one usually needs a change to the other. The eight seconds have to
    // cover the whole sequence, since the picture is checked for its result.
    const velk_hostRun run = runHost({"--quit-after", "8000", "--screenshot", shot, "--press", velk_demoTakePresses, "demo"},
                                     offscreen());
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    for (const QString& line : velk_demoTakeLines())
        EXPECT_TRUE(run.errors.contains(line)) << line.toStdString() << run.errors.toStdString();
    // This line would mean that a name in the press list no longer fits a button of the demo
    // panel.
    EXPECT_FALSE(run.errors.contains("no button")) << run.errors.toStdString();

    const QImage image(shot);
    // The points below are fixed positions in the demo's layout, so the size is asserted before
    // they are read. Moving or resizing those buttons in the panel file means choosing new points.
    ASSERT_EQ(image.size(), demoPanelSize());
    // The programme output keeps its colour, the destination chosen last is marked.
    EXPECT_EQ(image.pixelColor(700, 206).name(), "#a01818");
    EXPECT_EQ(image.pixelColor(30, 206).name(), "#f0b000");
    EXPECT_EQ(image.pixelColor(390, 80).name(), "#f0b000") << "the source chosen last, VT 1";
}

TEST(panelHost, theDemoAsksTheHostForTheRoutersAdjustPanel)
{
    const velk_hostRun run = runHost({"--quit-after", "3000", "--press", "adjust", "demo"}, offscreen());
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    // Two lines are needed for the whole path: this one shows that the panel was opened for the
    // router, the next that a script received the router's name.
    EXPECT_TRUE(run.errors.contains("navigation: opened \"instance_adjust\" for \"RTR_MAIN\"\n"))
        << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains("LUA DEBUG:instance_info: adjust panel for RTR_MAIN\n"));
}

TEST(panelHost, usesTheDemoFacilityWithoutAnInstallation)
{
    QTemporaryDir dir;
    const QString shot = dir.filePath("demo.png");
    QProcessEnvironment environment = offscreen();
    environment.remove("CC_ROOT");
    environment.remove("CC_SYSTEM");
    // Also runs the host itself with the "--option=value" form, which the other runs here do not
    // use.
    const velk_hostRun run = runHost({"--quit-after=100", "--screenshot=" + shot, "demo"}, environment);
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_EQ(QImage(shot).size(), demoPanelSize());
}

TEST(panelHost, takesARelativePanelFromWhereItStartsAndWritesTheShotThere)
{
    QTemporaryDir dir;
    QFile out(dir.filePath("small.velk_ui"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(R"(<panel width="120" height="40"><control type="Label" name="l" x="0" y="0" width="100" height="20">
<command>text=Here</command></control></panel>)");
    out.close();
    // Both the panel and the screenshot are given as bare names, and the host is started in the
    // temporary folder, so it must read the one and write the other there.
    const velk_hostRun run = runHost({"--quit-after", "50", "--screenshot", "shot.png", "small.velk_ui"}, offscreen(), dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    // The size comes from the panel element, 120 by 40, and not from the 100 by 20 label in it.
    EXPECT_EQ(QImage(dir.filePath("shot.png")).size(), QSize(120, 40));
}

TEST(panelHost, failsClearlyOnBadArgumentsAndMissingPanels)
{
    // Arguments that cannot be parsed end with exit code 1, the reason and then the usage line.
    const velk_hostRun badArguments = runHost({"--quit-after", "soon", "demo"}, offscreen());
    EXPECT_EQ(badArguments.exitCode, 1);
    EXPECT_TRUE(badArguments.errors.contains("velk-panel-host: --quit-after takes milliseconds, not \"soon\"\n"))
        << badArguments.errors.toStdString();
    EXPECT_TRUE(badArguments.errors.contains("usage: velk-panel-host"));

    // Here the arguments are right and the panel file is missing. The exit code is again 1, with
    // one line from the code that builds the panel and one from the host.
    const velk_hostRun noPanel = runHost({"--quit-after", "100", "/nonexistent/panel.velk_ui"}, offscreen());
    EXPECT_EQ(noPanel.exitCode, 1);
    EXPECT_TRUE(noPanel.errors.contains(
        "PanelCore: cannot build panel \"/nonexistent/panel.velk_ui\": no such file\n"))
        << noPanel.errors.toStdString();
    EXPECT_TRUE(noPanel.errors.contains("velk-panel-host: cannot open panel /nonexistent/panel.velk_ui\n"));
}

TEST(panelHost, loadsVerifiedPluginsFromThePluginPathOnly)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("gauges.velk_ui");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(R"(<panel width="100" height="60">
  <control type="testGauge" name="meter" x="0" y="0" width="50" height="20"><command>level=7</command></control>
  <control type="wrongGauge" name="refused" x="0" y="30" width="50" height="20"/>
</panel>)");
    out.close();
    QProcessEnvironment environment = offscreen();
    // Names the folder with the test plug-ins, one of which carries verification data that does
    // not match.
    environment.insert("VELK_PLUGIN_PATH", VELK_TEST_PLUGIN_DIR);
    const velk_hostRun run = runHost({"--quit-after", "50", file}, environment);
    // A refused plug-in does not make the run fail: the host skips the control that needed it and
    // still ends with 0.
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains("velk_plugin_loader: refused \"" VELK_TEST_PLUGIN_DIR
                                    "/libpanelcore_test_wrong.so\": verification data does not match\n"))
        << run.errors.toStdString();
    // No complaint may name testGauge in quotes, as the unknown type message would if its plug-in
    // had not been loaded.
    EXPECT_FALSE(run.errors.contains("\"testGauge\""));
    EXPECT_TRUE(run.errors.contains("unknown control type \"wrongGauge\" of \"refused\" at line 3, skipped\n"));
}

TEST(panelHost, namesAMissingPluginFolderAndGoesOn)
{
    QProcessEnvironment environment = offscreen();
    // Unlike a missing panel, a missing plug-in folder is only reported, and the run still ends
    // with 0.
    environment.insert("VELK_PLUGIN_PATH", "/nonexistent/plugins");
    const velk_hostRun run = runHost({"--quit-after", "50", "demo"}, environment);
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains("velk_plugin_loader: no plug-in folder \"/nonexistent/plugins\"\n"))
        << run.errors.toStdString();
}

// The host links no Lua itself: the script control brings the Lua library,
// and the system's C modules must find it.
TEST(panelHost, scriptsRequireTheSystemsLuaModules)
{
    QTemporaryDir dir;
    QFile script(dir.filePath("modules.lua"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // Each module adds one part to the text expected below. The type of socket.tcp is "function",
    // cjson writes { 5 } as [5], lpeg matches the two digits of "17x" and returns the position
    // after them, 3, and dkjson writes { true } as [true]. A require that fails stops the script
    // before Main is defined, so no notify line appears at all.
    script.write("local socket = require 'socket'\n"
                 "local cjson = require 'cjson'\n"
                 "local lpeg = require 'lpeg'\n"
                 "local json = require 'dkjson'\n"
                 "function Main() velk:timerStart(1, 0) end\n"
                 "function TimerCallback(n)\n"
                 "  velk:timerStop(n)\n"
                 "  velk:hostNotify('modules=' .. type(socket.tcp) .. ' ' .. cjson.encode({ 5 }) .. ' '\n"
                 "    .. lpeg.match(lpeg.R('09') ^ 1, '17x') .. ' ' .. json.encode({ true }))\n"
                 "end\n");
    script.close();
    QFile panel(dir.filePath("modules.velk_ui"));
    ASSERT_TRUE(panel.open(QIODevice::WriteOnly));
    panel.write(R"(<panel width="120" height="40"><control type="scriptor" name="logic" x="0" y="0" width="100" height="20">
<command>path=)" + dir.path().toUtf8() + R"(</command><command>scriptname=modules</command></control></panel>)");
    panel.close();
    // Half a second has to be enough to load the script, run Main and reach the first timer call,
    // which sends the line.
    const velk_hostRun run = runHost({"--quit-after", "500", panel.fileName()}, offscreen());
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains("notify logic: modules=function [5] 3 [true]\n")) << run.errors.toStdString();
}

TEST(panelHost, reportsAScreenshotItCannotWrite)
{
    // The panel opens and runs as usual; only the picture that cannot be saved turns the exit code
    // into 1.
    const velk_hostRun run = runHost({"--quit-after", "50", "--screenshot", "/nonexistent/dir/shot.png", "demo"}, offscreen());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errors.contains("velk-panel-host: cannot write the screenshot /nonexistent/dir/shot.png\n"))
        << run.errors.toStdString();
}

} // namespace
