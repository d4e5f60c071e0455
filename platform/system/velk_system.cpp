#include "velk_system.h"

#include <QFile>
#include <QMutex>
#include <QTextStream>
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
QString readProfile(const char* section, const char* key, const char* file, bool* found)
{
    *found = false;
    if (!section || !key || !file)
        return {};
    QFile in(QString::fromLocal8Bit(file));
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    const QString wantedSection = QString::fromLatin1(section).trimmed();
    const QString wantedKey = QString::fromLatin1(key).trimmed();
    QTextStream stream(&in);
    bool inSection = false;
    while (!stream.atEnd()) {
        const QString line = stream.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(';'))
            continue;
        if (line.startsWith('[')) {
            const int close = line.indexOf(']');
            const QString name = line.mid(1, close < 0 ? -1 : close - 1).trimmed();
            inSection = name.compare(wantedSection, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection)
            continue;
        const int eq = line.indexOf('=');
        if (eq < 0)
            continue;
        if (line.left(eq).trimmed().compare(wantedKey, Qt::CaseInsensitive) != 0)
            continue;
        QString value = line.mid(eq + 1).trimmed();
        if (value.size() >= 2 && (value.startsWith('"') && value.endsWith('"')))
            value = value.mid(1, value.size() - 2);
        *found = true;
        return value;
    }
    return {};
}
}

unsigned velk_getPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                                      char* buffer, unsigned size, const char* file)
{
    if (!buffer || size == 0)
        return 0;
    bool found = false;
    const QString value = readProfile(section, key, file, &found);
    const QByteArray text = found ? value.toLatin1() : QByteArray(defaultValue ? defaultValue : "");
    unsigned n = unsigned(text.size());
    if (n > size - 1)
        n = size - 1;
    if (n > 255)
        n = 255;
    std::memcpy(buffer, text.constData(), n);
    buffer[n] = '\0';
    return n;
}

QString velk_systemRoot()
{
    return qEnvironmentVariable("CC_ROOT") + QLatin1Char('/') + qEnvironmentVariable("CC_SYSTEM");
}
