/*
 * Drives the dialog that edits a script control as a user would: it fills in fields, clicks
 * buttons and reads back texts, enabled states and debug output. Widgets are reached by object
 * name through child(), so renaming one breaks these tests. A window that waits for an answer has
 * its answer registered with velk_whenShown before the click or call that opens it, as nothing
 * after that line runs until the window closes. Tests that need files write them through a
 * scriptTree, and desktopRecorder catches the file links the editor would hand to the desktop.
 */
#include "velk_script_loader_editBaseImpl.h"

#include "scriptTree.h"
#include "velk_cachedData.h"
#include "velk_debugCapture.h"
#include "velk_help.h"
#include "velk_helpViewer.h"
#include "velk_modalDriver.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Stands in for the desktop: notes what it was asked to open.
class desktopRecorder : public QObject
{
    Q_OBJECT

public:
    // Qt finds the handler by the slot's name at run time, so "open" must match the slot below,
    // and the class needs Q_OBJECT and the moc include at the end.
    desktopRecorder() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    // Without this Qt would keep a pointer to a destroyed object and use it for the next file
    // link.
    ~desktopRecorder() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    // Local paths in the order in which they were asked for.
    QStringList opened;

public slots:
    void open(const QUrl& url) { opened.append(url.toLocalFile()); }
};

// What a message box said, once it has been closed.
struct messageSeen
{
    QString title;
    QString text;
    // Stays NoIcon if no box appears, so a check for a particular icon then fails.
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Call this before the step that opens the box. It only registers the answer, so `seen` must live
// until the box has closed; the screenshot name is copied into the lambda.
void answerNextMessage(messageSeen* seen, const QString& screenshot = QString())
{
    velk_whenShown("QMessageBox", [seen, screenshot](QWidget* shown) {
        auto* box = static_cast<QMessageBox*>(shown);
        seen->title = box->windowTitle();
        seen->text = box->text();
        seen->icon = box->icon();
        // Has to come before accept(), while the box is still on the screen.
        if (!screenshot.isEmpty())
            velk_keepScreenshot(box, screenshot);
        box->accept();
    });
}

// A wrong name or type is recorded as a failure and gives a null pointer. ASSERT_TRUE cannot be
// used here, since it returns without a value.
template <class Widget>
Widget* child(QWidget* dialog, const char* name)
{
    auto* widget = dialog->findChild<Widget*>(QLatin1String(name));
    EXPECT_TRUE(widget) << name;
    return widget;
}

TEST(scriptEditor, showsItsWidgetsByNameWithTheirTexts)
{
    velk_script_loader_editBaseImpl editor(nullptr, QString());
    EXPECT_EQ(editor.windowTitle(), "VELK Lua Control");
    EXPECT_TRUE(editor.isSizeGripEnabled());
    EXPECT_GE(editor.width(), 518);
    EXPECT_GE(editor.height(), 514);

    // The class is the least a widget must be, as inherits() also accepts derived classes. An
    // empty text stands both for a widget whose text is empty and for the table, which has none.
    const struct
    {
        const char* name;
        const char* className;
        const char* text;
    } widgets[] = {
        {"textLabel1_2", "QLabel", "ID"},
        {"id", "QLineEdit", ""},
        {"textLabel1", "QLabel", "Script path"},
        {"scriptPath", "QLineEdit", ""},
        {"velk_script_browse", "QPushButton", "Browse"},
        {"open_directory", "QPushButton", ""},
        {"open_visual_studio", "QPushButton", ""},
        {"textLabel1_3", "QLabel", "<p>Use path to directory that contains the Lua.</p>"},
        {"textLabel1_4", "QLabel", "Instance"},
        {"instance", "QLineEdit", ""},
        {"velk_instance_browse", "QPushButton", "Browse"},
        {"textLabel1_4_2", "QLabel", "Group"},
        {"group", "QLineEdit", ""},
        {"textLabel_stretch", "QLabel", "Stretch"},
        {"checkBox_scale", "QCheckBox", ""},
        {"textLabel_stretchFont", "QLabel", "Stretch Font"},
        {"checkBox_scaleFont", "QCheckBox", ""},
        {"table1", "QTableWidget", ""},
        {"button_help_script", "QPushButton", "Help (script)"},
        {"button_help", "QPushButton", "Help (host)"},
        {"buttonOk", "QPushButton", "&OK"},
        {"buttonCancel", "QPushButton", "&Cancel"},
    };
    for (const auto& w : widgets) {
        SCOPED_TRACE(w.name);
        QWidget* widget = editor.findChild<QWidget*>(QLatin1String(w.name));
        ASSERT_TRUE(widget);
        EXPECT_TRUE(widget->inherits(w.className));
        // Stays a null string for the table, which none of the casts below matches; Qt compares a
        // null string as equal to an empty one.
        QString text;
        if (auto* label = qobject_cast<QLabel*>(widget))
            text = label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            text = button->text();
        else if (auto* line = qobject_cast<QLineEdit*>(widget))
            text = line->text();
        EXPECT_EQ(text, QString::fromLatin1(w.text));
    }

    EXPECT_EQ(child<QLabel>(&editor, "textLabel1_3")->textFormat(), Qt::RichText);
    for (const char* name : {"open_directory", "open_visual_studio"}) {
        SCOPED_TRACE(name);
        auto* button = child<QPushButton>(&editor, name);
        EXPECT_EQ(button->width(), 30);
        EXPECT_FALSE(button->icon().isNull());
    }
    // The sizes tell which picture each button carries. value(0) gives an invalid size for an icon
    // without pixmaps, where an index would be out of range.
    EXPECT_EQ(child<QPushButton>(&editor, "open_directory")->icon().availableSizes().value(0), QSize(15, 13));
    EXPECT_EQ(child<QPushButton>(&editor, "open_visual_studio")->icon().availableSizes().value(0), QSize(118, 112));

    auto* table = child<QTableWidget>(&editor, "table1");
    EXPECT_EQ(table->columnCount(), 2);
    EXPECT_EQ(table->rowCount(), 0);
    EXPECT_EQ(table->horizontalHeaderItem(0)->text(), "Parameter");
    EXPECT_EQ(table->horizontalHeaderItem(1)->text(), "Value");
    EXPECT_EQ(table->whatsThis(), "<p>This is a list of parameter / value pairs as supplied by the script itself.</p>\n\n\n"
                                  "<p>If loading a new DLL, you may need to quit this dialog and re-open it in order to "
                                  "see the settings.</p>");

    // One text serves as both the tooltip and the "What's This?" help of the path field, so a
    // change has to be made to both.
    const QString pathHelp = "<p>The root of \"absolute\" paths is always the panels directory "
                             "(i.e. %CC_ROOT%\\%CC_SYSTEM%\\panels)</p>e.g. all the following are valid\n\n<ul>\n\n"
                             "<li>/myPanel\n\n<li>/myPanel/myPanel.dll\n\n<li>../myPanel\n\n<li>../myPanel\\myPanel.dll"
                             "\n\n<li>myComponent\n\n<li>myComponent\\myComponent.dll\n\n</ul>";
    EXPECT_EQ(child<QLineEdit>(&editor, "scriptPath")->toolTip(), pathHelp);
    EXPECT_EQ(child<QLineEdit>(&editor, "scriptPath")->whatsThis(), pathHelp);
    const QString helpScript = "This is enabled if there is a CHM file in the same directory as the DLL";
    EXPECT_EQ(child<QPushButton>(&editor, "button_help_script")->toolTip(), helpScript);
    EXPECT_EQ(child<QPushButton>(&editor, "button_help_script")->whatsThis(), helpScript);
    // Both shortcuts follow from the ampersand in the button's text: "&OK" gives Alt+O and
    // "&Cancel" gives Alt+C.
    EXPECT_EQ(child<QPushButton>(&editor, "buttonOk")->shortcut(), QKeySequence("Alt+O"));
    EXPECT_EQ(child<QPushButton>(&editor, "buttonCancel")->shortcut(), QKeySequence("Alt+C"));
}

TEST(scriptEditor, tabsThroughItsFieldsInItsOwnOrder)
{
    velk_script_loader_editBaseImpl editor(nullptr, QString());
    // Names only the widgets whose order counts; others in the focus chain, such as the check
    // boxes and help buttons, are passed over.
    const QStringList order{"id", "velk_instance_browse", "group", "instance", "table1", "buttonOk",
                            "buttonCancel", "scriptPath", "velk_script_browse", "open_visual_studio", "open_directory"};
    QStringList seen;
    QWidget* start = child<QWidget>(&editor, "id");
    QWidget* w = start;
    // The focus chain is a ring, so the walk ends when it is back at its start. The condition
    // stands at the end because it would already be false before the first step.
    do {
        if (order.contains(w->objectName()) && !seen.contains(w->objectName()))
            seen.append(w->objectName());
        w = w->nextInFocusChain();
    } while (w != start);
    EXPECT_EQ(seen, order);
}

TEST(scriptEditor, stretchFontCanOnlyBeSetWhileStretchIs)
{
    velk_script_loader_editBaseImpl editor(nullptr, QString());
    auto* stretch = child<QCheckBox>(&editor, "checkBox_scale");
    auto* font = child<QCheckBox>(&editor, "checkBox_scaleFont");
    // click() goes the way of a user's click and does nothing on a disabled button, so the click
    // on the font box below counts only because Stretch was switched on first.
    stretch->click();
    EXPECT_TRUE(font->isEnabled());
    font->click();
    stretch->click();
    EXPECT_FALSE(font->isEnabled());
    EXPECT_TRUE(font->isChecked()) << "unchecking Stretch keeps the font's check mark";
}

TEST(scriptEditor, theScriptPathDecidesWhichButtonsCanBeUsed)
{
    scriptTree tree;
    tree.write("panels/full/full.lua", "");
    tree.write("panels/full/full.html", "<html><title>Full</title></html>");
    tree.write("panels/bare/readme.txt", "");
    // The capitals in the extension check that a script is recognised whatever the case of its
    // name.
    tree.write("panels/x/local/local.LUA", "");
    // `path` is the folder given to the editor's constructor and `text` what is typed into the
    // field. A text that starts with a slash is looked up from the panels folder, so "/full" is
    // panels/full; "local" is looked up below the path, here panels/x/local.
    const struct
    {
        const char* name;
        const char* text;
        const char* path;
        bool help, lua, folder;
    } rows[] = {
        {"a folder with a script and its help", "/full", "", true, true, true},
        {"a folder without a script", "/bare", "", false, false, true},
        {"no such folder", "/missing", "", false, false, false},
        {"below the path, a script in capitals", "local", "x", false, true, true},
    };
    velk_debugCapture debug;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        velk_script_loader_editBaseImpl editor(nullptr, row.path);
        // Drops what the constructor wrote, so that the message looked for must come from
        // setText().
        debug.clear();
        child<QLineEdit>(&editor, "scriptPath")->setText(row.text);
        EXPECT_TRUE(debug.contains("velk_script_loader_editBaseImpl::scriptTextChanged()"));
        EXPECT_EQ(child<QPushButton>(&editor, "button_help_script")->isEnabled(), row.help);
        EXPECT_EQ(child<QPushButton>(&editor, "open_visual_studio")->isEnabled(), row.lua);
        EXPECT_EQ(child<QPushButton>(&editor, "open_directory")->isEnabled(), row.folder);
    }
}

TEST(scriptEditor, resolvesTheScriptFolderAndSaysHow)
{
    scriptTree tree;
    velk_debugCapture debug;
    velk_script_loader_editBaseImpl editor(nullptr, "x");
    // A single backslash in the field; it counts as a leading slash, so the constructor's "x"
    // plays no part and the result has forward slashes.
    child<QLineEdit>(&editor, "scriptPath")->setText("\\studio");
    EXPECT_EQ(editor.resolvePath(), tree.panels() + "/studio");
    EXPECT_TRUE(debug.contains("starts with /" + tree.panels() + "/studio"));
    // Without a leading slash the text is put behind the constructor's path, and the result stays
    // relative.
    child<QLineEdit>(&editor, "scriptPath")->setText("studio");
    EXPECT_EQ(editor.resolvePath(), "x/studio");
    EXPECT_TRUE(debug.contains("starts with x - x/studio"));
}

TEST(scriptEditor, opensTheFolderAndTheScriptOnTheDesktop)
{
    scriptTree tree;
    tree.write("panels/tally/Tally.lua", "");
    desktopRecorder desktop;
    velk_debugCapture debug;
    velk_script_loader_editBaseImpl editor(nullptr, QString());

    // Called directly while the field is still empty; both must return without opening anything,
    // or the list checked below would start with extra entries.
    editor.openDirectory();
    editor.openLuaFile();
    EXPECT_TRUE(desktop.opened.isEmpty()) << "an empty script path opens nothing";

    child<QLineEdit>(&editor, "scriptPath")->setText("/tally");
    child<QPushButton>(&editor, "open_directory")->click();
    child<QPushButton>(&editor, "open_visual_studio")->click();
    // The folder is tally and the file Tally.lua: the link has the name as it is on disk, while
    // the debug line below has the one formed from the folder. The extra parentheses keep the
    // macro from splitting the list at its comma.
    EXPECT_EQ(desktop.opened, (QStringList{tree.panels() + "/tally", tree.panels() + "/tally/Tally.lua"}));
    EXPECT_TRUE(debug.contains("velk_script_loader_editBaseImpl::openDirectory()"));
    EXPECT_TRUE(debug.contains(tree.panels() + "/tally"));
    EXPECT_TRUE(debug.contains("velk_script_loader_editBaseImpl::openLuaFile() Path:" + tree.panels()
                               + "/tally Name:tally.lua"));
}

TEST(scriptEditor, saysSoWhenTheFolderHoldsNoScriptOrHelp)
{
    scriptTree tree;
    // Makes the folder exist without a script or a help page, so that the message is about the
    // missing file and not about the folder.
    tree.write("panels/bare/readme.txt", "");
    desktopRecorder desktop;
    velk_script_loader_editBaseImpl editor(nullptr, QString());
    child<QLineEdit>(&editor, "scriptPath")->setText("/bare");

    messageSeen lua;
    answerNextMessage(&lua, "scriptEditor_noLuaFile");
    // Called directly because the button is disabled for such a folder, and a click on it would do
    // nothing.
    editor.openLuaFile();
    EXPECT_EQ(lua.title, "No project file found");
    EXPECT_EQ(lua.text, "A Lua File does not exist in this directory.\n" + tree.panels() + "/bare");
    EXPECT_EQ(lua.icon, QMessageBox::Information);

    // A second record, with its answer registered again, because each registration here serves one
    // box.
    messageSeen help;
    answerNextMessage(&help);
    editor.helpScript();
    EXPECT_EQ(help.title, "No project file found");
    EXPECT_EQ(help.text, "A Visual Studio project does not exist in this directory.\n" + tree.panels() + "/bare");
    EXPECT_TRUE(desktop.opened.isEmpty());
}

TEST(scriptEditor, showsTheScriptsOwnHelpPage)
{
    scriptTree tree;
    // The page's title matters: the viewer shows it in its own window title, after "Help - ".
    tree.write("panels/tally/tally.html", "<html><head><title>Tally lights</title></head><body>Tally</body></html>");
    velk_script_loader_editBaseImpl editor(nullptr, QString());
    child<QLineEdit>(&editor, "scriptPath")->setText("/tally");
    ASSERT_TRUE(child<QPushButton>(&editor, "button_help_script")->isEnabled());
    child<QPushButton>(&editor, "button_help_script")->click();
    // The viewer does not hold up the click, so it is looked for afterwards among the editor's
    // children.
    auto* viewer = editor.findChild<velk_helpViewer*>();
    ASSERT_TRUE(viewer);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_EQ(viewer->windowTitle(), "Help - Tally lights");
}

TEST(scriptEditor, showsTheControlsHelpPage)
{
    // No scriptTree here, so the help page is the one the facility itself provides.
    velk_script_loader_editBaseImpl editor(nullptr, QString());
    auto* button = child<QPushButton>(&editor, "button_help");
    ASSERT_TRUE(button->isEnabled()) << "the facility ships the page";
    button->click();
    auto* viewer = editor.findChild<velk_helpViewer*>();
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->windowTitle(), "Help - The script control (scriptor)");
    // Reads the text as shown, which proves that the page was loaded and not just its title.
    EXPECT_TRUE(viewer->findChild<QTextBrowser*>("helpText")->toPlainText().contains("routerCrosspoint"));
    velk_keepScreenshot(viewer, "helpViewer_scriptor");
}

TEST(scriptEditor, withoutItsHelpPageTheHelpButtonIsOffAndTheHelpSaysWhatItTried)
{
    // Puts a root without that help page in place; the path in the message below starts with
    // tree.root().
    scriptTree tree;
    velk_script_loader_editBaseImpl editor(nullptr, QString());
    EXPECT_FALSE(child<QPushButton>(&editor, "button_help")->isEnabled());
    messageSeen seen;
    answerNextMessage(&seen, "scriptEditor_noHelp");
    // Called directly, as the button has just been found disabled and a click would not reach
    // help().
    editor.help();
    EXPECT_EQ(seen.title, "Ooops");
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_EQ(seen.text, "Can't open help file\n\nThis needs to be alongside the executable with the same name but "
                         ".chm extention\n\nI tried to open:\n"
                             + tree.root() + "/windows/lib/qt_plugins/designer/scriptor/index.html");
}

TEST(scriptEditor, takesTheInstanceChosenInTheInstanceBrowser)
{
    // Loads the list of instances that the browser offers; the assertion makes a missing entry
    // fail here and not inside the browser.
    velk_instance_lookup::reload();
    ASSERT_TRUE(velk_instance_lookup::instances.contains("RTR_STUDIO_A"));
    velk_script_loader_editBaseImpl editor(nullptr, QString());
    auto* instance = child<QLineEdit>(&editor, "instance");
    // A value other than the one to be chosen, so that the field must really change.
    instance->setText("old");

    velk_whenShown("velk_config_browser", [](QWidget* browser) {
        auto* list = browser->findChild<QTreeWidget*>("listView1");
        list->setCurrentItem(list->findItems("RTR_STUDIO_A", Qt::MatchExactly).value(0));
        // Closes the browser, which lets the click that opened it return.
        browser->findChild<QPushButton*>("buttonOk")->click();
    });
    child<QPushButton>(&editor, "velk_instance_browse")->click();
    EXPECT_EQ(instance->text(), "RTR_STUDIO_A");

    velk_whenShown("velk_config_browser", [](QWidget* browser) {
        browser->findChild<QPushButton*>("buttonCancel")->click();
    });
    child<QPushButton>(&editor, "velk_instance_browse")->click();
    // The field held this value before the second browser opened, so Cancel must not write
    // anything, not even an empty text.
    EXPECT_EQ(instance->text(), "RTR_STUDIO_A") << "Cancel keeps the field";
}

// The browsers open on what the editor holds, and OK at once keeps it.
TEST(scriptEditor, theBrowsersPreselectTheEditorsValuesAndOkAtOnceKeepsThem)
{
    velk_instance_lookup::reload();
    ASSERT_TRUE(velk_instance_lookup::instances.contains("RTR_STUDIO_A"));
    velk_script_loader_editBaseImpl editor(nullptr, "a");
    auto* instance = child<QLineEdit>(&editor, "instance");
    auto* path = child<QLineEdit>(&editor, "scriptPath");

    // One value the list contains and one it does not. For the second no row may be selected, and
    // OK must still leave the text as it was.
    for (const QString& held : {QString("RTR_STUDIO_A"), QString("NOT_LISTED")}) {
        instance->setText(held);
        // Tells a browser that never opened from one that opened with nothing selected, which
        // gives an empty string.
        QString shownSelected = "<not shown>";
        velk_whenShown("velk_config_browser", [&shownSelected](QWidget* browser) {
            auto* list = browser->findChild<QTreeWidget*>("listView1");
            // A list that gains the focus can make a row current without selecting it. That must
            // not count as a choice, so the selection is read here and not the current item.
            list->setFocus();
            const QList<QTreeWidgetItem*> selected = list->selectedItems();
            shownSelected = selected.isEmpty() ? QString() : selected.first()->text(0);
            browser->findChild<QPushButton*>("buttonOk")->click();
        });
        child<QPushButton>(&editor, "velk_instance_browse")->click();
        EXPECT_EQ(shownSelected, held == "NOT_LISTED" ? QString() : held);
        EXPECT_EQ(instance->text(), held);
    }

    scriptTree tree;
    tree.write("panels/a/b/b.lua", "# The b panel");
    // A second script in the same folder, so that the browser has to pick the one named after the
    // folder.
    tree.write("panels/a/b/another.lua", "# Another one");
    tree.write("panels/a/c/c.lua", "# The c panel");
    // The editor was made with "a", so "b" means panels/a/b and the row expected is "/a/b/b.lua".
    // With an empty field nothing may be selected.
    for (const QString& held : {QString("c"), QString("b"), QString()}) {
        path->setText(held);
        QString shownSelected = "<not shown>";
        velk_whenShown("browseScriptsDialog", [&shownSelected](QWidget* browser) {
            auto* list = browser->findChild<QTreeWidget*>("listView1");
            const QList<QTreeWidgetItem*> selected = list->selectedItems();
            // Column 1 holds the script's path, the text compared after the browser has closed.
            shownSelected = selected.isEmpty() ? QString() : selected.first()->text(1);
            browser->findChild<QPushButton*>("buttonOk")->click();
        });
        child<QPushButton>(&editor, "velk_script_browse")->click();
        EXPECT_EQ(shownSelected, held.isEmpty() ? QString() : "/a/" + held + "/" + held + ".lua");
        EXPECT_EQ(path->text(), held) << "OK at once keeps the script path";
    }
}

TEST(scriptEditor, takesTheFolderOfTheScriptChosenInTheScriptBrowser)
{
    scriptTree tree;
    tree.write("panels/a/b/b.lua", "# The b panel");
    velk_script_loader_editBaseImpl editor(nullptr, "a");
    auto* path = child<QLineEdit>(&editor, "scriptPath");
    // The field is still empty, so the button is off; that it is on at the end must come from the
    // path the browser filled in.
    ASSERT_FALSE(child<QPushButton>(&editor, "open_visual_studio")->isEnabled());

    velk_whenShown("browseScriptsDialog", [](QWidget* browser) {
        auto* list = browser->findChild<QTreeWidget*>("listView1");
        // The tree holds a single script, so the first row is the one wanted.
        list->setCurrentItem(list->topLevelItem(0));
        browser->findChild<QPushButton*>("buttonOk")->click();
    });
    child<QPushButton>(&editor, "velk_script_browse")->click();
    // Only the folder is taken, and relative to the editor's own path: /a/b/b.lua seen from "a"
    // becomes "b".
    EXPECT_EQ(path->text(), "b");
    EXPECT_TRUE(child<QPushButton>(&editor, "open_visual_studio")->isEnabled()) << "the new path was looked at";
}

TEST(scriptEditor, pictureOfAFilledEditor)
{
    velk_script_loader_editBaseImpl editor(nullptr, QString());
    child<QLineEdit>(&editor, "id")->setText("logic");
    child<QLineEdit>(&editor, "scriptPath")->setText("router_logic");
    child<QLineEdit>(&editor, "instance")->setText("RTR_STUDIO_A");
    child<QLineEdit>(&editor, "group")->setText("studio");
    child<QCheckBox>(&editor, "checkBox_scale")->click();
    // Applies to the names in column 0 alone; the values in column 1 stay editable, as the flags
    // checked at the end show.
    editor.setParameterNamesReadOnly(true);
    editor.appendParameter("destination", "2");
    editor.appendParameter("mode", "auto");
    // Shown without waiting, so the test goes on and can take the picture of the open window.
    editor.show();
    velk_keepScreenshot(&editor, "scriptEditor");
    auto* table = child<QTableWidget>(&editor, "table1");
    EXPECT_FALSE(table->item(0, 0)->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(table->item(0, 1)->flags() & Qt::ItemIsEditable);
}

} // namespace

#include "scriptEditor_test.moc"
