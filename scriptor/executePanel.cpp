/*
 * Builds two candidate file names by string work alone, without looking at the disk.
 */
#include "executePanel.h"

QStringList velk_executePanelFiles(const QString& target, const QString& path, const QString& panels)
{
    const QString slashed = QString(target).replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString folder = slashed.startsWith(QLatin1Char('/'))
        ? panels + slashed
        : panels + QLatin1Char('/') + path + QLatin1Char('/') + slashed;
    const QString last = folder.section(QLatin1Char('/'), -1);
    const QString base = last.section(QLatin1Char('.'), 0, 0);
    // Target "diag\valve.main" with path "plc" and panels "/p" gives the stem
    // "/p/plc/diag/valve.main/valve".
    const QString stem = folder + QLatin1Char('/') + base;
    return {stem + QLatin1String(".dll"), stem + QLatin1String(".velk_ui")};
}
