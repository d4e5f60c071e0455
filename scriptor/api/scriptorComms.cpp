// Device communications: registrations, polls, commands and name lookups
// through the comms client, and the changes it reports back to the script.
#include "scriptor.h"
#include "scriptor_p.h"
#include "velk_text.h"
#include "velk_threadCheck.h"

#include <QDebug>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <lua.hpp>

namespace {
// How long one pass of the event loop spends on queued changes before the
// panel gets its turn again.
constexpr qint64 drainSliceNs = 16 * 1000 * 1000;

// Written for every change: straight to the message handler, without a
// stream per line.
void writeDebugLine(const QString& line)
{
    static const QMessageLogContext context(nullptr, 0, nullptr, "default");
    qt_message_output(QtDebugMsg, context, line);
}
}

void scriptor::doreg(int device, int first, int last, luaRef flag)
{
    if (device == 0) {
        qDebug().noquote() << QStringLiteral("scriptor: doreg(): Not registering anything with zero device number");
        return;
    }
    const bool option = flag.isBoolean() && flag.toBoolean();
    d->revertives.unmute(device);
    d->shim->reg(this, device, first, last, option ? 1 : 0);
}

// Once this returns, nothing of the device reaches the script: not what is
// queued, and not what the comms client is delivering right now.
void scriptor::unreg(int device)
{
    d->revertives.mute(device);
    d->shim->unreg(this, device, 0);
}

void scriptor::RP(int device, int first, int last)
{
    d->shim->routerPoll(device, first, last, false);
}

void scriptor::IP(int device, int first, int last)
{
    d->shim->infoPoll(device, first, last, false);
}

void scriptor::GP(int device, int first, int last)
{
    d->shim->gpiPoll(device, first, last, false);
}

void scriptor::RC(int device, int source, int destination, luaRef text, luaRef flag)
{
    const std::string label = text.isString() ? text.toString() : std::string();
    d->shim->routerCrosspoint(device, source, destination, label.c_str(), flag.isBoolean() && flag.toBoolean());
}

std::string scriptor::RN(int device, int database, int index)
{
    std::string name;
    d->shim->databaseName(device, index, database, name);
    return name;
}

int scriptor::RI(int device, int database, const char* name)
{
    return d->shim->databaseIndex(device, database, name ? name : "");
}

void scriptor::RM(int device, int database, int index, const char* text, bool flag)
{
    d->shim->databaseModify(device, index, database, text ? text : "", flag, true);
}

void scriptor::IW(int device, const char* text, int index, bool flag)
{
    if (!text) {
        qDebug().noquote() << QStringLiteral("no info (null value)");
        return;
    }
    d->shim->infoWrite(device, index, text, flag);
}

void scriptor::GS(int device, bool gpi, int state, bool flag)
{
    d->shim->gpiSwitch(device, gpi ? 1 : 0, state != 0, flag);
}

// The comms client calls these on its own thread: build the record there and
// hand it to the control's thread.

void scriptor::cccRtrRevertive(int device, int index, int source)
{
    if (d->revertives.isClosed())
        return;
    CB_REVERTIVE change;
    change.device = device;
    change.index = index;
    change.info = source;
    d->shim->databaseName(device, source, 0, change.sinfo);
    change.type = KindRouter;
    handOver(std::move(change));
}

void scriptor::cccInfoRevertive(int device, int index, const char* text)
{
    CB_REVERTIVE change;
    change.device = device;
    change.index = index;
    change.sinfo = text ? text : "";
    change.type = KindInfoDriver;
    handOver(std::move(change));
}

void scriptor::cccGpiRevertive(int device, int index, bool state)
{
    CB_REVERTIVE change;
    change.device = device;
    change.index = index;
    change.info = state ? 1 : 0;
    change.type = KindGpi;
    handOver(std::move(change));
}

void scriptor::cccDatabaseChange(int device, int index, int database)
{
    if (d->revertives.isClosed())
        return;
    CB_REVERTIVE change;
    change.device = device;
    change.database = database;
    change.index = index;
    d->shim->databaseName(device, index, database, change.sinfo);
    change.type = KindDatabase;
    handOver(std::move(change));
}

// Holds the comms thread while the queue is full (back-pressure); a change
// handed over on the control's own thread never waits for itself.
void scriptor::handOver(CB_REVERTIVE&& change)
{
    bool wake = false;
    const bool mayWait = QThread::currentThread() != thread();
    if (d->revertives.push(std::move(change), &wake, mayWait) && wake)
        postDrain();
}

namespace {
QEvent::Type drainEventType()
{
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}
}

// The drain is posted as an event made here, so that the thread checks see
// it handed over whole (velk_threadCheck.h); the control takes it over when
// it runs the drain, or when it goes with the drain still queued.
void scriptor::postDrain()
{
    auto* event = new QEvent(drainEventType());
    velk_handOver(this);
    velk_handOver(event);
    QCoreApplication::postEvent(this, event);
}

void scriptor::customEvent(QEvent* event)
{
    velk_takeOver(this);
    if (event->type() != drainEventType()) {
        velk_client_runtime::customEvent(event);
        return;
    }
    drainRevertives();
}

// One slice per pass of the event loop: the changes queued when it began, for
// at most drainSliceNs, then the rest of the panel gets its turn and the next
// pass goes on, so that no burst and no script that answers every change with
// a new command can freeze the panel. Changes are taken a few at a time; one
// whose device the script unregisters meanwhile is not delivered. A drain is
// never nested: changes stay in arrival order even if a callback runs an
// event loop.
// While the control rests after a stop (callbackPacing.h), the changes wait:
// the ones taken already in takenRevertives, the rest in the queue, and the
// drain goes on when the rest is over.
void scriptor::drainRevertives()
{
    if (d->draining)
        return;
    if (d->pacing.resting(callbackPacing::clock::now())) {
        drainAfterRest();
        return;
    }
    d->draining = true;
    QElapsedTimer slice;
    slice.start();
    std::size_t batch = d->revertives.size();
    std::vector<CB_REVERTIVE>& taken = d->takenRevertives;
    bool held = d->heldFrom < taken.size();
    while (held || batch > 0) {
        if (!held) {
            const std::size_t count = d->revertives.takeSome(&taken, std::min<std::size_t>(batch, 16));
            if (count == 0)
                break;
            batch -= count;
            d->heldFrom = 0;
        }
        d->heldFrom = CallRevertiveCallbacks(taken, d->heldFrom);
        held = d->heldFrom < taken.size();
        if (held || slice.nsecsElapsed() >= drainSliceNs)
            break;
    }
    d->draining = false;
    if (held) {
        drainAfterRest();
        return;
    }
    taken.clear();
    d->heldFrom = 0;
    if (d->revertives.endBatch())
        postDrain();
}

void scriptor::drainAfterRest()
{
    if (d->heldDrainDue)
        return;
    d->heldDrainDue = true;
    const auto left = d->pacing.restUntil() - callbackPacing::clock::now();
    const qint64 ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    QTimer::singleShot(std::max<qint64>(ms, 0), this, [this] {
        d->heldDrainDue = false;
        drainRevertives();
    });
}

// Each change of `changes` that is still to be delivered, in order, with its
// debug line and its callback; the table is built on the Lua stack, presized
// for its six fields.
std::size_t scriptor::CallRevertiveCallbacks(const std::vector<CB_REVERTIVE>& changes, std::size_t from)
{
    static const QString line = QStringLiteral("scriptor::CallRevertiveCallback");
    lua_State* L = d->luaState;

    // This runs for every change. Building and calling run in a protected
    // frame (with room on its stack for the table), so that a Lua error
    // outside the script's own call (a script's __gc failing in a collection
    // step) ends this change's call, not the host; an error of the script's
    // call ends it the same way and is written as the same line. The changes
    // share one frame until one of them fails; the next goes on in a new one.
    std::size_t next = from;
    while (next < changes.size()) {
        std::string failure;
        if (d->lua.recover(
                [&] {
                    for (; next < changes.size(); ++next) {
                        const CB_REVERTIVE& change = changes[next];
                        if (d->revertives.droppedSinceTaken(change.device) || d->pacing.suspended())
                            continue;
                        writeDebugLine(line);
                        const bool isDatabase = change.type == KindDatabase;
                        const luaRef& function = isDatabase ? d->databaseCallback : d->revertiveCallback;
                        if (!function)
                            continue;
                        function.push(L);
                        lua_createtable(L, 0, 6);
                        lua_pushliteral(L, "device");
                        lua_pushinteger(L, change.device);
                        lua_rawset(L, -3);
                        lua_pushliteral(L, "index");
                        lua_pushinteger(L, change.index);
                        lua_rawset(L, -3);
                        lua_pushliteral(L, "info");
                        lua_pushinteger(L, change.info);
                        lua_rawset(L, -3);
                        lua_pushliteral(L, "sinfo");
                        lua_pushlstring(L, change.sinfo.data(), change.sinfo.size());
                        lua_rawset(L, -3);
                        lua_pushliteral(L, "database");
                        lua_pushinteger(L, change.database);
                        lua_rawset(L, -3);
                        lua_pushliteral(L, "type");
                        lua_pushstring(L, velk_revertiveTypeName(change.type));
                        lua_rawset(L, -3);
                        d->lua.callInRecover(1, 0);
                        d->pacing.ended();
                    }
                },
                &failure))
            break;
        // `next` is the change whose work Lua cut short.
        const bool isDatabase = changes[next].type == KindDatabase;
        d->writeCallbackError(isDatabase ? "DatabaseCallback" : "RevertiveCallback", velk_fromBytes(failure));
        ++next;
        d->paceAfterCallBack(false);
        if (!d->mayCallBack() && !d->pacing.suspended())
            return next;
    }
    return changes.size();
}
