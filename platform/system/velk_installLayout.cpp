/*
 * Finds out from the path of the loaded library whether it runs from the build tree or from an
 * installation, and derives the default facility and the help folder from that.
 */
#include "velk_installLayout.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>

namespace {

// The folder this library was loaded from.
QString ownFolder()
{
    Dl_info self;
    if (!dladdr(reinterpret_cast<void*>(&velk_runsFromBuild), &self) || !self.dli_fname)
        return QString();
    return QFileInfo(QString::fromLocal8Bit(self.dli_fname)).canonicalPath();
}

} // namespace

bool velk_runsFromBuild()
{
    const QString own = ownFolder();
    // Both sides are canonical, so symbolic links do not matter; a missing build folder gives an
    // empty path, which must not match an empty `own`.
    return !own.isEmpty() && own == QFileInfo(QStringLiteral(VELK_BUILD_LIB_DIR)).canonicalFilePath();
}

bool velk_useDefaultFacility()
{
    // Either variable set leaves both alone, so a caller's setting is never mixed with a default.
    if (!qEnvironmentVariableIsEmpty("CC_ROOT") || !qEnvironmentVariableIsEmpty("CC_SYSTEM"))
        return false;
    const QFileInfo root(QString::fromUtf8(velk_runsFromBuild() ? VELK_DEMO_ROOT "/facility" : VELK_FACILITY_ROOT));
    qputenv("CC_ROOT", QFile::encodeName(root.path()));
    qputenv("CC_SYSTEM", QFile::encodeName(root.fileName()));
    return true;
}

QString velk_installedHelpFolder()
{
    if (velk_runsFromBuild())
        return QString();
    const QString own = ownFolder();
    return own.isEmpty() ? QString() : QDir::cleanPath(own + QLatin1String("/" VELK_LIBS_TO_HELP));
}
