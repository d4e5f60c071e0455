// The "Print" range rule: which rows around the selected one are printed.
#include "logPrintRange.h"

#include <gtest/gtest.h>

// Checks how a selected row, a row count and a range text become the first and last row to print,
// both inclusive. The signs choose the sides, wherever they stand, and what remains is read as one
// number of rows; text that isn't wholly a number counts as 0.
TEST(logPrintRange, RowsAroundTheSelectedOne)
{
    struct Case
    {
        const char* name;
        int selected;
        const char* range;
        int first, last;
    };
    // A list of ten rows.
    const Case cases[] = {
        {"empty range: the selected row alone", 5, "", 5, 5},
        {"number without a sign: the selected row alone", 5, "3", 5, 5},
        {"minus: rows above", 5, "-2", 3, 5},
        {"plus: rows below", 5, "+2", 5, 7},
        {"both signs: either side", 5, "-+2", 3, 7},
        {"both signs the other way round", 5, "+-2", 3, 7},
        {"sign after the number", 5, "2-", 3, 5},
        {"signs apart read as one number", 4, "-5+3", 0, 9},
        {"minus beyond the top stops at the first row", 5, "-20", 0, 5},
        {"plus beyond the bottom stops at the last row", 5, "+20", 5, 9},
        {"first row has nothing above", 0, "-3", 0, 0},
        {"last row has nothing below", 9, "+-3", 6, 9},
        {"sign alone reads as 0", 5, "-", 5, 5},
        {"not a number reads as 0", 5, "-+x", 5, 5},
        {"digits followed by other text read as 0", 5, "+3 rows", 5, 5},
        {"zero", 5, "-+0", 5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With ten rows the last index is 9: row 9 with "+-3" gives 6 to 12, cut to 6 to 9.
        const logPrintRows rows = logPrintRange(c.selected, 10, QString::fromLatin1(c.range));
        EXPECT_EQ(rows.first, c.first);
        EXPECT_EQ(rows.last, c.last);
    }
}

TEST(logPrintRange, OneRowList)
{
    // Both ends are cut at once: -5 to 5 becomes 0 to 0.
    const logPrintRows rows = logPrintRange(0, 1, "-+5");
    EXPECT_EQ(rows.first, 0);
    EXPECT_EQ(rows.last, 0);
}
