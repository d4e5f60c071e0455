#include "scriptor.h"
#include "scriptor_p.h"

#include "decodeCaptionString.h"
#include "luaClass.h"
#include "scriptGuards.h"
#include "scriptPath.h"
#include "velk_text.h"
#include "velk_threadCheck.h"

#include <QDebug>
#include <QFileInfo>
#include <QPainter>
#include <QTimer>
#include <cstdlib>

scriptorPrivate::scriptorPrivate(scriptor* owner)
    : lua(velk_scriptGuardLimits())
    , luaState(lua.state())
    , revertiveCallback(luaState)
    , buttonCallback(luaState)
    , databaseCallback(luaState)
    , parentCallback(luaState)
    , timerCallback(luaState)
    , mainFunction(luaState)
    , control(owner)
{
}

void scriptorPrivate::paceAfterCallBack(bool ended)
{
    if (lua.inCall())
        return;
    if (ended || !lua.stoppedAtLimit()) {
        pacing.ended();
        return;
    }
    if (!pacing.stopped(lua.timeLimit(), callbackPacing::clock::now()))
        return;
    lastError = QStringLiteral("scriptor %1 suspended: its callbacks ran longer than %2 ms %3 times in a row")
                    .arg(control->objectName(), QString::number(lua.timeLimit()),
                         QString::number(callbackPacing::stopsToSuspend));
    qDebug().noquote() << lastError;
    scriptRunning = false;
    control->update();
}

// Runs the call whose function and nargs arguments already lie on the stack, asking for one
// result. On failure the result becomes nil and error receives the message; either pointer may be
// null.
bool scriptorPrivate::finishCall(int nargs, luaRef* result, QString* error)
{
    std::string message;
    if (!lua.call(nargs, 1, &message)) {
        if (error)
            *error = velk_fromBytes(message);
        if (result)
            *result = luaRef(luaState);
        return false;
    }
    // Popped even when the caller wants no result, so that nothing stays behind on the stack.
    luaRef first = luaRef::pop(luaState);
    if (result)
        *result = std::move(first);
    return true;
}

// Gives the same outcome as a failed finishCall, from a message already at hand.
void scriptorPrivate::failCall(const std::string& message, luaRef* result, QString* error)
{
    if (error)
        *error = velk_fromBytes(message);
    if (result)
        *result = luaRef(luaState);
}

void scriptorPrivate::writeCallbackError(const char* what, const QString& error)
{
    errors.write(QStringLiteral("scriptor ") + QLatin1String(what) + QStringLiteral(" ERROR:") + error);
}

scriptor::scriptor(QWidget* parent, const char* name, Qt::WindowFlags flags)
    : velk_client_runtime(parent, name, flags)
    , d(std::make_unique<scriptorPrivate>(this))
{
    qDebug().noquote() << QStringLiteral("scriptor:: name\"%1\"").arg(velk_fromBytes(name));
    d->shim = velk_shim_loader::csiShim();
    defaultvalues();

    registerApi();
    luaClass<scriptor>::push(d->luaState, "loader", "scriptor", this);
    lua_setglobal(d->luaState, "velk");
}

// Nothing may enter the Lua state once it is closed: first stop the comms
// deliveries and drop every reference into the state; the state itself
// closes with `d`.
scriptor::~scriptor()
{
    // A push held for room gives up here. This has to come before unreg, which may wait for the
    // comms thread that the push is holding.
    d->revertives.close();
    if (d->shim)
        d->shim->unreg(this, 0, 0);
    // A drain the comms thread posted and nobody ran goes with the control.
    velk_takeOver(this);

    defaultvalues();
    // Panels and popups go now, even if the control goes while one of its
    // controls notifies: nothing of them may call back into a control that
    // is half gone.
    d->notifying = 0;
    deletePanels();
    qDeleteAll(d->timers);
    // qDeleteAll leaves the dead pointers in the container, so they are removed here.
    d->timers.clear();
}

void* scriptor::callback(const void*, int)
{
    return nullptr;
}

int scriptor::workstation()
{
    // Gives 0 when the variable is unset or does not begin with a number.
    return std::atoi(qgetenv("CC_WORKSTATION").constData());
}

void scriptor::cleanup_lib()
{
    deletePanels();
    defaultvalues();
    d->pacing.reset();
}

// Releases only the references; the Lua state stays open. A released callback reads as nil, which
// is how CallbackParent knows to skip it.
void scriptor::defaultvalues()
{
    d->scriptRunning = false;
    d->revertiveCallback.release();
    d->buttonCallback.release();
    d->databaseCallback.release();
    d->parentCallback.release();
    d->timerCallback.release();
    d->mainFunction.release();
}

void scriptor::createCallback(luaRef& slot, const char* name)
{
    lua_State* L = d->luaState;
    slot.release();
    lua_pushstring(L, name);
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (lua_isfunction(L, -1)) {
        slot = luaRef::pop(L);
        qDebug().noquote() << QStringLiteral("createCallback \"%1\" SUCCESS").arg(QLatin1String(name));
    } else {
        lua_pop(L, 1);
        // No fault: a script defines only the callbacks it needs.
        qDebug().noquote() << QStringLiteral("createCallback \"%1\" FAILURE: the script defines no %1, which is not called")
                                  .arg(QLatin1String(name));
    }
}

// Appends to package.path, so the entries already there are searched first. With scriptDir "/a",
// CC_ROOT "/r" and CC_SYSTEM "s" it adds "/a/?.lua", "/r/s/panels/?.lua" and
// "/r/s/windows/lib/?.lua".
void scriptor::extendPackagePath()
{
    lua_State* L = d->luaState;
    const QByteArray root = qgetenv("CC_ROOT") + '/' + qgetenv("CC_SYSTEM");
    const QByteArray extra = ';' + d->scriptDir.toLocal8Bit() + "/?.lua;" + root + "/panels/?.lua;" + root
        + "/windows/lib/?.lua";

    lua_pushliteral(L, "package");
    lua_rawget(L, LUA_GLOBALSINDEX);
    // Scripts can replace this global; anything but a table is left alone.
    if (lua_istable(L, -1)) {
        lua_pushliteral(L, "path");
        lua_rawget(L, -2);
        size_t length = 0;
        const char* current = lua_isstring(L, -1) ? lua_tolstring(L, -1, &length) : "";
        // Copies the text while its string is still on the stack; after the pop Lua may collect
        // it.
        const QByteArray extended = QByteArray(current, int(length)) + extra;
        lua_pop(L, 1);
        lua_pushliteral(L, "path");
        lua_pushlstring(L, extended.constData(), size_t(extended.size()));
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}

// Returns true on failure, with the reason in lastError. False means that Main returned without an
// error or that the script has no Main.
bool scriptor::load()
{
    cleanup_lib();

    // Each script starts from the facility's time budget.
    d->lua.resetTimeLimit();
    const scriptLocation where = velk_findScript(d->scriptName, d->path);
    if (!where.found) {
        d->lastError = QStringLiteral("lua library \"%1\" can not be found").arg(where.script);
        qDebug().noquote() << d->lastError;
        return true;
    }
    // Set before extendPackagePath, which reads it. Both come before runFile, so that a require at
    // the top of the script already finds its modules.
    d->scriptDir = QFileInfo(where.script).absolutePath();
    d->lua.recover([this] { extendPackagePath(); });

    std::string message;
    if (!d->lua.runFile(where.file.toLocal8Bit().constData(), &message)) {
        const QString error = velk_fromBytes(message);
        d->lastError = QStringLiteral("scriptor Err:\"%1\" in \"%2\"").arg(error, where.file);
        qDebug().noquote() << d->lastError;
        return true;
    }

    // The lookup has to follow runFile, because running the file is what defines these globals.
    d->lua.recover([this] {
        createCallback(d->revertiveCallback, "RevertiveCallback");
        createCallback(d->buttonCallback, "ButtonCallback");
        createCallback(d->databaseCallback, "DatabaseCallback");
        createCallback(d->parentCallback, "ParentCallback");
        createCallback(d->timerCallback, "TimerCallback");
        createCallback(d->mainFunction, "Main");
    });
    if (!d->mainFunction)
        return false;

    qDebug().noquote() << QStringLiteral("scriptor::load  Main call constructor");
    const QByteArray directory = velk_scriptMainDirectory(where.script).toLocal8Bit();
    QString error;
    // Main receives the folder, which is empty for the current directory, and the handle as a Lua
    // number.
    if (!d->call(d->mainFunction, nullptr, &error, directory.toStdString(), double(handle()))) {
        d->lastError = QStringLiteral("scriptor Main ERROR:%1").arg(error);
        qDebug().noquote() << d->lastError;
        return true;
    }
    return false;
}

// An invalid caption gives an empty table rather than nil, so the result can be indexed either
// way.
luaRef scriptor::DecodeCaptionStringToLuaTable(const decodeCaptionString& caption)
{
    luaRef table = luaRef::newTable(d->luaState);
    if (!caption.valid)
        return table;
    table.set("command", caption.command);
    table.set("value", caption.value);
    luaRef sub = luaRef::newTable(d->luaState);
    // Both references name the same Lua table, so the entries written to sub below also appear in
    // table.sub.
    table.set("sub", sub);
    table.set("subs", caption.subs);
    // Lua arrays start at 1: with subs = 2, caption.sub[0] and caption.sub[1] go to keys 1 and 2.
    for (int i = 0; i < caption.subs; ++i)
        sub.set(i + 1, std::string(caption.sub[i]));
    return table;
}

// Gives nil when the script has no ParentCallback or its argument table could not be built.
luaRef scriptor::CallbackParent(const decodeCaptionString& caption)
{
    if (!d->parentCallback)
        return luaRef(d->luaState);
    luaRef table(d->luaState);
    if (!d->buildArguments("ParentCallback", [&] { table = DecodeCaptionStringToLuaTable(caption); }))
        return luaRef(d->luaState);
    return d->callBack("ParentCallback", d->parentCallback, table);
}

void scriptor::paintEvent(QPaintEvent* event)
{
    if (d->scriptRunning) {
        velk_client_runtime::paintEvent(event);
        return;
    }
    // The placeholder is stored, not just drawn, so it stays until another message replaces it.
    if (d->lastError.isEmpty())
        d->lastError = QStringLiteral("No Lua Script Set");
    QPainter painter(this);
    // The sparse pattern paints only its dots, so the background shows through behind the text.
    painter.fillRect(rect(), QBrush(Qt::darkBlue, Qt::Dense7Pattern));
    painter.setPen(QPen(Qt::black, 0, Qt::SolidLine));
    // The y value 15 is the baseline of the text, not its top edge, which leaves room for the
    // letters above it.
    painter.drawText(5, 15, d->lastError);
}
