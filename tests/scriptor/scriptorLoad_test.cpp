// Construction, script loading, Main and what the control paints.
#include "scriptorFixture.h"

#include <QImage>
#include <lua.hpp>

namespace {

using scriptorLoadTest = scriptorTest;

// A fresh control belongs to no folder yet, so it reports only its name and stays idle. The
// workstation of 1 comes from CC_WORKSTATION, which the test run has to set beforehand.
TEST_F(scriptorLoadTest, ConstructionWritesItsNameAndRunsNoScript)
{
    velk_debugCapture debug;
    scriptor* c = make("desk");
    EXPECT_TRUE(debug.contains(QStringLiteral("scriptor:: name\"desk\"")));
    EXPECT_FALSE(scriptorProbe::running(*c));
    EXPECT_EQ(c->objectName(), QStringLiteral("desk"));
    EXPECT_EQ(c->workstation(), 1);
}

// The order is part of the contract: five callbacks, then Main, and only then the call of Main. A
// callback the script lacks is reported and skipped; it does not stop the load.
TEST_F(scriptorLoadTest, LoadLooksUpTheCallbacksInOrderAndCallsMain)
{
    velk_debugCapture debug;
    // Main keeps its two arguments in a global that ParentCallback hands back for "return=main".
    // The format '%.0f' writes the handle without fraction or exponent, so it matches
    // QString::number of the same integer.
    scriptor* c = running(
        "function RevertiveCallback(t) end\n"
        "function ParentCallback(t) if t.value == 'main' then return mainArgs end end\n"
        "function Main(directory, handle) mainArgs = directory .. '|' .. string.format('%.0f', handle) end\n");
    EXPECT_TRUE(scriptorProbe::running(*c));
    const QStringList expected = {
        QStringLiteral("createCallback \"RevertiveCallback\" SUCCESS"),
        QStringLiteral("createCallback \"ButtonCallback\" FAILURE: the script defines no ButtonCallback, which is not called"),
        QStringLiteral("createCallback \"DatabaseCallback\" FAILURE: the script defines no DatabaseCallback, which is not called"),
        QStringLiteral("createCallback \"ParentCallback\" SUCCESS"),
        QStringLiteral("createCallback \"TimerCallback\" FAILURE: the script defines no TimerCallback, which is not called"),
        QStringLiteral("createCallback \"Main\" SUCCESS"),
        QStringLiteral("scriptor::load  Main call constructor"),
    };
    const QStringList lines = debug.lines();
    // The seven lines are compared as one unbroken block from the first lookup on, so a debug line
    // written between two lookups fails the test even when the order is right.
    const int first = int(lines.indexOf(expected.first()));
    ASSERT_GE(first, 0);
    EXPECT_EQ(lines.mid(first, expected.size()), expected);
    EXPECT_EQ(send(c, QStringLiteral("return=main")),
              QDir::cleanPath(dir()) + QLatin1Char('|') + QString::number(c->handle()));
    EXPECT_EQ(scriptorProbe::scriptDir(*c), QDir(dir()).absolutePath());
}

// Main gets the folder the script was found in, cleaned but still relative when the path was
// relative: "panels/./x/" with the script in its own subfolder gives "panels/x/tally".
TEST_F(scriptorLoadTest, MainDirectoryIsTheScriptFolderAsGiven)
{
    write(QStringLiteral("panels/x/tally/tally.lua"), "function Main(d) folder = d end\n"
                                                      "function ParentCallback(t) return folder end\n");
    write(QStringLiteral("here.lua"), "function Main(d) folder = d end\n"
                                      "function ParentCallback(t) return folder end\n");
    // Relative paths count from the process's current folder, so it has to be the scratch folder
    // before the commands are sent. TearDown puts the old one back.
    QDir::setCurrent(dir());
    scriptor* c = make();
    send(c, QStringLiteral("path=panels/./x/"));
    send(c, QStringLiteral("scriptname=tally"));
    EXPECT_EQ(send(c, QStringLiteral("return=folder")), QStringLiteral("panels/x/tally"));
    send(c, QStringLiteral("path=."));
    send(c, QStringLiteral("scriptname=here"));
    // A script lying directly in the current folder has no folder part left, and Main receives an
    // empty string rather than ".".
    EXPECT_EQ(send(c, QStringLiteral("return=folder")), QString());
}

// Each file's ParentCallback returns the file's own path, so the answer to one query tells which
// of several candidates was loaded.
TEST_F(scriptorLoadTest, ScriptPathCases)
{
    struct Case
    {
        const char* path;
        const char* name;
        const char* loaded;  // which file answered, or null when none is found
        const char* missing; // the path named by the error
    };
    // A file directly in the path wins over one in a subfolder of its own name: "tally" exists in
    // both places, "solo" only in the subfolder. A leading slash or backslash drops the path, an
    // empty path means the current folder, and backslashes work as slashes. A name that already
    // ends in ".LUA" gets no second extension.
    const Case cases[] = {
        {"panels/x", "tally", "panels/x/tally.lua", nullptr},
        {"panels/x", "solo", "panels/x/solo/solo.lua", nullptr},
        {"panels/x", "nothing", nullptr, "panels/x/nothing/nothing"},
        {"", "top", "top.lua", nullptr},
        {"panels/x", "/top", "top.lua", nullptr},
        {"panels/x", "\\top", "top.lua", nullptr},
        {"panels", "sub\\dir\\Name.LUA", "panels/sub/dir/Name.LUA", nullptr},
        {"panels", "sub/dir/Name", "panels/sub/dir/Name.lua", nullptr},
        {"panels\\x", "tally", "panels/x/tally.lua", nullptr},
        {".", "top", "top.lua", nullptr},
    };
    // Name.LUA and Name.lua are two files with different answers, which needs a file system that
    // tells case apart; otherwise the second write replaces the first.
    for (const char* file : {"panels/x/tally.lua", "panels/x/tally/tally.lua", "panels/x/solo/solo.lua",
                             "top.lua", "panels/sub/dir/Name.LUA", "panels/sub/dir/Name.lua"})
        write(QLatin1String(file),
              QByteArray("function ParentCallback(t) return '") + file + "' end\n");
    QDir::setCurrent(dir());

    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.path) + " + " + k.name);
        velk_debugCapture debug;
        scriptor* c = make();
        send(c, QStringLiteral("path=") + QLatin1String(k.path));
        send(c, QStringLiteral("scriptname=") + QLatin1String(k.name));
        // Only the backslashes change in the stored name. The leading slash, the letter case and a
        // given extension stay as they were sent.
        EXPECT_EQ(scriptorProbe::scriptName(*c), QString::fromLatin1(k.name).replace('\\', '/'));
        if (k.loaded) {
            EXPECT_TRUE(scriptorProbe::running(*c));
            EXPECT_EQ(send(c, QStringLiteral("return=which")), QLatin1String(k.loaded));
        } else {
            // The error names the subfolder form without extension, so "panels/x" and "nothing"
            // give "panels/x/nothing/nothing".
            const QString error = QStringLiteral("lua library \"%1\" can not be found").arg(QLatin1String(k.missing));
            EXPECT_FALSE(scriptorProbe::running(*c));
            EXPECT_EQ(scriptorProbe::lastError(*c), error);
            EXPECT_TRUE(debug.contains(error));
        }
    }
}

// A load that finds no file still ends the old script: its ParentCallback no longer answers. The
// folder of the last script found stays, and the callbacks are not even looked up.
TEST_F(scriptorLoadTest, MissingScriptKeepsFolderAndForgetsCallbacks)
{
    scriptor* c = running("function ParentCallback(t) return 'old' end\n");
    const QString folder = scriptorProbe::scriptDir(*c);
    velk_debugCapture debug;
    send(c, QStringLiteral("scriptname=gone"));
    EXPECT_FALSE(scriptorProbe::running(*c));
    EXPECT_EQ(scriptorProbe::scriptDir(*c), folder);
    // A query nobody answers comes back as an empty string, not as the command that was sent.
    EXPECT_EQ(send(c, QStringLiteral("return=x")), QString());
    EXPECT_FALSE(debug.lines().join('\n').contains(QStringLiteral("createCallback")));
}

// The first text fails to compile, the second fails while it runs. In the second case
// ParentCallback already exists as a global when the error comes, and it must still not be called.
TEST_F(scriptorLoadTest, ErrorInTheChunkLoadsNoCallback)
{
    for (const QByteArray& text : {QByteArray("function ParentCallback(t) return 'x' end\nthis is no lua\n"),
                                   QByteArray("function ParentCallback(t) return 'x' end\nerror('chunk failed')\n")}) {
        velk_debugCapture debug;
        scriptor* c = running(text);
        const QString file = dir() + QStringLiteral("/s.lua");
        const QString error = scriptorProbe::lastError(*c);
        // Both errors sit on the second line of the script, so Lua's own message starts with the
        // file and ":2:". The control wraps that message in quotes and adds the file again at the
        // end; the words between differ with the kind of error.
        EXPECT_TRUE(error.startsWith(QStringLiteral("scriptor Err:\"") + file + QStringLiteral(":2:"))) << qPrintable(error);
        EXPECT_TRUE(error.endsWith(QStringLiteral("\" in \"") + file + QLatin1Char('"'))) << qPrintable(error);
        EXPECT_TRUE(debug.contains(error));
        EXPECT_FALSE(scriptorProbe::running(*c));
        EXPECT_EQ(send(c, QStringLiteral("return=x")), QString());
    }
}

// The callbacks are looked up before Main runs, so a failing Main marks the control as not running
// but leaves ParentCallback answering. Level 0 in error() keeps Lua from putting file and line
// before the text, which allows an exact comparison.
TEST_F(scriptorLoadTest, MainErrorKeepsTheCallbacks)
{
    velk_debugCapture debug;
    scriptor* c = running("function ParentCallback(t) return 'still here' end\n"
                          "function Main() error('no start', 0) end\n");
    EXPECT_FALSE(scriptorProbe::running(*c));
    EXPECT_EQ(scriptorProbe::lastError(*c), QStringLiteral("scriptor Main ERROR:no start"));
    EXPECT_TRUE(debug.contains(QStringLiteral("scriptor Main ERROR:no start")));
    EXPECT_EQ(send(c, QStringLiteral("return=x")), QStringLiteral("still here"));
}

// A reload runs the new chunk in the same Lua state. Globals of the earlier script live on, and
// the search folders are appended a second time without a check for duplicates.
TEST_F(scriptorLoadTest, ReloadKeepsTheStateAndGrowsTheSearchPath)
{
    scriptor* c = running("loads = (loads or 0) + 1\n"
                          "function TimerCallback() end\n"
                          "function ParentCallback(t)\n"
                          "  if t.value == 'loads' then return tostring(loads) end\n"
                          "  if t.value == 'path' then return package.path end\n"
                          "end\n");
    const QString before = send(c, QStringLiteral("return=path"));
    // This version adds to loads without the "or 0", so in a fresh state it would fail on nil.
    // Starting from 1 it reaches 2.
    write(QStringLiteral("s.lua"), "loads = loads + 1\n"
                                   "function ParentCallback(t)\n"
                                   "  if t.value == 'loads' then return tostring(loads) end\n"
                                   "  if t.value == 'path' then return package.path end\n"
                                   "end\n");
    velk_debugCapture debug;
    send(c, QStringLiteral("scriptname=s"));
    // The new text defines no TimerCallback; the lookup finds the function the first load left
    // among the globals.
    EXPECT_TRUE(debug.contains(QStringLiteral("createCallback \"TimerCallback\" SUCCESS")));
    EXPECT_EQ(send(c, QStringLiteral("return=loads")), QStringLiteral("2"));
    const QString root = qEnvironmentVariable("CC_ROOT") + QLatin1Char('/') + qEnvironmentVariable("CC_SYSTEM");
    const QString entries = QLatin1Char(';') + QDir(dir()).absolutePath() + QStringLiteral("/?.lua;") + root
        + QStringLiteral("/panels/?.lua;") + root + QStringLiteral("/windows/lib/?.lua");
    EXPECT_TRUE(before.endsWith(entries));
    EXPECT_EQ(send(c, QStringLiteral("return=path")), before + entries);
}

// Lua's own search paths of this system; the control adds its script
// folders for Lua files only.
TEST_F(scriptorLoadTest, SearchPathsAreLuasOwnPlusTheScriptFolders)
{
    // A plain state supplies the expected defaults, so the test holds wherever Lua is installed
    // and whatever the environment adds to its paths.
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    ASSERT_EQ(luaL_dostring(L, "return package.path, package.cpath"), 0);
    // The chunk returned two values, so the path lies below the cpath on the stack. Both are
    // copied into QStrings because the state owns the text and lua_close frees it.
    const QString standardPath = QString::fromUtf8(lua_tostring(L, -2));
    const QString standardCpath = QString::fromUtf8(lua_tostring(L, -1));
    lua_close(L);

    scriptor* c = running("function ParentCallback(t) return package[t.value] end\n");
    const QString root = qEnvironmentVariable("CC_ROOT") + QLatin1Char('/') + qEnvironmentVariable("CC_SYSTEM");
    EXPECT_EQ(send(c, QStringLiteral("return=path")), standardPath + QLatin1Char(';') + QDir(dir()).absolutePath()
                  + QStringLiteral("/?.lua;") + root + QStringLiteral("/panels/?.lua;") + root
                  + QStringLiteral("/windows/lib/?.lua"));
    EXPECT_EQ(send(c, QStringLiteral("return=cpath")), standardCpath);
}

// The require stands at the top level of the chunk, so the script's folder has to be in
// package.path before the chunk runs, not just before Main.
TEST_F(scriptorLoadTest, ScriptsRequireModulesBesideThem)
{
    write(QStringLiteral("helper.lua"), "return { answer = 'from helper' }\n");
    scriptor* c = running("local helper = require('helper')\n"
                          "function ParentCallback(t) return helper.answer end\n");
    EXPECT_EQ(send(c, QStringLiteral("return=x")), QStringLiteral("from helper"));
}

// The variable is read anew at each call, so one control sees all three values. Leading digits
// count and the rest is ignored, "12abc" giving 12; an unset variable gives 0.
TEST_F(scriptorLoadTest, WorkstationFromTheEnvironment)
{
    scriptor* c = running("function ParentCallback(t) return tostring(velk:workstation()) end\n");
    EXPECT_EQ(send(c, QStringLiteral("return=x")), QStringLiteral("1"));
    qputenv("CC_WORKSTATION", "12abc");
    EXPECT_EQ(send(c, QStringLiteral("return=x")), QStringLiteral("12"));
    qunsetenv("CC_WORKSTATION");
    EXPECT_EQ(send(c, QStringLiteral("return=x")), QStringLiteral("0"));
    // The environment belongs to the whole process, and the construction test expects workstation
    // 1.
    qputenv("CC_WORKSTATION", "1");
}

// Scripts can use the class but not create controls with it: calling loader.scriptor raises an
// error. A method called with a dot instead of a colon lacks its object, and the message names the
// class it wanted.
TEST_F(scriptorLoadTest, TheControlIsTheGlobalVelkOfClassLoaderScriptor)
{
    scriptor* c = running(
        "function ParentCallback(t)\n"
        "  if t.value == 'types' then return type(loader.scriptor) .. ' ' .. type(velk) end\n"
        "  if t.value == 'new' then local ok = pcall(loader.scriptor) return tostring(ok) end\n"
        "  if t.value == 'dot' then local ok, e = pcall(function() return velk.workstation() end) return e end\n"
        "end\n");
    EXPECT_EQ(send(c, QStringLiteral("return=types")), QStringLiteral("table userdata"));
    EXPECT_EQ(send(c, QStringLiteral("return=new")), QStringLiteral("false"));
    EXPECT_TRUE(send(c, QStringLiteral("return=dot")).contains(
        QStringLiteral("bad argument #1 to 'workstation' (loader.scriptor expected, got no value)")));
}

// Counts the pixels of one colour in the top left corner.
int countColour(const QImage& image, QRgb colour, int rows)
{
    // Full rows are scanned, so the image needs at least that many. A comparison adds 1 or 0 to
    // the count, and the alpha has to match as well.
    int n = 0;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == colour;
    return n;
}

TEST_F(scriptorLoadTest, PaintsTheErrorOnADarkBluePattern)
{
    scriptor* idle = make();
    idle->resize(200, 24);
    // RGB32 pixels read as fully opaque, as QColor::rgb() does, so colours compare exactly. Giving
    // the images one size and format leaves only what was painted to differ.
    const QImage blank = idle->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(scriptorProbe::lastError(*idle), QStringLiteral("No Lua Script Set"));
    EXPECT_GT(countColour(blank, QColor(Qt::darkBlue).rgb(), 24), 0);
    EXPECT_GT(countColour(blank, QColor(Qt::black).rgb(), 16), 0);

    scriptor* failed = running("error('x')\n");
    failed->resize(200, 24);
    const QImage error = failed->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Both controls paint an error, so the difference can only come from the text.
    EXPECT_NE(error, blank);

    scriptor* fine = running("x = 1\n");
    fine->resize(200, 24);
    const QImage painted = fine->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(countColour(painted, QColor(Qt::darkBlue).rgb(), 24), 0);
}

// Two hundred controls load a script and are destroyed in turn, each Lua state holding a string of
// 100000 characters.
TEST_F(scriptorLoadTest, ManyControlsComeAndGo)
{
    write(QStringLiteral("s.lua"), "function ParentCallback(t) return t.command end\n"
                                   "function Main() big = string.rep('x', 100000) end\n");
    for (int i = 0; i < 200; ++i) {
        scriptor c(nullptr, "churn", {});
        QString command = QStringLiteral("path=") + dir();
        c.setCaption(command);
        command = QStringLiteral("scriptname=s");
        c.setCaption(command);
        command = QStringLiteral("return=all");
        c.setCaption(command);
        // "return=all" answers with the script's name on a line of its own and then what
        // ParentCallback returned, here the command it was given, "return".
        ASSERT_EQ(command, QStringLiteral("scriptname=s\nreturn"));
    }
}
}
