// The Window menu's commands over all query windows: Close All with its
// refusals and questions, Next and Previous, Cascade, the two tilings,
// Arrange Icons and the Window List dialog; and the program's own close of
// every window. User-interface thread only; every walk goes over a copy of
// the window list, since a question shown by a window lets other work
// change the list meanwhile.
#include "app/MainFrame.h"

#include "app/MainApp.h"
#include "app/WindowListDlg.h"
#include "common/CommandIds.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/MDIChildWnd.h"
#include "platform/ui/MDITile.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WaitCursor.h"
#include "querywindow/ChildFrame.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <vector>

namespace
{
const QString kRunningQuestion = QStringLiteral(
    "The requested operation cannot be completed while a query batch is running and/or a Find in "
    "Files operation is in progress. Do you want to cancel all running query batches and/or the "
    "Find in Files operation?");
const QString kCancelInProgress =
    QStringLiteral("The requested operation cannot be completed while an attempt to cancel a "
                   "query batch is in progress.");
const QString kUnknownError = QStringLiteral("An unknown error has occurred.");
// The longest exception text the Window List's failure message shows.
constexpr int kMaxErrorChars = 520;

CChildFrame* ActiveWindow(CMainFrame& frame)
{
    return dynamic_cast<CChildFrame*>(frame.GetActiveFrame());
}

// The active window; when it has just closed, the most recently active
// window still open, made the active one as the window area does once the
// closed one has gone. Null when no window is left.
CChildFrame* ActiveOpenWindow(CMainFrame& frame)
{
    CChildFrame* active = ActiveWindow(frame);
    if (!active || !active->IsDestroyed() || !frame.m_wndMDIClient)
        return active;
    const QList<QMdiSubWindow*> history =
        frame.m_wndMDIClient->subWindowList(QMdiArea::ActivationHistoryOrder);
    for (auto it = history.rbegin(); it != history.rend(); ++it)
    {
        auto* window = dynamic_cast<CChildFrame*>((*it)->widget());
        if (window && !window->IsDestroyed())
        {
            window->MDIActivate();
            return window;
        }
    }
    return nullptr;
}

void RestoreActiveFocus(CMainFrame& frame)
{
    if (CChildFrame* active = ActiveWindow(frame))
        active->RestoreFocus();
}

void SetMainPane(CMainFrame& frame, const QString& text)
{
    COVStatusBar::SetPaneText(frame.m_wndStatusBar, 0, text);
}

bool IsCancelInProgress(const CChildFrame& window)
{
    return window.IsRunning() && !window.IsFindInFilesRun() && window.IsCancelPending();
}

bool IsRunGoingOn(const CChildFrame& window)
{
    return (window.IsRunning() && !window.IsCancelPending()) ||
           (window.IsFindInFilesRun() && !window.IsStopped());
}

// Arranges the windows of the MDI client area under a wait cursor and
// "Please wait...", then refreshes the active window's bars.
template <typename Arrange>
void ArrangeWindows(CMainFrame& frame, Arrange arrange, bool bUpdateBars)
{
    CWaitCursor wait;
    SetMainPane(frame, QStringLiteral("Please wait..."));
    try
    {
        if (frame.m_wndMDIClient)
            arrange(frame.m_wndMDIClient);
        if (CChildFrame* active = ActiveWindow(frame); active && bUpdateBars)
            active->UpdateBars();
    }
    catch (...)
    {
        // The windows keep whatever places they have got so far.
    }
    SetMainPane(frame, QString());
}
} // namespace

void RestoreAndCascadeQueryWindows(CMainFrame* mainFrame)
{
    if (!mainFrame)
        return;
    BOOL changed = FALSE;
    mainFrame->ShowMinimizedWindows(changed);
    // Windows restored late are placed like the others.
    if (changed)
        mainFrame->ShowMinimizedWindows(changed);
}

void CMainFrame::RegisterWindowCommands()
{
    ON_COMMAND(res::ID_CLOSE_ALL, [this] { OnCloseAll(); });
    ON_COMMAND(res::ID_WINDOW_NEXT, [this] { OnWindowNext(); });
    ON_COMMAND(res::ID_WINDOW_PREVIOUS, [this] { OnWindowPrevious(); });
    ON_COMMAND(res::ID_WINDOW_CASCADE, [this] { OnWindowCascade(); });
    ON_COMMAND(res::ID_WINDOW_TILE_HORZ, [this] { OnWindowTileHorz(); });
    ON_COMMAND(res::ID_WINDOW_TILE_VERT, [this] { OnWindowTileVert(); });
    ON_COMMAND(res::ID_WINDOW_ARRANGE, [this] { OnWindowArrange(); });
    ON_COMMAND(res::ID_WINDOW_LIST, [this] { ShowWindowList(); });
    for (const int nID : {res::ID_WINDOW_NEXT, res::ID_WINDOW_PREVIOUS})
        ON_UPDATE_COMMAND_UI(static_cast<UINT>(nID),
                             [this](CCmdUI* pCmdUI) { pCmdUI->Enable(m_queryWindows.size() > 1); });
    // Icons is offered as the other arrangements are: with nothing
    // minimised it leaves every window where it is.
    for (const int nID : {res::ID_WINDOW_ARRANGE, res::ID_WINDOW_CASCADE, res::ID_WINDOW_TILE_HORZ,
                          res::ID_WINDOW_TILE_VERT})
        ON_UPDATE_COMMAND_UI(static_cast<UINT>(nID),
                             [this](CCmdUI* pCmdUI) { pCmdUI->Enable(!m_queryWindows.empty()); });
}

BOOL CMainFrame::FindBusyWindow(int nKind, BOOL bActivate)
{
    try
    {
        for (CChildFrame* window : std::list<CChildFrame*>(m_queryWindows))
        {
            if (!window || !(nKind == 0 ? IsCancelInProgress(*window) : IsRunGoingOn(*window)))
                continue;
            if (bActivate)
                ActivateLikeActive(window);
            return TRUE;
        }
    }
    catch (...)
    {
        // A window that cannot be looked at counts as not busy.
    }
    return FALSE;
}

void CMainFrame::CancelAllRuns()
{
    try
    {
        for (CChildFrame* window : std::list<CChildFrame*>(m_queryWindows))
        {
            if (!window)
                continue;
            // A search runs as the window's run too, and only its own stop ends it.
            if (window->IsFindInFilesRun())
                window->OnStopFindInFiles();
            else if (window->IsRunning())
                window->CancelQuery();
        }
    }
    catch (...)
    {
        // The runs not reached go on; Close All leaves their windows open.
    }
}

void CMainFrame::ActivateLikeActive(CChildFrame* window)
{
    if (!window)
        return;
    const CChildFrame* active = ActiveWindow(*this);
    ShowWindowOnTop(window, active && active->IsZoomed());
    window->MDIActivate();
}

BOOL CMainFrame::CloseActiveWindows(BOOL bAll)
{
    // Busy windows are left to the walk over the list, which passes them.
    if (bAll && (FindBusyWindow(0, FALSE) || FindBusyWindow(1, FALSE)))
        return TRUE;
    CChildFrame* window = ActiveOpenWindow(*this);
    while (window)
    {
        // The title names the window whose save question may come next,
        // not the one just closed: no idle turn comes between the two.
        OnUpdateFrameTitle(TRUE);
        if (bAll || window->IsIdleForClose())
            window->SendMessage(WM_CLOSE);
        UpdateCountsPane();
        CChildFrame* next = ActiveOpenWindow(*this);
        if (next == window)
            return FALSE;
        window = next;
    }
    return TRUE;
}

CChildFrame* CMainFrame::CloseIdleWindows()
{
    for (CChildFrame* window : std::list<CChildFrame*>(m_queryWindows))
    {
        if (!window || window->IsDestroyed() || !window->IsIdleForClose())
            continue;
        // The title names the window its save question is about, also
        // where that window is not the active one.
        m_pTitledWindow = window;
        OnUpdateFrameTitle(TRUE);
        window->SendMessage(WM_CLOSE);
        m_pTitledWindow = nullptr;
        OnUpdateFrameTitle(TRUE);
        if (!window->IsDestroyed())
            return window;
        UpdateCountsPane();
    }
    return nullptr;
}

void CMainFrame::OnCloseAll()
{
    CWaitCursor wait;
    try
    {
        const BOOL bCancelling = FindBusyWindow(0, FALSE);
        // The windows whose cancel was under way before this close: one
        // whose cancel ends (or is given up at its bound) while another
        // window's question is open closes with the rest. A run this close
        // cancels keeps its window, with the run's end to read.
        std::vector<QPointer<CChildFrame>> cancellingBefore;
        for (CChildFrame* window : m_queryWindows)
            if (window && !window->IsDestroyed() && IsCancelInProgress(*window))
                cancellingBefore.emplace_back(window);
        BOOL bPrompted = FALSE;
        const BOOL bCascade = m_queryWindows.size() > 1;
        if (FindBusyWindow(1, FALSE))
        {
            const CMainApp* app = GetMainApp();
            if (::AnyQueryWindowInState(this, TRUE, FALSE, FALSE, FALSE, FALSE, FALSE, FALSE) &&
                !(app && app->m_bFindInFilesRunning))
                ::ArrangeQueryWindows(this, TRUE, FALSE, FALSE, FALSE, FALSE, FALSE, bCascade);
            else
                FindBusyWindow(1, TRUE);
            const int answer = AfxMessageBox(kRunningQuestion, MB_YESNOCANCEL | MB_ICONQUESTION);
            if (answer != IDYES && answer != IDNO)
            {
                RestoreActiveFocus(*this);
                return;
            }
            if (answer == IDYES)
                CancelAllRuns();
            bPrompted = TRUE;
        }

        // One answer for every window's pending work, carried out at once.
        if (::AnyQueryWindowInState(this, FALSE, TRUE, FALSE, FALSE, FALSE, FALSE, FALSE))
        {
            ::ArrangeQueryWindows(this, FALSE, TRUE, FALSE, FALSE, FALSE, FALSE, bCascade);
            const int answer = AfxMessageBox(m_strCommitPrompt, MB_YESNOCANCEL | MB_ICONQUESTION);
            if (answer != IDYES && answer != IDNO)
            {
                RestoreActiveFocus(*this);
                return;
            }
            EndAllTransactions(answer == IDYES);
        }

        // The active window first, then the one after it: a window that
        // refuses ends Close All, and it and the windows not reached stay.
        if (CloseActiveWindows(TRUE) && !m_queryWindows.empty())
        {
            CChildFrame* refused = CloseIdleWindows();
            for (bool bClosed = true; !refused && bClosed;)
            {
                bClosed = false;
                for (const QPointer<CChildFrame>& window : cancellingBefore)
                {
                    if (!window || window->IsDestroyed() ||
                        std::find(m_queryWindows.begin(), m_queryWindows.end(), window.data()) ==
                            m_queryWindows.end() ||
                        !window->IsIdleForClose())
                        continue;
                    m_pTitledWindow = window.data();
                    OnUpdateFrameTitle(TRUE);
                    window->SendMessage(WM_CLOSE);
                    m_pTitledWindow = nullptr;
                    OnUpdateFrameTitle(TRUE);
                    if (window && !window->IsDestroyed())
                    {
                        refused = window.data();
                        break;
                    }
                    UpdateCountsPane();
                    bClosed = true;
                }
            }
            UpdateConnectionCount();
            if (!m_queryWindows.empty())
            {
                ActivateQueryWindow(refused ? refused : ActiveWindow(*this));
                if (::AnyQueryWindowInState(this, FALSE, FALSE, FALSE, FALSE, TRUE, FALSE, FALSE))
                    RestoreAndCascadeQueryWindows(this);
                // The program's own close (a signal) shows nothing and comes
                // again once the cancels have ended; a user's is refused,
                // and nothing of it is kept.
                if (!refused && m_bClosingForProgram && FindBusyWindow(0, FALSE))
                    CloseAgainAfterCancels();
                else if (!refused && bCancelling && FindBusyWindow(0, !bPrompted))
                {
                    if (!bPrompted)
                        AfxMessageBox(kCancelInProgress, MB_ICONINFORMATION);
                    CloseActiveWindows(FALSE);
                }
            }
        }
        UpdateConnectionCount();
    }
    catch (...)
    {
        // Windows not reached stay open and can be closed again.
    }
    RestoreActiveFocus(*this);
}

void CMainFrame::CloseAgainAfterCancels()
{
    if (m_cancelsWatch)
        return;
    auto* watch = new QTimer(this);
    m_cancelsWatch = watch;
    QObject::connect(watch, &QTimer::timeout, this,
                     [this, watch]
                     {
                         // A close under way asks its questions first; this
                         // one comes after it, if the program still runs.
                         if (m_bCloseUnderWay)
                             return;
                         for (const CChildFrame* window : m_queryWindows)
                             if (window && !window->IsDestroyed() && IsCancelInProgress(*window))
                                 return;
                         watch->stop();
                         watch->deleteLater();
                         // The cancel ended, answered or given up at its
                         // bound: the program's close is carried out now.
                         PostCloseOnce(this);
                     });
    watch->start(100);
}

void CMainFrame::OnWindowNext()
{
    if (!m_queryWindows.empty() && m_wndMDIClient)
        m_wndMDIClient->activateNextSubWindow();
}

void CMainFrame::OnWindowPrevious()
{
    if (!m_queryWindows.empty() && m_wndMDIClient)
        m_wndMDIClient->activatePreviousSubWindow();
}

void CMainFrame::OnWindowCascade()
{
    ArrangeWindows(
        *this, [](QMdiArea* area) { MDICascade(area); }, true);
}

void CMainFrame::OnWindowTileHorz()
{
    ArrangeWindows(
        *this, [](QMdiArea* area) { MDITile(area, true); }, true);
}

void CMainFrame::OnWindowTileVert()
{
    ArrangeWindows(
        *this, [](QMdiArea* area) { MDITile(area, false); }, true);
}

void CMainFrame::OnWindowArrange()
{
    ArrangeWindows(
        *this, [](QMdiArea* area) { MDIIconArrange(area); }, false);
}

void CMainFrame::ShowWindowList()
{
    CWaitCursor wait;
    try
    {
        CWindowListDlg dialog(this);
        dialog.DoModal();
        // Closing the dialog gives the activation back to the window it was
        // opened over; the one chosen by Activate is where the user goes
        // on, with the keys in the pane they left it in.
        CChildFrame* chosen = dialog.GetActivatedWindow();
        if (chosen &&
            std::find(m_queryWindows.begin(), m_queryWindows.end(), chosen) != m_queryWindows.end())
            ActivateQueryWindow(chosen);
    }
    catch (const std::exception& error)
    {
        const QString text = QString::fromLocal8Bit(error.what()).left(kMaxErrorChars);
        AfxMessageBox(text.isEmpty() ? kUnknownError : text, MB_ICONERROR);
    }
    catch (...)
    {
        AfxMessageBox(kUnknownError, MB_ICONERROR);
    }
}
