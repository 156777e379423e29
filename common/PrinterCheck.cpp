#include "common/PrinterCheck.h"

#include "platform/ui/MessageBox.h"
#include "platform/ui/Print.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WinApp.h"

bool CheckPrinterInstalled()
{
    {
        CWaitCursor wait;
        if (ui::IsPrinterInstalled())
            return true;
    }
    AfxMessageBox(QStringLiteral("Before you can print, you need to install a printer.\nTo do "
                                 "this, click Start, point to Settings, click Printers, and then "
                                 "double-click Add Printer."),
                  MB_ICONINFORMATION);
    return false;
}
