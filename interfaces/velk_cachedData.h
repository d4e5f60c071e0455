#pragma once
// Cached facility data: device instances (config/instances.xml) and styles
// (config/stylesheets.xml).

#include <QMap>
#include <QString>

class QWidget;

struct paramInfo
{
    int offset = 0;
    int slot = 0;
};

struct instanceInfo
{
    QString id;
    bool composite = false;
    int device = 0;
    int offset = 0;
    int slot = 0;
    char type = 0;        // device type code character
    QString typeName;     // device type name
    QString altId;
    QString location;
    QMap<QString, paramInfo> params;
};

struct styleentry { QString name; QString sheet; };
struct deviceTypeInfo { QString name; char code = 0; };
struct complexParam { QString name; paramInfo param; };
struct complexType { QString name; QMap<QString, complexParam> params; };
struct complexInstance { QString id; QString type; };

class velk_instance_lookup
{
public:
    static bool lookup(const QString& instance, QString& altId, int* device, int* slot, char* type);
    static bool lookup(const QString& instance, const QString& parameter, QString& altId,
                       int* device, int* offset, int* slot, char* type);
    static bool lookupType(const QString& instance, QString& type);

    // Instance name to record; filled from instances.xml on first use.
    static QMap<QString, instanceInfo> instances;

    // Reads instances.xml again (tests, a changed facility).
    static void reload();
};

class velk_stylesheet
{
public:
    // Applies the style sheet that stylesheets.xml gives for `style` to `widget`.
    static void getStyle(QString& style, QWidget* widget);
};
