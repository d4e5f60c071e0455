#include "sqlDriverNames.h"

#include <QSqlError>
#include <QStringList>

namespace {
// MariaDB/MySQL client and server codes of a connection that is gone:
// server gone away, lost (also at a stage the message names), server
// shutting down, connection killed, closed for inactivity.
bool isMySqlLostCode(const QString& code)
{
    static const QStringList lost = {"2006", "2013", "2055", "1053", "1927", "4031"};
    return lost.contains(code);
}

// MariaDB/MySQL codes of a refused change: duplicate key (also with the
// key's name), a reference missing or still used (old and new codes), a
// null in a NOT NULL column, a failed check (MariaDB's and MySQL's).
bool isMySqlConstraintCode(const QString& code)
{
    static const QStringList refused = {"1062", "1586", "1216", "1217", "1451", "1452", "1048", "4025", "3819"};
    return refused.contains(code);
}

// SQLITE_CONSTRAINT, as a primary or an extended result code.
bool isSqliteConstraintCode(const QString& code)
{
    bool number = false;
    const int value = code.toInt(&number);
    return number && (value & 0xff) == 19;
}
}

QString qtDriverName(const QString& driver)
{
    if (driver == QLatin1String("QODBC3"))
        return QStringLiteral("QODBC");
    if (driver == QLatin1String("QMYSQL3"))
        return QStringLiteral("QMYSQL");
    if (driver == QLatin1String("QPSQL7"))
        return QStringLiteral("QPSQL");
    return driver;
}

bool isMySqlDriver(const QString& driver)
{
    const QString qtDriver = qtDriverName(driver);
    return qtDriver == QLatin1String("QMYSQL") || qtDriver == QLatin1String("QMARIADB");
}

bool isPostgresDriver(const QString& driver)
{
    return qtDriverName(driver) == QLatin1String("QPSQL");
}

QString timeoutOptions(const QString& driver, int connectTimeout, int readTimeout)
{
    const QString qtDriver = qtDriverName(driver);
    QStringList options;
    const auto add = [&options](const char* name, int seconds) {
        if (seconds > 0)
            options << QLatin1String(name) + QLatin1Char('=') + QString::number(seconds);
    };
    if (isMySqlDriver(qtDriver)) {
        add("MYSQL_OPT_CONNECT_TIMEOUT", connectTimeout);
        add("MYSQL_OPT_READ_TIMEOUT", readTimeout);
        add("MYSQL_OPT_WRITE_TIMEOUT", readTimeout);
    } else if (qtDriver == QLatin1String("QPSQL")) {
        add("connect_timeout", connectTimeout);
    } else if (qtDriver == QLatin1String("QODBC")) {
        add("SQL_ATTR_LOGIN_TIMEOUT", connectTimeout);
        add("SQL_ATTR_CONNECTION_TIMEOUT", readTimeout);
    }
    return options.join(QLatin1Char(';'));
}

bool isConstraintViolation(const QSqlError& error, const QString& driver)
{
    if (error.type() == QSqlError::NoError)
        return false;
    const QString qtDriver = qtDriverName(driver);
    const QString code = error.nativeErrorCode();
    if (qtDriver == QLatin1String("QSQLITE"))
        return isSqliteConstraintCode(code);
    if (isMySqlDriver(qtDriver))
        return isMySqlConstraintCode(code);
    if (qtDriver == QLatin1String("QPSQL"))
        return code.startsWith(QLatin1String("23")); // SQLSTATE class 23: integrity constraint violation
    if (qtDriver == QLatin1String("QODBC"))
        return code.startsWith(QLatin1String("23")) || isMySqlConstraintCode(code);
    return false;
}

bool meansConnectionLost(const QSqlError& error, const QString& driver)
{
    if (error.type() == QSqlError::NoError || isConstraintViolation(error, driver))
        return false;
    // A connection error on a query: the driver no longer has one.
    if (error.type() == QSqlError::ConnectionError)
        return true;
    const QString qtDriver = qtDriverName(driver);
    const QString code = error.nativeErrorCode();
    if (isMySqlDriver(qtDriver))
        return isMySqlLostCode(code);
    if (qtDriver == QLatin1String("QPSQL")) {
        // The server gives every error of its own an SQLSTATE; one without
        // comes from libpq, which has lost the connection.
        return code.isEmpty() || code.startsWith(QLatin1String("08")) || code == QLatin1String("57P01")
            || code == QLatin1String("57P02") || code == QLatin1String("57P03");
    }
    if (qtDriver == QLatin1String("QODBC")) {
        // ODBC passes the native code of the driver below: the MariaDB and
        // MySQL drivers report theirs.
        return isMySqlLostCode(code);
    }
    return false;
}
