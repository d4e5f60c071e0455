/*
 * Gathers Qt messages and debugger-output lines into one process-wide list, in order of arrival
 * and under one lock. The previous handlers are put back at the end but not called meanwhile.
 */
#include "velk_debugCapture.h"
#include "velk_system.h"
#include "velk_text.h"

namespace {
QMutex captureLock;
QStringList captured;
}

velk_debugCapture::velk_debugCapture()
{
    // The list outlives a capture, so lines left by an earlier one go first.
    clear();
    m_previous = qInstallMessageHandler(&velk_debugCapture::handler);
    m_previousSink = velk_setDebugStringSink(&velk_debugCapture::sink);
}

velk_debugCapture::~velk_debugCapture()
{
    velk_setDebugStringSink(m_previousSink);
    qInstallMessageHandler(m_previous);
}

QStringList velk_debugCapture::lines() const
{
    QMutexLocker lock(&captureLock);
    return captured;
}

void velk_debugCapture::clear()
{
    QMutexLocker lock(&captureLock);
    captured.clear();
}

void velk_debugCapture::handler(QtMsgType, const QMessageLogContext&, const QString& message)
{
    QMutexLocker lock(&captureLock);
    captured.append(message);
}

void velk_debugCapture::sink(const char* line)
{
    QMutexLocker lock(&captureLock);
    captured.append(velk_fromBytes(line));
}
