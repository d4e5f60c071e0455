/*
 * Checks the static maps that velk_instance_lookup::reload() fills from instances.xml, the lookups
 * answered from them, and the named style sheets that velk_stylesheet::getStyle() puts on a
 * widget. The fixtures write their own configuration files through a facilityTree. Because the
 * instance maps are static, a test that rewrites instances.xml calls reload() before it looks,
 * while getStyle() must notice a rewritten stylesheets.xml by itself. The two demo tests write
 * nothing and read the demo facility, so they depend on the other tests leaving no trace.
 */
#include "velk_cachedData.h"

#include "facilityTree.h"

#include <QLabel>
#include <QPalette>
#include <gtest/gtest.h>

namespace {

// "rtr" comes twice, one instance has no id and one sits inside a wrapper; "wide" has a code of
// two characters, and "odd" a device that is no number and a type no devicetype declares. Five
// keys are expected from it: the two "rtr" count as one, and the element without an id, the
// <other> and the nested instance are left out.
const char* const instancesFile = R"(<?xml version="1.0"?>
<instances>
  <devicetype id="router" code="R"/>
  <devicetype id="gpi" code="G"/>
  <devicetype id="wide" code="RR"/>
  <instance id="rtr" composite="no" device="12" offset="3" slot="5" type="router" altid="ALT" location="MCR">
    <param name="take" offset="10" slot="2"/>
    <param name="plain"/>
    <param offset="1" slot="1"/>
  </instance>
  <instance id="tally" composite="no" device="20" offset="16" slot="1" type="gpi" location="Studio A"/>
  <instance id="group" composite="yes" device="7" type="router"/>
  <instance id="odd" composite="no" device="many" type="nonesuch"/>
  <instance id="twoChars" composite="no" device="1" type="wide"/>
  <instance id="rtr" composite="no" device="13" offset="0" slot="1" type="router" altid="LATER"/>
  <instance device="99"/>
  <other id="notAnInstance" device="5"/>
  <wrapper><instance id="nested" device="6"/></wrapper>
</instances>
)";

// Puts the demo facility's instances back once the test's own tree is gone.
struct demoInstancesAfterwards
{
    // A destructor does this because TearDown() would run while the fixture's tree still exists.
    ~demoInstancesAfterwards() { velk_instance_lookup::reload(); }
};

class velk_instancesTree : public ::testing::Test
{
protected:
    // Both members exist by now, so each test starts with the maps filled from instancesFile. A
    // test that writes another file has to call reload() again.
    void SetUp() override
    {
        tree.writeConfig("instances.xml", instancesFile);
        velk_instance_lookup::reload();
    }
    // Must stay declared before tree: members are destroyed in reverse order, so the tree goes
    // first and the reload then reads the demo files. The other way round, the maps would keep
    // this test's instances for the tests that follow.
    demoInstancesAfterwards restore;
    facilityTree tree;
};

// An instances file written long ago in Latin-1 still reads, as Latin-1.
TEST_F(velk_instancesTree, anOldLatin1FileReadsAsLatin1)
{
    // The bytes \xfc and \xc4 cannot be UTF-8 here: the first begins no character, and the second
    // would need a continuation byte where a quote follows. The literals are split after \xfc
    // because a hex escape takes in every hex digit behind it, and the "d" is one.
    tree.writeConfig("instances.xml", "<instances><devicetype id=\"router\" code=\"R\"/>"
                                      "<instance id=\"s\xfc" "d\" device=\"4\" type=\"router\" altid=\"Kamera S\xfc" "d\""
                                      " location=\"Studio \xc4\"/></instances>");
    velk_instance_lookup::reload();
    const instanceInfo found = velk_instance_lookup::instances.value(QStringLiteral("s\u00fcd"));
    EXPECT_EQ(found.device, 4);
    EXPECT_EQ(found.altId, QStringLiteral("Kamera S\u00fcd"));
    EXPECT_EQ(found.location, QStringLiteral("Studio \u00c4"));
}

TEST_F(velk_instancesTree, mapHoldsEveryInstanceElementOfTheRoot)
{
    const auto& instances = velk_instance_lookup::instances;
    // Keys are expected in ascending order, not in that of the file, where "rtr" is the first
    // instance.
    EXPECT_EQ(instances.keys(), QStringList({"group", "odd", "rtr", "tally", "twoChars"}));

    const instanceInfo& rtr = instances.value("rtr");
    EXPECT_EQ(rtr.device, 13);  // the later element wins
    EXPECT_EQ(rtr.altId, "LATER");
    EXPECT_FALSE(rtr.composite);

    const instanceInfo& group = instances.value("group");
    EXPECT_TRUE(group.composite);
    EXPECT_EQ(group.device, 7);
    // The element has no offset attribute; a missing number reads as 0.
    EXPECT_EQ(group.offset, 0);

    const instanceInfo& tally = instances.value("tally");
    EXPECT_EQ(tally.device, 20);
    EXPECT_EQ(tally.offset, 16);
    EXPECT_EQ(tally.location, "Studio A");
    // The type is the code of the devicetype the instance names, "gpi" to 'G', while typeName
    // keeps the id as written.
    EXPECT_EQ(tally.type, 'G');
    EXPECT_EQ(tally.typeName, "gpi");

    // Three ways to end at 0: "many" is no number, "nonesuch" is no declared type, and the code
    // "RR" is not a single character. None of them keeps the instance out of the map.
    EXPECT_EQ(instances.value("odd").device, 0);
    EXPECT_EQ(instances.value("odd").type, 0);
    EXPECT_EQ(instances.value("twoChars").type, 0);
    EXPECT_EQ(velk_instance_lookup::deviceTypes.value("router").code, 'R');
}

TEST_F(velk_instancesTree, lookupOfTheInstance)
{
    // Here "rtr" stands only once, so its device 12 and its parameters count, and "bare" lacks
    // altid, slot and type.
    tree.writeConfig("instances.xml", R"(<instances>
        <devicetype id="router" code="R"/>
        <instance id="rtr" composite="no" device="12" offset="3" slot="5" type="router" altid="ALT">
          <param name="take" offset="10" slot="2"/>
          <param name="plain"/>
        </instance>
        <instance id="bare" composite="no" device="4"/>
      </instances>)");
    velk_instance_lookup::reload();

    QString altId;
    int device = 0, slot = 0;
    char type = 0;
    EXPECT_TRUE(velk_instance_lookup::lookup("rtr", altId, &device, &slot, &type));
    EXPECT_EQ(altId, "ALT");
    EXPECT_EQ(device, 12);
    EXPECT_EQ(slot, 5);
    EXPECT_EQ(type, 'R');

    // The variables still hold what "rtr" gave, so the empty and zero values below show that a
    // found instance overwrites them even where it lacks the attribute.
    EXPECT_TRUE(velk_instance_lookup::lookup("bare", altId, &device, &slot, &type));
    EXPECT_EQ(altId, "");
    EXPECT_EQ(device, 4);
    EXPECT_EQ(slot, 0);
    EXPECT_EQ(type, 0);

    // The offset is the sum of the instance's and the parameter's, 3 + 10 = 13, but the slot is
    // the parameter's own: 2, not the instance's 5.
    int offset = 0;
    EXPECT_TRUE(velk_instance_lookup::lookup("rtr", "take", altId, &device, &offset, &slot, &type));
    EXPECT_EQ(altId, "ALT");
    EXPECT_EQ(device, 12);
    EXPECT_EQ(offset, 13);
    EXPECT_EQ(slot, 2);
    EXPECT_EQ(type, 'R');

    // Without attributes of its own the parameter adds nothing to the offset, 3 + 0 = 3, and its
    // slot is 0; it does not fall back to the instance's 5.
    EXPECT_TRUE(velk_instance_lookup::lookup("rtr", "plain", altId, &device, &offset, &slot, &type));
    EXPECT_EQ(offset, 3);
    EXPECT_EQ(slot, 0);

    // A null pointer stands for a value the caller does not want. The altId is always passed.
    EXPECT_TRUE(velk_instance_lookup::lookup("rtr", altId, nullptr, nullptr, nullptr));
    EXPECT_TRUE(velk_instance_lookup::lookup("rtr", "take", altId, nullptr, nullptr, nullptr, nullptr));

    QString typeName;
    EXPECT_TRUE(velk_instance_lookup::lookupType("rtr", typeName));
    EXPECT_EQ(typeName, "router");
    // An instance without a type is still found; the "router" left in typeName must give way to an
    // empty string.
    EXPECT_TRUE(velk_instance_lookup::lookupType("bare", typeName));
    EXPECT_EQ(typeName, "");
}

TEST_F(velk_instancesTree, unknownInstanceOrParameterLeavesTheOutArguments)
{
    QString altId = "before";
    // Each variable starts with a different value that the file holds nowhere, so that a stray
    // write shows and tells which argument it hit.
    int device = -1, offset = -2, slot = -3;
    char type = 'z';
    EXPECT_FALSE(velk_instance_lookup::lookup("nonesuch", altId, &device, &slot, &type));
    EXPECT_FALSE(velk_instance_lookup::lookup("nonesuch", "take", altId, &device, &offset, &slot, &type));
    // The instance exists but has no such parameter, and that alone makes the lookup fail without
    // handing out the instance's own values.
    EXPECT_FALSE(velk_instance_lookup::lookup("tally", "take", altId, &device, &offset, &slot, &type));
    EXPECT_FALSE(velk_instance_lookup::lookup("nested", altId, &device, &slot, &type));
    // The file does hold an instance without an id; it must not answer to the empty name.
    EXPECT_FALSE(velk_instance_lookup::lookup("", altId, &device, &slot, &type));
    EXPECT_EQ(altId, "before");
    EXPECT_EQ(device, -1);
    EXPECT_EQ(offset, -2);
    EXPECT_EQ(slot, -3);
    EXPECT_EQ(type, 'z');

    QString typeName = "before";
    EXPECT_FALSE(velk_instance_lookup::lookupType("nonesuch", typeName));
    EXPECT_EQ(typeName, "before");
}

TEST_F(velk_instancesTree, missingOrMalformedFileEmptiesTheMaps)
{
    // The instance is never closed, so the parse fails only after "a" has been seen. Neither "a"
    // nor the instances loaded by SetUp() may remain.
    tree.writeConfig("instances.xml", "<instances><instance id=\"a\"></instances>");
    velk_instance_lookup::reload();
    EXPECT_TRUE(velk_instance_lookup::instances.isEmpty());

    tree.removeConfig("instances.xml");
    velk_instance_lookup::reload();
    EXPECT_TRUE(velk_instance_lookup::instances.isEmpty());
    EXPECT_TRUE(velk_instance_lookup::deviceTypes.isEmpty());
    QString altId;
    int device = 0;
    EXPECT_FALSE(velk_instance_lookup::lookup("rtr", altId, &device, nullptr, nullptr));
}

TEST(velk_instancesDemo, routerAndInfoUnitInstances)
{
    velk_instance_lookup::reload();
    const auto& instances = velk_instance_lookup::instances;
    EXPECT_GE(instances.size(), 12);
    for (const instanceInfo& info : instances) {
        SCOPED_TRACE(info.id.toStdString());
        // A composite instance is exempt from the checks below, which ask for a device, a location
        // and a known type.
        if (info.composite)
            continue;
        EXPECT_TRUE(info.device == 10 || info.device == 20);
        EXPECT_FALSE(info.location.isEmpty());
        EXPECT_NE(info.type, 0);
    }

    QString altId;
    int device = 0, offset = 0, slot = 0;
    char type = 0;
    EXPECT_TRUE(velk_instance_lookup::lookup("RTR_MAIN", "monitor", altId, &device, &offset, &slot, &type));
    EXPECT_EQ(device, 10);
    EXPECT_EQ(slot, 16);
    EXPECT_EQ(type, 'R');
    EXPECT_TRUE(velk_instance_lookup::lookup("VTR_1", "record", altId, &device, &offset, &slot, &type));
    EXPECT_EQ(device, 20);
    EXPECT_EQ(offset, 304);
    EXPECT_EQ(slot, 3);
    EXPECT_EQ(type, 'I');
    EXPECT_TRUE(instances.value("STUDIO_A").composite);
}

class velk_stylesheetTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // "alarm" stands twice in different colours to show that the first one holds, unlike in
        // instances.xml, where the later element wins. "calm" must arrive without its CDATA
        // wrapping.
        tree.writeConfig("stylesheets.xml", R"(<stylesheets>
            <style id="alarm">QLabel { color: #ff0000; }</style>
            <style id="calm"><![CDATA[QLabel { color: #00ff00; } /* a > b */]]></style>
            <style id="alarm">QLabel { color: #0000ff; }</style>
          </stylesheets>)");
    }
    facilityTree tree;
};

TEST_F(velk_stylesheetTree, namedStyleIsApplied)
{
    QLabel label;
    QString style = "alarm";
    velk_stylesheet::getStyle(style, &label);
    EXPECT_EQ(label.styleSheet(), "QLabel { color: #ff0000; }");
    // Qt applies a style sheet to the palette when it polishes the widget, which for a label never
    // shown has to be asked for.
    label.ensurePolished();
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(0xff, 0, 0));
    EXPECT_EQ(style, "alarm");

    style = "calm";
    velk_stylesheet::getStyle(style, &label);
    EXPECT_EQ(label.styleSheet(), "QLabel { color: #00ff00; } /* a > b */");
}

TEST_F(velk_stylesheetTree, unknownStyleOrMissingFileChangesNothing)
{
    QLabel label;
    label.setStyleSheet("QLabel { color: #123456; }");
    // "Alarm" is here because ids are matched with their case.
    for (const char* name : {"nonesuch", "", "Alarm"}) {
        QString style = name;
        velk_stylesheet::getStyle(style, &label);
        EXPECT_EQ(label.styleSheet(), "QLabel { color: #123456; }") << name;
    }
    QString style = "alarm";
    // Nothing is left to compare without a widget; the check is that the call returns.
    velk_stylesheet::getStyle(style, nullptr);

    tree.removeConfig("stylesheets.xml");
    velk_stylesheet::getStyle(style, &label);
    EXPECT_EQ(label.styleSheet(), "QLabel { color: #123456; }");
}

// The sheets are parsed once per content of the file: a rewrite counts at the
// next style, even one of the same size within the same second.
TEST_F(velk_stylesheetTree, aRewrittenFileCountsAtTheNextStyle)
{
    QLabel label;
    QString style = "alarm";
    // Gets the sheets parsed before the first rewrite, so that a stale result could show.
    velk_stylesheet::getStyle(style, &label);
    EXPECT_EQ(label.styleSheet(), "QLabel { color: #ff0000; }");
    struct rewrite
    {
        const char* file;
        const char* alarm; // the sheet "alarm" gets, or null for none
    };
    // The four complete files are equally long, so size cannot tell them apart, and the second and
    // third differ only in the id. The fourth breaks off inside a tag, and the last shows that a
    // failed parse does not stick.
    const rewrite rewrites[] = {
        {R"(<stylesheets><style id="alarm">QLabel { color: #ff0001; }</style></stylesheets>)", "QLabel { color: #ff0001; }"},
        {R"(<stylesheets><style id="alarm">QLabel { color: #ff0002; }</style></stylesheets>)", "QLabel { color: #ff0002; }"},
        {R"(<stylesheets><style id="other">QLabel { color: #ff0002; }</style></stylesheets>)", nullptr},
        {"<stylesheets><style id=", nullptr},
        {R"(<stylesheets><style id="alarm">QLabel { color: #ff0003; }</style></stylesheets>)", "QLabel { color: #ff0003; }"},
    };
    for (const rewrite& r : rewrites) {
        SCOPED_TRACE(r.file);
        tree.writeConfig("stylesheets.xml", r.file);
        // A colour no file holds: without it, a row that expects no change could not be told from
        // one that applied the previous sheet again.
        label.setStyleSheet("QLabel { color: #123456; }");
        velk_stylesheet::getStyle(style, &label);
        EXPECT_EQ(label.styleSheet(), r.alarm ? r.alarm : "QLabel { color: #123456; }");
    }
}

TEST(velk_stylesheetDemo, demoStylesExist)
{
    QLabel label;
    for (const char* name : {"default", "dark", "alarm"}) {
        QString style = name;
        // An unknown name leaves the label as it is, so the sheet of the name before would
        // otherwise pass for this one.
        label.setStyleSheet(QString());
        velk_stylesheet::getStyle(style, &label);
        EXPECT_FALSE(label.styleSheet().isEmpty()) << name;
    }
}

} // namespace
