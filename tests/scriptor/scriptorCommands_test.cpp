// Caption commands and queries of the script control, and what reaches the
// script's ParentCallback.
#include "scriptorFixture.h"

namespace {

// Records every table ParentCallback receives; "return=seen" reads the record
// and "return=<key>" answers from `answers`.
const QByteArray recorder =
    "seen = {}\n"
    "answers = {}\n"
    "local function show(t)\n"
    "  if next(t) == nil then return '{}' end\n"
    "  return t.command .. '/' .. t.value .. '/' .. t.subs .. '/' .. table.concat(t.sub, ',')\n"
    "end\n"
    "function ParentCallback(t)\n"
    "  if t.command == 'return' and t.value == 'seen' then return table.concat(seen, '|') end\n"
    "  seen[#seen + 1] = show(t)\n"
    "  if t.command == 'return' then return answers[t.value] end\n"
    "  if t.command == '_events' or t.command == '_commands' then return answers[t.command] end\n"
    "  if t.command == 'answer' then answers[t.sub[1]] = t.value end\n"
    "  if t.command == 'number' then answers[t.value] = 5 end\n"
    "end\n";

class scriptorCommandsTest : public scriptorTest
{
protected:
    // A control with the recorder loaded. The query here leaves the record as it is, since the
    // recorder answers "seen" before it appends anything.
    scriptor* control()
    {
        scriptor* c = running(recorder);
        send(c, QStringLiteral("return=seen"));
        return c;
    }
    // Reading neither adds to the record nor empties it, so a later call returns the earlier
    // entries too.
    QString seen(scriptor* c) { return send(c, QStringLiteral("return=seen")); }
};

// Each entry reads command/value/number of subs/subs. The first "=" ends the key, so "key=a.b=c"
// has the value "a.b=c" and no subs. Dots split only the key: "a..b" gives an empty sub and "b",
// hence "a/c/2/,b". A caption without "=" reaches the script as an empty table, recorded as {}.
TEST_F(scriptorCommandsTest, UnknownKeysReachTheScriptAsTables)
{
    scriptor* c = control();
    send(c, QStringLiteral("key=value"));
    send(c, QStringLiteral("a.b.c=v"));
    send(c, QStringLiteral("key=a.b=c"));
    send(c, QStringLiteral("a..b=c"));
    send(c, QStringLiteral("=x"));
    send(c, QStringLiteral("hello"));
    send(c, QStringLiteral("a.b"));
    EXPECT_EQ(seen(c), QStringLiteral("key/value/0/|a/v/2/b,c|key/a.b=c/0/|a/c/2/,b|/x/0/|{}|{}"));
    // A caption without "=" also becomes the window title; the last one sent is what remains.
    EXPECT_EQ(c->windowTitle(), QStringLiteral("a.b"));
}

TEST_F(scriptorCommandsTest, QueriesTheControlAnswersItself)
{
    scriptor* c = control();
    EXPECT_EQ(send(c, QStringLiteral("return=group")), QStringLiteral("group="));
    send(c, QStringLiteral("group=studio A"));
    EXPECT_EQ(send(c, QStringLiteral("return=group")), QStringLiteral("group=studio A"));
    EXPECT_EQ(send(c, QStringLiteral("return=scaleWithCanvas")), QStringLiteral("scaleWithCanvas=false"));
    // Upper and lower case do not matter for "true". Any other word tried here, such as "yes"
    // further down, switches the flag off.
    send(c, QStringLiteral("scaleWithCanvas=TRUE"));
    EXPECT_EQ(send(c, QStringLiteral("return=scaleWithCanvas")), QStringLiteral("scaleWithCanvas=true"));
    send(c, QStringLiteral("scaleFontWithCanvas=True"));
    EXPECT_EQ(send(c, QStringLiteral("return=scaleFontWithCanvas")), QStringLiteral("scaleFontWithCanvas=true"));
    send(c, QStringLiteral("scaleFontWithCanvas=yes"));
    EXPECT_EQ(send(c, QStringLiteral("return=scaleFontWithCanvas")), QStringLiteral("scaleFontWithCanvas=false"));
    // The control dealt with all of these by itself, queries and settings alike, so the script has
    // seen nothing.
    EXPECT_EQ(seen(c), QString());
}

TEST_F(scriptorCommandsTest, QueriesTheScriptAnswers)
{
    scriptor* c = control();
    // The sub is the key and the value is the answer: this stores "red" under "colour" for the
    // query that follows.
    send(c, QStringLiteral("answer.colour=red"));
    EXPECT_EQ(send(c, QStringLiteral("return=colour")), QStringLiteral("red"));
    EXPECT_EQ(send(c, QStringLiteral("return=unknown")), QString());
    // Makes the script answer with the number 5 instead of a string. The query then comes back
    // empty: a number does not count as an answer.
    send(c, QStringLiteral("number=five"));
    EXPECT_EQ(send(c, QStringLiteral("return=five")), QString());
    // Only the first "=" splits, so the stored answer is "button=pressed" whole. The recorder
    // looks it up by command for "_events", not by value as it does for "return".
    send(c, QStringLiteral("answer._events=button=pressed"));
    EXPECT_EQ(send(c, QStringLiteral("_events=")), QStringLiteral("button=pressed"));
    EXPECT_EQ(send(c, QStringLiteral("_commands=")), QString());
    // The bare word: the window title, then the script's answer to an empty table.
    EXPECT_EQ(send(c, QStringLiteral("return")), QString());
    EXPECT_EQ(c->windowTitle(), QStringLiteral("return"));
    EXPECT_TRUE(seen(c).endsWith(QStringLiteral("|{}")));
}

TEST_F(scriptorCommandsTest, ReturnAllListsTheControlsLinesThenTheScripts)
{
    // Without a script there is nothing to list, not even a scriptname line.
    scriptor* c = make();
    EXPECT_EQ(send(c, QStringLiteral("return=all")), QString());

    c = control();
    send(c, QStringLiteral("answer.all=level=3\nmode=live\n"));
    // Flags that are false and an instance or group that is empty get no line, so only the
    // script's name stands before its own answer.
    EXPECT_EQ(send(c, QStringLiteral("return=all")),
              QStringLiteral("scriptname=s\nlevel=3\nmode=live\n"));
    send(c, QStringLiteral("scaleWithCanvas=true"));
    send(c, QStringLiteral("scaleFontWithCanvas=true"));
    send(c, QStringLiteral("instance=rtr 1"));
    send(c, QStringLiteral("group=g"));
    // The control's lines have a fixed order that does not follow the order of the commands: the
    // script name was set first but comes third.
    EXPECT_EQ(send(c, QStringLiteral("return=all")),
              QStringLiteral("scaleWithCanvas=true\nscaleFontWithCanvas=true\nscriptname=s\ninstance=rtr 1\n"
                             "group=g\nlevel=3\nmode=live\n"));
}

TEST_F(scriptorCommandsTest, KeysTheControlKeeps)
{
    scriptor* c = control();
    send(c, QStringLiteral("instance=mixer"));
    // A path of "." is kept as an empty path.
    send(c, QStringLiteral("path=."));
    EXPECT_EQ(scriptorProbe::path(*c), QString());
    send(c, QStringLiteral("path=") + dir());
    send(c, QStringLiteral("group=x"));
    send(c, QStringLiteral("scaling=1.5;2"));
    send(c, QStringLiteral("scaleWithCanvas=true"));
    send(c, QStringLiteral("panelcore.grid.size=4"));
    // Only "instance" goes on to the script.
    EXPECT_EQ(seen(c), QStringLiteral("instance/mixer/0/"));
    EXPECT_EQ(scriptorProbe::path(*c), dir());
}

TEST_F(scriptorCommandsTest, Scaling)
{
    struct Case { const char* value; double x; double y; };
    // The value must have exactly two parts that are not empty. "1.5" has one and "1;2;3" has
    // three, so both leave the factors at 1. ";3;;0.5;" loses its empty parts and gives 3 and 0.5.
    // In "a;2" only the bad part is ignored.
    const Case cases[] = {
        {"1.5;2", 1.5, 2.0}, {"1.5", 1.0, 1.0}, {"a;2", 1.0, 2.0}, {";3;;0.5;", 3.0, 0.5}, {"1;2;3", 1.0, 1.0},
    };
    for (const Case& k : cases) {
        scriptor* c = make();
        send(c, QStringLiteral("scaling=") + QLatin1String(k.value));
        EXPECT_DOUBLE_EQ(scriptorProbe::scaleX(*c), k.x) << k.value;
        EXPECT_DOUBLE_EQ(scriptorProbe::scaleY(*c), k.y) << k.value;
    }
}

// Panels built with a factor that is no finite number above 0 get broken
// geometry: such a factor is refused, and the other one still counts.
TEST_F(scriptorCommandsTest, FactorsThatAreNotFiniteAndPositiveAreRefused)
{
    // %1 is the command and %2 the factor as it was written, not the product that forceScaling
    // would have made of it.
    const QString refused = QStringLiteral("scriptor: %1 factor \"%2\" refused: not a finite number above 0");
    const QString reload = QStringLiteral("scriptor::ForcePanelReload");
    struct Case
    {
        // Sent before the capture starts, so its own debug lines are not compared.
        const char* before; // a scaling to start from, or null
        const char* command;
        double x;
        double y;
        // The whole expected output in order. "nan" and "inf" are read as numbers and refused with
        // a line; 1e400 is too large to be read as one and is dropped without a line. With 1e300
        // in force, a factor of 1e10 would give 1e310, beyond a double, so it is refused, while
        // the other side still becomes 2 * 2 = 4. forceScaling reloads even when a factor was
        // refused.
        QStringList debug;
    } cases[] = {
        {nullptr, "scaling=0;2", 1.0, 2.0, {refused.arg("scaling", "0")}},
        {nullptr, "scaling=1.5;-2", 1.5, 1.0, {refused.arg("scaling", "-2")}},
        {nullptr, "scaling=nan;inf", 1.0, 1.0, {refused.arg("scaling", "nan"), refused.arg("scaling", "inf")}},
        {nullptr, "scaling=1e400;2", 1.0, 2.0, {}}, // not a number at all: ignored, as ever
        {nullptr, "forceScaling=0;3", 1.0, 3.0, {refused.arg("forceScaling", "0"), reload}},
        {nullptr, "forceScaling=-inf;2", 1.0, 2.0, {refused.arg("forceScaling", "-inf"), reload}},
        {"scaling=1e300;2", "forceScaling=1e10;2", 1e300, 4.0, {refused.arg("forceScaling", "1e10"), reload}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.command);
        scriptor* c = make();
        if (k.before)
            send(c, QLatin1String(k.before));
        velk_debugCapture debug;
        send(c, QLatin1String(k.command));
        EXPECT_DOUBLE_EQ(scriptorProbe::scaleX(*c), k.x);
        EXPECT_DOUBLE_EQ(scriptorProbe::scaleY(*c), k.y);
        QStringList lines = debug.lines();
        // Lines about Lua libraries are not part of what is tested here.
        lines.removeIf([](const QString& line) { return line.startsWith(QLatin1String("lua library ")); });
        EXPECT_EQ(lines, k.debug);
    }
}

TEST_F(scriptorCommandsTest, ForceScalingMultipliesAndReloads)
{
    // The globals are kept with "or", so they outlive a reload into the same Lua state: `loads`
    // counts the loads and `seen` collects across them. The answer to "all" has a second "=", a
    // blank line and a word without "=", to show how the settings are split when they are sent
    // back.
    write(QStringLiteral("s.lua"),
          "loads = (loads or 0) + 1\n"
          "seen = seen or {}\n"
          "function ParentCallback(t)\n"
          "  if t.value == 'loads' then return tostring(loads) end\n"
          "  if t.value == 'seen' then return table.concat(seen, '|') end\n"
          "  if t.value == 'all' then return 'level=3=x\\n\\nflag\\n' end\n"
          "  seen[#seen + 1] = (t.command or '{}') .. '=' .. (t.value or '')\n"
          "end\n");
    scriptor* c = make();
    send(c, QStringLiteral("path=") + dir());
    send(c, QStringLiteral("scriptname=s"));
    send(c, QStringLiteral("instance=vt1"));
    send(c, QStringLiteral("scaling=1.5;3"));
    velk_debugCapture debug;
    // The factors multiply what is in force: 1.5 and 3 become 3 and 6. The next command doubles
    // only the first, to 6, because "x" is no number, but it still reloads.
    send(c, QStringLiteral("forceScaling=2;2"));
    send(c, QStringLiteral("forceScaling=2;x"));
    EXPECT_DOUBLE_EQ(scriptorProbe::scaleX(*c), 6.0);
    EXPECT_DOUBLE_EQ(scriptorProbe::scaleY(*c), 6.0);
    EXPECT_EQ(debug.count(QStringLiteral("scriptor::ForcePanelReload")), 2);
    // One load by scriptname and two by forceScaling.
    EXPECT_EQ(send(c, QStringLiteral("return=loads")), QStringLiteral("3"));
    // The reloaded script is told its instance and its own settings again.
    EXPECT_EQ(send(c, QStringLiteral("return=seen")),
              QStringLiteral("instance=vt1|instance=vt1|level=3|flag=|instance=vt1|level=3|flag="));
    // Not a pair at all, so the factors stay, yet the reload still happens and brings the count to
    // 4.
    send(c, QStringLiteral("forceScaling=bad"));
    EXPECT_DOUBLE_EQ(scriptorProbe::scaleX(*c), 6.0);
    EXPECT_EQ(send(c, QStringLiteral("return=loads")), QStringLiteral("4"));
}

TEST_F(scriptorCommandsTest, ReloadSendsTheSettingsAsTheyStandAfterMain)
{
    // The host answers the reloaded script's notification by regrouping the control.
    scriptor* c = running("function Main() velk:hostNotify('regroup') end\n");
    // Connected only after the first load, so the notification of that first Main goes unanswered.
    // The one during the reload is answered, and it changes the group while the reload is still
    // under way.
    QObject::connect(c, &velk_client_runtime::notify, c, [c](QString& text) {
        if (text == QLatin1String("regroup"))
            send(c, QStringLiteral("group=after"));
    });
    send(c, QStringLiteral("group=before"));
    // Factors of 1 change nothing in the scale and serve only to reload. Settings noted before
    // Main and sent back after it would put the group back to "before".
    send(c, QStringLiteral("forceScaling=1;1"));
    EXPECT_EQ(send(c, QStringLiteral("return=group")), QStringLiteral("group=after"));
}

TEST_F(scriptorCommandsTest, ForceScaleWithCanvasSetsTheFlagAndReloads)
{
    scriptor* c = control();
    send(c, QStringLiteral("forceScaleWithCanvas=True"));
    // The control answers this query itself, so it leaves no entry in the record read below.
    EXPECT_EQ(send(c, QStringLiteral("return=scaleWithCanvas")), QStringLiteral("scaleWithCanvas=true"));
    EXPECT_TRUE(scriptorProbe::running(*c));
    // Asked for its settings, reloaded (which empties the record), told its instance.
    EXPECT_EQ(seen(c), QStringLiteral("instance//0/"));
}

TEST_F(scriptorCommandsTest, ParentCallbackErrorsAreReportedAndUnanswered)
{
    // Level 0 leaves out the script position, so the expected lines need no file name. An error
    // value that is a table has no text of its own and is reported by its type.
    scriptor* c = running("function ParentCallback(t)\n"
                          "  if t.value == 'table' then error({}) end\n"
                          "  error('no answer for ' .. tostring(t.value), 0)\n"
                          "end\n");
    velk_debugCapture debug;
    EXPECT_EQ(send(c, QStringLiteral("return=x")), QString());
    // The control's own line is still returned when the script fails to add its part.
    EXPECT_EQ(send(c, QStringLiteral("return=all")), QStringLiteral("scriptname=s\n"));
    send(c, QStringLiteral("fader=3"));
    EXPECT_EQ(send(c, QStringLiteral("return=table")), QString());
    EXPECT_EQ(debug.lines(), QStringList({QStringLiteral("scriptor ParentCallback ERROR:no answer for x"),
                                          QStringLiteral("scriptor ParentCallback ERROR:no answer for all"),
                                          QStringLiteral("scriptor ParentCallback ERROR:no answer for 3"),
                                          QStringLiteral("scriptor ParentCallback ERROR:(error object is a table value)")}));
}

TEST_F(scriptorCommandsTest, WithoutParentCallbackCommandsAreIgnored)
{
    scriptor* c = running("x = 1\n");
    EXPECT_EQ(send(c, QStringLiteral("return=anything")), QString());
    // An ignored command comes back as it was sent, while the unanswered query above comes back
    // empty.
    EXPECT_EQ(send(c, QStringLiteral("fader=3")), QStringLiteral("fader=3"));
    EXPECT_EQ(send(c, QStringLiteral("return=all")), QStringLiteral("scriptname=s\n"));
}

TEST_F(scriptorCommandsTest, CallbackErrorsLeaveTheLuaStackAsItWas)
{
    // Asked for "depth", the script counts the call levels active at that moment; with any other
    // value it fails.
    scriptor* c = running("function ParentCallback(t)\n"
                          "  if t.value == 'depth' then\n"
                          "    local n = 0 while debug.getinfo(n + 1) do n = n + 1 end return tostring(n) end\n"
                          "  error('boom')\n"
                          "end\n");
    const QString depth = send(c, QStringLiteral("return=depth"));
    // A thousand failures, so that even one level left behind by each would show clearly in the
    // second depth.
    for (int i = 0; i < 1000; ++i)
        send(c, QStringLiteral("return=fail"));
    EXPECT_EQ(send(c, QStringLiteral("return=depth")), depth);
}
}
