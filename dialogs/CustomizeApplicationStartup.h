// CCustomizeApplicationStartup: the "Application Startup" dialog, where the
// user picks what the program shows when it starts: the Data Link
// Properties dialog (item 0), the data link file open dialog (1, with the
// folder it opens in), the ODBC data sources (2), a "DSN-less" login through
// one installed ODBC driver (3, the driver's name kept beside it), the
// connection-string dialog (4), the Files with Connection dialog (6) or
// nothing (5). The two ODBC entries are offered only when the ODBC provider
// is there. OK stores the choice under Customize\Application Startup
// ("Startup Item", "UDL Location" for item 1, "Startup "DSN-less" String"
// for item 3); it takes effect at the next start.
//
// A stored driver that is no longer installed selects the opened "ODBC
// "DSN-less" Logins" folder, and OK stays off until a driver is chosen.
// Double-clicking a driver (any item without children) confirms the dialog;
// on the folder it only opens or closes it.
//
// DoModal runs through the modal seam (kind "CCustomizeApplicationStartup",
// the dialog in the request): an answerer may choose in the tree and answer
// IDOK, which acts as the OK button; a refused OK asks again. UI thread
// only; nothing here throws.
#pragma once

#include "platform/ui/WinTypes.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

// What the dialog needs to know of the program.
struct StartupDialogFacts
{
    bool bVistaOrLater = true;
    int nExplorerTheme = 1;
    bool bOdbcProviderAvailable = false;
    // The installed ODBC drivers as the New Query menu lists them: each
    // name followed by "...".
    QStringList driverMenuTexts;
    // Where the data link file open dialog starts when no folder is stored.
    QString defaultFolder;
};

class CCustomizeApplicationStartup : public QDialog
{
public:
    CCustomizeApplicationStartup(QWidget* parent, StartupDialogFacts facts);

    // IDOK after the choice was stored, else IDCANCEL.
    int DoModal();

    // Tree 1109, edit 1124, button 1002 ("..."), OK 1 and Cancel 2, or null.
    QWidget* Control(int nID) const;

    QString m_strUdlLocation;

private:
    void OnInitDialog();
    void FillTree();
    // Selects the item whose text is the text of item data nItem (the
    // stored driver name for 3); -1 also opens the folder. FALSE when none.
    BOOL SelectStartupItem(int nItem);
    void OnTreeSelChanged();
    void OnTreeDoubleClick(QTreeWidgetItem* item);
    void OnBrowse();
    BOOL OnOK();
    // An information box and, with a control, the focus on it; FALSE.
    BOOL Refuse(const QString& text, QWidget* focus);

    StartupDialogFacts m_facts;
    QTreeWidget* m_tree = nullptr;
    QLineEdit* m_editUdlLocation = nullptr;
    QPushButton* m_btnBrowse = nullptr;
    QPushButton* m_btnOk = nullptr;
    QPushButton* m_btnCancel = nullptr;
    BOOL m_bDone = FALSE;
};
