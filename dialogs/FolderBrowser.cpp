#include "dialogs/FolderBrowser.h"

#include "platform/ui/MessageBox.h"
#include "platform/ui/Modal.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

int CFolderBrowser::Browse()
{
    QString root;
    if (!m_strRoot.isEmpty())
    {
        const QFileInfo rootInfo(m_strRoot);
        if (!rootInfo.isDir())
            return 0;
        root = QDir::cleanPath(rootInfo.absoluteFilePath());
    }
    const QString title = m_strTitle.isEmpty() ? QStringLiteral("Open") : m_strTitle;
    QFileDialog dialog(m_pOwner, title, m_strInitialFolder.isEmpty() ? root : m_strInitialFolder);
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
    const QFileInfo folder(chosen.front());
    if (!folder.isDir())
        return 0;
    const QString path = QDir::cleanPath(folder.absoluteFilePath());
    if (!root.isEmpty() && path != root && !path.startsWith(root + QLatin1Char('/')) &&
        root != QLatin1String("/"))
        return 0;
    m_strPath = path;
    return 1;
}
