// The first entry of the process reads the instances file; later entries
// never read it again, whatever it holds by then.
#include "deviceLocations.h"
#include "logLbi.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {
// A failed assertion leaves only this helper, not the calling case. The file is closed when the
// function returns, so the content is complete before an entry reads it.
void write(const QString& path, const QByteArray& content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

TEST(deviceLocationsOnceTest, FileIsReadAtTheFirstEntryOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("site/config"));
    qputenv("CC_ROOT", dir.path().toUtf8());
    qputenv("CC_SYSTEM", "site");
    const QString path = dir.path() + "/site/config/instances.xml";
    write(path, R"(<instances><instance id="A" composite="no" location="MCR"/></instances>)");

    // The case proves something only if no earlier entry has filled the map, so it stops here
    // otherwise.
    ASSERT_TRUE(deviceLocations.isEmpty());
    QTreeWidget view;
    view.setHeaderLabels({"Device", "Location"});
    // Creating the entry is what triggers the read; nothing here calls the loader. The variables
    // and the file must therefore be in place before this line.
    logLbi first(&view, QDate(2024, 3, 7), QTime(1, 0, 0), 0, 1, 0, "A", "", "", "t", nullptr);
    EXPECT_EQ(first.location(), "MCR");
    EXPECT_EQ(first.text(1), "MCR");

    // Both changes would show a second read: A would become Moved, and B would get New instead of
    // nothing.
    write(path, R"(<instances><instance id="A" composite="no" location="Moved"/>
                   <instance id="B" composite="no" location="New"/></instances>)");
    logLbi second(&view, QDate(2024, 3, 7), QTime(1, 0, 1), 0, 1, 0, "B", "", "", "t", nullptr);
    logLbi third(&view, QDate(2024, 3, 7), QTime(1, 0, 2), 0, 1, 0, "A", "", "", "t", nullptr);
    EXPECT_EQ(second.location(), "");
    EXPECT_EQ(third.location(), "MCR");
}

TEST(deviceLocationsOnceTest, AnEmptyFileStillCountsAsRead)
{
    // Runs in its own process under CTest; skipped when the map was filled by
    // an earlier case of the same process.
    if (!deviceLocations.isEmpty())
        GTEST_SKIP() << "the map of this process is filled already";
    QTemporaryDir dir;
    qputenv("CC_ROOT", dir.path().toUtf8());
    qputenv("CC_SYSTEM", "site");
    QTreeWidget view;
    view.setHeaderLabels({"Device", "Location"});
    // At this point there is no file at all, not even its folder, so the one read finds nothing
    // and the map stays empty.
    logLbi first(&view, QDate(2024, 3, 7), QTime(1, 0, 0), 0, 1, 0, "A", "", "", "t", nullptr);
    EXPECT_EQ(first.location(), "");
    ASSERT_TRUE(QDir(dir.path()).mkpath("site/config"));
    write(dir.path() + "/site/config/instances.xml",
          R"(<instances><instance id="A" composite="no" location="MCR"/></instances>)");
    // The file now lists A, yet the location stays empty. An empty map must not be taken as a sign
    // that the read is still to be done.
    logLbi second(&view, QDate(2024, 3, 7), QTime(1, 0, 1), 0, 1, 0, "A", "", "", "t", nullptr);
    EXPECT_EQ(second.location(), "");
}
}
