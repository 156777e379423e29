// CFolderBrowser: the program's folder picker. It holds a title, an initial
// folder and, after Browse, the chosen path. Browse shows a folder dialog
// (existing folders only, no New Folder button) through the modal seam as
// kind "FolderDialog" with the QFileDialog in the request, so a test can
// pick a folder by selecting it in the dialog and answering IDOK. UI thread
// only; nothing throws.
#pragma once

#include <QString>

class QWidget;

class CFolderBrowser
{
public:
    explicit CFolderBrowser(QWidget* pOwner) : m_pOwner(pOwner) {}

    // Above 0 with m_strPath set when the user picked a folder, else 0.
    int Browse();

    QString m_strTitle;         // "Open" when empty
    QString m_strInitialFolder; // where the dialog opens
    QString m_strPath;          // the folder picked

private:
    QWidget* m_pOwner;
};
