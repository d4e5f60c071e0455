/*
 * Derives the places to look in from the facility root, the plug-in folder and the help folder,
 * tests each on disk and joins the results into one text. An empty plug-in folder leaves the print
 * support without a path too.
 */
#include "hostPaths.h"

#include "velk_help.h"
#include "velk_system.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString line(const char* what, const QString& path, bool found)
{
    // One arg call fills all three places, so a "%3" inside a path stays as it is. An empty path
    // gives "plug-ins: - (missing)".
    return QStringLiteral("%1: %2%3\n").arg(QLatin1String(what), path.isEmpty() ? QStringLiteral("-") : path,
                                             found ? QString() : QStringLiteral(" (missing)"));
}

} // namespace

QString velk_hostPaths(const QString& pluginFolder)
{
    const QString root = velk_systemRoot();
    // The log plug-in opens its side libraries from the libraries' folder beside the plug-ins.
    const QString libraries = pluginFolder.isEmpty() ? QString() : QDir::cleanPath(pluginFolder + QLatin1String("/../lib"));
    const QString printing = libraries.isEmpty() ? QString() : libraries + QLatin1String("/libchronicle_printing.so");
    const QString help = velk_designerHelpFolder();
    QString text;
    text += line("facility", root, QFileInfo(root).isDir());
    text += line("plug-ins", pluginFolder, !pluginFolder.isEmpty() && QFileInfo(pluginFolder).isDir());
    text += line("print support", printing, !printing.isEmpty() && QFileInfo(printing).isFile());
    text += line("help pages", help, QFileInfo(help + QLatin1String("/scriptor/index.html")).isFile());
    return text;
}
