// The log control's caption commands, queries and "return=all", as a host
// sends and reads them.
#include "chronicleFixture.h"
#include "PanelCore.h"
#include "velk_plugin_loader.h"

#include <QFile>
#include <QHeaderView>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QXmlStreamWriter>

namespace {

// The twelve lines that "return=all" answers even when no setting differs from its default: both
// connections enabled and the other ten values empty. The last line also ends in a newline, so the
// reset test can append the settings that survive straight after this text.
const QString databaseDefaults = "dbEnable=true\ndbDriver=\nDatabase=\nHost=\nUser=\nPassword=\n"
                                 "dbEnable_reserve=true\ndbDriver_reserve=\nDatabase_reserve=\nHost_reserve=\n"
                                 "User_reserve=\nPassword_reserve=\n";

// The control is constructed directly here, without the fixture's make(). A control from make()
// reports dbEnable=false, as AllSettingsInTheirOrder shows, so it could not prove that a new
// control starts with both connections enabled. The test also pins the split in "return=all": the
// database lines are always answered, the other settings only once they differ from their
// defaults.
TEST_F(chronicleTest, NewControlAnswersOnlyTheDatabaseLines)
{
    // Has to exist before the control, because the message looked for below is written while the
    // control is being constructed.
    velk_debugCapture debug;
    chronicle c(nullptr, "log", {});
    EXPECT_EQ(send(&c, "return=all"), databaseDefaults);
    EXPECT_EQ(c.objectName(), "log");
    EXPECT_EQ(columnTitles(&c), QStringList({"Date & Time", "Group", "Device", "Process", "State", "Level", "Text"}));
    // Six widths for seven columns: the last column, Text, stretches to fill the view, so its
    // width depends on the size of the widget and is not compared.
    const int widths[] = {200, 100, 100, 100, 50, 100};
    for (int column = 0; column < 6; ++column)
        EXPECT_EQ(c.columnWidth(column), widths[column]) << column;
    EXPECT_EQ(c.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(c.verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_TRUE(c.header()->stretchLastSection());
    EXPECT_FALSE(c.header()->sectionsClickable());
    EXPECT_FALSE(c.header()->sectionsMovable());
    EXPECT_TRUE(c.header()->isSortIndicatorShown());
    // Construction does not load anything itself; it starts a 100 ms timer. That is why the list
    // is still empty a few lines further down although the connection is enabled.
    EXPECT_TRUE(chronicleProbe::reloadTimer(c)->isActive()) << "the first load is scheduled";
    EXPECT_EQ(chronicleProbe::reloadTimer(c)->interval(), 100);
    EXPECT_EQ(c.topLevelItemCount(), 0);
    // The connection name is generated, so the test reads it back and builds the expected message
    // from it. Beyond that only the prefix "Database" is fixed.
    const QString name = chronicleProbe::connection(c).connectionName();
    EXPECT_TRUE(debug.contains("dbConnection::dbConnection() created db: " + name));
    EXPECT_TRUE(name.startsWith("Database"));
    // Cancels the scheduled load, so nothing tries to query the default connection should events
    // be processed before the control is gone.
    chronicleProbe::reloadTimer(c)->stop();
}

// Asks for one key at a time. Unlike "return=all", a single query answers its key even when the
// value is still the default, for example MaxShow=500.
TEST_F(chronicleTest, SingleQueriesAnswerTheDefaults)
{
    chronicle* c = make();
    // Both connections are switched on first, because make() hands out a control with its main
    // database off, and the table lists the values a new control has.
    send(c, "dbEnable=true");
    send(c, "dbEnable_reserve=true");
    // Each row holds the key sent after "return=" and the complete answer. An empty second string
    // means that nothing is answered, which differs from a known key with an empty value:
    // "dbDriver" gives "dbDriver=", while "SortAscending" gives no text at all, although
    // "return=all" can report it.
    const char* const answers[][2] = {
        {"dbEnable", "dbEnable=true"},
        {"dbEnable_reserve", "dbEnable_reserve=true"},
        {"dbDriver", "dbDriver="},
        {"Password_reserve", "Password_reserve="},
        {"stylesheet.style", "stylesheet.style="},
        {"stylesheet.states", "stylesheet.states="},
        {"Slave.Navigate", "Slave.Navigate="},
        {"Slave.Form.Device", "Slave.Form.Device="},
        {"PrintPdf", "PrintPdf="},
        {"ShowDateTime", "ShowDateTime=true"},
        {"ShowMsec", "ShowMsec=false"},
        {"ShowGroup", "ShowGroup=true"},
        {"ShowDevice", "ShowDevice=true"},
        {"ShowLocation", "ShowLocation=false"},
        {"ShowProcess", "ShowProcess=true"},
        {"ShowState", "ShowState=true"},
        {"ShowLevel", "ShowLevel=true"},
        {"ShowText", "ShowText=true"},
        {"notify.pressed", "notify.pressed=true"},
        {"notify.changed", "notify.changed=true"},
        {"ShowIfNoGroup", "ShowIfNoGroup=false"},
        {"ShowSingleInstance", "ShowSingleInstance=false"},
        {"VelkDriver", "VelkDriver="},
        {"MaxShow", "MaxShow=500"},
        {"Filter.Level.All", "Filter.Level.All=true"},
        {"Filter.Date.DaysBack", "Filter.Date.DaysBack=0"},
        {"LineHeight.Minimum", "LineHeight.Minimum=0"},
        {"width.dateTime", "width.dateTime=200"},
        {"width.group", "width.group=100"},
        {"width.device", "width.device=100"},
        {"width.location", "width.location=100"},
        {"width.process", "width.process=100"},
        {"width.state", "width.state=50"},
        {"width.level", "width.level=100"},
        {"scrollMode", "scrollMode=Auto"},
        {"scrollBarMode", "scrollBarMode=Auto"},
        // No query of their own, or nothing to answer.
        {"SortAscending", ""},
        {"OrderBy", ""},
        {"font", ""},
        {"colour.info.text", ""},
        {"Filter.NoSuchKey", ""},
        {"Log.All", ""},
        {"Log.Device", ""},
        {"width.text", ""},
        {"nonsense", ""},
        {"", ""},
    };
    for (const auto& row : answers) {
        SCOPED_TRACE(row[0]);
        EXPECT_EQ(send(c, QStringLiteral("return=") + row[0]), QString(row[1]));
    }
}

// Each row sends one command, asks for one key and checks whether a reload was scheduled. Rows for
// malformed keys ask for the key that might have been changed by mistake: "maxshow=7" is followed
// by a query for MaxShow, which must still answer 500.
TEST_F(chronicleTest, CommandsSetWhatTheQueriesAnswer)
{
    struct Case
    {
        const char* name;
        const char* command;
        // The key to ask for, not always the key of the command. "stylesheet=dark" has no sub-key,
        // so the row asks for stylesheet.style and expects it to be empty.
        const char* query;
        const char* answer;
        // Whether the command must start the reload timer. Settings that change which entries are
        // listed or how the columns are laid out do so; styles, slaves, notifications, scrolling
        // and the PDF file do not, and neither does a command whose key is not recognised.
        bool reloads;
    };
    // The rules behind the less obvious rows: a flag is on only for the exact text "true", so
    // "TRUE", "no", an empty value and no value at all turn it off. A value is everything after
    // the first equals sign, so "log=1.pdf" survives whole. MaxShow reads leading digits and is
    // held between 1 and 2000: 5000 gives 2000, -5 gives 1, "many" counts as 0 and gives 1,
    // "42abc" gives 42. An unknown scroll mode falls back to Auto.
    const Case cases[] = {
        {"main enabled", "dbEnable=true", "dbEnable", "dbEnable=true", true},
        {"enabled only by true", "dbEnable=TRUE", "dbEnable", "dbEnable=false", true},
        {"driver", "dbDriver=QSQLITE", "dbDriver", "dbDriver=QSQLITE", true},
        {"database", "Database=/var/log/velk.sqlite", "Database", "Database=/var/log/velk.sqlite", true},
        {"host with port", "Host=db1:3306", "Host", "Host=db1:3306", true},
        {"user", "User=operator", "User", "User=operator", true},
        {"password", "Password=s3cret=x", "Password", "Password=s3cret=x", true},
        {"reserve enabled", "dbEnable_reserve=true", "dbEnable_reserve", "dbEnable_reserve=true", true},
        {"reserve driver", "dbDriver_reserve=QMARIADB", "dbDriver_reserve", "dbDriver_reserve=QMARIADB", true},
        {"reserve database", "Database_reserve=log", "Database_reserve", "Database_reserve=log", true},
        {"reserve host", "Host_reserve=db2", "Host_reserve", "Host_reserve=db2", true},
        {"reserve user", "User_reserve=ops", "User_reserve", "User_reserve=ops", true},
        {"reserve password", "Password_reserve=pw", "Password_reserve", "Password_reserve=pw", true},
        {"UTF-8 text", "Database=Студия.sqlite", "Database", "Database=Студия.sqlite", true},
        {"style", "stylesheet.style=dark", "stylesheet.style", "stylesheet.style=dark", false},
        {"states style", "stylesheet.states=alarm", "stylesheet.states", "stylesheet.states=alarm", false},
        {"style without sub-key", "stylesheet=dark", "stylesheet.style", "stylesheet.style=", false},
        {"style with two sub-keys", "stylesheet.style.x=dark", "stylesheet.style", "stylesheet.style=", false},
        {"show date", "ShowDateTime=false", "ShowDateTime", "ShowDateTime=false", true},
        {"milliseconds only by true", "ShowMsec=TRUE", "ShowMsec", "ShowMsec=false", true},
        {"milliseconds", "ShowMsec=true", "ShowMsec", "ShowMsec=true", true},
        {"group without value", "ShowGroup", "ShowGroup", "ShowGroup=false", true},
        {"device", "ShowDevice=false", "ShowDevice", "ShowDevice=false", true},
        {"location", "ShowLocation=true", "ShowLocation", "ShowLocation=true", true},
        {"process", "ShowProcess=", "ShowProcess", "ShowProcess=false", true},
        {"state", "ShowState=no", "ShowState", "ShowState=false", true},
        {"level", "ShowLevel=false", "ShowLevel", "ShowLevel=false", true},
        {"text", "ShowText=false", "ShowText", "ShowText=false", true},
        {"notify pressed", "notify.pressed=false", "notify.pressed", "notify.pressed=false", false},
        {"notify changed", "notify.changed=false", "notify.changed", "notify.changed=false", false},
        {"notify without sub-key", "notify=false", "notify.pressed", "notify.pressed=true", false},
        {"no group rows", "ShowIfNoGroup=true", "ShowIfNoGroup", "ShowIfNoGroup=true", true},
        {"single instance", "ShowSingleInstance=true", "ShowSingleInstance", "ShowSingleInstance=true", true},
        {"drivers", "VelkDriver=12,abc,7", "VelkDriver", "VelkDriver=12,abc,7", false},
        {"max shown", "MaxShow=2000", "MaxShow", "MaxShow=2000", true},
        {"max shown above 2000", "MaxShow=5000", "MaxShow", "MaxShow=2000", true},
        {"max shown 0", "MaxShow=0", "MaxShow", "MaxShow=1", true},
        {"max shown negative", "MaxShow=-5", "MaxShow", "MaxShow=1", true},
        {"max shown not a number", "MaxShow=many", "MaxShow", "MaxShow=1", true},
        {"max shown like atoi", "MaxShow=42abc", "MaxShow", "MaxShow=42", true},
        {"filter", "Filter.Devices.set=A; B", "Filter.Devices", "Filter.Devices=A; B", true},
        {"navigation slave", "Slave.Navigate=nav", "Slave.Navigate", "Slave.Navigate=nav", false},
        {"form slave", "Slave.Form.Device=form", "Slave.Form.Device", "Slave.Form.Device=form", false},
        {"slave without sub-key", "Slave=nav", "Slave.Navigate", "Slave.Navigate=", false},
        {"slave unknown sub-key", "Slave.Form=form", "Slave.Form.Device", "Slave.Form.Device=", false},
        {"PDF file", "PrintPdf=/srv/print/log.pdf", "PrintPdf", "PrintPdf=/srv/print/log.pdf", false},
        {"PDF file as UTF-8", "PrintPdf=/srv/Студия/log=1.pdf", "PrintPdf", "PrintPdf=/srv/Студия/log=1.pdf", false},
        {"PDF file emptied", "PrintPdf=", "PrintPdf", "PrintPdf=", false},
        {"PDF key in the wrong case", "printpdf=/tmp/x.pdf", "PrintPdf", "PrintPdf=", false},
        {"width", "width.dateTime=150", "width.dateTime", "width.dateTime=150", true},
        {"width state", "width.state=20", "width.state", "width.state=20", true},
        {"width of the text", "width.Text=20", "width.level", "width.level=100", false},
        {"width without sub-key", "width=20", "width.group", "width.group=100", false},
        {"width two sub-keys", "width.group.x=20", "width.group", "width.group=100", false},
        {"line height", "LineHeight.Minimum=22", "LineHeight.Minimum", "LineHeight.Minimum=22", true},
        {"line height wrong sub-key", "LineHeight.Maximum=22", "LineHeight.Minimum", "LineHeight.Minimum=0", false},
        {"scroll never", "scrollMode=Never", "scrollMode", "scrollMode=Never", false},
        {"scroll unknown", "scrollMode=never", "scrollMode", "scrollMode=Auto", false},
        {"scroll bar off", "scrollBarMode=AlwaysOff", "scrollBarMode", "scrollBarMode=AlwaysOff", false},
        {"scroll bar on", "scrollBarMode=AlwaysOn", "scrollBarMode", "scrollBarMode=AlwaysOn", false},
        {"scroll bar unknown", "scrollBarMode=Sometimes", "scrollBarMode", "scrollBarMode=Auto", false},
        {"unknown command", "Nonsense=1", "MaxShow", "MaxShow=500", false},
        {"key in the wrong case", "maxshow=7", "MaxShow", "MaxShow=500", false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // A new control for each row, so a value left by one row cannot be what the next row
        // reads. The rows with reloads=false also rely on make() returning a control whose reload
        // timer is not running.
        chronicle* c = make();
        // send() returns the text as the control left it. A query has its text replaced by the
        // answer, while a command must come back exactly as it was sent, even if it was unknown or
        // its value was clamped.
        EXPECT_EQ(send(c, row.command), QString(row.command)) << "a command is not rewritten";
        EXPECT_EQ(send(c, QStringLiteral("return=") + row.query), QString::fromUtf8(row.answer));
        // Has to be read before the timer is stopped on the next line. The query sent in between
        // must not start a reload either, or the rows with reloads=false would fail.
        EXPECT_EQ(chronicleProbe::reloadTimer(*c)->isActive(), row.reloads);
        chronicleProbe::reloadTimer(*c)->stop();
        controls.clear();
    }
}

// The commands run from the last setting of the answer to the first. If the control listed
// settings in order of arrival the answer would be reversed, so the expected text proves a fixed
// order. A host that replays the lines depends on it.
TEST_F(chronicleTest, AllSettingsInTheirOrder)
{
    chronicle* c = make();
    const QStringList commands = {
        "scrollBarMode=AlwaysOn", "scrollMode=Always", "width.level=90", "width.state=40", "width.process=91",
        "width.location=92", "width.device=93", "width.group=94", "width.dateTime=95", "LineHeight.Minimum=18",
        "Filter.Level.Info=false", "Filter.Devices.set=RTR_MAIN;VTR_1", "MaxShow=250", "OrderBy=Device",
        "ShowSingleInstance=true", "SortAscending=false", "ShowIfNoGroup=true", "notify.changed=false",
        "notify.pressed=false", "ShowText=false", "ShowLevel=false", "ShowState=false", "ShowProcess=false",
        "ShowLocation=true", "ShowDevice=false", "ShowGroup=false", "ShowMsec=true", "ShowDateTime=false",
        "PrintPdf=/srv/print/log.pdf", "Slave.Navigate=nav", "Slave.Form.Device=form", "VelkDriver=30", "stylesheet.states=alarm",
        "stylesheet.style=dark", "Password_reserve=p2", "User_reserve=u2", "Host_reserve=h2", "Database_reserve=d2",
        "dbDriver_reserve=QMARIADB", "dbEnable_reserve=true", "Password=p1", "User=u1", "Host=h1", "Database=d1",
        "dbDriver=QSQLITE",
    };
    for (const QString& command : commands)
        send(c, command);
    // Some lines differ from what was sent. No command touched dbEnable, so the false comes from
    // make(). The device list "RTR_MAIN;VTR_1" is written with a blank after the semicolon.
    // Switching off Filter.Level.Info alone also ends Filter.Level.All, so All=false and all five
    // levels are listed, four of them still true.
    EXPECT_EQ(send(c, "return=all"),
              "dbEnable=false\ndbDriver=QSQLITE\nDatabase=d1\nHost=h1\nUser=u1\nPassword=p1\n"
              "dbEnable_reserve=true\ndbDriver_reserve=QMARIADB\nDatabase_reserve=d2\nHost_reserve=h2\n"
              "User_reserve=u2\nPassword_reserve=p2\n"
              "stylesheet.style=dark\nstylesheet.states=alarm\nVelkDriver=30\nSlave.Form.Device=form\n"
              "Slave.Navigate=nav\nPrintPdf=/srv/print/log.pdf\n"
              "ShowDateTime=false\nShowMsec=true\nShowGroup=false\nShowDevice=false\nShowLocation=true\n"
              "ShowProcess=false\nShowState=false\nShowLevel=false\nShowText=false\nnotify.pressed=false\n"
              "notify.changed=false\nShowIfNoGroup=true\nSortAscending=false\nShowSingleInstance=true\n"
              "OrderBy=Device\nMaxShow=250\n"
              "Filter.Devices.set=RTR_MAIN; VTR_1\nFilter.Level.All=false\nFilter.Level.Info=false\n"
              "Filter.Level.Minor.Warning=true\nFilter.Level.Major.Warning=true\nFilter.Level.Minor.Alarm=true\n"
              "Filter.Level.Major.Alarm=true\n"
              "LineHeight.Minimum=18\n"
              "width.dateTime=95\nwidth.group=94\nwidth.device=93\nwidth.location=92\nwidth.process=91\n"
              "width.state=40\nwidth.level=90\n"
              "scrollMode=Always\nscrollBarMode=AlwaysOn\n");
    // The milliseconds switch is shared by all log controls through logLbi, so it would otherwise
    // stay on for the tests that run after this one.
    send(c, "ShowMsec=false");
}

// What a host does with "return=all": store the lines in the panel file,
// build the panel again, and get an equal control.
TEST_F(chronicleTest, PanelSavedFromAllSettingsRebuildsAnEqualControl)
{
    // The panel file names the control by its type, so the plugin that supplies "chronicle" is
    // loaded before PanelCore builds the panel. Without it the rest of the test has nothing to
    // compare, hence the assertion.
    ASSERT_TRUE(velk_plugin_loader::load(qEnvironmentVariable("VELK_PLUGIN_PATH") + "/libchronicle.so"));
    chronicle* original = make();
    // Several values contain characters that are special in XML or outside ASCII: an ampersand,
    // angle brackets, both kinds of quote and Cyrillic letters. They have to survive the control's
    // answer, the XML writer and the panel reader unchanged.
    for (const char* command :
         {"dbEnable=true", "dbDriver=QSQLITE", "Database=../data/log & <more>.sqlite", "User=ops", "Password=a\"b'c",
          "dbEnable_reserve=false", "stylesheet.style=dark", "VelkDriver=30,31", "Slave.Navigate=nav",
          "PrintPdf=/srv/print/Студия log.pdf",
          "ShowLocation=true", "ShowProcess=false", "notify.pressed=false", "SortAscending=false", "MaxShow=1200",
          "OrderBy=Level", "Filter.Devices.set=RTR_MAIN; O'Brien", "Filter.Groups.add=MCR",
          "Filter.State.Ack=false", "Filter.Level.Major.Alarm=false", "Filter.DateTime.Between=2024-03-07 10:00:00 + 2024-03-08 00:00:00",
          "Filter.Date.CompareMode=Inclusive", "LineHeight.Minimum=20", "width.dateTime=180", "width.level=70",
          "scrollMode=Never", "scrollBarMode=AlwaysOff", "Filter.Text.set=Студия%"})
        send(original, command);
    const QString saved = send(original, "return=all");

    QTemporaryDir dir;
    const QString file = dir.filePath("saved.velk_ui");
    {
        // The file lives in its own block, so it is flushed and closed before PanelCore opens it
        // by name. The writer is declared after the file and is therefore destroyed first, while
        // its device still exists.
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        QXmlStreamWriter xml(&out);
        xml.writeStartDocument();
        xml.writeStartElement("panel");
        xml.writeAttribute("width", "800");
        xml.writeAttribute("height", "400");
        xml.writeStartElement("control");
        // Spelling out the first std::pair fixes the element type of the list; the plain braces
        // after it are converted to that type.
        for (const auto& [name, value] : {std::pair{"type", "chronicle"}, {"name", "log"}, {"x", "0"}, {"y", "0"},
                                          {"width", "800"}, {"height", "400"}})
            xml.writeAttribute(name, value);
        // Each answered line becomes one command element, in the order of the answer. The answer
        // ends in a newline, and without SkipEmptyParts the piece after it would become an empty
        // command. This storage works because a setting takes exactly one line.
        for (const QString& line : saved.split('\n', Qt::SkipEmptyParts))
            xml.writeTextElement("command", line);
        xml.writeEndElement();
        xml.writeEndElement();
        xml.writeEndDocument();
    }
    PanelCore core;
    std::unique_ptr<QWidget> panel(core.create(file, nullptr, nullptr, nullptr, true, true, 1.0, 1.0, false, false));
    ASSERT_NE(panel, nullptr);
    // The name attribute written above becomes the object name, which is how the control is found.
    // It belongs to the panel held by the unique_ptr and must not be deleted on its own.
    auto* rebuilt = panel->findChild<chronicle*>("log");
    ASSERT_NE(rebuilt, nullptr);
    chronicleProbe::reloadTimer(*rebuilt)->stop();
    // Compares the whole answer, so a setting that was lost, changed or added on the way through
    // the file shows up here. The checks after it look at the columns and the scroll bar, because
    // a stored value does not prove that the widget was set up with it.
    EXPECT_EQ(send(rebuilt, "return=all"), saved);
    EXPECT_EQ(columnTitles(rebuilt), columnTitles(original));
    for (int column = 0; column + 1 < original->columnCount(); ++column) // the last one stretches
        EXPECT_EQ(rebuilt->columnWidth(column), original->columnWidth(column));
    EXPECT_EQ(rebuilt->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // LineHeight.Minimum=20 was sent to this control and is shared by all log controls. The reset
    // puts the shared value back to 0 for later tests.
    send(original, "reset");
}

// Columns are addressed by their position among those shown, not by a fixed number. Once date,
// group, process and state are hidden, Device is column 0 and Location column 1, so the widths 77
// and 66 are found there.
TEST_F(chronicleTest, ColumnsFollowTheShowFlagsAndWidths)
{
    chronicle* c = make();
    send(c, "ShowLocation=true");
    EXPECT_EQ(columnTitles(c),
              QStringList({"Date & Time", "Group", "Device", "Location", "Process", "State", "Level", "Text"}));
    for (const char* command : {"ShowDateTime=false", "ShowGroup=false", "ShowProcess=false", "ShowState=false"})
        send(c, command);
    send(c, "width.device=77");
    send(c, "width.location=66");
    EXPECT_EQ(columnTitles(c), QStringList({"Device", "Location", "Level", "Text"}));
    EXPECT_EQ(c->columnWidth(0), 77);
    EXPECT_EQ(c->columnWidth(1), 66);
    // With the date column hidden, the sort indicator has to rest on a column that still exists,
    // here the first.
    EXPECT_EQ(c->header()->sortIndicatorSection(), 0);
    send(c, "ShowText=false");
    EXPECT_EQ(columnTitles(c), QStringList({"Device", "Location", "Level"}));
    EXPECT_TRUE(c->header()->stretchLastSection()) << "the last column takes the remaining width";
    for (const char* command : {"ShowDevice=false", "ShowLocation=false", "ShowLevel=false"})
        send(c, command);
    // Hiding the last remaining field leaves a list without columns, which the control has to
    // accept.
    EXPECT_EQ(c->columnCount(), 0);
}

// Besides the slaves, drivers and PDF file, the scroll bar mode survives a reset, as the expected
// answer shows, while scrollMode goes back to Auto. Both database enables return to true, although
// make() started this control with its main database off.
TEST_F(chronicleTest, ResetBringsBackTheDefaultsButKeepsSlavesDriversAndThePdfFile)
{
    chronicle* c = make();
    for (const char* command :
         {"Slave.Navigate=nav", "Slave.Form.Device=form", "VelkDriver=30", "PrintPdf=log.pdf", "ShowMsec=true",
          "LineHeight.Minimum=30",
          "MaxShow=9", "OrderBy=Text", "SortAscending=false", "Filter.Devices.set=X", "colour.info.text=red",
          "fontsize=31", "stylesheet.style=dark", "scrollMode=Never", "Database=x", "scrollBarMode=AlwaysOn"})
        send(c, command);
    // Makes sure the font command took effect; otherwise the later check that a reset drops the
    // font would pass without proving anything.
    ASSERT_EQ(c->font().pointSize(), 31);
    // Puts one entry in the list, so that the empty list after the reset shows that the entry was
    // removed.
    chronicleProbe::report(*c, logReport("2024-03-07 10:00:00", 0, "p", "d", "g", 1, 0, "t"));
    send(c, "reset");
    EXPECT_EQ(send(c, "return=all"), databaseDefaults + "VelkDriver=30\nSlave.Form.Device=form\nSlave.Navigate=nav\n"
                                                        "PrintPdf=log.pdf\nscrollBarMode=AlwaysOn\n");
    EXPECT_FALSE(logLbi::showMilliseconds);
    EXPECT_EQ(logLbi::minimumHeight, 0);
    // A plain widget without a parent has the application's default font, which is what the
    // control must fall back to.
    EXPECT_EQ(c->font(), QWidget().font()) << "the font set by command is dropped";
    EXPECT_EQ(c->topLevelItemCount(), 0);
    EXPECT_TRUE(chronicleProbe::reloadTimer(*c)->isActive());
    chronicleProbe::reloadTimer(*c)->stop();
}

TEST_F(chronicleTest, TwoControlsShareTheMillisecondsAndLineHeight)
{
    chronicle* a = make("a");
    chronicle* b = make("b");
    // Reported with 7 milliseconds, which the display pads to three digits: ".007". The entry
    // belongs to b, while the command that makes the milliseconds visible goes to a.
    chronicleProbe::report(*b, logReport("2024-03-07 10:00:00", 7, "p", "d", "g", 1, 0, "t"));
    send(a, "ShowMsec=true");
    EXPECT_EQ(entry(b, 0)->displayText(0), "Thu Mar 7 2024  10:00:00.007");
    EXPECT_EQ(send(b, "return=ShowMsec"), "ShowMsec=false") << "the other control's own setting stays";
    send(a, "LineHeight.Minimum=40");
    EXPECT_EQ(logLbi::minimumHeight, 40);
    // A reset of b also clears what a had set, because both controls use the same two values in
    // logLbi.
    send(b, "reset");
    EXPECT_FALSE(logLbi::showMilliseconds);
    EXPECT_EQ(logLbi::minimumHeight, 0);
}

// Three cases, by the number of entries listed. With more than the limit, the oldest rows are
// removed and nothing is reloaded. With exactly the limit, nothing happens. With fewer, the list
// is emptied and a reload is scheduled, since earlier entries may now fit.
TEST_F(chronicleTest, MaxShowTrimsFromTheTopAndReloadsWhenThereIsRoom)
{
    chronicle* c = make();
    for (int i = 0; i < 10; ++i)
        chronicleProbe::report(*c, logReport(QString("2024-03-07 10:00:%1").arg(i, 2, 10, QChar('0')), 0, "p", "d",
                                             "g", 1, 0, QString("entry %1").arg(i)));
    ASSERT_EQ(c->topLevelItemCount(), 10);
    // Ten entries and a limit of 3: the first seven go, and entries 7, 8 and 9 stay in their
    // order.
    send(c, "MaxShow=3");
    EXPECT_EQ(texts(c), QStringList({"entry 7", "entry 8", "entry 9"}));
    EXPECT_FALSE(chronicleProbe::reloadTimer(*c)->isActive());
    send(c, "MaxShow=3");
    EXPECT_FALSE(chronicleProbe::reloadTimer(*c)->isActive()) << "as many as allowed: no reload";
    // Three entries and a limit of 30: the list is cleared at once and is filled again only when
    // the timer fires. An empty list counts as having room too, which is why the MaxShow rows in
    // CommandsSetWhatTheQueriesAnswer expect a reload.
    send(c, "MaxShow=30");
    EXPECT_TRUE(chronicleProbe::reloadTimer(*c)->isActive());
    EXPECT_EQ(c->topLevelItemCount(), 0);
    chronicleProbe::reloadTimer(*c)->stop();
}

TEST_F(chronicleTest, ScrollTopAndBottomSelectAndPauseFollowingInAutoMode)
{
    chronicle* c = make();
    // A small view, so that forty rows do not fit and the top and the bottom are different scroll
    // positions.
    c->resize(400, 200);
    for (int i = 0; i < 40; ++i)
        chronicleProbe::report(*c, logReport(QString("2024-03-07 10:00:%1").arg(i, 2, 10, QChar('0')), 0, "p", "d",
                                             "g", 1, 0, QString("entry %1").arg(i)));
    ASSERT_EQ(c->currentItem(), entry(c, 39)) << "following selects each new entry";
    send(c, "scroll=top");
    EXPECT_EQ(c->currentItem(), entry(c, 0));
    // Jumping to the top in Auto mode stops the list from following new entries. The timer that is
    // started with it runs for 30000 ms, that is 30 seconds.
    EXPECT_FALSE(chronicleProbe::autoFollow(*c));
    EXPECT_TRUE(chronicleProbe::scrollTimer(*c)->isActive());
    EXPECT_EQ(chronicleProbe::scrollTimer(*c)->interval(), 30000);
    send(c, "scroll=bottom");
    EXPECT_EQ(c->currentItem(), entry(c, 39));
    // Stopped by hand, so that the next check can tell whether the unknown position "middle"
    // starts the pause again.
    chronicleProbe::scrollTimer(*c)->stop();

    send(c, "scroll=middle");
    EXPECT_EQ(c->currentItem(), entry(c, 39));
    EXPECT_FALSE(chronicleProbe::scrollTimer(*c)->isActive());

    // Outside Auto mode the scroll commands still move the selection, but there is no following to
    // pause, so the timer must stay off.
    send(c, "scrollMode=Never");
    send(c, "scroll=top");
    EXPECT_EQ(c->currentItem(), entry(c, 0));
    EXPECT_FALSE(chronicleProbe::scrollTimer(*c)->isActive()) << "only Auto pauses";
}

TEST_F(chronicleTest, FontCommandsChangeTheListsFont)
{
    chronicle* c = make();
    send(c, "font=DejaVu Sans Mono");
    // Sent after the family, so the checks below also prove that changing the size keeps the
    // family set before.
    send(c, "fontsize=17");
    EXPECT_EQ(c->font().family(), "DejaVu Sans Mono");
    EXPECT_EQ(c->font().pointSize(), 17);
    EXPECT_TRUE(chronicleProbe::reloadTimer(*c)->isActive());
    chronicleProbe::reloadTimer(*c)->stop();
}

TEST_F(chronicleTest, StyleSheetCommandsApplyTheNamedStyle)
{
    chronicle* c = make();
    send(c, "stylesheet.style=dark");
    // The command carries only a style name. The check for a colour shows that the text of the
    // named style was looked up and applied, not merely that the name was stored.
    EXPECT_TRUE(c->styleSheet().contains("#202020")) << c->styleSheet().toStdString();
    send(c, "stylesheet.states=alarm");
    EXPECT_TRUE(c->styleSheet().contains("#400000"));
}

} // namespace
