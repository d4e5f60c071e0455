/*
 * Answers Designer's questions about one control by passing the stored key to the factory, so one
 * factory can serve many keys. Only domXml and initialize do work of their own: the first writes
 * the form fragment for a new control, the second reaches the form editor's extension manager,
 * which all entries share.
 */
#include "designerControl.h"

#include "designerTaskMenu.h"
#include "velk_component.h"

#include <QExtensionManager>
#include <QWidget>
#include <QtDesigner/QDesignerFormEditorInterface>

designerControl::designerControl(velk_component* factory, const QString& key, QObject* parent)
    : QObject(parent)
    , factory(factory)
    , key(key)
{
}

QString designerControl::name() const
{
    return key;
}

QString designerControl::group() const
{
    return factory->group(key);
}

QIcon designerControl::icon() const
{
    return factory->iconSet(key);
}

QString designerControl::toolTip() const
{
    return factory->toolTip(key);
}

QString designerControl::whatsThis() const
{
    return factory->whatsThis(key);
}

QString designerControl::includeFile() const
{
    return factory->includeFile(key);
}

bool designerControl::isContainer() const
{
    return factory->isContainer(key);
}

QWidget* designerControl::createWidget(QWidget* parent)
{
    QWidget* control = factory->create(key, parent, nullptr);
    // The factory may return the control under another parent, or none; it is moved to the one
    // Designer asked for. A null result is passed on.
    if (control && control->parentWidget() != parent)
        control->setParent(parent);
    return control;
}

QString designerControl::domXml() const
{
    return QStringLiteral("<ui language=\"c++\">\n"
                          " <widget class=\"%1\" name=\"%1\">\n"
                          "  <property name=\"geometry\">\n"
                          "   <rect><x>0</x><y>0</y><width>240</width><height>160</height></rect>\n"
                          "  </property>\n"
                          "  <property name=\"settings\">\n"
                          "   <string notr=\"true\"></string>\n"
                          "  </property>\n"
                          " </widget>\n"
                          "</ui>\n")
        .arg(key);
}

void designerControl::initialize(QDesignerFormEditorInterface* core)
{
    if (initialized)
        return;
    initialized = true;
    QExtensionManager* manager = core ? core->extensionManager() : nullptr;
    // The flag above is this entry's own, but the manager is shared. The task menu factory becomes
    // the manager's child, so the first entry leaves it there and later entries find it and
    // register nothing.
    if (!manager || manager->findChild<designerTaskMenuFactory*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    manager->registerExtensions(new designerTaskMenuFactory(manager), Q_TYPEID(QDesignerTaskMenuExtension));
}
