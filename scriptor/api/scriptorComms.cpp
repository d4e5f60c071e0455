// Device communications: registrations, polls, commands and name lookups
// through the comms client, and the changes it reports back to the script.
#include "scriptor.h"
#include "scriptor_p.h"

#include <QDebug>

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

void scriptor::handOver(CB_REVERTIVE&& change)
{
    bool wake = false;
    if (d->revertives.push(std::move(change), &wake) && wake)
        QMetaObject::invokeMethod(this, &scriptor::drainRevertives, Qt::QueuedConnection);
}

// One batch per pass of the event loop, so that a script that answers every
// change with a new command cannot starve the rest of the panel. Changes are
// taken one at a time, so that one the script unregisters meanwhile is not
// delivered. A drain is never nested: changes stay in arrival order even if a
// callback runs an event loop.
void scriptor::drainRevertives()
{
    if (d->draining)
        return;
    d->draining = true;
    std::size_t batch = d->revertives.size();
    CB_REVERTIVE change;
    while (batch-- > 0 && d->revertives.takeFirst(&change))
        CallRevertiveCallback(change, change.type == KindDatabase);
    d->draining = false;
    if (d->revertives.endBatch())
        QMetaObject::invokeMethod(this, &scriptor::drainRevertives, Qt::QueuedConnection);
}

void scriptor::CallRevertiveCallback(const CB_REVERTIVE& change, bool isDatabase)
{
    qDebug().noquote() << QStringLiteral("scriptor::CallRevertiveCallback");
    const luaRef& function = isDatabase ? d->databaseCallback : d->revertiveCallback;
    if (!function)
        return;

    const char* what = isDatabase ? "DatabaseCallback" : "RevertiveCallback";
    luaRef table(d->luaState);
    if (!d->buildArguments(what, [&] {
            table = luaRef::newTable(d->luaState);
            table.set("device", change.device);
            table.set("index", change.index);
            table.set("info", change.info);
            table.set("sinfo", change.sinfo);
            table.set("database", change.database);
            table.set("type", velk_revertiveTypeName(change.type));
        }))
        return;
    d->callBack(what, function, table);
}
