/*
 * Keeps commands on disk by counting, for each numbered file, the records still to be applied.
 * append writes a record and raises its file's count, done lowers it, and only saved removes or
 * empties files, so a record outlasts its command's application until the state file is written.
 * The files found at construction stand apart from these counts: earlier reads them and
 * forgetEarlier deletes them. Without a state file m_base is empty and nothing touches the disk.
 */
#include "velk_facility_journal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// A decimal number of at most 19 digits at `at`, up to `end`.
bool readNumber(const std::string& text, std::size_t at, std::size_t end, std::size_t* number)
{
    // 19 digits stay below 2^64, so the sum below cannot overflow a 64-bit size_t.
    if (end <= at || end - at > 19)
        return false;
    std::size_t value = 0;
    for (std::size_t i = at; i < end; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + std::size_t(text[i] - '0');
    }
    *number = value;
    return true;
}
}  // namespace

velk_facility_journal::velk_facility_journal(const QString& stateFile)
    : m_base(stateFile.isEmpty() ? QString() : stateFile + QStringLiteral(".journal."))
{
    if (m_base.isEmpty())
        return;
    const QFileInfo base(m_base);
    const QStringList names = base.absoluteDir().entryList({base.fileName() + QLatin1Char('*')}, QDir::Files);
    for (const QString& name : names) {
        bool ok = false;
        const uint64_t number = name.mid(base.fileName().size()).toULongLong(&ok);
        // Skips names whose suffix is no number, and 0, which append returns for "not kept".
        if (ok && number > 0)
            m_earlier.push_back(number);
    }
    // Sorted as numbers, since by name 10 comes before 9. With files 9 and 10 left over, this run
    // starts at 11 and so never appends to an earlier run's file.
    std::sort(m_earlier.begin(), m_earlier.end());
    m_newest = m_earlier.empty() ? 1 : m_earlier.back() + 1;
}

velk_facility_journal::~velk_facility_journal()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QString velk_facility_journal::fileName(uint64_t number) const
{
    return m_base + QString::number(number);
}

std::vector<velk_facility_journal::Record> velk_facility_journal::earlier(QString* problem) const
{
    std::vector<Record> records;
    for (uint64_t number : m_earlier) {
        QFile file(fileName(number));
        if (!file.open(QIODevice::ReadOnly)) {
            *problem = QStringLiteral("cannot read %1: %2").arg(file.fileName(), file.errorString());
            continue;
        }
        for (Record& record : parse(file.readAll().toStdString()))
            records.push_back(std::move(record));
    }
    return records;
}

void velk_facility_journal::forgetEarlier()
{
    for (uint64_t number : m_earlier)
        QFile::remove(fileName(number));
    m_earlier.clear();
}

uint64_t velk_facility_journal::append(const std::string& topic, const std::string& payload, QString* problem)
{
    if (m_base.isEmpty())
        return 0;
    // The file is opened at the first append, and again after saved has moved on to a new number;
    // a run that takes no command creates none.
    if (m_fd < 0) {
        const QString name = fileName(m_newest);
        if (!QDir().mkpath(QFileInfo(name).absolutePath())) {
            *problem = QStringLiteral("cannot make the folder of %1").arg(name);
            return 0;
        }
        // The folder and the file are the service's own.
        m_fd = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (m_fd < 0) {
            *problem = QStringLiteral("cannot write %1: %2").arg(name, systemError());
            return 0;
        }
        m_newestBytes = 0;
    }
    const std::string record = format(topic, payload);
    std::size_t written = 0;
    while (written < record.size()) {
        // write may take only part of the record; the loop goes on from where it stopped.
        const ssize_t n = ::write(m_fd, record.data() + written, record.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *problem = QStringLiteral("cannot write %1: %2").arg(fileName(m_newest), systemError());
            // What was written of it is cut off at the next emptying, or left
            // out when read back.
            return 0;
        }
        written += std::size_t(n);
    }
    m_newestBytes += record.size();
    // Counted only once the whole record is written; the caller hands the returned number back to
    // done.
    ++m_waiting[m_newest];
    return m_newest;
}

void velk_facility_journal::done(uint64_t file)
{
    // A number without a count, such as the 0 of an entry that was not kept, changes nothing.
    const auto found = m_waiting.find(file);
    if (found != m_waiting.end() && found->second > 0)
        --found->second;
}

void velk_facility_journal::saved()
{
    // Files already left behind go as soon as their count is 0; the newest stays, as m_fd may
    // still be open on it.
    for (auto it = m_waiting.begin(); it != m_waiting.end();) {
        if (it->first == m_newest || it->second > 0) {
            ++it;
            continue;
        }
        QFile::remove(fileName(it->first));
        it = m_waiting.erase(it);
    }
    if (m_fd < 0 || m_waiting[m_newest] > 0) {
        // Left for a new file: this one goes once what waits in it is applied.
        if (m_fd >= 0 && m_newestBytes >= fileBytes) {
            ::close(m_fd);
            m_fd = -1;
            ++m_newest;
        }
        return;
    }
    // O_APPEND makes the next write start at the new end, 0, so the descriptor stays in use. If
    // the cut fails, m_newestBytes keeps its value and the next call tries again.
    if (m_newestBytes > 0 && ::ftruncate(m_fd, 0) == 0)
        m_newestBytes = 0;
}

// Topic "a/b" with payload "hi" gives "3 2\na/bhi\n". The lengths let both hold spaces and
// newlines.
std::string velk_facility_journal::format(const std::string& topic, const std::string& payload)
{
    return std::to_string(topic.size()) + ' ' + std::to_string(payload.size()) + '\n' + topic + payload + '\n';
}

std::vector<velk_facility_journal::Record> velk_facility_journal::parse(const std::string& text)
{
    std::vector<Record> records;
    std::size_t at = 0;
    // Only the lengths tell where the next record starts, so reading stops at the first one that
    // does not add up.
    while (at < text.size()) {
        const std::size_t space = text.find(' ', at);
        const std::size_t end = space == std::string::npos ? std::string::npos : text.find('\n', space);
        std::size_t topicBytes = 0;
        std::size_t payloadBytes = 0;
        if (end == std::string::npos || !readNumber(text, at, space, &topicBytes)
            || !readNumber(text, space + 1, end, &payloadBytes))
            break;
        const std::size_t body = end + 1;
        // Subtracts step by step, as adding two 19-digit lengths could wrap around; the last
        // newline is looked at only once it is known to lie within the text.
        if (topicBytes > text.size() - body || payloadBytes > text.size() - body - topicBytes
            || text.size() - body - topicBytes - payloadBytes < 1 || text[body + topicBytes + payloadBytes] != '\n')
            break;
        records.push_back({text.substr(body, topicBytes), text.substr(body + topicBytes, payloadBytes)});
        // In the example of format the body starts at 4 and the next record at 4 + 3 + 2 + 1 = 10.
        at = body + topicBytes + payloadBytes + 1;
    }
    return records;
}
