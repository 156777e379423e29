/*
 * Passes both status bar calls on to CStatusBar and swallows whatever they throw.
 */
#include "platform/ui/OVStatusBar.h"

COVStatusBar::~COVStatusBar() = default;

bool COVStatusBar::SetPaneText(CStatusBar& statusBar, int index, const QString& text)
{
    try
    {
        // Naming the class calls CStatusBar's own version, whatever class the bar really is.
        return statusBar.CStatusBar::SetPaneText(index, text, true);
    }
    catch (...)
    {
        return false;
    }
}

void COVStatusBar::OnUpdateCmdUI(CCmdTarget* pTarget, bool bDisableIfNoHndler)
{
    try
    {
        CStatusBar::OnUpdateCmdUI(pTarget, bDisableIfNoHndler);
    }
    catch (...)
    {
        // The panes keep their texts until the next idle refresh.
    }
}
