// Publishing at the end of an execute-and-save run: the completion routine
// hands the saved file to the publishing thread, whose done message then
// ends the run. User-interface thread only.
#include "querywindow/ChildFrame.h"

#include "common/ErrorText.h"
#include "execution/PublishThread.h"

#include <system_error>

BOOL CChildFrame::StartPublishing()
{
    if (!m_bSaveMode || m_bAbortPending || m_bBatchFailed || m_bStop || m_bBatchCompleted)
        return FALSE;
    const SavedResultKind kind = ChooseSavedResultToPublish(m_saveParams);
    const bool bFormatPublishes =
        (kind == SavedResultKind::XmlTable && m_saveParams.m_nFormat == ExportFormatXml) ||
        (kind == SavedResultKind::HtmlPage && m_saveParams.m_nFormat == ExportFormatHtml) ||
        (kind == SavedResultKind::Workbook && m_saveParams.m_nFormat == ExportFormatDelimitedText);
    if (!bFormatPublishes)
        return FALSE;
    QString error;
    try
    {
        // A thread of an earlier run has posted its end already.
        ParkThreadObject(m_pPublishThread);
        m_saveParams.m_pFrame = this;
        m_pPublishThread = StartPublishingThread(&m_saveParams, GetSafeHandle());
        m_bPublishing = 1;
        return TRUE;
    }
    catch (const std::system_error& e)
    {
        error = QString::fromLocal8Bit(e.code().message().c_str());
    }
    catch (...)
    {
        error = GetLastErrorText();
    }
    m_bBatchFailed = 1;
    AppendBatchError(error.trimmed().isEmpty() ? QString::fromLatin1(kUnknownErrorText) : error);
    return FALSE;
}
