/*
 * Turns instances.xml into two maps, device types and instances, keyed by id.
 * velk_readInstancesFile() loads the document and velk_parseInstances() walks the root's children,
 * building each instance through readInstance(). Type codes are filled in afterwards from the
 * finished device type map. A file that cannot be opened or parsed yields empty maps.
 */
#include "instancesFile.h"

#include "velk_system.h"
#include "velk_text.h"

#include <QDomDocument>
#include <QDomElement>
#include <QFile>

namespace {

int number(const QDomElement& e, const char* name)
{
    return e.attribute(QString::fromLatin1(name)).trimmed().toInt();
}

char codeOf(const QString& code)
{
    // Zero unless the text is exactly one ASCII character: "R" gives 'R', "RT" and an empty text
    // give 0. The range check keeps the cast to char lossless.
    return code.size() == 1 && code.at(0).unicode() < 128 ? static_cast<char>(code.at(0).unicode()) : 0;
}

instanceInfo readInstance(const QDomElement& e)
{
    instanceInfo info;
    info.id = e.attribute(QStringLiteral("id"));
    info.composite = e.attribute(QStringLiteral("composite")) == QLatin1String("yes");
    info.device = number(e, "device");
    info.offset = number(e, "offset");
    info.slot = number(e, "slot");
    info.typeName = e.attribute(QStringLiteral("type"));
    info.altId = e.attribute(QStringLiteral("altid"));
    info.location = e.attribute(QStringLiteral("location"));
    for (QDomElement p = e.firstChildElement(QStringLiteral("param")); !p.isNull();
         p = p.nextSiblingElement(QStringLiteral("param"))) {
        const QString name = p.attribute(QStringLiteral("name"));
        // A later param with the same name replaces the earlier one; one without a name is
        // dropped.
        if (!name.isEmpty())
            info.params.insert(name, paramInfo{number(p, "offset"), number(p, "slot")});
    }
    return info;
}

} // namespace

instancesFile velk_parseInstances(const QDomDocument& document)
{
    instancesFile file;
    const QDomElement root = document.documentElement();
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString id = e.attribute(QStringLiteral("id"));
        if (id.isEmpty())
            continue;
        if (e.tagName() == QLatin1String("devicetype"))
            file.deviceTypes.insert(id, deviceTypeInfo{id, codeOf(e.attribute(QStringLiteral("code")))});
        else if (e.tagName() == QLatin1String("instance"))
            file.instances.insert(id, readInstance(e));
    }
    // A second pass, so that a devicetype may stand after the instances that name it. An instance
    // whose type is not listed keeps code 0.
    for (instanceInfo& info : file.instances) {
        const auto type = file.deviceTypes.constFind(info.typeName);
        if (type != file.deviceTypes.constEnd())
            info.type = type->code;
    }
    return file;
}

instancesFile velk_readInstancesFile()
{
    QFile in(velk_systemRoot() + QStringLiteral("/config/instances.xml"));
    QDomDocument document;
    if (!in.open(QIODevice::ReadOnly) || !velk_setXmlContent(&document, in.readAll()))
        return instancesFile();
    return velk_parseInstances(document);
}
