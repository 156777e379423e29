// CFolderBrowser: the program's folder picker. It holds a title, an initial
// folder, an optional root and, after Browse, the chosen path. Browse shows
// a folder dialog (existing folders only, no New Folder button) through the
// modal seam as kind "FolderDialog" with the QFileDialog in the request, so
// a test can pick a folder by selecting it in the dialog and answering
// IDOK. UI thread only; nothing throws.
#pragma once

#include <QString>

class QWidget;

class CFolderBrowser
{
public:
    explicit CFolderBrowser(QWidget* pOwner) : m_pOwner(pOwner) {}

    // Above 0 with m_strPath set to the full path of the folder picked;
    // 0 when the user cancelled, when what was picked is no existing folder
    // (or lies outside the root), or when the root is no folder.
    int Browse();

    QString m_strTitle;         // "Open" when empty
    QString m_strInitialFolder; // where the dialog opens; empty: the root
    QString m_strRoot;          // the folder whose tree is offered; empty: all
    QString m_strPath;          // the folder picked

private:
    QWidget* m_pOwner;
};
