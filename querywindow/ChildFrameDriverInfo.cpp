// Help > ODBC Driver Information: hands the window's ODBC connect string to
// the DRVINFO61 component, which opens a connection of its own and shows the
// "ODBC Driver Information" sheet until the user closes it. The window's own
// connection is never handed over and stays as it was.
#include "querywindow/ChildFrame.h"

#include "common/ComHelpers.h"
#include "common/ConnectionStrings.h"
#include "common/ErrorText.h"
#include "drvinfo/ODBCDriverInfo61.h"
#include "platform/com/Com.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WinApp.h"
#include "querywindow/ProgramHost.h"

void CChildFrame::RegisterDriverInfoHandlers()
{
    ON_COMMAND(ID_ODBC_DRIVER_INFO, &CChildFrame::OnShowOdbcDriverInfo);
    ON_UPDATE_COMMAND_UI(ID_ODBC_DRIVER_INFO, &CChildFrame::OnUpdateOdbcDriverInfo);
}

void CChildFrame::OnUpdateOdbcDriverInfo(CCmdUI* pCmdUI)
{
    // A running batch does not matter: the component has a connection of
    // its own.
    pCmdUI->Enable(m_bMsdasqlProvider && m_nConnectionState == 1);
}

void CChildFrame::OnShowOdbcDriverInfo()
{
    CWaitCursor wait;
    update();
    const QString folder = m_pProgramHost ? m_pProgramHost->GetProgramFolder() : QString();
    try
    {
        if (m_pProgramHost && m_pProgramHost->IsOdbcProviderAvailable())
            EnsureComServerRegistered(QString::fromLatin1(kDrvInfoProgId),
                                      QString::fromLatin1(kDrvInfoLibraryFileName), folder);
        ComPtr<IUnknown> unknown;
        HRESULT hr = CoCreateInstance(CLSID_ODBCDriverInfo61, nullptr, CLSCTX_ALL, IID_IUnknown,
                                      unknown.ReleaseAndGetVoidAddressOf());
        if (FAILED(hr))
            _com_issue_errorex(hr);
        if (hr = OleRun(unknown.GetInterfacePtr()); FAILED(hr))
            _com_issue_errorex(hr);
        ComPtr<IODBCDriverInfo61> info;
        if (hr = unknown.QueryInterface(&info); FAILED(hr))
            _com_issue_errorex(hr);
        unknown.Release();

        // A DB2 data source named without its alias is chosen again at the
        // driver manager's prompt.
        const QString connect = IsDb2DsnWithoutAlias(m_strConnectionString)
                                    ? QString()
                                    : StripOdbcPrefix(m_strExtendedProperties);
        const QString catalog = GetSelectedCatalog();
        // The program's readme, which also tells the component not to prompt.
        QString link =
            QStringLiteral("\"file://") + folder + QStringLiteral("/readme.htm#Scalar_Functions\"");
        link.replace(u' ', QStringLiteral("%20"));
        hr = info->Display1(connect, catalog.isEmpty() ? QString() : catalog, 0, link);
        if (FAILED(hr))
            _com_issue_errorex(hr, info.GetInterfacePtr(), IID_IODBCDriverInfo61);
    }
    catch (const _com_error& e)
    {
        AfxMessageBox(GetComErrorText(e), MB_OK | MB_ICONERROR);
    }
    catch (...)
    {
        // Whatever else failed leaves the window and its connection as they
        // were; the user hears why.
        QString text = GetLastErrorText();
        if (text.isEmpty())
            text = QStringLiteral("An unknown error has occurred.");
        AfxMessageBox(text, MB_OK | MB_ICONERROR);
    }
    FreeUnusedComLibraries();
}
