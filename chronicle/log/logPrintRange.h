#pragma once
// Which entries the "Print" command prints around the selected one.

#include <QString>

// Rows `first` to `last` of the list, both included, in list order.
struct logPrintRows
{
    int first;
    int last;
};

// The rows that "Print" with `range` prints around `selectedRow` of a list of
// `rowCount` rows (the selected row must be one of them). Every "-" and "+" is
// removed and the rest read as a decimal number N, 0 when it is not one; a "-"
// in the range reaches up to N rows above, a "+" up to N rows below, neither
// prints the selected row alone. The signs go before the number is read, so
// "-5+3" reaches 53 rows either way.
logPrintRows logPrintRange(int selectedRow, int rowCount, const QString& range);
