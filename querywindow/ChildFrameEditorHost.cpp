// What the window's editor and its document reach of the window and of the
// program, as CEditorHost declares it: the run and connection state, the
// caption facts, the window's commands and status bar, and, through the
// program, the main status bar, the shared editor font, the recent files,
// the state file, the batch log and the other query windows.
#include "querywindow/ChildFrame.h"

#include "app/MainApp.h"
#include "app/MainFrame.h"
#include "common/FileHelpers.h"
#include "editor/OrvaneDoc.h"
#include "editor/QryView.h"
#include "querywindow/ConnectionCaption.h"

#include <QFileInfo>
#include <QMdiArea>

EditorWindowFacts CChildFrame::GetEditorWindowFacts() const
{
    EditorWindowFacts facts;
    facts.bConnected = m_nConnectionState == 1 && !m_bDisconnected;
    facts.bRunning = m_bRunning != 0;
    facts.bCancelRequested = m_bCancelRequested != 0;
    facts.bFindInFilesMode = m_bFindInFilesMode != 0;
    facts.bPendingTransaction = HasPendingTransaction() != FALSE;
    return facts;
}

CQryView* CChildFrame::GetEditorView() const
{
    return m_pQryView;
}

ConnectionCaptionFacts CChildFrame::GetCaptionFacts() const
{
    return GetConnectionCaptionFacts(*this);
}

bool CChildFrame::TitleShowsDbms() const
{
    return m_bDisplayDbmsNameVersion != 0;
}

void CChildFrame::RunWindowCommand(CView* pView, UINT nID)
{
    if (GetActiveView() != pView)
        SetActiveView(pView);
    SendMessage(WM_COMMAND, nID);
}

void CChildFrame::EndTransactionAndBeginNext(bool bCommit)
{
    EndAndBeginTransaction(bCommit ? TRUE : FALSE);
}

void CChildFrame::ShowLineColumn(const QString& text)
{
    m_strLineCol = text;
    m_wndStatusBar.SetPaneText(m_nLineColPane, m_strLineCol);
}

void CChildFrame::ShowStatusText(const QString& text)
{
    if (m_pMainFrame)
        m_pMainFrame->SetStatusText(text);
}

QFont CChildFrame::GetEditorFont() const
{
    return m_pMainFrame ? m_pMainFrame->m_fontEditor : QFont();
}

void CChildFrame::SetEditorFont(const QFont& font)
{
    if (m_pMainFrame)
        m_pMainFrame->m_fontEditor = font;
}

void CChildFrame::ApplyEditorFontToAllWindows(const QFont& font)
{
    if (!m_pMainFrame)
        return;
    m_pMainFrame->m_fontEditor = font;
    try
    {
        for (CChildFrame* window : m_pMainFrame->m_queryWindows)
            if (window && window->m_pQryView)
                window->m_pQryView->ApplyEditorFont(m_pMainFrame->m_fontEditor);
    }
    catch (...)
    {
        // The font is kept for the next editors; one that did not take it
        // keeps the font it shows, which is no loss to report.
    }
}

QString CChildFrame::GetFixedFontFace() const
{
    return m_pMainFrame ? m_pMainFrame->m_strConsolasFace : QString();
}

void CChildFrame::AddToRecentFiles(const QString& path)
{
    if (CMainApp* app = GetMainApp())
        app->m_recentFiles.AddEntry(path);
}

void CChildFrame::RememberFile(const QString& path)
{
    CMainApp* app = GetMainApp();
    if (!app)
        return;
    // The state file keeps a connection's folder and files under the full
    // caption.
    const QString caption = FormatConnectionCaption(this, TRUE, FALSE);
    if (m_pConnection && m_nConnectionState == 1 && !m_bDisconnected &&
        !IsDb2DsnWithoutAlias(m_strConnectionString))
        statefile::MakeFileConnectionEntry(app->m_state, path, caption, m_strConnStringNoPassword);
    statefile::RememberFileFolder(app->m_state, path, caption);
}

QString CChildFrame::GetConnectionFileFolder() const
{
    CMainApp* app = GetMainApp();
    if (!app)
        return QString();
    const QString caption = FormatConnectionCaption(this, TRUE, FALSE);
    return app->FindFolderLocation(MakeSafeFileName(caption), caption);
}

QString CChildFrame::GetProgramFolder() const
{
    CMainApp* app = GetMainApp();
    return app ? app->GetProgramFolder() : QString();
}

QString CChildFrame::GetDocumentsFolder() const
{
    CMainApp* app = GetMainApp();
    return app ? app->GetDocumentsFolder() : QString();
}

QWidget* CChildFrame::GetDialogOwner() const
{
    return m_pMainFrame;
}

bool CChildFrame::ReportToBatchLog(const QString& message)
{
    CMainApp* app = GetMainApp();
    if (!app || !app->m_bBatchLogOpen)
        return false;
    app->NoteBatchFailure(message);
    CMainFrame* frame = app->GetMainFrame();
    if (frame && IsWindowAliveAndEnabled(frame))
        PostCloseOnce(frame);
    return true;
}

void CChildFrame::SaveAllQueries()
{
    if (!m_pMainFrame)
        return;
    try
    {
        const std::list<CChildFrame*> windows = m_pMainFrame->m_queryWindows;
        for (CChildFrame* window : windows)
        {
            auto* pDoc = window ? dynamic_cast<COrvaneDoc*>(window->GetActiveDocument()) : nullptr;
            if (!pDoc)
                continue;
            if (!QFileInfo(pDoc->GetPathName()).isFile())
            {
                window->MDIActivate();
                window->show();
            }
            if (!pDoc->SaveToCurrentPath())
                return;
        }
    }
    catch (...)
    {
        // Each save reports its own failure; anything else only ends the
        // round of saves, as a cancelled one does.
    }
}

bool CChildFrame::OpenInNewWindow(const QString& file)
{
    if (!m_pMainFrame || !m_pMainFrame->NewWindowWithCurrentConnection(this, file))
        return false;
    if (m_pMainFrame->m_queryWindows.size() > 1 && m_pMainFrame->m_wndMDIClient)
        m_pMainFrame->m_wndMDIClient->cascadeSubWindows();
    return true;
}
