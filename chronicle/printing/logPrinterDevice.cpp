/*
 * Opens a high-resolution colour printer on the given PDF file or else on the default printer, and
 * reports the name used; without a default printer nothing is created and *target stays as it was.
 */
#include "logPrinterDevice.h"

#include <QPrinter>
#include <QPrinterInfo>

QPagedPaintDevice* chronicle_openPrinter(const QString& pdfFile, QString* target)
{
    QString name = pdfFile;
    if (pdfFile.isEmpty()) {
        const QPrinterInfo defaultPrinter = QPrinterInfo::defaultPrinter();
        if (defaultPrinter.isNull())
            return nullptr;
        name = defaultPrinter.printerName();
    }
    auto* printer = new QPrinter(QPrinter::HighResolution);
    if (!pdfFile.isEmpty()) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdfFile);
    } else {
        printer->setPrinterName(name);
    }
    printer->setColorMode(QPrinter::Color);
    if (target)
        *target = name;
    return printer;
}
