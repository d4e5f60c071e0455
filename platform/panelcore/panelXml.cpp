/*
 * Parses panel XML and accepts it only if its root element has the expected tag, compared with
 * case.
 */
#include "panelXml.h"

#include "velk_text.h"

#include <QByteArray>
#include <QDomDocument>

bool velk_readPanelXml(const QByteArray& text, const QString& rootTag, QDomDocument* document, QString* error)
{
    QString message;
    int line = 0, column = 0;
    if (!velk_setXmlContent(document, text, &message, &line, &column)) {
        *error = QStringLiteral("XML error at line %1, column %2: %3").arg(QString::number(line), QString::number(column), message);
        return false;
    }
    // By now the caller's document is already filled, so a wrong root leaves it holding the
    // refused XML.
    const QString tag = document->documentElement().tagName();
    if (tag != rootTag) {
        *error = QStringLiteral("the root element is <%1>, not <%2>").arg(tag, rootTag);
        return false;
    }
    return true;
}
