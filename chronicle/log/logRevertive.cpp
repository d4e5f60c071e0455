/*
 * Turns a report's comma-separated text into a logRevertive; the checks that can refuse it come
 * before the first write to *report.
 */
#include "logRevertive.h"

#include "velk_text.h"

#include <QByteArray>
#include <QList>
#include <climits>
#include <cstdlib>

namespace {
// As C atoi reads it; a number beyond int is clamped to it, where atoi's
// result is undefined (a level of 4294967297 would read as 1).
int number(const QByteArray& field)
{
    // strtoll itself stops at the long long limits, so a number of any length ends up clamped; a
    // field without digits gives 0.
    const long long value = std::strtoll(field.constData(), nullptr, 10);
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : int(value);
}
}

bool parseLogRevertive(const std::string& value, logRevertive* report)
{
    const QList<QByteArray> fields = QByteArray::fromStdString(value).split(',');
    // A comma inside the text makes a ninth field, so such a report is refused.
    if (fields.size() != 8)
        return false;
    QList<QByteArray> when;
    for (const QByteArray& piece : fields[0].split(' ')) {
        if (!piece.isEmpty())
            when.append(piece);
    }
    if (when.size() != 2)
        return false;

    report->date = QDate::fromString(QString::fromLatin1(when[0]), Qt::ISODate);
    report->time = QTime::fromString(QString::fromLatin1(when[1]), Qt::ISODate);
    report->msec = number(fields[1]);
    report->process = velk_fromBytes(fields[2]);
    report->device = velk_fromBytes(fields[3]);
    report->group = velk_fromBytes(fields[4]);
    report->level = number(fields[5]);
    report->state = number(fields[6]);
    report->text = velk_fromBytes(fields[7]);
    return true;
}
