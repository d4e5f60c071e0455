// Registrations, polls, commands and name lookups from scripts, and the
// tables the revertive and database callbacks receive.
#include "scriptorDevice.h"
#include "facilityTree.h"

#include <QElapsedTimer>
#include <atomic>
#include <thread>

namespace {

using scriptorCommsTest = scriptorDeviceTest;

// A crosspoint call takes the device, then the source, then the destination, but the change comes
// back with the destination as index and the source as info. So source 17 - 12 = 5 on destination
// 3 is recorded as "10 3 5", and sinfo holds the source's name, VT 1.
TEST_F(scriptorCommsTest, RouterRevertivesCarryTheSourceName)
{
    scriptor* c = running(deviceRecorder);
    eval(c, QStringLiteral("velk:routerRegister(10, 1, 16, true)"));
    eval(c, QStringLiteral("velk:routerCrosspoint(10, 17 - 12, 3, 'take', true)"));
    velk_shim_simulation::injectRouter(10, 5, 12);
    EXPECT_EQ(take(c), QStringLiteral("R:ROUTER 10 3 5 [VT 1] 0|R:ROUTER 10 5 12 [BLACK] 0"));
    // The poll covers destinations 3 to 5 and each answers with one record; three records joined
    // by take() have two separators between them.
    eval(c, QStringLiteral("velk:routerPoll(10, 3, 5)"));
    EXPECT_EQ(take(c).count(QLatin1Char('|')), 2);
}

// One recorder script hears three kinds of change here. The letter in front of a record tells
// which callback ran: R for infodriver and GPI changes, D for changed names.
TEST_F(scriptorCommsTest, InfoGpiAndDatabaseChanges)
{
    scriptor* c = running(deviceRecorder);
    eval(c, QStringLiteral("velk:infoRegister(20, 1, 8)"));
    eval(c, QStringLiteral("velk:gpiRegister(20, 1, 8, 1)"));
    eval(c, QStringLiteral("velk:register(10, 1, 16)"));
    // The text comes before the slot number. A text slot has no source number, so info stays 0 and
    // the text travels in sinfo; the number 42 in the next call arrives as the text "42".
    eval(c, QStringLiteral("velk:infoWrite(20, 'ON AIR', 2, false)"));
    eval(c, QStringLiteral("velk:infoWrite(20, 42, 3, true)"));
    EXPECT_EQ(take(c), QStringLiteral("R:INFODRIVER 20 2 0 [ON AIR] 0|R:INFODRIVER 20 3 0 [42] 0"));

    // The first flag picks output 0 or 1, the number sets its state; 0 is true in Lua.
    eval(c, QStringLiteral("velk:gpiSwitch(20, true, 1, false)"));
    eval(c, QStringLiteral("velk:gpiSwitch(20, 0, 0, false)"));
    velk_shim_simulation::injectGpi(20, 4, true);
    EXPECT_EQ(take(c), QStringLiteral("R:GPI 20 1 1 [] 0|R:GPI 20 1 0 [] 0|R:GPI 20 4 1 [] 0"));

    // The arguments are database, then index, while a record shows the index in third place and
    // the database last: (10, 1, 3) becomes "10 3 0 [...] 1". The injected change for database 0
    // ends in 0, so the two cannot be mixed up.
    eval(c, QStringLiteral("velk:routerModify(10, 1, 3, 'STUDIO MON', false)"));
    velk_shim_simulation::injectDatabaseName(10, 0, 7, "VT 3 NEW");
    EXPECT_EQ(take(c), QStringLiteral("D:DATABASE 10 3 0 [STUDIO MON] 1|D:DATABASE 10 7 0 [VT 3 NEW] 0"));
    // The lookup must already give the new name, not the one the device started with.
    EXPECT_EQ(eval(c, QStringLiteral("velk:routerName(10, 1, 3)")), QStringLiteral("STUDIO MON"));
}

// Database 0 holds the source names and database 1 the destination names, so index 3 is CAM 3 in
// one and MON 3 in the other. Nothing is registered first: lookups work without a registration.
// Digits in quotes count as numbers, and an unknown device gives an empty text instead of an
// error.
TEST_F(scriptorCommsTest, NameLookups)
{
    scriptor* c = running(deviceRecorder);
    struct Case { const char* expression; const char* expected; };
    const Case cases[] = {
        {"velk:routerName(10, 1, 3)", "MON 3"},
        {"velk:routerName(10, 0, 3)", "CAM 3"},
        {"velk:routerName('10', '0', '16')", "TX RETURN"},
        {"velk:routerName(77, 0, 1)", ""},
        {"velk:routerIndex(10, 0, 'VT 1')", "5"},
        {"velk:routerIndex(10, 1, 'PROGRAM')", "8"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(eval(c, QLatin1String(k.expression)), QLatin1String(k.expected)) << k.expression;
}

// The second RevertiveCallback replaces the recorder's, because a later global definition wins in
// Lua. It keeps the bare text, so the comparison covers the whole content and nothing else.
TEST_F(scriptorCommsTest, LongTextsArriveWhole)
{
    scriptor* c = running(deviceRecorder + "function RevertiveCallback(t) got[#got + 1] = t.sinfo end\n");
    eval(c, QStringLiteral("velk:infoRegister(20, 1, 1)"));
    // 6 + 3000 + 4 = 3010 characters. The distinct start and end show a cut at either side, which
    // a row of equal letters would show only by its length.
    const QByteArray text = QByteArray("start ").append(QByteArray(3000, 'x')).append(" end");
    velk_shim_simulation::injectInfo(20, 1, text.constData());
    eval(c, QStringLiteral("velk:infoWrite(20, string.rep('y', 300), 1, false)"));
    EXPECT_EQ(take(c), QString::fromLatin1(text) + QLatin1Char('|') + QString(300, QLatin1Char('y')));
}

// Refused calls leave a debug line and no record. The second half shows that the four unregister
// names are interchangeable: each ends the infodriver registration of device 20, whatever kind its
// name mentions.
TEST_F(scriptorCommsTest, RefusalsAndUnregistering)
{
    scriptor* c = running(deviceRecorder);
    velk_debugCapture debug;
    eval(c, QStringLiteral("velk:routerRegister(0, 1, 16)"));
    EXPECT_TRUE(debug.contains(QStringLiteral("scriptor: doreg(): Not registering anything with zero device number")));
    eval(c, QStringLiteral("velk:infoRegister(20, 1, 8)"));
    eval(c, QStringLiteral("velk:infoWrite(20, nil, 3, false)"));
    EXPECT_TRUE(debug.contains(QStringLiteral("no info (null value)")));
    EXPECT_EQ(take(c), QString());

    eval(c, QStringLiteral("velk:routerRegister(10, 1, 16)"));
    // Each round registers device 20 again, since the round before removed it. Router 10 stays
    // registered throughout, and its record proves that delivery still works, so the missing
    // "gone" is due to the unregistering alone.
    for (const char* name : {"routerUnregister", "infoUnregister", "gpiUnregister", "unregister"}) {
        eval(c, QStringLiteral("velk:infoRegister(20, 1, 8)"));
        eval(c, QStringLiteral("velk:%1(20)").arg(QLatin1String(name)));
        velk_shim_simulation::injectInfo(20, 1, "gone");
        velk_shim_simulation::injectRouter(10, 1, 1);
        EXPECT_EQ(take(c), QStringLiteral("R:ROUTER 10 1 1 [CAM 1] 0")) << name;
    }
}

// After unregister returns, nothing of that device reaches the script: not
// what was queued for the control's thread, not what the comms client was
// delivering meanwhile. With device 0 nothing at all.
TEST_F(scriptorCommsTest, UnregisteringDropsWhatIsStillOnItsWay)
{
    scriptor* c = running(deviceRecorder);
    eval(c, QStringLiteral("velk:routerRegister(10, 1, 16)"));
    eval(c, QStringLiteral("velk:infoRegister(20, 1, 8)"));
    // The change of device 20 is put between two changes of router 10, so that dropping those of
    // 10 has to pick from the middle of the queue and not just empty it.
    velk_shim_simulation::injectRouter(10, 1, 2);
    velk_shim_simulation::injectInfo(20, 1, "kept");
    velk_shim_simulation::injectRouter(10, 2, 3);
    velk_shim_simulation::flush(); // queued for the control, not yet delivered
    eval(c, QStringLiteral("velk:routerUnregister(10)"));
    // Calling the control's own entry point goes around the client's registration list. The
    // control itself must therefore know that device 10 is no longer wanted.
    c->cccRtrRevertive(10, 3, 4); // a delivery that was under way
    EXPECT_EQ(take(c), QStringLiteral("R:INFODRIVER 20 1 0 [kept] 0"));
    velk_shim_simulation::injectRouter(10, 4, 5);
    EXPECT_EQ(take(c), QString());

    // Registered again, the device is heard again.
    eval(c, QStringLiteral("velk:routerRegister(10, 1, 16)"));
    velk_shim_simulation::injectRouter(10, 5, 6);
    EXPECT_EQ(take(c), QStringLiteral("R:ROUTER 10 5 6 [VT 2] 0"));

    velk_shim_simulation::injectRouter(10, 6, 7);
    velk_shim_simulation::injectInfo(20, 2, "gone");
    velk_shim_simulation::flush();
    // Device number 0 means every device here, although registering with 0 is refused.
    eval(c, QStringLiteral("velk:unregister(0)"));
    EXPECT_EQ(take(c), QString());
}

// A panel that switches from router 10 to router 11 while changes of 10 are
// still queued shows none of them as 11's.
TEST_F(scriptorCommsTest, AScriptThatSwitchesDevicesHearsNothingMoreOfTheOldOne)
{
    // The callback unregisters router 10 while the control is still working through queued changes
    // of it, and registers device 20 in the same breath. The queue is thus changed from inside a
    // delivery.
    scriptor* c = running(deviceRecorder
                          + "function RevertiveCallback(t)\n"
                            "  got[#got + 1] = t.device .. ':' .. t.index\n"
                            "  if t.device == 10 then velk:routerUnregister(10) velk:infoRegister(20, 1, 8) end\n"
                            "end\n");
    eval(c, QStringLiteral("velk:routerRegister(10, 1, 16)"));
    for (int destination = 1; destination <= 5; ++destination)
        velk_shim_simulation::injectRouter(10, destination, 1);
    // Five changes were waiting; the first one unregisters the device, so destinations 2 to 5
    // never reach the script.
    EXPECT_EQ(take(c), QStringLiteral("10:1"));
    velk_shim_simulation::injectRouter(10, 6, 1);
    velk_shim_simulation::injectInfo(20, 1, "new");
    EXPECT_EQ(take(c), QStringLiteral("20:1"));
}

// Argument errors are raised inside Lua and caught by the recorder's pcall, so they come back as
// the answer. Only the end is compared, because the answer starts with "error: " and the position
// in the chunk.
TEST_F(scriptorCommsTest, ConversionsOfArguments)
{
    scriptor* c = running(deviceRecorder);
    EXPECT_EQ(eval(c, QStringLiteral("velk:routerName('10', 1, 3)")), QStringLiteral("MON 3"));
    // With a dot instead of a colon, 12 lands in the place of the control object. With a colon Lua
    // leaves the object out of the count, so #1 in the next case is the device number.
    EXPECT_TRUE(eval(c, QStringLiteral("velk.routerPoll(12, 1, 16)"))
                    .endsWith(QStringLiteral("bad argument #1 to 'routerPoll' (loader.scriptor expected, got number)")));
    EXPECT_TRUE(eval(c, QStringLiteral("velk:routerPoll('ten', 1, 16)"))
                    .endsWith(QStringLiteral("bad argument #1 to 'routerPoll' (number expected, got string)")));
    EXPECT_TRUE(eval(c, QStringLiteral("velk:hostNotify()"))
                    .endsWith(QStringLiteral("bad argument #1 to 'hostNotify' (string expected, got no value)")));
    EXPECT_TRUE(eval(c, QStringLiteral("velk:routerIndex(10, 0, {})"))
                    .endsWith(QStringLiteral("bad argument #3 to 'routerIndex' (string expected, got table)")));
}

// Registration options and the crosspoint flag are set by a real true only: 1, 0 and 'true' all
// count as false. The crosspoint text must be a real string. infoWrite and gpiSwitch follow Lua's
// own truth instead, where 0 and 'x' are true and only nil and false are not.
TEST_F(scriptorCommsTest, OnlyLuaBooleansAndStringsPassAsOptionsFlagsAndTexts)
{
    scriptor* c = running(deviceRecorder);
    struct Case { const char* call; const char* line; };
    const Case registrations[] = {
        {"velk:register(10, 1, 16, true)", "reg 10 1 16 1"},
        {"velk:routerRegister(10, 1, 16, 1)", "reg 10 1 16 0"},
        {"velk:infoRegister(20, 1, 8, 'true')", "reg 20 1 8 0"},
        {"velk:gpiRegister(20, 1, 8, 0)", "reg 20 1 8 0"},
        {"velk:register(10, 1, 16, false)", "reg 10 1 16 0"},
        {"velk:routerRegister('10', '2', '3')", "reg 10 2 3 0"},
    };
    // The simulation reports just the latest registration, so it is compared right after each
    // call.
    for (const Case& k : registrations) {
        eval(c, QLatin1String(k.call));
        EXPECT_EQ(velk_shim_simulation::lastRegistration(), k.line) << k.call;
    }

    // The number 42 is dropped as a crosspoint text, yet 7 is written by infoWrite as "7". For
    // gpiSwitch the second argument picks the output and the third its state: (0, 7, nil) gives
    // output 1, state true, flag false.
    const Case commands[] = {
        {"velk:routerCrosspoint(10, 5, 3, 'take', true)", "routerCrosspoint 10 5 3 [take] true"},
        {"velk:routerCrosspoint(10, 5, 3, 42, 1)", "routerCrosspoint 10 5 3 [] false"},
        {"velk:routerCrosspoint(10, 6, 3, {}, 'true')", "routerCrosspoint 10 6 3 [] false"},
        {"velk:routerCrosspoint(10, 7, 3)", "routerCrosspoint 10 7 3 [] false"},
        {"velk:infoWrite(20, 'ON AIR', 2, 0)", "infoWrite 20 2 [ON AIR] true"},
        {"velk:infoWrite(20, 7, 2)", "infoWrite 20 2 [7] false"},
        {"velk:gpiSwitch(20, 0, 7, nil)", "gpiSwitch 20 1 true false"},
        {"velk:gpiSwitch(20, nil, 0, 'x')", "gpiSwitch 20 0 false true"},
        {"velk:routerModify(10, 1, 3, 'STUDIO MON', 1)", "databaseModify 10 3 1 [STUDIO MON] true true"},
        {"velk:routerModify(10, 0, 2, nil)", "databaseModify 10 2 0 [] false true"},
    };
    for (const Case& k : commands) {
        eval(c, QLatin1String(k.call));
        EXPECT_EQ(velk_shim_simulation::lastCommand(), k.line) << k.call;
    }
}

TEST_F(scriptorCommsTest, CallbackErrorsAreReportedAndLaterChangesStillArrive)
{
    scriptor* c = running(deviceRecorder
                          + "function RevertiveCallback(t) if t.index == 1 then error('bad revertive', 0) end "
                            "got[#got + 1] = t.index end\n"
                            "function DatabaseCallback(t) error('bad name') end\n");
    eval(c, QStringLiteral("velk:register(10, 1, 16)"));
    velk_debugCapture debug;
    velk_shim_simulation::injectRouter(10, 1, 2);
    velk_shim_simulation::injectRouter(10, 2, 2);
    velk_shim_simulation::injectDatabaseName(10, 0, 2, "X");
    EXPECT_EQ(take(c), QStringLiteral("2"));
    EXPECT_TRUE(debug.contains(QStringLiteral("scriptor RevertiveCallback ERROR:bad revertive")));
    EXPECT_TRUE(debug.contains(QStringLiteral("scriptor DatabaseCallback ERROR:") + dir()
                               + QStringLiteral("/s.lua:17: bad name")));
    // The count includes the database change as well: two router changes and one name make three.
    EXPECT_EQ(debug.count(QStringLiteral("scriptor::CallRevertiveCallback")), 3);
}

// Failures among changes that arrive together: each failing change writes its
// line where it failed, and the ones after it are called as ever.
TEST_F(scriptorCommsTest, FailingCallbacksAmongManyAreReportedInPlace)
{
    scriptor* c = running(deviceRecorder
                          + "function RevertiveCallback(t) if t.index % 2 == 0 then error('bad ' .. t.index, 0) end "
                            "got[#got + 1] = t.index end\n"
                            "function DatabaseCallback(t) error('bad name', 0) end\n");
    eval(c, QStringLiteral("velk:register(10, 1, 16)"));
    velk_debugCapture debug;
    for (int index = 1; index <= 5; ++index)
        velk_shim_simulation::injectRouter(10, index, 2);
    velk_shim_simulation::injectDatabaseName(10, 0, 2, "X");
    velk_shim_simulation::injectRouter(10, 7, 2);
    EXPECT_EQ(take(c), QStringLiteral("1|3|5|7"));
    // Other code may write debug lines too; only those of the control take part in the comparison
    // of order.
    QStringList own;
    for (const QString& line : debug.lines()) {
        if (line.startsWith(QLatin1String("scriptor")))
            own << line;
    }
    const QString called = QStringLiteral("scriptor::CallRevertiveCallback");
    // The trace line comes before the call and the error line after it. Indexes 1 to 5 give one
    // trace line each, with an error behind 2 and 4; then the name change fails, and index 7 is
    // called last.
    EXPECT_EQ(own, QStringList({called, called, QStringLiteral("scriptor RevertiveCallback ERROR:bad 2"), called, called,
                                QStringLiteral("scriptor RevertiveCallback ERROR:bad 4"), called, called,
                                QStringLiteral("scriptor DatabaseCallback ERROR:bad name"), called}));
}

// Without a RevertiveCallback the router change finds nobody to call, and it must not end up in
// DatabaseCallback: n is 1 after two changes. The trace line is written for both all the same.
TEST_F(scriptorCommsTest, EachCallbackGetsOnlyItsKind)
{
    scriptor* c = running("n = 0\n"
                          "function DatabaseCallback(t) n = n + 1 end\n"
                          "function ParentCallback(c) return tostring(n) end\n");
    velk_debugCapture debug;
    // This script has no recorder to evaluate expressions, so the test registers from C++ with an
    // empty reference for the options. Its ParentCallback answers any command with n.
    c->doreg(10, 1, 16, luaRef());
    velk_shim_simulation::injectRouter(10, 1, 2);
    velk_shim_simulation::injectDatabaseName(10, 0, 2, "X");
    settle();
    EXPECT_EQ(send(c, QStringLiteral("return=n")), QStringLiteral("1"));
    EXPECT_EQ(debug.count(QStringLiteral("scriptor::CallRevertiveCallback")), 2);
}

// Loading another script, even one that fails to compile, leaves the device registered. The trace
// line shows that the control still receives changes with no working script.
TEST_F(scriptorCommsTest, RegistrationsBelongToTheControlNotTheScript)
{
    scriptor* c = running(deviceRecorder);
    eval(c, QStringLiteral("velk:routerRegister(10, 1, 16)"));
    write(QStringLiteral("s.lua"), "this is not lua\n");
    send(c, QStringLiteral("scriptname=s"));
    velk_debugCapture debug;
    velk_shim_simulation::injectRouter(10, 1, 2);
    settle();
    EXPECT_EQ(debug.count(QStringLiteral("scriptor::CallRevertiveCallback")), 1);

    write(QStringLiteral("s.lua"), deviceRecorder);
    send(c, QStringLiteral("scriptname=s"));
    velk_shim_simulation::injectRouter(10, 1, 3);
    // The new script never registered anything and still hears source 3. The change to source 2,
    // which came while no script worked, is not delivered later.
    EXPECT_EQ(take(c), QStringLiteral("R:ROUTER 10 1 3 [CAM 3] 0"));
}

// Each text is its own running number, so comparing it with the count of calls finds lost, doubled
// and swapped changes alike. All of them hit the same slot, so merging changes of one slot into
// the latest would fail too.
TEST_F(scriptorCommsTest, TenThousandRevertivesFromAnotherThreadArriveInOrder)
{
    scriptor* c = running("n = 0 wrong = 0\n"
                          "function RevertiveCallback(t)\n"
                          "  n = n + 1\n"
                          "  if t.sinfo ~= tostring(n) then wrong = wrong + 1 end\n"
                          "end\n"
                          "function ParentCallback(c) return n .. ' ' .. wrong end\n");
    c->doreg(20, 1, 1, luaRef());
    std::atomic<bool> done{false};
    std::thread injector([&] {
        for (int i = 1; i <= 10000; ++i)
            velk_shim_simulation::injectInfo(20, 1, std::to_string(i).c_str());
        done = true;
    });
    // Lua runs on this thread while the changes keep coming.
    while (!done)
        QCoreApplication::sendPostedEvents();
    // The join comes before settle(), as only then has the last change been injected; settle()
    // delivers what the loop above left over.
    injector.join();
    settle();
    EXPECT_EQ(send(c, QStringLiteral("return=n")), QStringLiteral("10000 0"));
}

// Every answer causes the next change, so the script feeds itself without end: source 1 is
// answered with 2, and 16 with 1 again. If the control emptied its queue to the end in one go, the
// timer would never get its turn. The timer ends the exchange by unregistering the device.
TEST_F(scriptorCommsTest, AScriptAnsweringEveryChangeLeavesTheEventLoopRunning)
{
    scriptor* c = running("takes = 0 ticked = false\n"
                          "function RevertiveCallback(t)\n"
                          "  takes = takes + 1\n"
                          "  velk:routerCrosspoint(10, t.info % 16 + 1, t.index)\n"
                          "end\n"
                          // The timer must still come while the script answers
                          // change after change (on a slow build it may come first).
                          "function TimerCallback(n)\n"
                          "  if takes == 0 then return end\n"
                          "  ticked = true velk:unregister(10) velk:timerStop(n)\n"
                          "end\n"
                          "function ParentCallback(c) return tostring(ticked) .. ' ' .. tostring(takes > 0) end\n");
    c->doreg(10, 1, 1, luaRef());
    c->TimerStart(1, 10);
    velk_shim_simulation::injectRouter(10, 1, 1);
    QElapsedTimer clock;
    clock.start();
    // The time limit turns a starved event loop into a failed comparison instead of a test that
    // hangs.
    while (send(c, QStringLiteral("return=state")) != QLatin1String("true true") && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(send(c, QStringLiteral("return=state")), QStringLiteral("true true"));
}

// A second thread keeps injecting while this one creates and destroys controls. There is no value
// to compare: the test passes when no change reaches a control that is already gone and both
// threads come to an end.
TEST_F(scriptorCommsTest, ChangesAfterDestructionBeganAreDropped)
{
    write(QStringLiteral("s.lua"), "n = 0 function RevertiveCallback(t) n = n + 1 end\n");
    std::atomic<bool> done{false};
    std::thread injector([&] {
        for (int i = 0; i < 20000; ++i) {
            velk_shim_simulation::injectRouter(10, 1 + i % 16, 1);
            if (i % 100 == 0)
                velk_shim_simulation::flush();
        }
        done = true;
    });
    int rounds = 0;
    // At least 20 controls are made even if the injector finishes early, and more for as long as
    // it runs.
    while (!done || rounds < 20) {
        auto c = std::make_unique<scriptor>(nullptr, "churn", Qt::WindowFlags());
        send(c.get(), QStringLiteral("path=") + dir());
        send(c.get(), QStringLiteral("scriptname=s"));
        c->doreg(10, 1, 16, luaRef());
        for (int i = 0; i < 3; ++i)
            QCoreApplication::sendPostedEvents();
        // The control goes while changes may still be queued for it; the pass that follows handles
        // whatever was left behind.
        c.reset();
        QCoreApplication::sendPostedEvents();
        ++rounds;
    }
    injector.join();
    settle();
}
}

namespace {
// A router whose device file names a million sources: its names are read
// once, so a script registers for it and finds its last name at once.
TEST_F(scriptorCommsTest, AMillionNamesInTheDeviceFileAreReadOnce)
{
    facilityTree facility;
    QDir().mkpath(facility.configPath(QStringLiteral("system")));
    // The section for database 0 comes last because the loop appends the million source names to
    // it. Its size entry, 65536, is far below the number of names in the file.
    QByteArray text = "[Database]\nDatabaseSize_0=65536\nDatabaseSize_1=2\n[Database_1]\n1=MON 1\n2=MON 2\n[Database_0]\n";
    text.reserve(1000000 * 20);
    for (int i = 1; i <= 1000000; ++i)
        text += QByteArray::number(i) + "=SOURCE " + QByteArray::number(i) + "\n";
    facility.writeConfig(QStringLiteral("system/dev_010.ini"), text);
    // The reset in SetUp ran before this facility existed, so the simulation is reset once more
    // now that the device file is there.
    velk_shim_simulation::reset();

    scriptor* c = running(deviceRecorder);
    eval(c, QStringLiteral("velk:routerRegister(10, 1, 2)"));
    EXPECT_EQ(eval(c, QStringLiteral("velk:routerName(10, 0, 65536)")), QStringLiteral("SOURCE 65536"));
    // The size entry sets the limit, not the file: 65536 is the last name found and 65537 is
    // empty, though the file has a line for it.
    EXPECT_EQ(eval(c, QStringLiteral("velk:routerName(10, 0, 65537)")), QStringLiteral(""));
    EXPECT_EQ(eval(c, QStringLiteral("velk:routerName(10, 1, 2)")), QStringLiteral("MON 2"));
    // 65536 is one more than 16 bits can hold, so a narrower source number would arrive as 0. The
    // registered range 1 to 2 limits destinations, not sources.
    velk_shim_simulation::injectRouter(10, 1, 65536);
    EXPECT_EQ(take(c), QStringLiteral("R:ROUTER 10 1 65536 [SOURCE 65536] 0"));
}
}
