// Query > Current Connection Options: the dialog for this window's own
// connection, and the two setters that put a time-out and a cache size on
// the live ADO objects. The dialog applies the time-out, the cache size and
// the quoted-identifier setting itself during OK; the window takes the rest
// afterwards.
#include "querywindow/ChildFrame.h"

#include "common/ErrorText.h"
#include "dialogs/CurrentConnectionOptionsDlg.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WinApp.h"
#include "querywindow/ProgramHost.h"

namespace
{
// The error box of a setter whose ADO call failed.
void ShowSetterFailure(const ADODB::ConnectionPtr& connection, const _com_error* error)
{
    QString text;
    if (error)
    {
        text = GetAdoErrorsText(connection);
        if (text.isEmpty())
            text = GetComErrorText(*error);
    }
    else
        text = GetErrorText(0);
    if (text.isEmpty())
        text = QStringLiteral("An unknown error has occurred.");
    AfxMessageBox(text, MB_ICONERROR);
}
} // namespace

BOOL CChildFrame::SetCommandTimeout(int nSeconds)
{
    try
    {
        if (!m_pConnection)
            _com_issue_error(E_POINTER);
        m_pConnection->PutCommandTimeout(nSeconds);
        m_nCommandTimeout = nSeconds;
        return TRUE;
    }
    catch (const _com_error& e)
    {
        ShowSetterFailure(m_pConnection, &e);
    }
    catch (...)
    {
        ShowSetterFailure(m_pConnection, nullptr);
    }
    return FALSE;
}

BOOL CChildFrame::SetCacheSize(int nSize)
{
    if (m_bRunning)
        return FALSE;
    if (nSize == m_nCacheSize)
        return TRUE;
    try
    {
        if (!m_pRecordset)
            _com_issue_error(E_POINTER);
        m_pRecordset->PutCacheSize(nSize);
        m_nCacheSize = nSize;
        return TRUE;
    }
    catch (const _com_error& e)
    {
        ShowSetterFailure(m_pConnection, &e);
    }
    catch (...)
    {
        ShowSetterFailure(m_pConnection, nullptr);
    }
    return FALSE;
}

void CChildFrame::OnConnectionOptions()
{
    // The dialog reaches the window only through this small host.
    class Host final : public CConnectionOptionsHost
    {
    public:
        explicit Host(CChildFrame& frame) : m_frame(frame) {}
        BOOL SetCommandTimeout(int nSeconds) override
        {
            return m_frame.SetCommandTimeout(nSeconds);
        }
        BOOL SetCacheSize(int nSize) override { return m_frame.SetCacheSize(nSize); }
        void CloseRecordset() override { m_frame.CloseRecordset(); }
        ADODB::RecordsetPtr GetRecordset() const override { return m_frame.m_pRecordset; }
        ADODB::ConnectionPtr GetConnection() const override { return m_frame.m_pConnection; }

    private:
        CChildFrame& m_frame;
    };

    CWaitCursor wait;
    CurrentConnectionSettings settings;
    settings.nCommandTimeout = m_nCommandTimeout;
    settings.nCacheSize = m_nCacheSize;
    settings.bCacheSizeFixed = m_pProgramHost && m_pProgramHost->IsOdbcProviderAvailable() &&
                               m_bMsdasqlProvider && m_bCacheSizeOverride;
    settings.strBatchSeparator = m_strBatchSeparator;
    settings.bStopOnFailedBatch = m_bStopOnFailedBatch;
    settings.strLiteralQuote = m_strLiteralQuote;
    settings.bUseQuotedIdentifiers = m_bUseQuotedIdentifiers;
    settings.nQueryThreadPriority = m_nQueryThreadPriority;
    settings.bTSqlFamily = m_bTSqlFamily != 0;
    Host host(*this);
    CCurrentConnectionOptionsDlg dialog(this, host, settings);
    if (dialog.DoModal() != IDOK)
        return;
    SetCommandTimeout(dialog.m_nQueryTimeout);
    m_strBatchSeparator = dialog.m_strBatchSeparator;
    if (dialog.m_bQuotedIdentifiersSupported)
        SetQuoteCharacters(dialog.m_bUseQuotedIdentifiers);
    m_bStopOnFailedBatch = dialog.m_bStopOnBatchFailure;
    m_nQueryThreadPriority = dialog.m_nThreadPriority;
}
