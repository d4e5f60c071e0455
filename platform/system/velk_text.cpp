/*
 * Converts between byte strings and QString, reading bytes as UTF-8 if valid and otherwise as
 * Latin-1, and writing UTF-8. The overloads for C strings, std::string and QByteArray all end in
 * the pointer-and-size version, which holds the decision.
 */
#include "velk_text.h"

#include <QStringDecoder>
#include <cstring>

namespace {
bool isAscii(const char* text, qsizetype size)
{
    for (qsizetype i = 0; i < size; ++i)
        if (static_cast<unsigned char>(text[i]) >= 0x80)
            return false;
    return true;
}
}

bool velk_isUtf8(const char* text, qsizetype size)
{
    if (!text || size <= 0 || isAscii(text, size))
        return true;
    // Qt's decoder refuses overlong forms, surrogates and values past U+10FFFF.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The result is unused, but storing it in a QString makes the decoder run; hasError() has
    // nothing to report before that.
    const QString decoded = decoder.decode(QByteArrayView(text, size));
    return !decoder.hasError();
}

QString velk_fromBytes(const char* text, qsizetype size)
{
    if (!text || size <= 0)
        return QString();
    // Pure ASCII reads the same in both encodings, so the decoder can be skipped.
    if (isAscii(text, size))
        return QString::fromLatin1(text, size);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = decoder.decode(QByteArrayView(text, size));
    // One bad sequence makes the whole text Latin-1, where every byte is a character.
    if (decoder.hasError())
        return QString::fromLatin1(text, size);
    return decoded;
}

QString velk_fromBytes(const char* text)
{
    return velk_fromBytes(text, text ? qsizetype(std::strlen(text)) : 0);
}

QString velk_fromBytes(const std::string& text)
{
    return velk_fromBytes(text.data(), qsizetype(text.size()));
}

QString velk_fromBytes(const QByteArray& text)
{
    return velk_fromBytes(text.constData(), text.size());
}

QByteArray velk_toBytes(const QString& text)
{
    return text.toUtf8();
}

std::string velk_toStdString(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), size_t(bytes.size()));
}
