#pragma once
// The component interface a plug-in library hands out from ucm_instantiate:
// the widget plug-in operations in their fixed order.

#include <QIcon>
#include <QString>
#include <QStringList>

class QWidget;

class velk_component
{
public:
    virtual ~velk_component() = default;
    virtual QStringList keys() const = 0;
    virtual QWidget* create(const QString& key, QWidget* parent = nullptr, const char* name = nullptr) = 0;
    virtual QString group(const QString& key) const = 0;
    virtual QIcon iconSet(const QString& key) const = 0;
    virtual QString includeFile(const QString& key) const = 0;
    virtual QString toolTip(const QString& key) const = 0;
    virtual QString whatsThis(const QString& key) const = 0;
    virtual bool isContainer(const QString& key) const = 0;
};

// The two exports of every plug-in library.
extern "C" {
typedef const char* (*velk_verification_fn)();
typedef velk_component* (*velk_instantiate_fn)();
}

#define VELK_PLUGIN_VERIFICATION \
    "pattern=QT_UCM_VERIFICATION_DATA\nversion=3.2.3\nflags=11\nbuildkey=unspecified"
