#include "deviceLocations.h"

#include "velk_text.h"

#include <QDomDocument>
#include <QFile>

QMap<QString, QString> deviceLocations;

QString instancesFilePath()
{
    return qEnvironmentVariable("CC_ROOT") + QLatin1Char('/') + qEnvironmentVariable("CC_SYSTEM")
        + QLatin1String("/config/instances.xml");
}

void loadDeviceLocations()
{
    QFile file(instancesFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return;
    QDomDocument document(QStringLiteral("instances"));
    // A file written long ago in Latin-1 reads as the other readers of the
    // instances file read it.
    const bool parsed = velk_setXmlContent(&document, file.readAll());
    file.close();
    if (!parsed)
        return;

    // Only direct children of the document element count; nested instances
    // belong to composites and carry no location of their own.
    for (QDomNode node = document.documentElement().firstChild(); !node.isNull(); node = node.nextSibling()) {
        const QDomElement element = node.toElement();
        if (element.isNull() || element.tagName() != QLatin1String("instance"))
            continue;
        if (!element.hasAttribute(QStringLiteral("composite"))
            || element.attribute(QStringLiteral("composite")) != QLatin1String("no"))
            continue;
        const QString location = element.attribute(QStringLiteral("location"));
        const QString id = element.attribute(QStringLiteral("id"));
        if (!location.isEmpty() && !id.isEmpty())
            deviceLocations[id] = location;
    }
}
