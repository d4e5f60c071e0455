/*
 * Builds the widgets of the log control's edit dialog and lays them out on three tabs. The
 * constructor makes the tab widget and then calls one method per tab; these create the widgets,
 * store them in the dialog's members and connect the check boxes and radio buttons that enable or
 * disable other widgets. The helpers at the top build the recurring pieces: spin boxes, date
 * fields, radio groups, flag groups and a database's group. Filling in values and reading them
 * back is left to the derived class, which depends on the button ids given here. Qt's parent links
 * own the widgets, so nothing is deleted by hand.
 */
#include "chronicle_editBase.h"

#include "dialogParts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <initializer_list>

namespace {

// A spin box from 0 to maximum, both included. QSpinBox holds a value set beyond its range to the
// nearest end: 12000 in a box up to 9999 becomes 9999.
QSpinBox* spinBox(QWidget* parent, const char* name, int maximum)
{
    auto* box = named(new QSpinBox(parent), name);
    box->setRange(0, maximum);
    return box;
}

// `target` can be used only while `box` is checked.
void enableWhileChecked(QAbstractButton* box, QWidget* target)
{
    // toggled comes only when the state changes, so the line after it sets the state that holds
    // until the first change. Without that, the target would stay enabled beside an unchecked box.
    QObject::connect(box, &QAbstractButton::toggled, target, &QWidget::setEnabled);
    target->setEnabled(box->isChecked());
}

// `target` can be used only while `box` is not checked.
void disableWhileChecked(QAbstractButton* box, QWidget* target)
{
    // Passing target as the context object ends the connection when target is destroyed, so the
    // lambda does not run with a dangling pointer.
    QObject::connect(box, &QAbstractButton::toggled, target, [target](bool on) { target->setEnabled(!on); });
    target->setEnabled(!box->isChecked());
}

// Puts a label and its field in a new row below what the grid holds. An empty QGridLayout already
// counts one row, so the first pair goes to row 1 and row 0 stays empty.
void addRow(QGridLayout* grid, QLabel* label, QWidget* field)
{
    const int row = grid->rowCount();
    grid->addWidget(label, row, 0);
    grid->addWidget(field, row, 1);
}

// The format goes down to seconds because a section left out of it could not be edited by the
// designer.
QDateTimeEdit* dateTimeEdit(QWidget* parent, const char* name)
{
    auto* edit = named(new QDateTimeEdit(parent), name);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    edit->setCalendarPopup(true);
    return edit;
}

// Shows the day only; the derived class keeps any time of day beside it, in the date it remembers.
QDateEdit* dateEdit(QWidget* parent, const char* name)
{
    auto* edit = named(new QDateEdit(parent), name);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edit->setCalendarPopup(true);
    return edit;
}


// A button the dialog keeps in a member, with its object name and text.
template <class Button>
struct buttonSpec
{
    // Address of the dialog's own pointer. The helper that creates the button writes it there, so
    // the list can be written before the button exists.
    Button** member;
    const char* name;
    QString text;
};

// Radio buttons with the ids 0, 1, 2 ... in the order given; their button
// group carries the box's name.
QGroupBox* radioGroup(QWidget* parent, const char* name, const QString& title, QButtonGroup** ids,
                      std::initializer_list<buttonSpec<QRadioButton>> buttons)
{
    // The box is parent of both the radio buttons and their button group, so they all go together
    // with it.
    auto* box = named(new QGroupBox(title, parent), name);
    *ids = named(new QButtonGroup(box), name);
    auto* column = new QVBoxLayout(box);
    // The ids come from the position in the list alone, so moving an entry renumbers the buttons
    // for code that asks the group for its checked id.
    int id = 0;
    for (const auto& button : buttons) {
        *button.member = named(new QRadioButton(button.text, box), button.name);
        (*ids)->addButton(*button.member, id++);
        column->addWidget(*button.member);
    }
    return box;
}

// Flags in two columns below an All box that stands for all of them.
QGroupBox* flagGroup(QWidget* parent, const char* name, const QString& title, const buttonSpec<QCheckBox>& all,
                     std::initializer_list<buttonSpec<QCheckBox>> flags)
{
    // Builds the All box first, since each flag is tied to it as soon as it is made. While All is
    // checked the flags are disabled but keep their check marks.
    auto* box = named(new QGroupBox(title, parent), name);
    *all.member = named(new QCheckBox(all.text, box), all.name);
    auto* grid = new QGridLayout(box);
    grid->addWidget(*all.member, 0, 0);
    int at = 0;
    for (const auto& flag : flags) {
        *flag.member = named(new QCheckBox(flag.text, box), flag.name);
        // Row 0 belongs to the All box, hence the 1. The flags fill the rows from left to right:
        // the fifth one, with at equal to 4, goes to row 3, column 0.
        grid->addWidget(*flag.member, 1 + at / 2, at % 2);
        disableWhileChecked(*all.member, *flag.member);
        ++at;
    }
    return box;
}

// One database's group: the Enable box, and below it the fields it enables.
// The object names of the reserve's carry the suffix "_reserve".
struct databaseGroup
{
    // Only carries the pointers back to makeGeneralTab(), which copies them into the dialog's
    // members; the widgets belong to their Qt parents.
    QGroupBox* group;
    QCheckBox* enable;
    QWidget* fields;
    databaseFields field;
};

// suffix must not be null: an empty string makes the main database's group, any other text the
// reserve's. It selects the object names here and is passed on for the names of the fields. This
// is a free function, so it calls tr() through the class to keep the dialog's translation context.
databaseGroup makeDatabaseGroup(QWidget* tab, const QString& title, const char* suffix)
{
    const bool reserve = *suffix != 0;
    databaseGroup d;
    d.group = named(new QGroupBox(title, tab), reserve ? "groupReserveDb" : "groupMainDb");
    d.enable = named(new QCheckBox(chronicle_editBase::tr("Enable"), d.group),
                     reserve ? "m_pqCheckEnableReserveDb" : "m_pqCheckEnableMainDb");
    d.fields = named(new QWidget(d.group), reserve ? "m_pqGroupReserveDb" : "m_pqGroupMainDb");
    d.field = databaseFields(d.fields, suffix, false);
    // The fields sit in a widget of their own inside the group box, whose layout already has
    // margins; a second set would indent them against the Enable box.
    d.field.grid->setContentsMargins(0, 0, 0, 0);
    // A driver that is not installed here can be typed in.
    d.field.driver->setEditable(true);
    // A name typed in and confirmed is added to the list by the combo box, but not when the list
    // has it already.
    d.field.driver->setDuplicatesEnabled(false);
    auto* column = new QVBoxLayout(d.group);
    column->addWidget(d.enable);
    column->addWidget(d.fields);
    // Disabling the container disables all the fields in it at once. Enabling it again leaves
    // alone a field that was disabled by itself, so a host field locked for an ODBC driver stays
    // locked.
    enableWhileChecked(d.enable, d.fields);
    return d;
}

} // namespace

// Has run to its end before the derived constructor starts, so that one can use the widget members
// at once to set defaults and connect signals.
chronicle_editBase::chronicle_editBase(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : editDialogFrame(parent, name, "chronicle_editBase", modal, flags, tr("Maridel\u2122 Log Control "))
{

    // The tab widget has to exist first: each of the three methods below takes it as the parent of
    // its page.
    tabWidget = named(new QTabWidget(this), "tabWidget");
    tabGeneral = makeGeneralTab();
    tabDisplay = makeDisplayTab();
    tabFilter = makeFilterTab();
    tabWidget->addTab(tabGeneral, tr("General"));
    tabWidget->addTab(tabDisplay, tr("Display"));
    tabWidget->addTab(tabFilter, tr("Filter"));
    layOut({tabWidget}, QSize(620, 560));
}

// Makes the page with the control's identity, slave buttons, the two databases and the log driver,
// and returns it for the constructor to add as a tab.
QWidget* chronicle_editBase::makeGeneralTab()
{
    auto* tab = named(new QWidget(tabWidget), "tabGeneral");

    // Called before the layout is made, because the grid at the end places groupId, which nothing
    // else in this method sets.
    addIdGroup(tab);

    groupSlaves = named(new QGroupBox(tr("Slave Buttons"), tab), "groupSlaves");
    labelNavigate = named(new QLabel(tr("Navigate"), groupSlaves), "labelNavigate");
    navigate = named(new QLineEdit(groupSlaves), "navigate");
    labelDevForm = named(new QLabel(tr("Device Form"), groupSlaves), "labelDevForm");
    devForm = named(new QLineEdit(groupSlaves), "devForm");
    // Giving the group box to the layout's constructor installs the layout on it, so no separate
    // setLayout() call is needed.
    auto* slaveGrid = new QGridLayout(groupSlaves);
    addRow(slaveGrid, labelNavigate, navigate);
    addRow(slaveGrid, labelDevForm, devForm);

    // The two databases: an Enable box above the fields it enables.
    const databaseGroup main = makeDatabaseGroup(tab, tr("Database Connection - Main"), "");
    groupMainDb = main.group;
    m_pqCheckEnableMainDb = main.enable;
    m_pqGroupMainDb = main.fields;
    mainDb = main.field;
    // The suffix keeps the reserve's object names apart from the main ones, so that a lookup by
    // name finds the right field.
    const databaseGroup reserve = makeDatabaseGroup(tab, tr("Database Connection - Reserve"), "_reserve");
    groupReserveDb = reserve.group;
    m_pqCheckEnableReserveDb = reserve.enable;
    m_pqGroupReserveDb = reserve.fields;
    reserveDb = reserve.field;

    groupVelkDriver = named(new QGroupBox(tr("VELK Driver"), tab), "groupVelkDriver");
    labelVelkDriver = named(new QLabel(tr("Log Driver"), groupVelkDriver), "labelVelkDriver");
    velkDriver = named(new QLineEdit(groupVelkDriver), "velkDriver");
    auto* driverRow = new QHBoxLayout(groupVelkDriver);
    driverRow->addWidget(labelVelkDriver);
    driverRow->addWidget(velkDriver);

    auto* grid = new QGridLayout(tab);
    grid->addWidget(groupId, 0, 0);
    grid->addWidget(groupSlaves, 0, 1);
    grid->addWidget(groupMainDb, 1, 0);
    grid->addWidget(groupReserveDb, 1, 1);
    // The driver's group spans both columns below the pairs of groups. Row 3 holds nothing and
    // takes the spare height, so the groups stay together at the top.
    grid->addWidget(groupVelkDriver, 2, 0, 1, 2);
    grid->setRowStretch(3, 1);
    return tab;
}

// Makes the page that sets how the log looks: its columns, order, line height, scrolling and
// style. It returns the page without adding it to the tab widget.
QWidget* chronicle_editBase::makeDisplayTab()
{
    auto* tab = named(new QWidget(tabWidget), "tabDisplay");

    groupFields = named(new QGroupBox(tr("Fields"), tab), "groupFields");
    auto* fieldGrid = new QGridLayout(groupFields);
    fieldGrid->addWidget(named(new QLabel(tr("Show"), groupFields), "labelShow"), 0, 0);
    fieldGrid->addWidget(named(new QLabel(tr("Width"), groupFields), "labelWidth"), 0, 1);
    // Adds one row for a column of the log: its check box and, if width is not null, a spin box
    // that is enabled only while the column is shown. The box goes out through the reference, the
    // spin box through the pointer. The headings fill row 0, so the first call gets row 1.
    const auto field = [this, fieldGrid](QCheckBox*& show, const char* name, const QString& text, QSpinBox** width,
                                         const char* widthName) {
        show = named(new QCheckBox(text, groupFields), name);
        const int row = fieldGrid->rowCount();
        fieldGrid->addWidget(show, row, 0);
        if (width) {
            *width = spinBox(groupFields, widthName, 1000);
            fieldGrid->addWidget(*width, row, 1);
            enableWhileChecked(show, *width);
        }
    };
    // The doubled ampersand shows as a single one; alone it would mark a keyboard shortcut.
    field(showDateTime, "showDateTime", tr("Date && Time"), &widthDateTime, "widthDateTime");
    // Milliseconds are part of the time column and the text column has no width setting, so both
    // pass null and get no spin box.
    field(showMsec, "showMsec", tr("mSeconds"), nullptr, nullptr);
    field(showGroup, "showGroup", tr("Group"), &widthGroup, "widthGroup");
    field(showDevice, "showDevice", tr("Device"), &widthDevice, "widthDevice");
    field(showLocation, "showLocation", tr("Location\n(from Instances)"), &widthLocation, "widthLocation");
    field(showProcess, "showProcess", tr("Process"), &widthProcs, "widthProcs");
    field(showState, "showState", tr("State"), &widthState, "widthState");
    field(showLevel, "showLevel", tr("Level"), &widthLevel, "widthLevel");
    field(showText, "showText", tr("Text"), nullptr, nullptr);
    // Milliseconds can be chosen only while the date and time are shown. The check mark itself
    // stays when the box is disabled.
    enableWhileChecked(showDateTime, showMsec);
    // The nine fields fill rows 1 to 9, so rowCount() gives 10 here, and this empty row takes the
    // spare height. It must come after the last field, or later rows would land below the stretch.
    fieldGrid->setRowStretch(fieldGrid->rowCount(), 1);

    groupEntries = named(new QGroupBox(tr("Entries"), tab), "groupEntries");
    // The number of entries can be set from 0 to 2000; the group's title serves as its label.
    maxEntries = spinBox(groupEntries, "maxEntries", 2000);
    showActive = named(new QCheckBox(tr("Show Single Instance"), groupEntries), "showActive");
    auto* entriesColumn = new QVBoxLayout(groupEntries);
    entriesColumn->addWidget(maxEntries);
    entriesColumn->addWidget(showActive);

    groupOrder = named(new QGroupBox(tr("Order By"), tab), "groupOrder");
    comboOrder = named(new QComboBox(groupOrder), "comboOrder");
    orderAscending = named(new QCheckBox(tr("Ascending"), groupOrder), "orderAscending");
    auto* orderColumn = new QVBoxLayout(groupOrder);
    orderColumn->addWidget(comboOrder);
    orderColumn->addWidget(orderAscending);

    groupNotify = named(new QGroupBox(tr("Notify"), tab), "groupNotify");
    notifyPress = named(new QCheckBox(tr("Pressed"), groupNotify), "notifyPress");
    notifyChange = named(new QCheckBox(tr("Selected Changed"), groupNotify), "notifyChange");
    auto* notifyColumn = new QVBoxLayout(groupNotify);
    notifyColumn->addWidget(notifyPress);
    notifyColumn->addWidget(notifyChange);

    groupShowGroup = named(new QGroupBox(tr("Show Group"), tab), "groupShowGroup");
    checkShowIfNoGroup = named(new QCheckBox(tr("Show if No Group"), groupShowGroup), "checkShowIfNoGroup");
    (new QVBoxLayout(groupShowGroup))->addWidget(checkShowIfNoGroup);

    groupStylesheet = named(new QGroupBox(tr("Stylesheet"), tab), "groupStylesheet");
    stylesheet = named(new QLineEdit(groupStylesheet), "stylesheet");
    (new QVBoxLayout(groupStylesheet))->addWidget(stylesheet);

    groupStates = named(new QGroupBox(tr("States"), tab), "groupStates");
    statesheet = named(new QLineEdit(groupStates), "statesheet");
    (new QVBoxLayout(groupStates))->addWidget(statesheet);

    groupLineHeight = named(new QGroupBox(tr("Line Height"), tab), "groupLineHeight");
    labelMinHeight = named(new QLabel(tr("Minimum"), groupLineHeight), "labelMinHeight");
    minHeight = spinBox(groupLineHeight, "minHeight", 2000);
    auto* heightRow = new QHBoxLayout(groupLineHeight);
    heightRow->addWidget(labelMinHeight);
    heightRow->addWidget(minHeight);

    // The order sets the ids: Auto 0, Never 1, Always 2.
    groupScroll = radioGroup(tab, "groupScroll", tr("Scroll Display"), &scrollButtons,
                             {{&scrollAuto, "scrollAuto", tr("Auto")},
                              {&scrollNever, "scrollNever", tr("Never")},
                              {&scrollAlways, "scrollAlways", tr("Always")}});
    // Here the ids are Auto 0, Always Off 1 and Always On 2, so in both scroll groups the middle
    // choice is the one that turns the feature off.
    groupScrollBar = radioGroup(tab, "groupScrollBar", tr("Scroll Bar"), &scrollBarButtons,
                                {{&m_pRadioScrollBarAuto, "m_pRadioScrollBarAuto", tr("Auto")},
                                 {&m_pRadioScrollBarAlwaysOff, "m_pRadioScrollBarAlwaysOff", tr("Always Off")},
                                 {&m_pRadioScrollBarAlwaysOn, "m_pRadioScrollBarAlwaysOn", tr("Always On")}});

    auto* grid = new QGridLayout(tab);
    // The fields' group spans the four rows that the smaller groups share in the two columns
    // beside it. Row 4 is empty and takes up the extra height.
    grid->addWidget(groupFields, 0, 0, 4, 1);
    grid->addWidget(groupEntries, 0, 1);
    grid->addWidget(groupOrder, 1, 1);
    grid->addWidget(groupNotify, 2, 1);
    grid->addWidget(groupShowGroup, 3, 1);
    grid->addWidget(groupStylesheet, 0, 2);
    grid->addWidget(groupStates, 1, 2);
    grid->addWidget(groupLineHeight, 2, 2);
    // The two scroll groups share one cell of the grid, side by side. This layout has no widget of
    // its own; addLayout() hands it to the grid, which then owns it.
    auto* scrollRow = new QHBoxLayout;
    scrollRow->addWidget(groupScroll);
    scrollRow->addWidget(groupScrollBar);
    grid->addLayout(scrollRow, 3, 2);
    grid->setRowStretch(4, 1);
    return tab;
}

// Makes the page whose widgets chronicle_edit::fillFilter() sets and filterCommands() reads: text
// lists, states, levels, the date mode and the comparison mode.
QWidget* chronicle_editBase::makeFilterTab()
{
    auto* tab = named(new QWidget(tabWidget), "tabFilter");

    groupTextFilter = named(new QGroupBox(tr("Text Filtering"), tab), "groupTextFilter");
    auto* textGrid = new QGridLayout(groupTextFilter);
    // The field goes out through the reference into the dialog's member, while its label is kept
    // nowhere and can be found only by object name.
    const auto textField = [this, textGrid](QLineEdit*& field, const char* name, const char* labelName,
                                            const QString& label) {
        field = named(new QLineEdit(groupTextFilter), name);
        addRow(textGrid, named(new QLabel(label, groupTextFilter), labelName), field);
    };
    textField(filterDevice, "filterDevice", "labelFilterDevice", tr("Device"));
    textField(filterGroup, "filterGroup", "labelFilterGroup", tr("Group"));
    textField(filterProcess, "filterProcess", "labelFilterProcess", tr("Process"));
    textField(filterText, "filterText", "labelFilterText", tr("Text"));

    // The eight states fill rows 1 to 4 below the All box, two in each row.
    groupState = flagGroup(tab, "groupState", tr("State"), {&filterStateAll, "filterStateAll", tr("All")},
                           {{&filterStateOn, "filterStateOn", tr("On")},
                            {&filterStateFon, "filterStateFon", tr("Force On")},
                            {&filterStateOff, "filterStateOff", tr("Off")},
                            {&filterStateFoff, "filterStateFoff", tr("Force Off")},
                            {&filterStateAck, "filterStateAck", tr("Acknowledge")},
                            {&filterStateIgnore, "filterStateIgnore", tr("Ignore")},
                            {&filterStateLatched, "filterStateLatched", tr("Latched")},
                            {&filterStateUnknown, "filterStateUnknown", tr("Unknown")}});
    // With five levels the last one stands alone in the left column of row 3.
    groupLevel = flagGroup(tab, "groupLevel", tr("Level"), {&filterLevelAll, "filterLevelAll", tr("All")},
                           {{&filterLevelInfo, "filterLevelInfo", tr("Information")},
                            {&filterLevelMinWarn, "filterLevelMinWarn", tr("Minor Warning")},
                            {&filterLevelMajWarn, "filterLevelMajWarn", tr("Major Warning")},
                            {&filterLevelMinAl, "filterLevelMinAl", tr("Minor Alarm")},
                            {&filterLevelMajAl, "filterLevelMajAl", tr("Major Alarm")}});

    m_pqGroupDateTime = named(new QGroupBox(tr("Date/Time"), tab), "m_pqGroupDateTime");
    // The button group has the same object name as its box, so a search by that name must also
    // give the type to tell them apart.
    dateTimeButtons = named(new QButtonGroup(m_pqGroupDateTime), "m_pqGroupDateTime");
    QWidget* box = m_pqGroupDateTime;
    // The value widgets are made before the table below, because it copies their pointers. The
    // radio buttons are made later in the loop, so for them the table holds the addresses of the
    // members.
    m_pqSpinDaysBack = spinBox(box, "m_pqSpinDaysBack", 9999);
    m_pqDateTimeBefore = dateTimeEdit(box, "m_pqDateTimeBefore");
    m_pqDateTimeAfter = dateTimeEdit(box, "m_pqDateTimeAfter");
    m_pqDateTimeBetweenStart = dateTimeEdit(box, "m_pqDateTimeBetweenStart");
    m_pqDateTimeBetweenEnd = dateTimeEdit(box, "m_pqDateTimeBetweenEnd");
    m_pqDateBetweenStart = dateEdit(box, "m_pqDateBetweenStart");
    m_pqDateBetweenEnd = dateEdit(box, "m_pqDateBetweenEnd");
    m_pqDateAfter = dateEdit(box, "m_pqDateAfter");
    m_pqDateBefore = dateEdit(box, "m_pqDateBefore");
    // Each mode by its id, with the widgets it enables while it is checked.
    const struct
    {
        // from and to are the widgets that hold the mode's values. Both are null for "All", only
        // from is set for a single value, and both are set for the two Between modes.
        QRadioButton** button;
        const char* name;
        QString text;
        QWidget* from;
        QWidget* to;
    } modes[] = {
        {&m_pqRadioDateAll, "m_pqRadioDateAll", tr("All"), nullptr, nullptr},
        {&m_pqRadioDateDaysBack, "m_pqRadioDateDaysBack", tr("Days Back"), m_pqSpinDaysBack, nullptr},
        {&m_pqRadioDateTimeBefore, "m_pqRadioDateTimeBefore", tr("Before Date/Time"), m_pqDateTimeBefore, nullptr},
        {&m_pqRadioDateTimeAfter, "m_pqRadioDateTimeAfter", tr("After Date/Time"), m_pqDateTimeAfter, nullptr},
        {&m_pqRadioDateTimeBetween, "m_pqRadioDateTimeBetween", tr("Between Date/Times"), m_pqDateTimeBetweenStart,
         m_pqDateTimeBetweenEnd},
        {&m_pqRadioDateBetween, "m_pqRadioDateBetween", tr("Between Dates"), m_pqDateBetweenStart, m_pqDateBetweenEnd},
        {&m_pqRadioDateAfter, "m_pqRadioDateAfter", tr("After Date"), m_pqDateAfter, nullptr},
        {&m_pqRadioDateBefore, "m_pqRadioDateBefore", tr("Before Date"), m_pqDateBefore, nullptr},
    };
    auto* dateGrid = new QGridLayout(box);
    // The id is the entry's place in the table and also its row in the grid. It must agree with
    // the DateTimeId values in chronicle_edit.cpp: the fifth entry, between two date/times, gets
    // 4, the value of IdDateTimeBetween there.
    int id = 0;
    for (const auto& mode : modes) {
        auto* radio = named(new QRadioButton(mode.text, box), mode.name);
        *mode.button = radio;
        dateTimeButtons->addButton(radio, id);
        dateGrid->addWidget(radio, id, 0);
        if (mode.from) {
            // A single value starts in column 1 and spans three columns. With two values this one
            // moves to column 2 and takes one column, which leaves columns 1 and 3 for the words
            // "from" and "to".
            dateGrid->addWidget(mode.from, id, mode.to ? 2 : 1, 1, mode.to ? 1 : 3);
            // Only the checked mode's widgets can be used. The button group allows one checked
            // button at a time, so choosing a mode also disables the widgets of the former one.
            enableWhileChecked(radio, mode.from);
        }
        if (mode.to) {
            dateGrid->addWidget(new QLabel(tr("from"), box), id, 1);
            dateGrid->addWidget(new QLabel(tr("to"), box), id, 3);
            // Column 4 is used by the end values of the two Between modes only.
            dateGrid->addWidget(mode.to, id, 4);
            enableWhileChecked(radio, mode.to);
        }
        ++id;
    }
    // The columns of the start and end values share the spare width equally, so the two edits grow
    // together while the words beside them keep their size.
    dateGrid->setColumnStretch(2, 1);
    dateGrid->setColumnStretch(4, 1);

    m_pqGroupDateTimeCompareMode = named(new QGroupBox(tr("Comparison Mode"), tab), "m_pqGroupDateTimeCompareMode");
    compareButtons = named(new QButtonGroup(m_pqGroupDateTimeCompareMode), "m_pqGroupDateTimeCompareMode");
    m_pqRadioDateTimeInclusive = named(new QRadioButton(tr("Inclusive (<=, >=)"), m_pqGroupDateTimeCompareMode),
                                       "m_pqRadioDateTimeInclusive");
    m_pqRadioDateTimeExclusive = named(new QRadioButton(tr("Exclusive (<, >)"), m_pqGroupDateTimeCompareMode),
                                       "m_pqRadioDateTimeExclusive");
    // chronicle_edit::filterCommands() takes id 0 for inclusive and anything else for exclusive,
    // so these two numbers must stay as they are. Neither button is checked here; until one is,
    // checkedId() gives -1, which counts as exclusive.
    compareButtons->addButton(m_pqRadioDateTimeInclusive, 0);
    compareButtons->addButton(m_pqRadioDateTimeExclusive, 1);
    auto* compareRow = new QHBoxLayout(m_pqGroupDateTimeCompareMode);
    compareRow->addWidget(m_pqRadioDateTimeInclusive);
    compareRow->addWidget(m_pqRadioDateTimeExclusive);
    // The stretch keeps the two buttons together at the left.
    compareRow->addStretch();

    auto* grid = new QGridLayout(tab);
    // The text, date and comparison groups span both columns, with states and levels side by side
    // between them. The empty row 4 takes the spare height.
    grid->addWidget(groupTextFilter, 0, 0, 1, 2);
    grid->addWidget(groupState, 1, 0);
    grid->addWidget(groupLevel, 1, 1);
    grid->addWidget(m_pqGroupDateTime, 2, 0, 1, 2);
    grid->addWidget(m_pqGroupDateTimeCompareMode, 3, 0, 1, 2);
    grid->setRowStretch(4, 1);
    return tab;
}
