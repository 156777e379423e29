// The program's own command ids that views of several subsystems handle,
// so that each view can answer them without knowing the others: Save All
// Queries belongs to the query document, and the output pane disables it
// while it is the active view.
#pragma once

#include "platform/ui/WinTypes.h"

constexpr UINT ID_SAVE_ALL_QUERIES = 33147;
