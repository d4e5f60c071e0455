// The caption parser, in the form the script control builds it from 8-bit
// text and (VELK_CAPTION_FROM_QSTRING) the form the log library builds from a
// QString. Both split alike; only the script control's form knows `valid`.
#include "decodeCaptionString.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Checks how a caption is cut into command, sub-parts, value and the valid mark. Each test parses
// a text through PARSE, which picks the constructor for the build, and expectFields compares every
// field with a Case. The later tests probe the limit of 32 sub-parts.
struct Case
{
    const char* text;
    std::string command;
    std::vector<std::string> subs;
    std::string value;
    bool valid;
};

std::string repeated(const std::string& part, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += part;
    return s;
}

#if defined(VELK_CAPTION_FROM_QSTRING)
#define PARSE(name, text) decodeCaptionString name(QString::fromLatin1(text))
#else
#define PARSE(name, text) decodeCaptionString name(text)
#endif

void expectFields(const decodeCaptionString& d, const Case& c)
{
    EXPECT_EQ(std::string(d.command), c.command);
    // Must be ASSERT: a wrong count ends the function here, before the loop below indexes c.subs
    // past its end.
    ASSERT_EQ(d.subs, int(c.subs.size()));
    for (int i = 0; i < d.subs; ++i)
        EXPECT_EQ(std::string(d.sub[i]), c.subs[i]) << "sub " << i;
    // Unused sub-parts have to be empty strings; a null pointer would fail this check.
    for (int i = d.subs; i < decodeCaptionString::maxSubs; ++i)
        EXPECT_STREQ(d.sub[i], "") << "unset sub " << i;
    EXPECT_EQ(std::string(d.value), c.value);
#if !defined(VELK_CAPTION_FROM_QSTRING)
    EXPECT_EQ(d.valid, c.valid);
#endif
}

TEST(decodeCaptionString, splitsCommandSubPartsAndValue)
{
    // Dots split only before the first "=", so "key=a.b=c" keeps its value whole. The valid mark
    // follows the "=" and not the value: "x=" is valid, "a.b" is not.
    const std::vector<Case> cases = {
        {"key=value", "key", {}, "value", true},
        {"a.b.c=v", "a", {"b", "c"}, "v", true},
        {"key=a.b=c", "key", {}, "a.b=c", true},
        {"a..b=c", "a", {"", "b"}, "c", true},
        {"a.=c", "a", {""}, "c", true},
        {"=x", "", {}, "x", true},
        {"x=", "x", {}, "", true},
        {"hello", "hello", {}, "", false},
        {"a.b", "a", {"b"}, "", false},
        {".a=b", "", {"a"}, "b", true},
        {"return=all", "return", {}, "all", true},
        {"Filter.Set=x.y", "Filter", {"Set"}, "x.y", true},
    };
    for (const Case& c : cases) {
        // Names the text in a failure, which would otherwise point only at the shared checks.
        SCOPED_TRACE(c.text);
        PARSE(d, c.text);
        expectFields(d, c);
    }
}

TEST(decodeCaptionString, emptyAndNullTextGiveEmptyFields)
{
    {
        PARSE(d, "");
        expectFields(d, {"", "", {}, "", false});
    }
#if defined(VELK_CAPTION_FROM_QSTRING)
    decodeCaptionString d{QString()};
#else
    decodeCaptionString d(nullptr);
#endif
    expectFields(d, {"", "", {}, "", false});
}

TEST(decodeCaptionString, thirtyOneDotsStillSplitTheValue)
{
    // The 31st sub-part is still ended by the "=", so the value "v.w" is found.
    const std::string text = "k" + repeated(".s", 31) + "=v.w";
    PARSE(d, text.c_str());
    expectFields(d, {text.c_str(), "k", std::vector<std::string>(31, "s"), "v.w", true});
}

TEST(decodeCaptionString, scanningStopsAfterTheThirtySecondSubPart)
{
    // The 32nd dot opens the last sub-part and ends the scan, so the "=" is never seen: the value
    // stays empty and valid is false.
    const std::string text = "k" + repeated(".s", 32) + "=v.w";
    PARSE(d, text.c_str());
    std::vector<std::string> subs(31, "s");
    subs.push_back("s=v.w");  // the rest, unsplit
    expectFields(d, {text.c_str(), "k", subs, "", false});
}

TEST(decodeCaptionString, moreDotsThanSubPartsKeepTheRestInTheLast)
{
    const std::string text = "k" + repeated(".s", 40);
    PARSE(d, text.c_str());
    std::vector<std::string> subs(31, "s");
    // Of 40 dots, 32 are used to open sub-parts; the other 8 stay as text in the last one.
    subs.push_back(std::string("s") + repeated(".s", 8));
    expectFields(d, {text.c_str(), "k", subs, "", false});
}

}  // namespace
