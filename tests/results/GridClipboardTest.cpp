// The texts of the grid copy commands and the "HTML Format" clipboard
// container, byte for byte: its four offsets point exactly at "<HTML>", at
// the fragment's first byte, at the end comment and at the end, also where
// one of the numbers gains a digit.
#include "results/GridClipboard.h"

#include <gtest/gtest.h>

#include <QList>
#include <QRegularExpression>

#include <map>

namespace
{
// A grid of captions (row 0) and cells "r.c".
QString Cell(long row, long col)
{
    // Each data cell spells its own position, "2.3" for row 2 and column 3, so an expected text
    // shows which cells were read and in what order.
    static const QStringList captions{"#", "id", "name <", "note >", "big"};
    return row == 0 ? captions.value(col) : QStringLiteral("%1.%2").arg(row).arg(col);
}

struct Offsets
{
    long long startHtml = -1;
    long long endHtml = -1;
    long long startFragment = -1;
    long long endFragment = -1;
};

Offsets ReadHeader(const QByteArray& block)
{
    Offsets offsets;
    // The pattern demands this field order, CRLF line ends and numbers without leading zeros, so a
    // zero-padded offset would leave all four fields at -1.
    const QRegularExpression header(
        "^Version:0\\.9\r\nStartHTML:([1-9][0-9]*)\r\nEndHTML:([1-9][0-9]*)\r\n"
        "StartFragment:([1-9][0-9]*)\r\nEndFragment:([1-9][0-9]*)\r\n");
    // 120 bytes cover the longest header met here: 65 fixed bytes plus 19 digits. Latin-1 keeps
    // one character per byte, whatever part of the fragment is included.
    const QRegularExpressionMatch match = header.match(QString::fromLatin1(block.left(120)));
    if (!match.hasMatch())
        return offsets;
    offsets.startHtml = match.captured(1).toLongLong();
    offsets.endHtml = match.captured(2).toLongLong();
    offsets.startFragment = match.captured(3).toLongLong();
    offsets.endFragment = match.captured(4).toLongLong();
    return offsets;
}
} // namespace

TEST(GridClipboardText, SelectionsCopyAsTheModeSays)
{
    struct Case
    {
        const char* name;
        GridCopyMode mode;
        GridRange range;
        QString text;
    };
    // A range lists first row, last row, first column, last column: {1, 3, 4, 4} is column 4 of
    // rows 1 to 3. Data has no line end after its last row, while a list of names ends in CRLF.
    // The brackets go round the names in Names mode but not round the captions that head
    // NamesAndData.
    const Case cases[] = {
        {"one cell", GridCopyMode::Data, {2, 2, 3, 3}, "2.3"},
        {"2 x 2 cells", GridCopyMode::Data, {1, 2, 1, 2}, "1.1\t1.2\r\n2.1\t2.2"},
        {"a column", GridCopyMode::Data, {1, 3, 4, 4}, "1.4\r\n2.4\r\n3.4"},
        {"a name ending in \" <\" copies whole", GridCopyMode::Names, {1, 3, 2, 2},
         "[name <]\r\n"},
        {"two names", GridCopyMode::Names, {2, 2, 1, 2}, "[id], [name <]\r\n"},
        {"names and data",
         GridCopyMode::NamesAndData,
         {1, 2, 2, 3},
         "name <\tnote >\r\n1.2\t1.3\r\n2.2\t2.3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildGridCopyText(c.mode, c.range, Cell, "[", "]"), c.text) << c.name;
    EXPECT_EQ(BuildGridCopyText(GridCopyMode::Names, {1, 1, 1, 2}, Cell, "", ""), "id, name <\r\n")
        << "quoted identifiers off";
}

TEST(GridClipboardHtml, CountDecimalDigits)
{
    // Most values sit beside a power of ten, such as 99 with two digits and 100 with three; zero
    // still takes one digit.
    const std::map<long long, int> cases{{-5, 1},      {0, 1},          {1, 1},   {9, 1},
                                         {10, 2},      {99, 2},         {100, 3}, {999999, 6},
                                         {1000000, 7}, {2147483647, 10}};
    for (const auto& [value, digits] : cases)
        EXPECT_EQ(CountDecimalDigits(value), digits) << value;
}

TEST(GridClipboardHtml, ContainerOfATwoByteFragmentIsByteExact)
{
    const QByteArray block = BuildClipboardHtml("ab");
    // The five header lines take 13 + 14 + 13 + 19 + 17 = 76 bytes, hence StartHTML. The 39 bytes
    // before the fragment lead to 115, its two bytes to 117, and the 39 bytes of closing lines to
    // 156.
    EXPECT_EQ(block, QByteArray("Version:0.9\r\nStartHTML:76\r\nEndHTML:156\r\n"
                                "StartFragment:115\r\nEndFragment:117\r\n"
                                "<HTML>\r\n<BODY>\r\n<!--StartFragment -->\r\n"
                                "ab"
                                "<!--EndFragment -->\r\n</BODY>\r\n</HTML>\r\n"));
}

TEST(GridClipboardHtml, OffsetsPointExactlyWhateverTheFragmentsLength)
{
    // Every length up to 2,000 bytes, and around each length at which one
    // of the four numbers gains a digit up to seven digits.
    QList<long long> lengths;
    // The offsets count the header that contains them, so a longer number moves them all. At 845
    // bytes EndHTML is 999; at 846 it would be 1000, whose extra digit lengthens the header and
    // makes it 1001.
    for (long long n = 0; n <= 2000; ++n)
        lengths << n;
    for (long long power : {10000LL, 100000LL, 1000000LL})
        for (long long n = power - 300; n <= power + 300; ++n)
            lengths << n;
    int nChecked = 0;
    for (const long long nFragment : lengths)
    {
        QByteArray fragment(nFragment, 'x');
        if (nFragment > 0)
            fragment[0] = 'F';
        const QByteArray block = BuildClipboardHtml(fragment);
        const Offsets o = ReadHeader(block);
        // An unread header gives -1, which would also equal a failed indexOf; the digit sum
        // checked next rejects that case.
        ASSERT_EQ(o.startHtml, block.indexOf("<HTML>")) << nFragment;
        const long long nDigits =
            QByteArray::number(o.startHtml).size() + QByteArray::number(o.endHtml).size() +
            QByteArray::number(o.startFragment).size() + QByteArray::number(o.endFragment).size();
        // 73 counts two digits for each number and 8 takes them out again, leaving 65 fixed bytes:
        // 65 + 11 digits = 76 for a two-byte fragment.
        ASSERT_EQ(o.startHtml, 73 - 8 + nDigits) << nFragment;
        ASSERT_EQ(o.startFragment, o.startHtml + 39) << nFragment;
        ASSERT_EQ(o.endFragment, o.startFragment + nFragment) << nFragment;
        ASSERT_EQ(o.endHtml, o.endFragment + 39) << nFragment;
        ASSERT_EQ(o.endHtml, block.size()) << nFragment;
        ASSERT_EQ(block.mid(o.startFragment - 23, 23), "<!--StartFragment -->\r\n") << nFragment;
        ASSERT_EQ(block.mid(o.endFragment, 19), "<!--EndFragment -->") << nFragment;
        ASSERT_EQ(block.mid(o.startFragment, nFragment), fragment) << nFragment;
        ++nChecked;
    }
    EXPECT_EQ(nChecked, 2001 + 3 * 601);
}

TEST(GridClipboardHtml, FragmentLengthCountsUtf8Bytes)
{
    const QByteArray fragment = QStringLiteral("<TD>Chlo\u00e9 \u65e5\u672c</TD>").toUtf8();
    ASSERT_EQ(fragment.size(), 4 + 6 + 1 + 6 + 5);
    const QByteArray block = BuildClipboardHtml(fragment);
    const Offsets o = ReadHeader(block);
    EXPECT_EQ(o.endFragment - o.startFragment, fragment.size());
    EXPECT_EQ(block.mid(o.startFragment, o.endFragment - o.startFragment), fragment);
    EXPECT_EQ(o.endHtml, block.size());
}
