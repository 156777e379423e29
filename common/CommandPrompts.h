// The texts a command shows besides its menu item: the prompt, which the
// main window's status bar shows while the command's menu item is
// highlighted or its toolbar button is under the pointer, and the tip, which
// its toolbar button shows. One table keyed by command id, for fixed
// commands and for the ranges of the recently used lists and the ODBC
// driver items, whose every id has the same prompt. Any thread.
#pragma once

#include "platform/ui/WinTypes.h"

#include <QString>

struct CommandPrompt
{
    QString prompt; // empty: the status bar keeps its text
    QString tip;    // empty: the button shows its menu text
};

// The texts of command nID; both empty for a command the table lacks.
CommandPrompt GetCommandPrompt(UINT nID);
