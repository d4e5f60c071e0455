#pragma once
// One device change on its way from the comms client to the script.

#include "velk_codes.h"

#include <string>

struct CB_REVERTIVE
{
    int device = 0;
    int database = 0;  // the database of a name change; 0 for the other kinds
    int index = 0;
    int info = 0;      // router source, GPI state 0/1; 0 otherwise
    std::string sinfo; // source name, info text or new name, whole; empty for a GPI
    int type = KindUnknown; // a revertiveKind
};

// The kind name a script sees in the "type" field, by kind number;
// "UNKNOWN" for a number that is no kind.
const char* velk_revertiveTypeName(int type);
