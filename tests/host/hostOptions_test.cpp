#include "hostOptions.h"

#include <gtest/gtest.h>

namespace {

TEST(hostOptions, readsOptionsInEitherFormAndThePanel)
{
    const struct
    {
        QStringList arguments;
        int quitAfter;
        const char* screenshot;
        const char* panel;
    } cases[] = {
        {{"demo"}, -1, "", "demo"},
        {{"--quit-after", "500", "--screenshot", "/tmp/a.png", "demo"}, 500, "/tmp/a.png", "demo"},
        {{"panels/x.velk_ui", "--quit-after=0", "--screenshot=shot.png"}, 0, "shot.png", "panels/x.velk_ui"},
        {{"--", "-odd"}, -1, "", "-odd"},
    };
    for (const auto& c : cases) {
        velk_hostOptions options;
        QString error;
        ASSERT_TRUE(velk_parseHostArguments(c.arguments, &options, &error)) << error.toStdString();
        EXPECT_EQ(options.quitAfter, c.quitAfter);
        EXPECT_EQ(options.screenshot, c.screenshot);
        EXPECT_EQ(options.panel, c.panel);
        EXPECT_FALSE(options.help);
    }
}

TEST(hostOptions, saysWhatIsWrong)
{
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
        {{"--design", "demo"}, "unknown option --design"},
        {{"--quit-afterwards", "demo"}, "unknown option --quit-afterwards"},
    };
    for (const auto& c : cases) {
        velk_hostOptions options;
        QString error;
        EXPECT_FALSE(velk_parseHostArguments(c.arguments, &options, &error)) << c.error;
        EXPECT_EQ(error.toStdString(), c.error);
    }
}

TEST(hostOptions, helpNeedsNoPanel)
{
    velk_hostOptions options;
    QString error;
    ASSERT_TRUE(velk_parseHostArguments({"--help"}, &options, &error));
    EXPECT_TRUE(options.help);
    EXPECT_EQ(velk_hostUsage(), "usage: velk-panel-host [--quit-after MS] [--screenshot FILE.png] PANEL");
}

} // namespace
