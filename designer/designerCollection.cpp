#include "designerCollection.h"

#include "designerControl.h"
#include "velk_plugin_loader.h"

#include <QDebug>
#include <QFileInfo>

designerCollection::designerCollection(QObject* parent)
    : QObject(parent)
{
    const QString folder = pluginFolder();
    if (folder.isEmpty()) {
        qDebug().noquote() << QStringLiteral("velk designer: no plug-in folder; set VELK_PLUGIN_PATH to the folder "
                                             "of the panel control plug-ins");
        return;
    }
    velk_plugin_loader::loadFolder(folder);
    for (const QString& key : velk_plugin_loader::keys())
        widgets.append(new designerControl(velk_plugin_loader::component(key), key, this));
}

QList<QDesignerCustomWidgetInterface*> designerCollection::customWidgets() const
{
    return widgets;
}

QString designerCollection::pluginFolder()
{
    if (!qEnvironmentVariableIsEmpty("VELK_PLUGIN_PATH"))
        return qEnvironmentVariable("VELK_PLUGIN_PATH");
    for (const char* folder : {VELK_BUILD_PLUGIN_DIR, VELK_INSTALLED_PLUGIN_DIR}) {
        const QString path = QString::fromUtf8(folder);
        if (!path.isEmpty() && QFileInfo(path).isDir())
            return path;
    }
    return QString();
}
