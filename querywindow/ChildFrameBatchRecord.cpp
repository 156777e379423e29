// The record a query window of a command-line run writes into the batch log
// when its run ends, and the failure's part of it on standard error, where
// whoever started an unattended run reads it with or without a log. UI
// thread only; nothing here throws.
#include "querywindow/ChildFrame.h"

#include "app/MainApp.h"
#include "platform/ui/Document.h"

void CChildFrame::WriteBatchRunRecord(bool bFailed)
{
    try
    {
        CMainApp* app = GetMainApp();
        if (!app || (!app->m_bBatchLogOpen && !bFailed))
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
        app->WriteBatchLog(record);
        app->WriteBatchLog(m_strStatusText + QStringLiteral(" | ") +
                           m_wndStatusBar.GetPaneText(m_nAutoCommitPane) + QStringLiteral("* | ") +
                           m_strExecTime + QStringLiteral(" | ") + caption + end);
        app->WriteBatchLog(QLatin1Char('*') + m_wndStatusBar.m_strTransactionInfo + end);
    }
    catch (...)
    {
        // A record that cannot be written leaves the run as it ended.
    }
}
