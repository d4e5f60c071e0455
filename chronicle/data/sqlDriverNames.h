#pragma once
// What the log library knows about the SQL driver names that settings give.

#include <QString>

// The Qt 6 driver behind a configured name: "QODBC3", "QMYSQL3" and "QPSQL7"
// are the Qt 3 names of "QODBC", "QMYSQL" and "QPSQL"; others stay as given.
QString qtDriverName(const QString& driver);

// MariaDB or MySQL, under any of their names ("QMARIADB", "QMYSQL",
// "QMYSQL3").
bool isMySqlDriver(const QString& driver);
