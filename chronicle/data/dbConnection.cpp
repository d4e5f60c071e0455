#include "dbConnection.h"
#include "velk_secret.h"

#include "dbAccessLock.h"
#include "debugLog.h"
#include "faultTranslator.h"
#include "sqlDriverNames.h"
#include "sqliteFunctions.h"
#include "sqliteLibrary.h"
#include "structured_exception.h"
#include "velk_threadCheck.h"

#include <QDebug>
#include <QList>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {
// Process-wide; only constructors touch it, on the GUI thread.
std::atomic<int> connectionCounter{0};

// An opener that outlives its worker cleans up in Qt's connection registry.
// Once the process has begun to end, that registry is being destroyed, so an
// opener whose driver gives up from then on leaves its connection as it is
// (kept reachable here until the process is gone). The lock lets a clean-up
// in progress finish before the registry goes.
std::mutex processEndLock;
bool processEnding = false;
QList<QSqlDatabase>* leftAtProcessEnd = nullptr;

void markProcessEnding()
{
    std::lock_guard<std::mutex> guard(processEndLock);
    processEnding = true;
}

// The registry is made before the handler is registered, so the handler runs
// before the registry is destroyed.
void watchProcessEnd()
{
    static const bool watching = [] {
        QSqlDatabase::contains(QString());
        std::atexit(markProcessEnding);
        return true;
    }();
    (void)watching;
}

// "host:port" (or "[v6]:port") into its parts; anything else is a host.
// False when the port is not one from 1 to 65535.
bool splitHost(const QString& text, QString* host, int* port)
{
    static const QRegularExpression withPort(QStringLiteral("^(\\[[^\\]]*\\]|[^:]*):(\\d+)$"));
    const QRegularExpressionMatch match = withPort.match(text);
    *port = -1;
    if (!match.hasMatch()) {
        *host = text;
        return true;
    }
    *host = match.captured(1);
    if (host->startsWith(QLatin1Char('[')))
        *host = host->mid(1, host->size() - 2);
    bool number = false;
    const int value = match.captured(2).toInt(&number);
    if (!number || value < 1 || value > 65535)
        return false;
    *port = value;
    return true;
}

// Why settings cannot make a connection before any driver is asked; empty
// when they can.
QString unusableSettings(const dbConnectionSettings& settings, const QString& qtDriver, bool portInRange)
{
    if (qtDriver == QLatin1String("QSQLITE")) {
        // SQLite would open a private temporary database instead.
        if (settings.databaseName.isEmpty())
            return QStringLiteral("The SQLite database name is empty");
        return QString();
    }
    if (qtDriver != QLatin1String("QODBC") && !portInRange)
        return QLatin1String("The port in host name \"") + settings.hostName
            + QLatin1String("\" is out of range (1 to 65535)");
    return QString();
}

// A registry entry made to connect as `settings` say, with the password
// resolved and the host split from its port.
void describe(QSqlDatabase* entry, const dbConnectionSettings& settings, const QString& qtDriver, const QString& host,
              int port, const QString& password, int readTimeout)
{
    entry->setDatabaseName(settings.databaseName);
    entry->setUserName(settings.userName);
    entry->setPassword(password);
    entry->setHostName(host);
    if (port >= 0)
        entry->setPort(port);
    entry->setConnectOptions(timeoutOptions(qtDriver, settings.connectTimeout, readTimeout));
}

QString withoutPassword(QString text, const QString& password)
{
    if (!password.isEmpty())
        text.replace(password, QStringLiteral("****"));
    return text;
}
}

// One open in progress, shared by the worker thread and the opener thread.
// Whoever sees the attempt abandoned while the open still runs leaves the
// clean-up to the opener.
struct dbConnection::pendingOpen
{
    std::mutex lock;
    std::condition_variable changed;
    bool done = false;
    bool abandoned = false;
    bool opened = false;
    bool cleanedUpByOpener = false; // the opener saw the attempt abandoned
    QSqlDatabase database;
    bool standardStrings = false;  // MariaDB/MySQL: no backslash escapes
    bool conformingStrings = false; // PostgreSQL: the same, whatever the server's default
    bool sqlite = false;
    QString textIndex; // the log's trigram index on an SQLite connection
    QString failure; // why an open connection was not usable

    void open()
    {
        bool ok = database.open();
        if (ok && standardStrings) {
            // MariaDB reads a backslash in a literal as an escape unless told
            // otherwise; the library's literals are standard SQL strings.
            QSqlQuery mode(database);
            if (!mode.exec(QStringLiteral(
                    "SET SESSION sql_mode=CONCAT(@@SESSION.sql_mode, ',NO_BACKSLASH_ESCAPES')"))) {
                ok = false;
                failure = mode.lastError().text();
                database.close();
            }
        }
        if (ok && conformingStrings) {
            QSqlQuery mode(database);
            if (!mode.exec(QStringLiteral("SET standard_conforming_strings = on"))) {
                ok = false;
                failure = mode.lastError().text();
                database.close();
            }
        }
        const chronicle_sqliteFunctions* sqliteCalls = sqlite ? sqliteLibrary() : nullptr;
        if (ok && sqlite && !(sqliteCalls && sqliteCalls->registerLower(database))) {
            // The filter compares in lower case, letters beyond A to Z too.
            ok = false;
            failure = QStringLiteral("lower() could not be set up on the SQLite connection");
            database.close();
        }
        if (ok && sqlite)
            textIndex = sqliteCalls->logTextIndex(database);
        std::unique_lock<std::mutex> guard(lock);
        opened = ok;
        done = true;
        if (abandoned) {
            // From here on the database is the opener's alone.
            cleanedUpByOpener = true;
            guard.unlock();
            std::lock_guard<std::mutex> ending(processEndLock);
            if (processEnding) {
                if (!leftAtProcessEnd)
                    leftAtProcessEnd = new QList<QSqlDatabase>;
                leftAtProcessEnd->append(database);
                return;
            }
            const QString name = database.connectionName();
            database.close();
            database = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            return;
        }
        changed.notify_all();
    }
};

QString dbConnection::qtDriverName(const QString& driver)
{
    return ::qtDriverName(driver);
}

dbConnection::dbConnection(bool allowReserve, const QString& namePrefix, IDatabaseMessage* sink)
    : m_allowReserve(allowReserve)
    , m_connectionName(namePrefix + QLatin1String("Database") + QString::number(connectionCounter++))
    , m_messageSink(sink)
    , m_ownerThread(QThread::currentThread())
    , m_accessLock(new dbAccessLock)
{
    installFaultTranslator();
    watchProcessEnd();
    qDebug().noquote() << QLatin1String("dbConnection::dbConnection() created db: ") + m_connectionName;
}

// A connection the worker made and still holds goes with it, so that a panel
// opened and closed again and again does not leave a server connection behind
// each time. An attempt abandoned while the driver still tried is the
// opener's to clean up; the owner has dropped its models and queries by now.
dbConnection::~dbConnection()
{
    terminate();
    wait();
    velk_takeOver(this);
    // A borrower that still holds the token (a query hanging on a stalled
    // server) is using the connection on its own thread: closing it under
    // that query would pull the driver's handle away from it. The
    // connection is then left to the borrower's copy.
    const bool free = m_accessLock->tryAcquire();
    bool own = false;
    {
        std::lock_guard<std::mutex> guard(m_stateLock);
        own = free && m_database.isValid();
        if (own)
            m_database.close();
        m_database = QSqlDatabase();
    }
    if (own)
        QSqlDatabase::removeDatabase(m_connectionName);
    if (free)
        m_accessLock->release();
}

void dbConnection::start()
{
    if (m_terminated.load() || isRunning())
        return;
    bool handedOut = false;
    {
        std::lock_guard<std::mutex> guard(m_stateLock);
        m_attemptMain = mainSettings;
        m_attemptReserve = reserveSettings;
        // From here on nobody gets the old connection: the attempt removes it.
        // Whoever got it may still hold a model or a query of it, even once
        // it reads as closed (a PostgreSQL connection does when its server
        // has gone), so every borrower hears of it.
        handedOut = m_database.isValid() && m_opened;
        m_database = QSqlDatabase();
        m_opened = false;
        m_broken = false;
    }
    if (handedOut)
        emit connectionAboutToBeReplaced();
    QThread::start();
}

void dbConnection::terminate()
{
    m_terminated.store(true);
    m_accessLock->giveUpWaiting();
    std::shared_ptr<pendingOpen> pending;
    {
        std::lock_guard<std::mutex> guard(m_stateLock);
        pending = m_pending;
    }
    if (!pending)
        return;
    std::lock_guard<std::mutex> guard(pending->lock);
    pending->abandoned = true;
    pending->changed.notify_all();
}

QSqlDatabase dbConnection::openDatabase() const
{
    std::lock_guard<std::mutex> guard(m_stateLock);
    if (m_database.isValid() && m_database.isOpen() && !m_broken && QSqlDatabase::contains(m_connectionName))
        return m_database;
    return QSqlDatabase();
}

QString dbConnection::currentDatabaseName() const
{
    return m_usingReserve.load() ? reserveSettings.databaseName : mainSettings.databaseName;
}

QString dbConnection::currentHostName() const
{
    return m_usingReserve.load() ? reserveSettings.hostName : mainSettings.hostName;
}

QString dbConnection::lastErrorText()
{
    std::lock_guard<std::mutex> guard(m_stateLock);
    if (!QSqlDatabase::contains(m_connectionName))
        m_database = QSqlDatabase();
    if (!m_database.isValid())
        return QStringLiteral("Unknown Error");
    const QSqlError error = m_database.lastError();
    switch (error.type()) {
    case QSqlError::NoError: return QStringLiteral("No SQL error");
    case QSqlError::ConnectionError: return QStringLiteral("SQL Connection error");
    case QSqlError::StatementError: return QLatin1String("SQL Statement error - ") + error.databaseText();
    case QSqlError::TransactionError: return QStringLiteral("SQL Transaction error");
    default: return QStringLiteral("SQL other error");
    }
}

QString dbConnection::lastFailureText() const
{
    std::lock_guard<std::mutex> guard(m_stateLock);
    return m_lastFailure;
}

void dbConnection::lockDatabase()
{
    m_accessLock->acquire();
}

void dbConnection::unlockDatabase()
{
    m_accessLock->release();
}

bool dbConnection::queryFailed(const QSqlError& error)
{
    bool marked = false;
    {
        std::lock_guard<std::mutex> guard(m_stateLock);
        if (!meansConnectionLost(error, m_driverName))
            return false;
        if (m_database.isValid() && !m_broken)
            m_broken = marked = true;
    }
    if (marked)
        qDebug().noquote() << QLatin1String("dbConnection::queryFailed() - Connection lost. database ")
                + m_connectionName + QLatin1String(", error '") + error.text() + QLatin1Char('\'');
    return true;
}

QString dbConnection::logTextIndex() const
{
    std::lock_guard<std::mutex> guard(m_stateLock);
    return m_textIndex;
}

QString dbConnection::driverName() const
{
    std::lock_guard<std::mutex> guard(m_stateLock);
    return m_driverName;
}

bool dbConnection::serverAnswers() const
{
    dbConnectionSettings settings;
    {
        std::lock_guard<std::mutex> guard(m_stateLock);
        settings = m_usingReserve.load() ? m_attemptReserve : m_attemptMain;
    }
    const QString qtDriver = qtDriverName(settings.driver);
    QString host, password, problem;
    int port = -1;
    if (!splitHost(settings.hostName, &host, &port) || !velk_resolvePassword(settings.password, &password, &problem))
        return true; // nothing to ask with; the query's own time-out decides
    static std::atomic<int> probeCounter{0};
    const QString name = m_connectionName + QLatin1String("Probe") + QString::number(probeCounter++);
    bool answers = false;
    {
        QSqlDatabase probe = QSqlDatabase::addDatabase(qtDriver, name);
        // Its one answer is the login's, so the connect time-out bounds it all.
        describe(&probe, settings, qtDriver, host, port, password, settings.connectTimeout);
        answers = probe.open();
        probe.close();
    }
    QSqlDatabase::removeDatabase(name);
    return answers;
}

void dbConnection::serverNotAnswering()
{
    {
        std::lock_guard<std::mutex> guard(m_stateLock);
        if (m_database.isValid())
            m_broken = true;
    }
    if (!m_usingReserve.load() && m_allowReserve) {
        dbConnectionSettings reserve;
        {
            std::lock_guard<std::mutex> guard(m_stateLock);
            reserve = m_attemptReserve;
        }
        if (reserve.enabled && !reserve.databaseName.isEmpty()) {
            m_usingReserve.store(true);
            qDebug().noquote() << QLatin1String("dbConnection::serverNotAnswering() - Switch to reserve database");
        }
    }
}

QString dbConnection::hostInUse() const
{
    std::lock_guard<std::mutex> guard(m_stateLock);
    return m_usingReserve.load() ? m_attemptReserve.hostName : m_attemptMain.hostName;
}

void dbConnection::run()
{
    try {
        dbConnectionSettings main, reserve;
        {
            std::lock_guard<std::mutex> guard(m_stateLock);
            main = m_attemptMain;
            reserve = m_attemptReserve;
        }
        qDebug().noquote() << QLatin1String("dbConnection::run() database_reserve=<") + reserve.databaseName
                + QLatin1Char('>');
        if (!m_usingReserve.load()) {
            if (!connectWith(main) && m_allowReserve && reserve.enabled && !reserve.databaseName.isEmpty()
                && !m_terminated.load()) {
                m_usingReserve.store(true);
                qDebug().noquote() << QLatin1String("dbConnection::run() - Switch to reserve database");
            }
        } else {
            if (!connectWith(reserve) && main.enabled && !m_terminated.load()) {
                m_usingReserve.store(false);
                qDebug().noquote() << QLatin1String("dbConnection::run() - Switch to main database");
            }
        }
    } catch (structured_exception& fault) {
        writeDebugLog("dbConnection::run() thrown exception %x from %x", fault.faultCode(), fault.faultAddress());
        velk_handOver(this);
        throw;
    }
    velk_handOver(this);
}

bool dbConnection::connectWith(const dbConnectionSettings& settings)
{
    if (!settings.enabled || m_terminated.load())
        return false;

    const QString qtDriver = qtDriverName(settings.driver);
    QString host;
    int port = -1;
    const bool portInRange = splitHost(settings.hostName, &host, &port);
    const bool driverAvailable = QSqlDatabase::isDriverAvailable(qtDriver);
    QString unusable = driverAvailable ? unusableSettings(settings, qtDriver, portInRange) : QString();
    // A reference to the facility's secrets file is resolved at each attempt;
    // the settings keep the reference.
    QString password;
    QString secretProblem;
    if (!velk_resolvePassword(settings.password, &password, &secretProblem) && unusable.isEmpty())
        unusable = secretProblem;

    // Torn down while a borrower still holds the lock: give up the attempt.
    if (!m_accessLock->acquireUnlessGivenUp())
        return false;
    {
        std::lock_guard<std::mutex> guard(m_stateLock);
        m_database = QSqlDatabase();
        m_opened = false;
        m_broken = false;
        m_driverName = settings.driver;
        m_textIndex.clear();
    }
    if (QSqlDatabase::contains(m_connectionName))
        QSqlDatabase::removeDatabase(m_connectionName);
    QSqlDatabase entry;
    if (driverAvailable && unusable.isEmpty()) {
        entry = QSqlDatabase::addDatabase(qtDriver, m_connectionName);
        if (!entry.isValid()) {
            // Qt registers an unusable entry when the driver does not load;
            // drop it, so that the owner finds no connection at all.
            entry = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_connectionName);
        }
    }
    m_accessLock->release();

    if (!entry.isValid()) {
        if (unusable.isEmpty()) {
            qDebug().noquote() << QLatin1String("dbConnection::run() - Can't find database ") + m_connectionName
                    + QLatin1String(" to start");
            // A misspelt driver is a failed attempt like any other, so that
            // the reserve takes over.
            unusable = QLatin1String("The SQL driver \"") + settings.driver
                + QLatin1String("\" is not available; available are ") + QSqlDatabase::drivers().join(QLatin1String(", "));
        }
        reportFailure(unusable, settings);
        return false;
    }

    describe(&entry, settings, qtDriver, host, port, password, settings.readTimeout);

    auto pending = std::make_shared<pendingOpen>();
    pending->database = entry;
    pending->standardStrings = isMySqlDriver(qtDriver);
    pending->conformingStrings = isPostgresDriver(qtDriver);
    pending->sqlite = qtDriver == QLatin1String("QSQLITE");
    entry = QSqlDatabase();
    {
        std::lock_guard<std::mutex> guard(m_stateLock);
        m_pending = pending;
    }
    if (m_terminated.load()) {
        // terminate() came before the attempt was visible to it.
        std::lock_guard<std::mutex> guard(pending->lock);
        pending->abandoned = true;
    }
    std::thread([pending] { pending->open(); }).detach();

    std::unique_lock<std::mutex> wait(pending->lock);
    pending->changed.wait(wait, [&pending] { return pending->done || pending->abandoned; });
    if (!pending->done || pending->cleanedUpByOpener) {
        // Abandoned while the driver still tried; the opener cleans up.
        wait.unlock();
        std::lock_guard<std::mutex> guard(m_stateLock);
        m_pending.reset();
        return false;
    }
    const bool opened = pending->opened;
    const QString failure = pending->failure;
    const QString textIndex = pending->textIndex;
    QSqlDatabase database = pending->database;
    pending->database = QSqlDatabase();
    wait.unlock();

    // The connection lives in the owner's thread from now on.
    if (QSqlDriver* driver = database.driver())
        driver->moveToThread(m_ownerThread);
    {
        std::lock_guard<std::mutex> guard(m_stateLock);
        m_pending.reset();
        m_database = database;
        m_opened = opened;
        m_textIndex = textIndex;
        if (opened)
            m_lastFailure.clear();
    }
    if (opened)
        return true;

    dbConnectionSettings resolved = settings;
    resolved.password = password;  // masked in the message, as a password given in the clear is
    reportFailure(failure.isEmpty() ? database.lastError().text() : failure, resolved);
    return false;
}

void dbConnection::reportFailure(const QString& errorText, const dbConnectionSettings& settings)
{
    // A reference to the secrets file is no secret, and says which is meant.
    const QString text =
        velk_isSecretReference(settings.password) ? errorText : withoutPassword(errorText, settings.password);
    {
        std::lock_guard<std::mutex> guard(m_stateLock);
        m_lastFailure = text;
    }
    if (m_terminated.load())
        return;
    if (m_messageSink)
        m_messageSink->databaseMessage(text);
    qDebug().noquote() << QLatin1String("dbConnection::run() - Connection failed. database ") + m_connectionName
            + QLatin1String(", error '") + text + QLatin1Char('\'');
}
