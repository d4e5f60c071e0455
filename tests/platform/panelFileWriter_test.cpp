/*
 * Checks that the XML of a panel can be edited by control index while the text around the edit
 * stays byte for byte as written. The text tests send one shared sample through
 * velk_updatePanelText and mostly read the result back with velk_parsePanel, so writer and reader
 * have to agree on control order and escaping. The file tests run velk_updatePanelFile inside a
 * temporary folder and look at what is on disk after success and after failure. The last test ties
 * the index used as the update key to the widgets PanelCore builds.
 */
#include "PanelCore.h"
#include "panelControlMark.h"
#include "panelFile.h"
#include "panelFileWriter.h"

#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace {

// Update keys in the tests count the control elements here from 0: scriptor is 0, Button is 1 and
// Label is 2. The note between two commands, the escaped ampersand, the self-closing Label and the
// layout element are details a careless rewrite would lose, so changing this text also means
// changing the expected text in the first test.
const QByteArray panelText = R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- the studio panel -->
<panel width="640" height="480" theme="dark">
  <control type="scriptor" name="logic" x="0" y="0" width="200" height="24">
    <command>scriptname=router</command>
    <note keep="yes">written by hand</note>
    <command>destination=1</command>
  </control>
  <control type="Button" name="take" x="10" y="40" width="80" height="30">
    <command>text=Take &amp; go</command>
  </control>
  <control type="Label" x="0" y="80" width="80" height="20"/>
  <layout>not a control</layout>
</panel>
)";

// replaceCommands is set even for an empty list, which is how a test asks for the removal of all
// commands. The name stays unset, so the control keeps the one it has.
velk_panelControlUpdate commands(const QStringList& lines)
{
    velk_panelControlUpdate update;
    update.replaceCommands = true;
    update.commands = lines;
    return update;
}

// Uses EXPECT_TRUE because a fatal ASSERT needs a function returning void. After a failure the
// caller goes on with whatever the result holds, and the error text is already in the log.
QByteArray rewrite(const QMap<int, velk_panelControlUpdate>& updates)
{
    QByteArray result;
    QString error;
    EXPECT_TRUE(velk_updatePanelText(panelText, updates, &result, &error)) << error.toStdString();
    return result;
}

velk_panelDescription parsed(const QByteArray& text)
{
    velk_panelDescription panel;
    QString error;
    EXPECT_TRUE(velk_parsePanel(text, &panel, &error)) << error.toStdString();
    return panel;
}

TEST(panelFileWriter, replacesOneControlsCommandsAndKeepsTheRestAsWritten)
{
    // Both old commands go, although the note stands between them. The note stays where it was and
    // the new commands follow it in list order, just before the closing tag.
    const QByteArray result = rewrite({{0, commands({"scriptname=studio", "group=A"})}});
    EXPECT_EQ(result.toStdString(), std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- the studio panel -->
<panel width="640" height="480" theme="dark">
  <control type="scriptor" name="logic" x="0" y="0" width="200" height="24">
    <note keep="yes">written by hand</note>
    <command>scriptname=studio</command>
    <command>group=A</command>
  </control>
  <control type="Button" name="take" x="10" y="40" width="80" height="30">
    <command>text=Take &amp; go</command>
  </control>
  <control type="Label" x="0" y="80" width="80" height="20"/>
  <layout>not a control</layout>
</panel>
)"));
    const velk_panelDescription panel = parsed(result);
    EXPECT_EQ(panel.controls[0].commands, (QStringList{"scriptname=studio", "group=A"}));
    // The file keeps the escaped ampersand, while the parsed command holds the plain character.
    EXPECT_EQ(panel.controls[1].commands, QStringList{"text=Take & go"});
}

TEST(panelFileWriter, withoutChangesThePanelTextStaysAsWritten)
{
    // Tabs, a comment after the root element, a missing declaration and a self-closing root would
    // all show up as differences if the text were parsed and written out afresh.
    const struct
    {
        const char* name;
        QByteArray text;
    } cases[] = {
        {"with a declaration and comments", panelText},
        {"without a declaration, a comment after the panel",
         "<panel width=\"10\" height=\"10\">\n\t<control type=\"Label\" x=\"0\" y=\"0\" width=\"1\" "
         "height=\"1\"><command>text=a</command></control>\n</panel>\n<!-- end -->\n"},
        {"an empty panel", "<panel width=\"10\" height=\"10\"/>\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray result;
        QString error;
        ASSERT_TRUE(velk_updatePanelText(c.text, {}, &result, &error)) << error.toStdString();
        EXPECT_EQ(result.toStdString(), c.text.toStdString());
    }
}

TEST(panelFileWriter, namesControlsAndFillsControlsThatHadNoCommands)
{
    // Only the name is set, so this update must leave the commands of control 1 alone. The update
    // for control 2 sets both, on an element that was self-closing and must be opened to hold a
    // command.
    velk_panelControlUpdate renamed;
    renamed.name = QStringLiteral("go");
    // The angle brackets are markup characters in XML, so this command survives the trip through
    // the parser only if the writer escapes them.
    velk_panelControlUpdate label = commands({"text=<Ready>"});
    label.name = QStringLiteral("status");
    const velk_panelDescription panel = parsed(rewrite({{1, renamed}, {2, label}}));
    ASSERT_EQ(panel.controls.size(), 3);
    EXPECT_EQ(panel.controls[1].name, "go");
    EXPECT_EQ(panel.controls[1].commands, QStringList{"text=Take & go"}) << "a rename alone keeps the commands";
    EXPECT_EQ(panel.controls[2].name, "status");
    EXPECT_EQ(panel.controls[2].commands, QStringList{"text=<Ready>"});
}

TEST(panelFileWriter, anEmptyReplyLeavesAControlWithoutCommands)
{
    // An empty list with replaceCommands set differs from an update that leaves replaceCommands
    // off: the first clears the commands, the second keeps them.
    const velk_panelDescription panel = parsed(rewrite({{0, commands({})}}));
    EXPECT_TRUE(panel.controls[0].commands.isEmpty());
}

TEST(panelFileWriter, refusesWhatAPanelFileCannotHold)
{
    struct refusal
    {
        const char* name;
        QByteArray text;
        QMap<int, velk_panelControlUpdate> updates;
    };
    // XML 1.0 has no way to hold characters such as U+0001 and U+0002, not even escaped, so the
    // update must fail instead of producing a file that cannot be read again. The name case builds
    // its update by hand because commands() would also replace the commands. The z after \x01 is
    // no hex digit and so ends the escape.
    const QList<refusal> cases{
        {"a control character in a command", panelText, {{0, commands({QStringLiteral("text=a\x01z")})}}},
        {"a control character in a name", panelText, {{0, [] { velk_panelControlUpdate u; u.name = QStringLiteral("a\x02"); return u; }()}}},
        {"not a panel", "<form/>", {}},
        {"not XML", "<panel width=", {}},
    };
    for (const refusal& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts with old content so that the check below proves a failed update clears the
        // result.
        QByteArray result = "old";
        QString error;
        EXPECT_FALSE(velk_updatePanelText(c.text, c.updates, &result, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(result.isEmpty());
    }
}

TEST(panelFileWriter, replacesTheFileWholeAndKeepsItsPermissions)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("studio.velk_ui");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(panelText);
    out.close();
    ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    // Read back instead of reusing the flags set above, because Qt may report further flags for
    // the current user. Comparing two readings keeps the check exact.
    const QFile::Permissions permissions = QFile::permissions(file);

    QString error;
    ASSERT_TRUE(velk_updatePanelFile(file, {{1, commands({"text=Cut"})}}, &error)) << error.toStdString();
    velk_panelDescription panel;
    ASSERT_TRUE(velk_readPanelFile(file, &panel, &error));
    EXPECT_EQ(panel.controls[1].commands, QStringList{"text=Cut"});
    EXPECT_EQ(QFile::permissions(file), permissions);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"studio.velk_ui"}) << "nothing left beside it";
}

TEST(panelFileWriter, aFileThatCannotBeReplacedStaysAsItWas)
{
    QTemporaryDir dir;
    QString error;
    EXPECT_FALSE(velk_updatePanelFile(dir.filePath("missing.velk_ui"), {}, &error));
    EXPECT_TRUE(error.startsWith("cannot read the file")) << error.toStdString();

    const QString file = dir.filePath("studio.velk_ui");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(panelText);
    out.close();
    // Opens the file anew on each call, so it compares what is on disk at that moment.
    const auto unchanged = [&] {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) && in.readAll() == panelText;
    };
    // The text is refused for its control character, so the file must not be touched.
    EXPECT_FALSE(velk_updatePanelFile(file, {{0, commands({QStringLiteral("text=\x01")})}}, &error));
    EXPECT_TRUE(unchanged());

    // The new text is written beside the file: a folder that takes no new file refuses it.
    if (geteuid() == 0)
        GTEST_SKIP() << "the folder's permissions do not hold for root";
    // Without write permission the folder still lets the existing file be read, but no new entry
    // can be made in it. The failure therefore comes at the writing step, as the error prefix
    // below confirms.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    const bool written = velk_updatePanelFile(file, {{1, commands({"text=Cut"})}}, &error);
    // Write permission comes back before the checks, since the temporary folder cannot be emptied
    // without it when the test ends.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_FALSE(written);
    EXPECT_TRUE(error.startsWith("cannot write the file")) << error.toStdString();
    EXPECT_TRUE(unchanged());
}

TEST(panelFileWriter, panelCoreTellsEachControlItsElementPastSkippedOnes)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("mixed.velk_ui");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(R"(<panel width="100" height="100">
  <control type="Label" name="a" x="0" y="0" width="10" height="10"/>
  <control type="noSuchType" name="b" x="0" y="0" width="10" height="10"/>
  <control type="Button" name="c" x="0" y="0" width="10" height="10"/>
</panel>)");
    out.close();
    PanelCore core;
    // The test owns the returned panel. Being declared after core, it is destroyed before it.
    std::unique_ptr<QWidget> panel(core.create(file, nullptr, nullptr, nullptr, true, true, 1.0, 1.0, false, false));
    ASSERT_TRUE(panel);
    ASSERT_EQ(core.widgetList().size(), 2);
    // The unknown type in the middle yields no widget but still uses up index 1, so Button reports
    // 2. Counting widgets instead would give 1, and an update with that key would change the wrong
    // element. The panel itself is no control and reports -1.
    EXPECT_EQ(velk_panelIndex(core.widgetList()[0]), 0);
    EXPECT_EQ(velk_panelIndex(core.widgetList()[1]), 2);
    EXPECT_EQ(velk_panelIndex(panel.get()), -1);
}

} // namespace
