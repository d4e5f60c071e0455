/*
 * Offers "Edit..." on a control and turns the dialog's result into commands of the form window.
 * Designer asks designerTaskMenuFactory for the extension; the menu's action calls edit, which
 * runs the control's own slot and compares settings and name before and after. What differs is
 * written through the form's cursor, so that it lands on the undo stack.
 */
#include "designerTaskMenu.h"

#include "velk_plugin_loader.h"

#include <QAction>
#include <QDebug>
#include <QUndoStack>
#include <QWidget>
#include <QtDesigner/QDesignerFormWindowCursorInterface>
#include <QtDesigner/QDesignerFormWindowInterface>

namespace {
// indexOfSlot compares normalized signatures, so this text has no spaces and no parameter names.
const char* const editSlot = "edit(bool*,bool*)";
const char* const settingsProperty = "settings";

bool hasEdit(const QObject* control)
{
    return control && control->metaObject()->indexOfSlot(editSlot) >= 0;
}

// Whether another object of the form already has `name`: names are unique
// on a form, as the code generated from it needs.
bool nameTaken(const QDesignerFormWindowInterface* form, const QWidget* control, const QString& name)
{
    QWidget* top = form->mainContainer();
    if (!top)
        return false;
    // findChildren searches all levels below the main container but leaves out the container
    // itself, so that is tested first.
    if (top != control && top->objectName() == name)
        return true;
    for (const QObject* other : top->findChildren<QObject*>(name))
        if (other != control)
            return true;
    return false;
}
} // namespace

designerTaskMenu::designerTaskMenu(QWidget* control, QObject* parent)
    : QObject(parent)
    , control(control)
    , editAction(new QAction(QStringLiteral("Edit..."), this))
{
    connect(editAction, &QAction::triggered, this, [this] {
        // The QPointer is null once the control is deleted, and a late trigger then does nothing.
        if (this->control)
            edit(this->control);
    });
}

QAction* designerTaskMenu::preferredEditAction() const
{
    return editAction;
}

QList<QAction*> designerTaskMenu::taskActions() const
{
    return {editAction};
}

bool designerTaskMenu::edit(QWidget* control)
{
    if (!hasEdit(control))
        return false;
    const QString before = control->property(settingsProperty).toString();
    const QString nameBefore = control->objectName();
    bool changed = false;
    bool suppressInsertEventFilter = false;
    const QPointer<QWidget> guard(control);
    // The direct connection makes the call return only when the slot has finished, so the pointers
    // to these local flags stay valid throughout. A dialog can run its own event loop, in which
    // the control may be deleted; the guard shows that afterwards.
    QMetaObject::invokeMethod(control, "edit", Qt::DirectConnection, Q_ARG(bool*, &changed),
                              Q_ARG(bool*, &suppressInsertEventFilter));
    if (!guard || !changed)
        return false;

    QDesignerFormWindowInterface* form = QDesignerFormWindowInterface::findFormWindow(control);
    if (!form)
        return true;
    const QString after = control->property(settingsProperty).toString();
    QString nameAfter = control->objectName();
    if (nameAfter != nameBefore && nameTaken(form, control, nameAfter)) {
        qDebug().noquote() << QStringLiteral("velk designer: the name \"%1\" is taken on this form; the control keeps \"%2\"")
                                  .arg(nameAfter, nameBefore);
        nameAfter = nameBefore;
    }
    if (after == before && nameAfter == nameBefore)
        return true;
    // The form window's command takes the value it replaces from the control,
    // so the control goes back to what it held before the dialog; the command
    // then brings the dialog's settings, and undo takes them back.
    control->setObjectName(nameBefore);
    control->setProperty(settingsProperty, before);
    // The macro joins the settings and the name into one undo step.
    form->commandHistory()->beginMacro(QStringLiteral("Edit %1").arg(nameBefore));
    form->cursor()->setWidgetProperty(control, QString::fromLatin1(settingsProperty), after);
    if (nameAfter != nameBefore)
        form->cursor()->setWidgetProperty(control, QStringLiteral("objectName"), nameAfter);
    form->commandHistory()->endMacro();
    return true;
}

designerTaskMenuFactory::designerTaskMenuFactory(QExtensionManager* parent)
    : QExtensionFactory(parent)
{
}

QObject* designerTaskMenuFactory::createExtension(QObject* object, const QString& iid, QObject* parent) const
{
    if (iid != Q_TYPEID(QDesignerTaskMenuExtension))
        return nullptr;
    auto* widget = qobject_cast<QWidget*>(object);
    // The slot alone is not enough: the class name must also be a loader key, so another widget
    // that happens to have such a slot gets no menu.
    if (!widget || !hasEdit(widget)
        || !velk_plugin_loader::keys().contains(QString::fromLatin1(widget->metaObject()->className())))
        return nullptr;
    return new designerTaskMenu(widget, parent);
}
