/*
 * Wraps each print command in a closure and gives it to m_afterLoad, which decides when m_printer
 * runs it; the PDF file name goes to m_printer directly.
 */
#include "logPrinting.h"

#include "logPrintAfterLoad.h"
#include "logPrinter.h"

logPrinting::logPrinting(QTreeWidget* view, const logLbiColour* colours, std::function<bool()> loading)
    : m_printer(std::make_unique<logPrinter>(view, colours))
    , m_afterLoad(std::make_unique<logPrintAfterLoad>(std::move(loading)))
{
}

logPrinting::~logPrinting() = default;

void logPrinting::printAll()
{
    m_afterLoad->print([this] { m_printer->printAll(); });
}

void logPrinting::printRange(const QString& range)
{
    // The range is captured by value, since a held-back job runs after the caller's string may be
    // gone.
    m_afterLoad->print([this, range] { m_printer->printRange(range); });
}

void logPrinting::setPdfFile(const QString& file)
{
    m_printer->setPdfFile(file);
}

QString logPrinting::pdfFile() const
{
    return m_printer->pdfFile();
}
