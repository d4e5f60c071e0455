#pragma once
// Reading the instances file into instance and device type records.

#include "velk_cachedData.h"

class QDomDocument;

struct instancesFile
{
    QMap<QString, instanceInfo> instances;
    QMap<QString, deviceTypeInfo> deviceTypes;
};

// Direct children of the document element: <devicetype> and <instance>; a
// later element with the same id replaces an earlier one.
instancesFile velk_parseInstances(const QDomDocument& document);

// The facility's config/instances.xml; empty when missing or malformed.
instancesFile velk_readInstancesFile();
