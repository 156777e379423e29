// The main frame's command for the object explorer's options: the dialog,
// and after OK the options pushed into every open explorer and stored.
#include "app/MainFrame.h"

#include "app/MainApp.h"
#include "explorer/SchemaOptionsDlg.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WaitCursor.h"
#include "querywindow/ChildFrame.h"

void CMainFrame::OnOptionsObjectExplorer()
{
    const CMainApp* app = GetMainApp();
    CSchemaOptionsDlg dialog(this, app ? app->m_bVistaOrLater : true);
    if (dialog.DoModal() != IDOK)
        return;
    CWaitCursor wait;
    for (CChildFrame* window : m_queryWindows)
    {
        try
        {
            if (window)
                window->ApplyExplorerOptions(dialog);
        }
        catch (...)
        {
            // One window's failure leaves the others their update.
        }
    }
    StoreSchemaOptions(dialog);
}
