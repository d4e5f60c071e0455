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
};
