/*
 * Turns the facility's state into text and back, and replaces the state file in one step. format()
 * and parse() mirror each other: lines of words separated by single blanks, with each payload
 * stored by its byte count, and a closing line that proves the text complete. write() takes text
 * that is already formatted, fills a sibling file, syncs it, renames it over the target and syncs
 * the folder. read() loads the file and accepts it only if parse() takes all of it.
 */
#include "velk_facility_stateFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

using namespace velk_shim_wire;

namespace velk_facility_stateFile {

namespace {
const char* const heading = "velk-facility-state 1";

// One line from `at` on, without its line feed; false at the end of the text.
bool nextLine(const std::string& text, std::size_t* at, std::string* line)
{
    if (*at >= text.size())
        return false;
    const std::size_t end = text.find('\n', *at);
    // A tail without a line feed does not count as a line, so a file cut off inside its last line
    // is refused, even if the cut is right after "end".
    if (end == std::string::npos)
        return false;
    *line = text.substr(*at, end - *at);
    *at = end + 1;
    return true;
}

// Splits at every single blank and keeps empty words: "a  b" gives three words and "a " gives two.
// Callers compare the count, so a doubled or trailing blank makes a line invalid.
std::vector<std::string> words(const std::string& line)
{
    std::vector<std::string> result;
    std::size_t from = 0;
    while (from <= line.size()) {
        const std::size_t space = line.find(' ', from);
        result.push_back(line.substr(from, space == std::string::npos ? std::string::npos : space - from));
        if (space == std::string::npos)
            break;
        from = space + 1;
    }
    return result;
}

bool readNumber(const std::string& text, uint64_t* number)
{
    // strtoull() would accept leading blanks and a sign, so only digits get through. The largest
    // 64-bit number, 18446744073709551615, has 20 digits; a larger one of the same length is
    // caught by errno, which must be cleared first.
    if (text.empty() || text.size() > 20 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    errno = 0;
    *number = std::strtoull(text.c_str(), nullptr, 10);
    return errno == 0;
}

// A field of the form "<name> <number>".
bool readField(const std::string& line, const char* name, uint64_t* number)
{
    const std::vector<std::string> parts = words(line);
    return parts.size() == 2 && parts[0] == name && readNumber(parts[1], number);
}
}  // namespace

std::string format(const Contents& contents)
{
    std::string text = std::string(heading) + '\n';
    text += "start " + std::to_string(contents.start) + '\n';
    text += "sequence " + std::to_string(contents.sequence) + '\n';
    for (const auto& [item, value] : contents.values) {
        // The size is counted in bytes and written ahead of the payload, so a payload may itself
        // hold line feeds: "hello" is stored as a line ending in 5, then the five bytes and a line
        // feed.
        const std::string payload = valuePayload(item.kind, value);
        text += "value " + stateTopic(item) + ' ' + std::to_string(payload.size()) + '\n' + payload + '\n';
    }
    // The names are written without escaping. A blank in one would give the line more than four
    // words, and parse() would refuse the whole file.
    for (const velk_facility_commandNumbers::Entry& entry : contents.commands)
        text += "command " + entry.user + ' ' + entry.client + ' ' + std::to_string(entry.number) + '\n';
    return text + "end\n";
}

bool parse(const std::string& text, Contents* contents)
{
    // Filled apart from *contents, which is assigned only at the end, so a refused text leaves the
    // caller's state as it was.
    Contents read;
    std::size_t at = 0;
    std::string line;
    if (!nextLine(text, &at, &line) || line != heading)
        return false;
    if (!nextLine(text, &at, &line) || !readField(line, "start", &read.start))
        return false;
    if (!nextLine(text, &at, &line) || !readField(line, "sequence", &read.sequence))
        return false;
    for (;;) {
        if (!nextLine(text, &at, &line))
            return false;  // no end: not a whole file
        if (line == "end")
            break;
        const std::vector<std::string> parts = words(line);
        if (parts.size() == 3 && parts[0] == "value") {
            uint64_t bytes = 0;
            Item item;
            Value value;
            // The order of the tests matters: the first size test keeps the subtraction in the
            // second from wrapping, and both keep text[at + bytes] in range. With 6 bytes left, a
            // payload of 5 fits with its line feed, 6 leaves no room for it and 7 fails at once.
            if (!readNumber(parts[2], &bytes) || bytes > text.size() - at || text.size() - at - bytes < 1
                || text[at + bytes] != '\n' || !parseStateTopic(parts[1], &item)
                || !parseValue(item.kind, text.substr(at, bytes), &value))
                return false;
            at += bytes + 1;
            read.values.push_back({item, value});
        } else if (parts.size() == 4 && parts[0] == "command") {
            velk_facility_commandNumbers::Entry entry{parts[1], parts[2], 0};
            if (!isPlainName(entry.user) || !isPlainName(entry.client) || !readNumber(parts[3], &entry.number))
                return false;
            read.commands.push_back(entry);
        } else {
            return false;
        }
    }
    // Nothing may follow the line "end".
    if (at != text.size())
        return false;
    *contents = std::move(read);
    return true;
}

QString write(const QString& file, const std::string& text)
{
    const QString folder = QFileInfo(file).absolutePath();
    if (!QDir().mkpath(folder))
        return QStringLiteral("cannot make the folder %1").arg(folder);
    const QByteArray target = QFile::encodeName(file);
    // In the same folder as the target, because a rename replaces a file in one step only within
    // one file system. A sibling left by an interrupted run is truncated on opening.
    const QByteArray sibling = target + ".new";
    // The folder and the file are the service's own.
    const int fd = ::open(sibling.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return QStringLiteral("cannot write %1: %2").arg(QString::fromLocal8Bit(sibling), QString::fromLocal8Bit(std::strerror(errno)));
    std::size_t written = 0;
    while (written < text.size()) {
        // write() may take fewer bytes than asked, so the loop goes on from what was written. An
        // interrupted call is repeated; a result of 0 counts as a failure, or the loop might never
        // end.
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Read before close() and unlink(), which may overwrite errno.
            const QString reason = QString::fromLocal8Bit(std::strerror(errno));
            ::close(fd);
            ::unlink(sibling.constData());
            return QStringLiteral("cannot write %1: %2").arg(QString::fromLocal8Bit(sibling), reason);
        }
        written += size_t(n);
    }
    // On the disk before it replaces the file, and the replacement on the
    // disk before the changes go out: a power cut leaves the old state or
    // the new one.
    if (::fsync(fd) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        ::unlink(sibling.constData());
        return QStringLiteral("cannot write %1: %2").arg(QString::fromLocal8Bit(sibling), reason);
    }
    ::close(fd);
    // The rename replaces the file in one step.
    if (std::rename(sibling.constData(), target.constData()) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        ::unlink(sibling.constData());
        return QStringLiteral("cannot replace %1: %2").arg(file, reason);
    }
    const int folderFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // By now the new file is already in place, so a problem returned from here means only that the
    // replacement may not outlast a power cut.
    if (folderFd < 0 || ::fsync(folderFd) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        if (folderFd >= 0)
            ::close(folderFd);
        return QStringLiteral("cannot write the folder %1: %2").arg(folder, reason);
    }
    ::close(folderFd);
    return {};
}

QString read(const QString& file, Contents* contents, bool* missing)
{
    *missing = !QFileInfo::exists(file);
    // A first run has no file: that is no problem, and *contents stays untouched, so the caller
    // must look at *missing to tell this from a successful read.
    if (*missing)
        return {};
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read %1: %2").arg(file, in.errorString());
    const QByteArray bytes = in.readAll();
    if (!parse(bytes.toStdString(), contents))
        return QStringLiteral("%1 is not a whole state file").arg(file);
    return {};
}

}  // namespace velk_facility_stateFile
