#pragma once
// "Edit..." on a control's task menu in Qt Designer: the control's own edit
// dialog. On OK the new settings go into the settings property through the
// form window, so that Designer's undo and the .ui file see the change; a
// new name from the dialog goes the same way into objectName, unless another
// object of the form has it (the control then keeps its name, said in one
// debug line).
//
// Everything here runs on the user-interface thread.

#include <QExtensionFactory>
#include <QObject>
#include <QPointer>
#include <QtDesigner/QDesignerTaskMenuExtension>

class QAction;
class QWidget;

class designerTaskMenu : public QObject, public QDesignerTaskMenuExtension
{
    Q_OBJECT
    Q_INTERFACES(QDesignerTaskMenuExtension)

public:
    designerTaskMenu(QWidget* control, QObject* parent);

    QAction* preferredEditAction() const override;
    QList<QAction*> taskActions() const override;

    // Runs the control's edit dialog; true when it changed the control.
    // Outside a form window the control keeps what the dialog gave it.
    static bool edit(QWidget* control);

private:
    QPointer<QWidget> control;
    QAction* editAction;
};

// Makes the task menu for every control that has a designer edit slot.
class designerTaskMenuFactory : public QExtensionFactory
{
    Q_OBJECT

public:
    explicit designerTaskMenuFactory(QExtensionManager* parent);

protected:
    QObject* createExtension(QObject* object, const QString& iid, QObject* parent) const override;
};
