/*
 * Checks the host's command line parser, its usage text and its window title by calling the
 * functions directly, without starting a host. The parser takes a list of arguments and fills an
 * options object, or returns false and sets an error text. Most cases sit in tables whose rows are
 * run in a loop, so a new case is usually one more row. The error, usage and title texts are
 * compared whole, so a change of wording in the host has to be made here too.
 */
#include "hostOptions.h"
#include "hostWindowTitle.h"

#include <gtest/gtest.h>

namespace {

TEST(hostOptions, readsOptionsInEitherFormAndThePanel)
{
    // In the expected values, -1 means that no quit time was given, which differs from 0, and an
    // empty screenshot means none was asked for. After "--" the next argument is the panel even if
    // it looks like an option: "-- --design" gives a panel called "--design" and leaves design
    // mode off.
    const struct
    {
        QStringList arguments;
        int quitAfter;
        const char* screenshot;
        const char* panel;
        bool design;
    } cases[] = {
        {{"demo"}, -1, "", "demo", false},
        {{"--quit-after", "500", "--screenshot", "/tmp/a.png", "demo"}, 500, "/tmp/a.png", "demo", false},
        {{"panels/x.velk_ui", "--quit-after=0", "--screenshot=shot.png"}, 0, "shot.png", "panels/x.velk_ui", false},
        {{"--", "-odd"}, -1, "", "-odd", false},
        {{"--design", "demo"}, -1, "", "demo", true},
        {{"demo", "--quit-after", "5", "--design"}, 5, "", "demo", true},
        {{"--", "--design"}, -1, "", "--design", false},
    };
    for (const auto& c : cases) {
        // A new object for each row, so a value set by one row cannot satisfy the next.
        velk_hostOptions options;
        QString error;
        ASSERT_TRUE(velk_parseHostArguments(c.arguments, &options, &error)) << error.toStdString();
        EXPECT_EQ(options.quitAfter, c.quitAfter);
        EXPECT_EQ(options.screenshot, c.screenshot);
        EXPECT_EQ(options.panel, c.panel);
        EXPECT_EQ(options.design, c.design);
        EXPECT_FALSE(options.help);
    }
}

TEST(hostOptions, saysWhatIsWrong)
{
    // An option that needs a value takes the next argument whatever it is: in "--press demo" the
    // word demo becomes the button name, which leaves no panel. Option names must match whole, so
    // "--quit-afterwards" is unknown and not "--quit-after" with something added. An empty name in
    // a button list, in the middle or after a last comma, refuses the whole list.
    const struct
    {
        QStringList arguments;
        const char* error;
    } cases[] = {
        {{}, "no panel given"},
        {{"--quit-after", "100"}, "no panel given"},
        {{"a", "b"}, "one panel only, not a b"},
        {{"--quit-after"}, "--quit-after needs a value"},
        {{"--quit-after="}, "--quit-after needs a value"},
        {{"demo", "--screenshot"}, "--screenshot needs a value"},
        {{"--quit-after", "soon", "demo"}, "--quit-after takes milliseconds, not \"soon\""},
        {{"--quit-after", "-5", "demo"}, "--quit-after takes milliseconds, not \"-5\""},
        {{"--design=yes", "demo"}, "unknown option --design=yes"},
        {{"--design"}, "no panel given"},
        {{"--quit-afterwards", "demo"}, "unknown option --quit-afterwards"},
        {{"--press", "demo"}, "no panel given"},
        {{"--press", "a,,b", "demo"}, "--press takes button names, not \"a,,b\""},
        {{"--press=take,", "demo"}, "--press takes button names, not \"take,\""},
    };
    for (const auto& c : cases) {
        velk_hostOptions options;
        QString error;
        EXPECT_FALSE(velk_parseHostArguments(c.arguments, &options, &error)) << c.error;
        EXPECT_EQ(error.toStdString(), c.error);
    }
}

TEST(hostOptions, pressesAreKeptInOrder)
{
    velk_hostOptions options;
    QString error;
    // A repeated --press adds to the list instead of replacing it, and may stand before or after
    // the panel.
    ASSERT_TRUE(velk_parseHostArguments({"--press", "source3,destination1", "demo", "--press=take"}, &options, &error))
        << error.toStdString();
    EXPECT_EQ(options.presses, (QStringList{"source3", "destination1", "take"}));
    EXPECT_EQ(options.panel, "demo");
    // The same options object is used again on purpose: parsing must clear the three presses left
    // from the call above.
    ASSERT_TRUE(velk_parseHostArguments({"demo"}, &options, &error));
    EXPECT_TRUE(options.presses.isEmpty());
}

TEST(hostOptions, helpNeedsNoPanel)
{
    velk_hostOptions options;
    QString error;
    ASSERT_TRUE(velk_parseHostArguments({"--help"}, &options, &error));
    EXPECT_TRUE(options.help);
    EXPECT_EQ(velk_hostUsage(),
              "usage: velk-panel-host [--quit-after MS] [--screenshot FILE.png] [--design] [--press BUTTON,...] [--debug] PANEL | --paths");
}

TEST(hostOptions, pathsNeedNoPanel)
{
    velk_hostOptions options;
    QString error;
    // Like --help, this is accepted without a panel, where other arguments would give "no panel
    // given".
    ASSERT_TRUE(velk_parseHostArguments({"--paths"}, &options, &error));
    EXPECT_TRUE(options.paths);
    EXPECT_TRUE(options.panel.isEmpty());
}

TEST(hostWindowTitle, namesThePanelTheWorkstationAndDesignMode)
{
    // Workstation 0 leaves the workstation out of the title, while the design mark is still added.
    const struct
    {
        const char* panel;
        int workstation;
        bool design;
        const char* title;
    } cases[] = {
        {"demo", 1, false, "demo - workstation 1"},
        {"demo", 1, true, "demo - workstation 1 [design]"},
        {"Studio A router", 12, false, "Studio A router - workstation 12"},
        {"demo", 0, false, "demo"},
        {"demo", 0, true, "demo [design]"},
    };
    for (const auto& k : cases)
        EXPECT_EQ(velk_hostWindowTitle(k.panel, k.workstation, k.design).toStdString(), k.title);
}
} // namespace
