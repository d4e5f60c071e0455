/*
 * Checks the dialog that lists the Lua scripts below the panels folder and the worker thread that
 * reads a description from each script's first line. The tests write their scripts first, because
 * the dialog fills its list while it is being constructed. Names and paths can be read at once,
 * but descriptions arrive later as events, so tests that need them wait with qWaitFor, which keeps
 * the event loop running. The captured debug lines show what the worker has read.
 */
#include "browseScriptsDialog.h"
#include "descEvent.h"
#include "scriptTree.h"
#include "velk_debugCapture.h"
#include "velk_modalDriver.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Reads the top-level rows in display order, so comparing the result checks the sorting as well as
// the texts.
QStringList column(const QTreeWidget* list, int column)
{
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts.append(list->topLevelItem(i)->text(column));
    return texts;
}

// Serves as the sign that the worker is done, since a script without a description gets the text
// "No Description". A script whose first line is a bare "#" has an empty description and would
// keep this false until the wait times out. An empty list counts as described.
bool allDescribed(const QTreeWidget* list)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        if (list->topLevelItem(i)->text(2).isEmpty())
            return false;
    }
    return true;
}

// Looks in column 1, the path, and gives nullptr when no row has exactly that text.
QTreeWidgetItem* itemFor(QTreeWidget* list, const QString& path)
{
    const QList<QTreeWidgetItem*> found = list->findItems(path, Qt::MatchExactly, 1);
    return found.isEmpty() ? nullptr : found.first();
}

TEST(scriptBrowser, showsItsWidgetsByNameAndText)
{
    scriptTree tree;
    browseScriptsDialog browser;
    EXPECT_EQ(browser.windowTitle(), "Browse LUA Scripts");
    EXPECT_TRUE(browser.isSizeGripEnabled());
    EXPECT_GE(browser.width(), 760);
    EXPECT_GE(browser.height(), 688);
    auto* list = browser.findChild<QTreeWidget*>("listView1");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->columnCount(), 3);
    EXPECT_EQ(list->headerItem()->text(0), "Name");
    EXPECT_EQ(list->headerItem()->text(1), "Path");
    EXPECT_EQ(list->headerItem()->text(2), "description");
    auto* ok = browser.findChild<QPushButton*>("buttonOk");
    auto* cancel = browser.findChild<QPushButton*>("buttonCancel");
    ASSERT_TRUE(ok && cancel);
    EXPECT_EQ(ok->text(), "OK");
    EXPECT_EQ(cancel->text(), "&Cancel");
    EXPECT_TRUE(cancel->autoDefault());
}

TEST(scriptBrowser, listsEveryScriptAtOnceAndItsWorkerFillsInTheDescriptions)
{
    scriptTree tree;
    // The files cover a blank after the hash, none, two, a Windows line end, a Lua comment, an
    // empty file and UTF-8 text. The .txt file must not be listed although it starts with a hash.
    tree.write("panels/a/b/b.lua", "# Router panel of studio A\nfunction Main() end\n");
    tree.write("panels/a/b/B2.LUA", "#No blank\r\n");
    tree.write("panels/plain/plain.lua", "-- a comment, not a description\n");
    tree.write("panels/empty/empty.Lua", "");
    tree.write("panels/hash/hash.lua", "#  two blanks");
    tree.write("panels/utf8/utf8.lua", "# Caf\xc3\xa9 panel");
    tree.write("panels/notes.txt", "# not a script");

    velk_debugCapture debug;
    browseScriptsDialog browser;
    auto* list = browser.findChild<QTreeWidget*>("listView1");
    ASSERT_TRUE(list);
    // Read before any event is handled, so the rows must come from the constructor. Letter case is
    // ignored in the sorting: b.lua stands before B2.LUA.
    EXPECT_EQ(column(list, 1), (QStringList{"/a/b/b.lua", "/a/b/B2.LUA", "/empty/empty.Lua", "/hash/hash.lua",
                                            "/plain/plain.lua", "/utf8/utf8.lua"}));
    EXPECT_EQ(column(list, 0), (QStringList{"b", "B2", "empty", "hash", "plain", "utf8"}));

    ASSERT_TRUE(QTest::qWaitFor([list] { return allDescribed(list); }, 10000));
    // Just the hash and the line end are removed: "#  two blanks" keeps both blanks, and "#No
    // blank\r\n" loses its carriage return too.
    EXPECT_EQ(column(list, 2), (QStringList{" Router panel of studio A", "No blank", "No Description", "  two blanks",
                                            "No Description", QString::fromUtf8(" Caf\xc3\xa9 panel")}));
    EXPECT_TRUE(debug.contains("descThread::run Load FileDescription:" + tree.panels() + "/a/b/b.lua"));
    EXPECT_TRUE(debug.contains("descThread::run FileDescription:# Router panel of studio A"));
    // This relies on contains() comparing whole lines, because the line expected just above begins
    // with the same text.
    EXPECT_FALSE(debug.contains("descThread::run FileDescription:") ) << "an empty file has no first line";
    velk_keepScreenshot(&browser, "scriptBrowser");
}

TEST(scriptBrowser, aDescriptionIsAFirstLineThatStartsWithAHash)
{
    const struct
    {
        const char* line;
        const char* description;
    } rows[] = {
        {"# Router panel", " Router panel"},
        {"#Router panel", "Router panel"},
        {"#", ""},
        {"##", "#"},
        {"-- Router panel", "No Description"},
        {" # indented", "No Description"},
        {"", "No Description"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        EXPECT_EQ(descThread::description(row.line), row.description);
    }
}

TEST(scriptBrowser, aScriptThatCannotBeReadHasNoDescription)
{
    scriptTree tree;
    const QString file = tree.write("panels/locked/locked.lua", "# secret");
    // Taking away all permissions makes the file unreadable while it can still be listed. A user
    // such as root can read it regardless, so the test is skipped then.
    ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::Permissions()));
    if (QFile(file).open(QIODevice::ReadOnly))
        GTEST_SKIP() << "running with rights that read any file";
    browseScriptsDialog browser;
    auto* list = browser.findChild<QTreeWidget*>("listView1");
    ASSERT_TRUE(QTest::qWaitFor([list] { return allDescribed(list); }, 10000));
    EXPECT_EQ(column(list, 2), QStringList{"No Description"});
}

TEST(scriptBrowser, closingWaitsUntilEveryQueuedScriptHasBeenRead)
{
    scriptTree tree;
    const int scripts = 300;
    // Both %1 marks get the number padded to three digits: 7 gives panels/s007/s007.lua.
    for (int i = 0; i < scripts; ++i)
        tree.write(QStringLiteral("panels/s%1/s%1.lua").arg(i, 3, 10, QLatin1Char('0')), "# one of many");
    // Declared outside the block so that it outlives the browser and also catches what the worker
    // logs while the browser is being destroyed.
    velk_debugCapture debug;
    {
        // Destroyed right after construction, with no event loop in between. The count of 300
        // below is reached only if the destructor waits for the worker to empty its queue.
        browseScriptsDialog browser;
    }
    int read = 0;
    for (const QString& line : debug.lines())
        read += line.startsWith("descThread::run Load FileDescription:") ? 1 : 0;
    EXPECT_EQ(read, scripts);
    QCoreApplication::sendPostedEvents(); // nothing is left for a browser that has gone
}

TEST(scriptBrowser, aDescriptionForAScriptItDoesNotListChangesNothing)
{
    scriptTree tree;
    tree.write("panels/a/a.lua", "# A");
    browseScriptsDialog browser;
    auto* list = browser.findChild<QTreeWidget*>("listView1");
    // Wait for the real description first, or it could arrive after the posted ones and hide a
    // change they made.
    ASSERT_TRUE(QTest::qWaitFor([list] { return allDescribed(list); }, 10000));
    // The path differs from /a/a.lua in letter case alone, so it must not match. postEvent takes
    // ownership of the event.
    QCoreApplication::postEvent(&browser, new descEvent("/A/a.lua", "other"));
    QCoreApplication::postEvent(&browser, new descEvent("/b/b.lua", "other"));
    QCoreApplication::sendPostedEvents(&browser);
    EXPECT_EQ(column(list, 2), QStringList{" A"});
}

TEST(scriptBrowser, handsBackTheChosenScriptsFolderForThePath)
{
    scriptTree tree;
    tree.write("panels/a/b/b.lua", "");
    tree.write("panels/c/c.lua", "");
    browseScriptsDialog browser;
    auto* list = browser.findChild<QTreeWidget*>("listView1");
    // An empty answer also shows that opening the dialog does not choose a row by itself.
    EXPECT_EQ(browser.selectedScriptDir("a"), "") << "nothing chosen yet";
    QTreeWidgetItem* item = itemFor(list, "/a/b/b.lua");
    ASSERT_TRUE(item);
    list->setCurrentItem(item);
    // The argument is the path the result is relative to. /a/b/b.lua lies below "a", so "b" is
    // enough; it does not lie below "c", so the folder is given rooted, as "/a/b".
    EXPECT_EQ(browser.selectedScriptDir("a"), "b");
    EXPECT_EQ(browser.selectedScriptDir("c"), "/a/b");
    EXPECT_EQ(browser.selectedScriptDir(""), "/a/b");
}

} // namespace
