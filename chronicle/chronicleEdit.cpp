// The designer edit of the log control: its settings, its connection's and
// its filter's in the edit dialog, and on OK a reset and the dialog's values
// sent back through the caption setter.
#include "chronicle.h"
#include "chronicle_p.h"

#include "chronicle_edit.h"
#include "dbConnection.h"
#include "editDialogRun.h"
#include "logFilter.h"
#include "logLoading.h"
#include "velk_settingsText.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QSpinBox>
#include <memory>

namespace {

// The command setter takes only the exact text "true" as on, so the words here must not be
// changed.
QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

void showDatabase(chronicle_edit& dialog, const dbConnectionSettings& settings, bool reserve)
{
    (reserve ? dialog.m_pqCheckEnableReserveDb : dialog.m_pqCheckEnableMainDb)->setChecked(settings.enabled);
    (reserve ? dialog.reserveDb : dialog.mainDb).show(settings);
}

// The counterpart of showDatabase: it must read the same widgets that were filled there, or the
// values of one database would end up in the other.
void appendDatabase(QStringList& commands, const chronicle_edit& dialog, bool reserve)
{
    const QCheckBox* enable = reserve ? dialog.m_pqCheckEnableReserveDb : dialog.m_pqCheckEnableMainDb;
    commands.append(QLatin1String(reserve ? "dbEnable_reserve=" : "dbEnable=") + boolText(enable->isChecked()));
    commands.append((reserve ? dialog.reserveDb : dialog.mainDb).commands());
}

// The dialog's values as the commands that give a reset control these settings.
QStringList editCommands(const chronicle_edit& dialog)
{
    QStringList commands;
    // An empty value is sent too, as "key=". That is how a field the user has cleared reaches the
    // control.
    const auto add = [&commands](const char* key, const QString& value) {
        commands.append(QLatin1String(key) + QLatin1Char('=') + value);
    };
    const auto flag = [&add](const char* key, const QCheckBox* box) { add(key, boolText(box->isChecked())); };
    const auto number = [&add](const char* key, const QSpinBox* box) { add(key, QString::number(box->value())); };

    // The slave names and VelkDriver survive a reset, so these lines are needed even when they are
    // empty; without them the old names would stay.
    add("Slave.Navigate", dialog.navigate->text());
    add("Slave.Form.Device", dialog.devForm->text());
    add("stylesheet.style", dialog.stylesheet->text());
    add("stylesheet.states", dialog.statesheet->text());
    appendDatabase(commands, dialog, false);
    appendDatabase(commands, dialog, true);
    // The keys must be spelled as the command setter knows them. It ignores an unknown word
    // without a message, and the setting would then fall back to its default on OK.
    number("width.dateTime", dialog.widthDateTime);
    number("width.group", dialog.widthGroup);
    number("width.device", dialog.widthDevice);
    number("width.location", dialog.widthLocation);
    number("width.process", dialog.widthProcs);
    number("width.state", dialog.widthState);
    number("width.level", dialog.widthLevel);
    flag("ShowDateTime", dialog.showDateTime);
    flag("ShowMsec", dialog.showMsec);
    flag("ShowGroup", dialog.showGroup);
    flag("ShowDevice", dialog.showDevice);
    flag("ShowLocation", dialog.showLocation);
    flag("ShowProcess", dialog.showProcess);
    flag("ShowState", dialog.showState);
    flag("ShowLevel", dialog.showLevel);
    flag("ShowText", dialog.showText);
    flag("ShowSingleInstance", dialog.showActive);
    flag("SortAscending", dialog.orderAscending);
    flag("notify.pressed", dialog.notifyPress);
    flag("notify.changed", dialog.notifyChange);
    flag("ShowIfNoGroup", dialog.checkShowIfNoGroup);
    add("OrderBy", dialog.comboOrder->currentText());
    commands += dialog.filterCommands();
    add("VelkDriver", dialog.velkDriver->text());
    number("MaxShow", dialog.maxEntries);
    number("LineHeight.Minimum", dialog.minHeight);
    // The position in the list is the button's id and also the value of ScrollMode, so the three
    // orders must stay the same.
    static const char* const scrollModes[] = {"Auto", "Never", "Always"};
    static const char* const scrollBarModes[] = {"Auto", "AlwaysOff", "AlwaysOn"};
    // The button group returns -1 when no button is checked; the bound turns that into 0, which is
    // "Auto", and keeps the index inside the array.
    add("scrollMode", QLatin1String(scrollModes[qBound(0, dialog.scrollButtons->checkedId(), 2)]));
    add("scrollBarMode", QLatin1String(scrollBarModes[qBound(0, dialog.scrollBarButtons->checkedId(), 2)]));
    return commands;
}

} // namespace

// Fills the dialog from the control, runs it, and on OK turns its widgets into commands. A setting
// must appear both here and in editCommands: one that is sent but not filled in takes the widget's
// initial value, and one that is filled in but not sent is lost in the reset.
void chronicle::edit(bool* changed, bool* filter)
{
    Q_UNUSED(filter); // the caller's flag; the log control leaves it as it is
    // The dialog has an owner that could delete it while it runs its own event loop. The guarded
    // pointer then becomes null instead of dangling.
    QPointer<chronicle_edit> dialog = new chronicle_edit(editDialogOwner(this));

    dialog->nameEdit->setText(objectName());
    dialog->navigate->setText(d->slaveNavigate);
    dialog->devForm->setText(d->slaveFormDevice);
    showDatabase(*dialog, d->load->connection->mainSettings, false);
    showDatabase(*dialog, d->load->connection->reserveSettings, true);
    dialog->velkDriver->setText(d->velkDriver);

    const struct
    {
        QCheckBox* box;
        bool on;
    } flags[] = {
        {dialog->showDateTime, d->display.showDateTime},   {dialog->showMsec, d->display.showMsec},
        {dialog->showGroup, d->display.showGroup},         {dialog->showDevice, d->display.showDevice},
        {dialog->showLocation, d->display.showLocation},   {dialog->showProcess, d->display.showProcess},
        {dialog->showState, d->display.showState},         {dialog->showLevel, d->display.showLevel},
        {dialog->showText, d->display.showText},           {dialog->showActive, d->display.showSingleInstance},
        {dialog->orderAscending, d->display.sortAscending}, {dialog->notifyPress, d->display.notifyPressed},
        {dialog->notifyChange, d->display.notifyChanged},  {dialog->checkShowIfNoGroup, d->display.showIfNoGroup},
    };
    for (const auto& f : flags)
        f.box->setChecked(f.on);
    // A spin box limits what it is given to its own range, so the range in the dialog has to cover
    // every value a command can set, or OK would change it.
    const struct
    {
        QSpinBox* box;
        int value;
    } numbers[] = {
        {dialog->widthDateTime, d->display.widthDateTime}, {dialog->widthGroup, d->display.widthGroup},
        {dialog->widthDevice, d->display.widthDevice},     {dialog->widthLocation, d->display.widthLocation},
        {dialog->widthProcs, d->display.widthProcess},     {dialog->widthState, d->display.widthState},
        {dialog->widthLevel, d->display.widthLevel},       {dialog->maxEntries, d->display.maxShow},
        {dialog->minHeight, d->display.lineHeightMinimum},
    };
    for (const auto& n : numbers)
        n.box->setValue(n.value);
    // An order set by command that the list does not offer stays the control's.
    if (dialog->comboOrder->findText(d->display.orderBy) < 0)
        dialog->comboOrder->addItem(d->display.orderBy);
    // The text is in the list by now, so the search cannot fail and leave the box without a
    // selection.
    dialog->comboOrder->setCurrentIndex(dialog->comboOrder->findText(d->display.orderBy));
    dialog->stylesheet->setText(d->stylesheetStyle);
    dialog->statesheet->setText(d->stylesheetStates);
    // Bounded because button() returns null for an id that the group does not have.
    dialog->scrollButtons->button(qBound(0, d->display.scrollMode, 2))->setChecked(true);
    const Qt::ScrollBarPolicy bar = verticalScrollBarPolicy();
    // The ids 0, 1 and 2 follow the order of scrollBarModes in editCommands, which turns them back
    // into names.
    dialog->scrollBarButtons->button(bar == Qt::ScrollBarAlwaysOff ? 1 : bar == Qt::ScrollBarAlwaysOn ? 2 : 0)
        ->setChecked(true);
    dialog->fillFilter(*d->entryFilter);

    const editOutcome outcome = runEditDialog(this, dialog, changed);
    // Takes over the dialog before the outcome is tested, so that it is deleted on Cancel as well.
    // Up to here nothing in the control has changed.
    std::unique_ptr<chronicle_edit> done(dialog.data());
    if (outcome != editOutcome::Accepted)
        return;
    // The name and the commands are copied out first, because the widgets they come from are gone
    // when the commands run.
    const QString name = done->nameEdit->text();
    const QStringList commands = editCommands(*done);
    // Gone before the commands, so that no slave search of the panel finds
    // its widgets.
    done.reset();

    // The reset comes before the commands; after them it would wipe out what they set. The object
    // name is no caption command and is set on its own.
    resetSettings();
    setObjectName(name);
    // Each command is a copy, since setCaption takes a text it may rewrite and the list is const.
    for (QString command : commands)
        setCaption(command);
}

QString chronicle::settings() const
{
    // The cast is needed because queries are answered through setCaption, which is not const.
    return velk_settingsOf(const_cast<chronicle*>(this));
}

void chronicle::setSettings(const QString& lines)
{
    // What the text leaves out is the default, as for a control just built:
    // a reset, and the settings a reset keeps emptied.
    for (const char* command : {"reset", "VelkDriver=", "Slave.Navigate=", "Slave.Form.Device=", "PrintPdf="}) {
        // setCaption needs a text it can write to. "VelkDriver=" does more than empty the name: it
        // also unregisters the control from the drivers it had.
        QString text = QString::fromLatin1(command);
        setCaption(text);
    }
    velk_sendSettings(this, lines);
}
