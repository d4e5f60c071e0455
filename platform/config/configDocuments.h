#pragma once
// Parsed configuration files, kept while the file stays unchanged.

#include <QDomDocument>
#include <QString>

// The document of config/<name>.xml of the facility; a null document when the
// file is missing or not well-formed.
QDomDocument velk_configDocument(const QString& name);
