#pragma once
// Prints the log list as a table: on every page a title line (the control's
// name and the print time), the column titles in bold, then one row per entry
// in the entry's own colours, the selected entry framed in a heavy black line
// and written in bold, and "Page N of M" at the foot. The list's columns,
// their order and widths decide the printed columns, scaled so that the list's
// width fills the page width, but never so that the last column (the text)
// gets less than a quarter of it; the last column takes the rest of the page.
//
// The pages go to a PDF file when the control names one ("PrintPdf") or the
// host does (the environment variable VELK_PRINT_PDF), in that order, and
// otherwise to the default printer; each print replaces the file. Without
// either nothing is printed and one debug line says so. No dialog is shown.
//
// Used on the user-interface thread only, like the list it reads.

#include <QList>
#include <QPointer>
#include <QString>
#include <QTreeWidget>

class logLbi;
class logLbiColour;

class logPrinter
{
public:
    // Neither is owned; a null colour set prints black on white.
    logPrinter(QTreeWidget* view, const logLbiColour* colours);

    // The control's own PDF file; empty leaves the choice to the host.
    void setPdfFile(const QString& file) { m_pdfFile = file; }
    QString pdfFile() const { return m_pdfFile; }

    // Every entry of the list, first to last. An empty list prints nothing.
    bool printAll();
    // The selected entry and the neighbours that `range` reaches (the "Print"
    // command, logPrintRange). Without a selected entry prints nothing.
    bool printRange(const QString& range);
    // The entries in the given order. False when the list is empty or the
    // output cannot be started, true once the pages are sent.
    bool printEntries(const QList<const logLbi*>& entries);

private:
    QList<const logLbi*> entries() const;  // the list's entries in list order
    QString outputPdfFile() const;

    QPointer<QTreeWidget> m_view;
    const logLbiColour* m_colours;
    QString m_pdfFile;
};
