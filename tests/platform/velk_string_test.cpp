/*
 * Checks the string class in four areas: filling numbered markers with text or numbers, reading as
 * an integer, joining and comparing. The marker tests run tables of cases and put each pattern
 * through QString::arg too, so an expected value has to hold for both classes. Null C strings
 * count as empty text throughout.
 */
#include "velk_string.h"

#include <QString>
#include <climits>
#include <gtest/gtest.h>

namespace {

struct textArgCase
{
    const char* pattern;
    const char* value;
    const char* expected;
};

// Each case also agrees with QString::arg on the same text.
TEST(velk_string, argWithTextReplacesTheLowestMarker)
{
    // A call replaces every copy of the lowest marker and nothing else. At most two digits belong
    // to a marker, so "%100" is %10 followed by "0" and gives "n0", and in "%10 %9" the 9 is the
    // lower one. %0 counts as a marker, which is why "a%0b%1" becomes "azb%1". Inserted text is
    // not searched again: "%2" put in for %1 stays.
    const textArgCase cases[] = {
        {"workstation_settings.%1", "7", "workstation_settings.7"},
        {"%2 then %1", "a", "%2 then a"},
        {"%1%1", "x", "xx"},
        {"%3-%2", "b", "%3-b"},
        {"no marker", "x", "no marker"},
        {"%", "x", "%"},
        {"100%", "x", "100%"},
        {"%%1", "x", "%x"},
        {"%10 %9", "n", "%10 n"},
        {"%100", "n", "n0"},
        {"%L1", "n", "n"},
        {"a%0b%1", "z", "azb%1"},
        {"%1", "", ""},
        {"%1 and %1", "%2", "%2 and %2"},
    };
    for (const textArgCase& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_STREQ(velk_string(c.pattern).arg(c.value), c.expected);
        EXPECT_EQ(QString::fromLatin1(c.pattern).arg(QString::fromLatin1(c.value)).toStdString(), c.expected);
    }
}

TEST(velk_string, argChainsFillMarkersInOrder)
{
    // The order of the numbers decides, not the position: the first call leaves "%2/first", and
    // the second then fills %2.
    EXPECT_STREQ(velk_string("%2/%1").arg("first").arg("second"), "second/first");
    EXPECT_STREQ(velk_string("%1.%2").arg(3).arg("x"), "3.x");
    EXPECT_STREQ(velk_string("%1").arg(static_cast<const char*>(nullptr)), "");
    EXPECT_STREQ(velk_string("%1").arg(std::string("std")), "std");
    EXPECT_STREQ(velk_string("%1").arg(velk_string("own")), "own");
}

// A fill of 0 stands for a blank, and width is a minimum: 12345 with width 3 is written in full.
struct intArgCase
{
    const char* pattern;
    int value;
    char fill;
    unsigned width;
    int base;
    const char* expected;
};

TEST(velk_string, argWithNumberWritesLikeQString)
{
    // Zero fill goes between sign and digits, so -5 with width 4 is "-005", whereas blanks go
    // before the sign, "[  -5]".
    const intArgCase cases[] = {
        {"object_settings.%1", 42, 0, 0, 10, "object_settings.42"},
        {"%1", 0, 0, 0, 10, "0"},
        {"%1", -17, 0, 0, 10, "-17"},
        {"%1", INT_MAX, 0, 0, 10, "2147483647"},
        {"%1", INT_MIN, 0, 0, 10, "-2147483648"},
        {"%1", 255, 0, 0, 16, "ff"},
        {"%1", -255, 0, 0, 16, "-ff"},
        {"%1", 5, 0, 0, 2, "101"},
        {"%1", 35, 0, 0, 36, "z"},
        {"[%1]", 5, 0, 3, 10, "[  5]"},
        {"[%1]", 5, 'x', 3, 10, "[xx5]"},
        {"[%1]", 5, '0', 3, 10, "[005]"},
        {"[%1]", -5, '0', 4, 10, "[-005]"},
        {"[%1]", -5, ' ', 4, 10, "[  -5]"},
        {"[%1]", 12345, 0, 3, 10, "[12345]"},
        {"%1 %1", 5, '0', 3, 10, "005 005"},
        {"%2 %1", 9, 0, 0, 10, "%2 9"},
        {"none", 9, 0, 0, 10, "none"},
    };
    for (const intArgCase& c : cases) {
        SCOPED_TRACE(c.pattern + std::string(" ") + std::to_string(c.value));
        EXPECT_STREQ(velk_string(c.pattern).arg(c.value, c.fill, c.width, c.base), c.expected);
        // QString has no 0 for the default fill, so it is turned into a blank before the
        // comparison.
        const QChar fill = c.fill ? QChar::fromLatin1(c.fill) : QChar(u' ');
        EXPECT_EQ(QString::fromLatin1(c.pattern).arg(c.value, int(c.width), c.base, fill).toStdString(),
                  c.expected);
    }
}

TEST(velk_string, argWithUnusableBaseWritesDecimal)
{
    // 1 and 37 lie just outside the range of 2 to 36, whose two ends the table above uses.
    EXPECT_STREQ(velk_string("%1").arg(12, 0, 0, 1), "12");
    EXPECT_STREQ(velk_string("%1").arg(12, 0, 0, 37), "12");
}

TEST(velk_string, readsAsIntegerLikeAtoi)
{
    // Reading skips leading blanks and stops at the first character that does not fit. Numbers too
    // large are held at INT_MAX or INT_MIN, a result the C standard does not promise for atoi
    // itself.
    const struct { const char* text; int expected; } cases[] = {
        {"12", 12}, {"  7", 7}, {"-3", -3}, {"+4", 4}, {"12abc", 12}, {"abc", 0},
        {"", 0}, {"3.9", 3}, {"99999999999", INT_MAX}, {"-99999999999", INT_MIN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(int(velk_string(c.text)), c.expected);
    }
}

TEST(velk_string, constructsConcatenatesAndCompares)
{
    EXPECT_STREQ(velk_string(), "");
    EXPECT_STREQ(velk_string(static_cast<const char*>(nullptr)), "");
    EXPECT_STREQ(velk_string(std::string("std")), "std");
    EXPECT_TRUE(velk_string().isEmpty());

    EXPECT_STREQ(velk_string("users.") + "operator", "users.operator");
    EXPECT_STREQ("workstations." + velk_string("1"), "workstations.1");
    // An int is appended as its decimal digits, not as a character code or a pointer offset.
    EXPECT_STREQ(velk_string("workstations.") + 12, "workstations.12");
    EXPECT_STREQ(velk_string("n") + -1, "n-1");
    EXPECT_STREQ(velk_string("a") + velk_string("b"), "ab");
    EXPECT_STREQ(velk_string("a") + static_cast<const char*>(nullptr), "a");

    EXPECT_TRUE(velk_string("value") == "value");
    EXPECT_FALSE(velk_string("value") == "Value");
    EXPECT_FALSE(velk_string("value") == "");
    EXPECT_TRUE(velk_string() == "");
    EXPECT_TRUE(velk_string() == static_cast<const char*>(nullptr));
    EXPECT_TRUE(velk_string("x") == velk_string("x"));
}

} // namespace
