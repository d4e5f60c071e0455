#pragma once
// The fields of one database connection in an edit dialog, each with its
// label, in a grid of their own: "Database", "Host", "User Name",
// "Password", for the table and form controls "Table", and "Driver". The
// object names are database, hostName, username, password, table and
// driver (labels: labelDatabase ...), followed by the suffix given, as in
// "database_reserve". The password is never shown as it is typed.

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QWidget;

struct databaseFields
{
    QLabel* databaseLabel;
    QLineEdit* database;
    QLabel* hostLabel;
    QLineEdit* host;
    QLabel* userLabel;
    QLineEdit* user;
    QLabel* passwordLabel;
    QLineEdit* password;
    QLabel* tableLabel = nullptr; // only with a table
    QLineEdit* table = nullptr;
    QLabel* driverLabel;
    QComboBox* driver;
    QGridLayout* grid; // the layout of `parent`
};

databaseFields addDatabaseFields(QWidget* parent, const char* suffix, bool withTable);
