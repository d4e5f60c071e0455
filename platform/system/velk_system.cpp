#include "velk_system.h"

#include "velk_text.h"

#include <QFile>
#include <QHash>
#include <QStringList>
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
// One INI file as last read: its bytes and its lines, trimmed, without the
// empty ones and the comments.
struct profileLines
{
    QByteArray bytes;
    QStringList lines;
};

// A device file is asked for one key at a time, many times while a panel
// opens. The file is still read on every call, but it is decoded and split
// only when its bytes differ from the last read, so a changed file is never
// answered from an old copy.
QStringList profileFileLines(const QString& path, bool* opened)
{
    QFile in(path);
    *opened = in.open(QIODevice::ReadOnly);
    if (!*opened)
        return {};
    const QByteArray bytes = in.readAll();

    static QMutex cacheLock;
    static QHash<QString, profileLines> cache;
    QMutexLocker lock(&cacheLock);
    profileLines& cached = cache[path];
    if (cached.bytes.isNull() || cached.bytes != bytes) {
        // The file is one text: UTF-8, or Latin-1 when it is not valid UTF-8.
        QString text = velk_fromBytes(bytes);
        if (text.startsWith(QChar(0xFEFF))) // the byte order mark some editors write
            text.remove(0, 1);
        cached.lines.clear();
        for (QStringView rawLine : QStringView(text).split(QLatin1Char('\n'))) {
            const QStringView line = rawLine.trimmed();
            if (!line.isEmpty() && !line.startsWith(QLatin1Char(';')))
                cached.lines.append(line.toString());
        }
        cached.bytes = bytes.isNull() ? QByteArray("") : bytes;
    }
    return cached.lines;
}

QString readProfile(const char* section, const char* key, const char* file, bool* found)
{
    *found = false;
    if (!section || !key || !file)
        return {};
    bool opened = false;
    const QStringList lines = profileFileLines(QFile::decodeName(file), &opened);
    if (!opened)
        return {};
    const QString wantedSection = velk_fromBytes(section).trimmed();
    const QString wantedKey = velk_fromBytes(key).trimmed();
    bool inSection = false;
    for (const QString& text : lines) {
        const QStringView line(text);
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype close = line.indexOf(QLatin1Char(']'));
            const QStringView name = line.mid(1, close < 0 ? -1 : close - 1).trimmed();
            inSection = name.compare(wantedSection, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        if (line.left(eq).trimmed().compare(wantedKey, Qt::CaseInsensitive) != 0)
            continue;
        QStringView value = line.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        // The caller reads a C string: a NUL ends the value, and the count
        // returned must be the length the caller sees.
        const qsizetype nul = value.indexOf(QChar(0));
        if (nul >= 0)
            value = value.left(nul);
        *found = true;
        return value.toString();
    }
    return {};
}

// The most of `text` that fits `room` bytes without cutting a character.
unsigned fitting(const QByteArray& text, unsigned room)
{
    unsigned n = std::min(unsigned(text.size()), room);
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
    const QString value = readProfile(section, key, file, &found);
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
