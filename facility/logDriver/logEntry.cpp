/*
 * Joins a log entry's eight fields with commas into its revertive text, turning a comma inside a
 * text field into a semicolon first.
 */
#include "logEntry.h"

#include <QStringList>

std::string logEntry::revertiveText() const
{
    const auto field = [](QString text) { return text.replace(QLatin1Char(','), QLatin1Char(';')); };
    return QStringList{when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), QString::number(msec), field(process),
                       field(device), field(group), QString::number(level), QString::number(state), field(text)}
        .join(QLatin1Char(','))
        .toStdString();
}
