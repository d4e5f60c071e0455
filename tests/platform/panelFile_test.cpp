/*
 * Checks how panel text becomes a velk_panelDescription and how a panel's name becomes a path. The
 * parser tests pass literal text to velk_parsePanel, or write it to disk for velk_readPanelFile,
 * and compare sizes, controls and messages, so a change in wording or line counting shows here. A
 * refused text must leave no controls and no valid size behind. Path lookup depends on CC_ROOT and
 * CC_SYSTEM, which belong to the whole process, so its test sets them and puts them back. Limits
 * on geometry are tested through the parser and directly on velk_panelRect.
 */
#include "panelFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// A text the parser must refuse, with its message. The message is compared whole, except that one
// beginning with "XML error" is only a prefix.
struct malformedCase
{
    const char* text;
    const char* error; // the parser's own words follow an XML error's position
};

TEST(panelFile, readsPanelSizeControlsAndCommandsInOrder)
{
    // The XML declaration follows the opening parenthesis directly, since XML allows nothing
    // before it. The line number checked below also counts from there.
    const QByteArray text = R"(<?xml version="1.0"?>
<panel width="640" height="480">
  <control type="scriptor" name="logic" x="0" y="0" width="200" height="24">
    <command>scriptname=router</command>
  </control>
  <!-- a comment between controls -->
  <control type="Button" name="take" x=" 10" y="40" width="80" height="30">
    <command>text=Take</command>
    <command></command>
    <command>text=Take now</command>
  </control>
  <control type="Label" x="-5" y="-6" width="0" height="0"/>
  <note>unknown elements are left alone</note>
</panel>
)";
    velk_panelDescription panel;
    QString error;
    ASSERT_TRUE(velk_parsePanel(text, &panel, &error)) << error.toStdString();
    EXPECT_EQ(panel.size, QSize(640, 480));
    // The comment and the <note> element add no control. This has to be an ASSERT, because the
    // checks below index the list.
    ASSERT_EQ(panel.controls.size(), 3);

    EXPECT_EQ(panel.controls[0].type, "scriptor");
    EXPECT_EQ(panel.controls[0].name, "logic");
    EXPECT_EQ(panel.controls[0].geometry, QRect(0, 0, 200, 24));
    EXPECT_EQ(panel.controls[0].commands, QStringList{"scriptname=router"});

    EXPECT_EQ(panel.controls[1].name, "take");
    // The attribute is " 10", so a space before a number is accepted.
    EXPECT_EQ(panel.controls[1].geometry, QRect(10, 40, 80, 30));
    // The empty <command> is dropped, while both text commands stay in their order: a repeated key
    // doesn't replace the earlier one.
    EXPECT_EQ(panel.controls[1].commands, (QStringList{"text=Take", "text=Take now"}));
    EXPECT_EQ(panel.controls[1].line, 7);

    EXPECT_EQ(panel.controls[2].type, "Label");
    // A name is optional, unlike the type, position and size, whose absence is an error in the
    // malformed cases below.
    EXPECT_TRUE(panel.controls[2].name.isEmpty());
    // Positions may be negative and sizes may be 0; only a negative size is refused.
    EXPECT_EQ(panel.controls[2].geometry, QRect(-5, -6, 0, 0));
    EXPECT_TRUE(panel.controls[2].commands.isEmpty());
}

TEST(panelFile, anEmptyPanelIsValid)
{
    velk_panelDescription panel;
    QString error;
    ASSERT_TRUE(velk_parsePanel(R"(<panel width="10" height="20"/>)", &panel, &error));
    EXPECT_EQ(panel.size, QSize(10, 20));
    EXPECT_TRUE(panel.controls.isEmpty());
}

TEST(panelFile, saysWhatIsWrongWithAMalformedPanel)
{
    const malformedCase cases[] = {
        {"", "XML error at line 1, column "},
        {"<panel width=\"1\" height=\"1\">\n<control>", "XML error at line 2, column "},
        {"<form width=\"1\" height=\"1\"/>", "the root element is <form>, not <panel>"},
        {"<panel height=\"1\"/>", "<panel> has no width"},
        {"<panel width=\"1\"/>", "<panel> has no height"},
        {"<panel width=\"wide\" height=\"1\"/>", "<panel>: width \"wide\" is not a valid size"},
        {"<panel width=\"1\" height=\"-1\"/>", "<panel>: height \"-1\" is not a valid size"},
        {"<panel width=\"1\" height=\"1\">\n<control name=\"a%2\" x=\"0\" y=\"0\" width=\"1\" height=\"1\"/></panel>",
         "<control> \"a%2\" at line 2 has no type"},
        {"<panel width=\"1\" height=\"1\">\n\n<control type=\"Label\" y=\"0\" width=\"1\" height=\"1\"/></panel>",
         "<control> at line 3 has no x"},
        {"<panel width=\"1\" height=\"1\">\n<control type=\"Label\" name=\"b\" x=\"1o\" y=\"0\" width=\"1\" height=\"1\"/>"
         "</panel>",
         "<control> \"b\" at line 2: x \"1o\" is not a valid number"},
        {"<panel width=\"1\" height=\"1\">\n<control type=\"Label\" name=\"c\" x=\"0\" y=\"0\" width=\"-3\" height=\"1\"/>"
         "</panel>",
         "<control> \"c\" at line 2: width \"-3\" is not a valid size"},
        {"<panel width=\"1\" height=\"1\">\n<control type=\"Label\" name=\"d\" x=\"0\" y=\"0\" width=\"3\"/></panel>",
         "<control> \"d\" at line 2 has no height"},
    };
    for (const malformedCase& c : cases) {
        velk_panelDescription panel;
        // A new QSize is invalid anyway, so the size starts as a valid 5 by 5. The check at the
        // end then proves that the parser reset it.
        panel.size = QSize(5, 5);
        QString error;
        EXPECT_FALSE(velk_parsePanel(c.text, &panel, &error)) << c.text;
        if (QByteArray(c.error).startsWith("XML error"))
            EXPECT_TRUE(error.startsWith(c.error)) << error.toStdString();
        else
            EXPECT_EQ(error.toStdString(), c.error) << c.text;
        EXPECT_TRUE(panel.controls.isEmpty());
        EXPECT_FALSE(panel.size.isValid());
    }
}

TEST(panelFile, reportsAMissingFile)
{
    velk_panelDescription panel;
    QString error;
    // A missing file has its own message. Read as empty text, it would give the XML error of the
    // first malformed case.
    EXPECT_FALSE(velk_readPanelFile("/nonexistent/panel.velk_ui", &panel, &error));
    EXPECT_EQ(error, "no such file");
}

TEST(panelFile, resolvesFoldersRelativeNamesAndTheOptionalExtension)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // Kept for the end of the test, because later tests in this process read the same variables.
    const QByteArray oldRoot = qgetenv("CC_ROOT"), oldSystem = qgetenv("CC_SYSTEM");
    qputenv("CC_ROOT", root.path().toLocal8Bit());
    qputenv("CC_SYSTEM", "site");
    const QString panels = root.path() + "/site/panels";
    ASSERT_TRUE(QDir().mkpath(panels + "/router"));
    // Opening for writing creates the file, and the temporary closes it at the end of the
    // statement. The lookup needs it to exist, not to hold a panel.
    QFile(panels + "/router/router.velk_ui").open(QIODevice::WriteOnly);
    QFile(panels + "/plain.velk_ui").open(QIODevice::WriteOnly);

    // A name that is a folder leads to the file of the same name inside it, with or without a
    // slash at the end and also as an absolute path. These checks are EXPECTs so that a failure
    // still reaches the lines that restore the environment.
    EXPECT_EQ(velk_panelFilePath("router"), panels + "/router/router.velk_ui");
    EXPECT_EQ(velk_panelFilePath("router/"), panels + "/router/router.velk_ui");
    EXPECT_EQ(velk_panelFilePath(panels + "/router"), panels + "/router/router.velk_ui");
    // A backslash counts as a folder separator on every platform.
    EXPECT_EQ(velk_panelFilePath("router\\router.velk_ui"), panels + "/router/router.velk_ui");
    EXPECT_EQ(velk_panelFilePath("plain"), panels + "/plain.velk_ui");
    EXPECT_EQ(velk_panelFilePath("plain.velk_ui"), panels + "/plain.velk_ui");
    // When nothing is found, the name is returned below the panels folder without an added
    // extension.
    EXPECT_EQ(velk_panelFilePath("missing"), panels + "/missing");
    // An absolute path is returned unchanged even if no such file exists.
    EXPECT_EQ(velk_panelFilePath("/elsewhere/x.velk_ui"), "/elsewhere/x.velk_ui");
    // An empty name stays empty and doesn't become the panels folder.
    EXPECT_EQ(velk_panelFilePath(""), "");

    qputenv("CC_ROOT", oldRoot);
    qputenv("CC_SYSTEM", oldSystem);
}

} // namespace

namespace {
// Coordinates beyond what a widget can hold are clamped to it, so that no
// edge of a control's rectangle overflows.
TEST(panelFile, clampsGeometryToWhatAWidgetHolds)
{
    const int most = 16777215; // QWIDGETSIZE_MAX
    // QRect's right edge is x + width - 1. For "far right and wide" as written, that is 2147483000
    // + 2000 - 1 = 2147484999, beyond the largest int, 2147483647. With x clamped to 16777215 it
    // is 16779214. Position and size are clamped separately, so the width stays 2000.
    const struct
    {
        const char* name;
        const char* attributes;
        QRect geometry;
    } cases[] = {
        {"ordinary", R"(x="10" y="40" width="80" height="30")", QRect(10, 40, 80, 30)},
        {"at the limit", R"(x="16777215" y="-16777215" width="16777215" height="0")",
         QRect(most, -most, most, 0)},
        {"far right and wide", R"(x="2147483000" y="0" width="2000" height="10")", QRect(most, 0, 2000, 10)},
        {"the ends of int", R"(x="-2147483648" y="2147483647" width="2147483647" height="2147483647")",
         QRect(-most, most, most, most)},
    };
    for (const auto& c : cases) {
        const QByteArray text = QByteArray("<panel width=\"2147483647\" height=\"1\"><control type=\"Label\" ")
            + c.attributes + "/></panel>";
        velk_panelDescription panel;
        QString error;
        ASSERT_TRUE(velk_parsePanel(text, &panel, &error)) << c.name << ": " << error.toStdString();
        ASSERT_EQ(panel.controls.size(), 1) << c.name;
        const QRect& g = panel.controls[0].geometry;
        EXPECT_EQ(g, c.geometry) << c.name;
        // The sum is made in 64 bits, so an edge that had wrapped round in int would differ from
        // it.
        EXPECT_EQ(qint64(g.right()), qint64(g.x()) + g.width() - 1) << c.name;
        EXPECT_EQ(qint64(g.bottom()), qint64(g.y()) + g.height() - 1) << c.name;
        EXPECT_EQ(panel.size, QSize(2147483647, 1)) << c.name << ": the panel size is kept as read";
    }
}

TEST(panelFile, panelRectRoundsAndClampsScaledValues)
{
    const int most = 16777215;
    // Values round to the nearest whole number: 10.4 gives 10, 10.6 gives 11, 80.5 goes up to 81
    // and -0.4 becomes 0.
    EXPECT_EQ(velk_panelRect(10.4, 10.6, 80.5, -0.4), QRect(10, 11, 81, 0));
    // Converting a double beyond int's range is undefined in C++, so the limits must apply before
    // the conversion. A negative size becomes 0 here, though the parser refuses one in a file.
    EXPECT_EQ(velk_panelRect(1e300, -1e300, 1e300, -5), QRect(most, -most, most, 0));
    // NaN has no integer value and gives 0, for a position as for a size.
    EXPECT_EQ(velk_panelRect(std::nan(""), 1, std::nan(""), 2), QRect(0, 1, 0, 2));
}
}

namespace {
// Elements nested within a control are read up to a depth no panel needs;
// deeper ones, whatever their depth, are refused at once with the place
// where the limit was passed, and a file as deep opens no faster or slower.
TEST(panelFile, refusesElementsNestedTooDeep)
{
    // The panel and its control are levels 1 and 2, so 254 nested elements reach 256 and 255 pass
    // the limit.
    const auto nested = [](int levels) {
        QByteArray text = "<panel width=\"1\" height=\"1\">\n<control type=\"Label\" x=\"0\" y=\"0\" width=\"1\" height=\"1\">";
        for (int i = 0; i < levels; ++i)
            text += "<n>";
        for (int i = 0; i < levels; ++i)
            text += "</n>";
        return text + "</control></panel>\n";
    };
    const struct
    {
        const char* name;
        int levels;
        bool read;
    } cases[] = {
        {"256 levels with the panel and its control", 254, true},
        {"one more", 255, false},
        {"100,000 levels", 100000, false},
    };
    QTemporaryDir folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = folder.filePath(QStringLiteral("deep%1.velk_ui").arg(c.levels));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(nested(c.levels));
        out.close();
        velk_panelDescription panel;
        QString error;
        EXPECT_EQ(velk_readPanelFile(file, &panel, &error), c.read) << error.toStdString();
        // Both refused cases expect the same place, column 55 + 765 = 820, because parsing stops
        // at the 257th element however many follow.
        if (c.read) {
            EXPECT_EQ(panel.controls.size(), 1);
        } else {
            // The place is the end of the 257th element's tag: the
            // control's tag of 55 characters and 255 <n>.
            EXPECT_EQ(error.toStdString(), "XML error at line 2, column "
                                               + std::to_string(55 + 3 * 255)
                                               + ": elements nested deeper than 256 levels");
        }
    }
}
}
