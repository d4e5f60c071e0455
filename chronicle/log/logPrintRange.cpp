/*
 * Turns the selected row and a range text into first and last rows, limited to the list.
 */
#include "logPrintRange.h"

#include <QtGlobal>

logPrintRows logPrintRange(int selectedRow, int rowCount, const QString& range)
{
    QString digits = range;
    digits.remove(QLatin1Char('-'));
    digits.remove(QLatin1Char('+'));
    bool isNumber = false;
    const int reach = digits.toInt(&isNumber, 10);
    const int n = isNumber ? reach : 0;

    logPrintRows rows{selectedRow, selectedRow};
    if (range.contains(QLatin1Char('-')))
        rows.first = qMax(0, selectedRow - n);
    // Added in 64 bits, since a very large N would overflow an int before the limit applies.
    if (range.contains(QLatin1Char('+')))
        rows.last = int(qMin<qint64>(qint64(rowCount) - 1, qint64(selectedRow) + n));
    return rows;
}
