#pragma once
// Database passwords that a panel's controls hold in the clear (their
// "return=all" gives "Password=" or "Password_reserve=" with the password
// itself rather than a reference to the facility's secrets file,
// velk_secret.h): the host says so once per panel, and design mode's Save
// offers to move them into the secrets file.

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <QWidgetList>

struct panelClearPassword
{
    QPointer<QWidget> control;
    QString key;    // "Password" or "Password_reserve"
    QString value;  // the password: never written anywhere but the secrets file
};

QList<panelClearPassword> panelClearPasswords(const QWidgetList& controls);

// "log: Password, log: Password_reserve" - what holds them, not what they are.
QString panelClearPasswordPlaces(const QList<panelClearPassword>& passwords);

// Writes the panel's one line when its controls hold a password in the clear.
void panelSayClearPasswords(const QString& panel, const QWidgetList& controls);

// The secret's name for a password moved out of `panelFile`: the panel's
// base name, the control's and "_reserve" for the reserve database.
QString panelSecretName(const QString& panelFile, const QString& control, const QString& key);
