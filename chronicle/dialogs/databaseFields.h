#pragma once
// The fields of one database connection in an edit dialog, each with its
// label, in a grid of their own: "Database", "Host", "User Name",
// "Password", for the table and form controls "Table", and "Driver". The
// object names are database, hostName, username, password, table and
// driver (labels: labelDatabase ...), followed by the suffix given, as in
// "database_reserve". The password is never shown as it is typed.
//
// The group shows a connection's settings and gives what was typed back as
// settings or as the commands that set them, each key with the same suffix.

#include <QString>
#include <QStringList>

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QWidget;
struct dbConnectionSettings;

class databaseFields
{
public:
    databaseFields() = default; // no fields until built into a widget
    databaseFields(QWidget* parent, const char* suffix, bool withTable);

    // Shows `settings` (all but whether it is enabled) and, with a table
    // field, `table`. The driver first: a dialog's host may follow it, and
    // shows what is stored all the same.
    void show(const dbConnectionSettings& settings, const QString& table = QString()) const;
    // The driver, host, database, user name and password as typed, into
    // `settings`; the rest of it stays as it is.
    void copyTo(dbConnectionSettings& settings) const;
    // "dbDriver=", "Host=", "Database=", "User=", "Password=" and, with a
    // table field, "Table=": the commands that give a control these fields.
    QStringList commands() const;

    QLabel* databaseLabel = nullptr;
    QLineEdit* database = nullptr;
    QLabel* hostLabel = nullptr;
    QLineEdit* host = nullptr;
    QLabel* userLabel = nullptr;
    QLineEdit* user = nullptr;
    QLabel* passwordLabel = nullptr;
    QLineEdit* password = nullptr;
    QLabel* tableLabel = nullptr; // only with a table
    QLineEdit* table = nullptr;
    QLabel* driverLabel = nullptr;
    QComboBox* driver = nullptr;
    QGridLayout* grid = nullptr; // the layout of the parent

private:
    QString m_suffix; // of the object names and the command keys
};
