// Selection in the object explorer of a window connected to SQLite, driven
// by mouse presses on the nodes and keys to the focused tree: several
// nodes are selected together only when they are columns of one table
// (Ctrl+click and Shift+click extend there, anywhere else they select one
// node), the right button keeps a selection of several columns for their
// popup, Shift+Up/Down extend among columns only, and the tree's keys:
// Shift+F3 runs nothing, Ctrl+F only when Find is enabled, Ctrl+C copies
// the selected columns in tree order, Enter does nothing while a query
// runs and Esc cancels it.
#include "platform/ui/Clipboard.h"
#include "platform/ui/Modal.h"
#include "tests/explorer/ExplorerTestSupport.h"
#include "tests/explorer/ExplorerWindowTest.h"
#include "tests/support/ChildFrameStateAccess.h"

#include <QApplication>
#include <QMouseEvent>

#include <memory>

// The step of a real key press that offers the key to the shortcuts of the
// focused window before the widget sees it.
extern Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k,
                                                      Qt::KeyboardModifiers mods,
                                                      const QString& text, bool autorep,
                                                      ushort count);

using namespace explorertest;
using testsupport::SettleEvents;

namespace
{
// Feeds synthetic mouse and key events to a live tree and compares what is then selected, copied
// or run with the expected result. The fixture opens two tables down to their columns and keeps
// the node handles. Mouse helpers turn a node and a spot into viewport coordinates, while the key
// helper insists that the tree has the focus and lets shortcuts claim the key first. Checks read
// the selection back by walking the visible rows, so expected lists must be in tree order. Within
// a table of steps each step starts from the selection the previous one left, so reordering steps
// changes what they test.
const QStringList kSetup = {
    QStringLiteral("CREATE TABLE orders (id INTEGER PRIMARY KEY, customer TEXT, total REAL, "
                   "note TEXT)"),
    QStringLiteral("INSERT INTO orders VALUES (1, 'ann', 2.5, 'first')"),
    QStringLiteral("CREATE TABLE items (order_id INTEGER, sku TEXT)"),
};

// Where a press lands on a node's row.
enum class Spot
{
    // The middle of the node's text.
    Label,
    // The expand button, in the indentation to the left of the row.
    Button,
    Nowhere, // below every node
};

// Both tables stay open from SetUp on, so their columns are visible rows that can be clicked,
// reached with the arrow keys and found by Selected().
class SchemaViewSelectionTest : public ExplorerWindowTest
{
protected:
    SchemaViewSelectionTest() : ExplorerWindowTest({.clearOptions = true}) {}

    // The fatal size checks guard the accessors below, which index the vectors without checking:
    // googletest does not run a test's body after a fatal failure in SetUp.
    void SetUp() override
    {
        QueryWindowHost::SetUp();
        ASSERT_NO_FATAL_FAILURE(OpenSqliteExplorer("OvExplorerSelect", kSetup));
        tables = FindChild(view, root, QStringLiteral("Tables"));
        ASSERT_TRUE(OpenByKey(view, tables));
        orders = FindChild(view, tables, QStringLiteral("orders"));
        items = FindChild(view, tables, QStringLiteral("items"));
        ASSERT_TRUE(OpenByKey(view, orders));
        ASSERT_TRUE(OpenByKey(view, items));
        for (HTREEITEM h = view->GetChildItem(orders); h; h = view->GetNextSiblingItem(h))
            orderColumns.push_back(h);
        for (HTREEITEM h = view->GetChildItem(items); h; h = view->GetNextSiblingItem(h))
            itemColumns.push_back(h);
        // id, customer, total, note; order_id, sku: in the provider's order.
        ASSERT_EQ(orderColumns.size(), 4u);
        ASSERT_EQ(itemColumns.size(), 2u);
        ASSERT_TRUE(view->GetItemText(orderColumns[1]).startsWith(QStringLiteral("customer")));
        ASSERT_TRUE(view->GetItemText(itemColumns[1]).startsWith(QStringLiteral("sku")));
        // Press() requires the tree to be the focused widget, so the pane is activated once the
        // nodes are ready.
        window->ActivateExplorerPane();
        SettleEvents();
    }

    HTREEITEM Customer() const { return orderColumns[1]; }
    HTREEITEM Total() const { return orderColumns[2]; }
    HTREEITEM Note() const { return orderColumns[3]; }
    HTREEITEM Sku() const { return itemColumns[1]; }

    // Gives a point in viewport coordinates. For Nowhere the node is ignored. The other spots
    // scroll the node into view first, because its rectangle depends on the scroll position and a
    // row outside the viewport could not be hit.
    QPoint PointOn(HTREEITEM hItem, Spot spot)
    {
        if (spot == Spot::Nowhere)
        {
            // Three pixels above the bottom edge. The check that no node is hit there fails once
            // the tree grows tall enough to fill the viewport, for instance after adding tables or
            // columns to the setup.
            const QPoint point(5, view->viewport()->height() - 3);
            EXPECT_FALSE(view->HitTest(point)) << "the tree reaches the bottom";
            return point;
        }
        view->scrollToItem(view->ItemFromHandle(hItem));
        QRect rect;
        EXPECT_TRUE(view->GetItemRect(hItem, &rect, true));
        if (spot == Spot::Button)
        {
            QRect row;
            view->GetItemRect(hItem, &row, false);
            // Half an indentation step left of where the row's content begins: with an indentation
            // of 20 and a row starting at 40, x is 30.
            return QPoint(row.left() - view->indentation() / 2, row.center().y());
        }
        return rect.center();
    }

    // A press and release of the button, as the window system sends them.
    void Click(HTREEITEM hItem, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
               Qt::MouseButton button = Qt::LeftButton, Spot spot = Spot::Label)
    {
        // Taken before the global position, since PointOn may scroll the tree.
        const QPointF point = PointOn(hItem, spot);
        const QPointF global = view->viewport()->mapToGlobal(point);
        QMouseEvent press(QEvent::MouseButtonPress, point, global, button, button, modifiers);
        QApplication::sendEvent(view->viewport(), &press);
        // The held buttons of a release no longer include the released one, hence NoButton here
        // where the press passes the button itself.
        QMouseEvent release(QEvent::MouseButtonRelease, point, global, button, Qt::NoButton,
                            modifiers);
        QApplication::sendEvent(view->viewport(), &release);
    }

    // Sends the full sequence of press, release, double-click and release, so the tree also
    // handles the single click that comes before a double-click. The point is computed once, as
    // for a mouse that does not move even if the first click changes the tree.
    void DoubleClick(HTREEITEM hItem, Spot spot)
    {
        const QPointF point = PointOn(hItem, spot);
        const QPointF global = view->viewport()->mapToGlobal(point);
        const QEvent::Type types[] = {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                      QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease};
        for (QEvent::Type type : types)
        {
            const bool bUp = type == QEvent::MouseButtonRelease;
            QMouseEvent event(type, point, global, Qt::LeftButton,
                              bUp ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(view->viewport(), &event);
        }
    }

    // A key to the focused widget: the window's shortcuts first, then the
    // widget.
    void Press(int nKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* widget = QApplication::focusWidget();
        ASSERT_EQ(widget, view);
        // A true result means a shortcut took the key, so the widget must not get it as well;
        // sending it anyway would handle one key press twice.
        if (qt_sendShortcutOverrideEvent(widget, 0, nKey, modifiers, QString(), false, 1))
            return;
        SendKey(widget, nKey, modifiers);
    }

    // The selected nodes, in tree order.
    std::vector<HTREEITEM> Selected() const
    {
        std::vector<HTREEITEM> selected;
        // Walks visible rows only, so a column that stayed selected under a closed table would not
        // show up here.
        for (HTREEITEM h = view->GetRootItem(); h; h = view->GetNextVisibleItem(h))
        {
            if (view->GetItemState(h, TVIS_SELECTED))
                selected.push_back(h);
        }
        return selected;
    }

    // Joins the first word of each node's text with commas, dropping whatever follows the first
    // space. The setup's column names all differ between the two tables (id and order_id, for
    // example), so the names tell the columns apart and a failure prints readably.
    std::string Names(const std::vector<HTREEITEM>& nodes) const
    {
        QStringList names;
        for (HTREEITEM h : nodes)
            names.append(view->GetItemText(h).section(QLatin1Char(' '), 0, 0));
        return names.join(QLatin1Char(',')).toStdString();
    }

    // Handles of the "Tables" folder and its two tables, found in SetUp.
    HTREEITEM tables;
    HTREEITEM orders;
    HTREEITEM items;
    // Child nodes in tree order: id, customer, total, note for orders and order_id, sku for items.
    std::vector<HTREEITEM> orderColumns;
    std::vector<HTREEITEM> itemColumns;
};

// Covers adding, removing and ranging within one table, and the fall back to a single node as soon
// as the pressed node is no sibling column of the selection.
TEST_F(SchemaViewSelectionTest, CtrlAndShiftClicksExtendOnlyAmongColumnsOfOneTable)
{
    struct Step
    {
        const char* what;
        HTREEITEM hItem;
        Qt::KeyboardModifiers modifiers;
        std::vector<HTREEITEM> selected;
    };
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    // The two Shift+clicks in a row show that the anchor stays put: from total, a click on id
    // selects id to total, then a click on note selects total to note, not id to note.
    const Step steps[] = {
        {"click on a column", Note(), Qt::NoModifier, {Note()}},
        {"Ctrl+click on a sibling column", Customer(), ctrl, {Customer(), Note()}},
        {"Ctrl+click on a third column",
         orderColumns[0],
         ctrl,
         {orderColumns[0], Customer(), Note()}},
        {"Ctrl+click on a selected column", Customer(), ctrl, {orderColumns[0], Note()}},
        {"Ctrl+click on another table's column", Sku(), ctrl, {Sku()}},
        {"Ctrl+click back on the first table's column", Total(), ctrl, {Total()}},
        {"Shift+click on a column", orderColumns[0], shift, {orderColumns[0], Customer(), Total()}},
        {"Shift+click on the other end", Note(), shift, {Total(), Note()}},
        {"Ctrl+click on a table", orders, ctrl, {orders}},
        {"Ctrl+click on a column of the table", Customer(), ctrl, {Customer()}},
        {"Shift+click on another table's column", itemColumns[0], shift, {itemColumns[0]}},
        {"Shift+click on a table", items, shift, {items}},
        {"Shift+click on the folder", tables, shift, {tables}},
        {"click on a column again", Customer(), Qt::NoModifier, {Customer()}},
        {"Ctrl+click on a sibling again", Note(), ctrl, {Customer(), Note()}},
        {"plain click on one of several", Customer(), Qt::NoModifier, {Customer()}},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        // Cleared before each click, so that the 1 expected afterwards can only come from this
        // click.
        view->m_bFindReset = 0;
        Click(step.hItem, step.modifiers);
        EXPECT_EQ(view->m_bFindReset, 1); // a new search cycle
        EXPECT_EQ(Names(Selected()), Names(step.selected));
        // The count stops at 2, which stands for "several": with id, customer and note selected it
        // is still 2.
        EXPECT_EQ(view->GetSelectedCount(), std::min<int>(step.selected.size(), 2));
    }
}

TEST_F(SchemaViewSelectionTest, RightButtonKeepsSeveralColumnsWhenPressedOnOneOfThem)
{
    struct Case
    {
        const char* what;
        // Listed in tree order too, because it is compared with Selected() before the right button
        // is pressed.
        std::vector<HTREEITEM> before; // clicked in turn with Ctrl
        // Not used for the position when the spot is Nowhere.
        HTREEITEM hItem;
        Spot spot;
        std::vector<HTREEITEM> after;
        bool bResetsSearch;
    };
    const Case cases[] = {
        {"one selected, press on another node", {Customer()}, items, Spot::Label, {items}, true},
        {"one selected, press beside every node",
         {Customer()},
         items,
         Spot::Nowhere,
         {Customer()},
         false},
        {"one selected, press on a button", {Customer()}, items, Spot::Button, {Customer()}, false},
        {"two selected, press on one of them",
         {Customer(), Note()},
         Note(),
         Spot::Label,
         {Customer(), Note()},
         true},
        {"two selected, press on a sibling",
         {Customer(), Note()},
         Total(),
         Spot::Label,
         {Total()},
         true},
        {"two selected, press on their table",
         {Customer(), Note()},
         orders,
         Spot::Label,
         {orders},
         true},
        {"two selected, press beside every node",
         {Customer(), Note()},
         orders,
         Spot::Nowhere,
         {Customer(), Note()},
         false},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        // A plain click first drops what the previous case left selected; the Ctrl+clicks then add
        // to it.
        Click(test.before.front());
        for (size_t i = 1; i < test.before.size(); ++i)
            Click(test.before[i], Qt::ControlModifier);
        ASSERT_EQ(Names(Selected()), Names(test.before));
        // The clicks that set up the case start a new search cycle themselves, so the flag is
        // cleared only after them.
        view->m_bFindReset = 0;
        Click(test.hItem, Qt::NoModifier, Qt::RightButton, test.spot);
        EXPECT_EQ(Names(Selected()), Names(test.after));
        EXPECT_EQ(view->m_bFindReset, test.bResetsSearch ? 1 : 0);
        // The tree stays open where it was.
        EXPECT_TRUE(view->GetItemState(items, TVIS_EXPANDED));
    }
}

TEST_F(SchemaViewSelectionTest, ShiftArrowsExtendAmongColumnsAndSelectOneNodeElsewhere)
{
    // The row below the last column. It must lie outside the table, or Shift+Down from note would
    // be one more extension instead of leaving the columns.
    const HTREEITEM afterNote = view->GetNextVisibleItem(Note());
    ASSERT_TRUE(afterNote);
    ASSERT_NE(view->GetParentItem(afterNote), orders);
    struct Step
    {
        const char* what;
        int nKey;
        Qt::KeyboardModifiers modifiers;
        std::vector<HTREEITEM> selected;
    };
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    // Plain arrows move from the node reached last, not from the edge of the selection: after
    // Shift+Up has selected total and note, Down goes from total to note. Ctrl+A is expected to
    // change nothing.
    const Step steps[] = {
        {"Shift+Down from a column", Qt::Key_Down, shift, {Customer(), Total()}},
        {"Shift+Down again", Qt::Key_Down, shift, {Customer(), Total(), Note()}},
        {"Shift+Down past the last column", Qt::Key_Down, shift, {afterNote}},
        {"Up onto the column", Qt::Key_Up, Qt::NoModifier, {Note()}},
        {"Shift+Up", Qt::Key_Up, shift, {Total(), Note()}},
        {"Down without Shift", Qt::Key_Down, Qt::NoModifier, {Note()}},
        {"Ctrl+A", Qt::Key_A, Qt::ControlModifier, {Note()}},
        {"Left to the table", Qt::Key_Left, Qt::NoModifier, {orders}},
        {"Shift+Down from a table onto its column", Qt::Key_Down, shift, {orderColumns[0]}},
        {"Shift+Up back onto the table", Qt::Key_Up, shift, {orders}},
    };
    Click(Customer());
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        Press(step.nKey, step.modifiers);
        EXPECT_EQ(Names(Selected()), Names(step.selected));
        // The current node must be among the selected ones, also after leaving a range.
        EXPECT_TRUE(view->GetItemState(view->GetSelectedItem(), TVIS_SELECTED));
    }
}

// Closing hides the selected columns, so the selection has to move to a node that is still
// visible, and the keyboard has to continue from there.
TEST_F(SchemaViewSelectionTest, ClosingATableWithSelectedColumnsSelectsTheTable)
{
    Click(Customer());
    Click(Note(), Qt::ControlModifier);
    // The button keeps the search cycle going.
    view->m_bFindReset = 0;
    Click(orders, Qt::NoModifier, Qt::LeftButton, Spot::Button);
    EXPECT_EQ(view->m_bFindReset, 0);
    ASSERT_FALSE(view->GetItemState(orders, TVIS_EXPANDED));
    EXPECT_EQ(view->GetSelectedItem(), orders);
    EXPECT_EQ(Names(Selected()), Names({orders}));
    // Asked for after the table closed, so this is the row below the table and not its first
    // column.
    const HTREEITEM next = view->GetNextVisibleItem(orders);
    ASSERT_TRUE(next);
    Press(Qt::Key_Down);
    EXPECT_EQ(Names(Selected()), Names({next}));
}

// The order of the copied names must come from the tree and not from the clicks, so the columns
// are picked in reverse.
TEST_F(SchemaViewSelectionTest, CtrlCCopiesTheSelectedColumnsInTreeOrder)
{
    struct Case
    {
        int bIncludeSchemaInCopy;
        BYTE bDbmsText;
        const char* expected;
    };
    // The table prefix appears only with the first flag set and the second clear: {1, 0} gives
    // "orders"."customer", while {1, 1} gives just "customer".
    const Case cases[] = {
        {1, 0, "\"orders\".\"customer\", \"orders\".\"note\""},
        {0, 0, "\"customer\", \"note\""},
        {1, 1, "\"customer\", \"note\""},
    };
    // Picked last first.
    Click(Note());
    Click(Customer(), Qt::ControlModifier);
    ASSERT_EQ(Names(Selected()), Names({Customer(), Note()}));
    // The current node is still the one picked first, so copying from it alone or starting with it
    // would give a different text.
    ASSERT_EQ(view->GetSelectedItem(), Note());
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.expected);
        view->m_bIncludeSchemaInCopy = test.bIncludeSchemaInCopy;
        WindowStateOf(*window).m_bDbmsText = test.bDbmsText;
        QString errorText;
        // A known text beforehand keeps a copy that did nothing from passing on the previous
        // case's result.
        ASSERT_TRUE(ui::SetClipboardText(QStringLiteral("before"), errorText));
        Press(Qt::Key_C, Qt::ControlModifier);
        SettleEvents();
        EXPECT_EQ(ui::GetClipboardText().toStdString(), test.expected);
    }
    WindowStateOf(*window).m_bDbmsText = 0;
    // A table copies its own name.
    Click(orders);
    Press(Qt::Key_C, Qt::ControlModifier);
    SettleEvents();
    EXPECT_EQ(ui::GetClipboardText().toStdString(), "\"orders\"");
}

TEST_F(SchemaViewSelectionTest, ShiftF3RunsNothingAndCtrlFOnlyWhenFindIsEnabled)
{
    int nDialogs = 0;
    // Counts each modal request and cancels it, so a dialog that opens cannot block the test.
    const ui::ModalAnswerer previous = ui::SetModalAnswerer(
        [&](const ui::ModalRequest&)
        {
            ++nDialogs;
            return IDCANCEL;
        });
    // A search text that matches a column lets F3 search without asking for one.
    frame->m_strSchemaFind = QStringLiteral("sku");
    frame->m_bSchemaFindColumns = 1;
    Click(orders);
    Press(Qt::Key_F3, Qt::ShiftModifier);
    SettleEvents();
    EXPECT_EQ(view->GetSelectedItem(), orders);
    // Plain F3 finds sku from the same starting node, which shows that Shift+F3 had something to
    // find and still left the selection alone.
    Press(Qt::Key_F3);
    SettleEvents();
    EXPECT_EQ(view->GetSelectedItem(), Sku());
    // The search's progress window took the activation; a desktop gives it
    // back to the main window when it closes, the offscreen one does not.
    frame->activateWindow();
    window->ActivateExplorerPane();
    SettleEvents();

    // Two selected columns leave Find disabled: Ctrl+F opens nothing.
    Click(Customer());
    Click(Note(), Qt::ControlModifier);
    Press(Qt::Key_F, Qt::ControlModifier);
    SettleEvents();
    // Zero here also covers both F3 presses above, as the count runs from the start of the test.
    EXPECT_EQ(nDialogs, 0);
    Click(Customer());
    Press(Qt::Key_F, Qt::ControlModifier);
    SettleEvents();
    EXPECT_EQ(nDialogs, 1);
    // The answerer refers to the local counter, so it has to be replaced before the test returns;
    // an ASSERT added above this line could skip that.
    ui::SetModalAnswerer(previous);
}

// An empty editor and no result grids show that the button started no query. The label follows as
// a counterpart, to prove that a double-click sent this way does reach the tree.
TEST_F(SchemaViewSelectionTest, DoubleClickOnATablesButtonOnlyOpensOrClosesIt)
{
    ASSERT_TRUE(view->GetItemState(orders, TVIS_EXPANDED));
    DoubleClick(orders, Spot::Button);
    ASSERT_TRUE(WaitForEnd(window, 30000));
    EXPECT_TRUE(WindowStateOf(*window).m_pQryView->toPlainText().isEmpty());
    EXPECT_TRUE(WindowStateOf(*window).m_gridList.empty());
    // On the label it selects the rows.
    DoubleClick(items, Spot::Label);
    ASSERT_TRUE(WaitForEnd(window, 30000));
    EXPECT_TRUE(
        WindowStateOf(*window).m_pQryView->toPlainText().startsWith(QStringLiteral("SELECT")));
}

TEST_F(SchemaViewSelectionTest, WhileAQueryRunsEnterDoesNothingAndEscCancelsIt)
{
    // The recursion has no limit, so the count never completes and the query runs until it is
    // canceled.
    const QString sql = QStringLiteral(
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c");
    StartRun(window, sql);
    QElapsedTimer timer;
    timer.start();
    // Processes events for 300 ms so that the run gets going before the test relies on it.
    while (timer.elapsed() < 300)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(WindowStateOf(*window).m_bRunning)
        << testsupport::WindowMessages(window).toStdString();
    window->ActivateExplorerPane();

    // A folder never opened stays closed and unloaded; an open one stays
    // open; a table's rows are not selected.
    const HTREEITEM views = FindChild(view, view->GetRootItem(), QStringLiteral("Views"));
    // One node for each thing Enter could do: open a closed folder, close an open one, and select
    // a table's rows.
    for (HTREEITEM hItem : {views, tables, orders})
    {
        Click(hItem);
        Press(Qt::Key_Return);
    }
    // The mask tests both flags at once: the folder is neither open now nor was it ever opened.
    EXPECT_FALSE(view->GetItemState(views, TVIS_EXPANDED | TVIS_EXPANDEDONCE));
    EXPECT_TRUE(view->GetItemState(tables, TVIS_EXPANDED));
    EXPECT_EQ(WindowStateOf(*window).m_pQryView->toPlainText(), sql);
    // Still running, so the checks above did see Enter pressed during a query and not after it.
    ASSERT_TRUE(WindowStateOf(*window).m_bRunning);

    Press(Qt::Key_Escape);
    // Checked before any wait, so the request must already be made while the key is handled.
    EXPECT_TRUE(WindowStateOf(*window).m_bCancelRequested);
    ASSERT_TRUE(WaitForEnd(window, 10000));
    EXPECT_EQ(WindowStateOf(*window).m_strStatusText, QStringLiteral("Query batch canceled"));
    // Idle again, Enter on the table selects its rows.
    Click(orders);
    Press(Qt::Key_Return);
    ASSERT_TRUE(WaitForEnd(window, 30000));
    // Only the end of the text is compared, so earlier text in the editor does not matter.
    EXPECT_TRUE(WindowStateOf(*window).m_pQryView->toPlainText().endsWith(
        QStringLiteral("SELECT \"id\", \"customer\", \"total\", \"note\" FROM \"orders\"\nGO")))
        << WindowStateOf(*window).m_pQryView->toPlainText().toStdString();
}
} // namespace
