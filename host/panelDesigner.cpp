/*
 * Lets the controls of an open panel be edited in place and writes the changes back to its file.
 * An event filter turns a right click into a menu, whose edit entry runs the control's own edit
 * slot; the settings from before the first edit are kept. Saving weighs them against the present
 * settings and updates only the controls that differ, found by their index in the file. An edit
 * also sets the modified flag, which drives the window's mark and the question at closing.
 */
#include "panelDesigner.h"

#include "panelControlMark.h"
#include "panelFile.h"
#include "panelFileWriter.h"
#include "panelPasswords.h"
#include "panelSettingsMerge.h"
#include "velk_captionTarget.h"
#include "velk_secret.h"
#include "velk_threadCheck.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDebug>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

namespace {
const char* const editSlot = "edit(bool*,bool*)";
}

panelDesigner::panelDesigner(QWidget* panel, const QString& file, const QWidgetList& built, QObject* parent)
    : QObject(parent)
    , panel(panel)
    , file(file)
    , saveNow(new QAction(tr("Save"), this))
{
    // Only controls with an index can be matched to an element of the file. The name each has now
    // is kept, so that save() can tell a later renaming.
    for (QWidget* control : built) {
        const int index = velk_panelIndex(control);
        if (control && index >= 0)
            controls.append({control, index, control->objectName()});
    }
    saveNow->setShortcut(QKeySequence::Save);
    saveNow->setShortcutContext(Qt::WindowShortcut);
    connect(saveNow, &QAction::triggered, this, &panelDesigner::saveWithMessage);
    if (panel) {
        panel->addAction(saveNow);
        // The window the panel is shown in: the panel, or the host's frame around it.
        QWidget* window = panel->window();
        // Qt shows its modified mark where the title has "[*]"; setWindowModified() has no place
        // for it otherwise.
        if (!window->windowTitle().contains(QLatin1String("[*]")))
            window->setWindowTitle(window->windowTitle() + QLatin1String("[*]"));
        window->installEventFilter(this);
    }
    qApp->installEventFilter(this);
}

panelDesigner::~panelDesigner()
{
    qApp->removeEventFilter(this);
}

// Asks the meta-object for the slot's signature, so a control needs no common base class to be
// editable.
bool panelDesigner::canEdit(const QObject* control)
{
    return control && control->metaObject()->indexOfSlot(editSlot) >= 0;
}

// Climbs from the clicked widget through its parents, so that a click on an inner part of a
// control finds the control. The panel itself gives null.
QWidget* panelDesigner::controlOf(QWidget* widget) const
{
    for (QWidget* w = widget; w && w != panel; w = w->parentWidget()) {
        for (const placedControl& control : controls) {
            if (control.widget == w)
                return w;
        }
        // A control's own windows (a script's panels, its dialogs) are not the panel.
        if (w->isWindow())
            return nullptr;
    }
    return nullptr;
}

QMenu* panelDesigner::contextMenu(QWidget* widget, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    if (QWidget* control = controlOf(widget)) {
        // The menu names the control it edits.
        const QString name = control->objectName();
        QAction* editControl = menu->addAction(name.isEmpty() ? tr("Edit...") : tr("Edit %1...").arg(name));
        editControl->setEnabled(canEdit(control));
        // The control may be deleted while the menu is open; the entry then does nothing.
        QPointer<QWidget> target(control);
        connect(editControl, &QAction::triggered, this, [this, target] {
            if (target)
                edit(target);
        });
        menu->addSeparator();
    }
    menu->addAction(saveNow);
    return menu;
}

namespace {
// The control's "return=all" reply, line by line; null when it gives none.
QStringList settingsOf(QWidget* control, bool* answered)
{
    // The query goes out in a string that the reply overwrites; a text that comes back unchanged
    // counts as no answer.
    const QString query = QStringLiteral("return=all");
    QString reply = query;
    *answered = velk_sendCaption(control, reply) && reply != query;
    return *answered ? reply.split(QLatin1Char('\n'), Qt::SkipEmptyParts) : QStringList();
}
}

namespace {
// The panel file as it stands now, whose commands an edit's changes go into.
bool readWritten(const QString& file, velk_panelDescription* written, QString* error)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the file: %1").arg(in.errorString());
        return false;
    }
    return velk_parsePanel(in.readAll(), written, error);
}
}

bool panelDesigner::edit(QWidget* control)
{
    if (!canEdit(control))
        return false;
    placedControl* placed = nullptr;
    for (placedControl& candidate : controls) {
        if (candidate.widget == control)
            placed = &candidate;
    }
    bool answered = false;
    // Read before the slot runs, since the old values can't be asked for afterwards.
    const QStringList before = settingsOf(control, &answered);
    bool changed = false;
    bool suppressInsertEventFilter = false;
    const QPointer<QWidget> guard(control);
    // The slot runs within this call, so the pointers to local variables stay valid and `changed`
    // is set when it returns.
    QMetaObject::invokeMethod(control, "edit", Qt::DirectConnection, Q_ARG(bool*, &changed),
                              Q_ARG(bool*, &suppressInsertEventFilter));
    // Only the first edit since the last save keeps its earlier settings. If a value goes from 1
    // to 2 and then to 3, the merge compares 3 with 1.
    if (changed && guard && placed && !placed->edited) {
        placed->edited = true;
        placed->before = before;
    }
    if (changed)
        setModified(true);
    // False also when the control was deleted during its edit, although the panel is then still
    // marked as modified.
    return changed && guard;
}

// Gathers the updates of all controls first and writes them in one go. A failure returns before
// the records of edits are cleared, so a later save can try again with the same changes.
bool panelDesigner::save(QString* error)
{
    velk_panelDescription written;
    bool read = false;
    QMap<int, velk_panelControlUpdate> updates;
    for (const placedControl& control : std::as_const(controls)) {
        // A control that has gone keeps its element as the file has it.
        if (!control.widget)
            continue;
        velk_panelControlUpdate update;
        if (control.edited) {
            // The file is read at most once per save, and not at all when controls were only
            // renamed.
            if (!read && !readWritten(file, &written, error))
                return false;
            read = true;
            bool answered = false;
            const QStringList after = settingsOf(control.widget, &answered);
            const QStringList fileCommands = control.index < written.controls.size()
                ? written.controls[control.index].commands
                : QStringList();
            // Merges three states: the commands in the file, the settings before the first edit
            // and those of now. Without an answer from the control its commands stay as the file
            // has them.
            const QStringList commands = velk_mergeEditedSettings(fileCommands, control.before, after);
            if (answered && commands != fileCommands) {
                update.replaceCommands = true;
                update.commands = commands;
            }
        }
        if (control.widget->objectName() != control.writtenName)
            update.name = control.widget->objectName();
        if (update.replaceCommands || !update.name.isNull())
            updates.insert(control.index, update);
    }
    // Nothing changed: the file stays as it is, to the byte.
    if (!updates.isEmpty() && !velk_updatePanelFile(file, updates, error))
        return false;
    // The file now matches the controls, so the present names and settings become the starting
    // point for the next save.
    for (placedControl& control : controls) {
        if (control.widget)
            control.writtenName = control.widget->objectName();
        control.edited = false;
        control.before.clear();
    }
    setModified(false);
    return true;
}

bool panelDesigner::saveWithMessage()
{
    // Comes before save(), so that the same save writes the references in place of the passwords.
    offerToMovePasswords();
    QString error;
    if (save(&error))
        return true;
    qWarning().noquote() << QStringLiteral("velk-panel-host: cannot save the panel %1: %2").arg(file, error);
    QMessageBox::critical(panel, tr("Save"), tr("The panel could not be saved to %1:\n%2").arg(file, error));
    return false;
}

void panelDesigner::offerToMovePasswords()
{
    QWidgetList widgets;
    for (const placedControl& control : std::as_const(controls)) {
        if (control.widget)
            widgets.append(control.widget);
    }
    const QList<panelClearPassword> clear = panelClearPasswords(widgets);
    if (clear.isEmpty())
        return;
    QMessageBox box(QMessageBox::Question, tr("Save"),
                    tr("The panel holds database passwords in the clear (%1). Move them into the facility's secrets "
                       "file %2, so that the panel file holds only references to them?")
                        .arg(panelClearPasswordPlaces(clear), velk_secretsFile()),
                    QMessageBox::NoButton, panel);
    QPushButton* move = box.addButton(tr("Move"), QMessageBox::AcceptRole);
    box.addButton(tr("Keep"), QMessageBox::RejectRole);
    box.setDefaultButton(move);
    box.exec();
    // Closing the box in another way counts as "Keep".
    if (box.clickedButton() != move)
        return;
    for (const panelClearPassword& password : clear) {
        if (!password.control)
            continue;
        const QString name = panelSecretName(file, password.control->objectName(), password.key);
        QString problem;
        // The secret is stored before the control gets its reference; when storing fails, the
        // control keeps the password it has.
        if (!velk_storeSecret(name, password.value, &problem)) {
            qDebug().noquote() << QStringLiteral("velk-panel-host: cannot move the password of %1 (%2): %3")
                                      .arg(password.control->objectName(), password.key, problem);
            continue;
        }
        // The control holds the reference from now on, and so the file it
        // saves: a change like an edit's.
        for (placedControl& placed : controls) {
            // Taken before the command below changes the control, so that save() sees a
            // difference. With two passwords in one control, the second finds it marked as edited
            // and leaves the first record alone.
            if (placed.widget == password.control && !placed.edited) {
                bool answered = false;
                placed.before = settingsOf(placed.widget, &answered);
                placed.edited = true;
            }
        }
        QString command = password.key + QLatin1Char('=') + velk_secretReference(name);
        velk_sendCaption(password.control, command);
        qDebug().noquote() << QStringLiteral("velk-panel-host: moved the password of %1 (%2) into the secrets file %3 as \"%4\"")
                                  .arg(password.control->objectName(), password.key, velk_secretsFile(), name);
    }
}

void panelDesigner::setModified(bool value)
{
    modified = value;
    // The mark belongs on the outer window, which may be the host's frame and not the panel.
    if (panel)
        panel->window()->setWindowModified(value);
}

// True when the window may close: nothing unsaved, or the designer chose.
bool panelDesigner::closeRequested()
{
    if (!modified)
        return true;
    const auto choice = QMessageBox::question(panel, tr("Save"), tr("The panel has changes that are not saved. Save them?"),
                                              QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                                              QMessageBox::Save);
    if (choice == QMessageBox::Discard) {
        // Thrown away: a second close request of the same closing asks nothing.
        setModified(false);
        return true;
    }
    // A failed save gives false, so the window stays open with its changes, as after "Cancel".
    if (choice == QMessageBox::Save)
        return saveWithMessage();
    return false;
}

bool panelDesigner::eventFilter(QObject* watched, QEvent* event)
{
    // Events that our worker threads post are handed over as themselves
    // (velk_threadCheck.h); this filter sees them before their receivers.
    velk_takeOver(event);
    // Only the window that shows the panel asks about unsaved changes. To refuse, the event is
    // both ignored, which tells Qt to keep the window, and held back from the window's own
    // handler.
    if (event->type() == QEvent::Close && panel && watched == panel->window()) {
        if (!closeRequested()) {
            event->ignore();
            return true;
        }
        return false;
    }
    // The filter sits on the application and sees the events of objects that are not widgets too;
    // this test makes the cast below valid.
    if (event->type() != QEvent::ContextMenu || !watched->isWidgetType() || !panel)
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    // Widgets outside the panel, such as a control's own dialogs, keep their own context menus. A
    // click on the bare panel gets a menu with "Save" alone.
    if (widget != panel && !controlOf(widget))
        return false;
    const QPoint where = static_cast<QContextMenuEvent*>(event)->globalPos();
    QMenu* menu = contextMenu(widget, panel);
    // popup() returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(where);
    return true;
}
