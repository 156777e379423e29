/*
 * Runs a dialog again and again until its input passes a check or the user cancels, and builds a
 * one-field dialog whose OK button makes that check itself.
 */
#include "platform/ui/ValidatedModal.h"

#include "platform/ui/MessageBox.h"
#include "platform/ui/Modal.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

int RunValidatedModal(QDialog& dialog, const QString& kind, BOOL& bDone,
                      const std::function<BOOL()>& onOk)
{
    for (;;)
    {
        // Cleared each round, since a TRUE left from an earlier round would let the next OK skip
        // onOk.
        bDone = FALSE;
        const int answer = ui::RunDialogModal(dialog, kind, dialog.windowTitle());
        if (answer != IDOK)
            return IDCANCEL;
        // bDone is tested first so that one press of OK does not run the check twice.
        if (bDone || onOk())
            return IDOK;
    }
}

QLineEdit* BuildSingleEditLayout(QDialog& dialog, const QString& label, const QString& text,
                                 int nMaxLength, const std::function<BOOL()>& onOk)
{
    auto* layout = new QVBoxLayout(&dialog);
    auto* form = new QFormLayout();
    auto* edit = new QLineEdit(text, &dialog);
    edit->setMaxLength(nMaxLength);
    edit->selectAll();
    auto* caption = new QLabel(label, &dialog);
    caption->setBuddy(edit);
    form->addRow(caption, edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // The lambda keeps its own copy of onOk because it is called after this function has returned.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog,
                     [&dialog, onOk]
                     {
                         if (onOk())
                             dialog.accept();
                     });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    return edit;
}
