// The record a query window of a command-line run writes into the batch log
// when its run ends, and the failure's part of it on standard error, where
// whoever started an unattended run reads it with or without a log. UI
// thread only; nothing here throws.
#include "querywindow/ChildFrame.h"

#include "common/ErrorText.h"
#include "platform/ui/Document.h"
#include "querywindow/ProgramHost.h"

void CChildFrame::WriteBatchRunRecord(bool bFailed)
{
    try
    {
        CProgramHost* program = m_pProgramHost;
        if (!program || (!program->IsBatchLogOpen() && !bFailed))
            return;
        QString output;
        QString caption;
        {
            CWindowLock lock(*this);
            if (!m_strMessages.isEmpty())
            {
                output = m_strMessages;
                caption = QStringLiteral("Messages");
            }
            else
            {
                output = m_strTextResults;
                m_strTextResults.clear();
                caption = m_strOutputCaption;
            }
        }
        output.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        output.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        const CDocument* document = GetActiveDocument();
        const QString end = QStringLiteral("\n\n");
        const QString record = QLatin1Char('[') + (document ? document->GetPathName() : QString()) +
                               QStringLiteral("]\n") + m_strStatusText + end + output + end;
        if (bFailed)
            WriteToStandardError(record.trimmed());
        program->WriteBatchLog(record);
        program->WriteBatchLog(m_strStatusText + QStringLiteral(" | ") +
                               m_wndStatusBar.GetPaneText(m_nAutoCommitPane) +
                               QStringLiteral("* | ") + m_strExecTime + QStringLiteral(" | ") +
                               caption + end);
        program->WriteBatchLog(QLatin1Char('*') + m_wndStatusBar.m_strTransactionInfo + end);
    }
    catch (...)
    {
        // A record that cannot be written leaves the run as it ended.
    }
}
