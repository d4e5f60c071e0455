#pragma once
// The XML of a panel file of either kind (.velk_ui, designer .ui): read into
// a document, or refused with what is wrong, at its line and column where the
// XML is not well-formed, or naming the root element when it is not `rootTag`.

#include <QString>

class QByteArray;
class QDomDocument;

bool velk_readPanelXml(const QByteArray& text, const QString& rootTag, QDomDocument* document, QString* error);
