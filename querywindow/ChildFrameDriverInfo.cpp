// Help > ODBC Driver Information: hands the window's ODBC connect string to
// the DRVINFO61 component, which opens a connection of its own and shows the
// "ODBC Driver Information" sheet until the user closes it. The window's own
// connection is never handed over and stays as it was.
#include "querywindow/ChildFrame.h"

#include "common/ComHelpers.h"
#include "common/ConnectionStrings.h"
#include "drvinfo/ODBCDriverInfo61.h"
#include "platform/com/Com.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WinApp.h"
#include "querywindow/CompanionComponents.h"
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
        const ComPtr<IODBCDriverInfo61> info =
            CreateRunningComponent<IODBCDriverInfo61>(CLSID_ODBCDriverInfo61);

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
        const HRESULT hr = info->Display1(connect, catalog.isEmpty() ? QString() : catalog, 0, link);
        if (FAILED(hr))
            _com_issue_errorex(hr, info.GetInterfacePtr(), IID_IODBCDriverInfo61);
    }
    catch (...)
    {
        // Whatever failed leaves the window and its connection as they were;
        // the user hears why.
        ShowComponentCallFailure();
    }
    FreeUnusedComLibraries();
}
