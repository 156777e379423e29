// The Window List dialog, opened from the Window menu's "Windows..." item:
// its rows with the windows' states, the buttons and context menu offered
// by the number of selected rows, Ctrl+A, sorting by a column, closing with
// a refusal, cascading, tiling and minimising the selected windows, and
// activating one.
#include "app/WindowListDlg.h"
#include "common/CommandIds.h"
#include "platform/ui/Document.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Modal.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/MenuText.h"
#include "tests/support/PopupCatcher.h"
#include "tests/support/QueryWindowHost.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>

#include <algorithm>
#include <functional>
#include <set>

namespace
{
using testsupport::SettleEvents;

// Drives the dialog that lists the open query windows through its own controls, with its host
// frame and windows around it. A test opens windows and hands WithDialog a body, which runs while
// the dialog's modal request is being answered, so its checks see list, buttons and frame
// together. The body and the message boxes it causes meet in two shared members: answers are
// queued before a click, and the texts shown are noted as the answers are used up. Rows are
// matched to windows by their item data, since the row order is the dialog's own.
class WindowListDlgTest : public testsupport::QueryWindowHost
{
protected:
    // Puts the windows still open back to idle and unmodified before the base teardown runs, so
    // that a state a test faked does not reach the host's cleanup.
    void TearDown() override
    {
        // Walks a copy, so the loop does not depend on the frame's own list staying unchanged.
        // Windows closed by a test have already left that list.
        for (CChildFrame* window : std::list<CChildFrame*>(frame->m_queryWindows))
        {
            WindowStateOf(*window).m_bRunning = 0;
            WindowStateOf(*window).m_bCancelRequested = 0;
            window->GetActiveDocument()->SetModifiedFlag(FALSE);
        }
        QueryWindowHost::TearDown();
    }

    // Returns the windows in the order they were opened, which need not be the order of the
    // dialog's rows; RowOf translates.
    std::vector<CChildFrame*> OpenWindows(int n)
    {
        std::vector<CChildFrame*> windows;
        for (int i = 0; i < n; ++i)
        {
            windows.push_back(OpenDisconnectedWindow());
            EXPECT_NE(windows.back(), nullptr);
        }
        // A second pass, once the last window is open, gives them the same normal state whatever
        // opening a later one did to the earlier ones.
        for (CChildFrame* window : windows)
            window->GetMDISubWindow()->showNormal();
        SettleEvents();
        return windows;
    }

    // Opens the dialog from the Window menu and runs body on it; message
    // boxes shown meanwhile get the answers in order, their texts noted.
    void WithDialog(const std::function<void(CWindowListDlg&)>& body)
    {
        // Checked at the end: if the dialog did not come up, the body's checks would be skipped
        // and the test would otherwise pass without having tested anything.
        bool bRan = false;
        // This one handler serves the dialog and the message boxes raised by clicks inside body,
        // so it is entered again while the outer call is still running.
        testsupport::ModalAnswererScope answerer(
            [&](const ui::ModalRequest& request)
            {
                if (request.kind == QStringLiteral("CWindowListDlg"))
                {
                    auto* dialog = dynamic_cast<CWindowListDlg*>(request.dialog);
                    // EXPECT rather than ASSERT, because a fatal assertion needs a function
                    // returning void and this lambda returns an answer.
                    EXPECT_NE(dialog, nullptr);
                    if (dialog)
                        body(*dialog);
                    bRan = true;
                    return IDOK;
                }
                messages.push_back(request.text);
                // A box nobody queued an answer for is cancelled. Its text is noted already, so a
                // test can still find it in messages.
                if (answers.empty())
                    return IDCANCEL;
                const int answer = answers.front();
                answers.erase(answers.begin());
                return answer;
            });
        QMenu* menu = frame->GetFrameMenu(QStringLiteral("&Window"));
        ASSERT_NE(menu, nullptr);
        // The menu is not really popped up here, so the signal is emitted by hand, and the
        // commands are updated before the item's enabled state is read.
        emit menu->aboutToShow();
        frame->Commands().UpdateMenu(menu);
        QAction* item = testsupport::FindCommandItem(menu, res::ID_WINDOW_LIST);
        // A fatal failure here leaves only WithDialog; the calling test goes on after the call.
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
        SettleEvents();
        EXPECT_TRUE(bRan);
    }

    // The row's item data holds the window's address. Rows move when one is closed or the list is
    // sorted, so look the window up again after either.
    static CChildFrame* RowWindow(CWindowListDlg& dialog, int nItem)
    {
        return reinterpret_cast<CChildFrame*>(dialog.GetList()->GetItemData(nItem));
    }

    // Gives -1 for a window without a row, so callers check the result before using it as an
    // index.
    static int RowOf(CWindowListDlg& dialog, CChildFrame* window)
    {
        for (int i = 0; i < dialog.GetList()->GetItemCount(); ++i)
            if (RowWindow(dialog, i) == window)
                return i;
        return -1;
    }

    // Replaces the selection rather than adding to it: every row is cleared first, then the given
    // ones are set. An empty vector therefore leaves nothing selected. The last argument is a mask
    // that keeps other item states as they are.
    static void Select(CWindowListDlg& dialog, const std::vector<int>& rows)
    {
        CListCtrl* list = dialog.GetList();
        for (int i = 0; i < list->GetItemCount(); ++i)
            list->SetItemState(i, 0, LVIS_SELECTED);
        for (const int row : rows)
            list->SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
        SettleEvents();
    }

    // The buttons enabled, by id, in the order the dialog shows them.
    static std::vector<int> EnabledButtons(CWindowListDlg& dialog)
    {
        std::vector<int> enabled;
        // Close (IDOK) is left out because it does not depend on the selection. The fixed order
        // matters, as tests compare the result with literal vectors element by element.
        for (const int nID : {CWindowListDlg::IDC_ACTIVATE, CWindowListDlg::IDC_SAVE,
                              CWindowListDlg::IDC_CLOSE_WINDOWS, CWindowListDlg::IDC_CASCADE,
                              CWindowListDlg::IDC_TILE_HORZ, CWindowListDlg::IDC_TILE_VERT,
                              CWindowListDlg::IDC_MINIMIZE})
            if (dialog.GetButton(nID)->isEnabled())
                enabled.push_back(nID);
        return enabled;
    }

    // Translates the menu's entries to button ids by position, so that the result can be compared
    // with EnabledButtons. This holds only while the menu has the same entries in the same order
    // as the array below.
    static std::vector<int> EnabledMenuItems(CWindowListDlg& dialog)
    {
        // Opened by a right click on the list, as the user opens it.
        testsupport::PopupCatcher catcher;
        QWidget* viewport = dialog.GetList()->viewport();
        // Only the context menu event is sent, with no mouse press before it, so the click does
        // not itself change the selection being tested. It goes to the viewport, where a Qt scroll
        // area receives its mouse input.
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5),
                                viewport->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(viewport, &click);
        EXPECT_TRUE(catcher.bShown);
        std::vector<int> enabled;
        const int buttons[] = {CWindowListDlg::IDC_ACTIVATE,      CWindowListDlg::IDC_SAVE,
                               CWindowListDlg::IDC_CLOSE_WINDOWS, CWindowListDlg::IDC_CASCADE,
                               CWindowListDlg::IDC_TILE_HORZ,     CWindowListDlg::IDC_TILE_VERT,
                               CWindowListDlg::IDC_MINIMIZE};
        EXPECT_EQ(catcher.items.size(), static_cast<qsizetype>(std::size(buttons)));
        // Bounded by both sizes, since the check above is not fatal and a menu of another length
        // must not be read past its end. A disabled entry is known by the suffix on its text.
        for (qsizetype i = 0; i < catcher.items.size() && i < qsizetype(std::size(buttons)); ++i)
            if (!catcher.items[i].endsWith(QStringLiteral(" (greyed)")))
                enabled.push_back(buttons[i]);
        return enabled;
    }

    // Replies for coming message boxes, taken from the front. Queue them before the click that
    // raises the box.
    std::vector<int> answers;
    // Texts of the boxes shown, in order. Nothing empties this, so its size counts over the whole
    // test.
    std::vector<QString> messages;
};
} // namespace

TEST_F(WindowListDlgTest, RowsShowEachWindowsStateAndTheActionsFollowTheSelection)
{
    {
        // Built directly, without the menu, to look at the dialog while there is no window to
        // list.
        CWindowListDlg empty(frame);
        EXPECT_EQ(empty.GetList()->GetItemCount(), 0);
        EXPECT_TRUE(EnabledButtons(empty).empty());
        EXPECT_TRUE(empty.GetButton(IDOK)->isEnabled()) << "Close is always usable";
    }
    const std::vector<CChildFrame*> w = OpenWindows(3);
    ASSERT_EQ(w.size(), 3U);
    // The flags are set by hand and no query runs. The second window gets both, which shows that
    // canceling takes precedence over executing in the row's text.
    WindowStateOf(*w[0]).m_bRunning = 1;
    WindowStateOf(*w[1]).m_bRunning = 1;
    WindowStateOf(*w[1]).m_bCancelRequested = 1;
    // Makes the active window a known one, for the check of the initial selection.
    w[2]->MDIActivate();
    SettleEvents();
    WithDialog(
        [&](CWindowListDlg& dialog)
        {
            CListCtrl* list = dialog.GetList();
            ASSERT_EQ(list->GetItemCount(), 3);
            // Indexed by window, not by row; RowOf finds the row each belongs to.
            const QString prefixes[] = {"[Executing...] ", "[Canceling...] ", ""};
            for (int i = 0; i < 3; ++i)
            {
                SCOPED_TRACE(i);
                const int row = RowOf(dialog, w[static_cast<size_t>(i)]);
                ASSERT_GE(row, 0);
                const QString title = w[static_cast<size_t>(i)]->GetActiveDocument()->GetTitle();
                // The title is split at its first separator: "a - b - c" gives "a", after the
                // state prefix, in the first column and "b - c" in the second.
                EXPECT_EQ(list->GetItemText(row, 0),
                          prefixes[i] + title.section(QStringLiteral(" - "), 0, 0));
                EXPECT_EQ(list->GetItemText(row, 1), title.section(QStringLiteral(" - "), 1));
            }
            // The active window's row is the one selected.
            EXPECT_EQ(list->GetSelectedCount(), 1);
            EXPECT_EQ(list->GetNextItem(-1, LVNI_SELECTED), RowOf(dialog, w[2]));

            // Activating needs exactly one row, while cascading and tiling need more than one.
            // Saving, closing and minimising work with either.
            const std::vector<int> one = {CWindowListDlg::IDC_ACTIVATE, CWindowListDlg::IDC_SAVE,
                                          CWindowListDlg::IDC_CLOSE_WINDOWS,
                                          CWindowListDlg::IDC_MINIMIZE};
            const std::vector<int> several = {
                CWindowListDlg::IDC_SAVE,      CWindowListDlg::IDC_CLOSE_WINDOWS,
                CWindowListDlg::IDC_CASCADE,   CWindowListDlg::IDC_TILE_HORZ,
                CWindowListDlg::IDC_TILE_VERT, CWindowListDlg::IDC_MINIMIZE};
            // Nothing has been selected by the test yet, so this also checks that the buttons
            // match the selection the dialog starts with.
            EXPECT_EQ(EnabledButtons(dialog), one);
            EXPECT_EQ(EnabledMenuItems(dialog), one);
            Select(dialog, {0, 2});
            EXPECT_EQ(EnabledButtons(dialog), several);
            EXPECT_EQ(EnabledMenuItems(dialog), several);
            Select(dialog, {});
            EXPECT_TRUE(EnabledButtons(dialog).empty());
            EXPECT_TRUE(EnabledMenuItems(dialog).empty());

            // Ctrl+A selects every row.
            list->setFocus();
            // The selection was emptied just above, so the three rows counted afterwards can come
            // only from this key.
            QKeyEvent ctrlA(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
            QApplication::sendEvent(list, &ctrlA);
            EXPECT_EQ(list->GetSelectedCount(), 3);
            EXPECT_EQ(EnabledButtons(dialog), several);

            // A column's heading sorts by it, descending first, then ascending.
            for (const bool descending : {true, false})
            {
                SCOPED_TRACE(descending ? "descending" : "ascending");
                // Each call turns the direction round, so the loop's order, descending and then
                // ascending, is part of what is tested.
                dialog.OnColumnClick(0);
                QStringList shown;
                for (int i = 0; i < list->GetItemCount(); ++i)
                    shown << list->GetItemText(i, 0);
                QStringList sorted = shown;
                // Sorts a copy of the shown texts and compares, which checks their order alone.
                // The state prefix takes part: descending, "[Executing...]" comes above
                // "[Canceling...]".
                std::sort(sorted.begin(), sorted.end(),
                          [descending](const QString& a, const QString& b)
                          {
                              const int order = QString::compare(a, b, Qt::CaseInsensitive);
                              return descending ? order > 0 : order < 0;
                          });
                EXPECT_EQ(shown, sorted);
                // Were the texts equal, any order would pass as sorted; this makes sure the
                // comparison meant something.
                EXPECT_NE(shown.first(), shown.last());
            }
        });
}

TEST_F(WindowListDlgTest, CloseWindowsStopsAtARefusalAndClosingTheLastEndsTheDialog)
{
    const std::vector<CChildFrame*> w = OpenWindows(3);
    ASSERT_EQ(w.size(), 3U);
    WithDialog(
        [&](CWindowListDlg& dialog)
        {
            CListCtrl* list = dialog.GetList();
            ASSERT_EQ(list->GetItemCount(), 3);
            // Taken before anything closes, because the rows shift as windows go.
            CChildFrame* top = RowWindow(dialog, 0);
            CChildFrame* middle = RowWindow(dialog, 1);
            CChildFrame* bottom = RowWindow(dialog, 2);
            // The dialog closes from the last row upwards: bottom goes without a question, middle
            // asks and is refused, and top is not reached. Hence one message and two windows left.
            middle->GetActiveDocument()->SetModifiedFlag(TRUE);
            answers = {IDCANCEL};
            Select(dialog, {0, 1, 2});
            dialog.GetButton(CWindowListDlg::IDC_CLOSE_WINDOWS)->click();
            SettleEvents();
            ASSERT_EQ(messages.size(), 1U);
            EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Save changes")));
            const std::set<CChildFrame*> left(frame->m_queryWindows.begin(),
                                              frame->m_queryWindows.end());
            EXPECT_EQ(left, (std::set<CChildFrame*>{top, middle}));
            // The window is closed by now, so the pointer serves only as a value to look up and
            // must not be dereferenced.
            EXPECT_FALSE(bottom && left.count(bottom));
            EXPECT_EQ(list->GetItemCount(), 2);
            EXPECT_EQ(dialog.result(), 0) << "the dialog stays open";

            // Without this the middle window would ask again, and with no answer queued the box
            // would be cancelled and the closing would stop.
            middle->GetActiveDocument()->SetModifiedFlag(FALSE);
            Select(dialog, {0, 1});
            dialog.GetButton(CWindowListDlg::IDC_CLOSE_WINDOWS)->click();
            SettleEvents();
            EXPECT_TRUE(frame->m_queryWindows.empty());
            EXPECT_EQ(list->GetItemCount(), 0);
            EXPECT_EQ(dialog.result(), IDOK) << "no window left: the dialog ends";
        });
}

TEST_F(WindowListDlgTest, ArrangingActsOnTheSelectedWindowsAndActivateEndsTheDialog)
{
    const std::vector<CChildFrame*> w = OpenWindows(3);
    ASSERT_EQ(w.size(), 3U);
    WithDialog(
        [&](CWindowListDlg& dialog)
        {
            // The numbers in selected are rows of the dialog, not indexes into w.
            const struct
            {
                const char* name;
                int button;
                std::vector<int> selected;
            } cases[] = {
                {"Cascade", CWindowListDlg::IDC_CASCADE, {1, 2}},
                {"Tile Horizontally", CWindowListDlg::IDC_TILE_HORZ, {0, 2}},
                {"Tile Vertically", CWindowListDlg::IDC_TILE_VERT, {0, 1, 2}},
                {"Minimize", CWindowListDlg::IDC_MINIMIZE, {0, 2}},
            };
            for (const auto& c : cases)
            {
                SCOPED_TRACE(c.name);
                // Each case leaves some windows minimised, so every round starts by restoring
                // them; otherwise the next check would see the previous case's result.
                for (CChildFrame* window : w)
                    window->GetMDISubWindow()->showNormal();
                SettleEvents();
                Select(dialog, c.selected);
                ASSERT_TRUE(dialog.GetButton(c.button)->isEnabled());
                dialog.GetButton(c.button)->click();
                SettleEvents();
                const bool bMinimize = c.button == CWindowListDlg::IDC_MINIMIZE;
                for (int row = 0; row < 3; ++row)
                {
                    const bool bSelected = std::count(c.selected.begin(), c.selected.end(), row);
                    // Arranging minimises the windows that were not selected, and Minimize does
                    // the reverse. Cascade with {1, 2} leaves row 0 iconic; Minimize with {0, 2}
                    // leaves only row 1 shown.
                    EXPECT_EQ(RowWindow(dialog, row)->IsIconic() != FALSE,
                              bMinimize ? bSelected : !bSelected)
                        << row;
                }
                // Rows 0 and 2 below are the ones this case selects in the table; change both
                // together.
                if (c.button == CWindowListDlg::IDC_TILE_HORZ)
                {
                    // The two shown windows share the width, one above the other.
                    const QRect a = RowWindow(dialog, 0)->GetMDISubWindow()->geometry();
                    const QRect b = RowWindow(dialog, 2)->GetMDISubWindow()->geometry();
                    EXPECT_EQ(a.width(), frame->m_wndMDIClient->viewport()->width());
                    EXPECT_EQ(b.width(), a.width());
                    EXPECT_NE(a.top(), b.top());
                }
                EXPECT_EQ(dialog.result(), 0) << "the dialog stays open";
            }

            // Activate restores the row's minimised window, makes it active
            // and ends the dialog.
            CChildFrame* chosen = RowWindow(dialog, 2);
            // Relies on the last case in the table, Minimize with row 2 selected. Reordering the
            // cases or changing that selection would break this start.
            ASSERT_TRUE(chosen->IsIconic());
            Select(dialog, {2});
            dialog.GetButton(CWindowListDlg::IDC_ACTIVATE)->click();
            SettleEvents();
            EXPECT_EQ(frame->GetActiveFrame(), chosen);
            EXPECT_FALSE(chosen->IsIconic());
            EXPECT_EQ(dialog.result(), IDOK);
        });
}

TEST_F(WindowListDlgTest, SaveWritesTheSelectedWindowsFileAndKeepsItsRow)
{
    const QString folder = testsupport::MakeTempFolder(QStringLiteral("windowlist"));
    const QString path = folder + QStringLiteral("/query.sql");
    {
        // The inner scope closes the file, so its content is on disk before the window is created
        // from it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("SELECT 1\n");
    }
    // Gives the dialog a second row, so that saving has to pick the selected window.
    CChildFrame* other = OpenDisconnectedWindow();
    CChildFrame* window = frame->CreateQueryWindow(QString(), path, QString(), TRUE);
    SettleEvents();
    ASSERT_TRUE(other && window);
    // Differs from what the file holds, so reading it back at the end proves that it was written.
    WindowStateOf(*window).m_pQryView->setPlainText(QStringLiteral("SELECT 2\n"));
    window->GetActiveDocument()->SetModifiedFlag(TRUE);
    WithDialog(
        [&](CWindowListDlg& dialog)
        {
            const int row = RowOf(dialog, window);
            ASSERT_GE(row, 0);
            Select(dialog, {row});
            dialog.GetButton(CWindowListDlg::IDC_SAVE)->click();
            SettleEvents();
            EXPECT_FALSE(window->GetActiveDocument()->IsModified());
            // The same index still leads to the same window: saving neither removed nor moved the
            // row.
            EXPECT_EQ(RowWindow(dialog, row), window);
            EXPECT_EQ(dialog.GetList()->GetItemState(row, LVIS_SELECTED),
                      static_cast<unsigned>(LVIS_SELECTED));
            EXPECT_EQ(dialog.result(), 0) << "the dialog stays open";
        });
    EXPECT_TRUE(messages.empty()) << "a file with a path is saved without asking";
    // Read afresh from disk, and trimmed so that the line ending does not decide the result.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()).trimmed(), QStringLiteral("SELECT 2"));
}

TEST_F(WindowListDlgTest, ColumnsTakeTheirShareOfTheListAsItIsShown)
{
    const std::vector<CChildFrame*> w = OpenWindows(1);
    ASSERT_EQ(w.size(), 1U);
    WithDialog(
        [&](CWindowListDlg& dialog)
        {
            // Shown as the dialog shows itself, laid out at its own size.
            dialog.show();
            QApplication::processEvents();
            const CListCtrl* list = dialog.GetList();
            const int width = list->viewport()->width();
            // A list not yet laid out could be so narrow that the shares below would agree by
            // chance, at width 0 for instance.
            EXPECT_GT(width, 200);
            // Multiplied before dividing, as 6 / 10 alone is 0 in integers. Both shares round
            // down: a width of 333 gives 199 and 133, leaving one pixel over.
            EXPECT_EQ(list->GetColumnWidth(0), width * 6 / 10);
            EXPECT_EQ(list->GetColumnWidth(1), width * 4 / 10);
            dialog.hide();
        });
}
