/*
 * Turns a log report into one line of eight comma-separated fields and back. The form decides how
 * commas inside the fields are handled, so both directions must be given the same one.
 */
#include "velk_logReport.h"

#include "velk_text.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <climits>
#include <cstdlib>

namespace {
// As C atoi reads it; a number beyond int is clamped to it, where atoi's
// result is undefined (a level of 4294967297 would read as 1).
int number(const QByteArray& field)
{
    // Text without a leading number gives 0, and strtoll itself stops at the 64-bit limits, so the
    // clamp below also holds for longer digit strings.
    const long long value = std::strtoll(field.constData(), nullptr, 10);
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : int(value);
}
}

std::string velk_formatLogReport(const velk_logReport& report, velk_logReportForm form)
{
    const auto field = [form](QString text) {
        // A comma inside a field would add a ninth field, and the parser refuses that in this
        // form.
        if (form == velk_logReportForm::report)
            text.replace(QLatin1Char(','), QLatin1Char(';'));
        return text;
    };
    return velk_toStdString(QStringList{report.when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), QString::number(report.msec),
                                        field(report.process), field(report.device), field(report.group),
                                        QString::number(report.level), QString::number(report.state),
                                        field(report.text)}
                                .join(QLatin1Char(',')));
}

bool velk_parseLogReport(std::string_view text, velk_logReport* report, velk_logReportForm form)
{
    QList<QByteArray> fields = QByteArray(text.data(), qsizetype(text.size())).split(',');
    // With ten pieces, 7 to 9 are joined again with their commas, which makes eight fields.
    if (form == velk_logReportForm::answer && fields.size() > 8) {
        // The answer's text keeps its ",": the rest of the line is the text.
        QByteArray rest = fields.mid(7).join(',');
        fields.resize(7);
        fields.append(rest);
    }
    // This return and the one below come before the first write to `report`, so a refused line
    // leaves it unchanged.
    if (fields.size() != 8)
        return false;
    QList<QByteArray> when;
    // Empty pieces are dropped, so several spaces between date and time do no harm.
    for (const QByteArray& piece : fields[0].split(' ')) {
        if (!piece.isEmpty())
            when.append(piece);
    }
    if (when.size() != 2)
        return false;

    report->when = QDateTime(QDate::fromString(QString::fromLatin1(when[0]), Qt::ISODate),
                             QTime::fromString(QString::fromLatin1(when[1]), Qt::ISODate));
    report->msec = number(fields[1]);
    report->process = velk_fromBytes(fields[2]);
    report->device = velk_fromBytes(fields[3]);
    report->group = velk_fromBytes(fields[4]);
    report->level = number(fields[5]);
    report->state = number(fields[6]);
    report->text = velk_fromBytes(fields[7]);
    return true;
}
