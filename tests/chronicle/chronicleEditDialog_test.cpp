// The log control edit dialog by itself: its widgets, what enables what,
// the driver rule, the date memory, the Filter tab filled from a filter and
// read back as filter commands, and its help page.
#include "chronicle_edit.h"

#include "editDialogProbe.h"
#include "logFilter.h"
#include "qstringPrinter.h"
#include "velk_debugCapture.h"
#include "velk_helpViewer.h"
#include "velk_modalDriver.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextBrowser>
#include <gtest/gtest.h>

namespace {

TEST(chronicleEditDialog, showsItsWidgetsByNameWithTheirTexts)
{
    chronicle_edit dialog;
    // The title contains a character outside ASCII, written as escaped UTF-8 bytes, and ends in a
    // blank that belongs to it.
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("Maridel\xe2\x84\xa2 Log Control "));
    auto* tabs = child<QTabWidget>(&dialog, "tabWidget");
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(0), "General");
    EXPECT_EQ(tabs->tabText(1), "Display");
    EXPECT_EQ(tabs->tabText(2), "Filter");

    // One row for each widget: object name, class and text, with an empty text where the widget
    // has none or starts empty. The object names matter beyond this test, since child() finds the
    // widgets by name throughout this file; renaming one in the dialog breaks those lookups as
    // well.
    expectWidgets(&dialog, {
        // General
        {"groupId", "QGroupBox", "ID"},
        {"nameEdit", "QLineEdit", ""},
        {"groupSlaves", "QGroupBox", "Slave Buttons"},
        {"labelNavigate", "QLabel", "Navigate"},
        {"navigate", "QLineEdit", ""},
        {"labelDevForm", "QLabel", "Device Form"},
        {"devForm", "QLineEdit", ""},
        {"groupMainDb", "QGroupBox", "Database Connection - Main"},
        {"m_pqCheckEnableMainDb", "QCheckBox", "Enable"},
        {"m_pqGroupMainDb", "QWidget", ""},
        {"labelDatabase", "QLabel", "Database"},
        {"database", "QLineEdit", ""},
        {"labelHostName", "QLabel", "Host"},
        {"hostName", "QLineEdit", ""},
        {"labelUsername", "QLabel", "User Name"},
        {"username", "QLineEdit", ""},
        {"labelPassword", "QLabel", "Password"},
        {"password", "QLineEdit", ""},
        {"labelDriver", "QLabel", "Driver"},
        {"driver", "QComboBox", ""},
        {"groupReserveDb", "QGroupBox", "Database Connection - Reserve"},
        {"m_pqCheckEnableReserveDb", "QCheckBox", "Enable"},
        {"m_pqGroupReserveDb", "QWidget", ""},
        {"labelDatabase_reserve", "QLabel", "Database"},
        {"database_reserve", "QLineEdit", ""},
        {"labelHostName_reserve", "QLabel", "Host"},
        {"hostName_reserve", "QLineEdit", ""},
        {"labelUsername_reserve", "QLabel", "User Name"},
        {"username_reserve", "QLineEdit", ""},
        {"labelPassword_reserve", "QLabel", "Password"},
        {"password_reserve", "QLineEdit", ""},
        {"labelDriver_reserve", "QLabel", "Driver"},
        {"driver_reserve", "QComboBox", ""},
        {"groupVelkDriver", "QGroupBox", "VELK Driver"},
        {"labelVelkDriver", "QLabel", "Log Driver"},
        {"velkDriver", "QLineEdit", ""},
        // Display
        {"groupFields", "QGroupBox", "Fields"},
        {"labelShow", "QLabel", "Show"},
        {"labelWidth", "QLabel", "Width"},
        {"showDateTime", "QCheckBox", "Date && Time"},
        {"showMsec", "QCheckBox", "mSeconds"},
        {"showGroup", "QCheckBox", "Group"},
        {"showDevice", "QCheckBox", "Device"},
        {"showLocation", "QCheckBox", "Location\n(from Instances)"},
        {"showProcess", "QCheckBox", "Process"},
        {"showState", "QCheckBox", "State"},
        {"showLevel", "QCheckBox", "Level"},
        {"showText", "QCheckBox", "Text"},
        {"widthDateTime", "QSpinBox", ""},
        {"widthGroup", "QSpinBox", ""},
        {"widthDevice", "QSpinBox", ""},
        {"widthLocation", "QSpinBox", ""},
        {"widthProcs", "QSpinBox", ""},
        {"widthState", "QSpinBox", ""},
        {"widthLevel", "QSpinBox", ""},
        {"groupEntries", "QGroupBox", "Entries"},
        {"maxEntries", "QSpinBox", ""},
        {"showActive", "QCheckBox", "Show Single Instance"},
        {"groupOrder", "QGroupBox", "Order By"},
        {"comboOrder", "QComboBox", ""},
        {"orderAscending", "QCheckBox", "Ascending"},
        {"groupNotify", "QGroupBox", "Notify"},
        {"notifyPress", "QCheckBox", "Pressed"},
        {"notifyChange", "QCheckBox", "Selected Changed"},
        {"groupShowGroup", "QGroupBox", "Show Group"},
        {"checkShowIfNoGroup", "QCheckBox", "Show if No Group"},
        {"groupStylesheet", "QGroupBox", "Stylesheet"},
        {"stylesheet", "QLineEdit", ""},
        {"groupStates", "QGroupBox", "States"},
        {"statesheet", "QLineEdit", ""},
        {"groupLineHeight", "QGroupBox", "Line Height"},
        {"labelMinHeight", "QLabel", "Minimum"},
        {"minHeight", "QSpinBox", ""},
        {"groupScroll", "QGroupBox", "Scroll Display"},
        {"scrollAuto", "QRadioButton", "Auto"},
        {"scrollNever", "QRadioButton", "Never"},
        {"scrollAlways", "QRadioButton", "Always"},
        {"groupScrollBar", "QGroupBox", "Scroll Bar"},
        {"m_pRadioScrollBarAuto", "QRadioButton", "Auto"},
        {"m_pRadioScrollBarAlwaysOff", "QRadioButton", "Always Off"},
        {"m_pRadioScrollBarAlwaysOn", "QRadioButton", "Always On"},
        // Filter
        {"groupTextFilter", "QGroupBox", "Text Filtering"},
        {"labelFilterDevice", "QLabel", "Device"},
        {"filterDevice", "QLineEdit", ""},
        {"labelFilterGroup", "QLabel", "Group"},
        {"filterGroup", "QLineEdit", ""},
        {"labelFilterProcess", "QLabel", "Process"},
        {"filterProcess", "QLineEdit", ""},
        {"labelFilterText", "QLabel", "Text"},
        {"filterText", "QLineEdit", ""},
        {"groupState", "QGroupBox", "State"},
        {"filterStateAll", "QCheckBox", "All"},
        {"filterStateOn", "QCheckBox", "On"},
        {"filterStateFon", "QCheckBox", "Force On"},
        {"filterStateOff", "QCheckBox", "Off"},
        {"filterStateFoff", "QCheckBox", "Force Off"},
        {"filterStateAck", "QCheckBox", "Acknowledge"},
        {"filterStateIgnore", "QCheckBox", "Ignore"},
        {"filterStateLatched", "QCheckBox", "Latched"},
        {"filterStateUnknown", "QCheckBox", "Unknown"},
        {"groupLevel", "QGroupBox", "Level"},
        {"filterLevelAll", "QCheckBox", "All"},
        {"filterLevelInfo", "QCheckBox", "Information"},
        {"filterLevelMinWarn", "QCheckBox", "Minor Warning"},
        {"filterLevelMajWarn", "QCheckBox", "Major Warning"},
        {"filterLevelMinAl", "QCheckBox", "Minor Alarm"},
        {"filterLevelMajAl", "QCheckBox", "Major Alarm"},
        {"m_pqGroupDateTime", "QGroupBox", "Date/Time"},
        {"m_pqRadioDateAll", "QRadioButton", "All"},
        {"m_pqRadioDateDaysBack", "QRadioButton", "Days Back"},
        {"m_pqRadioDateTimeBefore", "QRadioButton", "Before Date/Time"},
        {"m_pqRadioDateTimeAfter", "QRadioButton", "After Date/Time"},
        {"m_pqRadioDateTimeBetween", "QRadioButton", "Between Date/Times"},
        {"m_pqRadioDateBetween", "QRadioButton", "Between Dates"},
        {"m_pqRadioDateAfter", "QRadioButton", "After Date"},
        {"m_pqRadioDateBefore", "QRadioButton", "Before Date"},
        {"m_pqSpinDaysBack", "QSpinBox", ""},
        {"m_pqDateTimeBefore", "QDateTimeEdit", ""},
        {"m_pqDateTimeAfter", "QDateTimeEdit", ""},
        {"m_pqDateTimeBetweenStart", "QDateTimeEdit", ""},
        {"m_pqDateTimeBetweenEnd", "QDateTimeEdit", ""},
        {"m_pqDateBetweenStart", "QDateEdit", ""},
        {"m_pqDateBetweenEnd", "QDateEdit", ""},
        {"m_pqDateAfter", "QDateEdit", ""},
        {"m_pqDateBefore", "QDateEdit", ""},
        {"m_pqGroupDateTimeCompareMode", "QGroupBox", "Comparison Mode"},
        {"m_pqRadioDateTimeInclusive", "QRadioButton", "Inclusive (<=, >=)"},
        {"m_pqRadioDateTimeExclusive", "QRadioButton", "Exclusive (<, >)"},
        // Below the tabs
        {"button_help", "QPushButton", "&Help"},
        {"buttonOk", "QPushButton", "&OK"},
        {"buttonCancel", "QPushButton", "&Cancel"},
    });

    // A button treats a single ampersand as the mark of a shortcut letter, so the text holds two
    // to show one. Undoubled, it equals the "Date & Time" entry in the order list and the column
    // title of the control.
    EXPECT_EQ(child<QCheckBox>(&dialog, "showDateTime")->text().replace("&&", "&"), "Date & Time");
    // The shortcuts come from the ampersand in the button texts: "&Help" gives Alt+H. Changing the
    // marked letter in a text changes the key.
    EXPECT_EQ(child<QPushButton>(&dialog, "button_help")->shortcut(), QKeySequence("Alt+H"));
    EXPECT_EQ(child<QPushButton>(&dialog, "buttonOk")->shortcut(), QKeySequence("Alt+O"));
    EXPECT_EQ(child<QPushButton>(&dialog, "buttonCancel")->shortcut(), QKeySequence("Alt+C"));
    for (const char* name : {"password", "password_reserve"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(child<QLineEdit>(&dialog, name)->echoMode(), QLineEdit::Password) << "never shown as typed";
    }
    for (const char* name : {"driver", "driver_reserve"}) {
        SCOPED_TRACE(name);
        // The drivers can be typed as well as picked, so a name that is not in the list remains
        // possible. Switching duplicates off affects only what the user enters; code can still add
        // the same driver twice.
        EXPECT_TRUE(child<QComboBox>(&dialog, name)->isEditable());
        EXPECT_FALSE(child<QComboBox>(&dialog, name)->duplicatesEnabled());
    }

    // The order list offers the seven default columns in their usual order. Location has a column
    // of its own but is not among the sort fields.
    auto* order = child<QComboBox>(&dialog, "comboOrder");
    QStringList items;
    for (int i = 0; i < order->count(); ++i)
        items.append(order->itemText(i));
    EXPECT_EQ(items, (QStringList{"Date & Time", "Group", "Device", "Process", "State", "Level", "Text"}));

    // The upper limit of maxEntries, 2000, is also the highest value the control accepts for
    // MaxShow, so the dialog cannot offer a larger number that the control would then cut down.
    const struct
    {
        const char* name;
        int maximum;
    } spins[] = {
        {"widthDateTime", 1000}, {"widthGroup", 1000}, {"widthDevice", 1000}, {"widthLocation", 1000},
        {"widthProcs", 1000},    {"widthState", 1000}, {"widthLevel", 1000},  {"maxEntries", 2000},
        {"minHeight", 2000},
    };
    for (const auto& spin : spins) {
        SCOPED_TRACE(spin.name);
        EXPECT_EQ(child<QSpinBox>(&dialog, spin.name)->minimum(), 0);
        EXPECT_EQ(child<QSpinBox>(&dialog, spin.name)->maximum(), spin.maximum);
    }
}

// The id of a button is its position in the list, so scrollAuto is 0, scrollNever 1 and
// scrollAlways 2. Code that turns an id into a mode depends on this numbering, and a button
// inserted in the middle would shift all the ids after it.
TEST(chronicleEditDialog, itsRadioButtonsCarryTheirIds)
{
    chronicle_edit dialog;
    const struct
    {
        const char* group;
        QStringList buttons;
    } groups[] = {
        {"groupScroll", {"scrollAuto", "scrollNever", "scrollAlways"}},
        {"groupScrollBar", {"m_pRadioScrollBarAuto", "m_pRadioScrollBarAlwaysOff", "m_pRadioScrollBarAlwaysOn"}},
        {"m_pqGroupDateTime",
         {"m_pqRadioDateAll", "m_pqRadioDateDaysBack", "m_pqRadioDateTimeBefore", "m_pqRadioDateTimeAfter",
          "m_pqRadioDateTimeBetween", "m_pqRadioDateBetween", "m_pqRadioDateAfter", "m_pqRadioDateBefore"}},
        {"m_pqGroupDateTimeCompareMode", {"m_pqRadioDateTimeInclusive", "m_pqRadioDateTimeExclusive"}},
    };
    for (const auto& group : groups) {
        SCOPED_TRACE(group.group);
        // A button group has the same object name as the group box around its buttons; both are
        // found because the lookup also goes by type.
        auto* ids = child<QButtonGroup>(&dialog, group.group);
        ASSERT_TRUE(ids);
        // The sizes are compared first, so an extra button in the dialog is noticed and not just
        // passed over by the loop.
        ASSERT_EQ(ids->buttons().size(), group.buttons.size());
        for (int id = 0; id < group.buttons.size(); ++id)
            EXPECT_EQ(ids->button(id)->objectName(), group.buttons[id]) << id;
    }
}

// With All chosen for states, levels and dates, the detailed widgets have nothing to add and start
// disabled. The date widgets are listed in full, the state and level boxes by a sample of two
// each.
TEST(chronicleEditDialog, startsWithEveryStateLevelAndDate)
{
    chronicle_edit dialog;
    EXPECT_TRUE(child<QCheckBox>(&dialog, "filterLevelAll")->isChecked());
    EXPECT_TRUE(child<QCheckBox>(&dialog, "filterStateAll")->isChecked());
    EXPECT_TRUE(child<QRadioButton>(&dialog, "m_pqRadioDateAll")->isChecked());
    for (const char* name : {"m_pqSpinDaysBack", "m_pqDateTimeBefore", "m_pqDateTimeAfter", "m_pqDateTimeBetweenStart",
                             "m_pqDateTimeBetweenEnd", "m_pqDateBetweenStart", "m_pqDateBetweenEnd", "m_pqDateAfter",
                             "m_pqDateBefore", "filterStateOn", "filterStateUnknown", "filterLevelInfo",
                             "filterLevelMajAl"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(child<QWidget>(&dialog, name)->isEnabled());
    }
    EXPECT_EQ(child<QDateEdit>(&dialog, "m_pqDateBefore")->date(), QDate::currentDate()) << "today is offered";
}

// Two kinds of box are covered. A field's box enables its widgets while it is checked; the All
// boxes work the other way round and enable the single states or levels while they are unchecked.
TEST(chronicleEditDialog, aBoxEnablesTheWidgetsThatBelongToItWhileItIsChecked)
{
    chronicle_edit dialog;
    const struct
    {
        const char* box;
        // True when checking the box enables the widgets, false when checking it disables them, as
        // for the two All boxes.
        bool enablesWhenChecked;
        QStringList widgets;
    } rows[] = {
        {"m_pqCheckEnableMainDb", true, {"m_pqGroupMainDb"}},
        {"m_pqCheckEnableReserveDb", true, {"m_pqGroupReserveDb"}},
        {"showDateTime", true, {"showMsec", "widthDateTime"}},
        {"showGroup", true, {"widthGroup"}},
        {"showDevice", true, {"widthDevice"}},
        {"showLocation", true, {"widthLocation"}},
        {"showProcess", true, {"widthProcs"}},
        {"showState", true, {"widthState"}},
        {"showLevel", true, {"widthLevel"}},
        {"filterStateAll", false,
         {"filterStateOn", "filterStateFon", "filterStateOff", "filterStateFoff", "filterStateAck", "filterStateIgnore",
          "filterStateLatched", "filterStateUnknown"}},
        {"filterLevelAll", false,
         {"filterLevelInfo", "filterLevelMinWarn", "filterLevelMajWarn", "filterLevelMinAl", "filterLevelMajAl"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.box);
        auto* box = child<QCheckBox>(&dialog, row.box);
        // Setting a box to the state it already has emits no signal, so the first true may test
        // only the initial state. The false and the second true then force a change in each
        // direction.
        for (const bool checked : {true, false, true}) {
            box->setChecked(checked);
            // The expected state is checked == enablesWhenChecked. For filterStateAll, where
            // enablesWhenChecked is false, a checked box gives true == false, so the single states
            // must be disabled; an unchecked one gives false == false, so they must be enabled.
            for (const QString& name : row.widgets)
                EXPECT_EQ(child<QWidget>(&dialog, name.toLatin1())->isEnabled(), checked == row.enablesWhenChecked)
                    << name.toStdString() << " with the box " << (checked ? "checked" : "unchecked");
        }
    }
}

// After each choice all nine widgets are checked, not only those of the chosen mode, so a widget
// left enabled by the previous mode is caught. All comes last with an empty list and must switch
// off what the mode before it had enabled.
TEST(chronicleEditDialog, eachDateModeEnablesOnlyItsOwnWidgets)
{
    chronicle_edit dialog;
    const QStringList all{"m_pqSpinDaysBack",      "m_pqDateTimeBefore",     "m_pqDateTimeAfter",
                          "m_pqDateTimeBetweenStart", "m_pqDateTimeBetweenEnd", "m_pqDateBetweenStart",
                          "m_pqDateBetweenEnd",    "m_pqDateAfter",          "m_pqDateBefore"};
    const struct
    {
        const char* radio;
        QStringList enabled;
    } modes[] = {
        {"m_pqRadioDateDaysBack", {"m_pqSpinDaysBack"}},
        {"m_pqRadioDateTimeBefore", {"m_pqDateTimeBefore"}},
        {"m_pqRadioDateTimeAfter", {"m_pqDateTimeAfter"}},
        {"m_pqRadioDateTimeBetween", {"m_pqDateTimeBetweenStart", "m_pqDateTimeBetweenEnd"}},
        {"m_pqRadioDateBetween", {"m_pqDateBetweenStart", "m_pqDateBetweenEnd"}},
        {"m_pqRadioDateAfter", {"m_pqDateAfter"}},
        {"m_pqRadioDateBefore", {"m_pqDateBefore"}},
        {"m_pqRadioDateAll", {}},
    };
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode.radio);
        // click() acts like the user: it emits clicked as well as toggled, so the test holds
        // whichever of the two signals the dialog listens to.
        child<QRadioButton>(&dialog, mode.radio)->click();
        for (const QString& name : all)
            EXPECT_EQ(child<QWidget>(&dialog, name.toLatin1())->isEnabled(), mode.enabled.contains(name))
                << name.toStdString();
    }
}

// For QODBC and QODBC3 the host field is emptied and disabled; the other drivers enable it again
// but do not restore the text. The rule is tested for the main and the reserve connection, each
// with its own widgets.
TEST(chronicleEditDialog, choosingOdbcEmptiesTheHostAndAnotherDriverEnablesItAgain)
{
    chronicle_edit dialog;
    // The reserve widgets have the names of the main ones plus "_reserve". An empty suffix stands
    // for the main connection, which is what the tests of suffix[0] tell apart.
    for (const char* suffix : {"", "_reserve"}) {
        SCOPED_TRACE(suffix[0] ? "reserve" : "main");
        auto* drivers = child<QComboBox>(&dialog, (QByteArray("driver") + suffix).constData());
        auto* host = child<QLineEdit>(&dialog, (QByteArray("hostName") + suffix).constData());
        // A widget counts as disabled while one of its parents is, so the connection has to be
        // enabled before isEnabled() can tell anything about the driver rule.
        child<QCheckBox>(&dialog, suffix[0] ? "m_pqCheckEnableReserveDb" : "m_pqCheckEnableMainDb")->setChecked(true);
        drivers->addItems({"QSQLITE", "QODBC3", "QODBC", "QMARIADB"});
        const struct
        {
            const char* driver;
            bool hostUsable;
        } steps[] = {{"QODBC3", false}, {"QSQLITE", true}, {"QODBC", false}, {"QMARIADB", true}};
        for (const auto& step : steps) {
            SCOPED_TRACE(step.driver);
            // Filled again before each driver is chosen; otherwise the text emptied by an ODBC
            // step would still be empty in the step after it, and nothing would show that other
            // drivers leave a host alone. Setting text from code works on a disabled field too.
            host->setText("studio-db");
            drivers->setCurrentText(step.driver);
            EXPECT_EQ(host->isEnabled(), step.hostUsable);
            EXPECT_EQ(host->text(), step.hostUsable ? "studio-db" : "");
        }
        drivers->setCurrentText("QODBC3");
        drivers->setCurrentText("QSQLITE");
        EXPECT_TRUE(host->isEnabled());
        EXPECT_EQ(host->text(), "") << "the old host does not come back";
        // Changes the text of the editable box without selecting an item. A rule tied to the index
        // of the selected item would miss it, so the dialog has to follow the text.
        drivers->setEditText("QODBC3");
        EXPECT_FALSE(host->isEnabled()) << "a driver typed in counts as one chosen";
    }
}

// The dialog remembers the start and end last entered and offers them to the next mode. Modes with
// a single bound use the start. Each block builds its own dialog, because a shared one would carry
// the dates of one scenario into the next.
TEST(chronicleEditDialog, aDateEnteredInOneModeCarriesOverToTheNext)
{
    const QDate march7(2024, 3, 7);
    // The time has seconds other than zero, so a step that drops or rounds the time would be
    // noticed.
    const QDateTime noon(march7, QTime(12, 30, 15));
    const QDateTime evening(QDate(2024, 3, 9), QTime(18, 0, 0));
    {
        SCOPED_TRACE("Before Date, then Between Dates");
        chronicle_edit dialog;
        child<QRadioButton>(&dialog, "m_pqRadioDateBefore")->click();
        // Entered while its mode is active, which is what makes the date count as entered; the
        // last block shows the opposite case.
        child<QDateEdit>(&dialog, "m_pqDateBefore")->setDate(march7);
        child<QRadioButton>(&dialog, "m_pqRadioDateBetween")->click();
        EXPECT_EQ(child<QDateEdit>(&dialog, "m_pqDateBetweenStart")->date(), march7);
    }
    {
        SCOPED_TRACE("Between Date/Times, then Between Dates, Before Date/Time and After Date");
        chronicle_edit dialog;
        child<QRadioButton>(&dialog, "m_pqRadioDateTimeBetween")->click();
        child<QDateTimeEdit>(&dialog, "m_pqDateTimeBetweenStart")->setDateTime(noon);
        child<QDateTimeEdit>(&dialog, "m_pqDateTimeBetweenEnd")->setDateTime(evening);
        // Date widgets show just the day: the start gives March 7 and the end March 9. The times
        // 12:30:15 and 18:00:00 are not visible in this mode but must not be forgotten.
        child<QRadioButton>(&dialog, "m_pqRadioDateBetween")->click();
        EXPECT_EQ(child<QDateEdit>(&dialog, "m_pqDateBetweenStart")->date(), march7);
        EXPECT_EQ(child<QDateEdit>(&dialog, "m_pqDateBetweenEnd")->date(), evening.date());
        child<QRadioButton>(&dialog, "m_pqRadioDateTimeBefore")->click();
        // The start is used, not the end, and it still has its time of 12:30:15 although the mode
        // in between showed only dates.
        EXPECT_EQ(child<QDateTimeEdit>(&dialog, "m_pqDateTimeBefore")->dateTime(), noon);
        child<QRadioButton>(&dialog, "m_pqRadioDateAfter")->click();
        EXPECT_EQ(child<QDateEdit>(&dialog, "m_pqDateAfter")->date(), march7);
    }
    {
        SCOPED_TRACE("a date keeps the time entered before it");
        chronicle_edit dialog;
        child<QRadioButton>(&dialog, "m_pqRadioDateTimeAfter")->click();
        child<QDateTimeEdit>(&dialog, "m_pqDateTimeAfter")->setDateTime(noon);
        child<QRadioButton>(&dialog, "m_pqRadioDateAfter")->click();
        // Only the day is replaced. With 12:30:15 entered before, the moment becomes 2024-04-01
        // 12:30:15, which the last check of this block expects.
        child<QDateEdit>(&dialog, "m_pqDateAfter")->setDate(QDate(2024, 4, 1));
        child<QRadioButton>(&dialog, "m_pqRadioDateTimeAfter")->click();
        EXPECT_EQ(child<QDateTimeEdit>(&dialog, "m_pqDateTimeAfter")->dateTime(),
                  QDateTime(QDate(2024, 4, 1), noon.time()));
    }
    {
        SCOPED_TRACE("a mode chosen before any date is entered keeps what its widget shows");
        chronicle_edit dialog;
        // This widget is set while the mode All is active, so the date is shown but not remembered
        // as entered. The mode changes that follow then have nothing to carry over, and the end
        // keeps March 7 while the start still shows today.
        child<QDateEdit>(&dialog, "m_pqDateBetweenEnd")->setDate(march7);
        child<QRadioButton>(&dialog, "m_pqRadioDateBefore")->click();
        child<QRadioButton>(&dialog, "m_pqRadioDateBetween")->click();
        EXPECT_EQ(child<QDateEdit>(&dialog, "m_pqDateBetweenStart")->date(), QDate::currentDate());
        EXPECT_EQ(child<QDateEdit>(&dialog, "m_pqDateBetweenEnd")->date(), march7);
    }
}

// A filter made by commands, shown on the Filter tab and read back.
struct filterCase
{
    const char* name;
    QStringList commands;    // given to a cleared filter
    QStringList sent;        // what the Filter tab sends back
};

// Turns a list of commands into the settings text of a cleared filter. Two lists that are spelled
// differently, say with a blank or a "T" between day and time, can be compared by the filter they
// produce. A rejected command is reported with EXPECT because ASSERT cannot be used in a function
// that returns a value.
QStringList filterSettings(const QStringList& commands)
{
    logFilter filter;
    for (const QString& command : commands)
        EXPECT_TRUE(filter.applyCommand(command)) << command.toStdString();
    QString settings;
    filter.appendSettings(settings);
    return settings.split('\n', Qt::SkipEmptyParts);
}

// Makes each filter from commands, shows it in a new dialog and reads the tab back. The result is
// checked twice: as the exact list, with its order, and by its effect on a cleared filter, so a
// respelled command is accepted only if it means the same.
TEST(chronicleEditDialog, theFilterTabShowsTheFilterAndSendsItBack)
{
    // The tab has a single choice of comparison mode but sends it for dates and for moments, even
    // when it is the default. So "days back, inclusive", which sets only the Date mode, comes back
    // with both set to Inclusive.
    const QStringList exclusive{"Filter.Date.CompareMode=Exclusive", "Filter.DateTime.CompareMode=Exclusive"};
    const QStringList inclusive{"Filter.Date.CompareMode=Inclusive", "Filter.DateTime.CompareMode=Inclusive"};
    const QStringList everything{"Filter.Level.All=true", "Filter.State.All=true"};
    // The tab sends texts first, then the date bound, the two comparison modes, the levels and the
    // states. Moments come back with a "T" between day and time, and a range given with "&" comes
    // back with "+". With All off, that line is replaced by one line for each of the five levels
    // or eight states, whether true or false: switching off Info and Major.Alarm still sends the
    // other three as true.
    const filterCase cases[] = {
        {"no filter", {}, exclusive + everything},
        {"texts",
         {"Filter.Devices.set=RTR_MAIN; VTR %", "Filter.Groups.set=studio", "Filter.Processes.set=take",
          "Filter.Text.set=it's on"},
         QStringList{"Filter.Devices.set=RTR_MAIN; VTR %", "Filter.Groups.set=studio", "Filter.Processes.set=take",
                     "Filter.Text.set=it's on"}
             + exclusive + everything},
        {"days back, inclusive", {"Filter.Date.DaysBack=3", "Filter.Date.CompareMode=Inclusive"},
         QStringList{"Filter.Date.DaysBack=3"} + inclusive + everything},
        {"before a moment", {"Filter.DateTime.Before=2024-03-07 12:30:15"},
         QStringList{"Filter.DateTime.Before=2024-03-07T12:30:15"} + exclusive + everything},
        {"after a moment", {"Filter.DateTime.After=2024-03-07T08:00:00"},
         QStringList{"Filter.DateTime.After=2024-03-07T08:00:00"} + exclusive + everything},
        {"between moments", {"Filter.DateTime.Between=2024-03-07 08:00:00 + 2024-03-09 18:00:00"},
         QStringList{"Filter.DateTime.Between=2024-03-07T08:00:00 + 2024-03-09T18:00:00"} + exclusive + everything},
        {"between days", {"Filter.Date.Between=2024-03-01 & 2024-03-07"},
         QStringList{"Filter.Date.Between=2024-03-01 + 2024-03-07"} + exclusive + everything},
        {"after a day", {"Filter.Date.After=2024-03-01"},
         QStringList{"Filter.Date.After=2024-03-01"} + exclusive + everything},
        {"before a day", {"Filter.Date.Before=2024-03-01"},
         QStringList{"Filter.Date.Before=2024-03-01"} + exclusive + everything},
        {"some levels and states",
         {"Filter.Level.Info=false", "Filter.Level.Major.Alarm=false", "Filter.State.All=false", "Filter.State.On=false",
          "Filter.State.Unknown=false"},
         exclusive
             + QStringList{"Filter.Level.Info=false",     "Filter.Level.Minor.Warning=true",
                           "Filter.Level.Major.Warning=true", "Filter.Level.Minor.Alarm=true",
                           "Filter.Level.Major.Alarm=false", "Filter.State.On=false",
                           "Filter.State.ForceOn=true",   "Filter.State.Off=true",
                           "Filter.State.ForceOff=true",  "Filter.State.Ack=true",
                           "Filter.State.Ignore=true",    "Filter.State.Latched=true",
                           "Filter.State.Unknown=false"}},
    };
    for (const filterCase& c : cases) {
        SCOPED_TRACE(c.name);
        logFilter filter;
        for (const QString& command : c.commands)
            ASSERT_TRUE(filter.applyCommand(command)) << command.toStdString();
        chronicle_edit dialog;
        dialog.fillFilter(filter);
        EXPECT_EQ(dialog.filterCommands(), c.sent);
        // Sent to a cleared filter, the commands give the filter that was shown.
        EXPECT_EQ(filterSettings(dialog.filterCommands()), filterSettings(c.commands));
    }
}

TEST(chronicleEditDialog, theFilterTabShowsTheFiltersModeAndBounds)
{
    // The order of these commands matters. The last one that sets a date mode decides the mode,
    // and both ranges write the same pair of bounds, so the dates March 1 and 5 replace the
    // moments of March 7 and 9. The number of days is kept apart and stays 12.
    logFilter filter;
    filter.applyCommand("Filter.DateTime.Between=2024-03-07 08:00:00 + 2024-03-09 18:00:00");
    filter.applyCommand("Filter.Date.DaysBack=12"); // the days stay, whatever the mode
    filter.applyCommand("Filter.Date.Between=2024-03-01 + 2024-03-05");
    filter.applyCommand("Filter.Date.CompareMode=Inclusive");
    filter.applyCommand("Filter.Level.Minor.Alarm=false");
    chronicle_edit dialog;
    dialog.fillFilter(filter);
    EXPECT_TRUE(child<QRadioButton>(&dialog, "m_pqRadioDateBetween")->isChecked());
    // The tab is filled by code here, not by a click, and the widgets must still be enabled to
    // suit the mode: those for dates on, those for moments off.
    EXPECT_TRUE(child<QDateEdit>(&dialog, "m_pqDateBetweenStart")->isEnabled());
    EXPECT_FALSE(child<QDateTimeEdit>(&dialog, "m_pqDateTimeBetweenStart")->isEnabled());
    EXPECT_EQ(child<QDateEdit>(&dialog, "m_pqDateBetweenStart")->date(), QDate(2024, 3, 1));
    EXPECT_EQ(child<QDateEdit>(&dialog, "m_pqDateBetweenEnd")->date(), QDate(2024, 3, 5));
    EXPECT_EQ(child<QSpinBox>(&dialog, "m_pqSpinDaysBack")->value(), 12);
    EXPECT_TRUE(child<QRadioButton>(&dialog, "m_pqRadioDateTimeInclusive")->isChecked());
    // Switching off one level ends All for the levels, which enables the single boxes so that the
    // unchecked one can be seen and changed. The states are independent of this and keep their
    // All.
    EXPECT_FALSE(child<QCheckBox>(&dialog, "filterLevelAll")->isChecked());
    EXPECT_TRUE(child<QCheckBox>(&dialog, "filterLevelMinAl")->isEnabled());
    EXPECT_FALSE(child<QCheckBox>(&dialog, "filterLevelMinAl")->isChecked());
    EXPECT_TRUE(child<QCheckBox>(&dialog, "filterStateAll")->isChecked());

    // The filter's bounds are the dates last entered: another mode shows them.
    child<QRadioButton>(&dialog, "m_pqRadioDateTimeBetween")->click();
    // Both bounds show midnight and not 08:00 or 18:00, because the later date range replaced the
    // earlier moments together with their times.
    EXPECT_EQ(child<QDateTimeEdit>(&dialog, "m_pqDateTimeBetweenStart")->dateTime(), QDateTime(QDate(2024, 3, 1), QTime(0, 0)));
    EXPECT_EQ(child<QDateTimeEdit>(&dialog, "m_pqDateTimeBetweenEnd")->dateTime(), QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
}

// Checking all five levels one by one is not turned back into All. The dialog sends five separate
// commands, and the filter keeps levelAll false while still letting the entry through.
TEST(chronicleEditDialog, everyLevelCheckedWithoutAllSendsFiveLevels)
{
    chronicle_edit dialog;
    // All is checked at the start, so one click unchecks it and enables the five level boxes.
    child<QCheckBox>(&dialog, "filterLevelAll")->click();
    for (const char* name : {"filterLevelInfo", "filterLevelMinWarn", "filterLevelMajWarn", "filterLevelMinAl",
                             "filterLevelMajAl"})
        child<QCheckBox>(&dialog, name)->setChecked(true);
    const QStringList sent = dialog.filterCommands();
    // The list starts with the two comparison modes, since no text and no date bound was entered.
    // The five level commands therefore take positions 2 to 6.
    EXPECT_EQ(sent.mid(2, 5), (QStringList{"Filter.Level.Info=true", "Filter.Level.Minor.Warning=true",
                                           "Filter.Level.Major.Warning=true", "Filter.Level.Minor.Alarm=true",
                                           "Filter.Level.Major.Alarm=true"}));
    logFilter filter;
    for (const QString& command : sent)
        filter.applyCommand(command);
    EXPECT_FALSE(filter.levelAll);
    EXPECT_TRUE(filter.matches(QDateTime::currentDateTime(), 5, 1, "RTR", "take", "studio", "text"));
}

TEST(chronicleEditDialog, showsTheLogControlsHelpPage)
{
    chronicle_edit dialog;
    auto* button = child<QPushButton>(&dialog, "button_help");
    ASSERT_TRUE(button->isEnabled()) << "the facility ships the page";
    button->click();
    // The viewer is found as a child of the dialog, so it is destroyed along with it. That the
    // test gets this far also shows that the click returns while the help stays open; a viewer
    // that blocked would hold it up.
    auto* viewer = dialog.findChild<velk_helpViewer*>();
    ASSERT_TRUE(viewer);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_EQ(viewer->windowTitle(), "Help - The log control (chronicle)");
    // Looks for a command name in the text, so an empty page, or one that does not describe the
    // commands, is not accepted just because a window with the right title opened.
    EXPECT_TRUE(viewer->findChild<QTextBrowser*>("helpText")->toPlainText().contains("Filter.Devices.set"));
    velk_keepScreenshot(viewer, "helpViewer_chronicle");
}

TEST(chronicleEditDialog, withoutItsHelpPageTheHelpButtonIsOff)
{
    // Has to be in place before the dialog is built, since the button is already expected to be
    // off right after construction.
    facilityWithoutHelp bare;
    chronicle_edit dialog;
    EXPECT_FALSE(child<QPushButton>(&dialog, "button_help")->isEnabled());
    // Starts after the dialog has been built, so the single line counted below comes from the call
    // to help() and not from the constructor.
    velk_debugCapture debug;
    // Called directly because a disabled button cannot be clicked. Even then the dialog must cope:
    // it writes one message and opens no viewer.
    dialog.help();
    EXPECT_EQ(debug.lines().filter("chronicle: no help page ").size(), 1);
    EXPECT_FALSE(dialog.findChild<velk_helpViewer*>());
}

} // namespace
