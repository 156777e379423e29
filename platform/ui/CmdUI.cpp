#include "platform/ui/CmdUI.h"

#include "platform/ui/CmdTarget.h"

#include <QAction>

void CCmdUI::Enable(BOOL bOn)
{
    if (m_pAction)
        m_pAction->setEnabled(bOn != FALSE);
    m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int nCheck)
{
    if (!m_pAction)
        return;
    // Only a checked item is checkable, so an unchecked one shows no empty
    // check box, as on the system the program was made for.
    m_pAction->setCheckable(nCheck != 0);
    m_pAction->setChecked(nCheck != 0);
}

void CCmdUI::SetRadio(BOOL bOn)
{
    SetCheck(bOn ? 1 : 0);
}

void CCmdUI::SetText(const QString& text)
{
    if (m_pAction && !m_pOther)
        m_pAction->setText(text);
}

BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler)
{
    if (!pTarget || m_nID == 0)
        return TRUE;
    m_bEnableChanged = FALSE;
    const BOOL bHandled = pTarget->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, nullptr);
    if (bDisableIfNoHndler && !m_bEnableChanged)
    {
        AFX_CMDHANDLERINFO info;
        Enable(pTarget->OnCmdMsg(m_nID, CN_COMMAND, this, &info));
    }
    return bHandled;
}

namespace
{
// Records what the update handlers decide, without any item to change.
class CTestCmdUI : public CCmdUI
{
public:
    void Enable(BOOL bOn) override
    {
        m_bEnabled = bOn;
        m_bEnableChanged = TRUE;
    }
    void SetCheck(int) override {}
    void SetText(const QString&) override {}

    BOOL m_bEnabled = TRUE;
};
} // namespace

BOOL IsCommandEnabled(CCmdTarget* pTarget, UINT nID)
{
    if (!pTarget)
        return FALSE;
    CTestCmdUI state;
    state.m_nID = nID;
    pTarget->OnCmdMsg(nID, CN_UPDATE_COMMAND_UI, &state, nullptr);
    return state.m_bEnabled;
}
