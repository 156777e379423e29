/*
 * Shows a message for the exception being handled, which the bare throw raises again to learn its
 * type; outside a catch handler that throw would terminate the program.
 */
#include "querywindow/CompanionComponents.h"

#include "common/ErrorText.h"
#include "platform/ui/WinApp.h"

void ShowComponentCallFailure()
{
    QString text;
    try
    {
        throw;
    }
    catch (const _com_error& e)
    {
        text = GetComErrorText(e);
    }
    catch (...)
    {
        text = GetLastErrorText();
        if (text.isEmpty())
            text = QStringLiteral("An unknown error has occurred.");
    }
    AfxMessageBox(text, MB_OK | MB_ICONERROR);
}
