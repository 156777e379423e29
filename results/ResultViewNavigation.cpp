// Where a line of the messages text leads: an error batch to its batch in
// the editor, a Find in Files result line to its file and line. Reached by
// a double click in the text and by the "Result" menu's commands; the query
// window's own stepping through errors and tags uses the same selections.
// UI thread only; nothing throws.
#include "results/ResultView.h"

#include "common/ErrorText.h"
#include "common/FileHelpers.h"
#include "common/RichEditHelpers.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/RichEditCuts.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WinApp.h"
#include "results/ResultViewHost.h"
#include "results/ResultViewProgramHost.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMouseEvent>

#include <exception>

namespace
{
// The text of a failure caught by an Open command: the exception's own
// text, else the thread's last error, else the unknown-error sentence.
QString CaughtFailureText(const std::exception* pError)
{
    QString text = pError ? QString::fromLocal8Bit(pError->what()).trimmed() : GetErrorText(0);
    return text.isEmpty() ? QString::fromLatin1(kUnknownErrorText) : text;
}
} // namespace

void CResultView::RegisterNavigationCommands()
{
    ON_COMMAND(ID_GO_TO_ERROR_BATCH, &CResultView::OnGoToErrorBatch);
    ON_COMMAND(ID_OPEN_FILE_CURRENT_CONNECTION, &CResultView::OnOpenFileWithCurrentConnection);
    ON_COMMAND(ID_OPEN_FILE_CHANGED_CONNECTION, &CResultView::OnOpenFileWithChangedConnection);
    ON_COMMAND(ID_OPEN_FILE_DISCONNECTED, &CResultView::OnOpenFileDisconnected);
    ON_COMMAND(ID_OPEN_FILE_LOCATION, &CResultView::OnOpenFileLocation);
    for (const UINT nID :
         {ID_GO_TO_ERROR_BATCH, ID_OPEN_FILE_CURRENT_CONNECTION, ID_OPEN_FILE_CHANGED_CONNECTION,
          ID_OPEN_FILE_DISCONNECTED, ID_OPEN_FILE_LOCATION})
        ON_UPDATE_COMMAND_UI(nID, &CResultView::OnUpdateResultLineCommand);
}

void CResultView::OnUpdateResultLineCommand(CCmdUI* pCmdUI)
{
    bool bEnable = false;
    if (!IsGridShown())
    {
        if (m_bFindInFilesResults)
            bEnable = !m_strResultFile.isEmpty() && m_nResultFileLine > 0;
        else
            bEnable =
                pCmdUI->m_nID == ID_GO_TO_ERROR_BATCH && m_pHost && m_pHost->HasErrorBatches();
    }
    pCmdUI->Enable(bEnable ? TRUE : FALSE);
}

void CResultView::ParseFileReferenceAt(long nPos)
{
    m_strResultFile.clear();
    m_nResultFileLine = -1;
    CRichEditCtrl edit = GetRichEditCtrl();
    ParseFileReference(GetRichEditLineText(&edit, nPos), m_strResultFile, m_nResultFileLine);
}

void CResultView::OnGoToErrorBatch()
{
    try
    {
        if (m_bFindInFilesResults)
        {
            if (!m_bOpeningInNewWindow)
                m_bPickedResultLine = 1;
            OpenFileFromResultLine(m_strResultFile, m_nResultFileLine);
            m_strResultFile.clear();
            m_nResultFileLine = -1;
        }
        else
            GoToErrorBatchAtCaret();
    }
    catch (...)
    {
        // The line leads nowhere; the text stays as the menu left it.
    }
    m_bPickedResultLine = 0;
    setUpdatesEnabled(true);
}

void CResultView::OnOpenFileWithCurrentConnection()
{
    OpenResultFileInNewWindow(ResultFileWindow::CurrentConnection);
}

void CResultView::OnOpenFileWithChangedConnection()
{
    OpenResultFileInNewWindow(ResultFileWindow::ChangedConnection);
}

void CResultView::OnOpenFileDisconnected()
{
    OpenResultFileInNewWindow(ResultFileWindow::Disconnected);
}

void CResultView::OpenResultFileInNewWindow(ResultFileWindow kind)
{
    if (!m_pHost)
        return;
    CWaitCursor wait;
    try
    {
        CResultView* pView = m_pHost->OpenFileInNewWindow(kind, m_strResultFile);
        if (!pView)
            return;
        // The new window shows the line in its editor; its own text, and
        // this one's, stay as they are.
        pView->m_bFindInFilesResults = 1;
        pView->m_bOpeningInNewWindow = 1;
        pView->m_strResultFile = m_strResultFile;
        pView->m_nResultFileLine = m_nResultFileLine;
        pView->OnGoToErrorBatch();
        // The new window's own text holds no search results.
        pView->m_bFindInFilesResults = 0;
        pView->m_bOpeningInNewWindow = 0;
    }
    catch (const std::exception& e)
    {
        AfxMessageBox(CaughtFailureText(&e), MB_ICONERROR);
    }
    catch (...)
    {
        AfxMessageBox(CaughtFailureText(nullptr), MB_ICONERROR);
    }
}

void CResultView::OnOpenFileLocation()
{
    CWaitCursor wait;
    if (m_pProgramHost)
        m_pProgramHost->SetStatusPaneText(QStringLiteral("Please wait..."));
    QString error;
    const bool bShown = ShowInExplorer(m_strResultFile, error);
    if (m_pProgramHost)
        m_pProgramHost->SetStatusPaneText(QString());
    if (!bShown)
        AfxMessageBox(error.isEmpty() ? QString::fromLatin1(kUnknownErrorText) : error,
                      MB_ICONERROR);
}

void CResultView::mouseDoubleClickEvent(QMouseEvent* event)
{
    bool bHandled = false;
    if (event->button() == Qt::LeftButton && !IsGridShown())
    {
        // The first click of the pair has put the caret where the user
        // points; the double click acts there.
        CRichEditCtrl edit = GetRichEditCtrl();
        const long nPos = edit.CharFromPos(event->position().toPoint());
        edit.SetSel(nPos, nPos);
        bHandled = OnLButtonDblClk(nPos);
    }
    if (bHandled)
        event->accept();
    else
        QPlainTextEdit::mouseDoubleClickEvent(event);
    // A third click soon after, at the same place, selects the line.
    if (event->button() == Qt::LeftButton)
    {
        m_lastDoubleClick.start();
        m_lastDoubleClickPoint = event->position().toPoint();
    }
}

bool CResultView::OnLButtonDblClk(long nPos)
{
    CRichEditCtrl edit = GetRichEditCtrl();
    bool bHandled = false;
    try
    {
        if (m_bFindInFilesResults)
        {
            QString path;
            int nLine = -1;
            ParseFileReference(GetRichEditLineText(&edit, nPos), path, nLine);
            if (!path.isEmpty() && nLine > 0)
            {
                m_bPickedResultLine = 1;
                OpenFileFromResultLine(path, nLine);
                m_bPickedResultLine = 0;
                bHandled = true;
            }
        }
        else
            bHandled = GoToErrorBatchAtCaret();
        if (!bHandled)
        {
            SelectWordAtCaret(&edit);
            long nStart = 0;
            long nEnd = 0;
            edit.GetSel(nStart, nEnd);
            bHandled = nEnd > nStart;
            // A word selected by the mouse is what a middle click pastes
            // elsewhere, as with any text selected by the mouse here.
            QClipboard* clipboard = QGuiApplication::clipboard();
            if (bHandled && clipboard && clipboard->supportsSelection())
                clipboard->setText(edit.GetSelText(), QClipboard::Selection);
        }
    }
    catch (...)
    {
        // A line that leads nowhere leaves the text as the click left it.
        m_bPickedResultLine = 0;
    }
    setUpdatesEnabled(true);
    return bHandled;
}

QString CResultView::GetErrorBatchTextAt(long nPos) const
{
    const CRichEditCtrl edit(const_cast<CResultView*>(this));
    const QString text = edit.GetWindowText();
    if (nPos < 0 || nPos > edit.GetTextLength())
        return QString();
    // The caret's position, as an index of the text (past a cut of a long
    // line they differ).
    nPos = TextIndexFromPosition(edit, nPos);
    const qsizetype nStart = text.lastIndexOf(QLatin1String("<eb"), nPos);
    if (nStart < 0)
        return QString();
    const qsizetype nOpenEnd = text.indexOf(QLatin1Char('>'), nStart);
    if (nOpenEnd < 0)
        return QString();
    const QString closing = QStringLiteral("</") + text.mid(nStart + 1, nOpenEnd - nStart);
    const qsizetype nClose = text.indexOf(closing, nPos);
    if (nClose < 0)
        return QString();
    return text.mid(nStart, nClose - nStart) + closing;
}

bool CResultView::GoToErrorBatchAtCaret()
{
    if (!m_pHost || !m_pHost->HasErrorBatches())
        return false;
    CRichEditCtrl edit = GetRichEditCtrl();
    long nCaret = 0;
    long nEnd = 0;
    edit.GetSel(nCaret, nEnd);
    const QString tagged = GetErrorBatchTextAt(nCaret);
    if (tagged.isEmpty())
        return false;
    const int nEditorPos = m_pHost->FindTagPosition(tagged);
    if (nEditorPos < 0)
        return false;
    SelectErrorLine(nCaret);
    m_pHost->SelectBatchInEditor(nEditorPos, GetErrorBatchStart());
    return true;
}

void CResultView::ParseFileReference(const QString& line, QString& path, int& nLine) const
{
    path.clear();
    if (m_pHost && m_pHost->IsFileNamesOnlyRun())
    {
        path = line;
        nLine = 1;
    }
    else
    {
        const qsizetype nTagEnd = line.indexOf(QLatin1String("): "));
        if (nTagEnd < 0)
            return;
        const QString head = line.left(nTagEnd);
        const qsizetype nBlank = head.lastIndexOf(QLatin1Char(' '));
        if (nBlank < 0)
            path = head;
        else
        {
            // Blanks inside the path stay part of it: only the last one
            // comes before "(<line>".
            path = head.left(nBlank);
            const QString number = head.mid(nBlank + 2);
            qsizetype nDigits = 0;
            while (nDigits < number.size() && number.at(nDigits).isDigit())
                ++nDigits;
            bool bOk = false;
            const int nValue = number.left(nDigits).toInt(&bOk);
            if (bOk)
                nLine = nValue;
        }
    }
    if (!QFileInfo(path).isFile())
        path.clear();
}

void CResultView::OpenFileFromResultLine(const QString& path, int nLine, bool bAddTag)
{
    if (path.isEmpty() || nLine <= 0 || !m_pHost)
        return;
    if (!m_pHost->OpenResultFile(path, nLine) || m_bOpeningInNewWindow)
        return;
    CRichEditCtrl edit = GetRichEditCtrl();
    const long nAt =
        edit.FindText(FR_DOWN | FR_MATCHCASE, 0, -1, m_pHost->FormatFileTag(path, nLine));
    if (nAt >= 0)
    {
        SelectRichEditLine(nAt, &edit, 1);
        m_strCurrentLine = edit.GetSelText();
    }
    if (bAddTag)
        m_pHost->AddFileTag(path, nLine);
}
