// The Quick Windows commands of a query window: with many windows open the
// user brings forward all minimised windows, or the windows in one state
// (running, pending transaction, Find in Files results, disconnected,
// canceled, connected) with the others minimised. The arranging is the
// main frame's; each command is enabled while this window, or else any
// query window, is in its state.
#include "querywindow/ChildFrame.h"

#include "app/MainFrame.h"
#include "common/CommandIds.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/WaitCursor.h"

#include <functional>

namespace
{
// A state the windows are arranged by: the command, this window's own test
// and the selector of that state for the main frame (running, pending
// transaction, Find in Files, disconnected, canceled, connected).
struct QuickWindowsState
{
    UINT nID;
    std::function<bool(const CChildFrame&)> inState;
    int nSelector;
};
} // namespace

void CChildFrame::RegisterQuickWindowsHandlers()
{
    ON_COMMAND(ID_QUICK_WINDOWS,
               [this]
               {
                   if (!m_pMainFrame)
                       return;
                   CWaitCursor wait;
                   BOOL changed = FALSE;
                   m_pMainFrame->ShowMinimizedWindows(changed);
                   // Windows restored late are placed like the others.
                   if (changed)
                       m_pMainFrame->ShowMinimizedWindows(changed);
               });
    const QuickWindowsState states[] = {
        {ID_QUICK_WINDOWS_RUNNING, [](const CChildFrame& w) { return w.m_bRunning != 0; }, 0},
        {ID_PENDING_TRANSACTIONS, [](const CChildFrame& w) { return !!w.HasPendingTransaction(); },
         1},
        {ID_QUICK_WINDOWS_FIND_IN_FILES,
         [](const CChildFrame& w) { return !!w.IsFindInFilesWindow(); }, 2},
        {ID_QUICK_WINDOWS_DISCONNECTED, [](const CChildFrame& w) { return w.m_bDisconnected != 0; },
         3},
        {ID_QUICK_WINDOWS_CANCELED, [](const CChildFrame& w) { return !!w.IsQueryCanceled(); }, 4},
        {ID_QUICK_WINDOWS_CONNECTED, [](const CChildFrame& w) { return w.m_bDisconnected == 0; },
         5},
    };
    for (const QuickWindowsState& state : states)
    {
        auto select = [nSelector = state.nSelector](int n)
        { return n == nSelector ? TRUE : FALSE; };
        ON_COMMAND(state.nID,
                   [this, select]
                   {
                       CWaitCursor wait;
                       ArrangeQueryWindows(m_pMainFrame, select(0), select(1), select(2), select(3),
                                           select(4), select(5), TRUE);
                   });
        // Pending Transactions shares the update handler of Commit All.
        if (state.nID == ID_PENDING_TRANSACTIONS)
            continue;
        ON_UPDATE_COMMAND_UI(
            state.nID,
            [this, select, inState = state.inState](CCmdUI* pCmdUI)
            {
                pCmdUI->Enable(inState(*this) ||
                               AnyQueryWindowInState(m_pMainFrame, select(0), select(1), select(2),
                                                     select(3), FALSE, select(4), select(5)));
            });
    }
}
