// The extended combo box: a combo box whose items carry an image from the
// control's image list and a number of the caller's (item data). The combo
// box itself is its own inner combo control (GetComboBoxCtrl), so selection,
// count and drop-down width are read and set on it directly.
//
// As with the system control, deleting the selected item leaves no item
// selected (and an empty edit field), rather than selecting a neighbour.
// UI thread only; nothing throws: failures answer CB_ERR (-1) or FALSE.
#pragma once

#include <QComboBox>
#include <QIcon>
#include <QList>
#include <QString>

#include <cstdint>

constexpr int CB_ERR = -1;

// COMBOBOXEXITEM::mask bits.
constexpr unsigned CBEIF_TEXT = 0x01;
constexpr unsigned CBEIF_IMAGE = 0x02;
constexpr unsigned CBEIF_SELECTEDIMAGE = 0x04;
constexpr unsigned CBEIF_OVERLAY = 0x08;
constexpr unsigned CBEIF_INDENT = 0x10;
constexpr unsigned CBEIF_LPARAM = 0x20;

struct COMBOBOXEXITEM
{
    unsigned mask = 0;
    int iItem = -1;     // the index; -1 appends when inserting
    QString pszText;    // in and out
    int cchTextMax = 0; // reading: the buffer size, terminator included (0: no limit)
    int iImage = -1;    // index in the image list; -1 none
    int iSelectedImage = -1;
    int iOverlay = 0;
    int iIndent = 0;
    std::intptr_t lParam = 0; // item data
};

class CComboBoxEx : public QComboBox
{
    Q_OBJECT
public:
    explicit CComboBoxEx(QWidget* parent = nullptr);
    ~CComboBoxEx() override;

    // The new item's index, or CB_ERR.
    int InsertItem(const COMBOBOXEXITEM* pCBItem);
    // The number of items left, or CB_ERR.
    int DeleteItem(int iIndex);
    // Reads the parts the mask names of item pCBItem->iItem; FALSE when there is no such item.
    bool GetItem(COMBOBOXEXITEM* pCBItem) const;
    bool SetItem(const COMBOBOXEXITEM* pCBItem);
    void ResetContent();

    // The images items refer to by index.
    void SetImageList(const QList<QIcon>& images);
    const QList<QIcon>& GetImageList() const { return m_images; }

    QComboBox* GetComboBoxCtrl() { return this; }
    int GetCount() const { return count(); }
    int GetCurSel() const { return currentIndex(); }
    // Selects the item; -1 or an index outside the items clears the
    // selection. The index, or CB_ERR when nothing is selected.
    int SetCurSel(int nSelect);
    // The least width of the drop-down list in pixels.
    int GetDroppedWidth() const;
    int SetDroppedWidth(int width);

private:
    void ApplyImage(int index);

    QList<QIcon> m_images;
};
