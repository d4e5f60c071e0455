#pragma once
// The few operating-system services the controls use.

#include <QString>

// One line to the debugger output (standard error here).
void velk_outputDebugString(const char* line);

// Where debugger output goes instead of standard error while set (tests);
// returns the previous one. Null restores standard error.
typedef void (*velk_debugStringSink)(const char* line);
velk_debugStringSink velk_setDebugStringSink(velk_debugStringSink sink);

// Private-profile read: section and key compared without regard to case;
// copies at most size-1 (and never more than 255) characters, the default
// when the file, section or key is missing. Returns the number copied.
unsigned velk_getPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                                      char* buffer, unsigned size, const char* file);

// %CC_ROOT%/%CC_SYSTEM%, without a trailing slash.
QString velk_systemRoot();
