// CWorkspaceOptionsDlg: the "Recently Used Lists" dialog, the number of
// items every recently used list holds (1 to 16; a stored value outside
// that range shows 16). OK checks the number (empty, or not a number from 1
// to 16: an information box and the focus back on the edit), then saves
// the lists with their current size, stores "Max Items" and builds the
// lists again with the new size, which keeps only that many of the most
// recent entries of each. The lists belong to the application, which the
// caller reaches through the two hooks.
//
// DoModal runs through the modal seam (kind "CWorkspaceOptionsDlg", the
// dialog in the request): an answerer may set the edit and answer IDOK,
// which acts as the OK button; a refused OK asks again. UI thread only;
// nothing here throws.
#pragma once

#include "platform/ui/WinTypes.h"

#include <QDialog>
#include <QString>

#include <functional>

class QLineEdit;
class QWidget;

class CWorkspaceOptionsDlg : public QDialog
{
public:
    // What OK does to the application's lists around storing the size.
    struct RecentListHooks
    {
        std::function<void()> saveRecentLists;  // writes them with their current size
        std::function<void()> setUpRecentLists; // builds them from the profile's size
    };

    CWorkspaceOptionsDlg(QWidget* parent, RecentListHooks hooks);

    // IDOK once the size was stored and the lists rebuilt, else IDCANCEL.
    int DoModal();

    // Edit 1043, or null.
    QWidget* Control(int nID) const;

    QString m_strMaxItems;
    int m_nMaxItems = 16;

private:
    BOOL OnOK();
    BOOL ValidateAndSave();

    RecentListHooks m_hooks;
    QLineEdit* m_editMaxItems = nullptr;
    BOOL m_bDone = FALSE;
};
