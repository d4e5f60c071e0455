#pragma once
// The paint device the log is printed on: a printer of the toolkit's print
// support, which lives in a library of its own (libchronicle_printing.so)
// that the log control opens at its first print, so that a panel that never
// prints does not load the print support at start.

#include <QString>

class QPagedPaintDevice;

extern "C" {
// A high-resolution colour printer writing the PDF file `pdfFile`, or, when
// it is empty, the default printer, whose name goes to `*target` (else the
// file's). Null when there is neither. The caller deletes it.
typedef QPagedPaintDevice* (*chronicle_openPrinterFunction)(const QString& pdfFile, QString* target);
QPagedPaintDevice* chronicle_openPrinter(const QString& pdfFile, QString* target);
}

#define CHRONICLE_PRINTING_LIBRARY "libchronicle_printing.so"
