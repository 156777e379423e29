/*
 * Keeps a target's command map and looks ids up in it. Each registration ends as one range entry
 * in m_entries, a single id being a range with equal ends, and just the function member that fits
 * the entry's kind is filled. OnCmdMsg walks the entries from the newest back, and the first that
 * matches the id and the sort of request decides the answer.
 */
#include "platform/ui/CmdTarget.h"

#include "platform/ui/CmdUI.h"

void CCmdTarget::ON_COMMAND(UINT nID, std::function<void()> handler)
{
    ON_COMMAND_RANGE(nID, nID, [handler = std::move(handler)](UINT) { handler(); });
}

void CCmdTarget::ON_COMMAND_RANGE(UINT nFirst, UINT nLast, std::function<void(UINT)> handler)
{
    m_entries.push_back({EntryKind::Command, nFirst, nLast, std::move(handler), {}, {}});
}

void CCmdTarget::ON_COMMAND_EX(UINT nID, std::function<BOOL(UINT)> handler)
{
    ON_COMMAND_EX_RANGE(nID, nID, std::move(handler));
}

void CCmdTarget::ON_COMMAND_EX_RANGE(UINT nFirst, UINT nLast, std::function<BOOL(UINT)> handler)
{
    m_entries.push_back({EntryKind::CommandEx, nFirst, nLast, {}, std::move(handler), {}});
}

void CCmdTarget::ON_UPDATE_COMMAND_UI(UINT nID, std::function<void(CCmdUI*)> handler)
{
    ON_UPDATE_COMMAND_UI_RANGE(nID, nID, std::move(handler));
}

void CCmdTarget::ON_UPDATE_COMMAND_UI_RANGE(UINT nFirst, UINT nLast,
                                            std::function<void(CCmdUI*)> handler)
{
    m_entries.push_back({EntryKind::Update, nFirst, nLast, {}, {}, std::move(handler)});
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    const bool update = nCode == CN_UPDATE_COMMAND_UI;
    if (!update && nCode != CN_COMMAND)
        return FALSE;
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it)
    {
        // An update request matches Update entries alone and a command the two command kinds, so
        // an id can have one of each and neither hides the other.
        if (nID < it->nFirst || nID > it->nLast || update != (it->kind == EntryKind::Update))
            continue;
        // CCmdUI::DoUpdate relies on this exit to learn that a command handler exists without
        // running it.
        if (pHandlerInfo)
        {
            pHandlerInfo->pTarget = this;
            return TRUE;
        }
        // Handlers may register entries of their own, so each is copied
        // before it runs.
        switch (it->kind)
        {
        case EntryKind::Command:
        {
            const auto handler = it->command;
            handler(nID);
            return TRUE;
        }
        case EntryKind::CommandEx:
        {
            const auto handler = it->commandEx;
            // FALSE ends the search too: an older entry for the same id in this map is not tried.
            return handler(nID) ? TRUE : FALSE;
        }
        case EntryKind::Update:
        {
            auto* pCmdUI = static_cast<CCmdUI*>(pExtra);
            if (!pCmdUI)
                return FALSE;
            const auto handler = it->update;
            // Cleared first, since a TRUE left by an earlier target's handler would make this
            // update count as unhandled.
            pCmdUI->m_bContinueRouting = FALSE;
            handler(pCmdUI);
            return pCmdUI->m_bContinueRouting ? FALSE : TRUE;
        }
        }
    }
    return FALSE;
}
