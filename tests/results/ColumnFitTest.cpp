// The texts a column's size to fit measures: room for one character more
// after a short text or on a screen of more than 96 pixels per inch, two
// after a caption for the sort mark its header draws, and an X for each
// digit of the largest row number, at least three.
#include "results/ColumnFit.h"

#include <gtest/gtest.h>

namespace
{
struct Case
{
    const char* name;
    long row, col;
    const char* text;
    long rows; // the caption row included
    bool bExtraChar;
    const char* measured;
};

TEST(ColumnFitText, ShortTextsCaptionsAndRowNumbersKeepTheirRoom)
{
    const Case cases[] = {
        {"a short value", 1, 1, "42", 10, false, "42x"},
        {"six characters are short", 1, 1, "123456", 10, false, "123456x"},
        {"seven are not", 1, 1, "1234567", 10, false, "1234567"},
        {"an empty value", 1, 1, "", 10, false, "x"},
        {"a long value on a high-resolution screen", 1, 1, "1234567", 10, true, "1234567x"},
        {"a short value on a high-resolution screen", 1, 1, "42", 10, true, "42x"},
        {"a caption", 0, 2, "name", 10, false, "namexx"},
        {"a short caption on a high-resolution screen", 0, 2, "name", 10, true, "namexxx"},
        {"a long caption on a high-resolution screen", 0, 2, "customer_name", 10, true,
         "customer_namexx"},
        {"row numbers of 9 data rows", 4, 0, "4", 10, false, "XXX"},
        {"row numbers of 12345 data rows", 0, 0, "", 12346, false, "XXXXX"},
        {"row numbers on a high-resolution screen", 0, 0, "", 10, true, "XXXx"},
        {"an empty grid's row numbers", 0, 0, "", 1, false, "XXX"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColumnFitText(c.row, c.col, QString::fromUtf8(c.text), c.rows, c.bExtraChar),
                  QString::fromUtf8(c.measured))
            << c.name;
}
} // namespace
