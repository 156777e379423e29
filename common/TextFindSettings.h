// The program's text find options, as the editor and the results pane read
// them from the main window: the last find text kept from the previous run
// with its options, and the Find and Replace options of the environment.
// A plain record; any thread may copy it.
#pragma once

#include <QString>

struct TextFindSettings
{
    QString strTextFind;
    bool bMatchCase = false;
    bool bWholeWord = false;
    bool bPopulateFindWhat = true;    // Find proposes the selection or the word at the caret
    bool bCloseFindDialog = false;    // Find Next hides the Find dialog
    bool bDisplayInfoMessages = true; // the end of a search in a message box, else a beep
};
