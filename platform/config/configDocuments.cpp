#include "configDocuments.h"

#include "velk_system.h"
#include "velk_text.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

namespace {

struct cachedDocument
{
    QDateTime modified;
    qint64 size = -1;
    QDomDocument document;
};

QMutex cacheLock;
QHash<QString, cachedDocument> cache;

QDomDocument parse(const QString& path)
{
    QFile file(path);
    QDomDocument document;
    if (!file.open(QIODevice::ReadOnly) || !velk_setXmlContent(&document, file.readAll()))
        return QDomDocument();
    return document;
}

} // namespace

QDomDocument velk_configDocument(const QString& name)
{
    const QString path = velk_systemRoot() + QStringLiteral("/config/") + name + QStringLiteral(".xml");
    const QFileInfo info(path);
    QMutexLocker lock(&cacheLock);
    if (!info.isFile()) {
        cache.remove(path);
        return QDomDocument();
    }
    const QDateTime modified = info.lastModified();
    auto found = cache.constFind(path);
    if (found != cache.constEnd() && found->modified == modified && found->size == info.size())
        return found->document;
    cachedDocument entry{modified, info.size(), parse(path)};
    cache.insert(path, entry);
    return entry.document;
}
