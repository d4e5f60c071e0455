#pragma once
// Where the networked facility's broker is and how this process logs in.
//
// VELK_BROKER names the broker as "host" or "host:port" (port 1883 when left
// out); when it is unset or empty the comms client is the embedded simulation.
// VELK_BROKER_LOGIN names the login file: lines "user=NAME" and
// "password=SECRET", readable by its owner only, and "ca=FILE", the facility's
// certificate authority that the broker's certificate must be signed by (a
// relative FILE is taken from the login file's folder). "tls=off" in place of
// "ca=" connects without TLS, which only a broker on loopback should allow.
// The facility service's login file may name its workstation list with
// "workstations=FILE". The password is never written anywhere else.

#include <QString>
#include <string>

struct velk_shim_broker
{
    std::string host;
    int port = 1883;
    std::string user;
    std::string password;
    std::string caFile;        // checked against; empty only when plain
    bool plain = false;        // tls=off: no TLS
    std::string workstations;  // the service's workstation list; may be empty

    QString address() const { return QStringLiteral("%1:%2").arg(QString::fromStdString(host)).arg(port); }

    // Whether VELK_BROKER names a broker.
    static bool named();
    // Reads VELK_BROKER and the login file of VELK_BROKER_LOGIN into *broker;
    // returns what is wrong, or empty.
    static QString fromEnvironment(velk_shim_broker* broker);
    // "host" or "host:port".
    static QString readAddress(const QString& text, velk_shim_broker* broker);
    static QString readLogin(const QString& file, velk_shim_broker* broker);
};
