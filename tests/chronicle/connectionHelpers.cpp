/*
 * Drives a dbConnection the way its owner would, and controls the local servers it connects to.
 * Recorder objects gather messages, notices and timer gaps while a test runs, and the test reads
 * them afterwards. The server functions work through a control script named by the environment and
 * through files in each server's directory, which are read again at each call. The PostgreSQL half
 * mirrors the MariaDB half, except that its pause, resume and kill go through the script instead
 * of signalling a pid directly.
 */
#include "connectionHelpers.h"

#include "dbConnection.h"
#include "velk_childProcess.h"

#include <QFile>
#include <QSqlDatabase>
#include <QTest>
#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

void messageRecorder::databaseMessage(const QString& text)
{
    // The same mutex guards this append and the copy in messages(), so a message may arrive on one
    // thread while a test reads on another.
    QMutexLocker guard(&lock);
    received.append(text);
}

QStringList messageRecorder::messages() const
{
    // The returned copy is made before guard is destroyed, so the caller gets a snapshot that
    // later messages don't change.
    QMutexLocker guard(&lock);
    return received;
}

bool waitForIdle(dbConnection& connection)
{
    return QTest::qWaitFor([&connection] { return !connection.isRunning(); }, 120000);
}

dbConnectionCycle::Outcome runCycle(dbConnection& connection, int* starts)
{
    dbConnectionCycle cycle(&connection);
    *starts = 0;
    // A start that returns false is not counted, but the loop below still polls: the outcome comes
    // from pollStep() alone.
    if (cycle.startStep())
        ++*starts;
    for (int polls = 0; polls < 6000; ++polls) {
        QTest::qWait(20);
        switch (cycle.pollStep()) {
        case dbConnectionCycle::Open: return dbConnectionCycle::Open;
        case dbConnectionCycle::GiveUp: return dbConnectionCycle::GiveUp;
        case dbConnectionCycle::Retry:
            if (cycle.startStep())
                ++*starts;
            break;
        }
    }
    // As a final result, Retry means that neither Open nor GiveUp came within 6000 polls of 20 ms,
    // about 120 seconds.
    return dbConnectionCycle::Retry;
}

connectionOwner::connectionOwner(dbConnection& connection)
    : m_query(new QSqlQuery(connection.openDatabase()))
{
    m_ranQuery = m_query->exec("SELECT 1");
    // m_context is the receiver, so the connection ends with this object and the captured this is
    // not used after it.
    QObject::connect(&connection, &dbConnection::connectionAboutToBeReplaced, &m_context, [this, &connection] {
        ++m_told;
        // One late notice keeps this false for good. It is also true before any notice has come,
        // so it means something only together with told().
        m_toldFirst = m_toldFirst && QSqlDatabase::contains(connection.connectionName()) && !connection.isRunning();
        // The query holds on to the old connection; Qt warns that a connection is still in use if
        // it is removed while a query on it lives.
        m_query.reset();
    });
}

guiTimerWatch::guiTimerWatch()
{
    m_timer.setInterval(10);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        // restart() returns the time since the last firing and begins the next span in one call,
        // so no time is lost between two spans.
        m_longest = std::max(m_longest, m_since.restart());
        ++m_ticks;
    });
    // The clock has to run before the first firing, which calls restart() on it.
    m_since.start();
    m_timer.start();
}

qint64 guiTimerWatch::longestGapMs() const
{
    // The span still running counts too: with a longest finished gap of 12 ms and the last firing
    // 400 ms ago, the result is 400.
    return std::max(m_longest, m_since.elapsed());
}

silentServer::silentServer()
{
    // SOCK_CLOEXEC keeps programs started meanwhile from inheriting the socket, which would hold
    // the port open after close().
    m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port; getsockname() below finds out which one.
    address.sin_port = 0;
    // On failure port() stays 0, and a socket that was opened is still closed by the destructor.
    // Nothing here calls accept(): connections wait in the listen queue.
    if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(m_socket, 16) != 0)
        return;
    socklen_t length = sizeof address;
    ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
}

silentServer::~silentServer()
{
    close();
}

void silentServer::close()
{
    if (m_socket >= 0)
        ::close(m_socket);
    // The -1 makes a second call harmless, such as the destructor's after an explicit close(). The
    // port number is kept.
    m_socket = -1;
}

namespace mariaDb {
namespace {
bool script(const QStringList& arguments)
{
    return velk_runProgram(qEnvironmentVariable("VELK_MARIADB_SCRIPT"), arguments, 120000) == 0;
}
}

bool available()
{
    // Both servers must have written their port file; a run with only one of them counts as having
    // none.
    return !qEnvironmentVariableIsEmpty("VELK_MARIADB_SCRIPT") && QFile::exists(mainDir() + "/port")
        && QFile::exists(reserveDir() + "/port");
}

QString mainDir() { return qEnvironmentVariable("VELK_MARIADB_MAIN_DIR"); }
QString reserveDir() { return qEnvironmentVariable("VELK_MARIADB_RESERVE_DIR"); }

int port(const QString& dir)
{
    QFile file(dir + "/port");
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // toInt() gives 0 for text that is not a number, so 0 stands for an unreadable port as well as
    // for a missing file.
    return file.readAll().trimmed().toInt();
}

bool start(const QString& dir) { return script({"start", dir}); }
bool stop(const QString& dir) { return script({"stop", dir}); }

namespace {
bool signalServer(const QString& dir, int signal)
{
    QFile file(dir + "/server.pid");
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const pid_t pid = pid_t(file.readAll().trimmed().toLong());
    // The check matters because unreadable text gives 0, and ::kill() with 0 signals the caller's
    // own process group, with -1 nearly every process. True says only that the signal was sent,
    // not that the server has reacted to it.
    return pid > 0 && ::kill(pid, signal) == 0;
}
}

bool pause(const QString& dir) { return signalServer(dir, SIGSTOP); }
bool resume(const QString& dir) { return signalServer(dir, SIGCONT); }
bool kill(const QString& dir) { return signalServer(dir, SIGKILL); }
QString database() { return qEnvironmentVariable("VELK_MARIADB_DATABASE", "velk_test"); }
QString user() { return qEnvironmentVariable("VELK_MARIADB_USER", "velk"); }
QString password() { return qEnvironmentVariable("VELK_MARIADB_PASSWORD", "velk-test"); }

void aimAt(QSqlDatabase& connection, const QString& dir)
{
    // The address is given in numbers because the MariaDB client takes "localhost" to mean its
    // Unix socket and would then ignore the port.
    connection.setHostName("127.0.0.1");
    connection.setPort(port(dir));
    connection.setDatabaseName(database());
    connection.setUserName(user());
    connection.setPassword(password());
}
}

namespace postgres {
namespace {
bool script(const QStringList& arguments)
{
    return velk_runProgram(qEnvironmentVariable("VELK_POSTGRES_SCRIPT"), arguments, 120000) == 0;
}
}

bool available()
{
    return !qEnvironmentVariableIsEmpty("VELK_POSTGRES_SCRIPT") && QFile::exists(mainDir() + "/port")
        && QFile::exists(reserveDir() + "/port");
}

QString mainDir() { return qEnvironmentVariable("VELK_POSTGRES_MAIN_DIR"); }
QString reserveDir() { return qEnvironmentVariable("VELK_POSTGRES_RESERVE_DIR"); }
int port(const QString& dir) { return mariaDb::port(dir); }
bool start(const QString& dir) { return script({"start", dir}); }
bool stop(const QString& dir) { return script({"stop", dir}); }
// PostgreSQL serves each connection from a process of its own, so stopping a single pid would
// leave open sessions answering.
bool pause(const QString& dir) { return script({"pause", dir}); }
bool resume(const QString& dir) { return script({"resume", dir}); }
bool kill(const QString& dir) { return script({"kill", dir}); }
QString database() { return qEnvironmentVariable("VELK_POSTGRES_DATABASE", "velk_test"); }
// With the default name this gives velk_test_icu; a name set in the environment carries over to
// both databases.
QString icuDatabase() { return database() + "_icu"; }
QString user() { return qEnvironmentVariable("VELK_POSTGRES_USER", "velk"); }
QString password() { return qEnvironmentVariable("VELK_POSTGRES_PASSWORD", "velk-test"); }

void aimAt(QSqlDatabase& connection, const QString& dir, const QString& name)
{
    connection.setHostName("127.0.0.1");
    connection.setPort(port(dir));
    connection.setDatabaseName(name);
    connection.setUserName(user());
    connection.setPassword(password());
}
}
