/*
 * Checks inserting items into a tree control and selecting the item under the mouse. The insertion
 * tests read each item back through the control's own getters, so they cover what the tree stores
 * as well as the handle returned. The cursor tests share a fixture with a shown tree of two root
 * items; they move the real mouse pointer first, since the helper takes no position and works from
 * where the pointer is.
 */
#include "common/TreeHelpers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>

#include <optional>

namespace
{
TEST(TreeHelpersTest, InsertTreeItemSetsEveryMember)
{
    CTreeCtrl tree;
    const HTREEITEM folder = InsertTreeItem(&tree, QString("Tables"), TVI_ROOT, 3, 1, 77, TVI_LAST);
    ASSERT_TRUE(folder);
    TVITEM item;
    item.hItem = folder;
    // The mask names the fields GetItem fills in; one left out would keep its old value and make
    // the checks below meaningless.
    item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_CHILDREN;
    ASSERT_TRUE(tree.GetItem(item));
    EXPECT_EQ(item.pszText, QString("Tables"));
    EXPECT_EQ(item.iImage, 3);
    EXPECT_EQ(item.iSelectedImage, 3); // one index serves both
    EXPECT_EQ(item.lParam, 77);
    EXPECT_EQ(item.cChildren, 1); // the button shows before any child exists
    EXPECT_EQ(tree.ItemFromHandle(folder)->childCount(), 0);

    // The placeholder leaf of a folder being loaded.
    const HTREEITEM placeholder = InsertTreeItem(&tree, std::nullopt, folder, 0, 0, -1, TVI_SORT);
    EXPECT_EQ(tree.GetItemText(placeholder), QString("<No Data>"));
    EXPECT_EQ(tree.GetItemData(placeholder), -1);
    EXPECT_FALSE(tree.ItemHasChildren(placeholder));
    EXPECT_EQ(tree.GetParentItem(placeholder), folder);

    // An empty text is a text.
    EXPECT_EQ(tree.GetItemText(InsertTreeItem(&tree, QString(""), folder, 0, 0, 0, TVI_LAST)),
              QString());
    EXPECT_FALSE(InsertTreeItem(nullptr, QString("x"), TVI_ROOT, 0, 0, 0, TVI_LAST));
    EXPECT_FALSE(InsertTreeItem(&tree, QString("x"), HTREEITEM(999999), 0, 0, 0, TVI_LAST));
}

TEST(TreeHelpersTest, InsertTreeItemWithSortKeepsFoldersInOrder)
{
    CTreeCtrl tree;
    for (const char* text : {"orders", "Customers", "items", "accounts"})
        InsertTreeItem(&tree, QString(text), TVI_ROOT, 0, 0, 0, TVI_SORT);
    QStringList texts;
    for (HTREEITEM item = tree.GetRootItem(); item; item = tree.GetNextSiblingItem(item))
        texts << tree.GetItemText(item);
    // Sorting ignores letter case: by character code "Customers" would come before "accounts".
    EXPECT_EQ(texts, QStringList({"accounts", "Customers", "items", "orders"}));
}

class SelectTreeItemAtCursorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = InsertTreeItem(&m_tree, QString("folder"), TVI_ROOT, 0, 1, 0, TVI_LAST);
        m_leaf = InsertTreeItem(&m_tree, QString("leaf"), TVI_ROOT, 0, 0, 0, TVI_LAST);
        m_tree.resize(300, 200);
        m_tree.show();
        // The tree needs its layout done before item rectangles can be asked for.
        QApplication::processEvents();
    }

    void PutCursor(QPoint viewportPoint)
    {
        QCursor::setPos(m_tree.viewport()->mapToGlobal(viewportPoint));
    }

    CTreeCtrl m_tree;
    HTREEITEM m_folder;
    HTREEITEM m_leaf;
};

TEST_F(SelectTreeItemAtCursorTest, SelectsTheItemUnderTheMouse)
{
    QRect rect;
    ASSERT_TRUE(m_tree.GetItemRect(m_leaf, &rect, true));
    PutCursor(rect.center());
    // Some platforms ignore setPos; stopping here tells that apart from a failing helper.
    ASSERT_EQ(m_tree.viewport()->mapFromGlobal(QCursor::pos()), rect.center())
        << "the platform does not move the cursor";
    EXPECT_EQ(SelectTreeItemAtCursor(&m_tree), m_leaf);
    EXPECT_EQ(m_tree.GetSelectedItem(), m_leaf);
    EXPECT_EQ(m_tree.GetItemState(m_leaf, TVIS_SELECTED), TVIS_SELECTED);
}

TEST_F(SelectTreeItemAtCursorTest, ButtonAndEmptySpaceSelectNothing)
{
    m_tree.SelectItem(m_leaf);
    QRect rect;
    ASSERT_TRUE(m_tree.GetItemRect(m_folder, &rect, false));
    // Half an indentation left of the item is the middle of its button, which the folder shows
    // because it was inserted with the children flag 1.
    PutCursor(QPoint(rect.left() - m_tree.indentation() / 2, rect.center().y()));
    EXPECT_EQ(SelectTreeItemAtCursor(&m_tree), m_folder); // the item whose button was hit
    EXPECT_EQ(m_tree.GetSelectedItem(), m_leaf);

    // The tree is 200 pixels high and has two rows, so y = 190 lies below both.
    PutCursor(QPoint(50, 190));
    EXPECT_FALSE(SelectTreeItemAtCursor(&m_tree));
    EXPECT_EQ(m_tree.GetSelectedItem(), m_leaf);
    EXPECT_FALSE(SelectTreeItemAtCursor(nullptr));
}

} // namespace
