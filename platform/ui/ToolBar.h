// The toolbar of a frame: a QToolBar whose buttons are the command actions
// of a CCommandManager, so a click routes the command like the menu item
// of the same id, and the buttons' enabled and checked states come from the
// update handlers when the program goes idle (the manager watches the bar).
//
// Buttons are given as a table of command id, icon and tooltip; an id of 0
// (ID_SEPARATOR) stands for a separator and counts as a button position, as
// on the system control. A button with TBSTYLE_DROPDOWN shows an arrow that
// opens a menu which the drop-down handler fills each time it opens.
//
// The bar belongs to its Qt parent. UI thread only; nothing here throws.
#pragma once

#include "platform/ui/WinTypes.h"

#include <QIcon>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QToolBar>

#include <functional>
#include <vector>

class CCommandManager;
class QMenu;
class QToolButton;

constexpr int AFX_IDW_TOOLBAR = 0xE800;

// Button styles.
constexpr UINT TBSTYLE_BUTTON = 0x0000;
constexpr UINT TBSTYLE_SEP = 0x0001;
constexpr UINT TBSTYLE_DROPDOWN = 0x0008;
// Extended style: the arrow of a drop-down button is drawn apart from it.
constexpr unsigned TBSTYLE_EX_DRAWDDARROWS = 0x00000001;

struct TOOLBARBUTTON
{
    UINT nID = 0; // 0 for a separator
    QIcon icon;
    QString strTip; // the tooltip text
};

class CToolBar : public QToolBar
{
public:
    CToolBar();
    ~CToolBar() override;

    // Makes the bar a child of pParentWnd with the control id nID, its
    // buttons driven through pCommands. FALSE without a parent or manager.
    BOOL CreateEx(QWidget* pParentWnd, CCommandManager* pCommands, int nID = AFX_IDW_TOOLBAR);

    // Replaces the buttons. A command the manager does not know yet is added
    // with the tooltip as its text. FALSE before CreateEx.
    BOOL LoadToolBar(const std::vector<TOOLBARBUTTON>& buttons);
    void SetSizes(QSize sizeButton, QSize sizeImage);

    int GetCount() const { return static_cast<int>(m_buttons.size()); }
    UINT GetItemID(int nIndex) const;       // 0 for a separator or an index outside
    int CommandToIndex(UINT nIDFind) const; // -1 when no button has the id
    UINT GetButtonStyle(int nIndex) const;
    // TBSTYLE_DROPDOWN gives the button its arrow and menu.
    void SetButtonStyle(int nIndex, UINT nStyle);
    // The button widget at nIndex; null for a separator.
    QToolButton* GetButton(int nIndex) const;

    unsigned GetExtendedStyle() const { return m_dwExtendedStyle; }
    void SetExtendedStyle(unsigned dwExStyle) { m_dwExtendedStyle = dwExStyle; }

    // Called when a drop-down button's menu is about to open, with the
    // command id and the emptied menu to fill; the submenus it made the
    // time before are deleted first.
    void SetDropDownHandler(std::function<void(UINT nID, QMenu* pPopup)> handler);

private:
    struct Button
    {
        UINT nID = 0;
        UINT nStyle = TBSTYLE_BUTTON;
        QAction* pAction = nullptr; // the command's action, or the separator's
        QPointer<QMenu> pMenu;
    };

    QPointer<CCommandManager> m_pCommands;
    std::vector<Button> m_buttons;
    unsigned m_dwExtendedStyle = 0;
    std::function<void(UINT, QMenu*)> m_onDropDown;
};
