/*
 * Offers three controls to a panel host by key. The host obtains the factory through
 * ucm_instantiate(), lists the keys and creates controls from them; the descriptive texts come
 * from one static table that keys() and find() read. An unknown key is no error: create() gives
 * null and the text methods an empty string.
 */
#include "CustomWidgetPlugin.h"

#include "chronicle.h"
#include "velk_data_Table.h"
#include "velk_data_form.h"
#include "chronicle_icon.h"

#include <QPixmap>

namespace {
// One row per control, in the order of keys().
struct control
{
    const char* key;
    const char* includeFile;
    const char* toolTip;
    const char* whatsThis;
};

// A new control needs a row here and a branch in create(), which does not read this table; with
// the row alone the key would be listed but create() would return null.
const control controls[] = {
    {"chronicle", "chronicle.h", "VELK Log Widget", "A widget to display VELK logs"},
    {"velk_data_Table", "velk_data_Table.h", "VELK database table", "A widget to show a Database table"},
    {"velk_data_form", "velk_data_form.h", "VELK database form", "A widget to show a Database form"},
};

// Keys compare exactly: case and the whole text count.
const control* find(const QString& key)
{
    for (const control& c : controls) {
        if (key == QLatin1String(c.key))
            return &c;
    }
    return nullptr;
}
}

QStringList CustomWidgetPlugin::keys() const
{
    QStringList keys;
    for (const control& c : controls)
        keys.append(QLatin1String(c.key));
    return keys;
}

QWidget* CustomWidgetPlugin::create(const QString& key, QWidget* parent, const char* name)
{
    if (key == QLatin1String("chronicle"))
        return new chronicle(parent, name, {});
    if (key == QLatin1String("velk_data_Table"))
        return new velk_data_Table(parent, name);
    if (key == QLatin1String("velk_data_form"))
        return new velk_data_form(parent, name);
    return nullptr;
}

QString CustomWidgetPlugin::group(const QString& key) const
{
    return find(key) ? QStringLiteral("VELK") : QString();
}

QIcon CustomWidgetPlugin::iconSet(const QString&) const
{
    // The same icon for every key, unknown ones too.
    return QIcon(QPixmap(chronicle_icon_xpm));
}

QString CustomWidgetPlugin::includeFile(const QString& key) const
{
    const control* c = find(key);
    return c ? QLatin1String(c->includeFile) : QString();
}

QString CustomWidgetPlugin::toolTip(const QString& key) const
{
    const control* c = find(key);
    return c ? QLatin1String(c->toolTip) : QString();
}

QString CustomWidgetPlugin::whatsThis(const QString& key) const
{
    const control* c = find(key);
    return c ? QLatin1String(c->whatsThis) : QString();
}

bool CustomWidgetPlugin::isContainer(const QString&) const
{
    return false;
}

extern "C" {
// C linkage keeps this name and the next one unmangled, so that a host can look them up by name.
Q_DECL_EXPORT const char* qt_ucm_query_verification_data()
{
    return VELK_PLUGIN_VERIFICATION;
}

// A new factory per call; the loader owns it.
Q_DECL_EXPORT velk_component* ucm_instantiate()
{
    return new CustomWidgetPlugin;
}
}
