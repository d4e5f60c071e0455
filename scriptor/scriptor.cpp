#include "scriptor.h"

#include "decodeCaptionString.h"
#include "scriptPath.h"
#include "luaClass.h"
#include "luaErrors.h"

#include <QDebug>
#include <QFileInfo>
#include <QPainter>
#include <QTimer>
#include <cstdlib>

scriptor::scriptor(QWidget* parent, const char* name, Qt::WindowFlags flags)
    : velk_client_runtime(parent, name, flags)
{
    qDebug().noquote() << QStringLiteral("scriptor:: name\"%1\"").arg(QString::fromLatin1(name));
    shim = velk_shim_loader::csiShim();
    defaultvalues();

    luaState = luaL_newstate();
    luaL_openlibs(luaState);
    registerApi();
    luaClass<scriptor>::push(luaState, "loader", "scriptor", this);
    lua_setglobal(luaState, "velk");
}

// Nothing may enter the Lua state once it is closed: first stop the comms
// deliveries and drop every reference into the state, then close it.
scriptor::~scriptor()
{
    revertives.close();
    if (shim)
        shim->unreg(this, 0, 0);

    defaultvalues();
    deletePanels();
    qDeleteAll(timers);
    timers.clear();

    lua_close(luaState);
    luaState = nullptr;
}

void* scriptor::callback(const void*, int)
{
    return nullptr;
}

int scriptor::workstation()
{
    return std::atoi(qgetenv("CC_WORKSTATION").constData());
}

void scriptor::deletePanels()
{
    const QHash<QString, QWidget*> doomed = panels;
    panels.clear();
    qDeleteAll(doomed);
}

void scriptor::cleanup_lib()
{
    deletePanels();
    defaultvalues();
}

void scriptor::defaultvalues()
{
    scriptRunning = false;
    revertiveCallback.reset();
    buttonCallback.reset();
    databaseCallback.reset();
    parentCallback.reset();
    timerCallback.reset();
    mainFunction.reset();
}

void scriptor::createCallback(std::unique_ptr<luaRef>& slot, const char* name)
{
    slot.reset();
    lua_pushstring(luaState, name);
    lua_rawget(luaState, LUA_GLOBALSINDEX);
    if (lua_isfunction(luaState, -1)) {
        slot = std::make_unique<luaRef>(luaRef::pop(luaState));
        qDebug().noquote() << QStringLiteral("createCallback \"%1\" SUCCESS").arg(QLatin1String(name));
    } else {
        lua_pop(luaState, 1);
        qDebug().noquote() << QStringLiteral("createCallback \"%1\" FAILURE").arg(QLatin1String(name));
    }
}

void scriptor::extendPackagePath()
{
    const QByteArray root = qgetenv("CC_ROOT") + '/' + qgetenv("CC_SYSTEM");
    const QByteArray extra = ';' + scriptDir.toLocal8Bit() + "/?.lua;" + root + "/panels/?.lua;" + root
        + "/windows/lib/?.lua";

    lua_pushliteral(luaState, "package");
    lua_rawget(luaState, LUA_GLOBALSINDEX);
    if (lua_istable(luaState, -1)) {
        lua_pushliteral(luaState, "path");
        lua_rawget(luaState, -2);
        size_t length = 0;
        const char* current = lua_isstring(luaState, -1) ? lua_tolstring(luaState, -1, &length) : "";
        const QByteArray extended = QByteArray(current, int(length)) + extra;
        lua_pop(luaState, 1);
        lua_pushliteral(luaState, "path");
        lua_pushlstring(luaState, extended.constData(), size_t(extended.size()));
        lua_rawset(luaState, -3);
    }
    lua_pop(luaState, 1);
}

bool scriptor::load()
{
    cleanup_lib();

    const scriptLocation where = velk_findScript(scriptName, path);
    if (!where.found) {
        lastError = QStringLiteral("lua library \"%1\" can not be found").arg(where.script);
        qDebug().noquote() << lastError;
        return true;
    }
    scriptDir = QFileInfo(where.script).absolutePath();
    extendPackagePath();

    const int top = lua_gettop(luaState);
    const QByteArray file = where.file.toLocal8Bit();
    if (luaL_loadfile(luaState, file.constData()) || lua_pcall(luaState, 0, LUA_MULTRET, 0)) {
        lastError = QStringLiteral("scriptor Err:\"%1\" in \"%2\"").arg(velk_luaErrorText(luaState, -1), where.file);
        qDebug().noquote() << lastError;
        lua_settop(luaState, top);
        return true;
    }
    lua_settop(luaState, top);

    createCallback(revertiveCallback, "RevertiveCallback");
    createCallback(buttonCallback, "ButtonCallback");
    createCallback(databaseCallback, "DatabaseCallback");
    createCallback(parentCallback, "ParentCallback");
    createCallback(timerCallback, "TimerCallback");
    createCallback(mainFunction, "Main");
    if (!mainFunction)
        return false;

    qDebug().noquote() << QStringLiteral("scriptor::load  Main call constructor");
    const QByteArray directory = velk_scriptMainDirectory(where.script).toLocal8Bit();
    mainFunction->push();
    lua_pushlstring(luaState, directory.constData(), size_t(directory.size()));
    lua_pushnumber(luaState, lua_Number(handle()));
    if (lua_pcall(luaState, 2, 1, 0)) {
        lastError = QStringLiteral("scriptor Main ERROR:%1").arg(velk_luaErrorText(luaState, -1));
        qDebug().noquote() << lastError;
        lua_settop(luaState, top);
        return true;
    }
    lua_settop(luaState, top);
    return false;
}

luaRef scriptor::DecodeCaptionStringToLuaTable(const decodeCaptionString& caption)
{
    luaRef table = luaRef::newTable(luaState);
    if (!caption.valid)
        return table;
    table.set("command", caption.command);
    table.set("value", caption.value);
    luaRef sub = luaRef::newTable(luaState);
    table.set("sub", sub);
    table.set("subs", caption.subs);
    for (int i = 0; i < caption.subs; ++i)
        sub.set(i + 1, std::string(caption.sub[i]));
    return table;
}

luaRef scriptor::CallbackParent(const decodeCaptionString& caption)
{
    if (!parentCallback)
        return luaRef();
    const luaRef table = DecodeCaptionStringToLuaTable(caption);
    const int top = lua_gettop(luaState);
    parentCallback->push();
    table.push();
    if (lua_pcall(luaState, 1, 1, 0)) {
        qDebug().noquote() << QStringLiteral("scriptor ParentCallback ERROR:%1").arg(velk_luaErrorText(luaState, -1));
        lua_settop(luaState, top);
        return luaRef();
    }
    return luaRef::pop(luaState);
}

void scriptor::paintEvent(QPaintEvent* event)
{
    if (scriptRunning) {
        velk_client_runtime::paintEvent(event);
        return;
    }
    if (lastError.isEmpty())
        lastError = QStringLiteral("No Lua Script Set");
    QPainter painter(this);
    painter.fillRect(rect(), QBrush(Qt::darkBlue, Qt::Dense7Pattern));
    painter.setPen(QPen(Qt::black, 0, Qt::SolidLine));
    painter.drawText(5, 15, lastError);
}
