#include "databaseFields.h"

#include "dbConnectionSettings.h"
#include "dialogParts.h"
#include "sqlDriverList.h"
#include "velk_secret.h"

#include <QByteArray>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace {
QString text(const char* source)
{
    return QCoreApplication::translate("databaseFields", source);
}
}

databaseFields::databaseFields(QWidget* parent, const char* suffix, bool withTable)
    : m_suffix(QString::fromLatin1(suffix))
{
    const auto nameOf = [suffix](const char* stem) { return QByteArray(stem) + suffix; };
    grid = new QGridLayout(parent);
    const auto row = [&](QLabel** label, const char* labelName, const char* caption, QWidget* field) {
        *label = named(new QLabel(text(caption), parent), nameOf(labelName).constData());
        const int at = grid->rowCount();
        grid->addWidget(*label, at, 0);
        grid->addWidget(field, at, 1);
    };
    const auto lineEdit = [&](const char* name) { return named(new QLineEdit(parent), nameOf(name).constData()); };

    database = lineEdit("database");
    row(&databaseLabel, "labelDatabase", "Database", database);
    host = lineEdit("hostName");
    row(&hostLabel, "labelHostName", "Host", host);
    user = lineEdit("username");
    row(&userLabel, "labelUsername", "User Name", user);
    password = lineEdit("password");
    password->setEchoMode(QLineEdit::Password);
    // A reference to the secrets file is no secret: shown as it stands.
    QLineEdit* edit = password;
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit](const QString& now) {
        const bool reference = velk_isSecretReference(now);
        edit->setEchoMode(reference ? QLineEdit::Normal : QLineEdit::Password);
        edit->setToolTip(reference ? text("A password of the facility's secrets file (%1)").arg(velk_secretsFile())
                                       : QString());
    });
    row(&passwordLabel, "labelPassword", "Password", password);
    if (withTable) {
        table = lineEdit("table");
        row(&tableLabel, "labelTable", "Table", table);
    }
    driver = named(new QComboBox(parent), nameOf("driver").constData());
    row(&driverLabel, "labelDriver", "Driver", driver);
}

void databaseFields::show(const dbConnectionSettings& settings, const QString& tableName) const
{
    fillDriverList(driver, settings.driver);
    database->setText(settings.databaseName);
    host->setText(settings.hostName);
    user->setText(settings.userName);
    password->setText(settings.password);
    if (table)
        table->setText(tableName);
}

void databaseFields::copyTo(dbConnectionSettings& settings) const
{
    settings.driver = driver->currentText();
    settings.hostName = host->text();
    settings.databaseName = database->text();
    settings.userName = user->text();
    settings.password = password->text();
}

QStringList databaseFields::commands() const
{
    QStringList commands;
    const auto add = [&](const char* key, const QString& value) {
        commands.append(QLatin1String(key) + m_suffix + QLatin1Char('=') + value);
    };
    add("dbDriver", driver->currentText());
    add("Host", host->text());
    add("Database", database->text());
    add("User", user->text());
    add("Password", password->text());
    if (table)
        add("Table", table->text());
    return commands;
}
