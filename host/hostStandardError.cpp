#include "hostStandardError.h"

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
        m_held.append(line, size);
        m_held.push_back('\n');
        if (!m_buffered || now || m_held.size() >= writeAt)
            writeOut();
        else if (m_held.size() == size + 1)
            m_due.notify_all();
    }

private:
    static constexpr std::size_t writeAt = 16 * 1024;

    // m_lock held.
    void writeOut()
    {
        if (m_held.empty())
            return;
        std::fwrite(m_held.data(), 1, m_held.size(), stderr);
        std::fflush(stderr);
        m_held.clear();
    }

    void writeLater()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        while (m_buffered) {
            m_due.wait(lock, [&] { return !m_buffered || !m_held.empty(); });
            // Lines that come close together go out together.
            m_due.wait_for(lock, std::chrono::milliseconds(20), [&] { return !m_buffered; });
            writeOut();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_due;
    std::string m_held;
    bool m_buffered = false;
    std::thread m_writer;
};

stderrLines& standardError()
{
    static stderrLines* lines = new stderrLines;  // never freed: threads may write until the very end
    return *lines;
}


}

void hostStandardError::start()
{
    standardError().start();
}

void hostStandardError::finish()
{
    standardError().finish();
}

void hostStandardError::writeLine(const QString& line, bool now)
{
    const QByteArray bytes = line.toLocal8Bit();
    standardError().add(bytes.constData(), std::size_t(bytes.size()), now);
}

// Every debug line of the toolkit goes to standard error as it is.
void hostStandardError::messageHandler(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    const QByteArray line = message.toLocal8Bit();
    standardError().add(line.constData(), std::size_t(line.size()), type == QtFatalMsg);
}

// A line that ends in a line feed gets no second one.
void hostStandardError::debuggerOutput(const char* line)
{
    if (!line)
        line = "";
    std::size_t size = std::strlen(line);
    if (size > 0 && line[size - 1] == '\n')
        --size;
    standardError().add(line, size, false);
}
