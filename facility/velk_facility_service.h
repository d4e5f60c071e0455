#pragma once
// The facility service on the broker: logs in as the facility, applies the
// workstations' commands to the device state and publishes every change
// retained (velk_shim_wire.h). After each (re)connection it publishes the
// whole state again, so a broker that restarted without it has it back, and
// clients that reconnect read it from there.
//
// Thread contract: everything runs on the session's network thread, except
// start(), stop() and the drivers' reports (velk_facility_state.h).

#include "velk_facility_state.h"
#include "velk_shim_broker.h"
#include "velk_shim_mqtt.h"

#include <QString>
#include <atomic>
#include <map>
#include <string>

class velk_facility_service
{
public:
    // The service's login name: the broker's access list lets it alone publish state.
    static const char* const login;

    explicit velk_facility_service(const velk_shim_broker& broker);
    ~velk_facility_service();

    velk_facility_state& state() { return m_state; }

    bool start(QString* problem);
    void stop();
    // The broker refused the login: the service cannot work.
    bool refused() const { return m_refused; }

private:
    void connected();
    void message(const std::string& topic, const std::string& payload);

    velk_facility_state m_state;
    std::map<std::string, uint64_t> m_lastCommand;  // per login and client: the number of its last command applied
    std::atomic<bool> m_refused{false};
    bool m_lostLineWritten = false;
    velk_shim_mqtt m_mqtt;  // last: its thread ends before the rest goes
};
