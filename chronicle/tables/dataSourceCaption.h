#pragma once
// The caption commands that the table and the form controls share: the main
// database's settings ("dbDriver", "Database", "Host", "User", "Password")
// and the table ("Table"), their queries and their lines of "return=all".

#include "dbConnectionSettings.h"

#include <QString>

// Main settings after "reset": enabled, every text empty.
dbConnectionSettings resetMainSettings();

// Applies the command `word` (compared exactly) with its value; false, and
// nothing changed, when the word is none of the six.
bool applyDataSourceCaption(const char* word, const QString& value, dbConnectionSettings* main, QString* table);

// The reply to "return=<key>" for the six keys ("key=value"); a null text
// for any other key.
QString dataSourceAnswer(const QString& key, const dbConnectionSettings& main, const QString& table);

// The six "key=value" lines of "return=all", each ending in a line feed.
QString dataSourceLines(const dbConnectionSettings& main, const QString& table);
