#include "hostStandardError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace {

// Standard error, written a whole line at a time through one buffer: a line
// is never split or mixed with another, and a burst of debug lines costs a
// write per buffer instead of a flush per line. The buffer goes out shortly
// after its first line (the writer thread), at once when it is large or the
// line is fatal, and at exit; after that every line goes out as it comes.
// One lock, taken by every thread that writes a line.
class stderrLines
{
public:
    explicit stderrLines(std::FILE* out)
        : m_out(out)
    {
    }

    void start()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_buffered || m_writer.joinable())
            return;
        m_buffered = true;
        m_writer = std::thread([this] { writeLater(); });
    }

    // Ends the buffering: the writer thread stops and what is held goes out.
    void finish()
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (!m_buffered)
                return;
            m_buffered = false;
            m_due.notify_all();
        }
        if (m_writer.joinable())
            m_writer.join();
        std::lock_guard<std::mutex> lock(m_lock);
        writeOut();
    }

    // `line` without its line feed.
    void add(const char* line, std::size_t size, bool now)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const bool first = m_held.empty();
        m_held.append(line, size);
        added(first, now);
    }

    // The same for a line of the toolkit's, in the local 8-bit encoding as
    // QString::toLocal8Bit gives it, encoded straight into the buffer: a
    // burst of debug lines takes no memory of its own per line.
    void add(QStringView line, bool now)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const bool first = m_held.empty();
        const std::size_t at = m_held.size();
        // Plain ASCII, as most debug lines are, is the same bytes in every
        // local encoding: copied in one pass, which stops at anything else.
        m_held.resize(at + std::size_t(line.size()));
        char* const out = m_held.data() + at;
        qsizetype copied = 0;
        while (copied < line.size() && line[copied].unicode() < 0x80) {
            out[copied] = char(line[copied].unicode());
            ++copied;
        }
        if (copied < line.size()) {
            QStringEncoder local(QStringEncoder::System, QStringEncoder::Flag::Stateless);
            m_held.resize(at + std::size_t(local.requiredSpace(line.size())));
            char* const end = local.appendToBuffer(m_held.data() + at, line);
            m_held.resize(std::size_t(end - m_held.data()));
        }
        added(first, now);
    }

private:
    static constexpr std::size_t writeAt = 16 * 1024;

    // m_lock held: a line is in the buffer, without its line feed.
    void added(bool first, bool now)
    {
        m_held.push_back('\n');
        if (!m_buffered || now || m_held.size() >= writeAt)
            writeOut();
        else if (first && m_writerIdle)
            m_due.notify_all();
    }

    // m_lock held.
    void writeOut()
    {
        if (m_held.empty())
            return;
        std::fwrite(m_held.data(), 1, m_held.size(), m_out);
        std::fflush(m_out);
        m_held.clear();
    }

    void writeLater()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        while (m_buffered) {
            m_writerIdle = true;
            m_due.wait(lock, [&] { return !m_buffered || !m_held.empty(); });
            m_writerIdle = false;
            // Lines that come close together go out together.
            m_due.wait_for(lock, std::chrono::milliseconds(20), [&] { return !m_buffered; });
            writeOut();
        }
    }

    std::FILE* const m_out;
    std::mutex m_lock;
    std::condition_variable m_due;
    std::string m_held;
    bool m_buffered = false;
    // The writer waits for a first line; otherwise it writes at the end of
    // its wait anyway, and waking it then would only cost both threads.
    bool m_writerIdle = false;
    std::thread m_writer;
};

stderrLines& standardError()
{
    static stderrLines* lines = new stderrLines(stderr);  // never freed: threads may write until the very end
    return *lines;
}

// The debug output's own file once writeDebugTo() made it; never freed.
std::atomic<stderrLines*> debugFile{nullptr};

stderrLines& debugOutput()
{
    stderrLines* file = debugFile.load(std::memory_order_acquire);
    return file ? *file : standardError();
}

// Opens `name` for writing, made with its folder, emptied, unless another
// process holds its lock; -1 then or on failure (errno says which).
int openLocked(const QString& name)
{
    const QFileInfo info(name);
    QDir().mkpath(info.absolutePath());
    const int fd = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ftruncate(fd, 0) != 0) {
        const int why = errno;
        ::close(fd);
        errno = why;
        return -1;
    }
    return fd;
}


}

void hostStandardError::start()
{
    standardError().start();
}

void hostStandardError::finish()
{
    standardError().finish();
    if (stderrLines* file = debugFile.load(std::memory_order_acquire))
        file->finish();
}

bool hostStandardError::writeDebugTo(const QString& file, QString* opened, QString* error)
{
    QString name = file;
    int fd = openLocked(name);
    if (fd < 0 && errno == EWOULDBLOCK) {
        const QFileInfo info(file);
        const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
        name = info.path() + QLatin1Char('/') + info.completeBaseName() + QLatin1Char('-')
            + QString::number(::getpid()) + suffix;
        fd = openLocked(name);
    }
    std::FILE* out = fd < 0 ? nullptr : ::fdopen(fd, "w");
    if (!out) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    auto* lines = new stderrLines(out);  // never freed, as standard error's
    lines->start();
    debugFile.store(lines, std::memory_order_release);
    *opened = name;
    return true;
}

void hostStandardError::writeLine(const QString& line, bool now)
{
    standardError().add(QStringView(line), now);
}

// Every line of the toolkit goes out as it is: a debug line to the debug
// output, anything else (information, warnings, errors) to standard error.
void hostStandardError::messageHandler(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    stderrLines& out = type == QtDebugMsg ? debugOutput() : standardError();
    out.add(QStringView(message), type == QtFatalMsg);
}

// A line that ends in a line feed gets no second one.
void hostStandardError::debuggerOutput(const char* line)
{
    if (!line)
        line = "";
    std::size_t size = std::strlen(line);
    if (size > 0 && line[size - 1] == '\n')
        --size;
    debugOutput().add(line, size, false);
}
