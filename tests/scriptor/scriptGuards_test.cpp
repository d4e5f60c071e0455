// What a script may spend: an endless loop or an unbounded allocation
// anywhere in a script is stopped as a script error, the control and its
// thread go on, and the next script loads and runs. A flood of one error
// line is folded into a count.
#include "scriptorDevice.h"
#include "facilityTree.h"
#include "velk_waitFor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRegularExpression>
#include <QTimer>
#include <cstdlib>
#include <functional>

namespace {

// The facility of these tests: small budgets, so that they are quick, and
// router 10 with four sources and destinations.
class scriptGuardsTest : public scriptorDeviceTest
{
protected:
    // Both configuration files are written before the base fixture's SetUp runs, so that nothing
    // it starts can meet a facility without them.
    void SetUp() override
    {
        // The budget comes from timeLimitMs(), so a derived fixture changes it without writing the
        // file itself. The maximum stays at 400 ms. Where the budget is the larger of the two, as
        // the 4000 ms of the memory tests, the budget is also the maximum.
        facility.writeConfig(QStringLiteral("scriptor.xml"),
                             "<scriptor><guards id=\"guards\" timeLimitMs=\"" + QByteArray::number(timeLimitMs())
                                 + "\" timeLimitMaxMs=\"400\" memoryLimitMB=\"16\"/></scriptor>\n");
        QDir().mkpath(facility.configPath(QStringLiteral("system")));
        // Both databases have four entries, but only 1 and 2 are named. Router number 10 in the
        // scripts and in the simulation calls must match the number in this file's name.
        facility.writeConfig(QStringLiteral("system/dev_010.ini"),
                             "[Device]\nName=ROUTER\nType=Router\n[Database]\nDatabaseSize_0=4\nDatabaseSize_1=4\n"
                             "[Database_0]\n1=CAM 1\n2=CAM 2\n[Database_1]\n1=MON 1\n2=MON 2\n");
        scriptorDeviceTest::SetUp();
    }

    // Called from SetUp and not from a constructor, so an override in a derived fixture takes
    // effect.
    virtual int timeLimitMs() const { return 100; }

    // True when a timer of the control's thread, started now, fires while
    // the control's script is stopped and afterwards.
    static bool threadGoesOn(const std::function<void()>& action)
    {
        bool fired = false;
        // The timer is queued before the action. It can fire only when the thread gets back to
        // handling events, so a script that held the thread for good would keep it from firing.
        QTimer::singleShot(0, [&] { fired = true; });
        action();
        return velk_waitFor([&] { return fired; });
    }

    // The control loads a script that works, and runs it.
    void nextScriptRuns(scriptor* c)
    {
        // The recorder is put in front so that the script can answer the queries of eval. Main
        // sets a global, and reading it back shows that Main of the new script ran, not only that
        // the file was loaded.
        write(QStringLiteral("next.lua"), deviceRecorder + "function Main() started = 'yes' end\n");
        send(c, QStringLiteral("scriptname=next"));
        EXPECT_TRUE(scriptorProbe::running(*c));
        EXPECT_EQ(eval(c, QStringLiteral("started")), QStringLiteral("yes"));
    }

    facilityTree facility;
};

// Has no newline and no closing end for a function around it, so it serves both as a whole chunk
// and as a function body on one line.
const QByteArray endless = "while true do end";
// Catches every error it meets and loops again.
const QByteArray stubborn = "while true do pcall(function() while true do end end) end";
// Spins in a coroutine, then again around the dead coroutine.
const QByteArray spinning = "local co = coroutine.wrap(function() while true do end end)\n"
                            "while true do pcall(co) end";

// One way of running into a limit. The painted cases fail while the script loads, in the chunk or
// in Main. The others fail in a callback after a good load, and are checked by their debug line
// alone.
struct loopCase
{
    const char* name;
    QByteArray script;
    // What sets it off, once the script is loaded.
    std::function<void(scriptor*)> trigger;
    QString reported; // the start of the line written (or painted)
    bool painted;     // the message is the control's painted error
};

TEST_F(scriptGuardsTest, AnEndlessLoopAnywhereIsStoppedAndTheControlGoesOn)
{
    // For scripts that need no push from outside: loading runs the chunk and Main, and a timer
    // that Main started calls its callback by itself.
    const auto nothing = [](scriptor*) {};
    // The variants that catch errors matter most. A stop raised just once would be swallowed by
    // pcall and the loop would go on, so these pass only if the stop outlasts the script's own
    // error handling. The coroutine case asks the same of code that runs outside the script's main
    // Lua thread.
    const loopCase cases[] = {
        {"chunk", endless + "\n", nothing, QStringLiteral("scriptor Err:\""), true},
        {"chunk catching its errors", stubborn + "\n", nothing, QStringLiteral("scriptor Err:\""), true},
        {"Main", "function Main() " + endless + " end\n", nothing, QStringLiteral("scriptor Main ERROR:"), true},
        {"Main in a coroutine", "function Main()\n" + spinning + "\nend\n", nothing,
         QStringLiteral("scriptor Main ERROR:"), true},
        {"ParentCallback", deviceRecorder + "function ParentCallback(c) " + stubborn + " end\n",
         [](scriptor* c) { send(c, QStringLiteral("mode=on")); }, QStringLiteral("scriptor ParentCallback ERROR:"),
         false},
        {"TimerCallback", "function Main() velk:timerStart(1, 10) end\nfunction TimerCallback(n) " + endless + " end\n",
         nothing, QStringLiteral("scriptor TimerCallback ERROR:"), false},
        {"RevertiveCallback",
         "function Main() velk:routerRegister(10, 1, 4) end\nfunction RevertiveCallback(t) " + endless + " end\n",
         [](scriptor*) { velk_shim_simulation::injectRouter(10, 1, 2); settle(); },
         QStringLiteral("scriptor RevertiveCallback ERROR:"), false},
        {"DatabaseCallback",
         "function Main() velk:routerRegister(10, 1, 4) end\nfunction DatabaseCallback(t) " + endless + " end\n",
         [](scriptor*) { velk_shim_simulation::injectDatabaseName(10, 0, 2, "CAM X"); settle(); },
         QStringLiteral("scriptor DatabaseCallback ERROR:"), false},
    };
    for (const loopCase& k : cases) {
        SCOPED_TRACE(k.name);
        // Must exist before the script is loaded, since the chunk and Main cases write their line
        // during the load.
        velk_debugCapture debug;
        scriptor* c = nullptr;
        EXPECT_TRUE(threadGoesOn([&] {
            c = running(k.script);
            k.trigger(c);
        }));
        // Looked for apart from the start of the line, because the script's path and line number
        // may stand between the two, as in "scriptor Main ERROR:", then the path of s.lua, then
        // ":3: script ran longer than 100 ms".
        const QString expected = QStringLiteral("script ran longer than 100 ms");
        // Waits instead of checking at once: the timer case fails only when its 10 ms timer fires,
        // which may be after the load has returned.
        ASSERT_TRUE(velk_waitFor([&] {
            return !debug.lines().filter(k.reported).filter(expected).isEmpty();
        })) << debug.lines().join('\n').toStdString();
        if (k.painted) {
            EXPECT_TRUE(scriptorProbe::lastError(*c).startsWith(k.reported)) << scriptorProbe::lastError(*c).toStdString();
            EXPECT_TRUE(scriptorProbe::lastError(*c).contains(expected));
            EXPECT_FALSE(scriptorProbe::running(*c));
        }
        // Done for every case, though only the TimerCallback script starts this timer. Left
        // running, it would go on calling into the control every 10 ms while the next script is
        // tried.
        c->TimerStop(1);
        nextScriptRuns(c);
        controls.clear();
    }
}

TEST_F(scriptGuardsTest, TheStopNamesWhereTheScriptWas)
{
    // The whole loop stands on the script's third line, so the reported line is 3 wherever in the
    // loop the stop falls.
    scriptor* c = running("function Main()\n  local n = 0\n  while true do n = n + 1 end\nend\n");
    EXPECT_EQ(scriptorProbe::lastError(*c),
              QStringLiteral("scriptor Main ERROR:") + dir() + QStringLiteral("/s.lua:3: script ran longer than 100 ms"));
}

TEST_F(scriptGuardsTest, AScriptSetsItsBudgetWithinTheFacilityMaximum)
{
    // One control serves the whole table and each call leaves its limit behind, so the order of
    // the rows matters: the second plain query expects the 250 set just before it.
    scriptor* c = running(deviceRecorder);
    struct Case { const char* call; const char* inForce; };
    // A number is cut to a whole one and held between 1 and the maximum: 20.7 gives 20, -50 gives
    // 1, and 401 gives 400. Text that reads as a number is accepted. Other values, among them 0/0,
    // which is a number to Lua but not a usable one, raise an error and leave the limit alone, so
    // the last query still gives 1.
    const Case cases[] = {
        {"velk:scriptTimeLimit()", "100"},      // the facility's budget
        {"velk:scriptTimeLimit(nil)", "100"},
        {"velk:scriptTimeLimit(250)", "250"},
        {"velk:scriptTimeLimit()", "250"},      // kept for later calls
        {"velk:scriptTimeLimit('300')", "300"},
        {"velk:scriptTimeLimit(400)", "400"},   // the facility's maximum
        {"velk:scriptTimeLimit(401)", "400"},
        {"velk:scriptTimeLimit(1e12)", "400"},
        {"velk:scriptTimeLimit(20.7)", "20"},
        {"velk:scriptTimeLimit(0)", "1"},
        {"velk:scriptTimeLimit(-50)", "1"},
        {"velk:scriptTimeLimit()", "1"},
        {"velk:scriptTimeLimit('soon')", "error: scriptTimeLimit: milliseconds expected"},
        {"velk:scriptTimeLimit({})", "error: scriptTimeLimit: milliseconds expected"},
        {"velk:scriptTimeLimit(0/0)", "error: scriptTimeLimit: milliseconds expected"},
        {"velk:scriptTimeLimit()", "1"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(eval(c, QLatin1String(k.call)), QLatin1String(k.inForce)) << k.call;

    // A new script starts from the facility's budget again.
    send(c, QStringLiteral("scriptname=s"));
    // The limit stood at 1 before the reload, so 100 can only come from the facility's setting.
    EXPECT_EQ(eval(c, QStringLiteral("velk:scriptTimeLimit()")), QStringLiteral("100"));
}

TEST_F(scriptGuardsTest, TheFacilitySetsTheBudgetAndItsMaximum)
{
    struct Case { const char* name; const char* file; const char* budget; const char* maximum; };
    // Without a usable value the budget is 5000 and the maximum 60000, each decided on its own. A
    // value must be a positive number as a whole: "12x" is not read as 12. A maximum below the
    // budget is lifted to it, so 750 with 500 gives 750 for both.
    const Case cases[] = {
        {"no file", nullptr, "5000", "60000"},
        {"no guards element", "<scriptor/>", "5000", "60000"},
        {"both", "<scriptor><guards id=\"guards\" timeLimitMs=\"750\" timeLimitMaxMs=\"9000\"/></scriptor>", "750",
         "9000"},
        {"budget only", "<scriptor><guards id=\"guards\" timeLimitMs=\"750\"/></scriptor>", "750", "60000"},
        {"maximum below the budget", "<scriptor><guards id=\"guards\" timeLimitMs=\"750\" timeLimitMaxMs=\"500\"/></scriptor>",
         "750", "750"},
        {"not numbers", "<scriptor><guards id=\"guards\" timeLimitMs=\"soon\" timeLimitMaxMs=\"12x\"/></scriptor>", "5000",
         "60000"},
        {"not positive", "<scriptor><guards id=\"guards\" timeLimitMs=\"0\" timeLimitMaxMs=\"-3\"/></scriptor>", "5000",
         "60000"},
        {"not XML", "<scriptor><guards", "5000", "60000"},
    };
    for (const Case& k : cases) {
        // A null file means that there is none. It has to be removed explicitly, because SetUp has
        // already written one.
        if (k.file)
            facility.writeConfig(QStringLiteral("scriptor.xml"), k.file);
        else
            facility.removeConfig(QStringLiteral("scriptor.xml"));
        // A new control for each case, made after the file has changed, so that it works with the
        // settings just written.
        scriptor* c = running(deviceRecorder);
        EXPECT_EQ(eval(c, QStringLiteral("velk:scriptTimeLimit()")), QLatin1String(k.budget)) << k.name;
        // Asks for more than any of the maximums, so the answer is the maximum in force. It comes
        // after the plain query because it changes the control's limit.
        EXPECT_EQ(eval(c, QStringLiteral("velk:scriptTimeLimit(1e12)")), QLatin1String(k.maximum)) << k.name;
        controls.clear();
    }
}

TEST_F(scriptGuardsTest, ARaisedBudgetStopsTheCallThatRaisedItAtTheNewLimit)
{
    // The new limit holds for the call already under way: Main starts with 100 ms, raises that to
    // 150 and is stopped with 150 in the message.
    scriptor* c = running("function Main()\n  velk:scriptTimeLimit(150)\n  while true do end\nend\n");
    EXPECT_TRUE(scriptorProbe::lastError(*c).endsWith(QStringLiteral("script ran longer than 150 ms")))
        << scriptorProbe::lastError(*c).toStdString();
    // The request for 100000 is cut to the facility's 400, and the message names the limit in
    // force, not the one asked for.
    c = running("function Main()\n  velk:scriptTimeLimit(100000)\n  while true do end\nend\n");
    EXPECT_TRUE(scriptorProbe::lastError(*c).endsWith(QStringLiteral("script ran longer than 400 ms")))
        << scriptorProbe::lastError(*c).toStdString();
}

// Time enough to reach the cap on a busy machine.
class scriptMemoryTest : public scriptGuardsTest
{
protected:
    // If time ran out first, the script would be stopped with the message about its running time,
    // and these tests look for the one about memory.
    int timeLimitMs() const override { return 4000; }
};

// Uses memory as fast as it can and keeps all of it, in a local.
const QByteArray hoard = "local t, s = {}, string.rep('x', 4096) while true do t[#t + 1] = s .. #t end";

// The number appended to each string makes it different from the others, so Lua cannot share one
// copy between them. At a little over 4 KB each, roughly 4000 strings use up the 16 MB. The table
// is a local, so nothing refers to it once the stopped call is gone.
TEST_F(scriptMemoryTest, AScriptOverItsMemoryIsStoppedAndItsMemoryGivenBack)
{
    const auto nothing = [](scriptor*) {};
    // The large string asks for 64 MB in one call, four times the limit, where the hoarding cases
    // reach it in small steps.
    const loopCase cases[] = {
        {"chunk", hoard + "\n", nothing, QStringLiteral("scriptor Err:\""), true},
        {"Main", "function Main() " + hoard + " end\n", nothing, QStringLiteral("scriptor Main ERROR:"), true},
        {"one large string", "function Main() local s = string.rep('x', 64 * 1024 * 1024) end\n", nothing,
         QStringLiteral("scriptor Main ERROR:"), true},
        {"ParentCallback", deviceRecorder + "function ParentCallback(c) " + hoard + " end\n",
         [](scriptor* c) { send(c, QStringLiteral("mode=on")); }, QStringLiteral("scriptor ParentCallback ERROR:"),
         false},
        {"TimerCallback", "function Main() velk:timerStart(1, 10) end\nfunction TimerCallback(n) " + hoard + " end\n",
         nothing, QStringLiteral("scriptor TimerCallback ERROR:"), false},
    };
    for (const loopCase& k : cases) {
        SCOPED_TRACE(k.name);
        velk_debugCapture debug;
        scriptor* c = nullptr;
        EXPECT_TRUE(threadGoesOn([&] {
            c = running(k.script);
            k.trigger(c);
        }));
        // Lua's memory error is a bare message with no file or line, so in a callback's line it
        // follows the prefix directly.
        const QString expected = k.reported + QStringLiteral("not enough memory");
        ASSERT_TRUE(velk_waitFor([&] {
            return !debug.lines().filter(k.reported).filter(QStringLiteral("not enough memory")).isEmpty();
        })) << debug.lines().join('\n').toStdString();
        if (k.painted) {
            EXPECT_TRUE(scriptorProbe::lastError(*c).startsWith(k.reported)) << scriptorProbe::lastError(*c).toStdString();
            EXPECT_TRUE(scriptorProbe::lastError(*c).contains(QStringLiteral("not enough memory")));
        } else {
            EXPECT_TRUE(debug.contains(expected)) << debug.lines().join('\n').toStdString();
        }
        c->TimerStop(1);
        // The next script is loaded into the same control, so the count read below shows what
        // remains after the stopped one. Lua counts in kilobytes, which makes the bound 2 MB.
        nextScriptRuns(c);
        // What the stopped script held is free again: the state holds about
        // what it held before (well under the 16 MB it was stopped at).
        EXPECT_LT(eval(c, QStringLiteral("collectgarbage('count')")).toDouble(), 2048.0);
        controls.clear();
    }
}

TEST_F(scriptMemoryTest, AScriptThatCatchesTheMemoryErrorGoesOnWithWhatItLetGo)
{
    scriptor* c = running(deviceRecorder + "function grab() " + hoard + " end\n");
    // select(2, ...) drops the false from pcall and leaves the message. Here the script may catch
    // the error and carry on, whereas a script that catches the time limit is still stopped.
    EXPECT_EQ(eval(c, QStringLiteral("select(2, pcall(grab))")), QStringLiteral("not enough memory"));
    // A string of 1 MB, 1024 * 1024 = 1048576 bytes, can be made only if the hoard in grab's local
    // has been let go.
    EXPECT_EQ(eval(c, QStringLiteral("#string.rep('y', 1024 * 1024)")), QStringLiteral("1048576"));
}

TEST_F(scriptGuardsTest, AFloodOfOneErrorIsFoldedIntoACount)
{
    // Level 0 keeps the file and line out of the message, so equal values give equal lines. Of the
    // eight a's sent first, five are written and three are held back. The b ends the run and
    // brings out their count before its own line, and the last a begins a new run.
    scriptor* c = running("function ParentCallback(c) error('no ' .. c.value, 0) end\n");
    velk_debugCapture debug;
    for (const char* value : {"a", "a", "a", "a", "a", "a", "a", "a", "b", "a"})
        send(c, QStringLiteral("mode=") + QLatin1String(value));
    controls.clear(); // what is held back is written when the control goes
    const QString a = QStringLiteral("scriptor ParentCallback ERROR:no a");
    const QString b = QStringLiteral("scriptor ParentCallback ERROR:no b");
    // Keeps only the error lines and the count line, so that other debug output cannot upset the
    // exact comparison of their order.
    EXPECT_EQ(debug.lines().filter(QRegularExpression(QStringLiteral("^scriptor(: last| ParentCallback)"))),
              QStringList({a, a, a, a, a, QStringLiteral("scriptor: last message repeated 3 times"), b, a}));
}

TEST_F(scriptGuardsTest, ACountIsWrittenASecondAfterTheFloodBegan)
{
    scriptor* c = running("function TimerCallback(n) error('tick', 0) end\n");
    velk_debugCapture debug;
    // With an interval of 0 the timer fires as often as the thread handles events. No different
    // line comes to end the run, so the count has to be written because time has passed.
    c->TimerStart(1, 0);
    ASSERT_TRUE(velk_waitFor([&] {
        return !debug.lines().filter(QStringLiteral("scriptor: last message repeated")).isEmpty();
    }));
    c->TimerStop(1);
    const QStringList lines = debug.lines();
    // The index is -1 when nothing matches, so it is checked before it is used to cut and index
    // the list.
    const int count = int(lines.indexOf(QRegularExpression(QStringLiteral("^scriptor: last message repeated \\d+ times$"))));
    ASSERT_GE(count, 0) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.mid(0, count), QStringList(5, QStringLiteral("scriptor TimerCallback ERROR:tick")));
    // Counted from 0 and split at blanks, field 4 of "scriptor: last message repeated 12 times" is
    // the 12. How many were folded depends on the machine's speed, so only a number above zero is
    // asked for.
    EXPECT_GT(lines[count].section(' ', 4, 4).toInt(), 0);
}

} // namespace

namespace {

// Garbage whose __gc fails, collected at every step: the failure comes
// inside the script's calls and between them, while the control builds a
// callback's arguments, where Lua has no protected call of its own.
TEST_F(scriptGuardsTest, AFailingFinalizerIsAScriptErrorWhereverTheCollectorRunsIt)
{
    // A pause of 1 makes the collector start its next cycle at once instead of waiting for memory
    // to grow. Each RevertiveCallback leaves behind a proxy whose finalizer fails, so there is
    // fresh garbage throughout.
    scriptor* c = running(deviceRecorder
                          + "collectgarbage('setpause', 1) collectgarbage('setstepmul', 1000)\n"
                            "function Main() velk:routerRegister(10, 1, 4) end\n"
                            "function RevertiveCallback(t)\n"
                            "  got[#got + 1] = 'R'\n"
                            "  local p = newproxy(true) getmetatable(p).__gc = function() error('gc fail', 0) end\n"
                            "end\n");
    velk_debugCapture debug;
    // The pairs repeat every four rounds: (1,1), (2,2), (3,1), (4,2). They stay within the 1 to 4
    // that Main registered.
    for (int i = 0; i < 500; ++i)
        velk_shim_simulation::injectRouter(10, 1 + i % 4, 1 + i % 2);
    settle();
    // Which call the collector happens to interrupt is not fixed, so a failure reported under
    // either callback counts.
    EXPECT_GT(debug.count(QStringLiteral("scriptor RevertiveCallback ERROR:gc fail"))
                  + debug.count(QStringLiteral("scriptor ParentCallback ERROR:gc fail")),
              0);
    EXPECT_FALSE(take(c).isEmpty());
    EXPECT_EQ(eval(c, QStringLiteral("1 + 1")), QStringLiteral("2"));
}

} // namespace

#include "scriptorPanelFixture.h"

namespace {

class scriptGuardsPanelTest : public scriptorPanelTest
{
protected:
    void SetUp() override
    {
        // No maximum is given, so only the budget of 100 ms differs from the defaults.
        facility.writeConfig(QStringLiteral("scriptor.xml"),
                             "<scriptor><guards id=\"guards\" timeLimitMs=\"100\"/></scriptor>\n");
        scriptorPanelTest::SetUp();
    }
    // This fixture derives from the panel fixture and not from scriptGuardsTest, so it needs a
    // facility of its own.
    facilityTree facility;
};

TEST_F(scriptGuardsPanelTest, AnEndlessButtonCallbackIsStoppedAndTheControlGoesOn)
{
    scriptor* c = running(deviceRecorder + "function ButtonCallback(t) while true do end end\n");
    c->show();
    eval(c, "velk:panelShow('main', 'router.velk_ui', '')");
    QWidget* panel = scriptorPanelProbe::panel(c, "main");
    velk_debugCapture debug;
    bool fired = false;
    QTimer::singleShot(0, [&] { fired = true; });
    // click() returns only after the press and the release have been handled, so both calls of
    // ButtonCallback have been stopped by then and the lines can be read without waiting.
    on<QAbstractButton>(panel, "take")->click();
    EXPECT_TRUE(velk_waitFor([&] { return fired; }));
    const QStringList stopped = debug.lines().filter(QStringLiteral("scriptor ButtonCallback ERROR:"));
    // Two stops in a row are one short of the three that suspend a control, so the query at the
    // end is still answered.
    ASSERT_EQ(stopped.size(), 2) << debug.lines().join('\n').toStdString(); // pressed and released
    EXPECT_TRUE(stopped[0].endsWith(QStringLiteral("script ran longer than 100 ms")));
    EXPECT_EQ(eval(c, "1 + 1"), "2");
}

// The script makes a control of its panel notify it while it runs, and its
// ButtonCallback spins inside that call: both are stopped.
TEST_F(scriptGuardsPanelTest, ANestedCallIsStoppedWithTheCallAroundIt)
{
    // The calls nest: the query runs in ParentCallback, textPut changes the control in the panel,
    // and that control's notification enters ButtonCallback before textPut returns. Once the inner
    // loop is stopped, the outer function goes on to a loop of its own, which must be stopped too.
    scriptor* c = running(deviceRecorder + "function ButtonCallback(t) while true do end end\n"
                                           "function notifyAndGoOn() velk:textPut('say', 'hello', 'main', 'inner') "
                                           "while true do end end\n");
    c->show();
    // The panel is shown before the capture begins, so the lines checked below come from the
    // nested call alone.
    eval(c, "velk:panelShow('main', 'router.velk_ui', '')");
    velk_debugCapture debug;
    // The query's own pcall cannot keep the stopped script going: no answer.
    EXPECT_EQ(eval(c, "notifyAndGoOn()"), "");
    // Exactly one line for each level: the inner stop is reported under ButtonCallback, the outer
    // one under ParentCallback, which was running the query.
    for (const char* what : {"scriptor ButtonCallback ERROR:", "scriptor ParentCallback ERROR:"}) {
        const QStringList stopped = debug.lines().filter(QLatin1String(what));
        ASSERT_EQ(stopped.size(), 1) << what << "\n" << debug.lines().join('\n').toStdString();
        EXPECT_TRUE(stopped[0].endsWith(QStringLiteral("script ran longer than 100 ms"))) << stopped[0].toStdString();
    }
    EXPECT_EQ(eval(c, "1 + 1"), "2");
}

} // namespace

namespace {

// A control whose callback runs into its limit at every call, beside a
// heartbeat control ticking every 20 ms. The looping control is stopped a
// few times, then suspended with one line and its painted error; the
// heartbeat keeps at least half its beats, and a quit timer of the host
// fires on time. Loaded again, the looping control runs.
TEST_F(scriptGuardsTest, AControlStoppedAgainAndAgainIsSuspendedAndTheOthersGoOn)
{
    struct Case
    {
        const char* name;
        QByteArray script;
        const char* reported;
        // What keeps calling the callback, from the control's thread.
        std::function<void(scriptor*)> drive;
    };
    // The timer cases keep themselves going, so their drive does nothing. In the pattern case the
    // time goes into a single string.find: there is no b in the 30000 a's, so the matcher tries
    // one split after another without coming back to Lua code. The limit must therefore work
    // inside the library call as well.
    const Case cases[] = {
        {"TimerCallback", "function Main() velk:timerStart(1, 10) end\nfunction TimerCallback(n) " + endless + " end\n",
         "TimerCallback", [](scriptor*) {}},
        {"RevertiveCallback",
         "function Main() velk:routerRegister(10, 1, 4) end\nfunction RevertiveCallback(t) " + endless + " end\n",
         "RevertiveCallback", [](scriptor*) { velk_shim_simulation::injectRouter(10, 1 + std::rand() % 4, 1 + std::rand() % 4); }},
        {"ParentCallback", "function ParentCallback(c) " + stubborn + " end\n", "ParentCallback",
         [](scriptor* c) { send(c, QStringLiteral("mode=on")); }},
        {"a pattern match in a TimerCallback",
         "function Main() velk:timerStart(1, 10) end\n"
         "function TimerCallback(n) string.find(string.rep('a', 30000), '.-.-.-.-.-.-.-b') end\n",
         "TimerCallback", [](scriptor*) {}},
    };
    // An undisturbed heartbeat would beat 3000 / 20 = 150 times, and half of that, 75, is
    // required. Three stops of 100 ms cost about 15 beats, whereas a loop that was called again
    // and again would take nearly all the time.
    const int beatMs = 20, windowMs = 3000;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Answers the query with its own ParentCallback, which returns the number of beats.
        write(QStringLiteral("beat.lua"),
              "beats = 0\nfunction Main() velk:timerStart(1, " + QByteArray::number(beatMs)
                  + ") end\nfunction TimerCallback(n) beats = beats + 1 end\n"
                    "function ParentCallback(c) if c.command == 'return' then return tostring(beats) end end\n");
        write(QStringLiteral("loop.lua"), k.script);
        velk_debugCapture debug;
        scriptor* beat = make("beat");
        send(beat, QStringLiteral("path=") + dir());
        send(beat, QStringLiteral("scriptname=beat"));
        scriptor* loop = make("loop");
        send(loop, QStringLiteral("path=") + dir());
        send(loop, QStringLiteral("scriptname=loop"));

        QTimer driver;
        QObject::connect(&driver, &QTimer::timeout, [&] { k.drive(loop); });
        // Goes on driving for the whole window, well past the third stop. That exactly three error
        // lines are found later shows that a suspended control's callback is no longer run.
        driver.start(10);
        QEventLoop host;
        QElapsedTimer clock;
        clock.start();
        QTimer::singleShot(windowMs, &host, &QEventLoop::quit);
        // Runs a plain event loop, as a host program would. The quit timer shares the thread with
        // both controls, so it is late by as long as their scripts hold the thread.
        host.exec();
        const qint64 quitMs = clock.elapsed();
        // Stopped before the control is loaded again, so that no more driving calls reach the new
        // script.
        driver.stop();
        const int beats = eval(beat, QStringLiteral("beats")).toInt();
        EXPECT_GE(beats, windowMs / beatMs / 2);
        EXPECT_LT(quitMs, windowMs + 1000) << "the host's quit timer waited for the looping control";

        const QString suspended = QStringLiteral("scriptor loop suspended: its callbacks ran longer than 100 ms 3 times in a row");
        EXPECT_EQ(debug.lines().filter(suspended).size(), 1) << debug.lines().join('\n').toStdString();
        EXPECT_EQ(debug.lines().filter(QStringLiteral("scriptor %1 ERROR:").arg(k.reported)).size(), 3)
            << debug.lines().join('\n').toStdString();
        EXPECT_EQ(scriptorProbe::lastError(*loop), suspended);
        EXPECT_FALSE(scriptorProbe::running(*loop));

        // Loading a script lifts the suspension: the same control runs Main and answers queries
        // again.
        nextScriptRuns(loop);
        EXPECT_EQ(eval(loop, QStringLiteral("1 + 1")), QStringLiteral("2"));
        controls.clear();
    }
}

} // namespace
