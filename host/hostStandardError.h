#pragma once
// The host's standard error: the toolkit's debug lines, the platform's
// debugger output and the host's own failures, each written whole and in the
// order they came, from any thread. Between start() and finish() lines are
// held in one buffer and written out together, shortly after the first of
// them, when the buffer is large, and at once for a fatal line or a failure;
// before and after, each goes out as it comes.

#include <QString>
#include <QtGlobal>

namespace hostStandardError {
void start();
// What is held goes out; may be called more than once (the host calls it at exit).
void finish();
void writeLine(const QString& line, bool now);
void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message);
void debuggerOutput(const char* line);
}
