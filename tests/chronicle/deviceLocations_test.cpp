// Device locations from the instances file.
#include "deviceLocations.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// The map belongs to the whole process, so it is cleared before and after each case, and the two
// variables are put back. Each case gets a fixture of its own and with it a fresh folder.
class deviceLocationsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = qgetenv("CC_ROOT");
        system = qgetenv("CC_SYSTEM");
        // Opening a file for writing does not create missing folders, so write() relies on this
        // one.
        ASSERT_TRUE(QDir(dir.path()).mkpath("site/config"));
        qputenv("CC_ROOT", dir.path().toUtf8());
        qputenv("CC_SYSTEM", "site");
        deviceLocations.clear();
    }
    void TearDown() override
    {
        qputenv("CC_ROOT", root);
        qputenv("CC_SYSTEM", system);
        deviceLocations.clear();
    }
    void write(const QByteArray& content)
    {
        // Opening with WriteOnly alone empties an existing file, so a second call replaces the
        // content and does not add to it.
        QFile file(dir.path() + "/site/config/instances.xml");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    QTemporaryDir dir;
    QByteArray root, system;
};

// The name of the root element does not matter, but the entry must be its direct child. Composite
// has to be exactly "no": a missing value, "yes" and "No" all drop the entry. Of two entries with
// one id the later wins, so DUP gives Second. Further attributes and child elements, as on B, do
// no harm.
TEST_F(deviceLocationsTest, OnlyDirectNonCompositeInstancesWithIdAndLocation)
{
    write(R"(<?xml version="1.0"?>
<anything>
  <instance id="A" composite="no" location="MCR"/>
  <instance id="NOCOMP" location="Nowhere"/>
  <instance id="YES" composite="yes" location="Composite room"/>
  <instance id="CAPS" composite="No" location="Caps"/>
  <instance id="EMPTYLOC" composite="no" location=""/>
  <instance id="" composite="no" location="No id"/>
  <group><instance id="NESTED" composite="no" location="Inside"/></group>
  <instances id="WRONGTAG" composite="no" location="Tag"/>
  <instance id="DUP" composite="no" location="First"/>
  <instance id="DUP" composite="no" location="Second"/>
  <instance id="B" composite="no" location="Studio B" device="10" extra="x"><param name="p"/></instance>
</anything>)");
    loadDeviceLocations();
    QMap<QString, QString> expected{{"A", "MCR"}, {"DUP", "Second"}, {"B", "Studio B"}};
    EXPECT_EQ(deviceLocations, expected);
}

TEST_F(deviceLocationsTest, MissingOrMalformedFileLeavesTheMapEmpty)
{
    // No file has been written yet, so this covers the missing one.
    loadDeviceLocations();
    EXPECT_TRUE(deviceLocations.isEmpty());
    // Entry A is complete, but the elements are never closed. What was read before the error must
    // not stay in the map.
    write("<instances><instance id=\"A\" composite=\"no\" location=\"MCR\">");
    loadDeviceLocations();
    EXPECT_TRUE(deviceLocations.isEmpty());
}

TEST_F(deviceLocationsTest, PathIsBuiltFromTheVariablesAsTheyAre)
{
    EXPECT_EQ(instancesFilePath(), dir.path() + "/site/config/instances.xml");
    qunsetenv("CC_SYSTEM");
    // An unset variable counts as empty text and its slashes remain, hence the double slash. With
    // both unset the path starts at the root of the file system.
    EXPECT_EQ(instancesFilePath(), dir.path() + "//config/instances.xml");
    qunsetenv("CC_ROOT");
    EXPECT_EQ(instancesFilePath(), "//config/instances.xml");
    loadDeviceLocations();
    EXPECT_TRUE(deviceLocations.isEmpty());
}

// A file written long ago in Latin-1, with or without a declaration that
// says so, gives the locations its UTF-8 copy gives.
TEST_F(deviceLocationsTest, ALatin1FileGivesTheSameLocations)
{
    // The accented letters tell the encodings apart: é is the single byte E9 in Latin-1 and the
    // pair C3 A9 in UTF-8. E9 followed by a plain "g" is not valid UTF-8, so the third file
    // contradicts its own declaration.
    const QString body = QStringLiteral("<instances>\n"
                                        "  <instance id=\"RÉGIE_B\" composite=\"no\" location=\"Régie B, étage 2\"/>\n"
                                        "  <instance id=\"RTR_MAIN\" composite=\"no\" location=\"MCR\"/>\n"
                                        "</instances>\n");
    const QMap<QString, QString> expected{{"RÉGIE_B", "Régie B, étage 2"}, {"RTR_MAIN", "MCR"}};
    const struct
    {
        const char* name;
        QByteArray content;
    } files[] = {
        {"UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + body.toUtf8()},
        {"Latin-1 without a declaration", body.toLatin1()},
        {"Latin-1 declared as UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + body.toLatin1()},
        {"Latin-1 declared as such", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n" + body.toLatin1()},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        // Without this the entries of the previous file would still be there and could hide a load
        // that found nothing.
        deviceLocations.clear();
        write(file.content);
        loadDeviceLocations();
        EXPECT_EQ(deviceLocations, expected);
    }
}

TEST_F(deviceLocationsTest, DemoFacility)
{
    qputenv("CC_ROOT", qgetenv("VELK_SOURCE_DIR") + "/demo");
    qputenv("CC_SYSTEM", "facility");
    // The path is built from the variables just set, so this looks for the very file the loader
    // would open.
    if (!QFile::exists(instancesFilePath()))
        GTEST_SKIP() << "no demo instances file";
    loadDeviceLocations();
    // Looks up single ids instead of comparing the whole map, so the demo file may list other
    // devices too.
    EXPECT_EQ(deviceLocations.value("RTR_MAIN"), "MCR");
    EXPECT_EQ(deviceLocations.value("RTR_STUDIO_A"), "Studio A");
}
}
