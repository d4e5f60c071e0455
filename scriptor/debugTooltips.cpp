/*
 * Looks up one switch in the facility's ini file and keeps the first answer in a function-local
 * static, so a later edit of the file takes effect in the next process.
 */
#include "debugTooltips.h"

#include "velk_system.h"

#include <QByteArray>
#include <QtGlobal>

bool velk_readDebugTooltips()
{
    QByteArray directory;
    if (!qEnvironmentVariableIsSet("CC_ROOT"))
        velk_outputDebugString("Error VELK environment variable (CC_ROOT) is not set\n");
    else if (!qEnvironmentVariableIsSet("CC_SYSTEM"))
        velk_outputDebugString("Error VELK environment variable (CC_SYSTEM) is not set\n");
    else
        directory = qgetenv("CC_ROOT") + '/' + qgetenv("CC_SYSTEM");

    const QByteArray file = directory + "/config/g_pnlman.ini";
    char text[256] = {};
    velk_getPrivateProfileString("Debug", "Tooltips", "", text, sizeof text, file.constData());
    // Letter case doesn't matter: "true" and "True" both switch it on, while "1", "yes" or a
    // missing key give false.
    return QByteArray(text).toUpper() == "TRUE";
}

bool velk_debugTooltips()
{
    static const bool enabled = velk_readDebugTooltips();
    return enabled;
}
