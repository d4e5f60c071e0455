// The designer edit of the log control: the dialog filled from the control,
// its connection and its filter, and on OK a reset and the dialog's values
// sent back as commands, in order.
#include "chronicleFixture.h"
#include "chronicle_edit.h"
#include "editDialogProbe.h"
#include "velk_modalDriver.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QSqlDatabase>
#include <QTabWidget>
#include <QTemporaryDir>

namespace {

// Notes every command the control receives, with its name at that moment.
class recordingChronicle : public chronicle
{
public:
    using chronicle::chronicle;
    // Records before forwarding: the base takes the command by non-const reference and may change
    // it, so the text is copied first. A command is noted whether or not the base acts on it, and
    // queries such as "return=all" are noted too.
    void setCaption(QString& command) override
    {
        received.append(command + QStringLiteral(" @") + objectName());
        chronicle::setCaption(command);
    }
    // In order of arrival. Tests compare or count it before sending queries of their own, since
    // those would add to it.
    QStringList received;
};

// The commands of a panel whose log control has its own settings
// everywhere; the database stays off, so that nothing loads.
const QStringList studioSettings{
    "dbEnable=false",
    "dbDriver=QSQLITE",
    "Database=/var/velk/log.sqlite",
    "dbEnable_reserve=false",
    "dbDriver_reserve=QMARIADB",
    "Database_reserve=velk_log",
    "Host_reserve=db2:3307",
    "User_reserve=velk",
    "Password_reserve=s3cret",
    "stylesheet.style=dark",
    "stylesheet.states=bright",
    "VelkDriver=30,31",
    "Slave.Form.Device=deviceForm",
    "Slave.Navigate=nav",
    "ShowMsec=true",
    "ShowGroup=false",
    "ShowLocation=true",
    "notify.changed=false",
    "ShowIfNoGroup=true",
    "SortAscending=false",
    "ShowSingleInstance=true",
    "OrderBy=Device",
    "MaxShow=250",
    "Filter.Devices.set=RTR_MAIN;VTR %",
    "Filter.Text.set=take",
    "Filter.State.All=false",
    "Filter.State.Ignore=false",
    "Filter.DateTime.Between=2024-03-07 08:00:00 + 2024-03-09 18:00:00",
    "Filter.Date.CompareMode=Inclusive",
    "Filter.Level.Info=false",
    "LineHeight.Minimum=18",
    "width.dateTime=180",
    "width.state=60",
    "scrollMode=Never",
    "scrollBarMode=AlwaysOn",
};

// Holds one control per test, built with its databases off and with an empty record, so that what
// `received` shows afterwards came from the edit or from the test itself.
class chronicleEditTest : public chronicleTest
{
protected:
    // The fixture keeps ownership and the caller gets a plain pointer, good until TearDown, a
    // second call or `owned.reset()`. The given commands come after the two that turn the
    // databases off, so they can override those.
    recordingChronicle* control(const QStringList& commands = {})
    {
        // No parent widget, so the control is a window of its own and its dialog has no owner to
        // expect.
        auto* c = new recordingChronicle(nullptr, "log", {});
        owned.reset(c);
        send(c, "dbEnable=false");
        send(c, "dbEnable_reserve=false");
        for (const QString& command : commands)
            send(c, command);
        // The setup commands may have left a reload pending. It is stopped after the last of them,
        // so that it can't fire while the dialog is open.
        chronicleProbe::reloadTimer(*c)->stop();
        c->received.clear();
        return c;
    }
    // The control goes first, while what the base fixture set up is still there. The reset does
    // nothing if a test has already destroyed the control.
    void TearDown() override
    {
        owned.reset();
        chronicleTest::TearDown();
    }
    std::unique_ptr<recordingChronicle> owned;
};

// Keeps the order of the list and gives an empty result for an empty box, so one comparison checks
// content, order and duplicates.
QStringList itemsOf(const QComboBox* list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items.append(list->itemText(i));
    return items;
}

// Clicks the real button, so the dialog's own connection is tested as well. The signature is that
// of a velk_whenShown callback, which lets it be passed on by name.
void pressOk(QWidget* dialog)
{
    child<QPushButton>(dialog, "buttonOk")->click();
}

// The checks run inside the callback, while edit() has the dialog open; the callback is therefore
// set up before edit() is called.
TEST_F(chronicleEditTest, fillsTheDialogFromTheControlItsConnectionAndItsFilter)
{
    // The two extra commands come last and win: the main driver goes from QSQLITE to QODBC3 and
    // its host becomes dsn-host, while the reserve connection keeps the values of studioSettings.
    recordingChronicle* c = control(studioSettings + QStringList{"dbDriver=QODBC3", "Host=dsn-host"});
    velk_whenShown("chronicle_edit", [](QWidget* dialog) {
        EXPECT_FALSE(dialog->parentWidget()) << "a control that is a window of its own gives it no owner";
        // Lists are shown with a space after the semicolon: "RTR_MAIN;VTR %" was sent, "RTR_MAIN;
        // VTR %" is in the field. The main user and password were never set and stay empty, which
        // also shows that the reserve ones don't end up in the wrong fields.
        const struct
        {
            const char* name;
            const char* text;
        } fields[] = {
            {"nameEdit", "log"},          {"navigate", "nav"},
            {"devForm", "deviceForm"},    {"database", "/var/velk/log.sqlite"},
            {"hostName", "dsn-host"},     {"username", ""},
            {"password", ""},             {"database_reserve", "velk_log"},
            {"hostName_reserve", "db2:3307"}, {"username_reserve", "velk"},
            {"password_reserve", "s3cret"}, {"velkDriver", "30,31"},
            {"stylesheet", "dark"},       {"statesheet", "bright"},
            {"filterDevice", "RTR_MAIN; VTR %"}, {"filterGroup", ""},
            {"filterProcess", ""},        {"filterText", "take"},
        };
        for (const auto& field : fields) {
            SCOPED_TRACE(field.name);
            EXPECT_EQ(child<QLineEdit>(dialog, field.name)->text(), QString::fromUtf8(field.text));
        }
        // Mixes settings that were sent with defaults: showGroup is off by command, showDevice on
        // without one. Turning off Info alone is enough to clear filterLevelAll, while
        // filterLevelMajAl stays checked.
        const struct
        {
            const char* name;
            bool checked;
        } boxes[] = {
            {"m_pqCheckEnableMainDb", false}, {"m_pqCheckEnableReserveDb", false},
            {"showDateTime", true},           {"showMsec", true},
            {"showGroup", false},             {"showDevice", true},
            {"showLocation", true},           {"showProcess", true},
            {"showState", true},              {"showLevel", true},
            {"showText", true},               {"showActive", true},
            {"orderAscending", false},        {"notifyPress", true},
            {"notifyChange", false},          {"checkShowIfNoGroup", true},
            {"filterStateAll", false},        {"filterStateIgnore", false},
            {"filterStateOn", true},          {"filterLevelAll", false},
            {"filterLevelInfo", false},       {"filterLevelMajAl", true},
            {"scrollNever", true},            {"m_pRadioScrollBarAlwaysOn", true},
            {"m_pqRadioDateTimeBetween", true}, {"m_pqRadioDateTimeInclusive", true},
        };
        for (const auto& box : boxes) {
            SCOPED_TRACE(box.name);
            // QAbstractButton is the common base of check boxes and radio buttons, so one table
            // serves both.
            EXPECT_EQ(child<QAbstractButton>(dialog, box.name)->isChecked(), box.checked);
        }
        // Only 180 and 60 among the widths were set by command; the 100s are defaults, and would
        // change if a width reached the wrong column.
        const struct
        {
            const char* name;
            int value;
        } numbers[] = {
            {"widthDateTime", 180}, {"widthGroup", 100}, {"widthDevice", 100}, {"widthLocation", 100},
            {"widthProcs", 100},    {"widthState", 60},  {"widthLevel", 100},  {"maxEntries", 250},
            {"minHeight", 18},
        };
        for (const auto& number : numbers) {
            SCOPED_TRACE(number.name);
            EXPECT_EQ(child<QSpinBox>(dialog, number.name)->value(), number.value);
        }
        EXPECT_EQ(child<QComboBox>(dialog, "comboOrder")->currentText(), "Device");
        // The two halves of the Between value, split at the plus sign, must each reach their own
        // field.
        EXPECT_EQ(child<QDateTimeEdit>(dialog, "m_pqDateTimeBetweenStart")->dateTime(),
                  QDateTime(QDate(2024, 3, 7), QTime(8, 0)));
        EXPECT_EQ(child<QDateTimeEdit>(dialog, "m_pqDateTimeBetweenEnd")->dateTime(),
                  QDateTime(QDate(2024, 3, 9), QTime(18, 0)));

        // The installed drivers, and the control's own one where it is not installed.
        auto* main = child<QComboBox>(dialog, "driver");
        // QODBC3 is expected once, after the installed drivers, so this holds where Qt doesn't
        // list that name itself.
        EXPECT_EQ(itemsOf(main), QSqlDatabase::drivers() + QStringList{"QODBC3"});
        EXPECT_EQ(main->currentText(), "QODBC3");
        // (The fields of a database that is not enabled are off all the same.)
        auto* host = child<QLineEdit>(dialog, "hostName");
        // isEnabledTo() looks only at the field and what lies below the given parent. isEnabled()
        // would be false here anyway, because the database is off, and would prove nothing about
        // the driver.
        EXPECT_FALSE(host->isEnabledTo(host->parentWidget())) << "ODBC names no host";
        auto* reserve = child<QComboBox>(dialog, "driver_reserve");
        // Needs a Qt that reports QMARIADB as installed; otherwise the name would be added as
        // QODBC3 is above.
        EXPECT_EQ(itemsOf(reserve), QSqlDatabase::drivers()) << "an installed driver is listed once";
        EXPECT_EQ(reserve->currentText(), "QMARIADB");
        auto* reserveHost = child<QLineEdit>(dialog, "hostName_reserve");
        // The counterpart to the ODBC case: this driver takes a host, so the field is on although
        // its database is off too.
        EXPECT_TRUE(reserveHost->isEnabledTo(reserveHost->parentWidget()));

        auto* tabs = child<QTabWidget>(dialog, "tabWidget");
        const char* const pictures[] = {"chronicleEdit_general", "chronicleEdit_display", "chronicleEdit_filter"};
        // A page has to be current to appear in the picture. `pictures` needs one name per tab, in
        // tab order, because the loop runs to the dialog's own count.
        for (int tab = 0; tab < tabs->count(); ++tab) {
            tabs->setCurrentIndex(tab);
            velk_keepScreenshot(dialog, pictures[tab]);
        }
        // The dialog has to be closed for edit() to return.
        child<QPushButton>(dialog, "buttonCancel")->click();
    });
    // Both flags may be null.
    c->edit(nullptr, nullptr);
}

// The two setup commands take different ways through the reset: the dialog has a field for
// width.group, which brings 150 back, but sends no fontsize, so 31 is lost.
TEST_F(chronicleEditTest, okResetsTheControlNamesItAndSendsEverySettingInOrder)
{
    recordingChronicle* c = control({"fontsize=31", "width.group=150"});
    velk_whenShown("chronicle_edit", [](QWidget* dialog) {
        child<QLineEdit>(dialog, "nameEdit")->setText("studioLog");
        child<QLineEdit>(dialog, "velkDriver")->setText("30");
        child<QRadioButton>(dialog, "m_pqRadioDateBefore")->click();
        child<QDateEdit>(dialog, "m_pqDateBefore")->setDate(QDate(2024, 3, 7));
        pressOk(dialog);
    });
    // Each flag starts at the value that would expose a mistake: `changed` has to be written,
    // `filter` has to be left alone.
    bool changed = false, filter = true;
    c->edit(&changed, &filter);
    EXPECT_TRUE(changed);
    EXPECT_TRUE(filter) << "the filter flag is not the log control's to touch";
    EXPECT_EQ(c->objectName(), "studioLog");
    // Only the chosen date limit is sent, not the other kinds, and with All checked for levels and
    // states no single level or state follows. Defaults are sent as well, such as MaxShow=500.
    QStringList expected{
        "Slave.Navigate=", "Slave.Form.Device=", "stylesheet.style=", "stylesheet.states=",
        "dbEnable=false", "dbDriver=", "Host=", "Database=", "User=", "Password=",
        "dbEnable_reserve=false", "dbDriver_reserve=", "Host_reserve=", "Database_reserve=", "User_reserve=",
        "Password_reserve=",
        "width.dateTime=200", "width.group=150", "width.device=100", "width.location=100", "width.process=100",
        "width.state=50", "width.level=100",
        "ShowDateTime=true", "ShowMsec=false", "ShowGroup=true", "ShowDevice=true", "ShowLocation=false",
        "ShowProcess=true", "ShowState=true", "ShowLevel=true", "ShowText=true", "ShowSingleInstance=false",
        "SortAscending=true", "notify.pressed=true", "notify.changed=true", "ShowIfNoGroup=false",
        "OrderBy=Date & Time",
        "Filter.Date.Before=2024-03-07", "Filter.Date.CompareMode=Exclusive", "Filter.DateTime.CompareMode=Exclusive",
        "Filter.Level.All=true", "Filter.State.All=true",
        "VelkDriver=30", "MaxShow=500", "LineHeight.Minimum=0", "scrollMode=Auto", "scrollBarMode=Auto",
    };
    // The new name on every entry, the first included, proves that the control was renamed before
    // any command was sent.
    for (QString& command : expected)
        command += " @studioLog";
    EXPECT_EQ(c->received, expected);
    EXPECT_NE(c->font().pointSize(), 31) << "the reset dropped the font set by command";
    // The answer lists the connection settings even when empty, but other settings only where they
    // differ from the default: width.group=150 appears, while MaxShow=500 and width.device=100
    // were sent and don't.
    EXPECT_EQ(send(c, "return=all"),
              "dbEnable=false\ndbDriver=\nDatabase=\nHost=\nUser=\nPassword=\n"
              "dbEnable_reserve=false\ndbDriver_reserve=\nDatabase_reserve=\nHost_reserve=\nUser_reserve=\n"
              "Password_reserve=\nVelkDriver=30\nFilter.Date.Before=2024-03-07\nwidth.group=150\n");
}

// A round trip: since OK resets the control, a setting that the dialog fails to read, show or send
// back would be missing from the second answer.
TEST_F(chronicleEditTest, okWithNothingChangedGivesTheControlItsOwnSettingsBack)
{
    recordingChronicle* c = control(studioSettings);
    const QString before = send(c, "return=all");
    velk_whenShown("chronicle_edit", pressOk);
    bool changed = false;
    c->edit(&changed, nullptr);
    // The flag says that OK was pressed, not that a value differs.
    EXPECT_TRUE(changed);
    EXPECT_EQ(send(c, "return=all"), before);
    EXPECT_EQ(send(c, "return=Filter.DateTime.Between"),
              "Filter.DateTime.Between=2024-03-07 08:00:00 + 2024-03-09 18:00:00");
}

TEST_F(chronicleEditTest, theDialogsChangesBecomeTheControlsSettings)
{
    recordingChronicle* c = control(studioSettings);
    // A database that answers at once, since the scroll modes start a load.
    QTemporaryDir dir;
    // The path exists only at run time, so its answer is checked apart from the table below.
    const QString file = dir.filePath("reserve.sqlite");
    velk_whenShown("chronicle_edit", [file](QWidget* dialog) {
        // click() toggles, so the result depends on studioSettings: the reserve database and
        // showGroup start off and go on, showDateTime starts on and goes off.
        child<QCheckBox>(dialog, "m_pqCheckEnableReserveDb")->click();
        child<QComboBox>(dialog, "driver_reserve")->setCurrentText("QSQLITE");
        child<QLineEdit>(dialog, "database_reserve")->setText(file);
        child<QCheckBox>(dialog, "showGroup")->click();
        child<QCheckBox>(dialog, "showDateTime")->click();
        child<QSpinBox>(dialog, "maxEntries")->setValue(1200);
        child<QComboBox>(dialog, "comboOrder")->setCurrentText("Level");
        child<QRadioButton>(dialog, "scrollAlways")->click();
        child<QRadioButton>(dialog, "m_pRadioScrollBarAuto")->click();
        child<QLineEdit>(dialog, "filterDevice")->clear();
        // Typed with a space before the semicolon to show that entries are trimmed: "take ; poll"
        // comes back as "take; poll".
        child<QLineEdit>(dialog, "filterProcess")->setText("take ; poll");
        child<QCheckBox>(dialog, "filterStateAll")->click();
        // The date limits exclude each other: choosing days back drops the Between range, which is
        // why its query below comes back empty.
        child<QRadioButton>(dialog, "m_pqRadioDateDaysBack")->click();
        child<QSpinBox>(dialog, "m_pqSpinDaysBack")->setValue(2);
        child<QRadioButton>(dialog, "m_pqRadioDateTimeExclusive")->click();
        pressOk(dialog);
    });
    c->edit(nullptr, nullptr);
    // Also covers settings nobody touched, which must survive the reset: the reserve password,
    // ShowMsec (still on although the date and time are hidden) and Filter.Level.Info.
    const struct
    {
        const char* query;
        const char* answer;
    } queries[] = {
        {"dbEnable_reserve", "dbEnable_reserve=true"},
        {"dbDriver_reserve", "dbDriver_reserve=QSQLITE"},
        {"Password_reserve", "Password_reserve=s3cret"},
        {"ShowGroup", "ShowGroup=true"},
        {"ShowDateTime", "ShowDateTime=false"},
        {"ShowMsec", "ShowMsec=true"},
        {"MaxShow", "MaxShow=1200"},
        {"scrollMode", "scrollMode=Always"},
        {"scrollBarMode", "scrollBarMode=Auto"},
        {"Filter.Devices", "Filter.Devices="},
        {"Filter.Processes", "Filter.Processes=take; poll"},
        {"Filter.State.All", "Filter.State.All=true"},
        {"Filter.Date.DaysBack", "Filter.Date.DaysBack=2"},
        {"Filter.Date.CompareMode", "Filter.Date.CompareMode=Exclusive"},
        {"Filter.DateTime.Between", "Filter.DateTime.Between="},
        {"Filter.Level.Info", "Filter.Level.Info=false"},
    };
    for (const auto& q : queries) {
        SCOPED_TRACE(q.query);
        EXPECT_EQ(send(c, QStringLiteral("return=") + q.query), QString::fromUtf8(q.answer));
    }
    EXPECT_EQ(send(c, "return=Database_reserve"), "Database_reserve=" + file);
    // The line break pins the end of the value.
    EXPECT_TRUE(send(c, "return=all").contains("OrderBy=Level\n"));
}

TEST_F(chronicleEditTest, everyLevelCheckedWithoutAllLeavesAllOffWithEveryLevelShown)
{
    recordingChronicle* c = control();
    velk_whenShown("chronicle_edit", [](QWidget* dialog) {
        // All is checked on a fresh control, so this click clears it and leaves the five single
        // levels checked.
        child<QCheckBox>(dialog, "filterLevelAll")->click();
        pressOk(dialog);
    });
    c->edit(nullptr, nullptr);
    // Counted before the queries below, whose own text contains "Filter.Level." and would be
    // counted too.
    EXPECT_EQ(c->received.filter("Filter.Level.").size(), 5);
    EXPECT_EQ(send(c, "return=Filter.Level.All"), "Filter.Level.All=false");
    for (const char* level : {"Info", "Minor.Warning", "Major.Warning", "Minor.Alarm", "Major.Alarm"}) {
        SCOPED_TRACE(level);
        EXPECT_EQ(send(c, QStringLiteral("return=Filter.Level.") + level),
                  QStringLiteral("Filter.Level.") + level + "=true");
    }
}

TEST_F(chronicleEditTest, cancelWritesNothing)
{
    recordingChronicle* c = control(studioSettings);
    const QString before = send(c, "return=all");
    // The query just above was recorded as well; without this the check for an empty record would
    // fail.
    c->received.clear();
    velk_whenShown("chronicle_edit", [](QWidget* dialog) {
        child<QLineEdit>(dialog, "nameEdit")->setText("other");
        child<QLineEdit>(dialog, "velkDriver")->setText("99");
        child<QCheckBox>(dialog, "filterLevelAll")->click();
        child<QPushButton>(dialog, "buttonCancel")->click();
    });
    // Two ways out of the dialog: the first round uses the callback already set up, which edits
    // fields and presses Cancel; the second closes the window. The filter flag is tried with both
    // values, so a write of either would show.
    for (const bool filterBefore : {true, false}) {
        SCOPED_TRACE(filterBefore ? "filter flag set" : "filter flag clear");
        bool changed = true, filter = filterBefore;
        // Set up only for the second round, because the first has its callback from before the
        // loop.
        if (!filterBefore)
            velk_whenShown("chronicle_edit", [](QWidget* dialog) { dialog->close(); });
        c->edit(&changed, &filter);
        EXPECT_FALSE(changed);
        EXPECT_EQ(filter, filterBefore);
    }
    EXPECT_TRUE(c->received.isEmpty());
    EXPECT_EQ(c->objectName(), "log");
    EXPECT_EQ(send(c, "return=all"), before);
}

TEST_F(chronicleEditTest, theDialogBelongsToThePanelAndKeepsTheDesignersLook)
{
    QWidget panel;
    // Owned by the panel, not by the fixture, and deleted with it at the end of the test.
    auto* c = new chronicle(&panel, "log", {});
    send(c, "dbEnable=false");
    send(c, "dbEnable_reserve=false");
    send(c, "stylesheet.style=alarm");
    // Qt wraps a widget's style in QStyleSheetStyle once a style sheet applies. If that hadn't
    // happened here, the check on the dialog's style would pass without proving anything, hence
    // ASSERT.
    ASSERT_TRUE(c->style()->inherits("QStyleSheetStyle")) << "the control wears the panel's style";
    velk_whenShown("chronicle_edit", [&panel](QWidget* dialog) {
        EXPECT_EQ(dialog->parentWidget(), &panel);
        EXPECT_FALSE(dialog->style()->inherits("QStyleSheetStyle"));
        child<QPushButton>(dialog, "buttonCancel")->click();
    });
    c->edit(nullptr, nullptr);
}

// Deletes the control from inside its own edit() call. No button is pressed, so the return of
// edit() shows that the dialog ended with the control.
TEST_F(chronicleEditTest, aControlThatGoesWhileItsDialogIsOpenTakesTheDialogWithIt)
{
    recordingChronicle* c = control();
    velk_whenShown("chronicle_edit", [this](QWidget*) { owned.reset(); });
    bool changed = true;
    c->edit(&changed, nullptr);
    // `c` dangles from here on, so only the local flag is looked at. It keeps its starting value,
    // unlike after Cancel, which writes false.
    EXPECT_TRUE(changed) << "nothing is written for a control that has gone";
}

} // namespace
