// The Quick Windows commands of a query window: with many windows open the
// user brings forward all minimised windows, or the windows in one state
// (running, pending transaction, Find in Files results, disconnected,
// canceled, connected) with the others minimised. The arranging is the
// program's; each command is enabled while this window, or else any
// query window, is in its state.
#include "querywindow/ChildFrame.h"

#include "common/CommandIds.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/WaitCursor.h"
#include "querywindow/ProgramHost.h"

#include <functional>

namespace
{
// A state the windows are arranged by: the command, this window's own test
// and that state as the program selects it.
struct QuickWindowsState
{
    UINT nID;
    std::function<bool(const CChildFrame&)> inState;
    QueryWindowStates selected;
};
} // namespace

void CChildFrame::RegisterQuickWindowsHandlers()
{
    ON_COMMAND(ID_QUICK_WINDOWS,
               [this]
               {
                   if (!m_pProgramHost)
                       return;
                   CWaitCursor wait;
                   BOOL changed = FALSE;
                   m_pProgramHost->ShowMinimizedWindows(changed);
                   // Windows restored late are placed like the others.
                   if (changed)
                       m_pProgramHost->ShowMinimizedWindows(changed);
               });
    const QuickWindowsState states[] = {
        {ID_QUICK_WINDOWS_RUNNING,
         [](const CChildFrame& w) { return w.m_bRunning != 0; },
         {.bRunning = true}},
        {ID_PENDING_TRANSACTIONS,
         [](const CChildFrame& w) { return !!w.HasPendingTransaction(); },
         {.bPendingTransaction = true}},
        {ID_QUICK_WINDOWS_FIND_IN_FILES,
         [](const CChildFrame& w) { return !!w.IsFindInFilesWindow(); },
         {.bFindInFiles = true}},
        {ID_QUICK_WINDOWS_DISCONNECTED,
         [](const CChildFrame& w) { return w.m_bDisconnected != 0; },
         {.bDisconnected = true}},
        {ID_QUICK_WINDOWS_CANCELED,
         [](const CChildFrame& w) { return !!w.IsQueryCanceled(); },
         {.bCanceled = true}},
        {ID_QUICK_WINDOWS_CONNECTED,
         [](const CChildFrame& w) { return w.m_bDisconnected == 0; },
         {.bConnected = true}},
    };
    for (const QuickWindowsState& state : states)
    {
        ON_COMMAND(state.nID,
                   [this, selected = state.selected]
                   {
                       CWaitCursor wait;
                       if (m_pProgramHost)
                           m_pProgramHost->ArrangeQueryWindows(selected);
                   });
        // Pending Transactions shares the update handler of Commit All.
        if (state.nID == ID_PENDING_TRANSACTIONS)
            continue;
        ON_UPDATE_COMMAND_UI(
            state.nID,
            [this, selected = state.selected, inState = state.inState](CCmdUI* pCmdUI)
            {
                pCmdUI->Enable(inState(*this) ||
                               (m_pProgramHost && m_pProgramHost->AnyQueryWindowInState(selected)));
            });
    }
}
