#pragma once
// One database a connection worker may use: the owner's settings for it.

#include <QString>

struct dbConnectionSettings
{
    bool enabled = false;
    QString driver;       // as configured; legacy Qt 3 names are accepted
    QString databaseName; // for SQLite the file, for ODBC the data source
    QString userName;
    QString password;
    QString hostName;     // "host" or "host:port"

    // Seconds a server driver waits for a connection to be made, and then
    // for each answer on it; 0 leaves the driver's own, which may be never.
    // So a main server that accepts but never answers fails over within
    // seconds. A log query that runs longer than readTimeout fails.
    int connectTimeout = 5;
    int readTimeout = 30;

    // Whether a connection made with `other` is one made with these.
    bool operator==(const dbConnectionSettings& other) const
    {
        return enabled == other.enabled && driver == other.driver && databaseName == other.databaseName
            && userName == other.userName && password == other.password && hostName == other.hostName
            && connectTimeout == other.connectTimeout && readTimeout == other.readTimeout;
    }
    bool operator!=(const dbConnectionSettings& other) const { return !(*this == other); }
};
