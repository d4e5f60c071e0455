/*
 * Checks the instance browser dialog against the static instance cache: the list mirrors the
 * cache, and the dialog reports the name in the current row, or an empty one when there is none.
 * The fixture reloads the cache around each test. A test with rows of its own puts them in the
 * cache before it builds the dialog, because the list is already filled when the constructor
 * returns. Tests that run the dialog queue their clicks before exec(), which blocks until the
 * dialog closes.
 */
#include "velk_config_browser.h"
#include "velk_cachedData.h"
#include "velk_modalDriver.h"

#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// The cached instances for one test; the facility's own come back afterwards.
class instanceBrowserTest : public ::testing::Test
{
protected:
    void SetUp() override { velk_instance_lookup::reload(); }
    void TearDown() override { velk_instance_lookup::reload(); }

    // Replaces the whole shared cache. Entries are keyed by id, so of two with the same id the
    // later one stays.
    static void set(const QList<instanceInfo>& list)
    {
        velk_instance_lookup::instances.clear();
        for (const instanceInfo& info : list)
            velk_instance_lookup::instances.insert(info.id, info);
    }
    static instanceInfo instance(const char* id, bool composite, int device, int offset)
    {
        instanceInfo info;
        info.id = QString::fromLatin1(id);
        info.composite = composite;
        info.device = device;
        info.offset = offset;
        return info;
    }
};

TEST_F(instanceBrowserTest, detailsShowDeviceAndOffsetOrComposite)
{
    // Both numbers are right-aligned in at least four places, so 12 and 3 give "  12 /    3",
    // while 123456 widens its field instead of being cut. A composite shows neither number, even
    // though this one carries 12 and 3.
    const struct
    {
        const char* name;
        instanceInfo info;
        const char* details;
    } rows[] = {
        {"device and offset", instance("a", false, 12, 3), "Device/Offset:   12 /    3"},
        {"numbers longer than four places", instance("b", false, 123456, -7), "Device/Offset: 123456 /   -7"},
        {"composite", instance("c", true, 12, 3), "Composite"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(velk_instanceDetails(row.info), row.details);
    }
}

TEST_F(instanceBrowserTest, listsTheCachedInstancesWithTheirDetails)
{
    velk_config_browser browser;
    EXPECT_EQ(browser.windowTitle(), "Instances Browser");
    EXPECT_TRUE(browser.isSizeGripEnabled());
    // Lower bounds only, so a style or font that needs more room still passes.
    EXPECT_GE(browser.width(), 519);
    EXPECT_GE(browser.height(), 291);
    auto* list = browser.findChild<QTreeWidget*>("listView1");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->headerItem()->text(0), "Instance");
    EXPECT_EQ(list->headerItem()->text(1), "Details");
    auto* ok = browser.findChild<QPushButton*>("buttonOk");
    auto* cancel = browser.findChild<QPushButton*>("buttonCancel");
    ASSERT_TRUE(ok && cancel);
    EXPECT_EQ(ok->text(), "&OK");
    EXPECT_TRUE(ok->isDefault());
    EXPECT_TRUE(ok->autoDefault());
    EXPECT_EQ(cancel->text(), "&Cancel");
    EXPECT_TRUE(cancel->autoDefault());

    // The demo facility's instances, in name order.
    ASSERT_EQ(list->topLevelItemCount(), velk_instance_lookup::instances.size());
    ASSERT_GT(list->topLevelItemCount(), 0);
    const QTreeWidgetItem* first = list->topLevelItem(0);
    EXPECT_EQ(first->text(0), velk_instance_lookup::instances.firstKey());
    EXPECT_EQ(first->text(1), velk_instanceDetails(velk_instance_lookup::instances.first()));
    EXPECT_EQ(browser.selectedInstance(), "") << "no current item yet";
    list->setCurrentItem(list->topLevelItem(1));
    EXPECT_EQ(browser.selectedInstance(), list->topLevelItem(1)->text(0));
    velk_keepScreenshot(&browser, "instanceBrowser");
}

TEST_F(instanceBrowserTest, aDoubleClickAcceptsTheInstance)
{
    set({instance("RTR_A", false, 10, 0), instance("UMD_A", false, 20, 100)});
    velk_config_browser browser;
    auto* list = browser.findChild<QTreeWidget*>("listView1");
    ASSERT_EQ(list->topLevelItemCount(), 2);
    // The row's rectangle is taken inside the callback, once the dialog is on screen and the list
    // has its layout.
    velk_whenShown("velk_config_browser", [list](QWidget*) {
        QTreeWidgetItem* item = list->topLevelItem(1);
        const QRect where = list->visualItemRect(item);
        // The events go to the viewport because an item view takes its mouse input there, and
        // visualItemRect() gives viewport coordinates.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, where.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, where.center());
    });
    EXPECT_EQ(browser.exec(), QDialog::Accepted);
    EXPECT_EQ(browser.selectedInstance(), "UMD_A");
}

TEST_F(instanceBrowserTest, withoutInstancesThereIsNothingToChoose)
{
    set({});
    velk_config_browser browser;
    EXPECT_EQ(browser.findChild<QTreeWidget*>("listView1")->topLevelItemCount(), 0);
    velk_whenShown("velk_config_browser", [](QWidget* shown) {
        shown->findChild<QPushButton*>("buttonOk")->click();
    });
    EXPECT_EQ(browser.exec(), QDialog::Accepted);
    // Accepting without a row gives an empty name, so the return code of exec() alone does not
    // prove that an instance was chosen.
    EXPECT_EQ(browser.selectedInstance(), "");
}

} // namespace
