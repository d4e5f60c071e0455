#pragma once
// The Qt Designer plug-in: every control of the panel control plug-ins in
// Designer's widget box, under the group the controls' factories give. It
// loads the plug-in libraries the way the panel host does and offers one
// widget box entry per factory key; the factories create the controls.
// Without CC_ROOT and CC_SYSTEM it sets the facility the host would use.

#include <QList>
#include <QObject>
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>

class designerCollection : public QObject, public QDesignerCustomWidgetCollectionInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QDesignerCustomWidgetCollectionInterface")
    Q_INTERFACES(QDesignerCustomWidgetCollectionInterface)

public:
    explicit designerCollection(QObject* parent = nullptr);

    QList<QDesignerCustomWidgetInterface*> customWidgets() const override;

    // Where the plug-in libraries are read from: VELK_PLUGIN_PATH when it is
    // set, else the build's plug-in folder while the system runs from its
    // build, else the installed layout's, found from where this plug-in
    // lies; empty when there is none.
    static QString pluginFolder();

private:
    QList<QDesignerCustomWidgetInterface*> widgets;
};
