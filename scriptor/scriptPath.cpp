/*
 * Resolves a script name to a file by testing up to two places, and derives the folder from the
 * script path.
 */
#include "scriptPath.h"

#include <QDir>
#include <QFileInfo>

namespace {
QString withExtension(const QString& script)
{
    return script.endsWith(QLatin1String(".lua"), Qt::CaseInsensitive) ? script : script + QLatin1String(".lua");
}
}

// Name "menu" with path "lib" tries "lib/menu.lua", then "lib/menu/menu.lua". The second is
// returned even when it is missing, with found left false, so the caller can name it in a message.
scriptLocation velk_findScript(const QString& scriptName, const QString& path)
{
    scriptLocation where;
    if (scriptName.startsWith(QLatin1Char('/')) || scriptName.startsWith(QLatin1Char('\\')))
        where.script = scriptName.mid(1);
    else if (!path.isEmpty())
        where.script = QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')) + QLatin1Char('/') + scriptName;
    else
        where.script = scriptName;

    where.file = withExtension(where.script);
    if (QFileInfo(where.file).isFile()) {
        where.found = true;
        return where;
    }
    where.script += QLatin1Char('/') + where.script.section(QLatin1Char('/'), -1);
    where.file = withExtension(where.script);
    where.found = QFileInfo(where.file).isFile();
    return where;
}

QString velk_scriptMainDirectory(const QString& script)
{
    // "lib/menu" gives "lib"; a bare "menu" gives ".", which becomes empty.
    const QString directory = QDir::cleanPath(QFileInfo(script).path());
    return directory == QLatin1String(".") ? QString() : directory;
}
