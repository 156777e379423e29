/*
 * Checks how a query window is built and behaves on screen without any database: its panes, status
 * bar, tool bar, numbered titles, and its opening and closing. The windows start disconnected, and
 * where a test needs the look of a connected one it writes the flags straight into the window's
 * state. Toggles, commands and closes may leave work in the event queue, so the tests settle the
 * events before they look at layouts or window lists. Views are expected to survive being hidden,
 * while a closed window must really be destroyed and leave the main frame's list and counts.
 */
#include "explorer/SchemaView.h"
#include "platform/ui/Document.h"
#include "results/ResultView.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/QueryWindowHost.h"

#include <QLabel>
#include <QMdiSubWindow>
#include <QPointer>
#include <QStatusBar>
#include <QToolButton>

namespace
{
using testsupport::SettleEvents;

class QueryWindowTest : public testsupport::QueryWindowHost
{
protected:
    QueryWindowTest() : QueryWindowHost({.clearOptions = true}) {}

    // Cuts the number out of a title of the form caption, prefix, number, suffix, and returns -1
    // for any other form. Digits that do not parse give 0, so a caller has to check for a value
    // above 0.
    static int UntitledNumber(const CChildFrame* window)
    {
        const QString title = window->GetActiveDocument()->GetTitle();
        const QString prefix = QStringLiteral("Untitled_");
        const QString suffix = QStringLiteral(" - (New Query)");
        // The name follows the connection caption.
        const qsizetype start = title.indexOf(QStringLiteral(" - ") + prefix) + 3;
        // A missing prefix makes indexOf return -1 and start 2, and an empty caption makes start
        // 3, so both are refused here. For "Db - Untitled_7 - (New Query)", start is 5, the prefix
        // takes 9 characters and the suffix 14; of the 29 characters, mid(14, 1) leaves "7".
        if (start <= 3 || !title.endsWith(suffix))
            return -1;
        return title
            .mid(start + prefix.size(), title.size() - start - prefix.size() - suffix.size())
            .toInt();
    }
};
} // namespace

TEST_F(QueryWindowTest, DisconnectedWindowShowsTheEditorAloneWithItsOtherPanesKept)
{
    CChildFrame* window = OpenDisconnectedWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(WindowStateOf(*window).m_bDisconnected, 1);
    EXPECT_EQ(WindowStateOf(*window).m_bCreated, 1);
    // The explorer and the output pane exist from the beginning although they are hidden, so
    // showing them later does not have to create them.
    ASSERT_NE(WindowStateOf(*window).m_pSchemaView, nullptr);
    ASSERT_NE(WindowStateOf(*window).m_pQryView, nullptr);
    ASSERT_NE(WindowStateOf(*window).m_pResultView, nullptr);

    // The explorer is suspended for the missing connection and the output
    // row starts hidden: the editor is the only pane in sight.
    EXPECT_EQ(WindowStateOf(*window).m_wndInnerSplitter.GetColumnCount(), 1);
    EXPECT_EQ(WindowStateOf(*window).m_wndInnerSplitter.GetPane(0, 0),
              WindowStateOf(*window).m_pQryView);
    EXPECT_TRUE(WindowStateOf(*window).m_pSchemaView->isHidden());
    // Two flags describe the explorer: it is not visible now, and it is marked as suspended, which
    // tells this state apart from one where the user hid it.
    EXPECT_EQ(WindowStateOf(*window).m_bObjectExplorerVisible, 0);
    EXPECT_EQ(WindowStateOf(*window).m_bExplorerSuspended, 1);
    EXPECT_EQ(WindowStateOf(*window).m_wndSplitter.GetRowCount(), 1);
    // The splitters are nested: the outer one stacks the inner one above the output, and the inner
    // one puts the explorer beside the editor. With one row and one column left, the editor fills
    // both.
    EXPECT_EQ(WindowStateOf(*window).m_wndSplitter.GetPane(0, 0),
              &WindowStateOf(*window).m_wndInnerSplitter);
    EXPECT_TRUE(WindowStateOf(*window).m_pResultView->isHidden());
    EXPECT_EQ(WindowStateOf(*window).m_bOutputVisible, 0);

    // The cast makes both sides CView pointers, so the comparison is between addresses of the same
    // base part.
    EXPECT_EQ(window->GetActiveView(), static_cast<CView*>(WindowStateOf(*window).m_pQryView));
    EXPECT_FALSE(WindowStateOf(*window).m_wndReBar.isVisible());
    EXPECT_EQ(WindowStateOf(*window).m_strStatusText, QStringLiteral("Disconnected"));
    // The frame adds a new window at the end of its list, so the newest one is at the back.
    EXPECT_EQ(frame->m_queryWindows.back(), window);
    EXPECT_TRUE(window->IsZoomed()) << "the first window opens maximised";
}

TEST_F(QueryWindowTest, StatusBarHasItsFivePanesWithTheIndicatorOwnerDrawn)
{
    CChildFrame* window = OpenDisconnectedWindow();
    ASSERT_NE(window, nullptr);
    const int ids[] = {110, 102, 113, 103, 115};
    // The count is asserted before the loop, so that neither the panes nor the id array is read
    // past its end.
    ASSERT_EQ(WindowStateOf(*window).m_wndStatusBar.GetCount(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(WindowStateOf(*window).m_wndStatusBar.GetItemID(i), ids[i]) << "pane " << i;
    EXPECT_NE(WindowStateOf(*window).m_wndStatusBar.GetPaneStyle(0) & SBPS_STRETCH, 0u);
    // The indicator is addressed through the index the window keeps, not through a fixed position,
    // so the test still holds if the pane moves.
    EXPECT_NE(WindowStateOf(*window).m_wndStatusBar.GetPaneStyle(
                  WindowStateOf(*window).m_nAutoCommitPane) &
                  SBT_OWNERDRAW,
              0u);
    // An owner-drawn pane has a widget of its own to paint on; the two tests after this one grab
    // its picture and click inside it.
    EXPECT_NE(WindowStateOf(*window).m_wndStatusBar.GetOwnerDrawSurface(
                  WindowStateOf(*window).m_nAutoCommitPane),
              nullptr);
    EXPECT_EQ(WindowStateOf(*window).m_pStatusBar, &WindowStateOf(*window).m_wndStatusBar);

    // The idle refresh puts the run state into pane 0 and its tooltip.
    app.OnIdle(0);
    EXPECT_EQ(WindowStateOf(*window).m_wndStatusBar.GetPaneText(0), QStringLiteral("Disconnected"));
    EXPECT_EQ(WindowStateOf(*window).m_wndStatusBar.GetPaneTipText(0),
              QStringLiteral("Disconnected"));
    // Line and column are counted from 1, so the caret at the start of an empty editor reads "Ln
    // 1, Col 1".
    EXPECT_EQ(
        WindowStateOf(*window).m_wndStatusBar.GetPaneText(WindowStateOf(*window).m_nLineColPane),
        QStringLiteral("Ln 1, Col 1"));
}

TEST_F(QueryWindowTest, AutoCommitIndicatorColourFollowsTheConnectionMode)
{
    CChildFrame* window = OpenDisconnectedWindow();
    ASSERT_NE(window, nullptr);
    // The disconnected flag outranks the commit mode: with it set, both modes expect no colour.
    // Connected, autocommit on gives green (0, 128, 0) and off gives dark red (128, 0, 0).
    struct Case
    {
        BYTE disconnected;
        int autoCommit;
        QColor expected; // invalid: nothing drawn
    } cases[] = {
        {1, 1, QColor()},
        {1, 0, QColor()},
        {0, 1, QColor(0, 128, 0)},
        {0, 0, QColor(128, 0, 0)},
    };
    QWidget* surface = WindowStateOf(*window).m_wndStatusBar.GetOwnerDrawSurface(
        WindowStateOf(*window).m_nAutoCommitPane);
    ASSERT_NE(surface, nullptr);
    for (const Case& c : cases)
    {
        WindowStateOf(*window).m_bDisconnected = c.disconnected;
        WindowStateOf(*window).m_bAutoCommit = c.autoCommit;
        EXPECT_EQ(WindowStateOf(*window).m_wndStatusBar.GetAutoCommitColor(), c.expected)
            << int(c.disconnected) << "/" << c.autoCommit;
        // The chosen colour was checked just above; this checks the painting. Grabbing renders the
        // surface into an image, and the centre pixel lies well inside the indicator, clear of its
        // edges.
        const QImage image = surface->grab().toImage();
        const QColor centre = image.pixelColor(image.width() / 2, image.height() / 2);
        if (c.expected.isValid())
        {
            EXPECT_EQ(centre.rgb(), c.expected.rgb());
        }
        else
        {
            // With nothing drawn, the pixel shows the background, whose colour depends on the
            // style. The test can therefore only rule out the two indicator colours.
            EXPECT_NE(centre.rgb(), QColor(0, 128, 0).rgb());
            EXPECT_NE(centre.rgb(), QColor(128, 0, 0).rgb());
        }
    }
}

TEST_F(QueryWindowTest, ClickOnTheIndicatorExplainsTheModeOnlyWhileConnected)
{
    CChildFrame* window = OpenDisconnectedWindow();
    ASSERT_NE(window, nullptr);
    // No connection has supplied the explanation here, so the test plants a text that it can
    // recognise in the box.
    WindowStateOf(*window).m_wndStatusBar.m_strTransactionInfo =
        QStringLiteral("Autocommit mode is on.");
    QWidget* surface = WindowStateOf(*window).m_wndStatusBar.GetOwnerDrawSurface(
        WindowStateOf(*window).m_nAutoCommitPane);
    ASSERT_NE(surface, nullptr);
    const QPoint inside = surface->rect().center();

    // Disconnected: no box (an unanswered one would fail the test).
    WindowStateOf(*window).m_wndStatusBar.OnLButtonDown(0, inside);

    WindowStateOf(*window).m_bDisconnected = 0;
    // The answer script starts after the disconnected click, so it cannot quietly answer a box
    // from that click. Its one request must come from the second click.
    testsupport::ScopedModalScript script({IDOK});
    WindowStateOf(*window).m_wndStatusBar.OnLButtonDown(0, inside);
    ASSERT_EQ(script.Requests().size(), 1u);
    EXPECT_EQ(script.Requests()[0].text, QStringLiteral("Autocommit mode is on."));
    EXPECT_NE(script.Requests()[0].type & MB_ICONINFORMATION, 0u);
}

TEST_F(QueryWindowTest, ToolBarHasTheButtonsInOrderWithSixDropDowns)
{
    CChildFrame* window = OpenDisconnectedWindow();
    ASSERT_NE(window, nullptr);
    // Command ids in the order of the bar; a 0 stands for a separator, and separators count as
    // positions too.
    const UINT expected[] = {32805, 0,     57601, 33211, 0,     57603, 0,     57608, 0,    57635,
                             57634, 57637, 0,     57636, 33014, 33015, 0,     32828, 216,  0,
                             33173, 0,     32773, 32881, 32800, 0,     33148, 33149, 0,    32790,
                             32792, 32796, 32794, 0,     32926, 0,     32819, 0,     33158};
    const CWrappingToolBar& bar = WindowStateOf(*window).m_wndToolBar;
    ASSERT_EQ(bar.GetCount(), static_cast<int>(std::size(expected)));
    for (int i = 0; i < bar.GetCount(); ++i)
        EXPECT_EQ(bar.GetItemID(i), expected[i]) << "position " << i;

    const UINT dropDowns[] = {32805, 57601, 57603, 33173, 32881, 33158};
    for (int i = 0; i < bar.GetCount(); ++i)
    {
        const UINT nID = bar.GetItemID(i);
        if (nID == 0)
            continue;
        // The check works in both directions: a listed button must have the drop-down style and
        // the split popup mode, and an unlisted one must have neither.
        const bool wanted =
            std::find(std::begin(dropDowns), std::end(dropDowns), nID) != std::end(dropDowns);
        EXPECT_EQ((bar.GetButtonStyle(i) & TBSTYLE_DROPDOWN) != 0, wanted) << nID;
        ASSERT_NE(bar.GetButton(i), nullptr) << nID;
        EXPECT_EQ(bar.GetButton(i)->popupMode() == QToolButton::MenuButtonPopup, wanted) << nID;
    }
    EXPECT_NE(bar.GetExtendedStyle() & TBSTYLE_EX_DRAWDDARROWS, 0u);
}

TEST_F(QueryWindowTest, ExplorerAndOutputHideAndShowWithTheirViewsKept)
{
    CChildFrame* window = OpenDisconnectedWindow();
    ASSERT_NE(window, nullptr);
    // A QPointer turns null when its widget is destroyed. The checks at the end of the test
    // thereby prove that hiding moved the views out of the splitters without deleting them.
    const QPointer<QWidget> explorer = WindowStateOf(*window).m_pSchemaView;
    const QPointer<QWidget> editor = WindowStateOf(*window).m_pQryView;
    const QPointer<QWidget> output = WindowStateOf(*window).m_pResultView;
    CHideableSplitterWnd& inner = WindowStateOf(*window).m_wndInnerSplitter;
    CHideableSplitterWnd& outer = WindowStateOf(*window).m_wndSplitter;

    // The explorer starts hidden in a disconnected window, so the first toggle shows it. It takes
    // column 0 and pushes the editor to column 1.
    window->OnToggleObjectExplorer();
    SettleEvents();
    EXPECT_EQ(inner.GetColumnCount(), 2);
    EXPECT_EQ(inner.GetPane(0, 0), explorer.data());
    EXPECT_EQ(inner.GetPane(0, 1), editor.data());
    EXPECT_FALSE(explorer->isHidden());

    // A width given to the explorer comes back after hiding and showing.
    inner.SetColumnInfo(0, 150, 10);
    // SetColumnInfo stores the width of 150 and the minimum of 10; the layout has to be
    // recalculated before the column really has them.
    inner.RecalcLayout();
    SettleEvents();
    int cxCur = 0;
    int cxMin = 0;
    inner.GetColumnInfo(0, cxCur, cxMin);
    EXPECT_EQ(cxCur, 150);
    window->OnToggleObjectExplorer();
    SettleEvents();
    EXPECT_EQ(inner.GetColumnCount(), 1);
    // With the explorer gone, the editor is column 0. The 150 must therefore be remembered for the
    // explorer, not for whatever pane stands in the first column.
    EXPECT_EQ(inner.GetPane(0, 0), editor.data());
    EXPECT_TRUE(explorer->isHidden());
    window->OnToggleObjectExplorer();
    SettleEvents();
    inner.GetColumnInfo(0, cxCur, cxMin);
    EXPECT_EQ(cxCur, 150);

    window->OnToggleOutput();
    SettleEvents();
    EXPECT_EQ(WindowStateOf(*window).m_bOutputVisible, 1);
    EXPECT_EQ(outer.GetRowCount(), 2);
    EXPECT_EQ(outer.GetPane(1, 0), output.data());
    EXPECT_FALSE(output->isHidden());
    window->OnToggleOutput();
    SettleEvents();
    EXPECT_EQ(outer.GetRowCount(), 1);
    EXPECT_TRUE(output->isHidden());

    EXPECT_FALSE(explorer.isNull());
    EXPECT_FALSE(editor.isNull());
    EXPECT_FALSE(output.isNull());
}

TEST_F(QueryWindowTest, HidingTheFocusedExplorerMovesTheActivePaneToTheEditor)
{
    CChildFrame* window = OpenDisconnectedWindow();
    ASSERT_NE(window, nullptr);
    window->OnToggleObjectExplorer();
    SettleEvents();
    // Showing the explorer makes it the active pane, which is the precondition for the next
    // toggle. Hiding it must move the activation within the call itself, so no events are settled
    // before the last check.
    ASSERT_EQ(window->GetActiveView(), static_cast<CView*>(WindowStateOf(*window).m_pSchemaView));
    window->OnToggleObjectExplorer();
    EXPECT_EQ(window->GetActiveView(), static_cast<CView*>(WindowStateOf(*window).m_pQryView));
}

TEST_F(QueryWindowTest, TitlesAreNumberedAndTheCountsPaneFollowsOpeningAndClosing)
{
    std::vector<CChildFrame*> windows;
    for (int i = 0; i < 3; ++i)
    {
        windows.push_back(OpenDisconnectedWindow());
        ASSERT_NE(windows.back(), nullptr);
    }
    // The first number is taken as it comes, and the others are compared with it, so the test does
    // not depend on where the counting starts.
    const int first = UntitledNumber(windows[0]);
    ASSERT_GT(first, 0) << windows[0]->GetActiveDocument()->GetTitle().toStdString();
    EXPECT_EQ(UntitledNumber(windows[1]), first + 1);
    EXPECT_EQ(UntitledNumber(windows[2]), first + 2);
    EXPECT_EQ(frame->m_wndStatusBar.GetPaneText(1), QStringLiteral("Connections: 0; Windows: 3"));

    // The subwindow is remembered before the close, because windows[1] must not be used once its
    // window is destroyed. The pointer turning null shows that the close went through.
    const QPointer<QMdiSubWindow> closing = windows[1]->GetMDISubWindow();
    windows[1]->SendMessage(WM_CLOSE);
    SettleEvents();
    EXPECT_TRUE(closing.isNull());
    EXPECT_EQ(frame->m_queryWindows, (std::list<CChildFrame*>{windows[0], windows[2]}));
    EXPECT_EQ(frame->m_wndStatusBar.GetPaneText(1), QStringLiteral("Connections: 0; Windows: 2"));

    // A new window after a close keeps counting up.
    CChildFrame* next = OpenDisconnectedWindow();
    ASSERT_NE(next, nullptr);
    // The number of the closed window is not given out again: if the first was 4, the three are 4,
    // 5 and 6, 5 is closed, and the next is 7.
    EXPECT_EQ(UntitledNumber(next), first + 3);
}

TEST_F(QueryWindowTest, NewQueryDisconnectedCommandOpensAWindow)
{
    // The command goes through the frame's routing, as a menu choice would, and a true result
    // means that a handler took it.
    EXPECT_TRUE(frame->OnCmdMsg(res::ID_NEW_QUERY_DISCONNECTED, CN_COMMAND, nullptr, nullptr));
    SettleEvents();
    ASSERT_EQ(frame->m_queryWindows.size(), 1u);
    EXPECT_EQ(WindowStateOf(*frame->m_queryWindows.front()).m_bDisconnected, 1);
}

TEST_F(QueryWindowTest, ClosingTheMainFrameClosesItsDisconnectedWindows)
{
    OpenDisconnectedWindow();
    OpenDisconnectedWindow();
    ASSERT_EQ(frame->m_queryWindows.size(), 2u);
    frame->close();
    SettleEvents();
    EXPECT_TRUE(frame->m_queryWindows.empty());
}
