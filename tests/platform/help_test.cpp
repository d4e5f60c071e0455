/*
 * Checks the help functions from the reference string to the window on screen: how a .chm
 * reference turns into an HTML page path, whether the shipped pages and their links exist, when a
 * help button is enabled, and how the viewer is shown and reused. Most tests read the facility
 * that CC_ROOT and CC_SYSTEM name when the program starts, so they need its help pages on disk.
 * The button test swaps in a temporary facility instead, where it can create and remove a page
 * itself.
 */
#include "velk_help.h"
#include "velk_helpViewer.h"

#include "facilityTree.h"
#include "velk_modalDriver.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBrowser>
#include <gtest/gtest.h>

namespace {

TEST(help, compiledHelpReferencesNameHtmlPages)
{
    struct row
    {
        const char* name;
        const char* reference;
        const char* page;
    };
    // The extension is dropped and the rest becomes a folder. The part after "::" is the page in
    // that folder, with or without a leading slash, and index.html stands in when there is no such
    // part: "/h/Tools.CHM" becomes "/h/Tools/index.html". A reference that is already a page
    // passes through unchanged.
    const row rows[] = {
        {"default topic", "/h/designer/scriptor.chm", "/h/designer/scriptor/index.html"},
        {"a topic", "/h/designer/chronicle.chm::/docs/velk_data_form.html", "/h/designer/chronicle/docs/velk_data_form.html"},
        {"a topic without its slash", "/h/chronicle.chm::docs/x.html", "/h/chronicle/docs/x.html"},
        {"letter case of the extension", "/h/Tools.CHM", "/h/Tools/index.html"},
        {"backslashes", "\\h\\designer\\scriptor.chm", "/h/designer/scriptor/index.html"},
        {"a page itself", "/panels/tally/tally.html", "/panels/tally/tally.html"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(velk_helpPage(QString::fromLatin1(r.reference)), QString::fromLatin1(r.page));
    }
}

TEST(help, theDesignersHelpLiesInTheFacility)
{
    EXPECT_EQ(velk_designerHelpFolder(),
              qEnvironmentVariable("CC_ROOT") + "/" + qEnvironmentVariable("CC_SYSTEM") + "/windows/lib/qt_plugins/designer");
}

// Every control of both libraries has its page, and every link of a page leads to a page.
TEST(help, everyControlsPageIsShippedAndItsLinksLeadSomewhere)
{
    const QString folder = velk_designerHelpFolder();
    const QStringList references{
        folder + "/scriptor.chm",
        folder + "/chronicle.chm",
        folder + "/chronicle.chm::/docs/chronicle.html",
        folder + "/chronicle.chm::/docs/velk_data_table.html",
        folder + "/chronicle.chm::/docs/velk_data_form.html",
    };
    // The first group stops at a quote or a "#", so href="a.html#top" yields "a.html". A link
    // within the same page, such as href="#top", does not match, since the group needs at least
    // one character.
    const QRegularExpression link(QStringLiteral("href=\"([^\"#]+)(#[^\"]*)?\""));
    for (const QString& reference : references) {
        SCOPED_TRACE(reference.toStdString());
        ASSERT_TRUE(velk_helpExists(reference));
        QFile page(velk_helpPage(reference));
        ASSERT_TRUE(page.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(page.readAll());
        EXPECT_TRUE(text.contains("<title>"));
        for (auto it = link.globalMatch(text); it.hasNext();) {
            const QString target = it.next().captured(1);
            if (target.startsWith("http"))
                continue;
            // Link targets are relative to the folder of the page that holds them, not to the help
            // folder.
            EXPECT_TRUE(QFileInfo::exists(QFileInfo(page).dir().filePath(target))) << target.toStdString();
        }
    }
}

TEST(help, aButtonIsEnabledExactlyWhenItsPageExists)
{
    // Must come before the first call of velk_designerHelpFolder, whose result follows the
    // environment. The new facility holds just an empty config folder, so the page is missing at
    // first.
    facilityTree facility;
    QPushButton button;
    const QString reference = velk_designerHelpFolder() + "/scriptor.chm";
    velk_enableHelpButton(&button, reference);
    EXPECT_FALSE(button.isEnabled());
    EXPECT_FALSE(velk_showHelp(&button, reference));

    QDir().mkpath(velk_designerHelpFolder() + "/scriptor");
    QFile page(velk_helpPage(reference));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<html><head><title>Script</title></head><body>Scripts</body></html>");
    page.close();
    // The button is set at the moment of the call, so the test calls again after each change on
    // disk.
    velk_enableHelpButton(&button, reference);
    EXPECT_TRUE(button.isEnabled());

    QFile::remove(page.fileName());
    velk_enableHelpButton(&button, reference);
    EXPECT_FALSE(button.isEnabled());
    EXPECT_FALSE(velk_helpExists(QString()));
}

TEST(help, theViewerBelongsToTheAskingWindowAndIsReused)
{
    QDialog owner;
    auto* button = new QPushButton(&owner);
    const QString folder = velk_designerHelpFolder();
    ASSERT_TRUE(velk_showHelp(button, folder + "/chronicle.chm::/docs/velk_data_table.html"));
    auto* viewer = owner.findChild<velk_helpViewer*>();
    ASSERT_TRUE(viewer);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_TRUE(viewer->isWindow());
    EXPECT_EQ(viewer->windowTitle(), "Help - The database table control (velk_data_Table)");
    auto* text = viewer->findChild<QTextBrowser*>("helpText");
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->toPlainText().contains("ReadOnly=true|false"));
    velk_keepScreenshot(viewer, "helpViewer_velk_data_table");

    // This time the window itself asks rather than the button in it. Both requests end at the same
    // viewer, which changes its page and title.
    ASSERT_TRUE(velk_showHelp(&owner, folder + "/chronicle.chm::/docs/velk_data_form.html"));
    EXPECT_EQ(owner.findChildren<velk_helpViewer*>().size(), 1);
    EXPECT_EQ(viewer->windowTitle(), "Help - The database form control (velk_data_form)");

    // A link to another page is followed in the viewer, and Back returns.
    text->setSource(QUrl(QStringLiteral("chronicle.html")));
    EXPECT_EQ(viewer->windowTitle(), "Help - The log control (chronicle)");
    auto* back = viewer->findChild<QPushButton*>("buttonBack");
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isEnabled());
    back->click();
    EXPECT_EQ(viewer->windowTitle(), "Help - The database form control (velk_data_form)");
}

} // namespace
