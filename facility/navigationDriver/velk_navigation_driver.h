#pragma once
// The navigation device (998) in the facility service, for the workstations
// that no panel host serves.
//
// A panel host claims its workstation's index: its navigation service
// switches the navigation device's GPI of that index on while it runs, and
// off when it ends (host/hostNavigation). It then opens the panel of every
// request written to the information slot of that index. A request written
// at an index that no host claims would open nothing anywhere: this driver
// reads it as a host would (velk_navigationRequestFor) and says so in one
// line, e.g.
//   velk-facility: no panel host serves workstation 3; "PA RTR_MAIN" opens "instance_adjust" nowhere
//   velk-facility: no panel host serves workstation 3; navigation: no instance "NOWHERE"
// The request is applied all the same: the slot holds what was written, as
// any information slot does, and a client watching it sees it.
//
// Only a login that may act for a workstation (velk_workstation_logins) writes
// a request at its index or claims it; the driver takes over anything else,
// which is then not applied, and says so in one line naming the login:
//   velk-facility: ws2 may not act for workstation 1; its navigation request "PA RTR_MAIN" is refused
// A request it lets through is told, with its login, to the `requested`
// handler (the service publishes it, velk_shim_wire.h's requester topic).
//
// Threads: the service calls command() and changed() one at a time
// (velk_facility_driver.h); the claims are theirs alone.

#include "velk_facility_driver.h"
#include "velk_workstation_logins.h"

#include <QString>
#include <functional>
#include <set>
#include <string>

class velk_navigation_driver : public velk_facility_driver
{
public:
    // Without a list: wsN acts for workstation N.
    velk_navigation_driver();
    explicit velk_navigation_driver(const velk_workstation_logins& logins);

    using requestHandler = std::function<void(int workstation, const std::string& login, const std::string& request)>;
    // Before the service starts.
    void setRequested(requestHandler requested) { m_requested = std::move(requested); }

    std::vector<int> devices() const override;
    bool command(const velk_shim_wire::Command& command) override;
    void changed(const velk_shim_change& change) override;

    // The line for a request written at the index of a workstation that no
    // host claims.
    static QString unservedLine(int workstation, const QString& request);

private:
    velk_workstation_logins m_logins;
    requestHandler m_requested;
    std::set<int> m_claimed; // the workstation indices whose GPI is on
};
