/*
 * Draws log entries as a paged table. printAll and printRange choose entries from the list and
 * pass them to printEntries, which gets a paged device from the print support library, derives
 * font size and column widths from the list on screen, and then draws row by row, starting a page
 * whenever the last one is full. The list is read live during the drawing, for its widths, titles
 * and selection. Whatever stops a print makes the result false.
 */
#include "logPrinter.h"

#include "logLbi.h"
#include "logLbiColour.h"
#include "logPrintRange.h"
#include "logPrinterDevice.h"
#include "ownLibrary.h"

#include <QDateTime>
#include <QDebug>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPagedPaintDevice>
#include <QPainter>

#include <dlfcn.h>
#include <memory>

namespace {
// The print support is opened at the first print and stays open; null, with
// `*error` set, when the library cannot be opened.
chronicle_openPrinterFunction printerOpener(QString* error)
{
    // Only a successful lookup is remembered; after a failure this stays null and the next print
    // tries again.
    static chronicle_openPrinterFunction opener = nullptr;
    if (opener)
        return opener;
    opener = reinterpret_cast<chronicle_openPrinterFunction>(
        ownLibrarySymbol(CHRONICLE_PRINTING_LIBRARY, "chronicle_openPrinter"));
    if (!opener)
        *error = QString::fromLocal8Bit(dlerror());
    return opener;
}

// The printed columns: the list's visible columns in the order shown.
QList<int> shownColumns(const QTreeWidget* view)
{
    QList<int> columns;
    const QHeaderView* header = view->header();
    // Goes through the positions on screen and maps each to its logical column, the number that
    // columnWidth and displayText expect.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            columns.append(logical);
    }
    return columns;
}

// Text sits a margin in from the cell's left and top edges.
QRect textRect(int x, int width, int y, int lineHeight, int margin)
{
    // y is the lower edge of the row. With y 40, a line height of 20 and a margin of 5 the cell
    // spans 20 to 40 and the text rectangle 25 to 44: it keeps the full line height and is only
    // shifted down.
    return QRect(QPoint(x + margin, y - lineHeight + margin), QPoint(x + width - margin - 1, y + margin - 1));
}
}

logPrinter::logPrinter(QTreeWidget* view, const logLbiColour* colours)
    : m_view(view)
    , m_colours(colours)
{
}

QList<const logLbi*> logPrinter::entries() const
{
    QList<const logLbi*> found;
    if (!m_view)
        return found;
    for (int row = 0; row < m_view->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = m_view->topLevelItem(row);
        // Items of other types are left out, so a position in the result can differ from the row
        // in the view. printRange counts in positions of this result.
        if (item->type() == logLbi::Type)
            found.append(static_cast<const logLbi*>(item));
    }
    return found;
}

bool logPrinter::printAll()
{
    return printEntries(entries());
}

bool logPrinter::printRange(const QString& range)
{
    const QList<const logLbi*> all = entries();
    int selected = -1;
    // Stops at the first selected entry; with several selected, the topmost is the centre of the
    // range.
    for (int row = 0; row < all.size() && selected < 0; ++row)
        if (all[row]->isSelected())
            selected = row;
    if (selected < 0)
        return false;
    const logPrintRows rows = logPrintRange(selected, int(all.size()), range);
    // Both ends are included, hence the 1: rows 3 to 5 become mid(3, 3).
    return printEntries(all.mid(rows.first, rows.last - rows.first + 1));
}

QString logPrinter::outputPdfFile() const
{
    if (!m_pdfFile.isEmpty())
        return m_pdfFile;
    // Read anew at each print; an unset variable gives an empty name, which is passed on to the
    // opener as it is.
    return qEnvironmentVariable("VELK_PRINT_PDF");
}

bool logPrinter::printEntries(const QList<const logLbi*>& entries)
{
    if (entries.isEmpty() || !m_view)
        return false;

    const QString pdfFile = outputPdfFile();
    // Starts as the PDF name and is handed to the opener by address, so that it can be changed
    // there; here it serves only the debug lines.
    QString target = pdfFile;
    QString error;
    const chronicle_openPrinterFunction openPrinter = printerOpener(&error);
    if (!openPrinter) {
        qDebug().noquote() << QStringLiteral("chronicle::printEntries - cannot open the print support: ") + error;
        return false;
    }
    const std::unique_ptr<QPagedPaintDevice> device(openPrinter(pdfFile, &target));
    if (!device) {
        qDebug().noquote() << QStringLiteral("chronicle::printEntries - no printer and no PDF file, nothing printed");
        return false;
    }
    QPagedPaintDevice& printer = *device;

    // Declared after the device so that it is destroyed before it on every way out; a painter must
    // not outlive the device it is active on.
    QPainter painter;
    if (!painter.begin(&printer)) {
        qDebug().noquote() << QStringLiteral("chronicle::printEntries - cannot start printing to ") + target;
        return false;
    }

    const int pageWidth = printer.width();
    const int pageHeight = printer.height();
    const QList<int> columns = shownColumns(m_view);
    // The list's width fills the page, unless that leaves the last column
    // (the text) less than a quarter of it: then the others shrink.
    int fixedWidth = 0;
    for (qsizetype i = 0; i + 1 < columns.size(); ++i)
        fixedWidth += m_view->columnWidth(columns[i]);
    // On a page 7000 wide, a list 1000 wide gives 7. If the columns before the last take 900 of
    // it, the second term gives about 5.83, so they fill 5250 and leave 1750, less the margins
    // added per column. With a single column, 1e9 keeps the second term out of the choice.
    const double scale = qMin(double(pageWidth) / qMax(1, m_view->width()),
                              fixedWidth > 0 ? 0.75 * pageWidth / fixedWidth : 1e9);
    QFont font = painter.font();
    // The list font's ascent is scaled like the columns, so text and widths stay in proportion. Qt
    // needs a pixel size above 0, hence the lower bound.
    font.setPixelSize(qMax(1, int(QFontMetrics(m_view->font()).ascent() * scale)));
    painter.setFont(font);
    const int ascent = painter.fontMetrics().ascent();
    const int lineHeight = 2 * ascent;
    const int margin = ascent / 2;

    auto printedWidth = [&](int column) { return int(m_view->columnWidth(column) * scale + margin); };
    // The last column takes the rest of the page.
    auto cellWidth = [&](int column, int x) {
        // Cells end at pageWidth - 1 at the latest. Once the page is used up, the remaining
        // columns get width 0, never a negative one.
        return column == columns.last() ? qMax(0, pageWidth - 1 - x) : qMin(printedWidth(column), pageWidth - 1 - x);
    };

    // Every page: a title line with the print time, the column titles, the
    // entries, and its number at the foot.
    const int rowsPerPage = qMax(1, (pageHeight - 3 * lineHeight) / lineHeight);
    // Rounds up: 45 entries at 20 a page make 3 pages. The three lines kept off the page height
    // are for the title, the column titles and the foot.
    const int pages = int((entries.size() + rowsPerPage - 1) / rowsPerPage);
    const QString title = (m_view->objectName().isEmpty() ? QStringLiteral("Log") : m_view->objectName())
        + QStringLiteral(" - printed ") + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    int page = 0;
    const auto pageFrame = [&] {
        ++page;
        // Pen and weight are set again because the last row of the page before may have left its
        // own colour or bold behind.
        painter.setPen(Qt::black);
        font.setWeight(QFont::Normal);
        painter.setFont(font);
        painter.drawText(textRect(0, pageWidth, lineHeight, lineHeight, margin), Qt::AlignLeft | Qt::AlignTop, title);
        painter.drawText(textRect(0, pageWidth, pageHeight - margin, lineHeight, margin), Qt::AlignRight | Qt::AlignTop,
                         QStringLiteral("Page %1 of %2").arg(page).arg(pages));
    };
    // Width 0 is Qt's cosmetic pen, one pixel wide at any resolution.
    const QPen hairline(QColor(QStringLiteral("lightGray")), 0);
    const QPen heavy(Qt::black, pageWidth / 350);

    // The lower edge of the next row to draw. Line one belongs to the title, so the column titles
    // end at two line heights and the first entry at three.
    int y = 2 * lineHeight;
    bool headerDue = true;
    for (qsizetype index = 0; index < entries.size(); ++index) {
        const logLbi* entry = entries[index];
        if (headerDue) {
            headerDue = false;
            pageFrame();
            painter.setPen(Qt::black);
            painter.setBrush(Qt::white);
            font.setWeight(QFont::Bold);
            painter.setFont(font);
            int x = 0;
            for (int column : columns) {
                const int width = cellWidth(column, x);
                painter.drawText(textRect(x, width, y, lineHeight, margin), Qt::AlignLeft | Qt::AlignTop,
                                 m_view->headerItem()->text(column));
                x += width;
            }
            y += lineHeight;
        }

        const bool selected = entry->isSelected();
        font.setWeight(selected ? QFont::Bold : QFont::Normal);
        painter.setFont(font);
        QColor textColour = Qt::black;
        QColor background = Qt::white;
        if (m_colours) {
            textColour = m_colours->textColour(entry->state(), entry->level());
            background = m_colours->backgroundColour(entry->state(), entry->level());
        }
        int x = 0;
        for (int column : columns) {
            // The last cells are cut at the right edge of the page.
            const int width = cellWidth(column, x);
            painter.setBrush(background);
            // Frame and text share the painter's one pen, so it is set twice for each cell.
            painter.setPen(selected ? heavy : hairline);
            painter.drawRect(x, y - lineHeight, width, lineHeight);
            painter.setPen(textColour);
            painter.drawText(textRect(x, width, y, lineHeight, margin), Qt::AlignLeft | Qt::AlignTop,
                             entry->displayText(column));
            x += width;
        }

        y += lineHeight;
        // A new page only for an entry still to come: a full last page is not
        // followed by an empty one.
        if ((index + 1) % rowsPerPage == 0 && index + 1 < entries.size()) {
            // Of 40 entries at 20 a page only the 20th leads here. The frame of the new page is
            // drawn by the next turn of the loop, through headerDue.
            printer.newPage();
            y = 2 * lineHeight;
            headerDue = true;
        }
    }
    // Ended explicitly, not by the destructor, so that a failure to finish the output reaches the
    // caller.
    if (!painter.end()) {
        qDebug().noquote() << QStringLiteral("chronicle::printEntries - cannot finish printing to ") + target;
        return false;
    }
    return true;
}
