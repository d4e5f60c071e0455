#include "velk_text.h"

#include <QDomDocument>

bool velk_setXmlContent(QDomDocument* document, const QByteArray& bytes, QString* message, int* line, int* column)
{
    if (document->setContent(bytes, message, line, column))
        return true;
    if (velk_isUtf8(bytes.constData(), bytes.size()))
        return false;
    // A text, not bytes: the parser takes it as it stands, whatever the
    // declaration claims.
    return document->setContent(velk_fromBytes(bytes), message, line, column);
}
