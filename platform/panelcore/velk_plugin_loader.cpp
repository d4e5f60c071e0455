/*
 * Loads component libraries and maps control keys to the components that make them. A library is
 * registered only after it has loaded, its verification text has matched and it has given a
 * component; a refusal is reported as a debug line. Lookups and control creation then go through
 * one process-wide registry, which has no lock of its own.
 */
#include "velk_plugin_loader.h"

#include "velk_component.h"
#include "velk_text.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLibrary>
#include <QWidget>
#include <cstring>

namespace {

// Libraries and their components stay for the life of the process: controls
// made by them may be alive until the very end, so the registry is never torn down.
struct registry
{
    // Compared before loading, so one library reached through two paths or a symbolic link
    // registers once.
    QStringList files; // canonical paths of registered libraries
    QList<QLibrary*> libraries;
    QList<velk_component*> components;
    QStringList keys; // in registration order
    QHash<QString, velk_component*> byKey;
};

// Created on first use and deliberately never deleted, so no static destructor can remove it while
// controls still exist.
registry& plugins()
{
    static registry* const instance = new registry;
    return *instance;
}

void refuse(const QString& file, const QString& why)
{
    // Both texts go in with one arg call, so a percent sign in the file name is not taken for a
    // place marker.
    qDebug().noquote() << QStringLiteral("velk_plugin_loader: refused \"%1\": %2").arg(file, why);
}

} // namespace

bool velk_plugin_loader::load(const QString& file)
{
    registry& r = plugins();
    const QString canonical = QFileInfo(file).canonicalFilePath();
    if (!canonical.isEmpty() && r.files.contains(canonical))
        return true;

    auto* library = new QLibrary(file);
    if (!library->load()) {
        refuse(file, library->errorString());
        delete library;
        return false;
    }
    // Nothing of the library runs before its verification text matches.
    auto verification = reinterpret_cast<velk_verification_fn>(library->resolve("qt_ucm_query_verification_data"));
    if (!verification) {
        refuse(file, QStringLiteral("no qt_ucm_query_verification_data"));
        // Deleting a QLibrary does not unload it, so a refused library needs the explicit unload
        // first.
        library->unload();
        delete library;
        return false;
    }
    const char* text = verification();
    if (!text || std::strcmp(text, VELK_PLUGIN_VERIFICATION) != 0) {
        refuse(file, QStringLiteral("verification data does not match"));
        library->unload();
        delete library;
        return false;
    }
    auto instantiate = reinterpret_cast<velk_instantiate_fn>(library->resolve("ucm_instantiate"));
    if (!instantiate) {
        refuse(file, QStringLiteral("no ucm_instantiate"));
        library->unload();
        delete library;
        return false;
    }
    velk_component* component = instantiate();
    if (!component) {
        refuse(file, QStringLiteral("ucm_instantiate gave no component"));
        r.libraries.append(library); // it ran, so it stays loaded
        return false;
    }
    r.libraries.append(library);
    r.components.append(component);
    // The canonical path is empty when no file has exactly this name, though QLibrary may still
    // find one by adding a suffix.
    r.files.append(canonical.isEmpty() ? file : canonical);
    for (const QString& key : component->keys()) {
        // The first library to bring a key keeps it. If one brings "a" and "b" and the next "b"
        // and "c", then "b" stays with the first and "c" goes to the second. The list and the hash
        // must be extended together.
        if (r.byKey.contains(key)) {
            qDebug().noquote() << QStringLiteral("velk_plugin_loader: key \"%1\" of \"%2\" is already registered, ignored")
                                      .arg(key, file);
            continue;
        }
        r.byKey.insert(key, component);
        r.keys.append(key);
    }
    return true;
}

int velk_plugin_loader::loadFolder(const QString& folder)
{
    const QDir dir(folder);
    // An empty name is tested separately because QDir would take it for the current directory.
    if (folder.isEmpty() || !dir.exists()) {
        qDebug().noquote() << QStringLiteral("velk_plugin_loader: no plug-in folder \"%1\"").arg(folder);
        return 0;
    }
    int registered = 0;
    // Sorting by name fixes the load order, and with it which library wins a key that two of them
    // offer.
    const QStringList files = dir.entryList({QStringLiteral("*.so")}, QDir::Files, QDir::Name);
    for (const QString& name : files) {
        // A library that was registered earlier counts too, since load returns true for it.
        if (load(dir.filePath(name)))
            ++registered;
    }
    return registered;
}

QStringList velk_plugin_loader::keys()
{
    return plugins().keys;
}

velk_component* velk_plugin_loader::component(const QString& key)
{
    return plugins().byKey.value(key, nullptr);
}

QWidget* velk_plugin_loader::create(const QString& key, QWidget* parent, const QString& name)
{
    velk_component* component = plugins().byKey.value(key, nullptr);
    if (!component)
        return nullptr;
    // Must stay alive during the create call below, which gets a pointer into it.
    const QByteArray objectName = velk_toBytes(name);
    QWidget* control = component->create(key, parent, name.isEmpty() ? nullptr : objectName.constData());
    // Sets the name from the original string, whatever the component made of the bytes.
    if (control && !name.isEmpty())
        control->setObjectName(name);
    return control;
}
