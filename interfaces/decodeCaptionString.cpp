/*
 * Splits a caption command in place. parse() copies the text into one owned buffer and overwrites
 * separators with terminators, so command, sub and value point into that buffer or at static empty
 * text. Both constructors only measure their text and hand it to parse(). The pointers are good
 * only while the object lives.
 */
#include "decodeCaptionString.h"

#include <cstring>

namespace {
const char emptyText[] = "";
}

#if defined(VELK_CAPTION_FROM_QSTRING)
decodeCaptionString::decodeCaptionString(const QString& text)
{
    // UTF-8, so the byte count, not the character count, is the length.
    const QByteArray bytes = text.toUtf8();
    parse(text.isNull() ? nullptr : bytes.constData(), int(bytes.size()));
}
#else
decodeCaptionString::decodeCaptionString(const char* text)
{
    parse(text, text ? int(std::strlen(text)) : 0);
}
#endif

decodeCaptionString::~decodeCaptionString()
{
    delete[] buffer;
}

void decodeCaptionString::parse(const char* text, int length)
{
    command = nullptr;
    for (const char*& s : sub)
        s = emptyText;
    value = emptyText;
    subs = 0;
#if !defined(VELK_CAPTION_FROM_QSTRING)
    valid = false;
#endif
    buffer = nullptr;

    if (!text || length == 0) {
        command = emptyText;
        return;
    }

    buffer = new char[length + 1];
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';

    // "a.b=1.5" gives command "a", sub[0] "b" and value "1.5"; the loop ends at the first "=", so
    // the dot in the value stays.
    for (int i = 0; i < length; ++i) {
        if (subs == maxSubs)
            break;
        if (buffer[i] == '.') {
            if (!command)
                command = buffer;
            buffer[i] = '\0';
            sub[subs++] = buffer + i + 1;
        } else if (buffer[i] == '=') {
            if (!command)
                command = buffer;
            buffer[i] = '\0';
#if !defined(VELK_CAPTION_FROM_QSTRING)
            valid = true;
#endif
            value = buffer + i + 1;
            break;
        }
    }
    if (!command)
        command = buffer;
}
