// CWrappingToolBar: the toolbar of one query window, driven by the main
// frame's commands (platform/ui/ToolBar.h). On the system toolkit it wrapped
// its buttons onto further rows; a Qt toolbar offers the buttons that do
// not fit through its extension button instead, so a narrow window still
// reaches every command. UI thread only.
#pragma once

#include "platform/ui/ToolBar.h"

class CChildFrame;

class CWrappingToolBar : public CToolBar
{
public:
    // Image 17 x 19 and buttons 24 x 26, the sizes of the toolbar's images.
    CWrappingToolBar();
    ~CWrappingToolBar() override;

    CChildFrame* m_pOwner = nullptr;
};
