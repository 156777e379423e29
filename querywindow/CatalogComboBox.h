// CCatalogComboBox: the catalog (database) selector of a query window, an
// extended combo box with images that sits in a band of the window's
// re-bar with control id 1130. It tells its owner when the user chose an
// item (a pick in the list, a key that moves the selection, or Enter while
// closed) and when the list closed without a choice; the owner fills it and
// switches the database. The owner is set by the window that holds the box
// and outlives it. UI thread only.
#pragma once

#include "common/ImageComboBoxEx.h"

class CChildFrame;

class CCatalogComboBox : public CImageComboBoxEx
{
public:
    CCatalogComboBox();
    ~CCatalogComboBox() override;

    void showPopup() override;
    void hidePopup() override;

    CChildFrame* m_pOwner = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnActivated();

    bool m_bChoosing = false; // the list is open and nothing was chosen yet
};
