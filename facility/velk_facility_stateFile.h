#pragma once
// The file in which the facility service keeps the facility's state across
// its runs: the run and its numbering, the last value of every item and the
// number of each client's last command. Written whole or not at all (a
// sibling file renamed over it), so a service killed at any moment leaves the
// state of one moment; the file and then its folder are synced to the disk
// before write() returns, so a power cut does too.
//
//   velk-facility-state 1
//   start <start>
//   sequence <the last number given>
//   value <topic> <bytes>\n<payload>\n     per item, as published (velk_shim_wire.h)
//   command <user> <client> <number>      per client
//   end

#include "velk_facility_commandNumbers.h"
#include "velk_shim_wire.h"

#include <QString>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace velk_facility_stateFile {

struct Contents
{
    uint64_t start = 0;
    uint64_t sequence = 0;
    std::vector<std::pair<velk_shim_wire::Item, velk_shim_wire::Value>> values;
    std::vector<velk_facility_commandNumbers::Entry> commands;
};

std::string format(const Contents& contents);
// False for a text that is not a whole state file.
bool parse(const std::string& text, Contents* contents);

// The problem, or empty.
QString write(const QString& file, const std::string& text);
// *missing: the file is not there (no problem then).
QString read(const QString& file, Contents* contents, bool* missing);

}  // namespace velk_facility_stateFile
