#pragma once
// Where the networked facility's broker is and how this process logs in.
//
// VELK_BROKER names the broker as "host" or "host:port" (port 1883 when left
// out); when it is unset or empty the comms client is the embedded simulation.
// VELK_BROKER_LOGIN names the login file: lines "user=NAME" and
// "password=SECRET", readable by its owner only. The password is never written
// anywhere else.

#include <QString>
#include <string>

struct velk_shim_broker
{
    std::string host;
    int port = 1883;
    std::string user;
    std::string password;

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
