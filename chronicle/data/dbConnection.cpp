#include "dbConnection.h"

#include "debugLog.h"
#include "faultTranslator.h"
#include "sqlDriverNames.h"
#include "sqliteLower.h"
#include "structured_exception.h"

#include <QDebug>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {
// Process-wide; only constructors touch it, on the GUI thread.
std::atomic<int> connectionCounter{0};

// "host:port" (or "[v6]:port") into its parts; anything else is a host.
void splitHost(const QString& text, QString* host, int* port)
{
    static const QRegularExpression withPort(QStringLiteral("^(\\[[^\\]]*\\]|[^:]*):(\\d{1,5})$"));
    const QRegularExpressionMatch match = withPort.match(text);
    if (!match.hasMatch()) {
        *host = text;
        *port = -1;
        return;
    }
    *host = match.captured(1);
    if (host->startsWith(QLatin1Char('[')))
        *host = host->mid(1, host->size() - 2);
    *port = match.captured(2).toInt();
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
    bool standardStrings = false;
    bool sqlite = false;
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
        if (ok && sqlite && !registerSqliteLower(database)) {
            // The filter compares in lower case, letters beyond A to Z too.
            ok = false;
            failure = QStringLiteral("lower() could not be set up on the SQLite connection");
            database.close();
        }
        std::unique_lock<std::mutex> guard(lock);
        opened = ok;
        done = true;
        if (abandoned) {
            // From here on the database is the opener's alone.
            cleanedUpByOpener = true;
            guard.unlock();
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
    , m_accessLock(new QSemaphore(1))
{
    installFaultTranslator();
    qDebug().noquote() << QLatin1String("dbConnection::dbConnection() created db: ") + m_connectionName;
}

dbConnection::~dbConnection()
{
    terminate();
    wait();
}

void dbConnection::start()
{
    if (m_terminated.load() || isRunning())
        return;
    {
        QMutexLocker guard(&m_stateLock);
        m_attemptMain = mainSettings;
        m_attemptReserve = reserveSettings;
    }
    QThread::start();
}

void dbConnection::terminate()
{
    m_terminated.store(true);
    std::shared_ptr<pendingOpen> pending;
    {
        QMutexLocker guard(&m_stateLock);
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
    QMutexLocker guard(&m_stateLock);
    if (m_database.isValid() && m_database.isOpen() && QSqlDatabase::contains(m_connectionName))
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
    QMutexLocker guard(&m_stateLock);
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

void dbConnection::lockDatabase()
{
    m_accessLock->acquire();
}

void dbConnection::unlockDatabase()
{
    m_accessLock->release();
}

QString dbConnection::driverName() const
{
    QMutexLocker guard(&m_stateLock);
    return m_driverName;
}

void dbConnection::run()
{
    try {
        dbConnectionSettings main, reserve;
        {
            QMutexLocker guard(&m_stateLock);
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
        throw;
    }
}

bool dbConnection::connectWith(const dbConnectionSettings& settings)
{
    if (!settings.enabled || m_terminated.load())
        return false;

    const QString qtDriver = qtDriverName(settings.driver);
    QSqlDatabase entry;
    lockDatabase();
    {
        QMutexLocker guard(&m_stateLock);
        m_database = QSqlDatabase();
        m_driverName = settings.driver;
    }
    if (QSqlDatabase::contains(m_connectionName))
        QSqlDatabase::removeDatabase(m_connectionName);
    entry = QSqlDatabase::addDatabase(qtDriver, m_connectionName);
    const bool created = entry.isValid();
    if (!created) {
        // Qt registers an unusable entry for an unknown driver; drop it, so
        // that the owner finds no connection at all.
        entry = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
    }
    unlockDatabase();

    if (!created) {
        qDebug().noquote() << QLatin1String("dbConnection::run() - Can't find database ") + m_connectionName
                + QLatin1String(" to start");
        return true;
    }

    QString host;
    int port = -1;
    splitHost(settings.hostName, &host, &port);
    entry.setDatabaseName(settings.databaseName);
    entry.setUserName(settings.userName);
    entry.setPassword(settings.password);
    entry.setHostName(host);
    if (port >= 0)
        entry.setPort(port);

    auto pending = std::make_shared<pendingOpen>();
    pending->database = entry;
    pending->standardStrings = isMySqlDriver(qtDriver);
    pending->sqlite = qtDriver == QLatin1String("QSQLITE");
    entry = QSqlDatabase();
    {
        QMutexLocker guard(&m_stateLock);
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
        QMutexLocker guard(&m_stateLock);
        m_pending.reset();
        return false;
    }
    const bool opened = pending->opened;
    const QString failure = pending->failure;
    QSqlDatabase database = pending->database;
    pending->database = QSqlDatabase();
    wait.unlock();

    // The connection lives in the owner's thread from now on.
    if (QSqlDriver* driver = database.driver())
        driver->moveToThread(m_ownerThread);
    {
        QMutexLocker guard(&m_stateLock);
        m_pending.reset();
        m_database = database;
    }
    if (opened)
        return true;

    reportFailure(failure.isEmpty() ? database.lastError().text() : failure, settings);
    return false;
}

void dbConnection::reportFailure(const QString& errorText, const dbConnectionSettings& settings)
{
    const QString text = withoutPassword(errorText, settings.password);
    if (m_terminated.load())
        return;
    if (m_messageSink)
        m_messageSink->databaseMessage(text);
    qDebug().noquote() << QLatin1String("dbConnection::run() - Connection failed. database ") + m_connectionName
            + QLatin1String(", error '") + text + QLatin1Char('\'');
}
