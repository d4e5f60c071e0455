/*
 * Translates between script paths as the design tools write them and folders on disk. Listing
 * walks the tree recursively and records each script both absolute and relative to the root. The
 * two path functions go opposite ways, one from editor text to a folder, the other from a browsed
 * script to editor text.
 */
#include "scriptFolders.h"

#include "velk_system.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {

QString slashes(QString text)
{
    return text.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

// `subfolder` is the path below `root` without a leading slash, empty for the root itself; it
// grows by one name per level.
void listFolder(const QString& root, const QString& subfolder, QSet<QString>* searched, QList<scriptEntry>* scripts)
{
    const QString folder = subfolder.isEmpty() ? root : root + QLatin1Char('/') + subfolder;
    // Links are resolved in the canonical path, so a link back to a parent folder is recognised
    // and the recursion ends. The path is empty for a folder that doesn't exist, so a missing root
    // gives an empty list.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty() || searched->contains(canonical))
        return;
    searched->insert(canonical);

    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot,
                                                             QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir()) {
            // The folder's whole name: a name with a dot is a folder like any other.
            listFolder(root, subfolder.isEmpty() ? entry.fileName() : subfolder + QLatin1Char('/') + entry.fileName(),
                       searched, scripts);
        } else if (entry.suffix().compare(QLatin1String("lua"), Qt::CaseInsensitive) == 0) {
            const QString file = entry.absoluteFilePath();
            // Cutting off the root leaves the leading slash: below "/f/panels", the file
            // "/f/panels/pump/pump.lua" is shown as "/pump/pump.lua".
            scripts->append({file, file.mid(root.size())});
        }
    }
}

// `inner` without `outer`, when `inner` is `outer` or lies below it.
bool below(const QString& inner, const QString& outer, QString* rest)
{
    if (inner == outer) {
        rest->clear();
        return true;
    }
    // The prefix must end in a slash, or "/a/bc" would count as lying below "/a/b".
    const QString prefix = outer.endsWith(QLatin1Char('/')) ? outer : outer + QLatin1Char('/');
    if (!inner.startsWith(prefix))
        return false;
    *rest = inner.mid(prefix.size() - 1); // keeps the separator
    return true;
}

} // namespace

QString velk_panelsFolder()
{
    return QDir::cleanPath(QDir(velk_systemRoot() + QLatin1String("/panels")).absolutePath());
}

QList<scriptEntry> velk_listScripts(const QString& root)
{
    QList<scriptEntry> scripts;
    QSet<QString> searched;
    listFolder(root, QString(), &searched, &scripts);
    return scripts;
}

QString velk_editorScriptFolder(const QString& text, const QString& path)
{
    const QString script = slashes(text);
    if (script.startsWith(QLatin1Char('/')))
        return velk_systemRoot() + QLatin1String("/panels") + script;
    return slashes(path) + QLatin1Char('/') + script;
}

QString velk_browsedScriptFolder(const QString& shownPath, const QString& path)
{
    const QString base = QDir::cleanPath(QDir(slashes(path)).absolutePath());
    // `shownPath` brings its own leading slash; cleanPath() below removes the doubled one.
    const QString script = velk_systemRoot() + QLatin1String("/panels/") + slashes(shownPath);
    const QString folder = QDir::cleanPath(QFileInfo(script).absolutePath());
    QString rest;
    // With `path` naming the folder panels/main, the script "/main/pump/pump.lua" gives the rest
    // "/pump" and the text "pump". The slash has to go, because velk_editorScriptFolder() would
    // root "/pump" at the panels folder.
    if (below(folder, base, &rest))
        return path.isEmpty() ? rest : rest.mid(1);
    if (below(folder, velk_panelsFolder(), &rest))
        return rest;
    return folder;
}
