/*
 * Debug lines go to an installed sink, or else to stderr. Profile lookups copy the value found, or
 * the default, into the caller's buffer, cut to fit and terminated. The root path is put together
 * from the environment at each call.
 */
#include "velk_system.h"

#include "velk_profileFile.h"
#include "velk_text.h"

#include <QFile>
#include <QMutex>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

namespace {
std::atomic<velk_debugStringSink> debugSink{nullptr};
QMutex stderrLock;
}

void velk_outputDebugString(const char* line)
{
    if (!line)
        line = "";
    // One load serves both the test and the call, so a sink removed in between cannot become a
    // null call.
    if (velk_debugStringSink sink = debugSink.load()) {
        sink(line);
        return;
    }
    QMutexLocker lock(&stderrLock);
    std::fputs(line, stderr);
    if (!*line || line[std::strlen(line) - 1] != '\n')
        std::fputc('\n', stderr);
}

velk_debugStringSink velk_setDebugStringSink(velk_debugStringSink sink)
{
    return debugSink.exchange(sink);
}

namespace {
// The most of `text` that fits `room` bytes without cutting a character.
unsigned fitting(const QByteArray& text, unsigned room)
{
    unsigned n = std::min(unsigned(text.size()), room);
    // text[n] is the first byte left out; while it continues a UTF-8 character, the cut moves
    // back. With the bytes C3 A9 and room 1, n goes from 1 to 0.
    if (n < unsigned(text.size()))
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    return n;
}
}

unsigned velk_getPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                                      char* buffer, unsigned size, const char* file)
{
    if (!buffer || size == 0)
        return 0;
    bool found = false;
    QString value;
    if (section && key && file)
        value = velk_readProfile(QFile::decodeName(file), velk_fromBytes(section), velk_fromBytes(key), &found);
    // One byte stays free for the terminator, and 255 is the ceiling: size 16 gives 15, size 1024
    // gives 255.
    const unsigned room = std::min(size - 1, 255u);
    unsigned n = 0;
    if (found) {
        const QByteArray text = velk_toBytes(value);
        n = fitting(text, room);
        std::memcpy(buffer, text.constData(), n);
    } else {
        const char* text = defaultValue ? defaultValue : "";
        n = std::min(unsigned(std::strlen(text)), room);
        std::memcpy(buffer, text, n);
    }
    buffer[n] = '\0';
    return n;
}

QString velk_systemRoot()
{
    return qEnvironmentVariable("CC_ROOT") + QLatin1Char('/') + qEnvironmentVariable("CC_SYSTEM");
}
