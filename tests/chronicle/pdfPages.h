#pragma once
// Reads back a printed PDF with the poppler tools: how many pages, each page
// as an image, each page's text.

#include <QImage>
#include <QString>

namespace pdfPages {
// 0 when the file is missing or not a PDF.
int count(const QString& file);
// Page `page` (from 1) rendered at `dpi`; a null image when that fails.
QImage render(const QString& file, int page, int dpi);
// The text of page `page`, or of every page when `page` is 0, in reading order.
QString text(const QString& file, int page = 0);
}
