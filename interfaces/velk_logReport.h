#pragma once
// A log entry on the wire between the log drivers and the log control: the
// text of a log driver's information revertive, and the log control's
// "Log.All" answer. 8 fields joined by ",", in UTF-8, empty fields allowed,
// no quoting:
//   date and time ("yyyy-MM-dd", one or more spaces, "hh:mm:ss"), milliseconds,
//   process, device, group, level, state, text
// One codec for both ends, so that what a driver writes is what the control
// reads.

#include <QDateTime>
#include <QString>
#include <string>
#include <string_view>

struct velk_logReport
{
    // To the second, the milliseconds apart. Read from a text, it is the date
    // and the time as a QDateTime of the two: invalid without a valid date,
    // midnight without a valid time.
    QDateTime when;
    int msec = 0;
    QString process;
    QString device;
    QString group;
    int level = 0;
    int state = 0;
    QString text;
};

// The two uses of the layout differ only in a "," inside a field.
enum class velk_logReportForm {
    // A log driver's report: a "," inside a field is written ";", and a text
    // of other than 8 fields is no report.
    report,
    // The "Log.All" answer: the fields as the entry holds them, a "," kept (an
    // entry loaded from the log database may have one). Read back, the text is
    // everything after the seventh ","; a "," in an earlier field cannot be
    // told from a separator.
    answer,
};

// Date and time as "yyyy-MM-dd hh:mm:ss" (nothing when invalid), numbers in
// decimal.
std::string velk_formatLogReport(const velk_logReport& report,
                                 velk_logReportForm form = velk_logReportForm::report);

// False, leaving *report alone, unless the text has 8 fields (8 or more for
// an answer) and its first field splits at spaces into exactly two pieces.
// Numbers read like C atoi, clamped to the range of int; texts as UTF-8, or
// Latin-1 where they are not valid UTF-8.
bool velk_parseLogReport(std::string_view text, velk_logReport* report,
                         velk_logReportForm form = velk_logReportForm::report);
