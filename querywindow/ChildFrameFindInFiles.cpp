// Find in Files of a query window: the command and its dialog, the run that
// ExecuteQuery starts for it, the worker's progress as it reaches the window
// (result lines into the output, tags into the tag list, the folder searched
// into the status bar), Stop, and the end with its footer. The window never
// waits for the worker: the worker posts, the window takes what it finds.
// UI thread only.
#include "querywindow/ChildFrame.h"

#include "dialogs/FindInFilesDlg.h"
#include "editor/OrvaneDoc.h"
#include "editor/QryView.h"
#include "explorer/ObjectFilter.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/OVStatusBar.h"
#include "platform/ui/ThreadHandoff.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WinApp.h"
#include "querywindow/ProgramHost.h"
#include "results/ResultView.h"

#include <QKeySequence>
#include <QMetaObject>
#include <QShortcut>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

void CChildFrame::RegisterFindInFilesHandlers()
{
    ON_COMMAND(ID_FIND_IN_FILES, &CChildFrame::OnFindInFiles);
    ON_UPDATE_COMMAND_UI(ID_FIND_IN_FILES, &CChildFrame::OnUpdateFindInFiles);
    ON_COMMAND(ID_STOP_FIND_IN_FILES, &CChildFrame::OnStopFindInFiles);
    ON_UPDATE_COMMAND_UI(ID_STOP_FIND_IN_FILES, &CChildFrame::OnUpdateStopFindInFiles);
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F), this);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(shortcut, &QShortcut::activated, this,
                     [this] { SendMessage(WM_COMMAND, ID_FIND_IN_FILES); });
}

void CChildFrame::OnUpdateFindInFiles(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(!m_bRunning && !m_bFindInFilesMode && !g_bFindInFilesRunning ? TRUE : FALSE);
}

void CChildFrame::OnUpdateStopFindInFiles(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_bFindInFilesMode ? TRUE : FALSE);
}

QString CChildFrame::FindInFilesProposal() const
{
    QString text;
    if (m_pQryView)
        text = m_pQryView->textCursor().selectedText();
    if (text.isEmpty() && m_pResultView)
    {
        text = m_pResultView->GetRichEditCtrl().GetSelText();
        if (text == m_pResultView->m_strCurrentLine)
            text.clear();
    }
    // The editor hands a selection over several lines back with paragraph
    // separators; such a text is not proposed.
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

COutputText& CChildFrame::FindInFilesOutput()
{
    return m_bResultsInText ? m_strTextResults : m_strMessages;
}

void CChildFrame::OnFindInFiles()
{
    if (g_bFindInFilesRunning || m_bRunning || m_bFindInFilesMode)
        return;
    try
    {
        CFindInFilesDlg dialog(this, FindInFilesProposal());
        if (dialog.DoModal() != IDOK)
            return;
        FindInFilesRequest request;
        request.strFindWhat = dialog.m_strFindWhat;
        request.strFilesOfType = dialog.m_strFilesOfType;
        request.strLookIn = dialog.m_strLookIn;
        request.patterns = dialog.m_patterns;
        request.folders = dialog.m_folders;
        request.bLookInSubfolders = dialog.m_bLookInSubfolders != 0;
        request.bMatchCase = dialog.m_bMatchCase != 0;
        request.bMatchWholeWord = dialog.m_bMatchWholeWord != 0;
        request.bFileNamesOnly = dialog.m_bFileNamesOnly != 0;
        request.bSkipBinaryFiles = dialog.m_bSkipBinaryFiles != 0;
        m_findInFilesRequest = request;
        g_bFindInFilesRunning = true;
        ExecuteQuery(TRUE);
        if (!m_bFindInFilesMode)
            g_bFindInFilesRunning = false;
    }
    catch (...)
    {
        // A run that could not start leaves the program free for the next.
        if (!m_pFindInFiles)
        {
            g_bFindInFilesRunning = false;
            m_bFindInFilesMode = 0;
        }
    }
}

void CChildFrame::RunFindInFiles()
{
    const FindInFilesRequest& request = m_findInFilesRequest;
    m_strFindWhat = request.strFindWhat;
    m_bFindMatchCase = request.bMatchCase ? 1 : 0;
    m_bFindWholeWord = request.bMatchWholeWord ? 1 : 0;
    m_bFindFileNamesOnly = request.bFileNamesOnly ? 1 : 0;
    m_nFindOccurrences = 0;
    m_nMatchingFiles = 0;
    m_nFilesSearched = 0;
    {
        CWindowLock lock(*this);
        FindInFilesOutput() = FormatFindInFilesHeader(request);
    }
    ShowMessagesText();
    m_pFindInFiles = std::make_unique<CFindInFilesSearch>(request, m_findInFilesReader);
    m_pFindInFiles->Start([this] { ui::PostCall(this, [this] { OnFindInFilesProgress(); }); });
}

void CChildFrame::OnFindInFilesProgress()
{
    if (!m_pFindInFiles)
        return;
    try
    {
        CFindInFilesSearch::Progress progress = m_pFindInFiles->TakeProgress();
        if (!progress.output.isEmpty())
        {
            CWindowLock lock(*this);
            FindInFilesOutput() += progress.output;
        }
        for (const auto& [path, nLine] : progress.tags)
            AddFileTag(path, nLine);
        m_nFindOccurrences = m_pFindInFiles->Occurrences();
        m_nMatchingFiles = m_pFindInFiles->MatchingFiles();
        m_nFilesSearched = m_pFindInFiles->FilesSearched();
        if (!progress.strSearching.isEmpty() && !m_bStop && !progress.bDone)
            SetRunStatusText(QStringLiteral("Searching ") + progress.strSearching);
        ShowMessagesText();
        if (progress.bDone)
            EndFindInFiles();
    }
    catch (...)
    {
        // The next report, or the end, brings the window up to date.
    }
}

void CChildFrame::EndFindInFiles()
{
    m_pFindInFiles->Join();
    const bool bStopped = m_bStop || m_pFindInFiles->IsStopRequested();
    const int nUnreadable = m_pFindInFiles->UnreadableFiles();
    // A failure ends the run where it happened: its text takes the place of
    // the footer, whose counts would claim a search that did not finish.
    const QString failure = m_pFindInFiles->Failure();
    {
        CWindowLock lock(*this);
        COutputText& output = FindInFilesOutput();
        const qsizetype nLines = output.Text().count(QLatin1Char('\n')) + 1;
        const bool bLeadingBreak = nLines > 10 || m_nFindOccurrences > 0;
        if (!failure.isEmpty())
        {
            QString text = failure;
            while (!text.isEmpty() && text.back().isSpace())
                text.chop(1);
            output += bLeadingBreak ? QStringLiteral("\n") + text : text;
        }
        else
            output +=
                FormatFindInFilesFooter(m_nFindOccurrences, m_nMatchingFiles, m_nFilesSearched,
                                        nUnreadable, bStopped, bLeadingBreak);
    }
    ShowMessagesText(true);
    if (!failure.isEmpty())
        SetRunStatusText(QStringLiteral("Find in files completed with errors"));
    else
        SetRunStatusText(bStopped ? QStringLiteral("Find in files stopped")
                                  : QStringLiteral("Find in files completed"));
    m_strOutputCaption = QStringLiteral("%1 occurrence(s) have been found").arg(m_nFindOccurrences);
    COVStatusBar::SetPaneText(m_wndStatusBar, m_nResultInfoPane, m_strOutputCaption);
    m_wndStatusBar.SetPaneTipText(m_nResultInfoPane, m_strOutputCaption);
    UpdateExecTime();
    StopExecTimer();
    m_pFindInFiles.reset();
    m_bFindInFilesMode = 0;
    g_bFindInFilesRunning = false;
    m_bStop = 0;
    UpdateBars();
}

void CChildFrame::OnStopFindInFiles()
{
    if (!m_bFindInFilesMode)
        return;
    SetRunStatusText(QStringLiteral("Attempting to stop find in files..."));
    m_bStop = 1;
    if (m_pFindInFiles)
        m_pFindInFiles->Stop();
}

void CChildFrame::HighlightFindInFilesMatch(int nLine)
{
    if (!m_pQryView || nLine <= 0)
        return;
    // A text gone from the file leaves the window nothing to search again.
    if (!m_pQryView->HighlightFindInFilesMatch(nLine, m_strFindWhat, m_bFindMatchCase != 0,
                                               m_bFindWholeWord != 0, m_bFindFileNamesOnly != 0))
        m_strFindWhat.clear();
    ActivateEditorPane();
}

bool CChildFrame::OpenResultFile(const QString& path, int nLine)
{
    COrvaneDoc* document = m_pQryView ? m_pQryView->GetDocument() : nullptr;
    if (!document)
        return false;
    CWaitCursor wait;
    // A document that shows the file as it is stays; any other asks about
    // its changes first.
    const bool bShown = document->GetPathName() == path && !document->IsModified();
    if (!bShown)
    {
        if (m_pProgramHost)
            m_pProgramHost->SetStatusPaneText(QStringLiteral("Attempting to open ") + path +
                                              QStringLiteral("..."));
        // The whole title as it stands: the save question leaves the bare
        // name behind it, and composing the title again around the whole
        // one would name the connection twice.
        const QString title = document->GetTitle();
        bool bOpened = document->SaveModified() &&
                       COrvaneDoc::LoadFile(path, document, document->GetPathName() == path);
        if (m_pProgramHost)
            m_pProgramHost->SetStatusPaneText(QString());
        if (!bOpened)
        {
            document->CDocument::SetTitle(title);
            return false;
        }
        // Opened from a result line: not one of the files the user opened.
        document->SetPathName(path, FALSE);
    }
    HighlightFindInFilesMatch(nLine);
    return true;
}

CResultView* CChildFrame::OpenFileInNewWindow(ResultFileWindow kind, const QString& path)
{
    CChildFrame* window = nullptr;
    switch (kind)
    {
    case ResultFileWindow::CurrentConnection:
        window = NewWindowWithCurrentConnection(path);
        break;
    case ResultFileWindow::ChangedConnection:
        window = m_pProgramHost ? m_pProgramHost->OpenFileWithChangedConnection(path) : nullptr;
        break;
    case ResultFileWindow::Disconnected:
        window = m_pProgramHost ? m_pProgramHost->OpenFileDisconnected(path) : nullptr;
        break;
    }
    if (!window || window == this)
        return nullptr;
    // The new window finds the line's match as this window's run would.
    window->m_strFindWhat = m_strFindWhat;
    window->m_bFindMatchCase = m_bFindMatchCase;
    window->m_bFindWholeWord = m_bFindWholeWord;
    window->m_bFindFileNamesOnly = m_bFindFileNamesOnly;
    return window->m_pResultView;
}
