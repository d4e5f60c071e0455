#pragma once
// Database passwords kept apart from panels. A control's "Password=" is
// either the password itself or a reference, "secret:NAME", to a line
// "NAME=PASSWORD" of the facility's secrets file (%CC_ROOT%/%CC_SYSTEM%/
// config/secrets), which must be readable by its owner only. The controls
// keep and answer the text as given, so a saved panel holds the reference;
// the connection resolves it each time it connects.

#include <QString>

// "secret:NAME", with NAME of letters, digits, '_', '-' and '.'.
bool velk_isSecretReference(const QString& password);
// A password written as it is: neither empty nor a reference.
bool velk_isClearPassword(const QString& password);
QString velk_secretReference(const QString& name);

// The facility's secrets file.
QString velk_secretsFile();

// The password that `password` stands for: itself, or the secret it refers
// to. False, with *problem saying why (never the secret), when a reference
// cannot be resolved.
bool velk_resolvePassword(const QString& password, QString* resolved, QString* problem);

// Puts NAME=VALUE into the secrets file, replacing a line of that name; the
// file is made readable by its owner only and replaced whole or not at all.
bool velk_storeSecret(const QString& name, const QString& value, QString* problem);
