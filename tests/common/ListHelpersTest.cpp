/*
 * Checks the helpers that turn fields into a bar-separated row text, insert such rows into a list
 * control, copy the selected row as tab-separated text, detect a multiple selection and choose
 * where a context menu opens. The first test works on text alone; the others share a fixture with
 * a fresh three-column list per test. Rows are put in through InsertListRow itself, so a break
 * there also shows up in the clipboard, selection and menu tests. The menu tests extend the
 * fixture with a shown window of fixed size, because they compare screen coordinates.
 */
#include "common/ListHelpers.h"

#include "platform/ui/Clipboard.h"
#include "platform/ui/ListCtrl.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <vector>

namespace
{
class ListHelpersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The current column count as index appends each heading, so the array order is the column
        // order.
        for (const char* heading : {"Name", "Type", "Remarks"})
            m_list.InsertColumn(m_list.GetColumnCount(), heading, LVCFMT_LEFT, 80);
    }

    // Reads all columns, so a row inserted with too few fields still gives three texts, the
    // missing ones empty.
    QStringList Cells(int row) const
    {
        QStringList cells;
        for (int col = 0; col < m_list.GetColumnCount(); ++col)
            cells << m_list.GetItemText(row, col);
        return cells;
    }

    // The text needs its final bar, since InsertListRow ignores what follows the last one.
    void AddRows(int count)
    {
        for (int row = 0; row < count; ++row)
            InsertListRow(QString("row%1|x|y|").arg(row), &m_list);
    }

    // Adds to the selection and clears nothing: rows selected earlier stay selected until a test
    // deselects or deletes them.
    void Select(std::initializer_list<int> rows)
    {
        for (int row : rows)
            m_list.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    }

    CListCtrl m_list;
};

TEST(ListRowTextTest, EveryFieldEndsWithTheBar)
{
    const struct
    {
        QStringList fields;
        const char* want;
    } cases[] = {
        {{"a", "b", "c"}, "a|b|c|"},
        {{"", "x", ""}, "|x||"},
        {{}, ""},
        {{"a|b", "c"}, "a\u00a6b|c|"}, // a bar inside a field cannot split it
    };
    for (const auto& c : cases)
        EXPECT_EQ(ListRowText(c.fields), QString::fromUtf8(c.want)) << c.want;
}

TEST_F(ListHelpersTest, InsertListRowSplitsFieldsAtEachBar)
{
    const struct
    {
        const char* row;
        bool inserted;
        QStringList cells;
    } cases[] = {
        {"a|b|c|", true, {"a", "b", "c"}},
        {"a|b|c", true, {"a", "b", ""}}, // text after the last bar is ignored
        {"|mid||", true, {"", "mid", ""}},
        {"a|b|c|d|e|", true, {"a", "b", "c"}}, // more fields than columns
        {"a|", true, {"a", "", ""}},
        {"a", false, {}},
        {"", false, {}},
    };
    for (const auto& c : cases)
    {
        // Rows pile up from case to case, so the expected index is the count before the insert,
        // not 0.
        const int before = m_list.GetItemCount();
        const int row = InsertListRow(c.row, &m_list);
        if (!c.inserted)
        {
            EXPECT_EQ(row, -1) << c.row;
            EXPECT_EQ(m_list.GetItemCount(), before) << c.row;
            continue;
        }
        EXPECT_EQ(row, before) << c.row; // index -1 goes to the end
        EXPECT_EQ(Cells(row), c.cells) << c.row;
    }
    EXPECT_EQ(InsertListRow("a|b|", nullptr), -1);
}

TEST_F(ListHelpersTest, InsertListRowTakesIndexAndImage)
{
    AddRows(2);
    // The image comes before the index: image 3 at index 0, which pushes row0 down to index 1.
    EXPECT_EQ(InsertListRow("first|t|", &m_list, 3, 0), 0);
    EXPECT_EQ(m_list.GetItemText(0, 0), QString("first"));
    EXPECT_EQ(m_list.GetItemImage(0), 3);
    EXPECT_EQ(m_list.GetItemText(1, 0), QString("row0"));
    EXPECT_EQ(InsertListRow("last|t|", &m_list, -1, -1), 3);
    EXPECT_EQ(m_list.GetItemImage(3), -1);
    // Of the negative indexes, -1 appends, but -5 is refused and inserts nothing.
    EXPECT_EQ(InsertListRow("bad|t|", &m_list, -1, -5), -1);
}

// Trailing blanks are cut from the joined line, not from each cell, so "Update rule " keeps its
// blank before the tab. With rows 2 and 1 selected, the lower index wins, whatever order they were
// selected in.
TEST_F(ListHelpersTest, CopyListRowToClipboardDropsTrailingTabsAndBlanks)
{
    const struct
    {
        const char* name;
        std::vector<const char*> rows;
        std::initializer_list<int> selected;
        const char* want;
    } cases[] = {
        {"empty last cells", {"a|b|||"}, {0}, "a\tb"},
        {"inner blank kept", {"Update rule |CASCADE||"}, {0}, "Update rule \tCASCADE"},
        {"blanks at the end trimmed", {"x|y|z  |"}, {0}, "x\ty\tz"},
        {"empty middle cell", {"x||z|"}, {0}, "x\t\tz"},
        {"first selected row", {"one|1|", "two|2|", "three|3|"}, {2, 1}, "two\t2"},
        {"no selected row", {"one|1|"}, {}, ""},
    };
    for (const auto& c : cases)
    {
        // Deleting the rows also drops the last case's selection, which Select would only add to.
        m_list.DeleteAllItems();
        for (const char* row : c.rows)
            InsertListRow(row, &m_list);
        Select(c.selected);
        QString errorText;
        // A known text goes in first, so the empty result for no selected row proves that the
        // clipboard was overwritten.
        ASSERT_TRUE(ui::SetClipboardText("before", errorText));
        CopyListRowToClipboard(&m_list);
        EXPECT_EQ(ui::GetClipboardText(), QString(c.want)) << c.name;
    }
    CopyListRowToClipboard(nullptr);
}

TEST_F(ListHelpersTest, HasMultipleSelectionNeedsTwoRows)
{
    AddRows(4);
    EXPECT_FALSE(HasMultipleSelection(nullptr));
    EXPECT_FALSE(HasMultipleSelection(&m_list));
    Select({2});
    EXPECT_FALSE(HasMultipleSelection(&m_list));
    // Row 2 is still selected, so this makes two.
    Select({3});
    EXPECT_TRUE(HasMultipleSelection(&m_list));
}

class ListContextMenuPointTest : public ListHelpersTest
{
protected:
    void SetUp() override
    {
        // The columns must exist before AddRows fills them.
        ListHelpersTest::SetUp();
        AddRows(30);
        m_list.resize(200, 150);
        m_list.show();
        // Lets the pending show and resize take effect before any test reads the viewport's size
        // or screen position.
        QApplication::processEvents();
    }

    QRect ScreenClient() const
    {
        const QWidget* client = m_list.viewport();
        return QRect(client->mapToGlobal(QPoint(0, 0)), client->size());
    }

    // Halves the full width, where QRect::center() would use the inclusive right edge: left 0 and
    // width 200 give 100, not 99.
    static QPoint Centre(const QRect& rect)
    {
        return QPoint((2 * rect.left() + rect.width()) / 2, (2 * rect.top() + rect.height()) / 2);
    }
};

TEST_F(ListContextMenuPointTest, MousePointStays)
{
    Select({1});
    QPoint point(10, 10);
    GetListContextMenuPoint(point, &m_list);
    EXPECT_EQ(point, QPoint(10, 10));
}

TEST_F(ListContextMenuPointTest, KeyboardPointIsTheSelectedRowCutToTheClient)
{
    // The three columns (240 pixels) are wider than the client area.
    Select({2});
    QRect row;
    ASSERT_TRUE(m_list.GetItemRect(2, &row, LVIR_BOUNDS));
    // Without a row wider than the client, the cut to the client would go untested.
    ASSERT_GT(row.width(), m_list.viewport()->width());
    row.setWidth(m_list.viewport()->width());
    // The point (-1, -1) marks a menu opened from the keyboard, which has no mouse position.
    QPoint point(-1, -1);
    GetListContextMenuPoint(point, &m_list);
    EXPECT_EQ(point, Centre(QRect(m_list.viewport()->mapToGlobal(row.topLeft()), row.size())));
    EXPECT_TRUE(ScreenClient().contains(point));
}

TEST_F(ListContextMenuPointTest, KeyboardPointFallsBackToTheClientCentre)
{
    const struct
    {
        const char* name;
        std::initializer_list<int> selected;
    } cases[] = {
        {"no selected row", {}},
        {"selected row scrolled out of sight", {29}},
    };
    for (const auto& c : cases)
    {
        // Clears the selection left by the case before, as Select only adds.
        for (int row = 0; row < m_list.GetItemCount(); ++row)
            m_list.SetItemState(row, 0, LVIS_SELECTED);
        Select(c.selected);
        // Puts row 29 below the client again, whatever selecting it did to the scroll position.
        m_list.scrollToTop();
        QPoint point(-1, -1);
        GetListContextMenuPoint(point, &m_list);
        EXPECT_EQ(point, Centre(ScreenClient())) << c.name;
    }
}

} // namespace
