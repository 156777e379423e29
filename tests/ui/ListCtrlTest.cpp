/*
 * Checks CListCtrl's rows, columns, states, sorting, images, geometry and styles, partly through
 * its own calls and partly through the Qt tree widget members it exposes. The fixture gives each
 * test a fresh list with two columns and no rows, so no test depends on another. Within a test the
 * order of calls does matter, as later expectations build on the rows, columns and states left by
 * earlier steps.
 */
#include "platform/ui/ListCtrl.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPixmap>

#include <vector>

namespace
{
QStringList RowTexts(const CListCtrl& list, int column)
{
    QStringList texts;
    for (int row = 0; row < list.GetItemCount(); ++row)
        texts << list.GetItemText(row, column);
    return texts;
}

class ListCtrlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_list.InsertColumn(0, "Name");
        m_list.InsertColumn(1, "Type");
    }

    CListCtrl m_list;
};

TEST_F(ListCtrlTest, InsertItemPlacesRowsByIndex)
{
    // Each insert works on the list the previous ones left: "b"; then "b d", where index 5 is
    // answered with the real row 1; then "a b d"; then "a b c d". The refused -1 must leave no row
    // behind.
    const struct
    {
        int index;
        const char* text;
        int answer;
    } inserts[] = {
        {0, "b", 0},   // into an empty list
        {5, "d", 1},   // past the end appends
        {0, "a", 0},   // before the first
        {2, "c", 2},   // in the middle
        {-1, "x", -1}, // a negative index fails
    };
    for (const auto& insert : inserts)
        EXPECT_EQ(m_list.InsertItem(insert.index, insert.text), insert.answer) << insert.text;
    EXPECT_EQ(RowTexts(m_list, 0), QStringList({"a", "b", "c", "d"}));
}

TEST_F(ListCtrlTest, SubItemsExistOnlyUnderColumns)
{
    ASSERT_EQ(m_list.InsertItem(0, "orders"), 0);
    EXPECT_TRUE(m_list.SetItemText(0, 1, "TABLE"));
    // With two columns the valid indexes are 0 and 1. Writing past them, or to a row that does not
    // exist, fails without adding a column or row, and reading there gives an empty text.
    EXPECT_FALSE(m_list.SetItemText(0, 2, "extra"));
    EXPECT_FALSE(m_list.SetItemText(1, 0, "no row"));
    EXPECT_EQ(m_list.GetItemText(0, 0), QString("orders"));
    EXPECT_EQ(m_list.GetItemText(0, 1), QString("TABLE"));
    EXPECT_TRUE(m_list.GetItemText(0, 2).isEmpty());
    EXPECT_EQ(m_list.GetColumnCount(), 2);
}

TEST_F(ListCtrlTest, InsertingAndDeletingColumnsKeepsCellsUnderTheirHeadings)
{
    m_list.InsertItem(0, "orders");
    m_list.SetItemText(0, 1, "TABLE");
    // The new column pushes "Type" and its cell from index 1 to 2, leaving an empty cell under
    // "Schema". Deleting column 0 then shifts both back by one, so "TABLE" is at index 1 again and
    // index 2 is no longer valid.
    EXPECT_EQ(m_list.InsertColumn(1, "Schema"), 1);
    EXPECT_EQ(m_list.headerItem()->text(2), QString("Type"));
    EXPECT_EQ(m_list.GetItemText(0, 1), QString());
    EXPECT_EQ(m_list.GetItemText(0, 2), QString("TABLE"));

    EXPECT_TRUE(m_list.DeleteColumn(0));
    EXPECT_EQ(m_list.GetColumnCount(), 2);
    EXPECT_EQ(m_list.headerItem()->text(0), QString("Schema"));
    EXPECT_EQ(m_list.GetItemText(0, 1), QString("TABLE"));
    EXPECT_FALSE(m_list.DeleteColumn(2));
}

TEST_F(ListCtrlTest, SelectionStatesAndNextItem)
{
    for (int row = 0; row < 5; ++row)
        m_list.InsertItem(row, QString::number(row));
    m_list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    // The second argument holds the new state bits and the third the mask of bits to change. Row 1
    // is not named here and stays selected, which makes the count 2.
    m_list.SetItemState(3, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_EQ(m_list.GetSelectedCount(), 2);

    // The search starts after the given row, so -1 covers the whole list and row 1 is not its own
    // answer. With both flags a row must have both states: row 1 is selected but not focused, so
    // the answer is 3. LVNI_ALL asks for no state and simply gives the next row, or -1 after the
    // last.
    const struct
    {
        int from;
        unsigned flags;
        int want;
    } cases[] = {
        {-1, LVNI_SELECTED, 1},
        {1, LVNI_SELECTED, 3},
        {3, LVNI_SELECTED, -1},
        {-1, LVNI_FOCUSED, 3},
        {-1, LVNI_SELECTED | LVNI_FOCUSED, 3},
        {2, LVNI_ALL, 3},
        {4, LVNI_ALL, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(m_list.GetNextItem(c.from, c.flags), c.want) << c.from << "/" << c.flags;

    // An empty state under the LVIS_SELECTED mask clears that bit on row 1 and leaves row 3 as it
    // was.
    m_list.SetItemState(1, 0, LVIS_SELECTED);
    EXPECT_EQ(m_list.GetItemState(1, LVIS_SELECTED), 0u);
    EXPECT_EQ(m_list.GetItemState(3, LVIS_SELECTED | LVIS_FOCUSED), LVIS_SELECTED | LVIS_FOCUSED);
}

TEST_F(ListCtrlTest, SortItemsMovesTextDataAndStatesTogether)
{
    const std::vector<std::pair<const char*, std::intptr_t>> rows = {
        {"c", 30}, {"a", 10}, {"b", 20}};
    for (const auto& [text, data] : rows)
    {
        const int row = m_list.InsertItem(m_list.GetItemCount(), text);
        m_list.SetItemData(row, data);
        m_list.SetItemText(row, 1, QString(text).toUpper());
    }
    m_list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED); // "c"

    // The comparison receives the rows' item data, not their texts, and a negative result puts the
    // first row ahead. The data 30, 10, 20 therefore sort to 10, 20, 30, and "c" moves from row 0
    // to row 2 with its second column, selection and focus.
    ASSERT_TRUE(m_list.SortItems([](std::intptr_t a, std::intptr_t b) { return int(a - b); }));
    EXPECT_EQ(RowTexts(m_list, 0), QStringList({"a", "b", "c"}));
    EXPECT_EQ(RowTexts(m_list, 1), QStringList({"A", "B", "C"}));
    EXPECT_EQ(m_list.GetItemData(0), 10);
    EXPECT_EQ(m_list.GetItemData(2), 30);
    EXPECT_EQ(m_list.GetNextItem(-1, LVNI_SELECTED), 2);
    EXPECT_EQ(m_list.GetNextItem(-1, LVNI_FOCUSED), 2);

    ASSERT_TRUE(m_list.SortItems([](std::intptr_t a, std::intptr_t b) { return int(b - a); }));
    EXPECT_EQ(RowTexts(m_list, 0), QStringList({"c", "b", "a"}));
}

TEST_F(ListCtrlTest, ImagesComeFromTheImageList)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::red);
    m_list.InsertItem(0, "with", 1);
    m_list.InsertItem(1, "without");
    EXPECT_TRUE(m_list.topLevelItem(0)->icon(0).isNull()); // no list yet
    // The row kept image index 1 from its insertion, so setting the list afterwards is enough to
    // give it an icon. Entry 0 is an empty icon, so a visible one can only come from entry 1.
    m_list.SetImageList({QIcon(), QIcon(pixmap)});
    EXPECT_EQ(m_list.GetItemImage(0), 1);
    EXPECT_FALSE(m_list.topLevelItem(0)->icon(0).isNull());
    EXPECT_EQ(m_list.GetItemImage(1), -1);
    EXPECT_TRUE(m_list.topLevelItem(1)->icon(0).isNull());
}

TEST_F(ListCtrlTest, ItemRectSpansTheColumnsAndHitsItsRow)
{
    m_list.SetColumnWidth(0, 80);
    m_list.SetColumnWidth(1, 60);
    for (int row = 0; row < 3; ++row)
        m_list.InsertItem(row, QString::number(row));
    m_list.resize(300, 200);
    m_list.show();
    // Lets the shown list be laid out before its rectangles are read.
    QApplication::processEvents();

    QRect bounds;
    ASSERT_TRUE(m_list.GetItemRect(1, &bounds, LVIR_BOUNDS));
    // The bounds run over both columns: 80 + 60 = 140. The later point at y = 190 lies below the
    // three rows, near the bottom of the 200-pixel widget, and so hits none.
    EXPECT_EQ(bounds.width(), 140);
    EXPECT_EQ(m_list.HitTest(bounds.center()), 1);
    EXPECT_EQ(m_list.HitTest(QPoint(10, 190)), -1);
    EXPECT_FALSE(m_list.GetItemRect(3, &bounds, LVIR_BOUNDS));
}

TEST_F(ListCtrlTest, StylesChooseSelectionBehaviour)
{
    // ModifyStyle takes the bits to remove first and the bits to add second.
    m_list.ModifyStyle(0, LVS_SINGLESEL);
    EXPECT_EQ(m_list.selectionMode(), QAbstractItemView::SingleSelection);
    m_list.ModifyStyle(LVS_SINGLESEL, 0);
    EXPECT_EQ(m_list.selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_INFOTIP), 0u);
    EXPECT_EQ(m_list.selectionBehavior(), QAbstractItemView::SelectRows);
    // SetExtendedStyle answers with the style it replaces: 0 the first time, and here the two bits
    // set before.
    EXPECT_EQ(m_list.SetExtendedStyle(0), LVS_EX_FULLROWSELECT | LVS_EX_INFOTIP);
    EXPECT_EQ(m_list.selectionBehavior(), QAbstractItemView::SelectItems);
}

} // namespace
