// The one door through which tests arrange and read a query window's state
// directly (the window keeps it private from every other folder): a test
// sets up a situation the way only the window's own code could, or checks
// a fact the window does not otherwise show.
#pragma once

#include "querywindow/ChildFrame.h"

struct ChildFrameStateAccess
{
    static CChildFrameState& Of(CChildFrame& window) { return window; }
    static const CChildFrameState& Of(const CChildFrame& window) { return window; }
};

inline CChildFrameState& WindowStateOf(CChildFrame& window)
{
    return ChildFrameStateAccess::Of(window);
}

inline const CChildFrameState& WindowStateOf(const CChildFrame& window)
{
    return ChildFrameStateAccess::Of(window);
}
