// Where the script runs: workstation and object settings, the user and the
// user's level, router sizes and device instances; and navigation: asking
// the facility to open an instance's panel, and whether there is one.
#include "scriptor.h"
#include "scriptor_p.h"

#include "executePanel.h"
#include "velk_cachedData.h"
#include "velk_codes.h"
#include "velk_config.h"
#include "velk_system.h"
#include "velk_text.h"

#include <QFile>
#include <QFileInfo>
#include <cstdlib>

namespace {

velk_string bytesOf(const QString& text)
{
    return velk_string(velk_toStdString(text));
}

// The "value" of the first child of `node` whose "id" is `id`.
std::string settingOf(velk_config& node, const char* id)
{
    // The walk moves the node's own child cursor, so the node is taken by non-const reference and
    // serves one search. The first match wins, and a null id is compared as an empty one.
    for (; node.isChildValid(); node.nextChild()) {
        if (node.childAttr("id") == (id ? id : ""))
            return node.childAttr("value").str();
    }
    // A missing id and an entry with an empty value look the same to the caller.
    return std::string();
}

// What a device lookup left in its out-arguments, whether or not it found the instance.
struct deviceLookup
{
    // These defaults are what the script sees for anything a lookup leaves untouched.
    bool result = false;
    int device = 0;
    int offset = 0;
    int slot = 0;
    char type = 0;
    QString altId;
};

luaRef deviceTable(lua_State* L, const deviceLookup& found)
{
    luaRef table = luaRef::newTable(L);
    table.set("result", found.result);
    table.set("device", found.device);
    table.set("offset", found.offset);
    table.set("slot", found.slot);
    // A zero type becomes an empty string; otherwise the script would get a one-character string
    // holding a zero byte.
    table.set("type", found.type ? std::string(1, found.type) : std::string());
    table.set("altid", velk_toStdString(found.altId));
    return table;
}

} // namespace

std::string scriptor::getWorkstationSetting(const char* id)
{
    velk_config node(velk_string("workstation_settings.%1").arg(workstation(), 0, 0, 10));
    return settingOf(node, id);
}

luaRef scriptor::getWorkstationSettings()
{
    luaRef table = luaRef::newTable(d->luaState);
    velk_config node(velk_string("workstation_settings.%1").arg(workstation(), 0, 0, 10));
    // Where an id occurs twice, the later entry overwrites the earlier one here, while
    // getWorkstationSetting returns the first.
    for (; node.isChildValid(); node.nextChild())
        table.set(node.childAttr("id").str().c_str(), node.childAttr("value").str());
    return table;
}

std::string scriptor::getObjectSetting(const char* object, const char* id)
{
    velk_config node(velk_string("object_settings.%1").arg(object ? object : ""));
    return settingOf(node, id);
}

std::string scriptor::getUser()
{
    const velk_config node(velk_string("workstations.") + workstation());
    return node.isValid() ? node.attr("user").str() : std::string();
}

std::string scriptor::getUserLevel()
{
    // The user comes from this workstation's own entry, so the level follows whoever getUser
    // reports at the time of the call; nothing is kept between calls.
    const velk_config node(velk_string("users.") + velk_string(getUser()));
    return node.isValid() ? node.attr("level").str() : std::string();
}

// Ranks the level name from 1 to 4 so that a script can compare levels by number. An unknown name,
// or no level at all, gives 0, below every real level.
int scriptor::getUserLevelInt()
{
    // Compared exactly: "user" is no level.
    const std::string level = getUserLevel();
    if (level == "User")
        return 1;
    if (level == "Supervisor")
        return 2;
    if (level == "Administrator")
        return 3;
    if (level == "Developer")
        return 4;
    return 0;
}

int scriptor::getRouterSize(int device, int database)
{
    if (!qEnvironmentVariableIsSet("CC_ROOT") || !qEnvironmentVariableIsSet("CC_SYSTEM"))
        return 0;
    if (database != 0 && database != 1)
        return 0;
    // The device number is padded to three digits: device 7 reads dev_007.ini, while device 1234
    // keeps its four digits.
    const QString file =
        velk_systemRoot() + QStringLiteral("/config/system/") + QString::asprintf("dev_%03d.ini", device);
    const QByteArray key = QByteArray("DatabaseSize_") + QByteArray::number(database);
    char size[256];
    // The default "0" makes a missing entry come out as size 0, the same answer as the early
    // returns above.
    if (velk_getPrivateProfileString("Database", key.constData(), "0", size, sizeof size,
                                     QFile::encodeName(file).constData()) == 0)
        return 0;
    // Reads leading digits only: "128 x" gives 128, and text that starts with no number gives 0.
    return std::atoi(size);
}

luaRef scriptor::getDev(const char* instance)
{
    deviceLookup found;
    // This form of the lookup takes no offset, so the table's "offset" stays 0; getDevSlot fills
    // it in.
    found.result =
        velk_instance_lookup::lookup(velk_fromBytes(instance), found.altId, &found.device, &found.slot, &found.type);
    return deviceTable(d->luaState, found);
}

luaRef scriptor::getDevSlot(const char* instance, const char* parameter)
{
    deviceLookup found;
    found.result = velk_instance_lookup::lookup(velk_fromBytes(instance), velk_fromBytes(parameter), found.altId,
                                                &found.device, &found.offset, &found.slot, &found.type);
    return deviceTable(d->luaState, found);
}

luaRef scriptor::getIDList(const char* panel, luaRef prefix)
{
    // Only a string is a prefix; a number is not turned into one.
    const QString start = prefix.isString() ? velk_fromBytes(prefix.toString()) : QString();
    luaRef table = luaRef::newTable(d->luaState);
    QWidget* top = d->panels.value(velk_fromBytes(panel));
    // The class name must match exactly, so a panel of a derived class gives an empty table too.
    // The check is also what makes the static_cast below valid.
    if (!top || qstrcmp(top->metaObject()->className(), "velk_client_runtime") != 0)
        return table;
    // Positions count every control, so a prefix leaves gaps.
    const QWidgetList controls = static_cast<velk_client_runtime*>(top)->widgetList();
    // Keys start at 1, as Lua lists do. With controls "lbl", "btn1", "btn2" and the prefix "btn",
    // the table holds keys 2 and 3 only, so a script should walk it with pairs, since ipairs would
    // stop at once.
    for (int i = 0; i < controls.size(); ++i) {
        const QString name = controls[i]->objectName();
        if (start.isEmpty() || name.startsWith(start))
            table.set(i + 1, velk_toStdString(name));
    }
    return table;
}

void scriptor::NA(const char* instance)
{
    const QByteArray request = velk_toBytes(QStringLiteral("PA ") + velk_fromBytes(instance));
    // The workstation number is the index written to, so each workstation places its requests in
    // its own slot. The local byte array keeps the text alive during the call.
    d->shim->infoWrite(NavigationDevice, workstation(), request.constData(), false);
}

void scriptor::NX(const char* instance)
{
    const QByteArray request = velk_toBytes(QStringLiteral("PX ") + velk_fromBytes(instance));
    d->shim->infoWrite(NavigationDevice, workstation(), request.constData(), false);
}

bool scriptor::navigateCanAdjust(const char* instance)
{
    QString type;
    // The lookup's outcome is judged by the type alone: one left empty means there is nothing to
    // adjust.
    velk_instance_lookup::lookupType(velk_fromBytes(instance), type);
    if (type.isEmpty())
        return false;
    return velk_config(velk_string("typehandlers.%1").arg(bytesOf(type))).isValid();
}

bool scriptor::navigateCanExecute(const char* target)
{
    const QStringList files =
        velk_executePanelFiles(velk_fromBytes(target), d->path, velk_systemRoot() + QStringLiteral("/panels"));
    // One existing candidate is enough. The file is not opened, so true says only that the path
    // exists, not that a panel can be built from it.
    for (const QString& file : files) {
        if (QFileInfo::exists(file))
            return true;
    }
    return false;
}
