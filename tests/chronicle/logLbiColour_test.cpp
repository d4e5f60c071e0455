// The colour set: default pairs by level and state, and its caption commands.
#include "logLbiColour.h"

#include <gtest/gtest.h>

namespace {
struct expected
{
    const char* text;
    const char* background;
};

// Works out the expected default pair separately from the class under test. Warnings (levels 2 and
// 3) colour the text on white, alarms (4 and 5) colour the background. For example, level 3 with
// state 5 is green on white, and level 5 with state 1 is white on red. The arguments are level
// then state, the reverse of textColour() and backgroundColour().
expected defaultsFor(int level, int state)
{
    // This has to come before the range check: level 1 ignores the state, so even state 8 gives
    // black on white and not dark grey.
    if (level == 1)
        return {"black", "white"};
    if (level < 1 || level > 5 || state < 0 || state > 6)
        return {"darkGray", "white"};
    const bool warning = level <= 3;
    const bool ok = state == 0 || state == 2 || state == 5;
    const bool fail = state == 1 || state == 3;
    if (warning) {
        if (ok)
            return level == 2 ? expected{"darkGreen", "white"} : expected{"green", "white"};
        if (fail)
            return level == 2 ? expected{"darkRed", "white"} : expected{"red", "white"};
        // Only states 4 and 6 get this far, since the range check and the two groups above took
        // the others.
        return state == 4 ? expected{"orange", "white"} : expected{"#808000", "white"};
    }
    if (ok)
        return level == 4 ? expected{"white", "darkGreen"} : expected{"white", "green"};
    if (fail)
        return level == 4 ? expected{"white", "darkRed"} : expected{"white", "red"};
    return state == 4 ? expected{"black", "orange"} : expected{"black", "#808000"};
}

TEST(logLbiColourTest, DefaultPairsForEveryLevelAndState)
{
    logLbiColour colours;
    // Both loops run past the valid ranges at either end, so the dark grey pair for unknown values
    // is covered too.
    for (int level = -1; level <= 7; ++level) {
        for (int state = -2; state <= 8; ++state) {
            const expected pair = defaultsFor(level, state);
            EXPECT_EQ(colours.textColour(state, level), QColor(pair.text)) << level << "/" << state;
            EXPECT_EQ(colours.backgroundColour(state, level), QColor(pair.background)) << level << "/" << state;
        }
    }
}

TEST(logLbiColourTest, CommandsChangeTheirColourOnly)
{
    struct Case
    {
        const char* command;
        int level, state;
        bool text; // which colour of (level, state) becomes "blue"
    };
    // The level and state name one example of the pair that the command addresses. For info and
    // other, a further sub-key after text or background is ignored. Level 3 with state 7 stands
    // for "other" because the state is out of range.
    const Case cases[] = {
        {"colour.info.text=blue", 1, 3, true},
        {"colour.info.background=blue", 1, 0, false},
        {"colour.other.text=blue", 0, 0, true},
        {"colour.other.background.ignored=blue", 3, 7, false},
        {"colour.ok.minor.warning.text=blue", 2, 5, true},
        {"colour.ok.minor.warning.background=blue", 2, 0, false},
        {"colour.fail.minor.warning.text=blue", 2, 3, true},
        {"colour.ok.major.warning.text=blue", 3, 2, true},
        {"colour.fail.major.warning.background=blue", 3, 1, false},
        {"colour.ok.minor.alarm.text=blue", 4, 0, true},
        {"colour.fail.minor.alarm.background=blue", 4, 1, false},
        {"colour.ok.major.alarm.background=blue", 5, 5, false},
        {"colour.fail.major.alarm.text=blue", 5, 3, true},
    };
    for (const Case& c : cases) {
        logLbiColour colours;
        const logLbiColour defaults;
        EXPECT_TRUE(colours.setFromCaption(c.command)) << c.command;
        for (int level = 0; level <= 6; ++level) {
            for (int state = -1; state <= 7; ++state) {
                // Every default pair is distinct, so equal defaults mean the same pair.
                const expected mine = defaultsFor(level, state);
                const expected target = defaultsFor(c.level, c.state);
                // Finds the combinations that share the changed pair. For
                // colour.ok.minor.warning.text the example is level 2, state 5, dark green on
                // white, so states 0, 2 and 5 of level 2 must turn blue while the rest keep their
                // defaults.
                const bool sameTarget = QColor(mine.text) == QColor(target.text)
                    && QColor(mine.background) == QColor(target.background);
                const QColor text = sameTarget && c.text ? QColor("blue") : defaults.textColour(state, level);
                const QColor back = sameTarget && !c.text ? QColor("blue") : defaults.backgroundColour(state, level);
                EXPECT_EQ(colours.textColour(state, level), text) << c.command << " " << level << "/" << state;
                EXPECT_EQ(colours.backgroundColour(state, level), back) << c.command << " " << level << "/" << state;
            }
        }
    }
}

TEST(logLbiColourTest, CommandsThatChangeNothing)
{
    const char* commands[] = {
        "colour.info=blue",                     // one sub-key
        "colour.ok.minor.warning.text.x=blue",  // five sub-keys
        "colour.ok.minor.warning=blue",         // three sub-keys, not info/other
        "colour.ack.minor.warning.text=blue",   // unknown word
        "colour.ok.small.alarm.text=blue",
        "colour.ok.minor.alarm.colour=blue",
        "colour.info.foreground=blue",
        "colour=blue",
    };
    for (const char* command : commands) {
        logLbiColour colours;
        const logLbiColour defaults;
        // True means only that the first word was "colour". A malformed command is still taken as
        // a colour command, so a caller cannot learn from the result whether a colour changed.
        EXPECT_TRUE(colours.setFromCaption(command)) << command;
        for (int level = 0; level <= 6; ++level)
            for (int state = -1; state <= 7; ++state) {
                EXPECT_EQ(colours.textColour(state, level), defaults.textColour(state, level)) << command;
                EXPECT_EQ(colours.backgroundColour(state, level), defaults.backgroundColour(state, level)) << command;
            }
    }
}

TEST(logLbiColourTest, OtherCommandWordsAreNotColourCommands)
{
    logLbiColour colours;
    EXPECT_FALSE(colours.setFromCaption(""));
    // The command word respects letter case: "Colour" is not recognised.
    EXPECT_FALSE(colours.setFromCaption("Colour.info.text=blue"));
    EXPECT_FALSE(colours.setFromCaption("Filter.Devices.set=A"));
    EXPECT_EQ(colours.textColour(0, 1), QColor("black"));
}

TEST(logLbiColourTest, UnparsableNameIsStoredAndDefaultsComeBack)
{
    logLbiColour colours;
    // An unknown colour name is not refused. It replaces the old colour with an invalid QColor,
    // and setDefaults() brings a valid one back.
    EXPECT_TRUE(colours.setFromCaption("colour.info.text=no-such-colour"));
    EXPECT_FALSE(colours.textColour(0, 1).isValid());
    EXPECT_TRUE(colours.setFromCaption("colour.info.background=#123456"));
    EXPECT_EQ(colours.backgroundColour(0, 1), QColor(0x12, 0x34, 0x56));
    colours.setDefaults();
    EXPECT_EQ(colours.textColour(0, 1), QColor("black"));
    EXPECT_EQ(colours.backgroundColour(0, 1), QColor("white"));
}
}
