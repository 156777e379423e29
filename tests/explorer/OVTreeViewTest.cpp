// The multi-selection rules of the explorer's tree, driven with mouse and
// key events on a shown view: plain, Ctrl and Shift clicks, a press on a
// selected item that waits for the release or turns into a drag, Shift with
// Up and Down, the plain keys, collapsing, and the selected count.
#include "explorer/OVTreeView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <vector>

namespace
{
void SendMouse(QWidget* target, QEvent::Type type, QPoint point,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // In Qt, button() is the button that caused the event and buttons() are those held afterwards.
    // A move is caused by none while the left one stays held, and after a release none is held.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack
    // and its effects are visible when the call returns.
    QMouseEvent event(type, point, target->mapToGlobal(point), button, buttons, modifiers);
    QApplication::sendEvent(target, &event);
}

void Press(QWidget* target, QPoint point, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    SendMouse(target, QEvent::MouseButtonPress, point, modifiers);
}

void Release(QWidget* target, QPoint point, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    SendMouse(target, QEvent::MouseButtonRelease, point, modifiers);
}

// The left button counts as held, so this is a drag movement and makes sense only between Press
// and Release.
void Move(QWidget* target, QPoint point)
{
    SendMouse(target, QEvent::MouseMove, point);
}

// The tests send keys to the view itself but mouse events to its viewport, the child widget on
// which a Qt scroll area receives the mouse.
void Key(QWidget* target, int nKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, nKey, modifiers);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, nKey, modifiers);
    QApplication::sendEvent(target, &release);
}

class TestTreeView : public COVTreeView
{
public:
    using COVTreeView::COVTreeView;
    int m_nDrags = 0;
    int m_nChanged = 0;

protected:
    // The base is not called, so passing the drag distance only raises the counter and no real
    // drag starts inside the test.
    void OnBeginDrag(HTREEITEM, QPoint) override { ++m_nDrags; }
    void OnSelChanged(HTREEITEM, HTREEITEM) override { ++m_nChanged; }
};

class OVTreeViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        view = std::make_unique<TestTreeView>(nullptr);
        view->resize(300, 400);
        root = view->InsertItem(QStringLiteral("root"));
        for (const char* text : {"a", "b", "c", "d", "e"})
            items.push_back(view->InsertItem(QString::fromLatin1(text), root));
        // b stays collapsed here, so the rows are root, a, b, c, d, e. Tests that click b1 expand
        // b first.
        child = view->InsertItem(QStringLiteral("b1"), items[1]);
        view->Expand(root, TVE_EXPAND);
        view->show();
        // Lets the pending show and layout events run before a test asks for item rectangles.
        QApplication::processEvents();
        // This makes root the caret and the one selected item but sets no anchor, which the test
        // of Shift+click without an anchor relies on.
        view->SelectItem(root);
    }

    // The middle of the item's label, in the viewport coordinates that the mouse helpers expect.
    // The item needs a visible row, so its parents have to be expanded.
    QPoint Label(HTREEITEM hItem) const
    {
        QRect rect;
        view->GetItemRect(hItem, &rect, true);
        return rect.center();
    }

    // Press and release come without a move between them, so a click never counts as the start of
    // a drag. The label is looked up again for the release and so follows the item if the press
    // scrolled the view.
    void Click(HTREEITEM hItem, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        Press(view->viewport(), Label(hItem), modifiers);
        Release(view->viewport(), Label(hItem), modifiers);
    }

    // Walks the visible rows from the top, so the texts come in row order whatever the order of
    // the clicks. A selected item under a collapsed parent would not be listed; tests ask for its
    // state directly.
    std::vector<QString> Selected() const
    {
        std::vector<QString> texts;
        for (HTREEITEM h = view->GetRootItem(); h; h = view->GetNextVisibleItem(h))
        {
            if (view->GetItemState(h, TVIS_SELECTED))
                texts.push_back(view->GetItemText(h));
        }
        return texts;
    }

    static std::vector<QString> Texts(std::initializer_list<const char*> list)
    {
        std::vector<QString> texts;
        for (const char* text : list)
            texts.push_back(QString::fromLatin1(text));
        return texts;
    }

    std::unique_ptr<TestTreeView> view;
    HTREEITEM root;
    // a to e in row order: items[0] is a and items[4] is e. The handles belong to the view.
    std::vector<HTREEITEM> items;
    HTREEITEM child;
};

TEST_F(OVTreeViewTest, PlainClickSelectsOneItemAndMakesItCaretAndAnchor)
{
    Click(items[0]);
    Click(items[2]);
    EXPECT_EQ(Selected(), Texts({"c"}));
    EXPECT_EQ(view->GetSelectedItem(), items[2]);
    EXPECT_EQ(view->m_hAnchor, items[2]);
}

TEST_F(OVTreeViewTest, CtrlClickTogglesOneItemAndKeepsTheOthersAndTheCaret)
{
    Click(items[0]);
    Click(items[2], Qt::ControlModifier);
    Click(items[3], Qt::ControlModifier);
    EXPECT_EQ(Selected(), Texts({"a", "c", "d"}));
    // The caret is still a, the last item clicked without Ctrl, although c and d were clicked
    // after it.
    EXPECT_EQ(view->GetSelectedItem(), items[0]);
    Click(items[2], Qt::ControlModifier);
    EXPECT_EQ(Selected(), Texts({"a", "d"}));
    EXPECT_EQ(view->GetSelectedCount(), 2);
}

TEST_F(OVTreeViewTest, ShiftClickSelectsTheVisibleRangeFromTheAnchor)
{
    // The anchor lies below the clicked item, so the range has to work upwards too. The caret goes
    // to the clicked end while the anchor stays on d for the next Shift+click.
    Click(items[3]);
    Click(items[0], Qt::ShiftModifier);
    EXPECT_EQ(Selected(), Texts({"a", "b", "c", "d"}));
    EXPECT_EQ(view->GetSelectedItem(), items[0]);
    EXPECT_EQ(view->m_hAnchor, items[3]);
    // The hidden child of b stays out of the range.
    EXPECT_FALSE(view->GetItemState(child, TVIS_SELECTED));
    // Shift+click on the anchor itself leaves exactly it.
    Click(items[3], Qt::ShiftModifier);
    // The range is rebuilt from the anchor each time and not added to the old one: from d to d
    // leaves d, and a, b and c drop out.
    EXPECT_EQ(Selected(), Texts({"d"}));
}

TEST_F(OVTreeViewTest, ShiftClickWithoutAnchorStartsAtTheCaret)
{
    ASSERT_FALSE(view->m_hAnchor);
    // Moves the caret from root to b without a click, so the range b to d shows that the caret
    // stands in for the missing anchor.
    view->SelectItem(items[1]);
    Click(items[3], Qt::ShiftModifier);
    EXPECT_EQ(Selected(), Texts({"b", "c", "d"}));
}

TEST_F(OVTreeViewTest, ReleaseOnOneOfSeveralSelectedItemsWithoutMovingSelectsItAlone)
{
    Click(items[0]);
    Click(items[2], Qt::ShiftModifier);
    ASSERT_EQ(Selected(), Texts({"a", "b", "c"}));
    // The press alone cannot tell a click from the start of a drag of all three items, so the
    // selection may shrink only at the release.
    Press(view->viewport(), Label(items[1]));
    EXPECT_EQ(Selected(), Texts({"a", "b", "c"})); // waits for the release
    Release(view->viewport(), Label(items[1]));
    EXPECT_EQ(Selected(), Texts({"b"}));
}

TEST_F(OVTreeViewTest, MovingPastTheDragDistanceKeepsTheSelectionAndStartsADrag)
{
    Click(items[0]);
    Click(items[2], Qt::ShiftModifier);
    const QPoint start = Label(items[1]);
    Press(view->viewport(), start);
    const int nLimit = QApplication::startDragDistance();
    // Exactly the limit does not count; one more does.
    for (const int nStep : {nLimit, nLimit + 1})
    {
        const QPoint to = start + QPoint(nStep, 0);
        Move(view->viewport(), to);
        EXPECT_EQ(view->m_nDrags, nStep == nLimit ? 0 : 1) << nStep;
    }
    // The release is back on the press point, yet it must not pass for a click that selects b
    // alone, because the drag has already begun.
    Release(view->viewport(), start);
    EXPECT_EQ(Selected(), Texts({"a", "b", "c"}));

    // With drag and drop turned off the selection stays too, without a drag.
    view->ModifyStyle(0, TVS_DISABLEDRAGDROP);
    Press(view->viewport(), start);
    const QPoint far = start + QPoint(0, nLimit + 5);
    Move(view->viewport(), far);
    Release(view->viewport(), far);
    // The 1 is left from the first half, so the second movement added no drag.
    EXPECT_EQ(view->m_nDrags, 1);
    EXPECT_EQ(Selected(), Texts({"a", "b", "c"}));
}

TEST_F(OVTreeViewTest, ClickBesideAllItemsClearsTheSelection)
{
    Click(items[0]);
    Click(items[1], Qt::ControlModifier);
    // In a view 400 high this point lies below the six rows, where no item is hit.
    Press(view->viewport(), QPoint(150, 380));
    Release(view->viewport(), QPoint(150, 380));
    EXPECT_TRUE(Selected().empty());
}

TEST_F(OVTreeViewTest, ShiftArrowsExtendAndShrinkTheRangeFromTheAnchor)
{
    Click(items[1]);
    Key(view.get(), Qt::Key_Down, Qt::ShiftModifier);
    Key(view.get(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(Selected(), Texts({"b", "c", "d"}));
    EXPECT_EQ(view->GetSelectedItem(), items[3]);
    Key(view.get(), Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(Selected(), Texts({"b", "c"}));
    // The caret goes from c over the anchor b to a, so the range first shrinks to b and then grows
    // on the other side.
    Key(view.get(), Qt::Key_Up, Qt::ShiftModifier);
    Key(view.get(), Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(Selected(), Texts({"a", "b"}));
    EXPECT_EQ(view->m_hAnchor, items[1]);
}

TEST_F(OVTreeViewTest, PlainArrowAfterARangeSelectsTheNextItemAloneAsNewAnchor)
{
    Click(items[0]);
    Click(items[2], Qt::ShiftModifier);
    Key(view.get(), Qt::Key_Down);
    EXPECT_EQ(Selected(), Texts({"d"}));
    EXPECT_EQ(view->m_hAnchor, items[3]);
    // The rows all fit on one page, so the caret goes up to root, and the range runs from the new
    // anchor d to the top.
    Key(view.get(), Qt::Key_PageUp, Qt::ShiftModifier);
    EXPECT_EQ(Selected(), Texts({"root", "a", "b", "c", "d"}));
}

TEST_F(OVTreeViewTest, CollapsingClearsTheSelectionOfHiddenItems)
{
    view->Expand(items[1], TVE_EXPAND);
    Click(items[0]);
    Click(child, Qt::ControlModifier);
    Click(items[2], Qt::ControlModifier);
    EXPECT_EQ(view->GetSelectedCount(), 2); // counted only up to two
    view->Expand(items[1], TVE_COLLAPSE);
    EXPECT_FALSE(view->GetItemState(child, TVIS_SELECTED));
    EXPECT_EQ(Selected(), Texts({"a", "c"}));
    // Were b1 still marked, it would be listed again now that its row is back; expanding must not
    // revive the old selection.
    view->Expand(items[1], TVE_EXPAND);
    EXPECT_EQ(Selected(), Texts({"a", "c"}));
}

TEST_F(OVTreeViewTest, CollapsingAboveTheCaretMovesItToTheCollapsedItem)
{
    view->Expand(items[1], TVE_EXPAND);
    Click(child);
    // Adds d without moving the caret, so the caret is still b1 when its parent collapses.
    Click(items[3], Qt::ControlModifier);
    ASSERT_EQ(view->GetSelectedItem(), child);
    view->Expand(items[1], TVE_COLLAPSE);
    // The caret cannot stay on a hidden row. It passes to b, which also takes over the selection
    // of b1, while d keeps its own.
    EXPECT_EQ(view->GetSelectedItem(), items[1]);
    EXPECT_EQ(Selected(), Texts({"b", "d"}));
    // The keys go on from there.
    Key(view.get(), Qt::Key_Down);
    // Down starts from b, the new caret, and as a plain key it also drops d from the selection.
    EXPECT_EQ(Selected(), Texts({"c"}));
    // A collapse beside the caret leaves it.
    view->Expand(items[1], TVE_EXPAND);
    view->Expand(items[1], TVE_COLLAPSE);
    EXPECT_EQ(view->GetSelectedItem(), items[2]);
}

TEST_F(OVTreeViewTest, SelectedCountCountsUpToTwo)
{
    // The one counted item is root, selected by SetUp.
    EXPECT_EQ(view->GetSelectedCount(), 1);
    Click(items[0]);
    Click(items[4], Qt::ShiftModifier);
    EXPECT_EQ(Selected().size(), 5u);
    // Five items are selected but the count stops at two, so it tells only none, one or several
    // apart.
    EXPECT_EQ(view->GetSelectedCount(), 2);
    view->ClearSelection();
    EXPECT_EQ(view->GetSelectedCount(), 0);
}
} // namespace
