#include "dialogs/FolderBrowser.h"

#include "platform/ui/MessageBox.h"
#include "platform/ui/Modal.h"

#include <QFileDialog>

int CFolderBrowser::Browse()
{
    const QString title = m_strTitle.isEmpty() ? QStringLiteral("Open") : m_strTitle;
    QFileDialog dialog(m_pOwner, title, m_strInitialFolder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    ui::ModalRequest request;
    request.kind = QStringLiteral("FolderDialog");
    request.text = title;
    request.caption = title;
    request.dialog = &dialog;
    const int answer = ui::RunModal(
        request, [&dialog] { return dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL; });
    const QStringList chosen = dialog.selectedFiles();
    if (answer != IDOK || chosen.isEmpty() || chosen.front().isEmpty())
        return 0;
    m_strPath = chosen.front();
    return 1;
}
