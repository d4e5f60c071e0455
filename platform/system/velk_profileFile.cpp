#include "velk_profileFile.h"

#include "velk_text.h"

#include <QFile>
#include <QMutex>
#include <memory>
#include <sys/stat.h>
#include <time.h>

namespace {

// What stat says of a file: when any of it differs, the file is read again.
struct fileStamp
{
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    timespec modified{};
    timespec changed{};

    bool operator==(const fileStamp& o) const
    {
        return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec
            && modified.tv_nsec == o.modified.tv_nsec && changed.tv_sec == o.changed.tv_sec
            && changed.tv_nsec == o.changed.tv_nsec;
    }
};

bool stampOf(const QString& path, fileStamp* stamp)
{
    struct stat s;
    if (::stat(QFile::encodeName(path).constData(), &s) != 0)
        return false;
    stamp->device = s.st_dev;
    stamp->inode = s.st_ino;
    stamp->size = s.st_size;
    stamp->modified = s.st_mtim;
    stamp->changed = s.st_ctim;
    return true;
}

// File times advance in clock ticks (two seconds on some file systems), not in nanoseconds: a write in the same
// tick as the read before it may leave the stamp as it was. A stamp is only
// trusted once the file's last change lies this far before the read.
const qint64 stampTickNs = qint64(2) * 1000 * 1000 * 1000;

qint64 nanoseconds(const timespec& t)
{
    return qint64(t.tv_sec) * 1000 * 1000 * 1000 + t.tv_nsec;
}

qint64 nowNs()
{
    timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    return nanoseconds(t);
}

struct readFile
{
    fileStamp stamp;
    qint64 readAtNs = 0; // the clock just before the stamp was taken
    QByteArray bytes;
    std::shared_ptr<const velk_profileSections> content;

    bool settled() const
    {
        const qint64 last = qMax(nanoseconds(stamp.modified), nanoseconds(stamp.changed));
        return last < readAtNs - stampTickNs;
    }
};

std::shared_ptr<const velk_profileSections> currentContent(const QString& path)
{
    static QMutex cacheLock;
    static QHash<QString, readFile> cache;

    const qint64 now = nowNs();
    fileStamp stamp;
    if (!stampOf(path, &stamp)) {
        QMutexLocker lock(&cacheLock);
        cache.remove(path);
        return nullptr;
    }
    {
        QMutexLocker lock(&cacheLock);
        const auto it = cache.constFind(path);
        if (it != cache.cend() && it->stamp == stamp && it->settled())
            return it->content;
    }
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray bytes = in.readAll();

    QMutexLocker lock(&cacheLock);
    readFile& entry = cache[path];
    if (!entry.content || entry.bytes != bytes) {
        entry.content = std::make_shared<const velk_profileSections>(velk_parseProfile(bytes));
        entry.bytes = bytes;
    }
    entry.stamp = stamp;
    entry.readAtNs = now;
    return entry.content;
}

} // namespace

QString velk_profileName(QStringView name)
{
    return name.trimmed().toString().toCaseFolded();
}

velk_profileSections velk_parseProfile(const QByteArray& bytes)
{
    velk_profileSections parsed;
    QString text = velk_fromBytes(bytes);
    if (text.startsWith(QChar(0xFEFF))) // the byte order mark some editors write
        text.remove(0, 1);
    QHash<QString, QString>* section = nullptr;
    for (QStringView rawLine : QStringView(text).split(QLatin1Char('\n'))) {
        const QStringView line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype close = line.indexOf(QLatin1Char(']'));
            section = &parsed.sections[velk_profileName(line.mid(1, close < 0 ? -1 : close - 1))];
            continue;
        }
        if (!section)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = velk_profileName(line.left(eq));
        if (section->contains(key))
            continue;
        QStringView value = line.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        // The caller reads a C string: a NUL ends the value, and the count
        // returned must be the length the caller sees.
        const qsizetype nul = value.indexOf(QChar(0));
        if (nul >= 0)
            value = value.left(nul);
        section->insert(key, value.toString());
    }
    return parsed;
}

QString velk_readProfile(const QString& file, const QString& section, const QString& key, bool* found)
{
    *found = false;
    const std::shared_ptr<const velk_profileSections> content = currentContent(file);
    if (!content)
        return {};
    const auto s = content->sections.constFind(velk_profileName(section));
    if (s == content->sections.cend())
        return {};
    const auto k = s->constFind(velk_profileName(key));
    if (k == s->cend())
        return {};
    *found = true;
    return *k;
}
