/*
 * Keeps a row of command buttons in step with m_buttons, in which a separator takes a position
 * too. The index-based methods look in that vector and, where they need the widget, reach it
 * through the entry's action. CreateEx has to come first, since LoadToolBar takes its actions from
 * the manager stored there. Sizes and styles apply to the buttons loaded at that moment, so they
 * are set after LoadToolBar.
 */
#include "platform/ui/ToolBar.h"

#include "platform/ui/Commands.h"
#include "platform/ui/MDIChildWnd.h"

#include <QAction>
#include <QLayout>
#include <QMenu>
#include <QToolButton>

CToolBar::CToolBar() : QToolBar(nullptr)
{
    setMovable(false);
    setFloatable(false);
}

CToolBar::~CToolBar() = default;

BOOL CToolBar::CreateEx(QWidget* pParentWnd, CCommandManager* pCommands, int nID)
{
    if (!pParentWnd || !pCommands)
        return FALSE;
    m_pCommands = pCommands;
    SetDlgCtrlID(this, nID);
    setParent(pParentWnd);
    pCommands->WatchToolBar(this);
    return TRUE;
}

BOOL CToolBar::LoadToolBar(const std::vector<TOOLBARBUTTON>& buttons)
{
    if (!m_pCommands)
        return FALSE;
    clear();
    // A drop-down menu is a child of its tool button and may have gone with it; the QPointer then
    // reads null and the delete does nothing.
    for (Button& button : m_buttons)
        delete button.pMenu;
    m_buttons.clear();
    for (const TOOLBARBUTTON& item : buttons)
    {
        Button button;
        button.nID = item.nID;
        if (item.nID == 0)
        {
            button.nStyle = TBSTYLE_SEP;
            button.pAction = addSeparator();
        }
        else
        {
            QAction* action = m_pCommands->GetAction(item.nID);
            if (!action)
                action = m_pCommands->AddCommand(item.nID, item.strTip);
            // The action belongs to the command, not to this bar, so a tooltip in the table
            // replaces the one it had wherever the action is shown. The icon below only fills a
            // gap.
            if (!item.strTip.isEmpty())
                action->setToolTip(item.strTip);
            if (action->icon().isNull() && !item.icon.isNull())
                action->setIcon(item.icon);
            addAction(action);
            button.pAction = action;
        }
        m_buttons.push_back(button);
    }
    return TRUE;
}

void CToolBar::SetSizes(QSize sizeButton, QSize sizeImage)
{
    setIconSize(sizeImage);
    for (const Button& button : m_buttons)
        if (QWidget* widget = widgetForAction(button.pAction); widget && button.nID != 0)
            widget->setMinimumSize(sizeButton);
}

UINT CToolBar::GetItemID(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetCount() ? m_buttons[static_cast<size_t>(nIndex)].nID : 0;
}

int CToolBar::CommandToIndex(UINT nIDFind) const
{
    // An id of 0 would match the first separator, so it finds nothing. With several buttons of one
    // id the lowest position wins.
    for (int i = 0; i < GetCount(); ++i)
        if (m_buttons[static_cast<size_t>(i)].nID == nIDFind && nIDFind != 0)
            return i;
    return -1;
}

UINT CToolBar::GetButtonStyle(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetCount() ? m_buttons[static_cast<size_t>(nIndex)].nStyle : 0;
}

QToolButton* CToolBar::GetButton(int nIndex) const
{
    if (nIndex < 0 || nIndex >= GetCount() || m_buttons[static_cast<size_t>(nIndex)].nID == 0)
        return nullptr;
    return qobject_cast<QToolButton*>(
        widgetForAction(m_buttons[static_cast<size_t>(nIndex)].pAction));
}

void CToolBar::SetButtonStyle(int nIndex, UINT nStyle)
{
    if (nIndex < 0 || nIndex >= GetCount())
        return;
    Button& button = m_buttons[static_cast<size_t>(nIndex)];
    if (button.nID == 0)
        return;
    button.nStyle = nStyle;
    QToolButton* widget = GetButton(nIndex);
    if (!widget)
        return;
    if (!(nStyle & TBSTYLE_DROPDOWN))
    {
        widget->setMenu(nullptr);
        delete button.pMenu;
        widget->setPopupMode(QToolButton::DelayedPopup);
        return;
    }
    // Giving the style a second time keeps the menu, so aboutToShow stays connected once and the
    // handler runs once per opening.
    if (!button.pMenu)
    {
        button.pMenu = new QMenu(widget);
        const UINT nID = button.nID;
        QMenu* menu = button.pMenu;
        // The id and the menu are captured by value because LoadToolBar empties m_buttons, which
        // would leave a reference to the entry dangling. m_onDropDown is read at the opening, so a
        // handler set after the style still serves.
        QObject::connect(menu, &QMenu::aboutToShow, this,
                         [this, nID, menu]
                         {
                             // Clearing leaves the submenus of the last
                             // opening behind as children; they go first.
                             for (QMenu* sub :
                                  menu->findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
                                 delete sub;
                             menu->clear();
                             if (m_onDropDown)
                                 m_onDropDown(nID, menu);
                         });
    }
    widget->setMenu(button.pMenu);
    widget->setPopupMode(QToolButton::MenuButtonPopup);
}

void CToolBar::SetDropDownHandler(std::function<void(UINT nID, QMenu* pPopup)> handler)
{
    m_onDropDown = std::move(handler);
}
