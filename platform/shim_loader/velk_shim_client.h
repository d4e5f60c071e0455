#pragma once
// The process-wide comms client over the simulated facility. Commands and
// injected changes alter the device state under one lock and queue the change
// for the comms thread in the same step, so callbacks see changes in the order
// they happened. A producer waits for room in that queue before it takes the
// facility lock, which the comms thread's callbacks need for name lookups.
//
// Option and flag arguments carry nothing for the simulation: they are only
// written down with the rest of the last command and registration.
// Setting a value it already has is still a change: a real router reports
// every take, so every command and injection is reported.

#include "velk_shim_delivery.h"
#include "velk_shim_facility.h"
#include "velk_shim_loader.h"
#include "velk_shim_lock.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

class velk_shim_client : public velk_dll_client_shim
{
public:
    static velk_shim_client* instance();

    // ccClient
    void routerCrosspoint(int device, int source, int destination, const char* text, bool flag) override;
    void infoWrite(int device, int index, const char* text, bool flag) override;
    void gpiSwitch(int device, int index, bool state, bool flag) override;
    bool databaseName(int device, int index, int database, std::string& name) override;
    int databaseIndex(int device, int database, const char* name) override;
    bool databaseModify(int device, int index, int database, const char* text, bool flag, bool notify) override;

    // velk_dll_client_shim
    bool reg(IccClientCallback* callback, int device, int first, int last, int option) override;
    void unreg(IccClientCallback* callback, int device, int option) override;
    void routerPoll(int device, int first, int last, bool flag) override;
    void infoPoll(int device, int first, int last, bool flag) override;
    void gpiPoll(int device, int first, int last, bool flag) override;

    // The same changes, named after the operation that asks for them.
    void setRoute(const char* operation, int device, int destination, int source);
    void setInfo(const char* operation, int device, int index, const char* text);
    void setGpi(const char* operation, int device, int index, bool state);
    bool setName(const char* operation, int device, int database, int index, const char* name, bool notify);

    // The last command and registration as given, one line each.
    std::string lastCommand();
    std::string lastRegistration();

    void flush() { m_delivery.flush(); }
    void reset();
    void stop() { m_delivery.stop(); }

private:
    velk_shim_client() = default;

    void poll(velk_shim_change::Kind kind, const char* operation, int device, int first, int last);
    void record(std::string& slot, const std::string& line);

    velk_shim_lock m_lock;  // the facility; taken before the delivery queue's lock
    velk_shim_facility m_facility;
    // Moves on, under m_lock, whenever a name may have changed (a new name, the
    // facility read again), so that a name a thread kept is known current.
    // A cache line of its own: the comms thread reads it for every change, a
    // producer writes the lock beside it for every change.
    struct alignas(64) revision
    {
        std::atomic<uint64_t> value{0};
    };
    revision m_namesRevision;
    velk_shim_delivery m_delivery;

    std::mutex m_recordLock;
    std::string m_lastCommand;
    std::string m_lastRegistration;
};
