/*
 * Asks the printing layer about printers under a wait cursor, and goes on to the message box only
 * when it reports none.
 */
#include "common/PrinterCheck.h"

#include "platform/ui/MessageBox.h"
#include "platform/ui/Print.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WinApp.h"

bool CheckPrinterInstalled()
{
    {
        // The inner block ends this object's life before the message box opens.
        CWaitCursor wait;
        if (ui::IsPrinterInstalled())
            return true;
    }
    // Printers are added in the desktop's own settings here.
    AfxMessageBox(QStringLiteral("Before you can print, you need to install a printer.\nTo do "
                                 "this, open your desktop's printer settings, and then add a "
                                 "printer."),
                  MB_ICONINFORMATION);
    return false;
}
