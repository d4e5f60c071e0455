/*
 * Gives the log control's edit dialog its behaviour on top of the widgets that chronicle_editBase
 * builds. fillFilter() puts a filter into the Filter tab, and filterCommands() turns the tab's
 * widgets back into text commands. In between, the date widgets write what is entered into
 * firstDate and secondDate, and choosing another date mode shows these again in that mode's
 * widgets. The ids of the radio buttons tie the two classes together: the base hands them out, and
 * the switches and the table here rely on them.
 */
#include "chronicle_edit.h"

#include "chronicleHelp.h"
#include "logFilter.h"
#include "sqlDriverNames.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <initializer_list>
#include <iterator>

namespace {

// The ids of the "Date/Time" radio buttons.
enum DateTimeId {
    // These numbers must match the order of the mode table in chronicle_editBase::makeFilterTab(),
    // which numbers its radio buttons by counting from 0. A mode inserted or moved there without a
    // change here would make the dialog show and send the wrong kind of date.
    IdAll = 0,
    IdDaysBack = 1,
    IdDateTimeBefore = 2,
    IdDateTimeAfter = 3,
    IdDateTimeBetween = 4,
    IdDateBetween = 5,
    IdDateAfter = 6,
    IdDateBefore = 7
};

// The radio button's id of each date mode of the filter, by mode.
const int idOfDateMode[] = {
    IdAll,            // DateNone
    IdDateBefore,     // DateBefore
    IdDateAfter,      // DateAfter
    IdDateTimeBefore, // DateTimeBefore
    IdDateTimeAfter,  // DateTimeAfter
    IdDaysBack,       // DaysBack
    IdDateBetween,    // DateBetween
    IdDateTimeBetween // DateTimeBetween
};

// comboOrder is filled in this order, so an item's index is its place here: 0 for the date and
// time, 6 for the text.
const char* const orderColumns[] = {"Date & Time", "Group", "Device", "Process", "State", "Level", "Text"};

// With ODBC the data source is named in the database field; the host has no use.
void hostFollowsDriver(QLineEdit* host, const QString& driver)
{
    // qtDriverName() turns the older name QODBC3 into QODBC, so both lock the host field. The
    // cleared host name is not kept: choosing another driver enables the field again, but it stays
    // empty.
    if (qtDriverName(driver) == QLatin1String("QODBC")) {
        host->clear();
        host->setEnabled(false);
    } else {
        host->setEnabled(true);
    }
}

// Whole seconds on a 24-hour clock, the same precision as the date/time widgets display.
QString isoDateTime(const QDateTime& dateTime)
{
    return dateTime.toString(QStringLiteral("yyyy-MM-ddThh:mm:ss"));
}

QString isoDate(QDate date)
{
    return date.toString(Qt::ISODate);
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// `dateTime` with its date replaced; a null one becomes that date at midnight.
QDateTime withDate(const QDateTime& dateTime, QDate date)
{
    // Keeping the time lets it survive a visit to a date-only mode: if 14:30 was entered under a
    // date/time mode and only the day is changed under a date mode, going back to the first shows
    // the new day at 14:30.
    return QDateTime(date, dateTime.time().isValid() ? dateTime.time() : QTime(0, 0));
}

// A null date leaves the widget as it is, with the day the constructor gave it. The signal is
// blocked because showing a remembered value is not an entry: dateChanged would otherwise run the
// slot that writes to firstDate or secondDate.
void showInDateEdit(QDateEdit* edit, const QDateTime& dateTime)
{
    if (dateTime.isValid()) {
        const QSignalBlocker quiet(edit);
        edit->setDate(dateTime.date());
    }
}

// Works like showInDateEdit(), but for the widgets that also carry a time of day.
void showInDateTimeEdit(QDateTimeEdit* edit, const QDateTime& dateTime)
{
    if (dateTime.isValid()) {
        const QSignalBlocker quiet(edit);
        edit->setDateTime(dateTime);
    }
}

} // namespace

chronicle_edit::chronicle_edit(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : chronicle_editBase(parent, name ? name : "chronicle_edit", modal, flags)
{
    // Checking the two All boxes emits toggled, and through the base's connections that disables
    // the single level and state boxes.
    filterLevelAll->setChecked(true);
    filterStateAll->setChecked(true);
    m_pqRadioDateAll->setChecked(true);
    for (QWidget* dateWidget : std::initializer_list<QWidget*>{
             m_pqSpinDaysBack, m_pqDateTimeBefore, m_pqDateTimeAfter, m_pqDateTimeBetweenStart, m_pqDateTimeBetweenEnd,
             m_pqDateBetweenStart, m_pqDateBetweenEnd, m_pqDateAfter, m_pqDateBefore})
        dateWidget->setEnabled(false);
    // Until the designer enters dates, the date widgets offer today.
    const QDateTime now = QDateTime::currentDateTime();
    // Seconds are dropped: opened at 14:30:45, the dialog offers 14:30:00. These defaults are set
    // before the signals are connected further down, so they do not count as entered and firstDate
    // and secondDate stay null.
    const QDateTime minute(now.date(), QTime(now.time().hour(), now.time().minute()));
    for (QDateTimeEdit* edit : {m_pqDateTimeBefore, m_pqDateTimeAfter, m_pqDateTimeBetweenStart, m_pqDateTimeBetweenEnd})
        edit->setDateTime(minute);
    for (QDateEdit* edit : {m_pqDateBetweenStart, m_pqDateBetweenEnd, m_pqDateAfter, m_pqDateBefore})
        edit->setDate(now.date());
    for (const char* column : orderColumns)
        comboOrder->addItem(QString::fromUtf8(column));

    // The driver box is editable, and this signal also comes while a name is being typed, so the
    // host field follows the text at each change.
    connect(mainDb.driver, &QComboBox::currentTextChanged, this, &chronicle_edit::dbDriverChanged);
    connect(reserveDb.driver, &QComboBox::currentTextChanged, this, &chronicle_edit::dbDriver_reserveChanged);
    connect(button_help, &QPushButton::clicked, this, &chronicle_edit::help);
    // idClicked comes from a click by the user, not from setChecked(); fillFilter() therefore
    // calls dateTimeGroupClicked() itself.
    connect(dateTimeButtons, &QButtonGroup::idClicked, this, &chronicle_edit::dateTimeGroupClicked);
    connect(m_pqDateBefore, &QDateEdit::dateChanged, this, &chronicle_edit::valueChangedDateBefore);
    connect(m_pqDateAfter, &QDateEdit::dateChanged, this, &chronicle_edit::valueChangedDateAfter);
    connect(m_pqDateBetweenStart, &QDateEdit::dateChanged, this, &chronicle_edit::valueChangedDateBetweenStart);
    connect(m_pqDateBetweenEnd, &QDateEdit::dateChanged, this, &chronicle_edit::valueChangedDateBetweenEnd);
    connect(m_pqDateTimeBefore, &QDateTimeEdit::dateTimeChanged, this, &chronicle_edit::valueChangedDateTimeBefore);
    connect(m_pqDateTimeAfter, &QDateTimeEdit::dateTimeChanged, this, &chronicle_edit::valueChangedDateTimeAfter);
    connect(m_pqDateTimeBetweenStart, &QDateTimeEdit::dateTimeChanged, this,
            &chronicle_edit::valueChangedDateTimeBetweenStart);
    connect(m_pqDateTimeBetweenEnd, &QDateTimeEdit::dateTimeChanged, this,
            &chronicle_edit::valueChangedDateTimeBetweenEnd);
    connect(m_pqSpinDaysBack, &QSpinBox::valueChanged, this, &chronicle_edit::valueChangedSpinDaysBack);

    chronicle_enableHelp(button_help, helpPage());
}

void chronicle_edit::dummy() {}

void chronicle_edit::dbDriverChanged(const QString& text)
{
    hostFollowsDriver(mainDb.host, text);
}

void chronicle_edit::dbDriver_reserveChanged(const QString& text)
{
    hostFollowsDriver(reserveDb.host, text);
}

void chronicle_edit::help()
{
    chronicle_showHelp(this, helpPage());
}

// Carries the remembered dates into the widgets of the mode just chosen. All modes with a single
// date share firstDate, so a day entered under "Before Date" appears under "After Date" too; the
// Between modes take secondDate as their end. Enabling the widgets is not done here: the base has
// tied that to each radio button's toggled signal.
void chronicle_edit::dateTimeGroupClicked(int id)
{
    switch (id) {
    case IdDateTimeBefore: showInDateTimeEdit(m_pqDateTimeBefore, firstDate); break;
    case IdDateTimeAfter: showInDateTimeEdit(m_pqDateTimeAfter, firstDate); break;
    case IdDateTimeBetween:
        showInDateTimeEdit(m_pqDateTimeBetweenStart, firstDate);
        showInDateTimeEdit(m_pqDateTimeBetweenEnd, secondDate);
        break;
    case IdDateBetween:
        showInDateEdit(m_pqDateBetweenStart, firstDate);
        showInDateEdit(m_pqDateBetweenEnd, secondDate);
        break;
    case IdDateAfter: showInDateEdit(m_pqDateAfter, firstDate); break;
    case IdDateBefore: showInDateEdit(m_pqDateBefore, firstDate); break;
    default: break;
    }
}

void chronicle_edit::valueChangedDateBefore(const QDate& date)
{
    firstDate = withDate(firstDate, date);
}

void chronicle_edit::valueChangedDateAfter(const QDate& date)
{
    firstDate = withDate(firstDate, date);
}

void chronicle_edit::valueChangedDateBetweenStart(const QDate& date)
{
    firstDate = withDate(firstDate, date);
}

void chronicle_edit::valueChangedDateBetweenEnd(const QDate& date)
{
    secondDate = withDate(secondDate, date);
}

void chronicle_edit::valueChangedDateTimeBefore(const QDateTime& dateTime)
{
    firstDate = dateTime;
}

void chronicle_edit::valueChangedDateTimeAfter(const QDateTime& dateTime)
{
    firstDate = dateTime;
}

void chronicle_edit::valueChangedDateTimeBetweenStart(const QDateTime& dateTime)
{
    firstDate = dateTime;
}

void chronicle_edit::valueChangedDateTimeBetweenEnd(const QDateTime& dateTime)
{
    secondDate = dateTime;
}

void chronicle_edit::valueChangedSpinDaysBack(int days)
{
    daysBack = days;
}

void chronicle_edit::fillFilter(const logFilter& filter)
{
    // Each list is shown as one joined string, and filterCommands() sends the field's text back as
    // it stands, without splitting it.
    filterDevice->setText(filter.joinedDevices());
    filterGroup->setText(filter.joinedGroups());
    filterProcess->setText(filter.joinedProcesses());
    filterText->setText(filter.joinedTexts());

    // The single flags are set even when All is on. They are only disabled then, and the designer
    // finds them as the filter had them after clearing All.
    filterStateAll->setChecked(filter.stateAll);
    filterStateOn->setChecked(filter.stateOn);
    filterStateFon->setChecked(filter.stateForceOn);
    filterStateOff->setChecked(filter.stateOff);
    filterStateFoff->setChecked(filter.stateForceOff);
    filterStateAck->setChecked(filter.stateAck);
    filterStateIgnore->setChecked(filter.stateIgnore);
    filterStateLatched->setChecked(filter.stateLatched);
    filterStateUnknown->setChecked(filter.stateUnknown);

    filterLevelAll->setChecked(filter.levelAll);
    filterLevelInfo->setChecked(filter.levelInfo);
    filterLevelMinWarn->setChecked(filter.levelMinorWarning);
    filterLevelMajWarn->setChecked(filter.levelMajorWarning);
    filterLevelMinAl->setChecked(filter.levelMinorAlarm);
    filterLevelMajAl->setChecked(filter.levelMajorAlarm);

    // The filter's bounds become what the designer entered last, and the
    // widgets of its mode show them.
    firstDate = filter.firstDate;
    // The dates must be taken over before dateTimeGroupClicked() runs below, since that copies
    // them into the widgets.
    secondDate = filter.secondDate;
    daysBack = filter.daysBack;
    {
        const QSignalBlocker quiet(m_pqSpinDaysBack);
        m_pqSpinDaysBack->setValue(filter.daysBack);
    }
    // A mode outside the table selects "All" instead of reading past its end. As an example, the
    // days-back mode is entry 5 of the table, which gives IdDaysBack, the button with id 1.
    const bool knownMode = filter.dateMode >= 0 && filter.dateMode < int(std::size(idOfDateMode));
    const int id = knownMode ? idOfDateMode[filter.dateMode] : IdAll;
    // Checking the button unchecks the former one in its group, and the toggled signals of both
    // enable and disable their widgets.
    dateTimeButtons->button(id)->setChecked(true);
    dateTimeGroupClicked(id);

    (filter.compare().isInclusive() ? m_pqRadioDateTimeInclusive : m_pqRadioDateTimeExclusive)->setChecked(true);
}

// Reads the widgets themselves, not firstDate and secondDate, so a date that was offered but never
// edited is sent as shown. The commands come out in a fixed order: text lists, date, comparison
// mode, levels, states.
QStringList chronicle_edit::filterCommands() const
{
    QStringList commands;
    const struct
    {
        const char* key;
        const QLineEdit* field;
    } lists[] = {
        {"Filter.Devices.set=", filterDevice},
        {"Filter.Groups.set=", filterGroup},
        {"Filter.Processes.set=", filterProcess},
        {"Filter.Text.set=", filterText},
    };
    // An empty field adds no command, so the result relies on the filter having been reset before
    // the commands are applied.
    for (const auto& list : lists) {
        if (!list.field->text().isEmpty())
            commands.append(QLatin1String(list.key) + list.field->text());
    }

    // At most one date command is added. "All" falls to the default branch and adds none.
    switch (dateTimeButtons->checkedId()) {
    case IdDaysBack:
        commands.append(QStringLiteral("Filter.Date.DaysBack=") + QString::number(m_pqSpinDaysBack->value()));
        break;
    case IdDateTimeBefore:
        commands.append(QStringLiteral("Filter.DateTime.Before=") + isoDateTime(m_pqDateTimeBefore->dateTime()));
        break;
    case IdDateTimeAfter:
        commands.append(QStringLiteral("Filter.DateTime.After=") + isoDateTime(m_pqDateTimeAfter->dateTime()));
        break;
    case IdDateTimeBetween:
        // Both bounds travel in one command, the start first, with " + " between them.
        commands.append(QStringLiteral("Filter.DateTime.Between=") + isoDateTime(m_pqDateTimeBetweenStart->dateTime())
                        + QLatin1String(" + ") + isoDateTime(m_pqDateTimeBetweenEnd->dateTime()));
        break;
    case IdDateBetween:
        commands.append(QStringLiteral("Filter.Date.Between=") + isoDate(m_pqDateBetweenStart->date())
                        + QLatin1String(" + ") + isoDate(m_pqDateBetweenEnd->date()));
        break;
    case IdDateAfter: commands.append(QStringLiteral("Filter.Date.After=") + isoDate(m_pqDateAfter->date())); break;
    case IdDateBefore: commands.append(QStringLiteral("Filter.Date.Before=") + isoDate(m_pqDateBefore->date())); break;
    default: break;
    }

    // With neither chosen, the filter's own default: exclusive.
    const QString compare =
        compareButtons->checkedId() == 0 ? QStringLiteral("Inclusive") : QStringLiteral("Exclusive");
    // Both commands are sent whatever date mode is chosen, so the date and the date/time
    // comparison stay the same; the dialog has one choice for the two.
    commands.append(QStringLiteral("Filter.Date.CompareMode=") + compare);
    commands.append(QStringLiteral("Filter.DateTime.CompareMode=") + compare);

    // With All checked a single command is enough and the disabled boxes are left out. Otherwise
    // each box is sent as true or false, so a cleared one is stated too.
    if (filterLevelAll->isChecked()) {
        commands.append(QStringLiteral("Filter.Level.All=true"));
    } else {
        commands.append(QStringLiteral("Filter.Level.Info=") + boolText(filterLevelInfo->isChecked()));
        commands.append(QStringLiteral("Filter.Level.Minor.Warning=") + boolText(filterLevelMinWarn->isChecked()));
        commands.append(QStringLiteral("Filter.Level.Major.Warning=") + boolText(filterLevelMajWarn->isChecked()));
        commands.append(QStringLiteral("Filter.Level.Minor.Alarm=") + boolText(filterLevelMinAl->isChecked()));
        commands.append(QStringLiteral("Filter.Level.Major.Alarm=") + boolText(filterLevelMajAl->isChecked()));
    }

    // Follows the same pattern as the levels: either All alone, or each of the eight states.
    if (filterStateAll->isChecked()) {
        commands.append(QStringLiteral("Filter.State.All=true"));
    } else {
        commands.append(QStringLiteral("Filter.State.On=") + boolText(filterStateOn->isChecked()));
        commands.append(QStringLiteral("Filter.State.ForceOn=") + boolText(filterStateFon->isChecked()));
        commands.append(QStringLiteral("Filter.State.Off=") + boolText(filterStateOff->isChecked()));
        commands.append(QStringLiteral("Filter.State.ForceOff=") + boolText(filterStateFoff->isChecked()));
        commands.append(QStringLiteral("Filter.State.Ack=") + boolText(filterStateAck->isChecked()));
        commands.append(QStringLiteral("Filter.State.Ignore=") + boolText(filterStateIgnore->isChecked()));
        commands.append(QStringLiteral("Filter.State.Latched=") + boolText(filterStateLatched->isChecked()));
        commands.append(QStringLiteral("Filter.State.Unknown=") + boolText(filterStateUnknown->isChecked()));
    }
    return commands;
}
