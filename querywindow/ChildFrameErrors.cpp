// Error batches of a run: errors appended to the messages as tagged texts
// that remember where their batch began in the editor.
#include "querywindow/ChildFrame.h"

void CChildFrame::ResetErrorBatches()
{
    m_nErrorBatchCount = 0;
    m_errorBatches.clear();
    m_errorBatchPos = m_errorBatches.end();
    m_errorBatchStart = m_errorBatches.end();
}

void CChildFrame::AppendBatchError(const QString& text)
{
    CSafeLock lock(m_lock);
    AppendErrorBatchToMessages(text);
}

void CChildFrame::AppendErrorBatchToMessages(const QString& text)
{
    ++m_nErrorBatchCount;
    const QString number = QString::number(m_nErrorBatchCount);
    const QString openTag = QStringLiteral("<eb") + number + QLatin1Char('>');
    if (!m_strMessages.isEmpty())
        m_strMessages += QStringLiteral("\n\n");
    m_strMessages += openTag + text + QStringLiteral("</eb") + number + QLatin1Char('>');
    m_errorBatches.emplace_back(openTag, m_batchParams.m_nEditorPos);
}
