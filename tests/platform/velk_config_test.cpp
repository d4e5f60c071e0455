/*
 * Checks how a dotted path finds a node in an XML configuration file, how its attributes and
 * children are read, and when a changed file becomes visible. The first part of a path names the
 * file, and each further part selects a child by its id. Most tests write their own files into a
 * facilityTree and build a node afterwards, since a node keeps the content it was built from. A
 * node that is not found is still usable: its attributes read as empty text and it has no
 * children. The last test reads the demo facility's files.
 */
#include "velk_config.h"

#include "facilityTree.h"
#include "velk_text.h"
#include "velk_textCases.h"

#include <QDateTime>
#include <QFile>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

// The repeated ids, the group without an id, the one with an empty id and the comment between
// entries are all there on purpose; the path and child tests expect particular results from each.
const char* const settingsFile = R"(<?xml version="1.0"?>
<settings level="top">
  <group id="studio" name="first studio">
    <entry id="a" value="1"/>
    <!-- comments are not children -->
    <entry id="b" value="2"/>
    <entry id="a" value="3"/>
    <group id="inner" value="deep">
      <entry id="x" value="9"/>
    </group>
  </group>
  <group id="studio" name="second studio"/>
  <group name="no id">
    <entry id="lost" value="0"/>
  </group>
  <group id="" name="empty id"/>
  <group id="empty"/>
</settings>
)";

// Takes the node by non-const reference because the walk moves the node's own child position.
// Afterwards the node stands past its last child, so a second call on it would return nothing.
std::vector<std::pair<std::string, std::string>> children(velk_config& node)
{
    std::vector<std::pair<std::string, std::string>> seen;
    for (; node.isChildValid(); node.nextChild())
        seen.emplace_back(node.childAttr("id").str(), node.childAttr("value").str());
    return seen;
}

class velk_configTree : public ::testing::Test
{
protected:
    void SetUp() override { tree.writeConfig("settings.xml", settingsFile); }
    facilityTree tree;
};

TEST_F(velk_configTree, pathsSelectFileThenNestedIds)
{
    // Where an id occurs twice the first element is taken, so "settings.studio" is "first studio"
    // and "settings.studio.a" is "1". A trailing dot asks for an empty id: "settings." finds the
    // group with id="" and not the one that has no id at all, while "settings.studio." fails
    // because studio has no such child.
    const struct { const char* path; bool valid; const char* attribute; const char* expected; } cases[] = {
        {"settings", true, "level", "top"},
        {"settings.studio", true, "name", "first studio"},
        {"settings.studio.a", true, "value", "1"},
        {"settings.studio.b", true, "value", "2"},
        {"settings.studio.inner", true, "value", "deep"},
        {"settings.studio.inner.x", true, "value", "9"},
        {"settings.studio.x", false, "value", ""},
        {"settings.missing", false, "name", ""},
        {"settings.studio.a.deeper", false, "value", ""},
        {"settings.", true, "name", "empty id"},
        {"settings.empty", true, "name", ""},
        {"settings.studio.", false, "value", ""},
        {"absent", false, "level", ""},
        {"absent.studio", false, "name", ""},
        {"", false, "level", ""},
        {".studio", false, "name", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        velk_config node{velk_string(c.path)};
        EXPECT_EQ(node.isValid(), c.valid);
        EXPECT_STREQ(node.attr(c.attribute), c.expected);
    }
}

TEST_F(velk_configTree, childrenAreWalkedInOrderFromTheFirst)
{
    velk_config studio("settings.studio");
    // Walking, unlike a path, reaches both "a" entries. Four children are seen: the XML comment is
    // skipped, and the "x" below "inner" belongs to that group.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"a", "1"}, {"b", "2"}, {"a", "3"}, {"inner", "deep"}};
    EXPECT_EQ(children(studio), expected);
    EXPECT_FALSE(studio.isChildValid());
    EXPECT_STREQ(studio.childAttr("id"), "");
    studio.nextChild();  // past the end stays there
    EXPECT_FALSE(studio.isChildValid());

    velk_config leaf("settings.studio.a");
    EXPECT_TRUE(leaf.isValid());
    EXPECT_FALSE(leaf.isChildValid());

    velk_config missing("settings.nowhere");
    EXPECT_FALSE(missing.isChildValid());
    EXPECT_STREQ(missing.childAttr("id"), "");
    missing.nextChild();
    EXPECT_FALSE(missing.isChildValid());
}

TEST_F(velk_configTree, missingAttributeIsEmpty)
{
    velk_config studio("settings.studio");
    EXPECT_STREQ(studio.attr("nonesuch"), "");
    EXPECT_STREQ(studio.childAttr("nonesuch"), "");
    EXPECT_STREQ(studio.attr(""), "");
}

TEST_F(velk_configTree, malformedFileIsNotValid)
{
    // The group is left open, so the whole file is refused, including the root that comes before
    // the mistake.
    tree.writeConfig("broken.xml", "<settings><group id=\"a\"></settings>");
    EXPECT_FALSE(velk_config("broken").isValid());
    EXPECT_FALSE(velk_config("broken.a").isValid());
}

TEST_F(velk_configTree, fileNameMustStayInsideTheConfigFolder)
{
    tree.writeConfig("../outside.xml", "<outside level=\"x\"/>");
    // Proves that the file really exists, so the next result comes from the refused name and not
    // from an absent file.
    EXPECT_TRUE(QFile::exists(tree.configPath("../outside.xml")));
    EXPECT_FALSE(velk_config("../outside").isValid());
    EXPECT_FALSE(velk_config("/config/settings").isValid());
}

TEST_F(velk_configTree, changedFileIsReadAgain)
{
    EXPECT_STREQ(velk_config("settings").attr("level"), "top");
    tree.writeConfig("settings.xml", "<settings level=\"changed, and longer\"/>");
    QFile file(tree.configPath("settings.xml"));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Moves the time five seconds ahead, so it differs from the first file's even if both were
    // written within one tick of the file system clock.
    file.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime);
    file.close();
    EXPECT_STREQ(velk_config("settings").attr("level"), "changed, and longer");

    tree.removeConfig("settings.xml");
    EXPECT_FALSE(velk_config("settings").isValid());
}

// A rewrite that keeps the size and the modification time is seen all the
// same: the file's content decides.
TEST_F(velk_configTree, aRewriteOfTheSameSizeAndTimeIsReadAgain)
{
    // One fixed time for all steps. Together with texts of equal length, it leaves the content as
    // the only difference between one step and the next.
    const QDateTime stamp = QDateTime::currentDateTime().addSecs(-60);
    // A failing ASSERT returns from this lambda only; the test itself carries on with the next
    // statement.
    const auto write = [&](const QByteArray& text) {
        tree.writeConfig("settings.xml", text);
        QFile file(tree.configPath("settings.xml"));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(stamp, QFileDevice::FileModificationTime));
    };
    const struct
    {
        const char* name;
        QByteArray text;
        bool valid;
        const char* level;
    } steps[] = {
        {"first", "<settings level=\"aaaa\"/>", true, "aaaa"},
        {"same size, other value", "<settings level=\"bbbb\"/>", true, "bbbb"},
        {"same size, no longer well-formed", "<settings level=\"bbbb\"/ ", false, ""},
        {"same size, well-formed again", "<settings level=\"cccc\"/>", true, "cccc"},
        {"unchanged", "<settings level=\"cccc\"/>", true, "cccc"},
    };
    for (const auto& step : steps) {
        write(step.text);
        velk_config node("settings");
        EXPECT_EQ(node.isValid(), step.valid) << step.name;
        EXPECT_STREQ(node.attr("level"), step.level) << step.name;
    }
}

TEST_F(velk_configTree, noReadIsStaleInATightLoopOfRewrites)
{
    int stale = 0;
    for (int i = 0; i < 500; ++i) {
        // The values run from 10000 to 10499, so each file has the same size as the one before.
        // The time is left alone here, and many rewrites may share one.
        const QByteArray value = QByteArray::number(10000 + i); // always five digits
        tree.writeConfig("settings.xml", "<settings level=\"" + value + "\"/>");
        if (velk_config("settings").attr("level").str() != value.toStdString())
            ++stale;
    }
    EXPECT_EQ(stale, 0);
}

TEST_F(velk_configTree, nodeOutlivesAChangeOfItsFile)
{
    // Built before the rewrite and used after it. New nodes see the empty file, whereas this one
    // still answers "first studio" and walks its four children.
    velk_config studio("settings.studio");
    tree.writeConfig("settings.xml", "<settings/>");
    QFile file(tree.configPath("settings.xml"));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.setFileTime(QDateTime::currentDateTime().addSecs(10), QFileDevice::FileModificationTime);
    file.close();
    EXPECT_FALSE(velk_config("settings.studio").isValid());
    EXPECT_STREQ(studio.attr("name"), "first studio");
    EXPECT_EQ(children(studio).size(), 4u);
}

TEST_F(velk_configTree, textIsUtf8BothWays)
{
    tree.writeConfig("names.xml", "<names><place id=\"Caf\xc3\xa9\" value=\"\xc3\xa9t\xc3\xa9\"/></names>");
    // The path has to be UTF-8 as well, since its parts are compared with ids that are handed out
    // as UTF-8.
    velk_config place("names.Caf\xc3\xa9");
    EXPECT_TRUE(place.isValid());
    EXPECT_STREQ(place.attr("value"), "\xc3\xa9t\xc3\xa9");
}

// Each text in a configuration file of its own, as an id and as a value:
// the last file is Latin-1 throughout and reads as Latin-1.
TEST_F(velk_configTree, textsOfEveryEncodingArriveAsUtf8)
{
    int n = 0;
    for (const velk_textCase& t : velk_textCases) {
        // Each text gets its own file, text1, text2 and so on, because the encoding is judged for
        // a file as a whole. The raw bytes go into the XML, while the path is built from the UTF-8
        // form. A text with a dot in it would be split into two path parts.
        SCOPED_TRACE(t.name);
        const std::string file = "text" + std::to_string(++n);
        tree.writeConfig(QString::fromStdString(file) + ".xml",
                         "<names><place id=\"" + t.bytes + "\" value=\"" + t.bytes + "\"/></names>");
        const std::string utf8 = velk_toStdString(t.text);
        velk_config place(velk_string(file + "." + utf8));
        EXPECT_TRUE(place.isValid());
        EXPECT_EQ(place.attr("value").str(), utf8);
    }
}

// The demo facility, as the script control and the log control read it.
TEST(velk_configDemo, settingsUsersAndTypeHandlers)
{
    velk_config tooltip("object_settings.maridel_general.show_tooltip");
    EXPECT_TRUE(tooltip.isValid());
    EXPECT_STREQ(tooltip.attr("value"), "true");

    // The environment variable CC_WORKSTATION picks the entry, so the test needs it set to a
    // workstation of the demo facility. The ASSERT stops here if it is not, as the user looked up
    // next would be empty.
    velk_config workstation("workstations." + velk_string(qgetenv("CC_WORKSTATION").toStdString()));
    ASSERT_TRUE(workstation.isValid());
    const velk_string user = workstation.attr("user");
    EXPECT_STREQ(user, "operator");
    EXPECT_STREQ(velk_config("users." + user).attr("level"), "User");
    EXPECT_FALSE(velk_config(velk_string("users.")).isValid());
    EXPECT_FALSE(velk_config(velk_string("workstations.0")).isValid());

    // The arguments after the value are fill, width and base, so this gives
    // "workstation_settings.1".
    velk_config settings(velk_string("workstation_settings.%1").arg(1, 0, 0, 10));
    ASSERT_TRUE(settings.isValid());
    bool sawRouter = false;
    for (; settings.isChildValid(); settings.nextChild()) {
        // Each child with the id "router" sets the flag anew, so with several of them the last one
        // decides.
        if (settings.childAttr("id") == "router")
            sawRouter = settings.childAttr("value") == "10";
    }
    EXPECT_TRUE(sawRouter);

    EXPECT_TRUE(velk_config(velk_string("typehandlers.%1").arg("router")).isValid());
    EXPECT_FALSE(velk_config(velk_string("typehandlers.%1").arg("gpi")).isValid());
}

} // namespace
