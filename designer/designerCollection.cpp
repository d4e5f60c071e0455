/*
 * Fills Designer's widget box once, in the constructor: it settles the facility, finds the plug-in
 * folder, loads the libraries there and wraps each loader key in a designerControl. Designer then
 * reads the finished list through customWidgets. The facility's environment variable is set before
 * any library loads, and the keys are asked for after the loading.
 */
#include "designerCollection.h"

#include "designerControl.h"
#include "velk_installLayout.h"
#include "velk_plugin_loader.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>

namespace {

// The folder this plug-in was loaded from.
QString ownFolder()
{
    Dl_info self;
    // dladdr names the shared object that holds an address; pluginFolder is compiled into this
    // plug-in, so the path is the plug-in's and not Designer's.
    if (!dladdr(reinterpret_cast<void*>(&designerCollection::pluginFolder), &self) || !self.dli_fname)
        return QString();
    return QFileInfo(QString::fromLocal8Bit(self.dli_fname)).canonicalPath();
}

} // namespace

designerCollection::designerCollection(QObject* parent)
    : QObject(parent)
{
    // Scripts and configuration are found as the panel host finds them.
    if (velk_useDefaultFacility() && qEnvironmentVariableIsEmpty("CC_WORKSTATION"))
        qputenv("CC_WORKSTATION", "1");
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
    if (velk_runsFromBuild())
        return QFileInfo(QStringLiteral(VELK_BUILD_PLUGIN_DIR)).canonicalFilePath();
    const QString own = ownFolder();
    // canonicalFilePath is empty for a folder that does not exist, which the constructor takes as
    // no folder.
    return own.isEmpty() ? QString() : QFileInfo(own + QLatin1String("/" VELK_DESIGNER_TO_PLUGINS)).canonicalFilePath();
}
