#include "configDocuments.h"

#include "velk_system.h"
#include "velk_text.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

namespace {

// A file's bytes and what they parse to. The bytes decide whether the entry
// still holds: a modification time and a size cannot tell apart two writes of
// the same length within one tick of the file system's clock. Reading is
// cheap next to parsing, which is what the cache saves.
struct cachedDocument
{
    QByteArray content;
    QDomDocument document;
};

// Guards cache; held while an entry is compared or replaced, never while the
// file is read.
QMutex cacheLock;
QHash<QString, cachedDocument> cache;

QDomDocument parse(const QByteArray& content)
{
    QDomDocument document;
    if (!velk_setXmlContent(&document, content))
        return QDomDocument();
    return document;
}

} // namespace

QDomDocument velk_configDocument(const QString& name)
{
    const QString path = velk_systemRoot() + QStringLiteral("/config/") + name + QStringLiteral(".xml");
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        QMutexLocker lock(&cacheLock);
        cache.remove(path);
        return QDomDocument();
    }
    const QByteArray content = file.readAll();
    file.close();

    QMutexLocker lock(&cacheLock);
    auto found = cache.constFind(path);
    if (found != cache.constEnd() && found->content == content)
        return found->document;
    cachedDocument entry{content, parse(content)};
    cache.insert(path, entry);
    return entry.document;
}
