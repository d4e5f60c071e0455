#pragma once
// One table of texts for every border between 8-bit text (Lua, the comms
// client, files) and Qt: the bytes as a script, a file or a device holds
// them, and the text they must arrive as. Valid UTF-8 arrives unchanged; the
// last row is not UTF-8 (an old Latin-1 file) and arrives as its Latin-1
// reading. No text holds "=", "." or "%", so that each fits a caption command
// and a debug format unchanged.

#include <QByteArray>
#include <QString>
#include <ostream>

struct velk_textCase
{
    const char* name; // a Lua identifier too
    QByteArray bytes;
    QString text;
};

inline const velk_textCase velk_textCases[] = {
    {"ascii", "Take CAM 1", QStringLiteral("Take CAM 1")},
    {"latin1", "Cam\xc3\xa9ra S\xc3\xbc" "d", QStringLiteral("Cam\u00e9ra S\u00fcd")},
    {"cyrillic", "\xd0\xa1\xd1\x82\xd1\x83\xd0\xb4\xd0\xb8\xd1\x8f 2", QStringLiteral("\u0421\u0442\u0443\u0434\u0438\u044f 2")},
    {"greek", "\xce\x9a\xce\xac\xce\xbc\xce\xb5\xcf\x81\xce\xb1", QStringLiteral("\u039a\u03ac\u03bc\u03b5\u03c1\u03b1")},
    {"cjk", "\xe6\x94\x9d\xe5\xbd\xb1\xe6\xa9\x9f \xe2\x86\x92 VT", QStringLiteral("\u651d\u5f71\u6a5f \u2192 VT")},
    {"emoji", "On air \xf0\x9f\x8e\xa5", QStringLiteral("On air ") + QString::fromUcs4(U"\U0001F3A5")},
    {"invalid", "Kamera S\xfc" "d", QStringLiteral("Kamera S\u00fcd")},
};

// The bytes as a Lua string literal (every byte escaped), for scripts.
inline QByteArray velk_luaLiteral(const QByteArray& bytes)
{
    QByteArray literal = "\"";
    for (const char byte : bytes)
        literal += '\\' + QByteArray::number(static_cast<unsigned char>(byte));
    return literal + '"';
}

// Failures show a text as its UTF-8 in quotes rather than as code units.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
