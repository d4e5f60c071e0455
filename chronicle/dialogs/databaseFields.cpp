#include "databaseFields.h"

#include "velk_secret.h"
#include "dialogParts.h"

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

databaseFields addDatabaseFields(QWidget* parent, const char* suffix, bool withTable)
{
    const auto nameOf = [suffix](const char* stem) { return QByteArray(stem) + suffix; };
    databaseFields d;
    d.grid = new QGridLayout(parent);
    const auto row = [&](QLabel** label, const char* labelName, const char* caption, QWidget* field) {
        *label = named(new QLabel(text(caption), parent), nameOf(labelName).constData());
        const int at = d.grid->rowCount();
        d.grid->addWidget(*label, at, 0);
        d.grid->addWidget(field, at, 1);
    };
    const auto lineEdit = [&](const char* name) { return named(new QLineEdit(parent), nameOf(name).constData()); };

    d.database = lineEdit("database");
    row(&d.databaseLabel, "labelDatabase", "Database", d.database);
    d.host = lineEdit("hostName");
    row(&d.hostLabel, "labelHostName", "Host", d.host);
    d.user = lineEdit("username");
    row(&d.userLabel, "labelUsername", "User Name", d.user);
    d.password = lineEdit("password");
    d.password->setEchoMode(QLineEdit::Password);
    // A reference to the secrets file is no secret: shown as it stands.
    QLineEdit* password = d.password;
    QObject::connect(password, &QLineEdit::textChanged, password, [password](const QString& now) {
        const bool reference = velk_isSecretReference(now);
        password->setEchoMode(reference ? QLineEdit::Normal : QLineEdit::Password);
        password->setToolTip(reference ? text("A password of the facility's secrets file (%1)").arg(velk_secretsFile())
                                       : QString());
    });
    row(&d.passwordLabel, "labelPassword", "Password", d.password);
    if (withTable) {
        d.table = lineEdit("table");
        row(&d.tableLabel, "labelTable", "Table", d.table);
    }
    d.driver = named(new QComboBox(parent), nameOf("driver").constData());
    row(&d.driverLabel, "labelDriver", "Driver", d.driver);
    return d;
}
