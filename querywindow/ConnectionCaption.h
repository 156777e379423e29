// The connection caption of a query window: the window's connection facts,
// read from its members, put through the one caption rule of
// common/ConnectionCaption.h.
//
// Pure text functions: they read the window's members and change nothing,
// so call them on the user-interface thread that owns the window. Nothing
// here throws.
#pragma once

#include "common/ConnectionCaption.h"

class CChildFrame;

// The facts of a window's connection.
ConnectionCaptionFacts GetConnectionCaptionFacts(const CChildFrame& window);

// The caption of a window's connection; empty without a window. The forms
// are those of the facts overload.
QString FormatConnectionCaption(const CChildFrame* window, BOOL bFullForm, BOOL bWithDbms);
