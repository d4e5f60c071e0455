/*
 * Decides from the command option and the environment whether debug output goes to standard error,
 * and works out the log file's path without creating anything.
 */
#include "hostDebugLog.h"

#include <QDir>

bool velk_hostDebugOnStandardError(bool debugOption)
{
    const QByteArray asked = qgetenv("VELK_DEBUG");
    // Only exactly "0" or an empty value counts as off; "00" still asks for it.
    return debugOption || (!asked.isEmpty() && asked != "0");
}

QString velk_hostDebugLogFile(int workstation)
{
    const QString named = qEnvironmentVariable("VELK_DEBUG_LOG");
    if (!named.isEmpty())
        return named;
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty()) {
        const QString home = qEnvironmentVariable("HOME");
        state = home.isEmpty() ? QDir::tempPath() : home + QLatin1String("/.local/state");
    }
    const QString name = workstation > 0 ? QStringLiteral("panel-host-ws%1.log").arg(workstation)
                                         : QStringLiteral("panel-host.log");
    return state + QLatin1String("/velk/") + name;
}
