/*
 * Shows the dialog until it is cancelled or its input accepted, calling onOk only when the dialog
 * has not already set bDone itself.
 */
#include "dialogs/ValidatedModal.h"

#include "platform/ui/MessageBox.h"
#include "platform/ui/Modal.h"

#include <QDialog>

int RunValidatedModal(QDialog& dialog, const QString& kind, BOOL& bDone,
                      const std::function<BOOL()>& onOk)
{
    for (;;)
    {
        bDone = FALSE;
        const int answer = ui::RunDialogModal(dialog, kind, dialog.windowTitle());
        if (answer != IDOK)
            return IDCANCEL;
        if (bDone || onOk())
            return IDOK;
    }
}
