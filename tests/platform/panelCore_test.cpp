/*
 * Builds panels from files written into a temporary facility and checks the widgets that come out:
 * names, order, geometry, fonts, parents and the debug lines for bad input. The usual path is
 * writePanel, then PanelCore::create, then widgetList for the placed controls, and reply to ask a
 * control for its text. Later tests place single controls with createWidget and send commands
 * straight to velk_client_runtime, the class of the built panels. The fixture swaps CC_ROOT and
 * CC_SYSTEM for each test, and relative panel names are looked up below them.
 */
#include "PanelCore.h"

#include "velk_captionTarget.h"
#include "velk_client_runtime.h"
#include "velk_debugCapture.h"
#include "panelControlMark.h"
#include "velk_textCases.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A facility of its own whose panels folder the tests write into.
class panelCoreTest : public ::testing::Test
{
protected:
    // A fatal failure in here keeps the test body from running, so no test works on a facility
    // that could not be set up. The old values are read before they are overwritten.
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        m_oldRoot = qgetenv("CC_ROOT");
        m_oldSystem = qgetenv("CC_SYSTEM");
        qputenv("CC_ROOT", m_root.path().toLocal8Bit());
        qputenv("CC_SYSTEM", "site");
        ASSERT_TRUE(QDir().mkpath(panels()));
    }
    void TearDown() override
    {
        qputenv("CC_ROOT", m_oldRoot);
        qputenv("CC_SYSTEM", m_oldSystem);
    }

    QString panels() const { return m_root.path() + "/site/panels"; }

    // The relative name may contain folders, which are created as needed. The full path comes back
    // so that a test can pass it to create or look for it in a message.
    QString writePanel(const QString& relative, const QByteArray& text)
    {
        const QString file = panels() + "/" + relative;
        QDir().mkpath(QFileInfo(file).path());
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text);
        return file;
    }

    // The control answers by rewriting the string it is sent, so the query goes out as a copy and
    // the copy is the answer.
    static QString reply(QWidget* control, const QString& query)
    {
        QString text = query;
        velk_sendCaption(control, text);
        return text;
    }

    // Removed with the fixture object, which is after TearDown has put the environment back.
    QTemporaryDir m_root;
    QByteArray m_oldRoot, m_oldSystem;
};

// The sizes are chosen for the tests below: the odd 81 by 31 of "cancel" shows how halves are
// rounded when scaling, and "take" has an invalid command between two valid ones to show that
// reading goes on after it.
const QByteArray routerPanel = R"(<panel width="300" height="200">
  <control type="Label" name="title" x="10" y="5" width="200" height="20">
    <command>text=Router</command>
  </control>
  <control type="Button" name="take" x="10" y="40" width="80" height="30">
    <command>text=Take</command>
    <command>not a command</command>
    <command>text=Take now</command>
  </control>
  <control type="Button" name="cancel" x="100" y="40" width="81" height="31"/>
</panel>
)";

TEST_F(panelCoreTest, buildsAPanelFromAFileWithItsControlsInOrder)
{
    const QString file = writePanel("router/router.velk_ui", routerPanel);
    PanelCore core;
    // Without a parent widget the caller owns the panel, and the controls go with it as its
    // children.
    std::unique_ptr<QWidget> panel(core.create(file, nullptr, nullptr, nullptr, true, true, 1.0, 1.0, false, false));
    ASSERT_TRUE(panel);
    EXPECT_STREQ(panel->metaObject()->className(), "velk_client_runtime");
    EXPECT_EQ(panel->objectName(), "router");
    EXPECT_EQ(panel->size(), QSize(300, 200));

    const QWidgetList controls = core.widgetList();
    ASSERT_EQ(controls.size(), 3);
    EXPECT_EQ(controls[0]->objectName(), "title");
    EXPECT_EQ(controls[1]->objectName(), "take");
    EXPECT_EQ(controls[2]->objectName(), "cancel");
    EXPECT_EQ(controls[1]->parentWidget(), panel.get());
    EXPECT_EQ(controls[1]->geometry(), QRect(10, 40, 80, 30));
    EXPECT_EQ(static_cast<velk_client_runtime*>(panel.get())->widgetList(), controls);

    // Commands arrive in file order; the unknown one in between is ignored.
    EXPECT_EQ(reply(controls[0], "return=text"), "text=Router");
    // Had reading stopped at the invalid command, the answer would still be "text=Take".
    EXPECT_EQ(reply(controls[1], "return=text"), "text=Take now");
    EXPECT_EQ(reply(controls[2], "return=text"), "text=");
}

// Each text in a panel file of its own, as a control's name and its label
// text: the last file is Latin-1 throughout.
TEST_F(panelCoreTest, namesAndTextsOfAPanelFileArriveWhole)
{
    int n = 0;
    for (const velk_textCase& t : velk_textCases) {
        SCOPED_TRACE(t.name);
        // The bytes go into the file as they are, without an XML declaration, so the reader has to
        // find the encoding from the content alone.
        const QString file = writePanel(QStringLiteral("text%1.velk_ui").arg(++n),
                                        "<panel width=\"100\" height=\"20\"><control type=\"Label\" name=\"" + t.bytes
                                            + "\" x=\"0\" y=\"0\" width=\"100\" height=\"20\"><command>text=" + t.bytes
                                            + "</command></control></panel>");
        PanelCore core;
        std::unique_ptr<QWidget> panel(core.create(file, nullptr, nullptr, nullptr, true, true, 1.0, 1.0, false, false));
        ASSERT_TRUE(panel);
        ASSERT_EQ(core.widgetList().size(), 1);
        EXPECT_EQ(core.widgetList()[0]->objectName(), t.text);
        EXPECT_EQ(reply(core.widgetList()[0], "return=text"), QStringLiteral("text=") + t.text);
    }
}

// The declaration names the encoding; one that names UTF-8 wrongly does not
// make an old Latin-1 file unreadable.
TEST_F(panelCoreTest, aPanelFileIsReadInTheEncodingItDeclares)
{
    // The literals are split before the "d" because a hex escape takes in every hex digit that
    // follows, and "\xfcd" would be one character too large for a byte. A lone FC byte is not
    // valid UTF-8, so the second row can only give the right letter if the text is read as Latin-1
    // in spite of its declaration.
    struct Case { const char* name; QByteArray declaration; QByteArray text; };
    const Case cases[] = {
        {"Latin-1 declared", R"(<?xml version="1.0" encoding="ISO-8859-1"?>)", "S\xfc" "d"},
        {"UTF-8 declared, Latin-1 written", R"(<?xml version="1.0" encoding="UTF-8"?>)", "S\xfc" "d"},
        {"UTF-8 declared", R"(<?xml version="1.0" encoding="UTF-8"?>)", "S\xc3\xbc" "d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = writePanel(QStringLiteral("declared.velk_ui"),
                                        c.declaration + R"(<panel width="10" height="10"><control type="Label" name="l" x="0" y="0" width="10" height="10"><command>text=)"
                                            + c.text + "</command></control></panel>");
        PanelCore core;
        std::unique_ptr<QWidget> panel(core.create(file, nullptr, nullptr, nullptr, true, true, 1.0, 1.0, false, false));
        ASSERT_TRUE(panel);
        EXPECT_EQ(reply(core.widgetList().value(0), "return=text"), QStringLiteral("text=S\u00fcd"));
    }
}

TEST_F(panelCoreTest, takesAFolderARelativeNameAndAScriptParent)
{
    const QString file = writePanel("router/router.velk_ui", routerPanel);
    QWidget owner;
    // Three ways to the same file: the full path of a folder, a folder name below the panels
    // folder, and a file name below it. For a folder, the file inside that bears the folder's name
    // is taken, so "router" leads to router/router.velk_ui.
    for (const QString& path : {panels() + "/router", QString("router"), QString("router/router.velk_ui")}) {
        PanelCore core;
        QWidget* panel = core.create(path, nullptr, &owner, nullptr, true, true, 1.0, 1.0, false, false);
        ASSERT_TRUE(panel) << path.toStdString();
        EXPECT_EQ(panel->parent(), &owner);
        EXPECT_FALSE(panel->isWindow()) << "a script's panel lies on the script control";
        EXPECT_EQ(panel->pos(), QPoint(0, 0));
        EXPECT_EQ(core.widgetList().size(), 3);
        // Deleted by hand so that the owner does not gather a panel from each round.
        delete panel;
    }
    PanelCore core;
    // The first flag is false here, which makes the panel a window although it keeps its parent.
    // The pointer is declared after the owner and so deletes the panel first; the owner then has
    // no child left to delete a second time.
    std::unique_ptr<QWidget> window(core.create("router", nullptr, &owner, nullptr, false, true, 1.0, 1.0, false, false));
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isWindow()) << "outside its parent a panel is a window of its own";
    EXPECT_EQ(window->parent(), &owner);
}

TEST_F(panelCoreTest, scalesPanelAndControlGeometry)
{
    const QString file = writePanel("router.velk_ui", routerPanel);
    PanelCore core;
    // Horizontal values are doubled and vertical ones halved, so the panel of 300 by 200 becomes
    // 600 by 100, and "take" at 10, 40 with 80 by 30 becomes 20, 20 with 160 by 15.
    std::unique_ptr<QWidget> panel(core.create("router", nullptr, nullptr, nullptr, true, true, 2.0, 0.5, false, true));
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->size(), QSize(600, 100));
    EXPECT_EQ(core.widgetList()[1]->geometry(), QRect(20, 20, 160, 15));
    // The height of 31 scales to 15.5 and is rounded up to 16, not cut off.
    EXPECT_EQ(core.widgetList()[2]->geometry(), QRect(200, 20, 162, 16));
    velk_client_runtime other;
    // An unscaled label gives the font size to compare with, so the test does not depend on the
    // platform's default font. The label belongs to "other" and outlives the temporary PanelCore.
    const QFont plain = PanelCore().createWidget("Label", &other, "plain", 0, 0, 1, 1)->font();
    ASSERT_GT(plain.pointSizeF(), 0);
    EXPECT_DOUBLE_EQ(core.widgetList()[0]->font().pointSizeF(), plain.pointSizeF() * 0.5);
}

TEST_F(panelCoreTest, controlsFollowThePanelSizeWhenScaledWithTheCanvas)
{
    writePanel("router.velk_ui", routerPanel);
    for (bool withCanvas : {false, true}) {
        PanelCore core;
        std::unique_ptr<QWidget> panel(core.create("router", nullptr, nullptr, nullptr, true, true, 1.0, 1.0, withCanvas, true));
        ASSERT_TRUE(panel);
        panel->show();
        // Taken before the resize, since the font may change with it.
        const qreal pointSize = core.widgetList()[1]->font().pointSizeF();
        panel->resize(600, 100);
        // Delivers events that the resize has posted, as no event loop runs in the test.
        QCoreApplication::sendPostedEvents();
        // Going from 300 by 200 to 600 by 100 means factors of 2 and 0.5, the same as in the
        // scaling test, so the same rectangle is expected. Without the canvas flag both geometry
        // and font stay as built.
        EXPECT_EQ(core.widgetList()[1]->geometry(), withCanvas ? QRect(20, 20, 160, 15) : QRect(10, 40, 80, 30));
        EXPECT_DOUBLE_EQ(core.widgetList()[1]->font().pointSizeF(), withCanvas ? pointSize * 0.5 : pointSize);
    }
}

// A control far outside what a widget holds is placed at the limit, also
// when scaled, with the canvas, and when a script asks for it.
TEST_F(panelCoreTest, placesControlsBeyondTheWidgetLimitsAtTheLimit)
{
    const int most = QWIDGETSIZE_MAX;
    // The values sit at the ends of the int range. For "far" even the sum of x and width,
    // 2147483000 + 2000, no longer fits an int, so any arithmetic on the raw numbers would
    // overflow. "near" shows that an ordinary control beside it is left alone.
    writePanel("far.velk_ui", R"(<panel width="2147483647" height="100">
  <control type="Label" name="far" x="2147483000" y="-2147483648" width="2000" height="2147483647"/>
  <control type="Button" name="near" x="10" y="20" width="30" height="40"/>
</panel>
)");
    // Position and size are limited one by one, after scaling. With a factor of 1000 the width of
    // 2000 becomes 2000000, which is still below the limit of 16777215 and stays, while x, y and
    // height are cut to it. The sign is kept, so y ends at the negative limit.
    const struct
    {
        const char* name;
        double scale;
        bool withCanvas;
        QRect far;
        QRect near;
    } cases[] = {
        {"as written", 1.0, false, QRect(most, -most, 2000, most), QRect(10, 20, 30, 40)},
        {"scaled up", 1000.0, false, QRect(most, -most, 2000000, most), QRect(10000, 20000, 30000, 40000)},
        {"with the canvas", 1.0, true, QRect(most, -most, 2000, most), QRect(10, 20, 30, 40)},
    };
    for (const auto& c : cases) {
        PanelCore core;
        std::unique_ptr<QWidget> panel(
            core.create("far", nullptr, nullptr, nullptr, true, true, c.scale, c.scale, c.withCanvas, false));
        ASSERT_TRUE(panel) << c.name;
        ASSERT_EQ(core.widgetList().size(), 2) << c.name;
        EXPECT_EQ(core.widgetList()[0]->geometry(), c.far) << c.name;
        EXPECT_EQ(core.widgetList()[1]->geometry(), c.near) << c.name;
        EXPECT_LE(panel->width(), most) << c.name;
        if (c.withCanvas) {
            panel->resize(most, most); // a ratio of about 7800 to the built width is not
            panel->resize(1, 1);       // rounding anything beyond the limit either
            QCoreApplication::sendPostedEvents();
            EXPECT_LE(core.widgetList()[0]->geometry().width(), most) << c.name;
        }
    }

    velk_client_runtime parent;
    PanelCore core;
    // The lowest int is written as a subtraction because 2147483648 does not fit an int, and its
    // negation would have a wider type.
    QWidget* label = core.createWidget("Label", &parent, "edge", 2147483647, -2147483647 - 1, 2147483647, 5);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->geometry(), QRect(most, -most, most, 5));
}

TEST_F(panelCoreTest, aMissingOrMalformedPanelGivesNullAndOneLine)
{
    writePanel("broken.velk_ui", R"(<panel width="10" height="ten"/>)");
    writePanel("wrongroot/wrongroot.velk_ui", R"(<ui/>)");
    // The four rows fail at different steps: finding the file, reading an attribute, checking the
    // root element, and an empty path, where the message has no path to quote. "absent" is
    // reported without an extension, since neither a folder nor a file of that name was found.
    const struct
    {
        QString path;
        QString line;
    } cases[] = {
        {"absent", "PanelCore: cannot build panel \"" + panels() + "/absent\": no such file"},
        {"broken", "PanelCore: cannot build panel \"" + panels() + "/broken.velk_ui\": <panel>: height \"ten\" is not a valid size"},
        {"wrongroot", "PanelCore: cannot build panel \"" + panels()
                          + "/wrongroot/wrongroot.velk_ui\": the root element is <ui>, not <panel>"},
        {"", "PanelCore: cannot build panel: no panel path given"},
    };
    for (const auto& c : cases) {
        // Set up before create so that it catches the message. Comparing the whole list also fails
        // the test if a second line is written.
        velk_debugCapture debug;
        PanelCore core;
        EXPECT_EQ(core.create(c.path, nullptr, nullptr, nullptr, true, true, 1.0, 1.0, false, false), nullptr);
        EXPECT_EQ(debug.lines(), QStringList{c.line});
        EXPECT_TRUE(core.widgetList().isEmpty());
    }
}

TEST_F(panelCoreTest, skipsAnUnknownControlTypeWithOneLine)
{
    // The type and name contain "%1" and "%2" on purpose: they must reach the message unchanged
    // and not be taken for places to fill in. The Dial element stands on the third line of the
    // text, which is the line the message gives.
    const QString file = writePanel("odd.velk_ui", R"(<panel width="100" height="100">
  <control type="Label" name="first" x="0" y="0" width="10" height="10"/>
  <control type="Dial%2" name="dial%1" x="0" y="0" width="10" height="10">
    <command>text=never</command>
  </control>
  <control type="Button" name="last" x="0" y="0" width="10" height="10"><command>text=Last</command></control>
</panel>
)");
    velk_debugCapture debug;
    PanelCore core;
    std::unique_ptr<QWidget> panel(core.create(file, nullptr, nullptr, nullptr, true, true, 1.0, 1.0, false, false));
    ASSERT_TRUE(panel);
    EXPECT_EQ(debug.lines(),
              QStringList{"PanelCore: \"" + file + "\": unknown control type \"Dial%2\" of \"dial%1\" at line 3, skipped"});
    // Skipping drops the unknown control together with its command, and the controls after it are
    // still built.
    ASSERT_EQ(core.widgetList().size(), 2);
    EXPECT_EQ(core.widgetList()[1]->objectName(), "last");
    EXPECT_EQ(reply(core.widgetList()[1], "return=text"), "text=Last");
}

TEST_F(panelCoreTest, createWidgetMakesOneNamedControlOrNothing)
{
    velk_client_runtime panel;
    PanelCore core;
    QWidget* button = core.createWidget("Button", &panel, "go", 5, 6, 70, 25);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->objectName(), "go");
    EXPECT_EQ(button->parentWidget(), &panel);
    EXPECT_EQ(button->geometry(), QRect(5, 6, 70, 25));
    EXPECT_EQ(reply(button, "return=text"), "text=");

    // A control without a name gets its type and a number. The first label is "Label1" even though
    // the panel already holds a button.
    QWidget* first = core.createWidget("Label", &panel, "", 0, 0, 10, 10);
    QWidget* second = core.createWidget("Label", &panel, "", 0, 0, 10, 10);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->objectName(), "Label1");
    EXPECT_EQ(second->objectName(), "Label2");
    EXPECT_EQ(panel.widgetList(), (QWidgetList{button, first, second}));
    // Qt moves a raised widget to the end of its parent's child list, so widgetList must not
    // simply follow that order.
    button->raise(); // reorders the children, not the controls
    EXPECT_EQ(panel.widgetList(), (QWidgetList{button, first, second}));

    velk_debugCapture debug;
    EXPECT_EQ(core.createWidget("Dial", &panel, "dial", 0, 0, 10, 10), nullptr);
    EXPECT_EQ(debug.lines(), QStringList{"PanelCore: unknown control type \"Dial\""});
    EXPECT_EQ(panel.widgetList().size(), 3);
}

TEST(velk_client_runtime, aCaptionWithoutEqualsSetsTheTitle)
{
    velk_client_runtime panel(nullptr, "main", {});
    EXPECT_EQ(panel.objectName(), "main");
    EXPECT_STREQ(panel.metaObject()->className(), "velk_client_runtime");
    QString title = "Studio A";
    EXPECT_TRUE(velk_sendCaption(&panel, title));
    EXPECT_EQ(panel.windowTitle(), "Studio A");
    // An equals sign marks a command, so this one must not end up as the title, even though the
    // panel does not act on it.
    QString command = "text=ignored";
    panel.setCaption(command);
    EXPECT_EQ(panel.windowTitle(), "Studio A");
    EXPECT_EQ(command, "text=ignored");

    // Widgets that PanelCore did not place are not controls.
    QWidget stranger(&panel);
    EXPECT_TRUE(panel.widgetList().isEmpty());
}

// Writes down every command it is sent.
class commandRecorder : public QWidget, public velk_captionTarget
{
    Q_OBJECT
    Q_INTERFACES(velk_captionTarget)

public:
    // The mark is what makes the panel count this widget as a control, in place of being created
    // by PanelCore.
    commandRecorder(QWidget* parent, QStringList* seen) : QWidget(parent), m_seen(seen) { velk_markControl(this); }
    // The name is read when a command arrives, so the tests set it before sending any.
    void setCaption(QString& command) override { m_seen->append(objectName() + ": " + command); }

private:
    QStringList* m_seen;
};

TEST(velk_client_runtime, passesItsInstanceOnToEveryControl)
{
    velk_client_runtime panel(nullptr, "adjust", {});
    QStringList seen;
    auto* first = new commandRecorder(&panel, &seen);
    first->setObjectName("first");
    auto* second = new commandRecorder(&panel, &seen);
    second->setObjectName("second");
    QWidget stranger(&panel);

    // Two of the five texts are passed on, those that begin with "instance=", including the one
    // with an empty value. "instanceX=1" shows that the name must match in full, and "instance"
    // without an equals sign is no command. The controls are reached in the order they were
    // created, and the string comes back unchanged.
    for (const char* text : {"instance=RTR_MAIN", "instance=", "instanceX=1", "text=x", "instance"}) {
        QString command = text;
        panel.setCaption(command);
        EXPECT_EQ(command, text);
    }
    EXPECT_EQ(seen, (QStringList{"first: instance=RTR_MAIN", "second: instance=RTR_MAIN", "first: instance=",
                                 "second: instance="}));
}

} // namespace

#include "panelCore_test.moc"
