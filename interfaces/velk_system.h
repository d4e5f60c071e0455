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
// copies at most size-1 (and never more than 255) bytes, the default when the
// file, section or key is missing. Returns the number copied. The file is
// UTF-8, or Latin-1 when it is not valid UTF-8; a value found is copied as
// UTF-8 and never cut inside a character.
unsigned velk_getPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                                      char* buffer, unsigned size, const char* file);

// %CC_ROOT%/%CC_SYSTEM%, without a trailing slash.
QString velk_systemRoot();
