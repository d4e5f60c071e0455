// Texts outside ASCII through every border of the script control: captions
// and replies, debug, notify and error texts, names, information texts and
// the device files' name databases. Lua strings are bytes; the control reads
// and writes them as UTF-8, and bytes that are not UTF-8 as Latin-1.
#include "scriptorDevice.h"
#include "velk_textCases.h"
#include "velk_text.h"

namespace {

// texts.<name> holds each row's bytes; "seen=<text>" keeps what arrived,
// "return=<kind>:<name>" sends a row's text through one border.
QByteArray textScript()
{
    // Each row becomes a Lua line of the form texts.<name> = <literal>, so a row's name has to be
    // a valid Lua identifier.
    QByteArray script = "texts = {}\n";
    for (const velk_textCase& c : velk_textCases)
        script += "texts." + QByteArray(c.name) + " = " + velk_luaLiteral(c.bytes) + "\n";
    // The outer parentheses in hex() drop gsub's second result, the count. Level 0 in error(text,
    // 0) keeps Lua from putting a file and line before the text. For "index", characters 1 to 3
    // are the device number and the name starts at character 5: "101 Desk" gives 101 and "Desk".
    script += "function hex(s) return (s:gsub('.', function(b) return string.format('%02x', b:byte()) end)) end\n"
              "function Main() velk:infoRegister(10, 7, 7) end\n"
              "function RevertiveCallback(t) if t.type == 'INFODRIVER' then info = t.sinfo end end\n"
              "function ParentCallback(c)\n"
              "  if c.command == 'seen' then seen = c.value return end\n"
              "  if c.command ~= 'return' then return end\n"
              "  if c.value == 'seen' then return hex(seen) end\n"
              "  if c.value == 'info' then return info end\n"
              "  local kind, name = c.value:match('^(%a+):(.*)$')\n"
              "  local text = texts[name]\n"
              "  if kind == 'reply' then return text end\n"
              "  if kind == 'debug' then velk:debug(text, 5) velk:debug('[%1]', { text }) return '' end\n"
              "  if kind == 'notify' then velk:hostNotify(text) return '' end\n"
              "  if kind == 'fail' then error(text, 0) end\n"
              "  if kind == 'info' then velk:infoWrite(10, text, 7, false) return '' end\n"
              "  if kind == 'name' then return velk:routerName(tonumber(name), 0, 1) end\n"
              "  if kind == 'index' then return tostring(velk:routerIndex(tonumber(name:sub(1, 3)), 0, name:sub(5))) end\n"
              "end\n";
    return script;
}

// Must match the script's own hex(): two lower-case digits for each byte.
QByteArray hex(const QByteArray& bytes)
{
    return bytes.toHex();
}

class scriptorTextTest : public scriptorDeviceTest
{
protected:
    QString ask(scriptor* c, const char* kind, const QString& what)
    {
        // The text is appended after arg() has run, so a "%1" inside it is left as it is. Kind
        // "reply" and row "x" give "return=reply:x".
        return send(c, QStringLiteral("return=%1:").arg(QLatin1String(kind)) + what);
    }
};

TEST_F(scriptorTextTest, CaptionsReachTheScriptAsUtf8AndRepliesComeBack)
{
    scriptor* c = running(textScript());
    for (const velk_textCase& t : velk_textCases) {
        SCOPED_TRACE(t.name);
        send(c, QStringLiteral("seen=") + t.text);
        // The script answers in hex, so this compares the bytes Lua holds without a second
        // conversion on the way back. The expected bytes are made from t.text and not from
        // t.bytes, because the caption was sent as text and a row's own bytes may be Latin-1.
        EXPECT_EQ(eval(c, QStringLiteral("seen")).toLatin1(), hex(velk_toBytes(t.text)));
        // The other direction: the row's original bytes leave Lua and have to arrive as the same
        // text.
        EXPECT_EQ(ask(c, "reply", QLatin1String(t.name)), t.text);
    }
}

TEST_F(scriptorTextTest, DebugNotifyAndErrorTextsArriveWhole)
{
    scriptor* c = running(textScript());
    QStringList notified;
    // With c as the context object the connection ends with the control. The lambda writes to the
    // local list by reference.
    QObject::connect(c, &velk_client_runtime::notify, c, [&](QString& text) { notified << text; });
    for (const velk_textCase& t : velk_textCases) {
        SCOPED_TRACE(t.name);
        velk_debugCapture debug;
        // The connection lasts over all rows, so the list has to be emptied for the comparison
        // with a single text below.
        notified.clear();
        ask(c, "debug", QLatin1String(t.name));
        ask(c, "notify", QLatin1String(t.name));
        // The raised error must not disable the control: the next row goes through the same one.
        ask(c, "fail", QLatin1String(t.name));
        EXPECT_EQ(debug.count(QStringLiteral("LUA DEBUG:") + t.text), 1);
        EXPECT_EQ(debug.count(QStringLiteral("LUA DEBUG:[") + t.text + QLatin1Char(']')), 1);
        EXPECT_TRUE(debug.contains(QStringLiteral("scriptor ParentCallback ERROR:") + t.text));
        EXPECT_EQ(notified, QStringList{t.text});
    }
}

TEST_F(scriptorTextTest, ScriptErrorsAndControlNamesArriveWhole)
{
    for (const velk_textCase& t : velk_textCases) {
        SCOPED_TRACE(t.name);
        // The capture has to exist before running(), because the messages checked here come up
        // while the control is set up and its script is loaded.
        velk_debugCapture debug;
        // The error is raised at the top level of the script, so every row needs a control of its
        // own. The row's bytes also serve as the control's name, passed as a C string.
        scriptor* c = running("error(" + velk_luaLiteral(t.bytes) + ", 0)\n", t.bytes.constData());
        EXPECT_EQ(c->objectName(), t.text);
        EXPECT_TRUE(debug.contains(QStringLiteral("scriptor:: name\"") + t.text + QLatin1Char('"')));
        EXPECT_EQ(scriptorProbe::lastError(*c),
                  QStringLiteral("scriptor Err:\"") + t.text + QStringLiteral("\" in \"") + dir() + QStringLiteral("/s.lua\""));
    }
}

TEST_F(scriptorTextTest, InformationTextsAreWrittenAndReadBackWhole)
{
    scriptor* c = running(textScript());
    for (const velk_textCase& t : velk_textCases) {
        SCOPED_TRACE(t.name);
        ask(c, "info", QLatin1String(t.name));
        // The command carries the row's bytes unconverted, so this compares with t.bytes, while
        // the value read back below is compared as text.
        EXPECT_EQ(velk_shim_simulation::lastCommand(), "infoWrite 10 7 [" + t.bytes.toStdString() + "] false");
        // The script's "info" variable is set only in RevertiveCallback, so the revertive has to
        // arrive before it is read.
        settle();
        EXPECT_EQ(eval(c, QStringLiteral("info")), t.text);
    }
}

// Each text is the one name of a device file of its own, written as the
// row's bytes: the last file is Latin-1 throughout.
TEST_F(scriptorTextTest, DeviceFileNamesReachTheScriptWhole)
{
    // Sets up a facility for this test alone and puts the environment back afterwards. The members
    // are initialised before the constructor's body runs, so oldRoot and oldSystem hold the values
    // from before qputenv. The folder is removed only after the destructor's body has restored
    // them.
    struct ownFacility
    {
        ownFacility()
        {
            QDir(folder.path()).mkpath(QStringLiteral("site/config/system"));
            qputenv("CC_ROOT", QFile::encodeName(folder.path()));
            qputenv("CC_SYSTEM", "site");
            velk_shim_simulation::reset();
        }
        ~ownFacility()
        {
            qputenv("CC_ROOT", oldRoot);
            qputenv("CC_SYSTEM", oldSystem);
            velk_shim_simulation::reset();
        }
        const QByteArray oldRoot = qgetenv("CC_ROOT");
        const QByteArray oldSystem = qgetenv("CC_SYSTEM");
        QTemporaryDir folder;
    } facility;

    // Counting starts at dev_101.ini. The numbers must keep three digits, since the script cuts
    // the device out of the "index" request by position.
    int device = 100;
    for (const velk_textCase& t : velk_textCases) {
        QFile file(facility.folder.path() + QStringLiteral("/site/config/system/dev_%1.ini").arg(++device));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Entry 1 of database 0 is what routerName(device, 0, 1) asks for. The file closes at the
        // end of each pass, so its content is written out before the control is made.
        file.write("[Database]\r\nDatabaseSize_0=1\r\n[Database_0]\r\n1=" + t.bytes + "\r\n");
    }
    scriptor* c = running(textScript());
    // Counts again in the same order as the writing loop, so each row meets its own file.
    device = 100;
    for (const velk_textCase& t : velk_textCases) {
        SCOPED_TRACE(t.name);
        ++device;
        EXPECT_EQ(ask(c, "name", QString::number(device)), t.text);
        EXPECT_EQ(ask(c, "index", QString::number(device) + QLatin1Char(' ') + t.text), QStringLiteral("1"));
    }
}
}
