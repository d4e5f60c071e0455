#pragma once
// One entry of the facility's log as a log driver makes it: what it reports
// as an information revertive and what it writes to the log database.

#include "velk_logReport.h"

#include <string>

struct logEntry : velk_logReport
{
    // The revertive text (velk_logReport.h): a "," in a field would split
    // it, so the driver writes it ";".
    std::string revertiveText() const { return velk_formatLogReport(*this); }
};
