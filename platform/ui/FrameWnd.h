// Frame windows and the route a command takes. A command (or an update) is
// offered first to the main frame, which routes it:
//
//     active view -> its frame -> main frame -> application
//
// The main frame hands it to its active frame (an MDI main frame answers
// its active child frame); a frame offers it to its active view, then to
// its own command map; the top frame (one without a parent frame) finally
// offers it to the application object. The first target with a handler
// takes it. MDI frames implement GetActiveFrame; frames keep their active
// view with SetActiveView.
//
// UI thread only.
#pragma once

#include "platform/ui/Wnd.h"

class CView;

class CFrameWnd : public CWnd
{
public:
    explicit CFrameWnd(QWidget* pWidget) : CWnd(pWidget) {}

    // The frame whose view sees commands first; the base answers this frame.
    virtual CFrameWnd* GetActiveFrame() { return this; }

    // The active view, or null when there is none or it was destroyed.
    CView* GetActiveView() const;
    void SetActiveView(CView* pViewNew);

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

private:
    CView* m_pViewActive = nullptr;
    CWndHandle m_hViewActive; // tells whether m_pViewActive still exists
};
