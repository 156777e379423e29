// The list view control in place, in its report style: a QTreeWidget without
// a root level, with columns, rows addressed by index from 0, sub-item texts,
// item images from an image list, item data, selection and focus states,
// item rectangles for context menus, and sorting by a caller's comparison of
// item data.
//
// Rectangles and points are in the coordinates of the list's viewport, the
// area below the header that holds the rows (the Windows control's client
// area less its header). The widget belongs to its Qt parent. UI thread only;
// nothing here throws: calls with an index outside the rows or columns answer
// false, -1 or an empty text.
#pragma once

#include <QIcon>
#include <QList>
#include <QRect>
#include <QString>
#include <QTreeWidget>

#include <cstdint>
#include <functional>

// Styles (ModifyStyle). Without LVS_SINGLESEL rows are selected as in a file
// list (Ctrl and Shift extend); LVS_NOSORTHEADER makes the headings
// unclickable; the selection always shows here, so LVS_SHOWSELALWAYS is kept
// for callers that read it back.
constexpr unsigned LVS_SINGLESEL = 0x0004;
constexpr unsigned LVS_SHOWSELALWAYS = 0x0008;
constexpr unsigned LVS_NOSORTHEADER = 0x8000;

// Extended styles (SetExtendedStyle). Without full-row selection a click
// selects the cell alone; the others are kept for callers that read them back
// (rows are drawn double-buffered and without grid lines here anyway).
constexpr unsigned LVS_EX_GRIDLINES = 0x00000001;
constexpr unsigned LVS_EX_FULLROWSELECT = 0x00000020;
constexpr unsigned LVS_EX_INFOTIP = 0x00000400;
constexpr unsigned LVS_EX_DOUBLEBUFFER = 0x00010000;

// Item states.
constexpr unsigned LVIS_FOCUSED = 0x0001;
constexpr unsigned LVIS_SELECTED = 0x0002;

// GetNextItem flags.
constexpr unsigned LVNI_ALL = 0x0000;
constexpr unsigned LVNI_FOCUSED = 0x0001;
constexpr unsigned LVNI_SELECTED = 0x0002;

// GetItemRect parts.
constexpr unsigned LVIR_BOUNDS = 0;
constexpr unsigned LVIR_ICON = 1;
constexpr unsigned LVIR_LABEL = 2;

// Column formats.
constexpr int LVCFMT_LEFT = 0x0000;
constexpr int LVCFMT_RIGHT = 0x0001;
constexpr int LVCFMT_CENTER = 0x0002;

class CListCtrl : public QTreeWidget
{
public:
    explicit CListCtrl(QWidget* parent = nullptr);

    // Columns. nWidth -1 sizes the column to its heading.
    int InsertColumn(int nCol, const QString& heading, int nFormat = LVCFMT_LEFT, int nWidth = -1);
    bool DeleteColumn(int nCol);
    int GetColumnCount() const; // the header's item count
    int GetColumnWidth(int nCol) const;
    bool SetColumnWidth(int nCol, int cx);

    // Rows. nItem past the end appends; a negative one fails with -1. The
    // image is an index into the image list, -1 for none.
    int InsertItem(int nItem, const QString& text, int nImage = -1);
    bool DeleteItem(int nItem);
    bool DeleteAllItems();
    int GetItemCount() const;
    // Sub-item 0 is the item's own text; a sub-item without a column fails.
    bool SetItemText(int nItem, int nSubItem, const QString& text);
    QString GetItemText(int nItem, int nSubItem) const;
    bool SetItemData(int nItem, std::intptr_t dwData);
    std::intptr_t GetItemData(int nItem) const;
    bool SetItemImage(int nItem, int nImage);
    int GetItemImage(int nItem) const; // -1 when the row has none

    void SetImageList(const QList<QIcon>& images);

    // Selection and focus.
    bool SetItemState(int nItem, unsigned nState, unsigned nMask);
    unsigned GetItemState(int nItem, unsigned nMask) const;
    int GetSelectedCount() const;
    // The next row after nItem (-1: from the first) that has every state of
    // nFlags; -1 when none.
    int GetNextItem(int nItem, unsigned nFlags) const;

    bool EnsureVisible(int nItem, bool bPartialOK);
    bool GetItemRect(int nItem, QRect* pRect, unsigned nCode) const;
    int HitTest(QPoint point) const; // the row at a viewport point, or -1

    unsigned GetStyle() const { return m_dwStyle; }
    void ModifyStyle(unsigned dwRemove, unsigned dwAdd);
    unsigned GetExtendedStyle() const { return m_dwExStyle; }
    unsigned SetExtendedStyle(unsigned dwExStyle); // answers the previous styles

    // Orders the rows by their item data: compare answers < 0 when the first
    // belongs before the second. States and item data move with their rows.
    bool SortItems(const std::function<int(std::intptr_t, std::intptr_t)>& compare);

private:
    QTreeWidgetItem* Row(int nItem) const;
    QIcon ImageIcon(int nImage) const;
    void ApplyStyles();

    QList<QIcon> m_images;
    unsigned m_dwStyle = LVS_SHOWSELALWAYS;
    unsigned m_dwExStyle = 0;
};
