/*
 * Changes the names and commands of chosen controls in a panel file and carries the rest over.
 * velk_updatePanelFile() reads the bytes, velk_updatePanelText() streams them through
 * panelRewriter and parses the outcome before accepting it, and only then is the file replaced.
 * Updates are keyed by a control's position among the root's control elements, the number that
 * velk_panelIndex() returns. On failure the old file stays and *error tells why.
 */
#include "panelFileWriter.h"

#include "panelFile.h"

#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

// XML 1.0 carries tab, line feed, carriage return and the characters from
// the blank on, except the two non-characters at the end of the basic plane.
bool xmlCanCarry(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A surrogate pair stands for one character above U+FFFF, which XML can carry. A lone
        // surrogate falls through to the test below and is refused.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        const char16_t u = c.unicode();
        const bool allowed = u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u < 0xD800) || (u >= 0xE000 && u <= 0xFFFD);
        if (!allowed)
            return false;
    }
    return true;
}

bool isWhitespace(const QXmlStreamReader& reader)
{
    return reader.tokenType() == QXmlStreamReader::Characters && reader.isWhitespace();
}

// The text after the last line break of a whitespace run: an element's indentation.
QString indentationOf(const QString& whitespace)
{
    // A line break followed by four blanks gives the four blanks; a run without a line break gives
    // no indentation.
    const qsizetype lineBreak = whitespace.lastIndexOf(QLatin1Char('\n'));
    return lineBreak < 0 ? QString() : whitespace.mid(lineBreak + 1);
}

// Goes through the text once, token by token, so an object serves a single run(). The updates are
// held by reference and must outlive it. Output reaches the result as it is made, so after a
// failed run the result holds only a part.
class panelRewriter
{
public:
    panelRewriter(const QByteArray& text, const QMap<int, velk_panelControlUpdate>& updates, QByteArray* result)
        : reader(text)
        , writer(result)
        , updates(updates)
    {
    }

    bool run(QString* error);

private:
    void copyElement();
    void rewriteControl(const velk_panelControlUpdate& update, const QString& indentation);
    void writeStart(const velk_panelControlUpdate* update);

    QXmlStreamReader reader;
    QXmlStreamWriter writer;
    const QMap<int, velk_panelControlUpdate>& updates;
};

// Copies the element the reader stands on, with everything in it.
void panelRewriter::copyElement()
{
    writer.writeCurrentToken(reader);
    // Counts the open elements, beginning with the one just written; it reaches 0 at the matching
    // end tag, which is still copied. atEnd() also turns true on a read error, so broken input
    // ends the loop.
    int depth = 1;
    while (depth > 0 && !reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement())
            ++depth;
        else if (reader.isEndElement())
            --depth;
        writer.writeCurrentToken(reader);
    }
}

// Attributes keep their order: a new name takes the old one's place, or comes last when there was
// none. A null name means no change, while an empty one that is not null is written as name="".
void panelRewriter::writeStart(const velk_panelControlUpdate* update)
{
    writer.writeStartElement(reader.qualifiedName().toString());
    // The reader does not list namespace declarations among the attributes, so they would be lost
    // without this step.
    for (const QXmlStreamNamespaceDeclaration& ns : reader.namespaceDeclarations())
        writer.writeNamespace(ns.namespaceUri().toString(), ns.prefix().toString());
    bool named = false;
    for (const QXmlStreamAttribute& attribute : reader.attributes()) {
        if (update && !update->name.isNull() && attribute.qualifiedName() == QLatin1String("name")) {
            writer.writeAttribute(QStringLiteral("name"), update->name);
            named = true;
        } else {
            writer.writeAttribute(attribute);
        }
    }
    if (update && !update->name.isNull() && !named)
        writer.writeAttribute(QStringLiteral("name"), update->name);
}

// Writes the control the reader stands on with its new commands in place of
// the old ones, where the old ones ended; its other children stay.
void panelRewriter::rewriteControl(const velk_panelControlUpdate& update, const QString& indentation)
{
    writeStart(&update);
    // Blanks are held back until the next token is known: they are dropped along with an old
    // command and written before anything else, so removed commands leave no empty lines.
    QString heldWhitespace;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isEndElement())
            break;
        if (isWhitespace(reader)) {
            heldWhitespace += reader.text().toString();
            continue;
        }
        if (update.replaceCommands && reader.isStartElement() && reader.name() == QLatin1String("command")) {
            heldWhitespace.clear();
            // Reads up to the command's own end tag, so that the loop does not take it for the
            // control's.
            reader.skipCurrentElement();
            continue;
        }
        if (!heldWhitespace.isEmpty())
            writer.writeCharacters(heldWhitespace);
        heldWhitespace.clear();
        // A child is copied whole, nested elements included, so an end tag that this loop meets is
        // the control's.
        if (reader.isStartElement())
            copyElement();
        else
            writer.writeCurrentToken(reader);
    }
    if (update.replaceCommands) {
        // The new commands follow the children that were kept, each on its own line and two blanks
        // deeper than the control: a control indented by four gets commands indented by six.
        const QString childIndentation = QLatin1Char('\n') + indentation + QLatin1String("  ");
        for (const QString& command : update.commands) {
            writer.writeCharacters(childIndentation);
            writer.writeTextElement(QStringLiteral("command"), command);
        }
        // What is still held stood before the control's end tag. When there was nothing, as in an
        // element without content, a line break and the control's indentation put the end tag on
        // its own line.
        if (heldWhitespace.isEmpty() && !update.commands.isEmpty())
            heldWhitespace = QLatin1Char('\n') + indentation;
    }
    if (!heldWhitespace.isEmpty())
        writer.writeCharacters(heldWhitespace);
    writer.writeEndElement();
}

bool panelRewriter::run(QString* error)
{
    // Every update is checked before the first token is written, even one whose index matches no
    // control.
    for (const velk_panelControlUpdate& update : updates) {
        bool carried = xmlCanCarry(update.name);
        for (const QString& command : update.commands)
            carried = carried && xmlCanCarry(command);
        if (!carried) {
            *error = QStringLiteral("a setting holds a character that a panel file cannot hold");
            return false;
        }
    }

    // Counts the elements opened by this loop: 0 is outside the panel, 1 directly inside it.
    // Controls are consumed whole by the two helpers, so they leave it unchanged.
    int depth = 0;
    int control = 0;
    QString lastWhitespace;
    bool topLevelWritten = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.hasError())
            break;
        switch (reader.tokenType()) {
        case QXmlStreamReader::StartDocument:
            // A document without a declaration has an empty version here; skipping it keeps a
            // declaration from being added.
            if (!reader.documentVersion().isEmpty()) {
                writer.writeCurrentToken(reader);
                topLevelWritten = true;
            }
            continue;
        case QXmlStreamReader::StartElement:
            if (depth == 0 && reader.name() != QLatin1String("panel")) {
                *error = QStringLiteral("the root element is <%1>, not <panel>").arg(reader.name().toString());
                return false;
            }
            if (depth == 1 && reader.name() == QLatin1String("control")) {
                // The count moves on for each control, updated or not, and only at depth 1. This
                // matches the order in which velk_parsePanel() lists controls; with updates for 0
                // and 2, the second control is copied as it is.
                const auto update = updates.constFind(control++);
                if (update != updates.constEnd()) {
                    rewriteControl(*update, indentationOf(lastWhitespace));
                    lastWhitespace.clear();
                    // The element is already written up to its end tag, so the copying below the
                    // switch must be skipped.
                    continue;
                }
                copyElement();
                lastWhitespace.clear();
                continue;
            }
            ++depth;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Characters:
            if (depth == 0)
                continue; // blanks outside the panel element: laid out below
            break;
        default:
            break;
        }
        // Keeps only the blanks directly before the next token, which give a control's
        // indentation; any other token resets them.
        lastWhitespace = isWhitespace(reader) ? reader.text().toString() : QString();
        // The reader keeps no blanks outside the panel element: what stands
        // there (the declaration, comments, the panel) gets a line of its own,
        // and the end of the document a line break.
        const bool topLevel = (depth == 0 && reader.tokenType() != QXmlStreamReader::EndElement
                               && reader.tokenType() != QXmlStreamReader::EndDocument)
            || (depth == 1 && reader.isStartElement());
        // The first item at the top gets no line break before it: with a declaration, a comment
        // and the panel, only the last two do.
        if (topLevel && topLevelWritten)
            writer.writeCharacters(QStringLiteral("\n"));
        topLevelWritten = topLevelWritten || topLevel;
        writer.writeCurrentToken(reader);
    }
    // The helpers stop without a message on a read error, so errors met inside a control are
    // reported here too.
    if (reader.hasError()) {
        *error = QStringLiteral("XML error at line %1, column %2: %3")
                     .arg(QString::number(reader.lineNumber()), QString::number(reader.columnNumber()), reader.errorString());
        return false;
    }
    return true;
}

} // namespace

bool velk_updatePanelText(const QByteArray& text, const QMap<int, velk_panelControlUpdate>& updates, QByteArray* result,
                          QString* error)
{
    // Cleared before the text is read, so text and *result must be different arrays.
    result->clear();
    panelRewriter rewriter(text, updates, result);
    if (!rewriter.run(error)) {
        result->clear();
        return false;
    }
    // Never write what the panel reader could not read back.
    velk_panelDescription before, after;
    QString problem;
    // The original is parsed too, for its number of controls. When both texts parse, problem stays
    // empty and differing counts are the fault.
    if (!velk_parsePanel(*result, &after, &problem) || !velk_parsePanel(text, &before, &problem)
        || before.controls.size() != after.controls.size()) {
        *error = problem.isEmpty() ? QStringLiteral("the rewritten panel lost controls") : problem;
        result->clear();
        return false;
    }
    return true;
}

bool velk_updatePanelFile(const QString& file, const QMap<int, velk_panelControlUpdate>& updates, QString* error)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the file: %1").arg(in.errorString());
        return false;
    }
    const QByteArray text = in.readAll();
    // Closed before the save, as some systems refuse to replace a file that is still open.
    in.close();

    QByteArray rewritten;
    if (!velk_updatePanelText(text, updates, &rewritten, error))
        return false;

    // QSaveFile writes to a temporary file, and commit() puts it in the old one's place, so a
    // write that fails halfway leaves the panel file whole.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("cannot write the file: %1").arg(out.errorString());
        return false;
    }
    // A short write counts as a failure, and commit() is then not reached.
    if (out.write(rewritten) != rewritten.size() || !out.commit()) {
        *error = QStringLiteral("cannot write the file: %1").arg(out.errorString());
        out.cancelWriting();
        return false;
    }
    return true;
}
