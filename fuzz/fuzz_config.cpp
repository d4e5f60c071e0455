// A configuration file as velk_config reads it, through its cache. A node
// read after a rewrite must show the file as it is now, also when the rewrite
// keeps the size and lands within one tick of the file system's clock; the
// walk over a node's children ends.
#include "configDocuments.h"
#include "velk_config.h"
#include "velk_text.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {
// The toolkit's warnings about odd inputs (an unknown encoding, say) are
// expected here and would only slow the run.
void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

std::unique_ptr<QTemporaryDir> facility;

void require(bool condition, const char* what)
{
    if (condition)
        return;
    std::fprintf(stderr, "config: %s\n", what);
    std::abort();
}

QString configFile()
{
    return facility->path() + QStringLiteral("/site/config/fuzz.xml");
}

void write(const QByteArray& bytes)
{
    QFile out(configFile());
    require(out.open(QIODevice::WriteOnly | QIODevice::Truncate), "cannot write the file");
    require(out.write(bytes) == bytes.size(), "cannot write the file");
}

// What a fresh parse of the bytes gives, as text; empty when it fails.
QByteArray parsed(const QByteArray& bytes)
{
    QDomDocument document;
    return velk_setXmlContent(&document, bytes) ? document.toByteArray() : QByteArray();
}

void checkReadsAs(const QByteArray& bytes)
{
    const QDomDocument document = velk_configDocument(QStringLiteral("fuzz"));
    require((document.isNull() ? QByteArray() : document.toByteArray()) == parsed(bytes),
            "the cached document is not what the file holds");
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler(quiet);
    // A memory file system where there is one: the target writes a file for
    // every input.
    const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    facility = std::make_unique<QTemporaryDir>(base + QStringLiteral("/velk-fuzz-config-XXXXXX"));
    require(facility->isValid() && QDir().mkpath(facility->path() + QStringLiteral("/site/config")),
            "cannot make the facility folder");
    qputenv("CC_ROOT", facility->path().toLocal8Bit());
    qputenv("CC_SYSTEM", "site");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    write(bytes);
    checkReadsAs(bytes);

    velk_config root("fuzz");
    int walked = 0;
    std::string firstId;
    for (; root.isChildValid() && walked < 10000; root.nextChild(), ++walked) {
        const velk_string id = root.childAttr("id");
        if (walked == 0)
            firstId = id.str();
    }
    require(walked < 10000 || !root.isChildValid(), "the walk over the children does not end");
    if (!firstId.empty() && firstId.find('.') == std::string::npos)
        require(velk_config("fuzz." + firstId).isValid(), "the first child's id does not select it");

    // The same size again, one byte changed: read anew.
    if (!bytes.isEmpty()) {
        QByteArray changed = bytes;
        changed[changed.size() - 1] = char(changed.at(changed.size() - 1) ^ 0x01);
        write(changed);
        checkReadsAs(changed);
    }
    return 0;
}
