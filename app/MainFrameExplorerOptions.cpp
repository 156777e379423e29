// The main frame's command for the object explorer's options: the dialog,
// and after OK the options pushed into every open explorer and stored.
#include "app/MainFrame.h"

#include "explorer/SchemaOptionsDlg.h"
#include "platform/ui/MessageBox.h"

void CMainFrame::OnOptionsObjectExplorer()
{
    CSchemaOptionsDlg dialog(this);
    if (dialog.DoModal() == IDOK)
        ApplySchemaOptions(this, dialog);
}
