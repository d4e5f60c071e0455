#pragma once
// What the connection cases share: a message sink, the owner's retry cycle
// driven like an owner's poll timer, a watch on the GUI thread's timers, a
// server that never answers, and the private MariaDB and PostgreSQL servers of
// the test run.

#include "IDatabaseMessage.h"
#include "dbConnectionCycle.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QObject>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <memory>

class QSqlDatabase;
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

// An owner's use of the worker's open connection, a query that has run on
// it, dropped as the worker says the connection is about to be replaced.
// Counts the notices and whether each came before the attempt began, with
// the old connection still in the registry.
class connectionOwner
{
public:
    explicit connectionOwner(dbConnection& connection);
    bool ranQuery() const { return m_ranQuery; }
    bool holdsQuery() const { return bool(m_query); }
    int told() const { return m_told; }
    bool toldFirst() const { return m_toldFirst; }

private:
    QObject m_context;
    std::unique_ptr<QSqlQuery> m_query;
    bool m_ranQuery = false;
    int m_told = 0;
    bool m_toldFirst = true;
};

// A timer of the GUI thread firing every 10 ms while the watch lives: how
// often it fired and the longest time between two firings show whether
// anything blocked the thread. Bounds on them are generous by intent.
class guiTimerWatch
{
public:
    guiTimerWatch();
    int ticks() const { return m_ticks; }
    qint64 longestGapMs() const;

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
    int m_ticks = 0;
};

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
// SIGSTOP, SIGCONT and SIGKILL to the server's process.
bool pause(const QString& dir);
bool resume(const QString& dir);
bool kill(const QString& dir);
QString database();
QString user();
QString password();
// `connection` set for the server in `dir`: its host, port, database, user and password.
void aimAt(QSqlDatabase& connection, const QString& dir);
}

// The PostgreSQL servers started for the run (see tools/postgres-test-server),
// as above. Their databases are database(), whose collation is "C", and
// icuDatabase(), with an ICU collation. pause, resume and kill signal the
// server and every process it started.
namespace postgres {
bool available();
QString mainDir();
QString reserveDir();
int port(const QString& dir);
bool start(const QString& dir);
bool stop(const QString& dir);
bool pause(const QString& dir);
bool resume(const QString& dir);
bool kill(const QString& dir);
QString database();
QString icuDatabase();
QString user();
QString password();
void aimAt(QSqlDatabase& connection, const QString& dir, const QString& name = database());
}
