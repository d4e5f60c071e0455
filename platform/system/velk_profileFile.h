#pragma once
// One INI file read once into a map of sections and keys, so that a device
// file of a million names answers each key without reading it again. A file
// is read again only when the file system says it may have changed.

#include <QHash>
#include <QString>

// The sections of one INI file, each a map of its keys, both by their
// case-folded, trimmed names. A key or section that appears twice keeps its
// first value, as a reader from the top would find it.
struct velk_profileSections
{
    QHash<QString, QHash<QString, QString>> sections;
};

// Parses INI text: UTF-8, or Latin-1 when it is not valid UTF-8; a byte
// order mark, empty lines and lines beginning ";" are skipped; a value in
// double quotes loses them; a NUL ends a value.
velk_profileSections velk_parseProfile(const QByteArray& bytes);

// The name under which velk_parseProfile files a section or key.
QString velk_profileName(QStringView name);

// The value of `section`/`key` in `file`, as the file is now. Threads may
// call it at once; the files read are held under one lock. *found is false
// when the file cannot be read or has no such key.
QString velk_readProfile(const QString& file, const QString& section, const QString& key, bool* found);
