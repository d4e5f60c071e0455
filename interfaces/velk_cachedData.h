#pragma once
// Cached facility data: device instances (config/instances.xml) and styles
// (config/stylesheets.xml).
//
// instances.xml:
//   <instances>
//     <devicetype id="router" code="R"/>
//     <instance id="rtr_mcr" composite="no" device="10" offset="0" slot="1"
//               type="router" altid="MCR-RTR" location="MCR">
//       <param name="take" offset="16" slot="3"/>
//     </instance>
//   </instances>
// `type` names the device type; its code character comes from the
// <devicetype> with that id (0 when there is none). composite="yes" marks a
// composite instance. Numbers that are missing or unreadable are 0.
//
// stylesheets.xml:
//   <stylesheets><style id="alarm">QWidget { color: red; }</style></stylesheets>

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
    // Instance only: device, the instance's slot, type code, alternative id.
    // Unknown instance: false, out-arguments untouched. Null pointers are skipped.
    static bool lookup(const QString& instance, QString& altId, int* device, int* slot, char* type);
    // With a parameter of the instance: offset = the instance's offset plus the
    // parameter's offset, slot = the parameter's slot. Unknown instance or
    // parameter: false, out-arguments untouched.
    static bool lookup(const QString& instance, const QString& parameter, QString& altId,
                       int* device, int* offset, int* slot, char* type);
    // The instance's device type name; untouched for an unknown instance.
    static bool lookupType(const QString& instance, QString& type);

    // Instance name to record; filled from instances.xml at the first lookup,
    // again by reload(). Read it directly only after a lookup.
    static QMap<QString, instanceInfo> instances;
    // Device type name to type, from the same file.
    static QMap<QString, deviceTypeInfo> deviceTypes;

    // Reads instances.xml again (tests, a changed facility). A missing or
    // malformed file leaves both maps empty.
    static void reload();
};

class velk_stylesheet
{
public:
    // Applies the style sheet that stylesheets.xml gives for `style` to `widget`;
    // an unknown style, a missing file or a null widget changes nothing.
    static void getStyle(QString& style, QWidget* widget);
};
