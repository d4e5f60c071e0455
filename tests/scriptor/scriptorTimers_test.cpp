// Script timers, the debug print and notifications to the host.
#include "scriptorDevice.h"
#include "velk_waitFor.h"

#include <QTest>

namespace {

using scriptorTimersTest = scriptorDeviceTest;

// Each firing appends its number to the global list fired, and count(n) walks that list, so a test
// can ask through eval how often one timer has fired. With fired = {3, 7, 3}, count(3) gives 2 and
// count(7) gives 1.
const QByteArray timerScript = deviceRecorder
    + "fired = {}\n"
      "function TimerCallback(n) fired[#fired + 1] = n end\n"
      "function count(n) local k = 0 for _, v in ipairs(fired) do if v == n then k = k + 1 end end return k end\n";

TEST_F(scriptorTimersTest, TimersFireByNumberAndRestartUnderTheSameNumber)
{
    scriptor* c = running(timerScript);
    eval(c, QStringLiteral("velk:timerStart(3, 5)"));
    // Starting number 3 again replaces its timer rather than adding one, and numbers given as
    // strings are accepted too, so the three starts leave two timers, 3 and 7.
    eval(c, QStringLiteral("velk:timerStart(3, 5)"));
    eval(c, QStringLiteral("velk:timerStart('7', '10')"));
    EXPECT_EQ(scriptorProbe::timerCount(*c), 2);
    EXPECT_TRUE(velk_waitFor([&] { return eval(c, QStringLiteral("count(3)")).toInt() >= 2
                                     && eval(c, QStringLiteral("count(7)")).toInt() >= 2; }));
    // Number 99 was never started, so stopping it changes nothing; only the stop of 3 takes the
    // count from 2 to 1.
    eval(c, QStringLiteral("velk:timerStop(99)"));
    eval(c, QStringLiteral("velk:timerStop(3)"));
    EXPECT_EQ(scriptorProbe::timerCount(*c), 1);
    const int before = eval(c, QStringLiteral("count(3)")).toInt();
    // Timer 7 serves as the clock here: while it goes on firing, the count of the stopped timer 3
    // must stay where it was.
    EXPECT_TRUE(velk_waitFor([&] { return eval(c, QStringLiteral("count(7)")).toInt() >= 6; }));
    EXPECT_EQ(eval(c, QStringLiteral("count(3)")).toInt(), before);
}

TEST_F(scriptorTimersTest, ATimerMayStopItselfAndRestartOthers)
{
    // Timer 1 fires once (ticks 1), stops itself and starts timer 2, which fires at ticks 2, 3 and
    // 4 and stops itself at 4, the first value above 3. Stop and start happen within one callback,
    // so the wait below can't see zero timers in between.
    scriptor* c = running(deviceRecorder
                          + "ticks = 0\n"
                            "function TimerCallback(n)\n"
                            "  ticks = ticks + 1\n"
                            "  if n == 1 then velk:timerStop(1) velk:timerStart(2, 1) end\n"
                            "  if n == 2 and ticks > 3 then velk:timerStop(2) end\n"
                            "end\n");
    eval(c, QStringLiteral("velk:timerStart(1, 1)"));
    EXPECT_TRUE(velk_waitFor([&] { return scriptorProbe::timerCount(*c) == 0; }));
    EXPECT_EQ(eval(c, QStringLiteral("ticks")), QStringLiteral("4"));
}

TEST_F(scriptorTimersTest, AFailingTimerCallbackKeepsFiring)
{
    // Level 0 keeps Lua from putting the script position before the message, which the exact line
    // comparison below relies on.
    scriptor* c = running("function TimerCallback(n) error('tick ' .. n, 0) end\n");
    velk_debugCapture debug;
    c->TimerStart(4, 1);
    EXPECT_TRUE(velk_waitFor([&] { return debug.count(QStringLiteral("scriptor TimerCallback ERROR:tick 4")) >= 3; }));
}

TEST_F(scriptorTimersTest, TimersBelongToTheControl)
{
    scriptor* c = running(timerScript);
    eval(c, QStringLiteral("velk:timerStart(5, 1)"));
    write(QStringLiteral("s.lua"), "function TimerCallback(n) hits = (hits or 0) + 1 end\n"
                                   "function ParentCallback(c) return tostring(hits) end\n");
    send(c, QStringLiteral("scriptname=s"));
    // The new script starts no timer, so hits can only come from timer 5, started under the
    // previous script. Until the first tick the answer is "nil", which toInt turns into 0, and the
    // wait goes on.
    EXPECT_TRUE(velk_waitFor([&] { return send(c, QStringLiteral("return=hits")).toInt() >= 2; }));
    // Without TimerCallback the timer still runs, into nothing.
    write(QStringLiteral("s.lua"), "x = 1\n");
    send(c, QStringLiteral("scriptname=s"));
    QTest::qWait(20);
    EXPECT_EQ(scriptorProbe::timerCount(*c), 1);
}

TEST_F(scriptorTimersTest, DebugReplacesPlaceholders)
{
    scriptor* c = running(deviceRecorder);
    struct Case { const char* call; const char* line; };
    // Lua reads \0 in a call as a NUL byte, while the expected line holds a backslash and a zero
    // as two characters. In '%1 and %10' the table has no entry 10, so %1 is replaced and the 0
    // stays: "a0".
    const Case cases[] = {
        {"velk:debug('level %1 on %desk', {'high', desk = 'A'})", "LUA DEBUG:level high on A"},
        {"velk:debug('x=%x', 5)", "LUA DEBUG:x=%x"},
        {"velk:debug('%1 and %10', {'a'})", "LUA DEBUG:a and a0"},
        {"velk:debug('%1%1%2', {true, 2.5})", "LUA DEBUG:truetrue2.5"},
        {"velk:debug('100%')", "LUA DEBUG:100%"},
        {"velk:debug('%s %d', {})", "LUA DEBUG:%s %d"},
        {"velk:debug(nil)", "LUA DEBUG:"},
        {"velk:debug(12)", "LUA DEBUG:12"},
        {"coroutine.wrap(function() velk:debug('%1 in a coroutine', {'called'}) end)()",
         "LUA DEBUG:called in a coroutine"},
        {"velk:debug('nul\\0after')", "LUA DEBUG:nul\\0after"},
        {"velk:debug('\\0\\0%1\\0', {'a\\0b'})", "LUA DEBUG:\\0\\0a\\0b\\0"},
        {"velk:debug('%k', {['k\\0'] = 1, k = 'v'})", "LUA DEBUG:v"},
        {"velk:debug(1.5)", "LUA DEBUG:1.5"},
        {"velk:debug('%1', {0.25})", "LUA DEBUG:0.25"},
    };
    for (const Case& k : cases) {
        // A fresh capture per case keeps earlier lines out, so comparing the whole list also
        // catches a surplus line.
        velk_debugCapture debug;
        eval(c, QLatin1String(k.call));
        EXPECT_EQ(debug.lines(), QStringList{QLatin1String(k.line)}) << k.call;
    }
}

TEST_F(scriptorTimersTest, HostNotifyEmitsTheTextUnchanged)
{
    scriptor* c = running(deviceRecorder);
    QStringList notified;
    QObject::connect(c, &velk_client_runtime::notify, c, [&](QString& text) { notified << text; });
    eval(c, QStringLiteral("velk:hostNotify('button.1=pressed')"));
    eval(c, QStringLiteral("velk:hostNotify('')"));
    eval(c, QStringLiteral("velk:hostNotify(7)"));
    // The empty text must still arrive as an entry of its own; a null QString compares equal to an
    // empty one.
    EXPECT_EQ(notified, QStringList({QStringLiteral("button.1=pressed"), QString(), QStringLiteral("7")}));
}
}
