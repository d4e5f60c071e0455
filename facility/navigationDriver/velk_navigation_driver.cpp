/*
 * Decides which commands for the navigation device go through, and keeps track of which
 * workstations are claimed. command() runs before a change is applied: it checks the login, hands
 * an accepted request to the handler and logs it if the workstation is unclaimed. changed() runs
 * after a change is applied and updates the claims that command() consults for later requests.
 */
#include "velk_navigation_driver.h"

#include "navigationRequest.h"
#include "velk_cachedData.h"
#include "velk_codes.h"
#include "velk_text.h"

#include <QDebug>

velk_navigation_driver::velk_navigation_driver()
    : velk_navigation_driver(velk_workstation_logins())
{
}

velk_navigation_driver::velk_navigation_driver(const velk_workstation_logins& logins)
    : m_logins(logins)
{
    // The instances are read at the first lookup: here, on the thread that
    // builds the service, before any other thread looks.
    QString type;
    velk_instance_lookup::lookupType(QString(), type);
}

std::vector<int> velk_navigation_driver::devices() const
{
    return {NavigationDevice};
}

bool velk_navigation_driver::command(const velk_shim_wire::Command& command)
{
    const velk_shim_wire::Item& item = command.item;
    if (item.device != NavigationDevice)
        return false;
    const bool request = item.kind == velk_shim_wire::Info;
    // The item's index doubles as the workstation number. A GPI command is checked whichever way
    // it switches, so a login that may not claim an index may not release it either.
    if ((request || item.kind == velk_shim_wire::Gpi) && !m_logins.mayActFor(command.user, item.index)) {
        const QString what = request ? QStringLiteral("navigation request \"%1\"").arg(velk_fromBytes(command.text))
                                     : QStringLiteral("claim");
        qDebug().noquote() << QStringLiteral("velk-facility: %1 may not act for workstation %2; its %3 is refused")
                                  .arg(QString::fromStdString(command.user), QString::number(item.index), what);
        // Taking the command over keeps the service from applying it, so m_claimed stays as it
        // was.
        return true;
    }
    // The handler is optional, and calling an empty std::function would throw.
    if (request && m_requested)
        m_requested(item.index, command.user, command.text);
    if (request && !m_claimed.count(item.index))
        qDebug().noquote() << unservedLine(item.index, velk_fromBytes(command.text));
    // False even for an unclaimed workstation: the line above is only a notice, and the service
    // still applies the request.
    return false;
}

void velk_navigation_driver::changed(const velk_shim_change& change)
{
    if (change.device != NavigationDevice || change.kind != velk_shim_change::Gpi)
        return;
    // Being a set, m_claimed takes a repeated "on" or an "off" without a claim with no effect.
    if (change.value)
        m_claimed.insert(change.index);
    else
        m_claimed.erase(change.index);
}

QString velk_navigation_driver::unservedLine(int workstation, const QString& request)
{
    const velk_navigationRequest read = velk_navigationRequestFor(request);
    const QString what = read.panel.isEmpty()
        ? read.problem
        : QStringLiteral("\"%1\" opens \"%2\" nowhere").arg(request, read.panel);
    return QStringLiteral("velk-facility: no panel host serves workstation %1; %2").arg(QString::number(workstation), what);
}
