/*
 * Pins down how CTreeCtrl, a Qt tree widget driven through Win32-style calls, answers to its
 * HTREEITEM handles: what a call returns, in which order items stand, and when a handle stops
 * naming an item. Each test builds its own trees, so nothing carries over between tests, while
 * steps and case rows within one test often build on the tree the earlier ones left. ChildTexts
 * reads sibling order back through the public navigation calls, and CDeleteLogTree records
 * deletion notices through the virtual hook. The batch tests at the end hold CTreeItemBatch to the
 * results of inserting items singly, then check its refusals and its clean-up.
 */
#include "platform/ui/TreeCtrl.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QSet>

#include <functional>
#include <memory>

namespace
{
// Walks from the first child along next siblings until a null handle comes back, so a parent
// without children gives an empty list. TVI_ROOT as parent reads the top level. Order checks built
// on this also depend on both navigation calls being right.
QStringList ChildTexts(const CTreeCtrl& tree, HTREEITEM parent)
{
    QStringList texts;
    for (HTREEITEM item = tree.GetChildItem(parent); item; item = tree.GetNextSiblingItem(item))
        texts << tree.GetItemText(item);
    return texts;
}

TEST(TreeCtrlTest, InsertAfterPlacesSiblings)
{
    CTreeCtrl tree;
    const HTREEITEM folder = tree.InsertItem("Tables");
    const HTREEITEM b = tree.InsertItem("b", folder, TVI_LAST);
    tree.InsertItem("d", folder, TVI_LAST);
    // TVI_FIRST puts this in front of the two already there, so the table below starts from a, b,
    // d.
    const HTREEITEM a = tree.InsertItem("a", folder, TVI_FIRST);

    const struct
    {
        const char* text;
        HTREEITEM after;
        bool inserted;
    } inserts[] = {
        {"C", TVI_SORT, true},  // between b and d, ignoring case
        {"a2", a, true},        // right after a sibling
        {"A", TVI_SORT, true},  // after an equal text
        {"zz", TVI_SORT, true}, // at the end
        {"x", folder, false},   // folder is no child of itself
        {"y", HTREEITEM(999), false},
    };
    // The rows act on one growing list, so their order matters: "A" can only land between "a" and
    // "a2" because "a2" went in before it.
    for (const auto& insert : inserts)
        EXPECT_EQ(bool(tree.InsertItem(insert.text, folder, insert.after)), insert.inserted)
            << insert.text;
    // Traced: a b d, then C gives a b C d, a2 gives a a2 b C d, A gives a A a2 b C d, and zz goes
    // last. The two refused rows must leave no trace here.
    EXPECT_EQ(ChildTexts(tree, folder), QStringList({"a", "A", "a2", "b", "C", "d", "zz"}));
    EXPECT_EQ(tree.GetParentItem(b), folder);
    EXPECT_FALSE(tree.GetParentItem(folder));
    // A parent handle that names no item gives a null handle back.
    EXPECT_FALSE(tree.InsertItem("orphan", HTREEITEM(12345)));
}

TEST(TreeCtrlTest, HandlesDieWithTheirItemsAndAreNotReused)
{
    CTreeCtrl tree;
    const HTREEITEM parent = tree.InsertItem("parent");
    const HTREEITEM child = tree.InsertItem("child", parent);
    const HTREEITEM grandchild = tree.InsertItem("grandchild", child);
    // Non-zero data is set so that the 0 read after the deletion shows the data went with the
    // item.
    tree.SetItemData(grandchild, 42);
    EXPECT_EQ(tree.GetCount(), 3u);

    ASSERT_TRUE(tree.DeleteItem(child));
    // Only child was deleted by call; grandchild went with it, and its handle must be just as
    // dead. Reads through a dead handle give null, empty or 0, and writes report failure.
    for (HTREEITEM gone : {child, grandchild})
    {
        EXPECT_EQ(tree.ItemFromHandle(gone), nullptr);
        EXPECT_TRUE(tree.GetItemText(gone).isEmpty());
        EXPECT_EQ(tree.GetItemData(gone), 0);
        EXPECT_FALSE(tree.SetItemText(gone, "again"));
        EXPECT_FALSE(tree.GetParentItem(gone));
    }
    EXPECT_EQ(tree.GetCount(), 1u);
    EXPECT_FALSE(tree.DeleteItem(child));

    const HTREEITEM fresh = tree.InsertItem("fresh", parent);
    // If a new item got an old handle's value, code still holding the old handle would silently
    // reach the wrong item.
    EXPECT_NE(fresh, child);
    EXPECT_NE(fresh, grandchild);

    // QTreeWidget's clear() bypasses DeleteAllItems, so handles must die with the items themselves
    // and not only in the tree's own delete calls.
    tree.clear(); // also through Qt's own call
    EXPECT_EQ(tree.GetCount(), 0u);
    EXPECT_TRUE(tree.GetItemText(fresh).isEmpty());
}

// A tree that writes down what it is told of deleted items: the text each
// handle still answers with.
class CDeleteLogTree : public CTreeCtrl
{
public:
    ~CDeleteLogTree() override { m_pLog = nullptr; }
    // Not owned: the list must outlive the tree or be detached first. While it is null, deletions
    // go unrecorded.
    QStringList* m_pLog = nullptr;

protected:
    // The text is fetched through the handle at the moment of the call. A notice sent after the
    // handle died would log an empty string, so the texts in the log also prove that the handle
    // still answered.
    void OnDeleteItem(HTREEITEM hItem) override
    {
        if (m_pLog)
            m_pLog->append(GetItemText(hItem));
    }
};

// The log lives outside the inner block so that it can still be read after the tree is destroyed.
// It is cleared between steps, so each check sees the notices of one operation only.
TEST(TreeCtrlTest, EachDeletedItemIsToldParentFirstWhileItsHandleAnswers)
{
    QStringList log;
    {
        CDeleteLogTree tree;
        tree.m_pLog = &log;
        const HTREEITEM parent = tree.InsertItem("parent");
        const HTREEITEM child = tree.InsertItem("child", parent);
        tree.InsertItem("grandchild", child);
        tree.InsertItem("other", parent);
        const HTREEITEM second = tree.InsertItem("second");

        ASSERT_TRUE(tree.DeleteItem(child));
        EXPECT_EQ(log, QStringList({"child", "grandchild"}));
        log.clear();
        // Resetting on collapse deletes the children but keeps the item itself. The subtree of
        // "child" is already gone, so "other" is the only one left to be told.
        ASSERT_TRUE(tree.Expand(parent, TVE_COLLAPSE | TVE_COLLAPSERESET));
        EXPECT_EQ(log, QStringList({"other"}));
        log.clear();
        tree.InsertItem("again", second);
        ASSERT_TRUE(tree.DeleteAllItems());
        // "parent" has no children left by now, and "again" comes after "second", the item it
        // hangs under.
        EXPECT_EQ(log, QStringList({"parent", "second", "again"}));
        log.clear();
        // Gives the destructor an item to remove; without it the last check would pass on an empty
        // tree.
        tree.InsertItem("left at the end");
    }
    // The tree's own end tells nothing.
    EXPECT_TRUE(log.isEmpty());
}

TEST(TreeCtrlTest, NavigationFollowsTheTree)
{
    CTreeCtrl tree;
    const HTREEITEM first = tree.InsertItem("first");
    const HTREEITEM second = tree.InsertItem("second");
    // Inserted last but under first, so the top level stays first, second and sibling steps must
    // not run into it.
    const HTREEITEM child = tree.InsertItem("child", first);

    EXPECT_EQ(tree.GetRootItem(), first);
    EXPECT_EQ(tree.GetChildItem(TVI_ROOT), first);
    EXPECT_EQ(tree.GetChildItem(first), child);
    EXPECT_FALSE(tree.GetChildItem(second));
    EXPECT_EQ(tree.GetNextSiblingItem(first), second);
    EXPECT_FALSE(tree.GetNextSiblingItem(second));
    EXPECT_EQ(tree.GetPrevSiblingItem(second), first);
    EXPECT_FALSE(tree.GetPrevSiblingItem(first));
    EXPECT_EQ(tree.GetParentItem(child), first);

    // Visible order goes into expanded items only.
    EXPECT_EQ(tree.GetNextVisibleItem(first), second);
    // The tree is never shown here, so visible order depends on expansion and not on what is on
    // screen. It changes from first, second to first, child, second.
    tree.Expand(first, TVE_EXPAND);
    EXPECT_EQ(tree.GetNextVisibleItem(first), child);
    EXPECT_EQ(tree.GetPrevVisibleItem(second), child);
}

// Walking siblings after the children moved under the walk's last steps:
// each step answers the item's neighbour where it stands now, in both
// directions, after items went in before it, were deleted, and the children
// were sorted.
TEST(TreeCtrlTest, SiblingStepsFollowChildrenThatMoved)
{
    CTreeCtrl tree;
    const HTREEITEM parent = tree.InsertItem("parent");
    for (const char* text : {"d", "b", "f"})
        tree.InsertItem(text, parent);
    // Prev walk from the last child, after a forward walk remembered rows.
    const auto backwards = [&]
    {
        // Goes forward to the last child, then back to the first, prepending each text, so the
        // result reads in forward order and can be compared with the same list as ChildTexts.
        QStringList texts;
        HTREEITEM item = tree.GetChildItem(parent);
        while (tree.GetNextSiblingItem(item))
            item = tree.GetNextSiblingItem(item);
        for (; item; item = tree.GetPrevSiblingItem(item))
            texts.prepend(tree.GetItemText(item));
        return texts;
    };
    ASSERT_EQ(ChildTexts(tree, parent), QStringList({"d", "b", "f"}));
    // Held through all the steps below: b starts at row 1 and moves as its siblings come, go and
    // are sorted, yet the handle must keep naming it.
    const HTREEITEM b = tree.GetNextSiblingItem(tree.GetChildItem(parent));

    struct Step
    {
        const char* change;
        std::function<void()> apply;
        QStringList texts;
    };
    const Step steps[] = {
        {"two items in front",
         [&]
         {
             // Each goes to the front, so "c" ends up before "a" and b moves from row 1 to row 3.
             tree.InsertItem("a", parent, TVI_FIRST);
             tree.InsertItem("c", parent, TVI_FIRST);
         },
         {"c", "a", "d", "b", "f"}},
        {"the first deleted",
         [&] { tree.DeleteItem(tree.GetChildItem(parent)); },
         {"a", "d", "b", "f"}},
        {"sorted", [&] { tree.SortChildren(parent); }, {"a", "b", "d", "f"}},
        {"one after b", [&] { tree.InsertItem("bb", parent, b); }, {"a", "b", "bb", "d", "f"}},
    };
    // Each step changes the tree the previous one left, so the steps can't be reordered or run
    // alone.
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.change);
        step.apply();
        EXPECT_EQ(ChildTexts(tree, parent), step.texts);
        EXPECT_EQ(backwards(), step.texts);
        // Asks straight from the held handle, without a walk leading up to it. The expected
        // neighbours are f, f, d and bb in turn; b is never last, so there is always a text to
        // compare.
        EXPECT_EQ(tree.GetItemText(tree.GetNextSiblingItem(b)),
                  step.texts.value(step.texts.indexOf("b") + 1));
    }
}

// The declared child count alone decides the answer while an item is empty, which lets a folder
// offer its button before its content is loaded. A real child then makes the answer true even
// where the count was given as 0.
TEST(TreeCtrlTest, ChildrenCountShowsTheButtonBeforeChildrenExist)
{
    CTreeCtrl tree;
    const struct
    {
        int children;
        bool hasChildren;
    } cases[] = {{0, false}, {1, true}, {I_CHILDRENCALLBACK, true}};
    for (const auto& c : cases)
    {
        TVINSERTSTRUCT insert;
        insert.item.mask = TVIF_TEXT | TVIF_CHILDREN;
        insert.item.pszText = "folder";
        insert.item.cChildren = c.children;
        const HTREEITEM item = tree.InsertItem(insert);
        EXPECT_EQ(tree.ItemHasChildren(item), c.hasChildren) << c.children;
        tree.InsertItem("child", item);
        EXPECT_TRUE(tree.ItemHasChildren(item)) << c.children;
    }
}

// The plain collapse flag is combined with the reset flag: the first closes the folder, the second
// deletes its children, so the child's handle dies too.
TEST(TreeCtrlTest, CollapseResetDropsTheChildren)
{
    CTreeCtrl tree;
    const HTREEITEM folder = tree.InsertItem("folder");
    const HTREEITEM child = tree.InsertItem("child", folder);
    tree.Expand(folder, TVE_EXPAND);
    EXPECT_TRUE(tree.GetItemState(folder, TVIS_EXPANDED) & TVIS_EXPANDED);
    tree.Expand(folder, TVE_COLLAPSE | TVE_COLLAPSERESET);
    EXPECT_FALSE(tree.GetItemState(folder, TVIS_EXPANDED) & TVIS_EXPANDED);
    EXPECT_FALSE(tree.GetChildItem(folder));
    EXPECT_EQ(tree.ItemFromHandle(child), nullptr);
}

TEST(TreeCtrlTest, ItemMembersRoundTrip)
{
    CTreeCtrl tree;
    QPixmap red(16, 16);
    red.fill(Qt::red);
    TVINSERTSTRUCT insert;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_STATE;
    insert.item.pszText = "orders";
    insert.item.iImage = 1;
    insert.item.iSelectedImage = 2;
    // A negative value shows that the sign survives being stored and read back.
    insert.item.lParam = -1;
    insert.item.state = TVIS_BOLD;
    insert.item.stateMask = TVIS_BOLD;
    const HTREEITEM item = tree.InsertItem(insert);

    TVITEM read;
    read.hItem = item;
    read.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_STATE;
    // Selection is asked for as well, though the item isn't selected, so the state must come back
    // as exactly TVIS_BOLD and not as an echo of the mask.
    read.stateMask = TVIS_BOLD | TVIS_SELECTED;
    ASSERT_TRUE(tree.GetItem(read));
    EXPECT_EQ(read.pszText, QString("orders"));
    EXPECT_EQ(read.iImage, 1);
    EXPECT_EQ(read.iSelectedImage, 2);
    EXPECT_EQ(read.lParam, -1);
    EXPECT_EQ(read.state, TVIS_BOLD);

    // The image indexes are stored although there is no image list yet, and setting one later must
    // bring existing items up to date. Entry 0 is an empty icon, so an item drawn with index 0 in
    // place of its own index 1 would still fail the second check.
    EXPECT_TRUE(tree.ItemFromHandle(item)->icon(0).isNull());
    tree.SetImageList({QIcon(), QIcon(red), QIcon(red)});
    EXPECT_FALSE(tree.ItemFromHandle(item)->icon(0).isNull());
}

TEST(TreeCtrlTest, SelectItemMakesTheCaretItem)
{
    CTreeCtrl tree;
    const HTREEITEM first = tree.InsertItem("first");
    const HTREEITEM second = tree.InsertItem("second");
    ASSERT_TRUE(tree.SelectItem(second));
    EXPECT_EQ(tree.GetSelectedItem(), second);
    EXPECT_EQ(tree.GetItemState(second, TVIS_SELECTED), TVIS_SELECTED);
    // Selecting another item takes the selected state from the previous one; a null handle,
    // further down, clears the selection altogether.
    ASSERT_TRUE(tree.SelectItem(first));
    EXPECT_EQ(tree.GetItemState(second, TVIS_SELECTED), 0u);
    ASSERT_TRUE(tree.SelectItem(nullptr));
    EXPECT_FALSE(tree.GetSelectedItem());
    EXPECT_EQ(tree.GetItemState(first, TVIS_SELECTED), 0u);
}

TEST(TreeCtrlTest, HitTestTellsButtonIconLabelAndNowhere)
{
    CTreeCtrl tree;
    QPixmap red(16, 16);
    red.fill(Qt::red);
    tree.SetImageList({QIcon(red)});
    tree.setIconSize(QSize(16, 16));
    const HTREEITEM folder = tree.InsertItem("folder", 0, 0);
    // Gives folder a child, and with it the button that the first case hits. Folder stays
    // collapsed, so only folder and leaf take up rows.
    tree.InsertItem("child", 0, 0, folder);
    const HTREEITEM leaf = tree.InsertItem("leaf", 0, 0);
    tree.resize(300, 200);
    // Item rectangles depend on the layout, so the tree is shown and its events are run before any
    // of them is read.
    tree.show();
    QApplication::processEvents();

    QRect rect;
    ASSERT_TRUE(tree.GetItemRect(folder, &rect, false));
    const int y = rect.center().y();
    QRect leafRect;
    ASSERT_TRUE(tree.GetItemRect(leaf, &leafRect, false));
    // The points are taken from the left edge of the item's rectangle, where its 16 pixel icon
    // begins: +4 falls in the icon, 16 + 6 in the text just past it, +250 beyond the short text,
    // and minus half an indentation in the button's column. The last two lie outside all rows, so
    // they expect a null handle.
    const struct
    {
        const char* where;
        QPoint point;
        HTREEITEM item;
        unsigned flags;
    } cases[] = {
        {"button", QPoint(rect.left() - tree.indentation() / 2, y), folder, TVHT_ONITEMBUTTON},
        {"icon", QPoint(rect.left() + 4, y), folder, TVHT_ONITEMICON},
        {"label", QPoint(rect.left() + 16 + 6, y), folder, TVHT_ONITEMLABEL},
        {"right of the text", QPoint(rect.left() + 250, y), folder, TVHT_ONITEMRIGHT},
        // A leaf has no button, so its indentation is just indentation.
        {"leaf indent", QPoint(leafRect.left() - tree.indentation() / 2, leafRect.center().y()),
         leaf, TVHT_ONITEMINDENT},
        {"below the items", QPoint(50, 190), HTREEITEM(), TVHT_NOWHERE},
        {"above the view", QPoint(50, -5), HTREEITEM(), TVHT_ABOVE},
    };
    for (const auto& c : cases)
    {
        unsigned flags = 0;
        EXPECT_EQ(tree.HitTest(c.point, &flags), c.item) << c.where;
        EXPECT_EQ(flags, c.flags) << c.where;
    }
}

TEST(TreeCtrlTest, SortChildrenIgnoresCaseAndKeepsExpansion)
{
    CTreeCtrl tree;
    const HTREEITEM c = tree.InsertItem("c");
    // Upper case on purpose: comparing by character code would give B, a, c instead of a, B, c.
    tree.InsertItem("B");
    tree.InsertItem("a");
    tree.InsertItem("child", c);
    // Sorting moves c from the first row to the last, and its open state has to move with it.
    tree.Expand(c, TVE_EXPAND);
    ASSERT_TRUE(tree.SortChildren(TVI_ROOT));
    EXPECT_EQ(ChildTexts(tree, TVI_ROOT), QStringList({"a", "B", "c"}));
    EXPECT_TRUE(tree.GetItemState(c, TVIS_EXPANDED) & TVIS_EXPANDED);
}

TEST(TreeCtrlTest, StylesDecorateTheRootLevel)
{
    CTreeCtrl tree;
    // The first argument holds the styles to remove, the second those to add.
    tree.ModifyStyle(TVS_LINESATROOT, 0);
    EXPECT_FALSE(tree.rootIsDecorated());
    tree.ModifyStyle(0, TVS_LINESATROOT | TVS_FULLROWSELECT);
    EXPECT_TRUE(tree.rootIsDecorated());
    EXPECT_TRUE(tree.GetStyle() & TVS_FULLROWSELECT);
    // Never set in this test, so it is there from the start and both changes must leave it alone.
    EXPECT_TRUE(tree.GetStyle() & TVS_HASLINES);
}

TEST(TreeCtrlTest, ItemTakenOutOutlivesItsTree)
{
    auto tree = std::make_unique<CTreeCtrl>();
    const HTREEITEM item = tree->InsertItem("taken");
    // takeTopLevelItem passes ownership to the caller, hence the unique_ptr. The handle goes on
    // resolving to the item while the tree lives.
    std::unique_ptr<QTreeWidgetItem> taken(tree->takeTopLevelItem(0));
    EXPECT_EQ(tree->ItemFromHandle(item), taken.get());
    // The order is the point of the test: the tree goes first, the item after it. Nothing is
    // checked afterwards; the test passes if destroying the item does not touch the dead tree.
    tree.reset();
    // The item no longer reports to the deleted tree when it goes.
    taken.reset();
}

// Icons of distinct colours, one per image index.
QList<QIcon> ColourIcons()
{
    // Four icons, so indexes 0 to 3 are valid and the 9 used in the batch test lies outside the
    // list.
    QList<QIcon> icons;
    for (Qt::GlobalColor colour : {Qt::red, Qt::green, Qt::blue, Qt::yellow})
    {
        QPixmap pixmap(16, 16);
        pixmap.fill(colour);
        icons << QIcon(pixmap);
    }
    return icons;
}

// QIcon has no comparison of its own, so icons are compared by the pixels they draw in the given
// mode. Two null icons both give a null image and compare equal.
QImage IconImage(const QIcon& icon, QIcon::Mode mode)
{
    return icon.pixmap(QSize(16, 16), mode).toImage();
}

// One tree gets its rows one at a time and serves as the reference; the other gets the same rows
// through a batch. Where the right answer is not obvious, as for an image index outside the list,
// the batch only has to match the reference.
TEST(TreeCtrlTest, BatchGivesTheSameItemsAsInsertingOneByOne)
{
    struct Row
    {
        const char* text;
        int nImage;
        int nSelectedImage;
        int nChildren;
        std::intptr_t lParam;
    };
    // Image pairs repeat, change and come back, so a shared icon that is not
    // renewed when the pair changes shows.
    const Row rows[] = {
        {"", 0, 0, 0, 0},
        {"t\"1'x (s)", 1, 1, 1, 11},
        {"Ünï 表", 1, 1, 1, -1},
        {"a.b", 2, 3, 0, 12},
        {"same pair again", 2, 3, I_CHILDRENCALLBACK, 13},
        {"back to one", 1, 1, 0, 14},
        {"out of the list", 9, 9, 1, 15},
    };
    CTreeCtrl single;
    CTreeCtrl batched;
    for (CTreeCtrl* tree : {&single, &batched})
        tree->SetImageList(ColourIcons());
    const HTREEITEM singleFolder = single.InsertItem("Tables");
    const HTREEITEM batchedFolder = batched.InsertItem("Tables");
    // One child there before: the batch goes in after it.
    single.InsertItem("first", singleFolder);
    batched.InsertItem("first", batchedFolder);

    CTreeItemBatch batch(batched);
    for (const Row& row : rows)
    {
        TVINSERTSTRUCT insert;
        // Only the single insertion uses this parent. The batch takes just the item part and
        // learns its parent when it is inserted.
        insert.hParent = singleFolder;
        insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_CHILDREN;
        insert.item.pszText = QString::fromUtf8(row.text);
        insert.item.iImage = row.nImage;
        insert.item.iSelectedImage = row.nSelectedImage;
        insert.item.cChildren = row.nChildren;
        insert.item.lParam = row.lParam;
        ASSERT_TRUE(single.InsertItem(insert));
        batch.Add(insert.item);
    }
    EXPECT_EQ(batch.Size(), qsizetype(std::size(rows)));
    EXPECT_EQ(batched.GetCount(), 2u); // nothing in the tree before the insertion
    ASSERT_TRUE(batched.InsertBatch(batchedFolder, batch));
    // A successful insertion empties the batch, as its items now belong to the tree.
    EXPECT_EQ(batch.Size(), 0);
    EXPECT_EQ(batched.GetCount(), single.GetCount());

    ASSERT_EQ(ChildTexts(batched, batchedFolder), ChildTexts(single, singleFolder));
    QSet<quint64> ids;
    HTREEITEM a = single.GetChildItem(singleFolder);
    HTREEITEM b = batched.GetChildItem(batchedFolder);
    // Both trees are walked in step and the loop stops when either runs out; the two null checks
    // after it show that they ended together.
    for (; a && b; a = single.GetNextSiblingItem(a), b = batched.GetNextSiblingItem(b))
    {
        SCOPED_TRACE(single.GetItemText(a).toStdString());
        ids.insert(b.Id());
        EXPECT_EQ(batched.GetItemData(b), single.GetItemData(a));
        EXPECT_EQ(batched.ItemHasChildren(b), single.ItemHasChildren(a));
        EXPECT_EQ(batched.GetParentItem(b), batchedFolder);
        int nImage[2] = {};
        int nSelected[2] = {};
        single.GetItemImage(a, nImage[0], nSelected[0]);
        batched.GetItemImage(b, nImage[1], nSelected[1]);
        EXPECT_EQ(nImage[1], nImage[0]);
        EXPECT_EQ(nSelected[1], nSelected[0]);
        const QIcon expected = single.ItemFromHandle(a)->icon(0);
        const QIcon actual = batched.ItemFromHandle(b)->icon(0);
        EXPECT_EQ(actual.isNull(), expected.isNull());
        // Both modes are drawn because the normal and the selected image have separate indexes, as
        // in the rows with the pair 2 and 3.
        for (QIcon::Mode mode : {QIcon::Normal, QIcon::Selected})
            EXPECT_EQ(IconImage(actual, mode), IconImage(expected, mode));
    }
    EXPECT_FALSE(a);
    EXPECT_FALSE(b);
    // The seven rows and "first" make eight; a handle given out twice would leave the set smaller.
    EXPECT_EQ(ids.size(), qsizetype(std::size(rows) + 1)); // a handle each
}

TEST(TreeCtrlTest, BatchGoesInWithOneInsertionAndItsItemsReportTheirEnd)
{
    QStringList log;
    CDeleteLogTree tree;
    tree.m_pLog = &log;
    const HTREEITEM folder = tree.InsertItem("Tables");
    int nInsertions = 0;
    // The model sends this signal once per inserted range, so the counter tells one bulk insertion
    // from a thousand single ones. It is connected after the folder went in and so does not count
    // it.
    QObject::connect(tree.model(), &QAbstractItemModel::rowsInserted,
                     [&](const QModelIndex&, int, int) { ++nInsertions; });
    struct Case
    {
        const char* what;
        int nItems;
        HTREEITEM hParent;
        bool bInserted;
        // The expected number of signals for the case, compared with the counter of the same name
        // outside.
        int nInsertions;
    };
    const Case cases[] = {
        {"empty batch", 0, folder, true, 0},
        {"one item", 1, folder, true, 1},
        {"a thousand items", 1000, folder, true, 1},
        {"into no item", 3, HTREEITEM(999999), false, 0},
        {"at the top level", 2, TVI_ROOT, true, 1},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        const unsigned nCountBefore = tree.GetCount();
        nInsertions = 0;
        CTreeItemBatch batch(tree);
        TVITEM item;
        item.mask = TVIF_TEXT;
        for (int i = 0; i < test.nItems; ++i)
        {
            item.pszText = QString::number(i);
            batch.Add(item);
        }
        EXPECT_EQ(tree.InsertBatch(test.hParent, batch), test.bInserted);
        EXPECT_EQ(nInsertions, test.nInsertions);
        // A refused batch keeps its items, so the caller still owns them; here the three are
        // destroyed with the batch at the end of the round.
        EXPECT_EQ(batch.Size(), test.bInserted ? 0 : test.nItems);
        EXPECT_EQ(tree.GetCount(), nCountBefore + (test.bInserted ? test.nItems : 0));
    }
    // The folder, 1 + 1000 children and 2 top-level items make 1004.
    EXPECT_EQ(tree.GetCount(), 1004u);
    // Items of a batch that never went in end without a word to the tree.
    EXPECT_TRUE(log.isEmpty());

    // A batch made before the image list was set shows the list's icons.
    {
        CTreeItemBatch late(tree);
        TVITEM item;
        item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
        item.pszText = QStringLiteral("late");
        item.iImage = item.iSelectedImage = 2;
        late.Add(item);
        tree.SetImageList(ColourIcons());
        ASSERT_TRUE(tree.InsertBatch(TVI_ROOT, late));
        // The top level now reads Tables, 0, 1, late, so the new item is three steps from the
        // first.
        const HTREEITEM hLate = tree.GetNextSiblingItem(
            tree.GetNextSiblingItem(tree.GetNextSiblingItem(tree.GetRootItem())));
        ASSERT_EQ(tree.GetItemText(hLate), QStringLiteral("late"));
        EXPECT_EQ(IconImage(tree.ItemFromHandle(hLate)->icon(0), QIcon::Normal),
                  IconImage(ColourIcons().at(2), QIcon::Normal));
        ASSERT_TRUE(tree.DeleteItem(hLate));
        // Drops the notice for "late", so that the count at the end covers the folder's deletion
        // only.
        log.clear();
    }

    // Items of another tree's batch stay out.
    CTreeCtrl other;
    CTreeItemBatch foreign(other);
    TVITEM item;
    item.mask = TVIF_TEXT;
    item.pszText = QStringLiteral("foreign");
    foreign.Add(item);
    EXPECT_FALSE(tree.InsertBatch(folder, foreign));
    // The refusal must also leave the other tree's batch as it was.
    EXPECT_EQ(foreign.Size(), 1);

    // Inserted items die like any other: told, parent first.
    ASSERT_TRUE(tree.DeleteItem(folder));
    // The folder itself and its 1 + 1000 batch children.
    EXPECT_EQ(log.size(), 1002);
    EXPECT_EQ(log.front(), QStringLiteral("Tables"));
    // What remains are the two items inserted at the top level.
    EXPECT_EQ(tree.GetCount(), 2u);
}

} // namespace
