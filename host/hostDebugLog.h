#pragma once
// Where the host's debug output goes: to standard error when asked for
// (--debug, or VELK_DEBUG set to anything but "" or "0"), otherwise into a
// debug log file of the workstation's, which VELK_DEBUG_LOG names, by default
// ${XDG_STATE_HOME:-~/.local/state}/velk/panel-host-wsN.log.

#include <QString>

bool velk_hostDebugOnStandardError(bool debugOption);

// The debug log file of `workstation` (below 1: none set).
QString velk_hostDebugLogFile(int workstation);
