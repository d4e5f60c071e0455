#pragma once

// Whether script controls show their commands in a debug tooltip: key
// "Tooltips" of section "Debug" in config/g_pnlman.ini of the facility, read
// once per process.
bool velk_debugTooltips();

// Reads the setting now (what velk_debugTooltips does the first time).
bool velk_readDebugTooltips();
