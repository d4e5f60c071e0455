#pragma once
// Reads back a printed PDF with the poppler tools: how many pages, each page
// as an image, each page's text.

#include <QImage>
#include <QString>
#include <QStringList>

namespace pdfPages {
// 0 when the file is missing or not a PDF.
int count(const QString& file);
// Page `page` (from 1) rendered at `dpi`; a null image when that fails.
QImage render(const QString& file, int page, int dpi);
// The text of page `page`, or of every page when `page` is 0, in reading order.
QString text(const QString& file, int page = 0);

// The printing tests name their entries "entry N": the names found in a
// printed text, in the order printed; and the names of N = first to last.
QStringList entryNames(const QString& text);
QStringList entryNames(int first, int last);
}
