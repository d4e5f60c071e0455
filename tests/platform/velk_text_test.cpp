/*
 * Runs one table of byte strings through the text conversions: bytes that are valid UTF-8 must
 * read as UTF-8, and bytes that are not must read whole as Latin-1, one character per byte. The
 * first two tests share the table, one for reading and for the UTF-8 check, the other for the way
 * back to bytes. The last test covers a null pointer, a zero inside the text and the std::string
 * output.
 */
#include "velk_text.h"

#include <gtest/gtest.h>

namespace {

struct textCase
{
    const char* name;
    QByteArray bytes;
    QString expected;  // what the bytes read as
    bool utf8;
};

// A literal is split where a hex digit follows an escape: "\xfc" "d" is two bytes, while "\xfcd"
// would be read as one escape too large for a char.
const textCase cases[] = {
    {"ascii", "Take CAM 1", QStringLiteral("Take CAM 1"), true},
    {"empty", "", QString(), true},
    {"latin1 letters as utf8", "Kamera S\xc3\xbc" "d", QStringLiteral("Kamera S\u00fcd"), true},
    {"cyrillic", "\xd0\xa1\xd1\x82\xd1\x83\xd0\xb4\xd0\xb8\xd1\x8f", QStringLiteral("\u0421\u0442\u0443\u0434\u0438\u044f"), true},
    {"greek", "\xce\x9a\xce\xac\xce\xbc\xce\xb5\xcf\x81\xce\xb1", QStringLiteral("\u039a\u03ac\u03bc\u03b5\u03c1\u03b1"), true},
    {"cjk", "\xe6\x94\x9d\xe5\xbd\xb1\xe6\xa9\x9f", QStringLiteral("\u651d\u5f71\u6a5f"), true},
    {"emoji", "\xf0\x9f\x8e\xa5", QString::fromUcs4(U"\U0001F3A5"), true},
    {"latin1 file", "Kamera S\xfc" "d", QStringLiteral("Kamera S\u00fcd"), false},
    {"lone continuation byte", "a\x80" "b", QStringLiteral("a\u0080b"), false},
    {"overlong slash", "\xc0\xaf", QStringLiteral("\u00c0\u00af"), false},
    {"surrogate", "\xed\xa0\x80", QStringLiteral("\u00ed\u00a0\u0080"), false},
    {"cut sequence", "ab\xe2\x86", QStringLiteral("ab\u00e2\u0086"), false},
};

TEST(velk_text, bytesReadAsUtf8OrElseLatin1)
{
    for (const textCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(velk_fromBytes(c.bytes), c.expected);
        // This overload gets no length, so the comparison holds only because no row contains a
        // zero byte.
        EXPECT_EQ(velk_fromBytes(c.bytes.constData()), c.expected);
        EXPECT_EQ(velk_fromBytes(std::string(c.bytes.constData(), size_t(c.bytes.size()))), c.expected);
        EXPECT_EQ(velk_isUtf8(c.bytes.constData(), c.bytes.size()), c.utf8);
    }
}

TEST(velk_text, validTextComesBackByteForByte)
{
    for (const textCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.utf8) {
            EXPECT_EQ(velk_toBytes(velk_fromBytes(c.bytes)), c.bytes);
        } else {
            // Read once as Latin-1, it is written as UTF-8 from then on and reads the same.
            EXPECT_EQ(velk_fromBytes(velk_toBytes(velk_fromBytes(c.bytes))), c.expected);
        }
    }
}

TEST(velk_text, nullAndEmbeddedZero)
{
    EXPECT_TRUE(velk_fromBytes(static_cast<const char*>(nullptr)).isEmpty());
    EXPECT_EQ(velk_fromBytes("a\0b", 3).size(), 3);
    EXPECT_EQ(velk_toStdString(QStringLiteral("\u00e9")), std::string("\xc3\xa9"));
}
}
