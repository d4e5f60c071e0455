/*
 * Adds the workstation and the design mark to the panel's title, each only when it applies.
 */
#include "hostWindowTitle.h"

QString velk_hostWindowTitle(const QString& panel, int workstation, bool design)
{
    QString title = panel;
    if (workstation > 0)
        title += QStringLiteral(" - workstation %1").arg(workstation);
    if (design)
        title += QLatin1String(" [design]");
    return title;
}
