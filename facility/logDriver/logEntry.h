#pragma once
// One entry of the facility's log as a log driver makes it: what it reports
// as an information revertive and what it writes to the log database.

#include <QDateTime>
#include <QString>
#include <string>

struct logEntry
{
    QDateTime when; // to the second; the milliseconds are apart
    int msec = 0;
    QString process;
    QString device;
    QString group;
    int level = 1;
    int state = 0;
    QString text;

    // The revertive text: date and time, milliseconds, process, device,
    // group, level, state and text, joined by ",", in UTF-8. A "," in a field
    // would split it, so the driver never writes one.
    std::string revertiveText() const;
};
