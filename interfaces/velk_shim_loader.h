#pragma once
// The facility's comms client: registrations, polls and commands for routers,
// information drivers, GPI units and their name databases.

#include <functional>
#include <string>

namespace cc {
enum redundancyState { redundancyUnknown = 0, redundancyActive = 1, redundancyStandby = 2 };
}

// Callback interface of the comms client. The slot order is fixed; every slot
// has an empty default. There is deliberately no virtual destructor: the client
// never owns a callback.
class IccClientCallback
{
public:
    virtual void cccConnected() {}
    virtual void cccDisconnected() {}
    virtual void cccInfoRevertive(int /*device*/, int /*index*/, const char* /*text*/) {}
    virtual void cccRtrRevertive(int /*device*/, int /*index*/, int /*source*/) {}
    virtual void cccGpiRevertive(int /*device*/, int /*index*/, bool /*state*/) {}
    virtual void cccDatabaseChange(int /*device*/, int /*index*/, int /*database*/) {}
    virtual void cccDeviceMode(int /*device*/, int /*number*/, cc::redundancyState /*state*/) {}
    virtual void cccDeviceMessage(int /*device*/, int /*number*/, const char* /*text*/, int /*code*/) {}
    virtual void cccPollError(int /*device*/, int /*number*/) {}
    virtual void cccSerialNumberError(int /*device*/, int /*number*/) {}
    virtual void cccConfigChangeMessage(const char* /*text*/) {}

protected:
    ~IccClientCallback() = default;
};

// Commands and name lookups.
class ccClient
{
public:
    virtual ~ccClient() = default;

    // Router: route source a to destination b.
    virtual void routerCrosspoint(int device, int source, int destination, const char* text, bool flag) = 0;
    virtual void infoWrite(int device, int index, const char* text, bool flag) = 0;
    // GPI: set output `index` of the unit to `state`.
    virtual void gpiSwitch(int device, int index, bool state, bool flag) = 0;

    virtual bool databaseName(int device, int index, int database, std::string& name) = 0;
    virtual int databaseIndex(int device, int database, const char* name) = 0;
    virtual bool databaseModify(int device, int index, int database, const char* text, bool flag, bool notify) = 0;
};

// Registrations and polls, on top of the commands.
class velk_dll_client_shim : public ccClient
{
public:
    virtual bool reg(IccClientCallback* callback, int device, int first, int last, int option) = 0;
    // device 0 removes every registration of the callback and returns only when
    // no call into it is in progress; no call follows.
    virtual void unreg(IccClientCallback* callback, int device, int option) = 0;

    virtual void routerPoll(int device, int first, int last, bool flag) = 0;
    virtual void infoPoll(int device, int first, int last, bool flag) = 0;
    virtual void gpiPoll(int device, int first, int last, bool flag) = 0;
};

namespace velk_shim_loader {
// The process-wide client. Never freed by a caller.
velk_dll_client_shim* csiShim();

// Back-pressure from a callback. A callback that hands changes to its own
// thread may hold the comms thread until that thread has taken some. It must
// not hold it while another thread waits for the comms thread (a flush, a
// reset, unreg of device 0): that thread may be the very one it waits for.
// True while some thread waits for the comms thread.
bool commsAwaited();
// `wake` runs, on the thread that starts waiting, each time a wait for the
// comms thread begins; a held callback wakes up and reads commsAwaited().
// Remove a listener before what it wakes is gone.
int addCommsWaitListener(std::function<void()> wake);
void removeCommsWaitListener(int id);
}
