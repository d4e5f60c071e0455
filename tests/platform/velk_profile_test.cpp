// The INI reader: values as UTF-8 whatever the file was written in, never
// cut inside a character.
#include "velk_system.h"
#include "velk_text.h"
#include "velk_textCases.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstring>
#include <string>

namespace {

class velk_profileTest : public ::testing::Test
{
protected:
    // Writes `text` as the file's whole content; returns its name as bytes.
    QByteArray file(const QByteArray& text)
    {
        const QString name = folder.filePath(QStringLiteral("profile%1.ini").arg(++files));
        QFile out(name);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text);
        return QFile::encodeName(name);
    }
    // The value of `key` in section "Names", read into a buffer of `size`.
    static std::string read(const QByteArray& file, const char* key, unsigned size = 256)
    {
        std::string buffer(size, '#');
        const unsigned n = velk_getPrivateProfileString("Names", key, "none", buffer.data(), size, file.constData());
        EXPECT_EQ(buffer[n], '\0');
        return buffer.substr(0, n);
    }

    QTemporaryDir folder;
    int files = 0;
};

// Each text in a file of its own: the last one is Latin-1 throughout.
TEST_F(velk_profileTest, valuesAreUtf8WhateverTheFileWasWrittenIn)
{
    for (const velk_textCase& t : velk_textCases) {
        SCOPED_TRACE(t.name);
        const QByteArray ini = file("; names\r\n[NAMES]\r\nLabel = " + t.bytes + "\r\nquoted=\"" + t.bytes + "\"\r\n");
        EXPECT_EQ(read(ini, "label"), velk_toStdString(t.text));
        EXPECT_EQ(read(ini, "Quoted"), velk_toStdString(t.text));
        EXPECT_EQ(read(ini, "missing"), "none");
    }
}

TEST_F(velk_profileTest, aByteOrderMarkIsNoPartOfTheFirstSection)
{
    const QByteArray ini = file("\xef\xbb\xbf[Names]\n1=Kamera S\xc3\xbc" "d\n");
    EXPECT_EQ(read(ini, "1"), "Kamera S\xc3\xbc" "d");
}

TEST_F(velk_profileTest, aLongValueIsCutBetweenCharacters)
{
    struct Case { const char* name; std::string character; int count; unsigned size; size_t kept; };
    const Case cases[] = {
        {"two-byte letters, 255 bytes at most", "\xc3\xa9", 200, 1000, 254},
        {"four-byte emoji, 255 bytes at most", "\xf0\x9f\x8e\xa5", 100, 1000, 252},
        {"a small buffer", "\xe2\x86\x92", 10, 8, 6},
        {"ascii fills the room", "a", 300, 256, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string value;
        for (int i = 0; i < c.count; ++i)
            value += c.character;
        const std::string got = read(file("[Names]\nlong=" + QByteArray::fromStdString(value) + "\n"), "long", c.size);
        EXPECT_EQ(got.size(), c.kept);
        EXPECT_EQ(got, value.substr(0, c.kept));
        EXPECT_TRUE(velk_isUtf8(got.data(), qsizetype(got.size())));
    }
}
// A file read many times answers from what it holds at each call: rewritten
// with the same length, emptied, removed and written again.
TEST_F(velk_profileTest, aRewrittenFileIsReadAsItIsNow)
{
    const QByteArray ini = file("[Names]\nCam=Studio A\nMic=one\n");
    const QString name = QFile::decodeName(ini);
    EXPECT_EQ(read(ini, "cam"), "Studio A");
    EXPECT_EQ(read(ini, "cam"), "Studio A");
    const struct
    {
        const char* content;
        const char* cam;
        const char* mic;
    } steps[] = {
        {"[Names]\nCam=Studio B\nMic=one\n", "Studio B", "one"},
        {"[Names]\nCam=Studio B\nMic=two\n", "Studio B", "two"},
        {"", "none", "none"},
        {"[Other]\nCam=Studio C\n[Names]\nMic=three\n", "none", "three"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.content);
        QFile out(name);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(step.content);
        out.close();
        EXPECT_EQ(read(ini, "Cam"), step.cam);
        EXPECT_EQ(read(ini, "mic"), step.mic);
    }
    ASSERT_TRUE(QFile::remove(name));
    EXPECT_EQ(read(ini, "mic"), "none");
    QFile out(name);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("[Names]\nMic=four\n");
    out.close();
    EXPECT_EQ(read(ini, "mic"), "four");
}


}

namespace {
// A NUL in a value ends it, as the C string the caller reads ends there; the
// count returned is that string's length.
TEST_F(velk_profileTest, aNulEndsTheValue)
{
    const struct
    {
        const char* name;
        QByteArray line;
        std::string value;
    } cases[] = {
        {"in the middle", QByteArray("key=ab\0cd", 9), "ab"},
        {"first", QByteArray("key=\0cd", 7), ""},
        {"last", QByteArray("key=ab\0", 7), "ab"},
        {"inside quotes", QByteArray("key=\"ab\0cd\"", 11), "ab"},
        {"after a two-byte character", QByteArray("key=S\xc3\xbc\0d", 9), "S\xc3\xbc"},
        {"none", QByteArray("key=abcd"), "abcd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray ini = file("[Names]\n" + c.line + "\nnext=after\n");
        std::string buffer(256, '#');
        const unsigned n = velk_getPrivateProfileString("Names", "key", "none", buffer.data(), 256, ini.constData());
        EXPECT_EQ(n, std::strlen(buffer.c_str()));
        EXPECT_EQ(buffer.substr(0, n), c.value);
        EXPECT_EQ(read(ini, "next"), "after") << "the lines after it still read";
    }
}
}

namespace {
// A device file of a million names answers every one of them, first to
// last, and still answers from what the file holds once it is rewritten.
TEST_F(velk_profileTest, aMillionNamesAreEachFoundAndARewriteIsSeen)
{
    const int names = 1000000;
    QByteArray text = "[Database]\nDatabaseSize_0=1000000\n[Database_0]\n";
    text.reserve(names * 16);
    for (int i = 1; i <= names; ++i)
        text += QByteArray::number(i) + "=Source " + QByteArray::number(i) + "\n";
    const QByteArray ini = file(text);
    char buffer[256];
    int wrong = 0;
    for (int i = names; i >= 1; --i) {
        const QByteArray key = QByteArray::number(i);
        velk_getPrivateProfileString("database_0", key.constData(), "none", buffer, sizeof buffer, ini.constData());
        if (std::string(buffer) != "Source " + key.toStdString())
            ++wrong;
    }
    EXPECT_EQ(wrong, 0);
    velk_getPrivateProfileString("Database", "databasesize_0", "none", buffer, sizeof buffer, ini.constData());
    EXPECT_STREQ(buffer, "1000000");

    QFile out(QFile::decodeName(ini));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write("[Database_0]\n1=Camera 1\n");
    out.close();
    velk_getPrivateProfileString("Database_0", "1", "none", buffer, sizeof buffer, ini.constData());
    EXPECT_STREQ(buffer, "Camera 1");
    velk_getPrivateProfileString("Database_0", "2", "none", buffer, sizeof buffer, ini.constData());
    EXPECT_STREQ(buffer, "none");
}

// A section or key written twice keeps its first value; a later section of
// the same name adds the keys it brings.
TEST_F(velk_profileTest, theFirstOfTwoEqualKeysHolds)
{
    const QByteArray ini = file("[Names]\nCam=first\n[Other]\nMic=other\n[NAMES]\ncam=second\nMic=names\n");
    EXPECT_EQ(read(ini, "cam"), "first");
    EXPECT_EQ(read(ini, "mic"), "names");
}
}
