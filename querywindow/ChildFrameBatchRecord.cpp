// The record a query window of a command-line run writes into the batch log
// when its run ends. A failed run's record reaches standard error once,
// through the program host's NoteBatchRunFailure. UI thread only; nothing
// here throws.
#include "querywindow/ChildFrame.h"

#include "platform/ui/Document.h"
#include "querywindow/ProgramHost.h"

void CChildFrame::WriteBatchRunRecord()
{
    try
    {
        CProgramHost* program = m_pProgramHost;
        if (!program || !program->IsBatchLogOpen())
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
