// The main frame's New Connections options command. The dialog writes its
// own values on OK; only query windows made afterwards read them.
#include "app/MainFrame.h"

#include "app/MainApp.h"
#include "dialogs/NewConnectionOptionsDlg.h"
#include "platform/ui/WaitCursor.h"

void CMainFrame::OnOptionsNewConnections()
{
    CWaitCursor wait;
    const CMainApp* app = GetMainApp();
    CNewConnectionOptionsDlg dialog(this, app && app->m_bOdbcProviderAvailable);
    dialog.DoModal();
}
