// Work on all query windows at once: the window states over the frame's
// window list, bringing the windows of one state forward, Commit All and
// Rollback All, Reconnect All and Disconnect All. User-interface thread
// only; every walk goes over a copy of the list, since message boxes shown
// by a window let other work change the list meanwhile.
#include "app/MainFrame.h"

#include "platform/ui/MDIChildWnd.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/OVStatusBar.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WinApp.h"
#include "querywindow/ChildFrame.h"

#include <QMdiSubWindow>

#include <algorithm>

namespace
{
// The window states, one selector each, in the order they are tested.
struct StateSelection
{
    BOOL bRunning = FALSE;
    BOOL bPendingTransaction = FALSE;
    BOOL bFindInFiles = FALSE;
    BOOL bDisconnected = FALSE;
    BOOL bIconic = FALSE;
    BOOL bCanceled = FALSE;
    BOOL bConnected = FALSE;
};

bool IsInSelectedState(const CChildFrame& window, const StateSelection& states)
{
    return (states.bRunning && window.IsBatchRunning()) ||
           (states.bPendingTransaction && window.HasPendingTransaction()) ||
           (states.bFindInFiles && window.IsFindInFilesWindow()) ||
           (states.bDisconnected && window.IsDisconnected()) ||
           (states.bIconic && window.IsIconic()) ||
           (states.bCanceled && window.IsQueryCanceled()) ||
           (states.bConnected && !window.IsDisconnected());
}

// Only the first selected state counts when windows are arranged.
StateSelection FirstSelectedOnly(StateSelection states)
{
    BOOL* selectors[] = {&states.bRunning,      &states.bPendingTransaction, &states.bFindInFiles,
                         &states.bDisconnected, &states.bCanceled,           &states.bConnected};
    bool bFound = false;
    for (BOOL* selector : selectors)
    {
        if (bFound)
            *selector = FALSE;
        else if (*selector)
            bFound = true;
    }
    states.bIconic = FALSE;
    return states;
}

CChildFrame* ActiveQueryWindow(CMainFrame& frame)
{
    return dynamic_cast<CChildFrame*>(frame.GetActiveFrame());
}

bool IsActiveMaximized(CMainFrame& frame)
{
    const QMdiSubWindow* active =
        frame.m_wndMDIClient ? frame.m_wndMDIClient->currentSubWindow() : nullptr;
    return active && active->isMaximized();
}

void RestoreActiveFocus(CMainFrame& frame)
{
    if (CChildFrame* active = ActiveQueryWindow(frame))
        active->RestoreFocus();
}

void SetMainPane(CMainFrame& frame, const QString& text)
{
    COVStatusBar::SetPaneText(frame.m_wndStatusBar, 0, text);
}

// Runs step on every window of the list that passes the filter, in order;
// answers the first window whose step failed, or null.
template <typename Filter, typename Step>
CChildFrame* FirstFailure(const std::list<CChildFrame*>& windows, Filter filter, Step step)
{
    for (CChildFrame* window : windows)
    {
        if (window && filter(*window) && !step(*window))
            return window;
    }
    return nullptr;
}
} // namespace

BOOL AnyQueryWindowInState(CMainFrame* mainFrame, BOOL bRunning, BOOL bPendingTransaction,
                           BOOL bFindInFiles, BOOL bDisconnected, BOOL bIconic, BOOL bCanceled,
                           BOOL bConnected)
{
    if (!mainFrame)
        return FALSE;
    const StateSelection states{bRunning, bPendingTransaction, bFindInFiles, bDisconnected,
                                bIconic,  bCanceled,           bConnected};
    try
    {
        for (const CChildFrame* window : mainFrame->m_queryWindows)
            if (window && IsInSelectedState(*window, states))
                return TRUE;
    }
    catch (...)
    {
        // A window that cannot be looked at ends the search unanswered.
    }
    return FALSE;
}

void ArrangeQueryWindows(CMainFrame* mainFrame, BOOL bRunning, BOOL bPendingTransaction,
                         BOOL bFindInFiles, BOOL bDisconnected, BOOL bCanceled, BOOL bConnected,
                         BOOL bCascade)
{
    if (!mainFrame)
        return;
    BOOL changed = FALSE;
    mainFrame->ArrangeWindowsByState(bRunning, bPendingTransaction, bFindInFiles, bDisconnected,
                                     bCanceled, bConnected, bCascade, changed);
    // Restoring a minimised window can resize the others; a second pass
    // settles the arrangement.
    if (changed)
        mainFrame->ArrangeWindowsByState(bRunning, bPendingTransaction, bFindInFiles, bDisconnected,
                                         bCanceled, bConnected, bCascade, changed);
}

void ShowWindowOnTop(CChildFrame* window, BOOL bMaximize)
{
    QMdiSubWindow* sub = window ? window->GetMDISubWindow() : nullptr;
    if (!sub)
        return;
    sub->raise();
    if (bMaximize)
        sub->showMaximized();
    else
        sub->showNormal();
    sub->raise();
}

void CMainFrame::ActivateQueryWindow(CChildFrame* window)
{
    if (!window)
        return;
    try
    {
        if (window->IsDestroyed())
            return;
        if (window->IsIconic())
            window->MDIRestore();
        ShowWindowOnTop(window, IsActiveMaximized(*this));
        window->MDIActivate();
        window->UpdateBars();
        window->RestoreFocus();
    }
    catch (...)
    {
        // Activation is a courtesy; the caller's work is done either way.
    }
}

void CMainFrame::ArrangeWindowsByState(BOOL bRunning, BOOL bPendingTransaction, BOOL bFindInFiles,
                                       BOOL bDisconnected, BOOL bCanceled, BOOL bConnected,
                                       BOOL bCascade, BOOL& changed)
{
    CWaitCursor wait;
    SetMainPane(*this, QStringLiteral("Please wait..."));
    const StateSelection states = FirstSelectedOnly(
        {bRunning, bPendingTransaction, bFindInFiles, bDisconnected, FALSE, bCanceled, bConnected});
    CChildFrame* const userWindow = ActiveQueryWindow(*this);
    CView* const userPane = userWindow ? userWindow->GetActiveView() : nullptr;
    try
    {
        // Under a maximised window the window area minimises nothing (each
        // window it makes active takes the maximised place): the windows go
        // back to their places first, as an arrangement leaves them. Qt
        // passes the focus on meanwhile; the user's pane keeps it.
        if (IsActiveMaximized(*this))
        {
            m_wndMDIClient->currentSubWindow()->showNormal();
            if (userPane && ActiveQueryWindow(*this) == userWindow)
                userWindow->SetActiveView(userPane);
        }
        CChildFrame* lastShown = nullptr;
        const std::list<CChildFrame*> windows = m_queryWindows;
        for (CChildFrame* window : windows)
        {
            if (!window)
                continue;
            if (IsInSelectedState(*window, states))
            {
                if (window->IsIconic())
                {
                    ShowWindowOnTop(window, FALSE);
                    changed = TRUE;
                }
                lastShown = window;
            }
            else if (!window->IsIconic())
            {
                if (QMdiSubWindow* sub = window->GetMDISubWindow())
                    sub->showMinimized();
            }
        }
        if (lastShown)
            lastShown->MDIActivate();
        if (bCascade && m_wndMDIClient)
            MDICascade(m_wndMDIClient);
    }
    catch (...)
    {
        // An arrangement half done still leaves every window usable.
    }
    RestoreActiveFocus(*this);
    SetMainPane(*this, QString());
}

void CMainFrame::EndAllTransactions(BOOL bCommit)
{
    CWaitCursor wait;
    SetMainPane(*this, QStringLiteral("Please wait..."));
    try
    {
        const std::list<CChildFrame*> windows = m_queryWindows;
        CChildFrame* failed = FirstFailure(
            windows, [](const CChildFrame& window) { return window.HasPendingTransaction(); },
            [bCommit](CChildFrame& window) { return window.EndAndBeginTransaction(bCommit); });
        ActivateQueryWindow(failed);
    }
    catch (...)
    {
        // The windows already done keep their new transactions.
    }
    RestoreActiveFocus(*this);
    SetMainPane(*this, QString());
}

void CMainFrame::ReconnectOrDisconnectAll(BOOL bReconnect)
{
    CWaitCursor wait;
    // The commit question arranges the windows and each window's reconnect
    // makes it the active one: the window the user was in comes back at the
    // end, unless one failed.
    CChildFrame* const userWindow = ActiveQueryWindow(*this);
    try
    {
        SetMainPane(*this, bReconnect ? QStringLiteral("Reconnecting...")
                                      : QStringLiteral("Disconnecting..."));
        if (::AnyQueryWindowInState(this, FALSE, TRUE, FALSE, FALSE, FALSE, FALSE, FALSE))
        {
            ::ArrangeQueryWindows(this, FALSE, TRUE, FALSE, FALSE, FALSE, FALSE,
                                  m_queryWindows.size() > 1);
            const int answer = AfxMessageBox(m_strCommitPrompt, MB_YESNOCANCEL | MB_ICONQUESTION);
            if (answer == IDCANCEL)
            {
                SetMainPane(*this, QString());
                return;
            }
            EndAllTransactions(answer == IDYES);
        }

        const std::list<CChildFrame*> windows = m_queryWindows;
        CChildFrame* failed = nullptr;
        if (!bReconnect)
        {
            failed = FirstFailure(
                windows,
                [](const CChildFrame& window)
                { return !window.IsDisconnected() && window.IsConnectedAndIdle(); },
                [](CChildFrame& window) { return window.Disconnect(TRUE); });
        }
        else
        {
            const auto reconnect = [](CChildFrame& window)
            { return window.Reconnect(FALSE, FALSE, FALSE); };
            // Windows that know their connection go first, so the ones whose
            // provider must ask are left for last.
            failed = FirstFailure(
                windows,
                [](const CChildFrame& window)
                { return !window.IsBatchRunning() && !window.GetConnectionString().isEmpty(); },
                reconnect);
            if (!failed)
                failed = FirstFailure(
                    windows,
                    [](const CChildFrame& window)
                    { return !window.IsBatchRunning() && window.GetConnectionString().isEmpty(); },
                    reconnect);
        }
        const bool bUserWindowOpen = std::find(m_queryWindows.begin(), m_queryWindows.end(),
                                               userWindow) != m_queryWindows.end();
        ActivateQueryWindow(failed ? failed : bUserWindowOpen ? userWindow : nullptr);
    }
    catch (...)
    {
        // Windows already done stay so; the others keep their state.
    }
    RestoreActiveFocus(*this);
    SetMainPane(*this, QString());
}

void CMainFrame::ShowMinimizedWindows(BOOL& changed)
{
    CWaitCursor wait;
    SetMainPane(*this, QStringLiteral("Please wait..."));
    changed = FALSE;
    try
    {
        CChildFrame* active = dynamic_cast<CChildFrame*>(GetActiveFrame());
        const bool bMaximized = IsActiveMaximized(*this);
        const std::list<CChildFrame*> windows = m_queryWindows;
        for (CChildFrame* window : windows)
        {
            if (window && window->IsIconic())
            {
                ShowWindowOnTop(window, bMaximized);
                changed = TRUE;
            }
        }
        ShowWindowOnTop(active, bMaximized);
        ActivateQueryWindow(active);
        if (m_wndMDIClient)
            MDICascade(m_wndMDIClient);
    }
    catch (...)
    {
        // Windows shown so far stay shown.
    }
    RestoreActiveFocus(*this);
    SetMainPane(*this, QString());
}
