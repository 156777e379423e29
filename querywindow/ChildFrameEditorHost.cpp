// What the window's editor and its document reach of the window and of the
// program, as CEditorHost declares it: the run and connection state, the
// caption facts, the window's commands and status bar, and, through the
// program, the main status bar, the shared editor font, the recent files,
// the state file, the batch log and the other query windows.
#include "querywindow/ChildFrame.h"

#include "common/FileHelpers.h"
#include "editor/OrvaneDoc.h"
#include "editor/QryView.h"
#include "querywindow/ConnectionCaption.h"
#include "querywindow/ProgramHost.h"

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
    // Painted with the window's next paint: painted at once it would paint the
    // editor with it, before the editor has scrolled to its caret.
    m_wndStatusBar.SetPaneText(m_nLineColPane, m_strLineCol, false);
}

void CChildFrame::ShowStatusText(const QString& text)
{
    if (m_pProgramHost)
        m_pProgramHost->SetStatusMessage(text);
}

TextFindSettings CChildFrame::GetTextFindSettings() const
{
    return m_pProgramHost ? m_pProgramHost->GetTextFindSettings() : TextFindSettings();
}

QFont CChildFrame::GetEditorFont() const
{
    return m_pProgramHost ? m_pProgramHost->GetSharedEditorFont() : QFont();
}

void CChildFrame::SetEditorFont(const QFont& font)
{
    if (m_pProgramHost)
        m_pProgramHost->GetSharedEditorFont() = font;
}

void CChildFrame::ApplyEditorFontToAllWindows(const QFont& font)
{
    if (!m_pProgramHost)
        return;
    QFont& shared = m_pProgramHost->GetSharedEditorFont();
    shared = font;
    try
    {
        for (CChildFrame* window : m_pProgramHost->GetQueryWindows())
            if (window && window->m_pQryView)
                window->m_pQryView->ApplyEditorFont(shared);
    }
    catch (...)
    {
        // The font is kept for the next editors; one that did not take it
        // keeps the font it shows, which is no loss to report.
    }
}

QString CChildFrame::GetFixedFontFace() const
{
    return m_pProgramHost ? m_pProgramHost->GetFixedFontFace() : QString();
}

void CChildFrame::AddToRecentFiles(const QString& path)
{
    if (m_pProgramHost)
        m_pProgramHost->AddRecentFile(path);
}

void CChildFrame::RememberFile(const QString& path)
{
    if (!m_pProgramHost)
        return;
    // The state file keeps a connection's folder and files under the full
    // caption.
    const QString caption = FormatConnectionCaption(this, TRUE, FALSE);
    if (m_pConnection && m_nConnectionState == 1 && !m_bDisconnected &&
        !IsDb2DsnWithoutAlias(m_strConnectionString))
        m_pProgramHost->RememberFileConnection(path, caption, m_strConnStringNoPassword);
    m_pProgramHost->RememberFileFolder(path, caption);
}

QString CChildFrame::GetConnectionFileFolder() const
{
    if (!m_pProgramHost)
        return QString();
    const QString caption = FormatConnectionCaption(this, TRUE, FALSE);
    return m_pProgramHost->FindFolderLocation(MakeSafeFileName(caption), caption);
}

QString CChildFrame::GetProgramFolder() const
{
    return m_pProgramHost ? m_pProgramHost->GetProgramFolder() : QString();
}

QString CChildFrame::GetDocumentsFolder() const
{
    return m_pProgramHost ? m_pProgramHost->GetDocumentsFolder() : QString();
}

QWidget* CChildFrame::GetDialogOwner() const
{
    return m_pProgramHost ? m_pProgramHost->GetMainWidget() : nullptr;
}

bool CChildFrame::ReportToBatchLog(const QString& message)
{
    if (!m_pProgramHost || !m_pProgramHost->IsBatchLogOpen())
        return false;
    m_pProgramHost->NoteBatchFailure(message);
    m_pProgramHost->CloseProgram();
    return true;
}

bool CChildFrame::IsCommandLineRun() const
{
    // A window of the run, or one the run is opening with its file.
    return m_bBatchCloseMode || (m_pProgramHost && m_pProgramHost->IsCommandLineRun());
}

void CChildFrame::SaveAllQueries()
{
    if (!m_pProgramHost)
        return;
    try
    {
        const std::vector<CChildFrame*> windows = m_pProgramHost->GetQueryWindows();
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
    if (!m_pProgramHost || !m_pProgramHost->NewWindowWithCurrentConnection(this, file))
        return false;
    if (m_pProgramHost->GetQueryWindows().size() > 1)
        m_pProgramHost->CascadeSubWindows();
    return true;
}
