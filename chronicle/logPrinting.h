#pragma once
// The log control's printing: "PrintAll" and "Print=<range>" straight to the
// default printer, or to the PDF file that "PrintPdf" or the host names
// (logPrinter.h); held back while the list loads, and printed once it has
// loaded (logPrintAfterLoad.h). The commands do not look at whether anything
// was printed.

#include <QString>
#include <functional>
#include <memory>

class QTreeWidget;
class logLbiColour;
class logPrintAfterLoad;
class logPrinter;

class logPrinting
{
public:
    // Prints `view` in `colours`; `loading` tells whether a load is on its way.
    logPrinting(QTreeWidget* view, const logLbiColour* colours, std::function<bool()> loading);
    ~logPrinting();

    void printAll();
    void printRange(const QString& range);

    // Kept by "reset".
    void setPdfFile(const QString& file);
    QString pdfFile() const;

private:
    const std::unique_ptr<logPrinter> m_printer;
    const std::unique_ptr<logPrintAfterLoad> m_afterLoad;
};
