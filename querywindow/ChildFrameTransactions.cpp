// Transactions of a query window whose connection does not autocommit.
#include "querywindow/ChildFrame.h"

#include "app/MainFrame.h"
#include "app/OVStatusBar.h"
#include "common/ErrorText.h"
#include "platform/ado/Ado.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WinApp.h"

#include <stdexcept>

BOOL CChildFrame::BeginTransaction(BOOL bInteractive)
{
    CWaitCursor wait;
    if (bInteractive && m_pMainFrame)
        COVStatusBar::SetPaneText(m_pMainFrame->m_wndStatusBar, 0,
                                  QStringLiteral("Please wait..."));
    BOOL result = TRUE;
    if (!m_bInTransaction)
    {
        QString error;
        try
        {
            if (!m_pConnection || m_pConnection->BeginTrans() < 0)
                throw std::runtime_error("");
            m_bInTransaction = 1;
        }
        catch (const _com_error& e)
        {
            error = GetAdoErrorsText(m_pConnection);
            if (error.isEmpty())
                error = GetComErrorText(e);
        }
        catch (...)
        {
            error = GetErrorText(0);
        }
        if (!m_bInTransaction)
        {
            result = FALSE;
            if (error.isEmpty())
                error = QString::fromLatin1(kUnknownErrorText);
            if (bInteractive)
            {
                RestoreAndActivate();
                AfxMessageBox(error, MB_ICONSTOP);
            }
            else if (m_wndStatusBar.m_strTransactionInfo.isEmpty())
            {
                if (!m_strConnectMessages.isEmpty())
                    m_strConnectMessages += QStringLiteral("\n\n");
                m_strConnectMessages += error;
            }
        }
    }
    if (bInteractive && m_pMainFrame)
        COVStatusBar::SetPaneText(m_pMainFrame->m_wndStatusBar, 0, QString());
    return result;
}
