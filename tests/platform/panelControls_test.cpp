/*
 * Drives the label and the button through caption commands and checks three things after each: the
 * command string, which a query overwrites with its answer, the control's text and its style
 * sheet. The command tables are templates over the control type, so both controls are held to the
 * same behaviour. The last test covers the other direction, the button's own notify signal on
 * mouse input.
 */
#include "velk_button.h"
#include "velk_label.h"
#include "velk_captionTarget.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

template <class Control>
void expectTextCommands(Control& control)
{
    // The rows run in order on one control and build on each other: "return=text" answers with
    // what the last "text=" row left. The value is everything after the first equals sign, so
    // "text=a=b c" gives "a=b c". Names are case sensitive, and an unknown command leaves both its
    // string and the text alone.
    const struct
    {
        const char* command;
        const char* after; // the command string afterwards
        const char* text;  // the control's text afterwards
    } cases[] = {
        {"text=Take", "text=Take", "Take"},
        {"return=text", "text=Take", "Take"},
        {"text=", "text=", ""},
        {"return=text", "text=", ""},
        {"text=a=b c", "text=a=b c", "a=b c"},
        {"return=text", "text=a=b c", "a=b c"},
        {"Text=ignored", "Text=ignored", "a=b c"},
        {"return=all", "return=all", "a=b c"},
        {"return=Text", "return=Text", "a=b c"},
        {"no equals", "no equals", "a=b c"},
    };
    for (const auto& c : cases) {
        // A fresh copy for each row, because the control may write its answer into the string.
        QString command = c.command;
        EXPECT_TRUE(velk_sendCaption(&control, command)) << c.command;
        EXPECT_EQ(command.toStdString(), c.after) << c.command;
        EXPECT_EQ(control.text().toStdString(), c.text) << c.command;
    }
}

// Styles come from the facility's stylesheets.xml (the demo facility's here).
template <class Control>
void expectStyleCommands(Control& control)
{
    // Order matters here too. An unknown style clears the sheet that "alarm" had set, and "style="
    // clears the one from "dark", after which the query answers with an empty name.
    const struct
    {
        const char* command;
        const char* after;
        const char* sheet; // part of the style sheet afterwards; "" for none
    } cases[] = {
        {"style=alarm", "style=alarm", "#ff4040"},
        {"return=style", "style=alarm", "#ff4040"},
        {"style=nosuch", "style=nosuch", ""},
        {"style=dark", "style=dark", "#202020"},
        {"style=", "style=", ""},
        {"return=style", "style=", ""},
    };
    for (const auto& c : cases) {
        QString command = c.command;
        velk_sendCaption(&control, command);
        EXPECT_EQ(command.toStdString(), c.after) << c.command;
        // Every string contains the empty string, so rows without a sheet need a check of their
        // own.
        if (*c.sheet)
            EXPECT_TRUE(control.styleSheet().contains(c.sheet)) << c.command;
        else
            EXPECT_TRUE(control.styleSheet().isEmpty()) << c.command;
    }
}

TEST(velk_label, takesAFacilityStyle)
{
    velk_label label(nullptr, "status");
    expectStyleCommands(label);
}

TEST(velk_button, takesAFacilityStyle)
{
    velk_button button(nullptr, "take");
    expectStyleCommands(button);
}

TEST(velk_label, takesTextAndAnswersItsQuery)
{
    velk_label label(nullptr, "status");
    EXPECT_EQ(label.objectName(), "status");
    expectTextCommands(label);
}

TEST(velk_button, takesTextAndAnswersItsQuery)
{
    velk_button button(nullptr, "take");
    EXPECT_EQ(button.objectName(), "take");
    expectTextCommands(button);
}

TEST(velk_button, notifiesPressAndRelease)
{
    velk_button button(nullptr, "take");
    button.resize(80, 30);
    button.show();
    QStringList texts;
    // The signal carries a reference, so the text is copied into the list while the slot runs.
    QObject::connect(&button, &velk_button::notify, [&](QString& text) { texts.append(text); });
    QSignalSpy spy(&button, &velk_button::notify);

    QTest::mousePress(&button, Qt::LeftButton);
    EXPECT_EQ(texts, QStringList{"button=pressed"});
    QTest::mouseRelease(&button, Qt::LeftButton);
    EXPECT_EQ(texts, (QStringList{"button=pressed", "button=released"}));
    // A click is a press and a release, which adds two texts and brings the count to four.
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(texts, (QStringList{"button=pressed", "button=released", "button=pressed", "button=released"}));
    EXPECT_EQ(spy.count(), 4);

    // A disabled button says nothing.
    button.setEnabled(false);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(spy.count(), 4);
}

} // namespace
