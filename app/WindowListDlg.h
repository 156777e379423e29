// CWindowListDlg: the modal "Windows" dialog that lists every open query
// window of the main frame (data source and file name, with the window's
// run state before the data source) and acts on the selected rows:
// activate one, save, close, cascade, tile either way, minimise. Its
// buttons and the list's context menu enable by the number of selected
// rows; a column's heading sorts the rows, the first click descending.
//
// A row keeps its window as item data; every action first looks the
// window up among the main frame's windows, so a row whose window has gone
// is skipped. DoModal runs through ui::RunModal (kind "CWindowListDlg",
// the dialog in the request). UI thread only; failures reach the caller
// (CMainFrame::ShowWindowList), which shows them.
#pragma once

#include "platform/ui/WinTypes.h"

#include <QDialog>

#include <map>
#include <vector>

class CChildFrame;
class CListCtrl;
class CMainFrame;
class QMdiArea;
class QMenu;
class QPushButton;

class QMdiSubWindow;

class CWindowListDlg : public QDialog
{
public:
    // Control and menu ids of the dialog's buttons and context menu items.
    static constexpr int IDC_WINDOW_LIST = 1098;
    static constexpr int IDC_ACTIVATE = 3;
    static constexpr int IDC_SAVE = 5;
    static constexpr int IDC_CLOSE_WINDOWS = 6;
    static constexpr int IDC_CASCADE = 1095;
    static constexpr int IDC_TILE_HORZ = 1017;
    static constexpr int IDC_TILE_VERT = 32892;
    static constexpr int IDC_MINIMIZE = 1091;
    static constexpr int ID_LIST_ACTIVATE = 187; // to 193, in the buttons' order

    explicit CWindowListDlg(CMainFrame* pMainFrame);

    int DoModal();

    CListCtrl* GetList() const { return m_list; }
    // The window Activate brought back, or null.
    CChildFrame* GetActivatedWindow() const { return m_pActivated; }
    // The button of control id nID (IDOK: the Close button), or null.
    QPushButton* GetButton(int nID) const;
    // The list's context menu, its items enabled as the buttons are; the
    // caller owns it.
    QMenu* CreateContextMenu();

    void OnActivate();
    void OnSave();
    void OnCloseWindows();
    void OnCascade();
    void OnTileHorz();
    void OnTileVert();
    void OnMinimize();
    void OnColumnClick(int nColumn);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillList();
    // The MDI child the area holds active, or the one it makes active next
    // when that one has just closed.
    QMdiSubWindow* ActiveSubWindow() const;
    void SelectActiveRow();
    void UpdateButtons();
    // The row's window when it is still one of the main frame's windows.
    CChildFrame* RowWindow(int nItem) const;
    // The selected rows, from the top.
    std::vector<int> SelectedRows() const;
    // Restores the selected rows' windows, minimises the others, then
    // arranges the area with arrange.
    void ArrangeSelected(void (*arrange)(QMdiArea*));
    void UpdateActiveBars();

    CMainFrame* m_pMainFrame;
    CChildFrame* m_pActivated = nullptr;
    CListCtrl* m_list = nullptr;
    std::map<int, QPushButton*> m_buttons;
    bool m_bSortAscending = true;
};
