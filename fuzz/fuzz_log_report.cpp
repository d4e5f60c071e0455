// A log driver's live report as the log control reads it: accepted exactly
// when it has 8 fields and a first field of a date and a time, and then read
// field by field; refused, it leaves the entry alone. Written again as the
// "Log.All" answer, an accepted report reads back field for field.
#include "velk_logReport.h"
#include "velk_text.h"

#include <QList>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
void require(bool condition, const char* what)
{
    if (condition)
        return;
    std::fprintf(stderr, "log report: %s\n", what);
    std::abort();
}

int clampedNumber(const QByteArray& field)
{
    const long long value = std::strtoll(field.constData(), nullptr, 10);
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : int(value);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string value(reinterpret_cast<const char*>(data), size);
    velk_logReport report;
    report.process = QStringLiteral("untouched");
    report.msec = 12345;
    const bool accepted = velk_parseLogReport(value, &report);

    const QList<QByteArray> fields = QByteArray::fromStdString(value).split(',');
    int pieces = 0;
    if (!fields.isEmpty())
        for (const QByteArray& piece : fields[0].split(' '))
            pieces += piece.isEmpty() ? 0 : 1;
    require(accepted == (fields.size() == 8 && pieces == 2), "accepted or refused against the layout");
    if (!accepted) {
        require(report.process == QLatin1String("untouched") && report.msec == 12345, "a refused report changed the entry");
        return 0;
    }
    require(report.msec == clampedNumber(fields[1]), "milliseconds misread");
    require(report.level == clampedNumber(fields[5]), "level misread");
    require(report.state == clampedNumber(fields[6]), "state misread");
    require(report.process == velk_fromBytes(fields[2]), "process misread");
    require(report.device == velk_fromBytes(fields[3]), "device misread");
    require(report.group == velk_fromBytes(fields[4]), "group misread");
    require(report.text == velk_fromBytes(fields[7]), "text misread");

    velk_logReport again;
    if (report.when.isValid()) {
        require(velk_parseLogReport(velk_formatLogReport(report, velk_logReportForm::answer), &again,
                                    velk_logReportForm::answer),
                "the answer does not read back");
        require(again.msec == report.msec && again.level == report.level && again.state == report.state
                    && again.process == report.process && again.device == report.device
                    && again.group == report.group && again.text == report.text,
                "the answer reads back other fields");
    }
    return 0;
}
