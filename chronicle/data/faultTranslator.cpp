#include "faultTranslator.h"

#include "debugLog.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <mutex>
#include <unistd.h>

namespace {
const int faultSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};
constexpr int faultSignalCount = int(sizeof faultSignals / sizeof faultSignals[0]);

struct sigaction previousActions[faultSignalCount];

// Prepared outside the handler: the handler may only use async-signal-safe
// calls, so it neither reads the environment nor asks for the time zone.
char faultDirectory[4096];
std::atomic<long> utcOffsetSeconds{0};

std::once_flag installed;

long currentUtcOffset()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_gmtoff;
}

// An alternate stack per thread, so that a fault caused by a stack overflow
// still has room to be recorded.
struct alternateStack
{
    alternateStack()
    {
        stack_t current{};
        if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE))
            return; // someone already gave this thread one
        memory = static_cast<char*>(std::malloc(size));
        if (!memory)
            return;
        stack_t stack{};
        stack.ss_sp = memory;
        stack.ss_size = size;
        if (sigaltstack(&stack, nullptr) != 0) {
            std::free(memory);
            memory = nullptr;
        }
    }
    ~alternateStack()
    {
        if (!memory)
            return;
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        sigaltstack(&off, nullptr);
        std::free(memory);
    }
    static constexpr size_t size = 64 * 1024;
    char* memory = nullptr;
};

// Helpers for the handler: plain digits into a buffer, no locale, no heap.
char* appendText(char* out, char* end, const char* text)
{
    while (*text && out < end)
        *out++ = *text++;
    return out;
}

char* appendNumber(char* out, char* end, unsigned long long value, unsigned base, int width)
{
    char digits[32];
    int count = 0;
    do {
        digits[count++] = "0123456789abcdef"[value % base];
        value /= base;
    } while (value && count < int(sizeof digits));
    while (count < width && count < int(sizeof digits))
        digits[count++] = '0';
    while (count && out < end)
        *out++ = digits[--count];
    return out;
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void civilFromDays(long long days, int* year, int* month, int* day)
{
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned dayOfEra = unsigned(days - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned monthIndex = (5 * dayOfYear + 2) / 153;
    *day = int(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    *month = int(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    *year = int(yearOfEra + era * 400 + (*month <= 2));
}

void recordFault(int signalNumber, const siginfo_t* info)
{
    if (!faultDirectory[0])
        return;
    const long long local = (long long)std::time(nullptr) + utcOffsetSeconds.load();
    long long days = local / 86400;
    long long seconds = local % 86400;
    if (seconds < 0) {
        seconds += 86400;
        days -= 1;
    }
    int year, month, day;
    civilFromDays(days, &year, &month, &day);

    char path[4096 + 32];
    char* end = path + sizeof path - 1;
    char* out = appendText(path, end, faultDirectory);
    out = appendText(out, end, "/");
    out = appendNumber(out, end, unsigned(year), 10, 4);
    out = appendText(out, end, "_");
    out = appendNumber(out, end, unsigned(month), 10, 2);
    out = appendText(out, end, "_");
    out = appendNumber(out, end, unsigned(day), 10, 2);
    out = appendText(out, end, ".log");
    *out = '\0';

    char line[256];
    end = line + sizeof line - 1;
    out = appendNumber(line, end, unsigned(seconds / 3600), 10, 2);
    out = appendText(out, end, ":");
    out = appendNumber(out, end, unsigned(seconds / 60 % 60), 10, 2);
    out = appendText(out, end, ":");
    out = appendNumber(out, end, unsigned(seconds % 60), 10, 2);
    out = appendText(out, end, " - translateFault() processor fault: signal ");
    out = appendNumber(out, end, unsigned(signalNumber), 10, 1);
    out = appendText(out, end, " code ");
    out = appendNumber(out, end, info ? unsigned(info->si_code) : 0u, 10, 1);
    out = appendText(out, end, " at ");
    out = appendNumber(out, end, info ? (unsigned long long)(uintptr_t)info->si_addr : 0ull, 16, 1);
    *out++ = '\n';

    const int file = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (file < 0)
        return;
    const char* from = line;
    while (from < out) {
        const ssize_t written = ::write(file, from, size_t(out - from));
        if (written <= 0 && errno != EINTR)
            break;
        if (written > 0)
            from += written;
    }
    ::close(file);
}
}

void translateFault(int signalNumber, siginfo_t* info, void* context)
{
    (void)context;
    const int savedErrno = errno;
    recordFault(signalNumber, info);

    // Hand the fault on: with the previous action back in place, returning
    // re-runs the faulting instruction, which faults again and ends the
    // process as it would have ended without the translator. A signal that
    // was sent rather than caused is raised again instead.
    for (int i = 0; i < faultSignalCount; ++i) {
        if (faultSignals[i] == signalNumber)
            sigaction(signalNumber, &previousActions[i], nullptr);
    }
    if (!info || info->si_code <= 0)
        raise(signalNumber);
    errno = savedErrno;
}

void installFaultTranslator()
{
    thread_local alternateStack stack;
    (void)stack;

    const QByteArray directory = debugLogDirectory();
    utcOffsetSeconds.store(currentUtcOffset());
    std::call_once(installed, [&directory] {
        if (!directory.isEmpty() && size_t(directory.size()) < sizeof faultDirectory) {
            // The handler cannot create folders; make them now.
            ::mkdir(directory.left(directory.lastIndexOf('/')).constData(), 0777);
            ::mkdir(directory.constData(), 0777);
            std::memcpy(faultDirectory, directory.constData(), size_t(directory.size()) + 1);
        }
        for (int i = 0; i < faultSignalCount; ++i) {
            struct sigaction action{};
            action.sa_sigaction = &translateFault;
            action.sa_flags = SA_SIGINFO | SA_ONSTACK;
            sigemptyset(&action.sa_mask);
            sigaction(faultSignals[i], &action, &previousActions[i]);
        }
    });
}
