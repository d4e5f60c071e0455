/*
 * Offers the scriptor widget to a plugin loader. The loader gets a factory from ucm_instantiate
 * and asks it by key for the widget, its group, icon and texts. An unknown key yields a null
 * pointer or an empty value.
 */
#include "VELKWidgetPlugin.h"

#include "scriptor.h"
#include "scriptor_icon.h"

#include <QPixmap>

namespace {
const QLatin1String controlKey("scriptor");
}

QStringList VELKWidgetPlugin::keys() const
{
    return {controlKey};
}

QWidget* VELKWidgetPlugin::create(const QString& key, QWidget* parent, const char* name)
{
    if (key != controlKey)
        return nullptr;
    return new scriptor(parent, name, {});
}

QString VELKWidgetPlugin::group(const QString& key) const
{
    return key == controlKey ? QStringLiteral("VELK") : QString();
}

QIcon VELKWidgetPlugin::iconSet(const QString& key) const
{
    // Builds the pixmap from the compiled-in XPM on each call, which needs a running
    // QGuiApplication.
    return key == controlKey ? QIcon(QPixmap(scriptor_icon_xpm)) : QIcon();
}

QString VELKWidgetPlugin::includeFile(const QString& key) const
{
    return key == controlKey ? QStringLiteral("scriptor.h") : QString();
}

QString VELKWidgetPlugin::toolTip(const QString& key) const
{
    return key == controlKey ? QStringLiteral("Simple Qt Plugin Widget Example - Tooltip") : QString();
}

QString VELKWidgetPlugin::whatsThis(const QString& key) const
{
    return key == controlKey ? QStringLiteral("Simple Qt Plugin Widget Example - What's this") : QString();
}

bool VELKWidgetPlugin::isContainer(const QString&) const
{
    // The answer does not depend on the key.
    return false;
}

extern "C" {
// C linkage keeps both exported names unmangled, so that they can be looked up by name.
Q_DECL_EXPORT const char* qt_ucm_query_verification_data()
{
    return VELK_PLUGIN_VERIFICATION;
}

// A new factory per call; the loader owns it.
Q_DECL_EXPORT velk_component* ucm_instantiate()
{
    return new VELKWidgetPlugin;
}
}
