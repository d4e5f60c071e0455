#pragma once
// What the connection cases share: a message sink, the owner's retry cycle
// driven like an owner's poll timer, a server that never answers, and the
// private MariaDB servers of the test run.

#include "IDatabaseMessage.h"
#include "dbConnectionCycle.h"

#include <QMutex>
#include <QString>
#include <QStringList>

class dbConnection;

class messageRecorder : public IDatabaseMessage
{
public:
    void databaseMessage(const QString& text) override;
    QStringList messages() const;

private:
    mutable QMutex lock;
    QStringList received;
};

// Waits (with the event loop running) until the worker is idle; false after
// a generous watchdog time.
bool waitForIdle(dbConnection& connection);

// One owner cycle: start step, then poll every 20 ms until the connection
// is open or the cycle gives up. Returns the outcome; *starts counts the
// attempts started.
dbConnectionCycle::Outcome runCycle(dbConnection& connection, int* starts);

// A TCP port on 127.0.0.1 that accepts connections (the kernel completes
// them) and never says a word.
class silentServer
{
public:
    silentServer();
    ~silentServer();
    int port() const { return m_port; }
    void close();

private:
    int m_socket = -1;
    int m_port = 0;
};

// The MariaDB servers started for the run (see tools/mariadb-test-server).
namespace mariaDb {
bool available();           // the environment names the servers
QString mainDir();
QString reserveDir();
int port(const QString& dir);
bool start(const QString& dir); // again, on its port; true when it answers
bool stop(const QString& dir);
QString database();
QString user();
QString password();
}
