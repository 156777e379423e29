/*
 * Runs the application's message loop, its idle processing and its last-resort exception reports.
 * An event filter on the Qt application spots incoming work and starts a zero-interval timer,
 * which calls OnIdle with a rising count until it returns FALSE. Quitting goes through one flag
 * that Run, PumpMessage and the post-quit function share, so a request made before the loop starts
 * is still honoured. The first CWinApp constructed becomes the global one that the free functions
 * use.
 */
#include "platform/ui/WinApp.h"
#include "platform/ui/ForeignPasteGuard.h"

#include "platform/ui/Wnd.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEvent>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <stdexcept>

namespace
{
std::atomic<CWinApp*> g_pApp{nullptr};

// Needs a non-null exception, because rethrowing a null one is undefined; ProcessWndProcException
// checks that first. An empty what() or a type not derived from std::exception gives the general
// text.
QString ExceptionText(std::exception_ptr e)
{
    try
    {
        std::rethrow_exception(std::move(e));
    }
    catch (const std::exception& ex)
    {
        if (ex.what() && *ex.what())
            return QString::fromUtf8(ex.what());
    }
    catch (...)
    {
    }
    return QStringLiteral("An unknown error has occurred.");
}

UINT MessageOfEvent(const QEvent* event)
{
    if (!event)
        return WM_NULL;
    switch (event->type())
    {
    case QEvent::Paint:
    case QEvent::UpdateRequest:
        return WM_PAINT;
    case QEvent::Close:
        return WM_CLOSE;
    case QEvent::Timer:
        return WM_TIMER;
    default:
        return WM_NULL;
    }
}
} // namespace

namespace ui::detail
{
// Watches the UI thread's events to drive idle processing, and notes the
// end of the message loop.
class AppHooks : public QObject
{
public:
    explicit AppHooks(CWinApp& app) : m_app(app)
    {
        m_timer.setSingleShot(true);
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { RunIdle(); });
        // A filter on the application object sees events before their receivers do, for objects of
        // the UI thread.
        QCoreApplication::instance()->installEventFilter(this);
    }

    // Idle processing starts again from count 0 once the queue is empty. A
    // zero-interval timer fires only when no other event is waiting.
    void Kick()
    {
        m_lCount = 0;
        if (!m_timer.isActive())
            m_timer.start();
    }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (IsInput(receiver, event))
            Kick();
        // False lets the event go on to its receiver; the filter only watches.
        return false;
    }

private:
    // Events that are work arriving from outside the idle machinery: window
    // system input, posted messages and queued calls, and the program's
    // timers. Paints, layout and the idle timer itself are not.
    bool IsInput(QObject* receiver, QEvent* event) const
    {
        switch (event->type())
        {
        case QEvent::Timer:
            // The idle timer must not count as input: its own tick would reset the count to 0,
            // OnIdle(0) would ask for more, and idling would never end.
            return receiver != &m_timer && qobject_cast<QTimer*>(receiver) != nullptr;
        case QEvent::Paint:
        case QEvent::UpdateRequest:
        case QEvent::UpdateLater:
        case QEvent::DeferredDelete:
            return false;
        case QEvent::MetaCall:
            return true;
        default:
            return event->spontaneous() || event->type() >= QEvent::User;
        }
    }

    void RunIdle()
    {
        if (QApplication::activeModalWidget())
            return; // the dialog's closing is input and starts idle again
        BOOL bMore = FALSE;
        try
        {
            // With the base OnIdle, count 0 runs the updates and returns TRUE, the timer starts
            // again, and count 1 returns FALSE, which stops it until the next Kick.
            bMore = m_app.OnIdle(m_lCount++);
        }
        catch (...)
        {
            // An exception ends this idle round and must not escape into Qt's event dispatch.
            bMore = FALSE;
        }
        if (bMore)
            m_timer.start();
    }

    CWinApp& m_app;
    QTimer m_timer;
    LONG m_lCount = 0;
};
} // namespace ui::detail

CWinApp::CWinApp(const QString& appName)
    : m_pszAppName(appName.isEmpty() ? QCoreApplication::applicationName() : appName)
{
    // Checked before the hooks are made, because their constructor uses the instance without
    // testing it.
    if (!QCoreApplication::instance())
        throw std::logic_error("the application object needs the QApplication first");
    m_hooks = std::make_unique<ui::detail::AppHooks>(*this);
    m_pasteGuard = std::make_unique<ui::CForeignPasteGuard>();
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, m_hooks.get(),
                     [this] { m_bQuitRequested = TRUE; });
    CWinApp* expected = nullptr;
    // Takes the global slot only when it is empty, so a second object leaves the first one in
    // place; the destructor likewise clears the slot only if it holds this object.
    g_pApp.compare_exchange_strong(expected, this);
}

CWinApp::~CWinApp()
{
    CWinApp* expected = this;
    g_pApp.compare_exchange_strong(expected, nullptr);
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

int CWinApp::ExitInstance()
{
    return m_nExitCode;
}

int CWinApp::Run()
{
    // A quit requested during InitInstance skips the loop, and the exit code stored with it is
    // what ExitInstance returns.
    if (!m_bQuitRequested)
    {
        m_hooks->Kick();
        m_nExitCode = QCoreApplication::exec();
        m_bQuitRequested = TRUE;
    }
    return ExitInstance();
}

BOOL CWinApp::PumpMessage()
{
    m_bLastPumpDispatched = FALSE;
    if (m_bQuitRequested)
        return FALSE;
    // Without a wait flag processEvents returns at once when nothing is pending; its result tells
    // PumpMessagesUntilIdle whether to go round again.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        m_bLastPumpDispatched = dispatcher->processEvents(QEventLoop::AllEvents) ? TRUE : FALSE;
    return m_bQuitRequested ? FALSE : TRUE;
}

BOOL CWinApp::OnIdle(LONG lCount)
{
    if (lCount <= 0)
    {
        RunIdleUpdates();
        return TRUE;
    }
    return FALSE;
}

LRESULT CWinApp::ProcessWndProcException(std::exception_ptr e, const MSG* pMsg)
{
    if (!e || !pMsg)
        return 0;
    // -1 from WM_CREATE reports that creation failed, so no message box is shown for it.
    if (pMsg->message == WM_CREATE)
        return -1;
    // Stays silent, as a message box raised while painting can cause more painting and so more
    // boxes.
    if (pMsg->message == WM_PAINT)
        return 0;
    AfxMessageBox(ExceptionText(e), MB_ICONEXCLAMATION);
    return pMsg->message == WM_COMMAND ? TRUE : 0;
}

int CWinApp::DoMessageBox(const QString& prompt, UINT nType, UINT)
{
    return MessageBox(AfxGetSafeOwner(), prompt, m_pszAppName, nType);
}

BOOL CWinApp::PumpMessagesUntilIdle()
{
    do
    {
        if (!PumpMessage())
            return FALSE;
    } while (m_bLastPumpDispatched);
    // Runs the idle rounds directly instead of waiting for the timer.
    for (LONG lCount = 0; OnIdle(lCount); ++lCount)
    {
    }
    return TRUE;
}

void CWinApp::AddIdleUpdate(QObject* owner, std::function<void()> update)
{
    m_idleUpdates.push_back({owner, std::move(update)});
}

void CWinApp::SetQuitRequested(int nExitCode)
{
    // The first request's exit code wins: a request with 3 followed by one with 0 keeps 3.
    if (!m_bQuitRequested)
        m_nExitCode = nExitCode;
    m_bQuitRequested = TRUE;
}

void CWinApp::RunIdleUpdates()
{
    std::erase_if(m_idleUpdates, [](const IdleUpdate& entry) { return entry.owner.isNull(); });
    // An update may register another, so the list is copied first.
    const std::vector<IdleUpdate> updates = m_idleUpdates;
    // The owner is tested again because an earlier update in this pass may have deleted it.
    // Updates registered during the pass run from the next one.
    for (const IdleUpdate& entry : updates)
        if (!entry.owner.isNull())
            entry.update();
}

CWinApp* AfxGetApp()
{
    return g_pApp.load();
}

int AfxMessageBox(const QString& text, UINT nType, UINT nIDHelp)
{
    if (CWinApp* app = AfxGetApp())
        return app->DoMessageBox(text, nType, nIDHelp);
    return MessageBox(AfxGetSafeOwner(), text, QCoreApplication::applicationName(), nType);
}

void AfxPostQuitMessage(int nExitCode)
{
    if (CWinApp* app = AfxGetApp())
        app->SetQuitRequested(nExitCode);
    // Outside any event loop, exit() would make the next loop (the main
    // loop or a dialog's) end at once; Run sees the request instead.
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(nExitCode);
}

int AfxWinMain(CWinApp& app)
{
    BOOL bStarted = FALSE;
    try
    {
        bStarted = app.InitInstance();
    }
    catch (...)
    {
        bStarted = FALSE;
    }
    if (!bStarted)
    {
        if (app.m_pMainWnd)
        {
            app.m_pMainWnd->DestroyWindow();
            app.m_pMainWnd = nullptr;
            // No event loop will run after a failed start, so deletions put off with deleteLater
            // are carried out here.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        return app.ExitInstance();
    }
    return app.Run();
}

LRESULT AfxProcessWndProcException(std::exception_ptr e, const MSG& msg)
{
    if (CWinApp* app = AfxGetApp())
    {
        try
        {
            return app->ProcessWndProcException(std::move(e), &msg);
        }
        catch (...)
        {
        }
    }
    // Reached when there is no application object or its handler threw; creation still reports
    // failure.
    return msg.message == WM_CREATE ? -1 : 0;
}

// Call it from inside a catch block: elsewhere current_exception() is null, and the base handler
// then returns 0 without a report.
void AfxReportEventException(QObject* receiver, QEvent* event)
{
    MSG msg;
    msg.hwnd = receiver;
    msg.message = MessageOfEvent(event);
    AfxProcessWndProcException(std::current_exception(), msg);
}
