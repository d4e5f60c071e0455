// The INI reader on any file. The input's first line names the section, its
// second the key, the rest is the file. Whatever it reads, the count it
// returns is the length of the C string it wrote, never more than the buffer
// or 255 bytes hold, and a value is never cut inside a UTF-8 character.
#include "velk_system.h"
#include "velk_text.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {
// The toolkit's warnings about odd inputs (an unknown encoding, say) are
// expected here and would only slow the run.
void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

std::unique_ptr<QTemporaryDir> folder;
QByteArray fileName;

void require(bool condition, const char* what)
{
    if (condition)
        return;
    std::fprintf(stderr, "ini: %s\n", what);
    std::abort();
}

// The first line of `rest`, which loses it.
std::string takeLine(std::string* rest)
{
    const size_t end = rest->find('\n');
    const std::string line = rest->substr(0, end);
    rest->erase(0, end == std::string::npos ? rest->size() : end + 1);
    return line;
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler(quiet);
    const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    folder = std::make_unique<QTemporaryDir>(base + QStringLiteral("/velk-fuzz-ini-XXXXXX"));
    require(folder->isValid(), "cannot make the folder");
    fileName = QFile::encodeName(folder->filePath(QStringLiteral("fuzz.ini")));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string rest(reinterpret_cast<const char*>(data), size);
    const std::string section = takeLine(&rest);
    const std::string key = takeLine(&rest);
    {
        QFile out(QFile::decodeName(fileName));
        require(out.open(QIODevice::WriteOnly | QIODevice::Truncate), "cannot write the file");
        out.write(rest.data(), qint64(rest.size()));
    }
    const char* defaultValue = "default";
    for (unsigned bufferSize : {1u, 2u, 5u, 64u, 256u, 1024u}) {
        std::vector<char> buffer(bufferSize + 16, '#');
        const unsigned n = velk_getPrivateProfileString(section.c_str(), key.c_str(), defaultValue, buffer.data(),
                                                        bufferSize, fileName.constData());
        require(n < bufferSize && n <= 255, "more than the buffer holds");
        require(buffer[n] == '\0', "no terminator after the count");
        require(std::strlen(buffer.data()) == n, "the count is not the length of the string written");
        require(buffer[bufferSize] == '#', "written past the buffer");
        const std::string value(buffer.data(), n);
        if (value != std::string(defaultValue).substr(0, n))
            require(velk_isUtf8(value.data(), qsizetype(value.size())), "a value cut inside a character");
    }
    return 0;
}
