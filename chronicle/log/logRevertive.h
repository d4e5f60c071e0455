#pragma once
// A log driver's report as its fields. The revertive text is 8 fields
// separated by ",", empty fields allowed, no quoting:
//   date and time ("yyyy-MM-dd", one or more spaces, "hh:mm:ss"), milliseconds,
//   process, device, group, level, state, text
// This is also the layout of the log control's "Log.All" answer.

#include <QDate>
#include <QString>
#include <QTime>
#include <string>

struct logRevertive
{
    QDate date; // invalid when the text does not read as a date
    QTime time; // invalid when the text does not read as a time
    int msec = 0;
    QString process;
    QString device;
    QString group;
    int level = 0;
    int state = 0;
    QString text;
};

// False, leaving *report alone, unless the value has exactly 8 fields and
// its first field splits at spaces into exactly two pieces. Numbers read like
// C atoi, clamped to the range of int; texts as UTF-8, or Latin-1 where they
// are not valid UTF-8.
bool parseLogRevertive(const std::string& value, logRevertive* report);
