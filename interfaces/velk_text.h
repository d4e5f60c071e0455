#pragma once
// Texts cross between 8-bit strings (Lua, the comms client, files, SQL) and
// Qt as UTF-8. Bytes that are not valid UTF-8, such as a device file written
// long ago in Latin-1, are read as Latin-1, so nothing stored becomes
// unreadable. Plain ASCII is the same in every reading.

#include <QByteArray>
#include <QString>
#include <string>

QString velk_fromBytes(const char* text, qsizetype size);
QString velk_fromBytes(const char* text);  // null reads as empty
QString velk_fromBytes(const std::string& text);
QString velk_fromBytes(const QByteArray& text);

QByteArray velk_toBytes(const QString& text);
std::string velk_toStdString(const QString& text);

// True when `size` bytes at `text` are well-formed UTF-8 (ASCII included).
bool velk_isUtf8(const char* text, qsizetype size);

class QDomDocument;
// Parses the bytes of an XML file (a panel, configuration, instances or
// style sheet file) as QDomDocument::setContent does: UTF-8, or the encoding
// its declaration names. Bytes that are neither, such as a Latin-1 file
// written long ago, are read as Latin-1 instead of being refused. A document
// whose elements nest deeper than 256 levels is refused with a message that
// says so, at the line and column of the element too deep.
bool velk_setXmlContent(QDomDocument* document, const QByteArray& bytes, QString* message = nullptr,
                        int* line = nullptr, int* column = nullptr);
