// COrganizeResourcesDlg: "Organize Resources", where the user edits the
// Help > Resources list: one row per link (columns "Name" and "URL"), Add,
// Remove (also the Delete key and the context menu) and Properties (also a
// double-click and the context menu), and a click on a heading sorting by
// that column, first descending and then alternating. At most
// kMaxResourceItems rows: Add beyond that says so and opens nothing. OK
// stores the rows in their shown order as General "SQL URLs" (see
// common/ResourceList.h), and stores an empty list as an empty value;
// Cancel stores nothing. The Help menu reads the value afresh when it next
// opens.
//
// DoModal runs through ui::RunModal (kind "COrganizeResourcesDlg", the
// dialog in the request); an answerer drives the buttons and list and
// answers IDOK to press OK (a failed store keeps the dialog open and asks
// again). UI thread only; failures are shown, nothing throws.
#pragma once

#include "common/ResourceList.h"
#include "platform/ui/WinTypes.h"

#include <QDialog>

#include <map>

class CListCtrl;
class QMenu;
class QPushButton;

class COrganizeResourcesDlg : public QDialog
{
public:
    // resources: the links the Help menu holds now, listed in key order.
    COrganizeResourcesDlg(QWidget* parent, const std::map<int, CNameValueItem>& resources);

    int DoModal();

    CListCtrl* GetList() const { return m_list; }
    QPushButton* AddButton() const { return m_pAdd; }
    QPushButton* RemoveButton() const { return m_pRemove; }
    QPushButton* PropertiesButton() const { return m_pProperties; }
    // The context menu for the list as it would show now: "Remove" and
    // "Properties", greyed without a selected row. The caller owns it.
    QMenu* CreateContextMenu();

    void OnAdd();
    void OnRemove();
    void OnProperties();
    void OnColumnClick(int nColumn);
    // OK: FALSE when the list could not be stored (the dialog stays open).
    BOOL OnOK();

    const int m_nMaxItems = kMaxResourceItems;
    bool m_bSortAscending = true;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnInitDialog(const std::map<int, CNameValueItem>& resources);
    int AppendRow(const QString& name, const QString& url);
    void SelectRow(int nItem);
    void UpdateButtons();

    CListCtrl* m_list = nullptr;
    QPushButton* m_pAdd = nullptr;
    QPushButton* m_pRemove = nullptr;
    QPushButton* m_pProperties = nullptr;
    BOOL m_bDone = FALSE;
};
