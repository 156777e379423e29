#include "dialogs/ValidatedModal.h"

#include "platform/ui/MessageBox.h"
#include "platform/ui/Modal.h"

#include <QDialog>

int RunValidatedModal(QDialog& dialog, const QString& kind, BOOL& bDone,
                      const std::function<BOOL()>& onOk)
{
    ui::ModalRequest request;
    request.kind = kind;
    request.text = dialog.windowTitle();
    request.caption = dialog.windowTitle();
    request.dialog = &dialog;
    for (;;)
    {
        bDone = FALSE;
        const int answer = ui::RunModal(
            request, [&dialog] { return dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL; });
        if (answer != IDOK)
            return IDCANCEL;
        if (bDone || onOk())
            return IDOK;
    }
}
