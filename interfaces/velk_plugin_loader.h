#pragma once
// Loads plug-in libraries and remembers which library creates which key.

#include <QString>
#include <QStringList>

class QWidget;
class velk_component;

class velk_plugin_loader
{
public:
    // Opens one library; refuses it (one debug line) unless its verification
    // text matches. Returns whether it was registered.
    static bool load(const QString& file);
    // Loads every shared library in `folder`; returns how many were registered.
    static int loadFolder(const QString& folder);

    static QStringList keys();
    static velk_component* component(const QString& key);
    // A new control of a registered key, or null.
    static QWidget* create(const QString& key, QWidget* parent, const QString& name);
};
