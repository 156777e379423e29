// The main frame's part in query windows: the document template that makes
// them, creating and connecting a window, what follows a connect, the window
// list's connection count, and the pending-connection state.
#include "app/MainFrame.h"

#include "app/MainApp.h"
#include "common/ConnectionStrings.h"
#include "editor/OrvaneDoc.h"
#include "editor/QryView.h"
#include "platform/registry/Profile.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/WaitCursor.h"
#include "querywindow/ChildFrame.h"
#include "querywindow/ConnectionCaption.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>

#include <optional>

namespace
{
const QString kCloseSomeWindows = QStringLiteral("Please close some windows and then try again.");

// Runs at the end of every attempt to create a window, whatever its outcome.
class CreationEpilogue
{
public:
    explicit CreationEpilogue(CMainFrame* frame) : m_frame(frame) {}
    ~CreationEpilogue()
    {
        try
        {
            m_frame->ResetPendingConnection();
            COVStatusBar::SetPaneText(m_frame->m_wndStatusBar, 0, QString());
        }
        catch (...)
        {
        }
    }
    CreationEpilogue(const CreationEpilogue&) = delete;
    CreationEpilogue& operator=(const CreationEpilogue&) = delete;

private:
    CMainFrame* m_frame;
};

// The untitled windows of the whole run are numbered from 1.
int NextUntitledNumber()
{
    static int s_nUntitled = 0;
    return ++s_nUntitled;
}
} // namespace

std::unique_ptr<CMultiDocTemplate> CreateQueryDocTemplate()
{
    // Each window is made for the program's main window, its host.
    return std::make_unique<CMultiDocTemplate>(
        res::IDR_QUERYTYPE, [] { return std::make_unique<COrvaneDoc>(); },
        []
        {
            CMainApp* app = GetMainApp();
            return CChildFrame::CreateObject(app ? app->GetMainFrame() : nullptr);
        },
        &CQryView::CreatePane);
}

// The template, document and window of one creation, as the steps pass them on.
struct CMainFrame::NewQueryWindow
{
    CMultiDocTemplate* docTemplate = nullptr;
    COrvaneDoc* pDoc = nullptr;
    CChildFrame* window = nullptr;
};

CChildFrame* CMainFrame::CreateQueryWindow(const QString& connectionString, const QString& file,
                                           const QString& catalog, BOOL bDisconnected,
                                           BOOL bReconnect, BOOL bChangeAttributes)
{
    CWaitCursor wait;
    CreationEpilogue epilogue(this);
    AnnounceNewQueryWindow(bDisconnected);

    CMainApp* app = GetMainApp();
    QString resourceMessage;
    if (!CheckResourceUsage(resourceMessage, app))
    {
        AfxMessageBox(resourceMessage, MB_ICONERROR);
        return nullptr;
    }

    // The window the user was in: a new window that never connects must
    // hand activation back to it, not to whichever window the window area
    // would pick next in creation order.
    const QPointer<QMdiSubWindow> previous =
        m_wndMDIClient ? m_wndMDIClient->activeSubWindow() : nullptr;
    NewQueryWindow created;
    if (!MakeQueryWindowFrame(app, created))
        return nullptr;
    CChildFrame* window = created.window;
    COrvaneDoc* pDoc = created.pDoc;

    window->SetStartsDisconnected(bDisconnected);
    pDoc->SetEditorHost(window);
    pDoc->m_bEmbedded = TRUE;
    if (file.isEmpty() && !pDoc->OnNewDocument())
    {
        window->DestroyWindow();
        return nullptr;
    }

    if (!bDisconnected &&
        !ConnectNewQueryWindow(window, connectionString, catalog, bReconnect, bChangeAttributes))
    {
        // After the window area's own activation of another window, which
        // comes once the destroyed window is gone.
        QTimer::singleShot(0, this,
                           [this, previous]
                           {
                               if (previous && m_wndMDIClient)
                               {
                                   m_wndMDIClient->setActiveSubWindow(previous);
                                   activateWindow();
                               }
                           });
        return nullptr;
    }
    // A command-line run's output and log are compared with the database
    // the connection opened before the window opens its file or runs.
    if (app && app->m_bOpeningBatchFiles && !app->KeepBatchWritesOffDatabases(window))
    {
        window->DestroyWindow();
        return nullptr;
    }
    OnConnected(window, bDisconnected);

    ShowNewQueryWindow(created, bDisconnected);

    if (!file.isEmpty() && !OpenFileInNewQueryWindow(pDoc, file))
        return nullptr;
    window->MarkCreated();
    return window;
}

// The status bar says a connection is on its way, and the frames repaint
// before the wait that follows.
void CMainFrame::AnnounceNewQueryWindow(BOOL bDisconnected)
{
    if (!bDisconnected)
        COVStatusBar::SetPaneText(m_wndStatusBar, 0,
                                  QStringLiteral("Establishing new connection..."));

    if (CChildFrame* active = dynamic_cast<CChildFrame*>(GetActiveFrame()))
        active->repaint();
    repaint();
    m_bOpenDocumentFailed = 0;
}

// A new document and its window from the program's template; on failure the
// user is told why and false comes back.
bool CMainFrame::MakeQueryWindowFrame(CMainApp* app, NewQueryWindow& created)
{
    CMultiDocTemplate* docTemplate = app ? app->m_pDocTemplate.get() : nullptr;
    std::unique_ptr<CDocument> newDocument =
        docTemplate ? docTemplate->CreateNewDocument() : nullptr;
    auto* pDoc = dynamic_cast<COrvaneDoc*>(newDocument.get());
    if (!pDoc)
    {
        AfxMessageBox(kCloseSomeWindows, MB_ICONINFORMATION);
        return false;
    }
    CMDIChildWnd* pFrame = docTemplate->CreateNewFrame(std::move(newDocument), nullptr);
    auto* window = dynamic_cast<CChildFrame*>(pFrame);
    if (!window)
    {
        if (pFrame)
            pFrame->DestroyWindow();
        if (!m_strFrameCreateError.isEmpty())
        {
            const QString error = m_strFrameCreateError;
            m_strFrameCreateError.clear();
            AfxMessageBox(error, MB_ICONERROR);
        }
        else
            AfxMessageBox(kCloseSomeWindows, MB_ICONINFORMATION);
        return false;
    }
    created.docTemplate = docTemplate;
    created.pDoc = pDoc;
    created.window = window;
    return true;
}

// Connects the new window; a window that cannot connect is destroyed.
bool CMainFrame::ConnectNewQueryWindow(CChildFrame* window, const QString& connectionString,
                                       const QString& catalog, BOOL bReconnect,
                                       BOOL bChangeAttributes)
{
    const auto orNone = [](const QString& text)
    { return text.isEmpty() ? std::nullopt : std::optional<QString>(text); };
    if (!window->Connect(orNone(connectionString), orNone(catalog), bReconnect, bChangeAttributes,
                         FALSE))
    {
        window->DestroyWindow();
        return false;
    }
    return true;
}

// Titles, lays out and shows the new window, and adds it to the window list.
void CMainFrame::ShowNewQueryWindow(const NewQueryWindow& created, BOOL bDisconnected)
{
    CChildFrame* window = created.window;
    COrvaneDoc* pDoc = created.pDoc;
    if (pDoc->GetTitle().isEmpty())
        pDoc->SetTitle(QString::asprintf("%s_%d - (New Query)", "Untitled", NextUntitledNumber()));

    if (GetProfileInt("Options\\Object Explorer", "Hide", -1) == 1)
    {
        window->HideObjectExplorerAtStart();
    }

    m_bCreatingQueryWindow = true;
    created.docTemplate->InitialUpdateFrame(window, pDoc, TRUE);
    m_bCreatingQueryWindow = false;
    pDoc->m_bEmbedded = FALSE;

    if (bDisconnected)
    {
        window->ShowAsDisconnected();
    }

    // The editor takes the keys: at once when the main window is active,
    // else when it is activated again (a dialog that opened the window
    // closes).
    window->ActivateEditorPane();
    m_queryWindows.push_back(window);
    if (m_queryWindows.size() == 1)
        window->MDIMaximize();
    window->repaint();
    window->UpdateBars();
    UpdateConnectionCount();
    repaint();
    if (!bDisconnected)
        window->ShowPendingConnectMessages();
}

// Loads the file the window was opened for; a failure is remembered for the caller.
bool CMainFrame::OpenFileInNewQueryWindow(COrvaneDoc* pDoc, const QString& file)
{
    if (!pDoc->OnOpenDocument(file))
    {
        m_bOpenDocumentFailed = 1;
        return false;
    }
    pDoc->SetPathName(file);
    return true;
}

void CMainFrame::OnConnected(CChildFrame* window, BOOL bSkip)
{
    CMainApp* app = GetMainApp();
    if (window && app && !bSkip)
    {
        try
        {
            const QString caption = FormatConnectionCaption(window, FALSE, FALSE).trimmed();
            const CChildFrame::RecentConnectionFacts facts = window->GetRecentConnectionFacts();
            if (!facts.bMsdasqlProvider)
            {
                // The data link file command records its file instead.
                QString description = facts.providerFriendlyName.trimmed();
                if (description.isEmpty())
                    description =
                        (facts.providerName + QLatin1Char(' ') + facts.providerVersion).trimmed();
                if (!m_bOpeningDataLinkFile && !caption.isEmpty() && !description.isEmpty())
                    app->m_recentDataLinks.AddEntry(
                        MakeDsnLessRecentEntry(caption, description, facts.connStringNoPassword));
            }
            else
            {
                if (IsDsnLessOdbcConnectionString(facts.connStringNoPassword))
                {
                    if (m_strPendingDriverName.isEmpty())
                    {
                        if (const QString extended = facts.extendedProperties.trimmed();
                            !extended.isEmpty())
                            ExtractDriverName(extended);
                        if (m_strPendingDriverName.isEmpty())
                            ExtractDriverName(facts.connStringNoPassword);
                    }
                    m_strPendingDriverName = m_strPendingDriverName.trimmed();
                    if (!caption.isEmpty() && !m_strPendingDriverName.isEmpty())
                        app->m_recentDsnLessLogins.AddEntry(MakeDsnLessRecentEntry(
                            caption, m_strPendingDriverName, facts.connStringNoPassword));
                }
                if (!facts.dataSourceEntry.isEmpty())
                    app->m_recentOdbcDataSources.AddEntry(facts.dataSourceEntry);
            }
        }
        catch (...)
        {
            // A list that cannot take the entry leaves the connection as it is.
        }
    }
    ResetPendingConnection();
}

void CMainFrame::ResetPendingConnection()
{
    m_bUseActiveConnection = false;
    m_strPendingDriverName.clear();
    m_strFrameCreateError.clear();
    if (CMainApp* app = GetMainApp())
        app->m_bConnectionStringAsTyped = false;
}

void CMainFrame::UpdateConnectionCount()
{
    try
    {
        int count = 0;
        for (const CChildFrame* window : m_queryWindows)
            if (window && window->HasOpenConnectionObject())
                ++count;
        if (CMainApp* app = GetMainApp())
            app->m_nOpenConnections = count;
        UpdateCountsPane();
    }
    catch (...)
    {
    }
}

void CMainFrame::DetachQueryWindows()
{
    for (CChildFrame* window : m_queryWindows)
        if (window)
            window->DetachFromProgram();
    m_queryWindows.clear();
}

void CMainFrame::OnGoToLine()
{
    if (!m_dlgGoToLine)
        m_dlgGoToLine =
            new CGoToLineDlg(this,
                             [this]
                             {
                                 auto* window = dynamic_cast<CChildFrame*>(GetActiveQueryWindow());
                                 return window ? window->GetGoToLineTarget() : GoToLineTarget();
                             });
    m_dlgGoToLine->ShowCentred();
}
