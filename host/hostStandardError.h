#pragma once
// The host's standard error: the toolkit's debug lines, the platform's
// debugger output and the host's own failures, each written whole and in the
// order they came, from any thread. Between start() and finish() lines are
// held in one buffer and written out together, shortly after the first of
// them, when the buffer is large, and at once for a fatal line or a failure;
// before and after, each goes out as it comes.
//
// The debug output (the toolkit's debug lines and the platform's debugger
// output: the controls' trace lines) goes the same way to standard error, or,
// after writeDebugTo(), into a file of its own; warnings, errors and the
// host's own lines stay on standard error.

#include <QString>
#include <QtGlobal>

namespace hostStandardError {
void start();
// What is held goes out; may be called more than once (the host calls it at exit).
void finish();
void writeLine(const QString& line, bool now);
// From now on the debug output goes into `file`, which is opened (made,
// with its folder) and emptied; false, with *error saying why, when it cannot
// be. A file that another host holds open is left alone: the output then goes
// beside it, into the same name with "-PID" before its extension, and
// *opened names the file used.
bool writeDebugTo(const QString& file, QString* opened, QString* error);
void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message);
void debuggerOutput(const char* line);
}
