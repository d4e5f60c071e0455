#pragma once
// A control running a script that records what its callbacks receive, driven
// through "return=<Lua expression>" queries.

#include "scriptorFixture.h"
#include "velk_shim_simulation.h"

#include <QApplication>
#include <QCoreApplication>

// Lua: take() returns the record and empties it; every other "return="
// value is evaluated as an expression and answered with tostring of it (or
// "error: " and the message).
inline const QByteArray deviceRecorder =
    "got = {}\n"
    "local function show(t)\n"
    "  return t.type .. ' ' .. t.device .. ' ' .. t.index .. ' ' .. t.info .. ' [' .. t.sinfo .. '] ' .. t.database\n"
    "end\n"
    "function take() local s = table.concat(got, '|') got = {} return s end\n"
    "function RevertiveCallback(t) got[#got + 1] = 'R:' .. show(t) end\n"
    "function DatabaseCallback(t) got[#got + 1] = 'D:' .. show(t) end\n"
    "function ParentCallback(c)\n"
    "  if c.command ~= 'return' then return end\n"
    "  local f, e = loadstring('return ' .. c.value)\n"
    "  if not f then return 'compile: ' .. e end\n"
    "  local ok, r = pcall(f)\n"
    "  if not ok then return 'error: ' .. tostring(r) end\n"
    "  return tostring(r)\n"
    "end\n";

class scriptorDeviceTest : public scriptorTest
{
protected:
    void SetUp() override
    {
        scriptorTest::SetUp();
        velk_shim_simulation::reset();
    }
    void TearDown() override
    {
        scriptorTest::TearDown();
        velk_shim_simulation::reset();
    }

    // Everything the comms client has to deliver, delivered into the scripts.
    static void settle()
    {
        velk_shim_simulation::flush();
        // A drain takes one slice of an event-loop pass, so a long queue (or
        // a slow build) takes several passes.
        for (int pass = 0; pass < 100000; ++pass) {
            QCoreApplication::sendPostedEvents();
            bool queued = false;
            for (QWidget* widget : QApplication::allWidgets()) {
                if (auto* control = qobject_cast<scriptor*>(widget))
                    queued = queued || !scriptorPrivate::get(control)->revertives.isEmpty();
            }
            if (!queued)
                return;
        }
    }
    static QString eval(scriptor* c, const QString& expression) { return send(c, QStringLiteral("return=") + expression); }
    static QString take(scriptor* c)
    {
        settle();
        return eval(c, QStringLiteral("take()"));
    }
};
