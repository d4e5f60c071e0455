#include "debugLog.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

extern char** environ;

namespace {
// The first call of the process creates the directories; a call that comes
// at the same moment waits until they exist, so that its line is not lost.
std::once_flag directoriesCreated;

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Whether `entry` begins with `name`, ASCII letters compared without regard
// to case; strncasecmp would follow the locale's case rules.
bool startsWithName(const char* entry, const char* name, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        if (asciiLower(entry[i]) != asciiLower(name[i]))
            return false;
    }
    return true;
}

QByteArray environmentValue(const char* name)
{
    if (const char* exact = std::getenv(name))
        return QByteArray(exact);
    const size_t length = std::strlen(name);
    for (char** entry = environ; entry && *entry; ++entry) {
        if (startsWithName(*entry, name, length) && (*entry)[length] == '=')
            return QByteArray(*entry + length + 1);
    }
    return QByteArray();
}

QByteArray logsDirectory()
{
    const QByteArray root = environmentValue("CC_ROOT");
    const QByteArray system = environmentValue("CC_SYSTEM");
    if (root.isEmpty() || system.isEmpty())
        return QByteArray();
    return root + '/' + system + "/logs";
}
}

QByteArray debugLogDirectory()
{
    const QByteArray logs = logsDirectory();
    return logs.isEmpty() ? logs : logs + "/alarms";
}

void writeDebugLog(const char* format, ...)
{
    static constexpr size_t bufferSize = 65536;
    char* message = new char[bufferSize];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(message, bufferSize, format, arguments);
    va_end(arguments);

    QByteArray directory = logsDirectory();
    if (directory.isEmpty()) {
        delete[] message;
        return;
    }
    // Each mkdir makes one level, so the directory above "logs" must exist already. Failures are
    // ignored, as on later runs both directories are normally there.
    std::call_once(directoriesCreated, [&directory] {
        ::mkdir(directory.constData(), 0777);
        ::mkdir((directory + "/alarms").constData(), 0777);
    });
    directory += "/alarms";

    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char name[32];
    // tm_year counts from 1900 and tm_mon from 0, so 124, 2 and 5 give "2024_03_05".
    std::snprintf(name, sizeof name, "%04d_%02d_%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    const QByteArray path = directory + '/' + name + ".log";

    const int file = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (file >= 0) {
        // One write per line, past any stream buffer: an appending write
        // lands whole, so lines of different threads stay whole.
        char stamp[16];
        std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d - ", local.tm_hour, local.tm_min, local.tm_sec);
        QByteArray line(stamp);
        line += message;
        line += '\n';
        const char* from = line.constData();
        const char* const end = from + line.size();
        while (from < end) {
            const ssize_t written = ::write(file, from, size_t(end - from));
            // An interrupted write has written nothing, so the same bytes are tried again.
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                break;
            from += written;
        }
        ::close(file);
    }
    delete[] message;
}
