#include "velk_text.h"

#include <QDomDocument>
#include <QXmlStreamReader>

namespace {

// Deeper than any file of ours needs, as XML readers bound it: the document
// tree costs more than linear time in its depth and is freed by recursion.
const int deepestNesting = 256;

// Whether the text nests elements deeper than deepestNesting; where, if so.
// A pass of the stream reader, which reads in linear time whatever the depth;
// any other fault is left to the document parser to report.
template <typename Text>
bool nestsTooDeep(const Text& text, int* line, int* column)
{
    QXmlStreamReader reader(text);
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (++depth > deepestNesting) {
                *line = int(reader.lineNumber());
                *column = int(reader.columnNumber());
                return true;
            }
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    return false;
}

template <typename Text>
bool setContent(QDomDocument* document, const Text& text, QString* message, int* line, int* column)
{
    int deepLine = 0, deepColumn = 0;
    if (nestsTooDeep(text, &deepLine, &deepColumn)) {
        if (message)
            *message = QStringLiteral("elements nested deeper than %1 levels").arg(deepestNesting);
        if (line)
            *line = deepLine;
        if (column)
            *column = deepColumn;
        document->clear();
        return false;
    }
    return document->setContent(text, message, line, column);
}

} // namespace

bool velk_setXmlContent(QDomDocument* document, const QByteArray& bytes, QString* message, int* line, int* column)
{
    if (setContent(document, bytes, message, line, column))
        return true;
    if (velk_isUtf8(bytes.constData(), bytes.size()))
        return false;
    // A text, not bytes: the parser takes it as it stands, whatever the
    // declaration claims.
    return setContent(document, velk_fromBytes(bytes), message, line, column);
}
