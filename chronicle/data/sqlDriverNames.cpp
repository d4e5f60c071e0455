#include "sqlDriverNames.h"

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
