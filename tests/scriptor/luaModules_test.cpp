// The system's Lua modules, written in C and in Lua, required by a script of
// a control that was loaded the way the panel host loads plug-ins. This
// program does not link the Lua library, so a C module finds the Lua API only
// if the plug-in shares it.
#include "velk_captionTarget.h"
#include "velk_debugCapture.h"
#include "velk_plugin_loader.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QWidget>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <memory>

namespace {

// "return=<Lua chunk>" runs the chunk and answers with tostring of its
// result, or "error: " and the message; "require=<name>" requires a module
// without protection, so that its failure takes the control's error path.
const QByteArray evaluator =
    "function ParentCallback(c)\n"
    "  if c.command == 'require' then require(c.value) return end\n"
    "  if c.command ~= 'return' then return end\n"
    "  local f, e = loadstring(c.value)\n"
    "  if not f then return 'compile: ' .. e end\n"
    "  local ok, r = pcall(f)\n"
    "  if not ok then return 'error: ' .. tostring(r) end\n"
    "  return tostring(r)\n"
    "end\n";

// Runs Lua inside a control created by the plug-in loader, so the code under test gets its Lua API
// the way it would in the host. A test calls running() first, because run() and send() talk to
// whatever control it made last. Chunks travel as captions and their results come back in the same
// string.
class luaModulesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp keeps the test body from running, so no test goes on without a
        // script folder or a plug-in.
        ASSERT_TRUE(scripts.isValid());
        ASSERT_TRUE(velk_plugin_loader::load(QStringLiteral(VELK_SCRIPTOR_PLUGIN)));
    }

    // A control made by the plug-in, running `text` as "modules.lua".
    QWidget* running(const QByteArray& text)
    {
        // Truncate lets a test call running() again with another text: the file is replaced, and a
        // new control reads it.
        QFile out(scripts.filePath(QStringLiteral("modules.lua")));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(text);
        // Closing flushes the text to disk before the control is told where to look.
        out.close();
        // The new control is created before reset() deletes the previous one, so for a moment both
        // exist.
        control.reset(velk_plugin_loader::create(QStringLiteral("scriptor"), nullptr, QStringLiteral("logic")));
        EXPECT_TRUE(control);
        send(QStringLiteral("path=") + scripts.path());
        // The name goes without its extension: "modules" stands for modules.lua in the folder sent
        // just before.
        send(QStringLiteral("scriptname=modules"));
        return control.get();
    }

    // The command string doubles as the reply buffer: velk_sendCaption gets a modifiable copy, and
    // whatever it leaves there is returned. If it changes nothing, the caller gets its own command
    // back.
    QString send(const QString& command)
    {
        QString text = command;
        EXPECT_TRUE(velk_sendCaption(control.get(), text));
        return text;
    }
    // Results are compared as text, since the evaluator applies tostring. A Lua failure comes back
    // as "error: ..." or "compile: ...", so a failed comparison shows the message. The chunk is
    // read as Latin-1, so keep it to ASCII.
    std::string run(const char* chunk) { return send(QStringLiteral("return=") + QLatin1String(chunk)).toStdString(); }

    // Declared before the control so that it is destroyed after it: the folder outlives the
    // control that runs a script from it.
    QTemporaryDir scripts;
    std::unique_ptr<QWidget> control;
};

TEST_F(luaModulesTest, ThePluginSharesTheLuaLibraryWithModules)
{
    // This has to come before running(): SetUp has already called load(), and the symbol must
    // still be absent then and appear once a control exists. It holds only while nothing earlier
    // in the process has made the Lua library global.
    ASSERT_EQ(dlsym(RTLD_DEFAULT, "lua_gettop"), nullptr) << "this program must not bring the Lua library itself";
    running(evaluator);
    EXPECT_NE(dlsym(RTLD_DEFAULT, "lua_gettop"), nullptr);
    // socket.core is a C module, so getting a function out of it shows that its calls into the Lua
    // API were resolved.
    EXPECT_EQ(run("return type(require('socket.core').tcp)"), "function");
}

TEST_F(luaModulesTest, EachModuleIsUsedOnce)
{
    struct Case { const char* module; const char* chunk; const char* expected; };
    // Each chunk uses the module for real instead of just requiring it. In the lpeg case the
    // digits are captured and the commas are not, so '10,5,17' becomes the table {'10','5','17'}
    // and is joined as "10+5+17".
    const Case cases[] = {
        {"cjson",
         "local cjson = require 'cjson'\n"
         "local t = cjson.decode(cjson.encode({ name = 'desk 4', sources = { 1, 2, 17 } }))\n"
         "return t.name .. ':' .. table.concat(t.sources, ',')",
         "desk 4:1,2,17"},
        {"lpeg",
         "local lpeg = require 'lpeg'\n"
         "local number = lpeg.C(lpeg.R('09') ^ 1)\n"
         "local list = lpeg.Ct(number * (',' * number) ^ 0)\n"
         "return table.concat(list:match('10,5,17'), '+')",
         "10+5+17"},
        {"dkjson",
         "local json = require 'dkjson'\n"
         "local t = json.decode(json.encode({ 'a', 'b' }))\n"
         "return t[1] .. t[2]",
         "ab"},
    };
    // One control serves all the cases, so the modules also have to work side by side in one
    // script.
    running(evaluator);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module);
        EXPECT_EQ(run(c.chunk), c.expected);
    }
}

TEST_F(luaModulesTest, ScriptTalksOverTcpToALocalListener)
{
    QTcpServer listener;
    // Port 0 lets the system pick a free port, which serverPort() then puts into the Lua chunk.
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
    running(evaluator);

    // socket and client are globals on purpose: each run() compiles a chunk of its own, and the
    // later receive needs the same connection.
    const QByteArray connect = "socket = require 'socket'\n"
                               "client = assert(socket.connect('127.0.0.1', " + QByteArray::number(listener.serverPort())
        + "))\n"
          "client:settimeout(10)\n"
          "assert(client:send('take 5 17\\n'))\n"
          "return 'sent'";
    // The script connects and sends while this thread is blocked in the call. That works because
    // the system completes the connection for a listening socket before the test accepts it.
    ASSERT_EQ(run(connect.constData()), "sent");

    ASSERT_TRUE(listener.waitForNewConnection(10000));
    // The listener is the socket's parent. Since peer is declared later, it is destroyed first and
    // so is not deleted a second time by the listener.
    std::unique_ptr<QTcpSocket> peer(listener.nextPendingConnection());
    ASSERT_TRUE(peer);
    // TCP may deliver the line in pieces, so the wait repeats until a whole line is there.
    while (!peer->canReadLine())
        ASSERT_TRUE(peer->waitForReadyRead(10000));
    EXPECT_EQ(peer->readLine(), QByteArray("take 5 17\n"));
    peer->write("done\n");
    // The bytes must leave Qt's buffer here: the next run() blocks this thread in receive, and an
    // unsent reply would end in the client's 10 second timeout.
    ASSERT_TRUE(peer->waitForBytesWritten(10000));

    // The '*l' pattern drops the line end, hence "done" without the newline that was written.
    EXPECT_EQ(run("local line = assert(client:receive('*l')) client:close() return line"), "done");
}

TEST_F(luaModulesTest, AFailingRequireTakesTheUsualErrorPath)
{
    // Capturing starts before the control exists, because the first failure happens while the
    // script is being loaded.
    velk_debugCapture debug;
    // The require stands at the top level of the script, ahead of the evaluator, so it fails the
    // load itself and not a callback.
    running("require 'no.such.module'\n" + evaluator);
    const QString file = scripts.filePath(QStringLiteral("modules.lua"));
    const QStringList lines = debug.lines().filter(QStringLiteral("scriptor Err:\""));
    ASSERT_EQ(lines.size(), 1) << debug.lines().join('\n').toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("module 'no.such.module' not found:")));
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("\" in \"") + file + QLatin1Char('"')));

    // Drops the load error, so that the count below covers the callback's failure alone.
    debug.clear();
    running(evaluator);
    // The evaluator calls this require outside pcall, so the error leaves ParentCallback and is
    // reported by the control.
    send(QStringLiteral("require=also.missing"));
    const QStringList errors = debug.lines().filter(QStringLiteral("scriptor ParentCallback ERROR:"));
    ASSERT_EQ(errors.size(), 1) << debug.lines().join('\n').toStdString();
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("scriptor ParentCallback ERROR:")));
    EXPECT_TRUE(errors[0].contains(QStringLiteral("module 'also.missing' not found:")));
}
}
