// The view base: a window inside a frame that shows a document. It sees
// commands before its frame (see FrameWnd.h) and hands those it does not
// handle to its document, when it has one. UI thread only.
#pragma once

#include "platform/ui/Wnd.h"

class CView : public CWnd
{
public:
    explicit CView(QWidget* pWidget) : CWnd(pWidget) {}

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

protected:
    // The document that sees the view's commands after the view; the base
    // view has none.
    virtual CCmdTarget* GetCommandDocument() const { return nullptr; }
};
