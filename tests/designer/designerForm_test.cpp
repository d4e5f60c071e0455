// Forms drawn in Qt Designer: one .ui file read through QUiLoader with the
// Designer plug-in, as a program built on the form reads it, and through the
// panel runtime, as the panel host opens it; both give the same controls with
// the settings the file holds. The demo's router panel as a form against the
// same panel as a panel file.
#include "PanelCore.h"
#include "designerPlugin.h"
#include "panelFile.h"
#include "velk_plugin_loader.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QUiLoader>
#include <memory>

namespace {

// What the form's controls hold, each in the very text "return=all" gives.
struct formControl
{
    const char* name;
    const char* type;
    QRect geometry;
    const char* settings;
};

// The texts are compared letter by letter, so they list the keys in the order the controls answer
// with, empty ones included. The database paths start from the panels folder. The last control's
// Slave.Field.Add names the label "where", which formText() adds to the form.
const formControl formControls[] = {
    {"logic", "scriptor", QRect(0, 0, 300, 120), "scriptname=instance_info\ninstance=RTR_MAIN\nmode=execute\n"},
    {"log", "chronicle", QRect(310, 0, 400, 200),
     "dbEnable=true\ndbDriver=QSQLITE\nDatabase=../data/demo_log.sqlite\nHost=\nUser=\nPassword=\n"
     "dbEnable_reserve=false\ndbDriver_reserve=\nDatabase_reserve=\nHost_reserve=\nUser_reserve=\nPassword_reserve=\n"
     "VelkDriver=30\nwidth.device=120\n"},
    {"grid", "velk_data_Table", QRect(0, 210, 300, 150),
     "dbDriver=QSQLITE\nDatabase=../data/demo_log.sqlite\nHost=\nUser=\nPassword=\nTable=devices\nReadOnly=false\n"},
    {"record", "velk_data_form", QRect(310, 210, 240, 44),
     "dbDriver=QSQLITE\nDatabase=../data/demo_log.sqlite\nHost=\nUser=\nPassword=\nTable=devices\n"
     "Slave.Field.Add=location,where\n"},
};

QByteArray escaped(const QString& text)
{
    // Keeps a text intact inside the XML: a filter such as rack > 2 would be written as rack &gt;
    // 2 and read back as it was.
    return text.toHtmlEscaped().toUtf8();
}

QByteArray rectXml(const QRect& r)
{
    // The markers are filled in the order x, y, width, height: QRect(310, 0, 400, 200) gives x
    // 310, y 0, width 400 and height 200.
    return QStringLiteral("<property name=\"geometry\"><rect><x>%1</x><y>%2</y><width>%3</width><height>%4</height>"
                          "</rect></property>\n")
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height())
        .toUtf8();
}

// The form as Designer writes it: the four controls and a label the form
// control fills.
QByteArray formText()
{
    // The outer widget's size of 720 by 400 and its name "panel" are what the tests expect of the
    // loaded form.
    QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ui version=\"4.0\">\n <class>panel</class>\n"
                      " <widget class=\"QWidget\" name=\"panel\">\n"
        + rectXml(QRect(0, 0, 720, 400));
    // The controls are written from the same table the tests compare with, so a new entry there is
    // put on the form and checked without further changes.
    for (const formControl& c : formControls) {
        text += QByteArray("  <widget class=\"") + c.type + "\" name=\"" + c.name + "\">\n" + rectXml(c.geometry)
            + "<property name=\"settings\"><string>" + escaped(QString::fromUtf8(c.settings))
            + "</string></property>\n  </widget>\n";
    }
    // The label stands after the control that names it in its settings. Its ampersand is written
    // as an entity here and has to come back as a plain one.
    text += "  <widget class=\"QLabel\" name=\"where\">\n" + rectXml(QRect(560, 210, 150, 24))
        + "<property name=\"text\"><string>Location &amp; rack</string></property>\n  </widget>\n";
    text += " </widget>\n <resources/>\n <connections/>\n</ui>\n";
    return text;
}

class designerForm : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The old folder is noted before the change, so that TearDown can go back to it and later
        // tests start where this one did.
        previousFolder = QDir::currentPath();
        QDir::setCurrent(panelsFolder());
        // The plug-ins, as the host loads them.
        velk_plugin_loader::loadFolder(qEnvironmentVariable("VELK_PLUGIN_PATH"));
        ASSERT_TRUE(dir.isValid());
        file = dir.filePath("panel.ui");
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // The file is closed, and its buffer written out, when SetUp ends and the QFile goes; the
        // tests open it by name after that.
        out.write(formText());
    }
    void TearDown() override { QDir::setCurrent(previousFolder); }

    QString previousFolder;
    QTemporaryDir dir;
    QString file;
};

TEST_F(designerForm, loadsThroughQUiLoaderWithThePlugin)
{
    QUiLoader loader;
    // Drops the loader's default plug-in folders, so the controls can come from the build's own
    // plug-in folder and no installed copy can stand in for it.
    loader.clearPluginPaths();
    loader.addPluginPath(QStringLiteral(VELK_DESIGNER_DIR));
    for (const char* key : {"scriptor", "chronicle", "velk_data_Table", "velk_data_form"})
        EXPECT_TRUE(loader.availableWidgets().contains(key)) << key;

    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    // Loaded without a parent, so the test owns the form, and its controls go with it.
    std::unique_ptr<QWidget> form(loader.load(&in));
    ASSERT_TRUE(form) << loader.errorString().toStdString();
    EXPECT_EQ(form->size(), QSize(720, 400));
    for (const formControl& c : formControls) {
        SCOPED_TRACE(c.name);
        auto* control = form->findChild<QWidget*>(c.name);
        ASSERT_TRUE(control);
        // findChild goes by the name and accepts any QWidget, so the class is checked apart: a
        // plain widget of the same name must not pass.
        EXPECT_STREQ(control->metaObject()->className(), c.type);
        EXPECT_EQ(control->geometry(), c.geometry);
        // The settings are read through the property and through the caption command, since
        // Designer uses the first and a panel the second.
        EXPECT_EQ(control->property("settings").toString(), c.settings);
        EXPECT_EQ(captionReply(control, "return=all"), c.settings);
    }
    EXPECT_EQ(form->findChild<QLabel*>("where")->text(), "Location & rack");
}

TEST_F(designerForm, opensAsAPanelWithTheControlsMadeByTheFactories)
{
    PanelCore core;
    // The panel is declared after the core and is therefore destroyed before it.
    std::unique_ptr<QWidget> panel(core.create(file, nullptr, nullptr, nullptr, true, true, 1.0, 1.0, false, false));
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->size(), QSize(720, 400));
    EXPECT_EQ(panel->objectName(), "panel");
    // Four controls and the label make five; the panel itself is not counted. The cast keeps the
    // comparison between signed numbers.
    ASSERT_EQ(core.widgetList().size(), int(std::size(formControls)) + 1);
    for (const formControl& c : formControls) {
        SCOPED_TRACE(c.name);
        auto* control = panel->findChild<QWidget*>(c.name);
        ASSERT_TRUE(control);
        EXPECT_STREQ(control->metaObject()->className(), c.type);
        EXPECT_EQ(control->geometry(), c.geometry);
        EXPECT_EQ(captionReply(control, "return=all"), c.settings);
        EXPECT_EQ(control->property("settings").toString(), c.settings);
    }
    QWidget* label = panel->findChild<QWidget*>("where");
    ASSERT_TRUE(label);
    // A label answers with its key in front, unlike text() on the QLabel, which gives the bare
    // text.
    EXPECT_EQ(captionReply(label, "return=text"), "text=Location & rack");
}

// Every control of a panel, in creation order: its type, name, place and
// what it answers ("return=all", or its text for a label).
QStringList describePanel(const QString& path)
{
    PanelCore core;
    std::unique_ptr<QWidget> panel(core.create(path, nullptr, nullptr, nullptr, true, true, 1.0, 1.0, false, false));
    // ASSERT_TRUE cannot be used in a function that returns a value, so the failure is recorded
    // here and the empty list is returned below.
    EXPECT_TRUE(panel) << path.toStdString();
    if (!panel)
        return {};
    QStringList lines{QStringLiteral("panel %1x%2").arg(panel->width()).arg(panel->height())};
    for (QWidget* control : core.widgetList()) {
        const QRect g = control->geometry();
        QString answer = captionReply(control, "return=all");
        // A reply equal to the command means that the control did not answer it, as with a label;
        // it is then asked for its text instead.
        if (answer == "return=all")
            answer = captionReply(control, "return=text");
        // A line reads like "velk_data_Table grid 0,210 300x150: " followed by the answer. The
        // answer is put in last, so a percent sign with a digit in it cannot be taken for a
        // marker.
        lines.append(QStringLiteral("%1 %2 %3,%4 %5x%6: %7")
                         .arg(QString::fromLatin1(control->metaObject()->className()), control->objectName())
                         .arg(g.x())
                         .arg(g.y())
                         .arg(g.width())
                         .arg(g.height())
                         .arg(answer));
    }
    return lines;
}

TEST_F(designerForm, theDemoPanelDrawnInDesignerHoldsWhatItsPanelFileHolds)
{
    const QStringList fromFile = describePanel("demo/demo.velk_ui");
    // Two panels that failed to open would both give an empty list and compare equal; this stops
    // the test before that.
    ASSERT_GT(fromFile.size(), 10);
    // The space at the end closes the name, so a control whose name merely begins with "log" is
    // not counted.
    for (const char* type : {"scriptor logic ", "chronicle log ", "velk_data_Table devices ", "velk_data_form deviceForm "})
        EXPECT_EQ(fromFile.filter(QLatin1String(type)).size(), 1) << type;
    // The lists are compared line by line, so the order of creation has to agree too, not just the
    // set of controls.
    EXPECT_EQ(describePanel("demo/demo.ui"), fromFile);
}

} // namespace
