// Error batches and Find in Files tags of a query window: the appends of
// errors to the messages or text results, the connection lost with a failed
// batch, and the navigation that goes from an error to its batch in the
// editor and steps through the errors (or the tags) of the last run.
#include "querywindow/ChildFrame.h"

#include "common/ErrorText.h"
#include "editor/QryView.h"
#include "execution/ProviderMessages.h"
#include "platform/ado/Ado.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/OVStatusBar.h"
#include "platform/ui/WinApp.h"
#include "querywindow/ProgramHost.h"
#include "results/ResultView.h"

#include <QApplication>
#include <QKeySequence>
#include <QShortcut>

#include <algorithm>

namespace
{
using Entries = std::list<std::pair<QString, int>>;

// One step of Next or Previous through a list that is not empty; the
// position "at the end" stands for none.
Entries::iterator StepIn(Entries& entries, Entries::iterator pos, bool bNext)
{
    if (bNext)
    {
        if (pos != entries.end())
            ++pos;
        return pos == entries.end() ? entries.begin() : pos;
    }
    if (pos == entries.end() || pos == entries.begin())
        return std::prev(entries.end());
    return std::prev(pos);
}

// The results view shows every line end as LF.
QString AsShownText(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}
} // namespace

void CChildFrame::ResetErrorBatches()
{
    CWindowLock lock(*this);
    m_nErrorBatchCount = 0;
    m_errorBatches.clear();
    m_errorBatchPos = m_errorBatches.end();
    m_errorBatchStart = m_errorBatches.end();
}

void CChildFrame::ResetFileTags()
{
    m_fileTags.clear();
    m_fileTagPos = m_fileTags.end();
    m_fileTagStart = m_fileTags.end();
}

void CChildFrame::AppendBatchError(const QString& text, long nStatementStart)
{
    long nStart = std::max(0L, nStatementStart);
    if (nStart > 0)
    {
        // A batch that went out with its file's CR LF line ends counts two
        // characters for each, the editor one position. The batch text stays
        // as it is while it runs.
        const QString& batch = !m_strBatchText.isEmpty() ? m_strBatchText
                               : m_bSaveMode             ? m_saveParams.m_strBatch
                                                         : m_batchParams.m_strBatch;
        const QStringView before =
            QStringView(batch).left(std::min<qsizetype>(nStart, batch.size()));
        if (before.contains(u'\r'))
            nStart -= static_cast<long>(before.count(u"\r\n"));
    }
    const int nEditorPos = (m_bSaveMode ? m_saveParams.m_nEditorPos : m_batchParams.m_nEditorPos) +
                           static_cast<int>(nStart);
    CWindowLock lock(*this);
    try
    {
        COutputText& target = m_bResultsInText ? m_strTextResults : m_strMessages;
        if (!target.isEmpty())
            target += QStringLiteral("\n\n");
        QString tagged;
        target += TagErrorBatch(text, this, tagged, nEditorPos);
    }
    catch (...)
    {
        // An error that cannot be appended is lost, not the caller.
    }
}

void CChildFrame::AppendErrorBatchToMessages(const QString& text)
{
    try
    {
        if (!m_strMessages.isEmpty())
            m_strMessages += QStringLiteral("\n\n");
        QString tagged;
        m_strMessages += TagErrorBatch(text, this, tagged, m_batchParams.m_nEditorPos);
    }
    catch (...)
    {
        // As AppendBatchError.
    }
}

void CChildFrame::AppendFatalError(const std::optional<QString>& text)
{
    try
    {
        QString value = text ? *text : GetLastErrorText();
        if (value.isEmpty())
            value = QString::fromLatin1(kUnknownErrorText);
        CWindowLock lock(*this);
        COutputText& target = m_bResultsInText ? m_strTextResults : m_strMessages;
        if (!target.isEmpty())
            target += QStringLiteral("\n\n");
        target += value;
    }
    catch (...)
    {
        // As AppendBatchError.
    }
}

BOOL CChildFrame::IsConnectionLost() const
{
    try
    {
        return m_pConnection && ADODB::HasConnectionLostError(*m_pConnection->Errors()) ? TRUE
                                                                                        : FALSE;
    }
    catch (...)
    {
        return FALSE;
    }
}

void CChildFrame::DisconnectLostConnection()
{
    // The server's session ended with the link, and any transaction with it:
    // there is nothing left to commit, so the window is not asked to.
    m_nConnectionState = 0;
    Disconnect(FALSE);
}

int CChildFrame::FindTagPosition(const QString& taggedText)
{
    // The results view hands its lines back with LF ends, the list keeps CR.
    QString asStored = taggedText;
    asStored.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    CWindowLock lock(*this);
    for (auto it = m_errorBatches.begin(); it != m_errorBatches.end(); ++it)
    {
        if (it->first != taggedText && it->first != asStored)
            continue;
        if (it->second != -1)
            m_errorBatchPos = m_errorBatchStart = it;
        return it->second;
    }
    return -1;
}

void CChildFrame::GoToErrorBatch(const std::pair<QString, int>& entry)
{
    if (!m_bOutputVisible)
        OnToggleOutput();
    if (!m_pResultView)
        return;
    CRichEditCtrl edit = m_pResultView->GetRichEditCtrl();
    bool bHasMessages = false;
    {
        CWindowLock lock(*this);
        bHasMessages = !m_strMessages.isEmpty();
    }
    if (bHasMessages && edit.GetTextLength() == 0)
        ShowMessagesPane();
    const long p = edit.FindText(FR_DOWN | FR_MATCHCASE, 0, -1, AsShownText(entry.first));
    if (p < 0)
        return;
    m_pResultView->SelectErrorLine(p);
    if (m_pQryView)
        m_pQryView->SelectBatchText(entry.second, m_pResultView->GetErrorBatchStart());
    long nStart = 0;
    long nSelEnd = 0;
    edit.GetSel(nStart, nSelEnd);
    m_nMessagesSelStart = static_cast<int>(nStart);
    m_nMessagesSelEnd = static_cast<int>(nSelEnd);
}

void CChildFrame::GoToFileTag(const QString& tag)
{
    if (!m_bOutputVisible)
        OnToggleOutput();
    if (!m_pResultView)
        return;
    CRichEditCtrl edit = m_pResultView->GetRichEditCtrl();
    long nEnd = -1;
    const long p = edit.FindText(FR_DOWN | FR_MATCHCASE, 0, -1, tag, &nEnd);
    if (p >= 0)
        edit.SetSel(p, nEnd);
    // The file opens at the tag's line as a double click on its result line
    // opens it, but the tag is already in the list: recorded again, it would
    // become the last entry and the next step would begin the round anew.
    QString path;
    int nLine = 0;
    m_pResultView->ParseFileReference(tag, path, nLine);
    m_pResultView->OpenFileFromResultLine(path, nLine, false);
}

QString CChildFrame::FormatFileTag(const QString& fileName, int nLine) const
{
    if (m_bFindFileNamesOnly)
        return fileName;
    return QStringLiteral("%1 (%2): ").arg(fileName, QString::number(nLine));
}

void CChildFrame::AddFileTag(const QString& fileName, int nLine)
{
    m_fileTags.emplace_back(FormatFileTag(fileName, nLine), nLine);
    m_fileTagPos = std::prev(m_fileTags.end());
    if (m_pResultView && m_pResultView->m_bPickedResultLine)
        m_fileTagStart = m_fileTagPos;
}

bool CChildFrame::HasErrorBatches()
{
    CWindowLock lock(*this);
    return !m_errorBatches.empty();
}

void CChildFrame::SelectBatchInEditor(int nEditorPos, int nLine)
{
    if (m_pQryView)
        m_pQryView->SelectBatchText(nEditorPos, nLine);
}

namespace
{
enum class StepList
{
    None,
    ErrorBatches,
    FileTags
};
} // namespace

void CChildFrame::StepErrorOrTag(bool bNext)
{
    CChildFrame& frame = *this;
    try
    {
        StepList list = StepList::None;
        std::pair<QString, int> entry;
        bool bAtStart = false;
        {
            CWindowLock lock(frame);
            Entries* entries = nullptr;
            Entries::iterator* pos = nullptr;
            Entries::iterator* start = nullptr;
            if (!frame.m_errorBatches.empty())
            {
                list = StepList::ErrorBatches;
                entries = &frame.m_errorBatches;
                pos = &frame.m_errorBatchPos;
                start = &frame.m_errorBatchStart;
            }
            else if (!frame.m_fileTags.empty())
            {
                list = StepList::FileTags;
                entries = &frame.m_fileTags;
                pos = &frame.m_fileTagPos;
                start = &frame.m_fileTagStart;
            }
            else
                return;
            *pos = StepIn(*entries, *pos, bNext);
            entry = **pos;
            bAtStart = *pos == *start;
            if (*start == entries->end())
                *start = *pos;
        }
        if (list == StepList::ErrorBatches)
            frame.GoToErrorBatch(entry);
        else
            frame.GoToFileTag(entry.first);
        if (bAtStart && frame.m_pProgramHost)
        {
            const QString text =
                list == StepList::ErrorBatches
                    ? QStringLiteral("Reached starting point of the error batch search")
                    : QStringLiteral("Reached starting point of the tag search");
            if (frame.m_pProgramHost->DisplaysInfoMessages())
                AfxMessageBox(text + QLatin1Char('.'), MB_ICONINFORMATION);
            else
            {
                QApplication::beep();
                frame.m_pProgramHost->SetStatusPaneText(text);
            }
        }
    }
    catch (...)
    {
        // The step ends where it got to.
    }
    if (frame.m_pQryView)
        frame.m_pQryView->setUpdatesEnabled(true);
    frame.UpdateBars();
}

void CChildFrame::OnNextErrorOrTag()
{
    StepErrorOrTag(true);
}

void CChildFrame::OnPreviousErrorOrTag()
{
    StepErrorOrTag(false);
}

void CChildFrame::OnUpdateNextOrPreviousErrorOrTag(CCmdUI* pCmdUI)
{
    bool bAny = !m_fileTags.empty();
    {
        CWindowLock lock(*this);
        bAny = bAny || !m_errorBatches.empty();
    }
    pCmdUI->Enable(bAny ? TRUE : FALSE);
}
