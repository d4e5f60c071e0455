/*
 * Exposes the table dialog's widgets as public members, which the constructor sets and their Qt
 * parents own. Code outside the class reads and fills them directly.
 */
#pragma once
// The database table control edit dialog's widgets, texts and layout.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class velk_data_table_editBase : public QDialog
{
    Q_OBJECT

public:
    explicit velk_data_table_editBase(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                                      Qt::WindowFlags flags = {});

    QGroupBox* groupId; // "ID"
    QLineEdit* nameEdit;
    QGroupBox* groupDatabase; // "Database Connection"
    QLabel* labelDatabase;
    // This name and hostName, username, password, table and driver are used by the templates in
    // dataSourceDialog.h; renaming one breaks them.
    QLineEdit* database;
    QLabel* labelHostName;
    QLineEdit* hostName;
    QLabel* labelUsername;
    QLineEdit* username;
    QLabel* labelPassword;
    QLineEdit* password;
    QLabel* labelTable;
    QLineEdit* table;
    QLabel* labelDriver;
    QComboBox* driver;
    QCheckBox* readOnly;
    QPushButton* button_help;
    QPushButton* buttonOk;
    QPushButton* buttonCancel;
};
