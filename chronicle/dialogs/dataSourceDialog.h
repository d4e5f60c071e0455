#pragma once
// What the table and form edit dialogs share with their controls: the main
// database's settings and the table, shown in the dialog's fields and sent
// back as the six commands, in the order the designer edits send them.

#include "dbConnectionSettings.h"
#include "sqlDriverList.h"

#include <QComboBox>
#include <QLineEdit>
#include <QStringList>

template <class Dialog>
void showDataSource(Dialog& dialog, const dbConnectionSettings& main, const QString& table)
{
    dialog.hostName->setText(main.hostName);
    dialog.database->setText(main.databaseName);
    dialog.username->setText(main.userName);
    dialog.password->setText(main.password);
    dialog.table->setText(table);
    fillDriverList(dialog.driver, main.driver);
}

template <class Dialog>
QStringList dataSourceCommands(const Dialog& dialog)
{
    return {
        QStringLiteral("dbDriver=") + dialog.driver->currentText(),
        QStringLiteral("Host=") + dialog.hostName->text(),
        QStringLiteral("Database=") + dialog.database->text(),
        QStringLiteral("User=") + dialog.username->text(),
        QStringLiteral("Password=") + dialog.password->text(),
        QStringLiteral("Table=") + dialog.table->text(),
    };
}
