// Forms drawn in Qt Designer read as panels: the form's widget is the panel,
// the widgets on it its controls, their settings their commands.
#include "panelFile.h"
#include "panelUiFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Parsed from memory by one test and written to disk by another. A line added above the "take"
// widget changes the line number that is checked for it.
const QByteArray form = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <class>router</class>
 <widget class="QWidget" name="router">
  <property name="geometry">
   <rect><x>0</x><y>0</y><width>640</width><height>480</height></rect>
  </property>
  <property name="windowTitle"><string>Router</string></property>
  <widget class="scriptor" name="logic">
   <property name="geometry">
    <rect><x>0</x><y>0</y><width>200</width><height>24</height></rect>
   </property>
   <property name="settings">
    <string notr="true">scriptname=router
instance=RTR_MAIN

</string>
   </property>
  </widget>
  <widget class="QPushButton" name="take">
   <property name="geometry">
    <rect><x>10</x><y>40</y><width>80</width><height>30</height></rect>
   </property>
   <property name="text"><string>Take &amp; go</string></property>
  </widget>
  <widget class="QLabel" name="status">
   <property name="geometry">
    <rect><x>-5</x><y>80</y><width>300</width><height>20</height></rect>
   </property>
   <property name="text"><string/></property>
  </widget>
  <widget class="velk_data_Table" name="grid">
   <property name="geometry">
    <rect><x>0</x><y>100</y><width>640</width><height>380</height></rect>
   </property>
  </widget>
 </widget>
 <resources/>
 <connections/>
</ui>
)";

TEST(designerFormFile, readsThePanelSizeControlsAndTheirCommandsInOrder)
{
    velk_panelDescription panel;
    QString error;
    ASSERT_TRUE(velk_parseDesignerForm(form, &panel, &error)) << error.toStdString();
    EXPECT_EQ(panel.size, QSize(640, 480));
    // The loop below indexes four controls, so another count has to end the test here.
    ASSERT_EQ(panel.controls.size(), 4);

    // QPushButton and QLabel become the panel's own types Button and Label, while other classes
    // keep their names. Each line of settings that isn't blank is one command, and a text property
    // becomes "text=" with &amp; read as &. The empty text of "status" gives no command, and
    // neither does geometry.
    const struct
    {
        const char* type;
        const char* name;
        QRect geometry;
        QStringList commands;
    } expected[] = {
        {"scriptor", "logic", QRect(0, 0, 200, 24), {"scriptname=router", "instance=RTR_MAIN"}},
        {"Button", "take", QRect(10, 40, 80, 30), {"text=Take & go"}},
        {"Label", "status", QRect(-5, 80, 300, 20), {}},
        {"velk_data_Table", "grid", QRect(0, 100, 640, 380), {}},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(panel.controls[i].type, expected[i].type);
        EXPECT_EQ(panel.controls[i].name, expected[i].name);
        EXPECT_EQ(panel.controls[i].geometry, expected[i].geometry);
        EXPECT_EQ(panel.controls[i].commands, expected[i].commands);
    }
    // Counted in the form from its XML declaration, as in a panel file.
    EXPECT_EQ(panel.controls[1].line, 20);
}

TEST(designerFormFile, settingsWrittenWithCarriageReturnsGiveTheSameCommands)
{
    // The carriage returns are written as &#13; because an XML parser turns a literal CR LF into a
    // plain newline. Only the reference brings a CR into the text.
    const QByteArray text = "<ui><widget class=\"QWidget\" name=\"p\">"
                            "<widget class=\"chronicle\" name=\"log\"><property name=\"settings\"><string>"
                            "dbDriver=QSQLITE&#13;\nTable=x=y&#13;\n  &#13;\nVelkDriver=30</string></property></widget>"
                            "</widget></ui>";
    velk_panelDescription panel;
    QString error;
    ASSERT_TRUE(velk_parseDesignerForm(text, &panel, &error)) << error.toStdString();
    ASSERT_EQ(panel.controls.size(), 1);
    // Each command loses the CR at its end, and the line with two spaces and a CR counts as blank.
    // Only the first = separates key from value, so "Table=x=y" stays whole.
    EXPECT_EQ(panel.controls[0].commands, (QStringList{"dbDriver=QSQLITE", "Table=x=y", "VelkDriver=30"}));
}

TEST(designerFormFile, aFormWithoutASizeIsAsLargeAsItsControls)
{
    const QByteArray text = "<ui><widget class=\"QWidget\" name=\"p\">"
                            "<widget class=\"QLabel\" name=\"a\"><property name=\"geometry\"><rect><x>10</x><y>20</y>"
                            "<width>100</width><height>30</height></rect></property></widget>"
                            "<widget class=\"QLabel\" name=\"b\"><property name=\"geometry\"><rect><x>200</x><y>5</y>"
                            "<width>50</width><height>10</height></rect></property></widget>"
                            "</widget></ui>";
    velk_panelDescription panel;
    QString error;
    ASSERT_TRUE(velk_parseDesignerForm(text, &panel, &error)) << error.toStdString();
    // The size runs from 0,0 to the furthest edges. The width comes from "b", 200 + 50 = 250
    // against 10 + 100 = 110, and the height from "a", 20 + 30 = 50 against 5 + 10 = 15.
    EXPECT_EQ(panel.size, QSize(250, 50));
}

TEST(designerFormFile, saysWhatIsWrongWithAFormItCannotPlace)
{
    // A layout is refused because it leaves its widgets without a geometry, and a widget inside
    // another because a panel has only one level of controls. The last case has its mistake in the
    // form's own geometry, which follows the same number rules as a control's. The newlines in the
    // texts set the line each message must name.
    const struct
    {
        const char* text;
        const char* error;
    } cases[] = {
        {"<panel width=\"1\" height=\"1\"/>", "the root element is <panel>, not <ui>"},
        {"<ui version=\"4.0\"><class>x</class></ui>", "the form has no <widget>"},
        {"<ui>\n<widget class=\"QWidget\" name=\"p\">\n<layout class=\"QVBoxLayout\"/></widget></ui>",
         "the form has a layout at line 3; a panel places each control by its geometry"},
        {"<ui><widget class=\"QWidget\" name=\"p\">\n<widget class=\"QFrame\" name=\"frame\">"
         "<widget class=\"QLabel\" name=\"inner\"/></widget></widget></ui>",
         "<widget> \"frame\" at line 2 holds widgets of its own; a panel's controls lie directly on it"},
        {"<ui><widget class=\"QWidget\" name=\"p\">\n<widget name=\"nameless\"/></widget></ui>",
         "<widget> \"nameless\" at line 2 has no class"},
        {"<ui><widget class=\"QWidget\" name=\"p\">\n<widget class=\"QLabel\" name=\"a\"><property name=\"geometry\">"
         "<rect><x>1</x><y>1</y><width>-4</width><height>2</height></rect></property></widget></widget></ui>",
         "<widget> \"a\" at line 2: width \"-4\" is not a valid size"},
        {"<ui><widget class=\"QWidget\" name=\"p\"><property name=\"geometry\">"
         "<rect><x>zero</x></rect></property></widget></ui>",
         "<widget> \"p\" at line 1: x \"zero\" is not a valid number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        velk_panelDescription panel;
        QString error;
        EXPECT_FALSE(velk_parseDesignerForm(c.text, &panel, &error));
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(panel.controls.isEmpty());
    }
    // Text that ends inside a tag is tested apart from the table, since the column and the wording
    // after it are the XML parser's own. Only the start of the message is compared.
    velk_panelDescription panel;
    QString error;
    EXPECT_FALSE(velk_parseDesignerForm("<ui><widget", &panel, &error));
    EXPECT_TRUE(error.startsWith("XML error at line 1, column ")) << error.toStdString();
}

TEST(designerFormFile, aPanelPathEndingInUiIsReadAsAForm)
{
    QTemporaryDir dir;
    // The extension is recognised in either case.
    for (const char* name : {"router.ui", "ROUTER.UI"}) {
        const QString file = dir.filePath(name);
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(form);
        // Closing writes out the buffered text before the file is read below.
        out.close();
        EXPECT_TRUE(velk_isDesignerForm(file));
        // An absolute path to a form comes back unchanged, with no .velk_ui added.
        EXPECT_EQ(velk_panelFilePath(file), file);
        velk_panelDescription panel;
        QString error;
        // The reader for panel files is called here, so it must itself pick the form parser from
        // the file's name. The XML panel parser would refuse the <ui> root.
        ASSERT_TRUE(velk_readPanelFile(file, &panel, &error)) << error.toStdString();
        EXPECT_EQ(panel.controls.size(), 4);
    }
    // Only the name decides, so these files need not exist. "router.velk_ui" ends in "ui" too, but
    // without a dot before it, so a test for the bare letters would be wrong.
    EXPECT_FALSE(velk_isDesignerForm("router.velk_ui"));
    EXPECT_FALSE(velk_isDesignerForm("build"));
}

} // namespace
