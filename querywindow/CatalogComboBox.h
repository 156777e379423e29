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
class QKeyEvent;

// What a key pressed in the closed selector does, as its owner decides
// before the window's keys see it.
enum class CatalogKey
{
    Own,      // the box's own handling (moving in the list, Enter, Alt+Down)
    DropDown, // the list opens
    Switch,   // an item was selected by its first character: switch to it
    Consumed, // handled by the owner; nobody else sees the key
    PassedOn, // the focus went back to the pane; the window's keys take it
};

class CCatalogComboBox : public CImageComboBoxEx
{
public:
    CCatalogComboBox();
    ~CCatalogComboBox() override;

    void showPopup() override;
    void hidePopup() override;

    CChildFrame* m_pOwner = nullptr;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnActivated();
    // The owner's decision for a key, taken once per press: when the key is
    // offered to the window's shortcuts, or when it arrives without that.
    CatalogKey DecideKey(const QKeyEvent& key);

    bool m_bChoosing = false; // the list is open and nothing was chosen yet
    // The decision taken when the key being pressed was offered to the
    // shortcuts, for the press that follows.
    int m_nDecidedKey = 0;
    int m_nDecidedModifiers = 0;
    CatalogKey m_decided = CatalogKey::Own;
};
