#pragma once
// The database of the table and form cases: the facility's devices and their
// locations, and beside them a table of secrets that no command of a table
// or form control may ever reach. Works on any connection (SQLite, MariaDB).

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class QWidget;

struct deviceRow
{
    int id;
    QString name;
    QString location;
    QString kind;
};

// Devices in id order, names with a quote, a backslash and non-Latin letters.
QList<deviceRow> sampleDevices();

// Drops and creates "devices" (id primary key, device_name, location, kind;
// kind may not be "forbidden") and "secrets", and fills them.
bool createDeviceTables(QSqlDatabase database, const QList<deviceRow>& rows, QString* error);

// The secret the secrets table holds.
QString secretText();

// Whether the secrets table is still there with its one row.
bool secretsIntact(QSqlDatabase database);

// One column of devices, in id order, read on `database`.
QStringList deviceColumn(QSqlDatabase database, const QString& column);

// A SQLite file holding the device tables, made through a connection of its
// own that is gone again when this returns.
bool makeSqliteDevices(const QString& file, const QList<deviceRow>& rows, QString* error);

// A connection of the test's own to a SQLite file, to read back what the
// controls wrote.
class sqliteReader
{
public:
    explicit sqliteReader(const QString& file);
    ~sqliteReader();
    QSqlDatabase database() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
};

// Sends one command to a control and returns the string afterwards (the
// reply of a query).
QString sendCaption(QWidget* control, const QString& command);
