// Script timers, the debug print and notifications to the host.
#include "scriptor.h"
#include "scriptor_p.h"
#include "velk_text.h"

#include <QDebug>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

void scriptor::TimerStart(int number, int intervalMs)
{
    TimerStop(number);
    auto* timer = new QTimer(this);
    timer->setObjectName(QString::number(number));
    d->timers.insert(number, timer);
    connect(timer, &QTimer::timeout, this, &scriptor::timeout);
    timer->start(intervalMs);
}

void scriptor::TimerStop(int number)
{
    QTimer* timer = d->timers.take(number);
    if (!timer)
        return;
    // It may be the timer whose timeout is running right now.
    timer->stop();
    timer->disconnect(this);
    timer->deleteLater();
}

void scriptor::timeout()
{
    // A tick while the control rests after a stop is left out, as a tick
    // is on a busy thread.
    if (!d->timerCallback || !sender() || !d->mayCallBack())
        return;
    const int number = std::atoi(velk_toBytes(sender()->objectName()).constData());
    d->callBack("TimerCallback", d->timerCallback, number);
}

namespace {
// Lua's tostring of the value at `index`; empty when it raises an error.
// The script called debug, so this runs inside the control's call into the
// script and calls Lua directly.
QByteArray luaToString(lua_State* L, int index)
{
    index = index < 0 ? lua_gettop(L) + index + 1 : index;
    lua_pushliteral(L, "tostring");
    lua_rawget(L, LUA_GLOBALSINDEX);
    lua_pushvalue(L, index);
    QByteArray text;
    if (lua_pcall(L, 1, 1, 0) == 0 && lua_isstring(L, -1)) {
        size_t length = 0;
        const char* s = lua_tolstring(L, -1, &length);
        text = QByteArray(s, qsizetype(length));
    }
    lua_pop(L, 1);
    return text;
}
}

void scriptor::luaDebug(const std::optional<std::string>& format, luaRef values)
{
    QByteArray text = format ? QByteArray(format->data(), qsizetype(format->size())) : QByteArray();
    if (values.isTable()) {
        // Work on the stack of the Lua thread that called, which is a
        // coroutine's when the script called from one, not on the main one.
        lua_State* L = values.state();
        const int top = lua_gettop(L);
        values.push(L);
        const int table = lua_gettop(L);
        lua_pushnil(L);
        while (lua_next(L, table)) {
            const QByteArray key = luaToString(L, -2);
            const QByteArray value = luaToString(L, -1);
            text.replace('%' + key, value);
            lua_pop(L, 1);
        }
        lua_settop(L, top);
    }
    // A debug line ends at a NUL on its way out: it is written so that what
    // follows is seen.
    text.replace('\0', QByteArrayView("\\0"));
    qDebug().noquote() << QStringLiteral("LUA DEBUG:") + velk_fromBytes(text);
}

void scriptor::hostNotify(const std::string& text)
{
    QString message = velk_fromBytes(text);
    emit notify(message);
}

int scriptor::scriptTimeLimit(luaRef ms)
{
    if (ms.isNil())
        return d->lua.timeLimit();
    if (!ms.convertsToNumber())
        throw std::invalid_argument("scriptTimeLimit: milliseconds expected");
    // On the stack of the Lua thread that called (a coroutine's, maybe).
    lua_State* L = ms.state();
    ms.push(L);
    const double wanted = lua_tonumber(L, -1);
    lua_pop(L, 1);
    if (std::isnan(wanted))
        throw std::invalid_argument("scriptTimeLimit: milliseconds expected");
    return d->lua.setTimeLimit(int(std::clamp(wanted, 1.0, double(d->lua.limits().timeLimitMaxMs))));
}
