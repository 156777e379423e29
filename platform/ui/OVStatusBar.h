// COVStatusBar: the status bar of the main frame and the base of every
// query window's status bar. Its static SetPaneText is the one way in which
// any part of the program shows status text: a long step shows
// "Please wait..." in pane 0 before it starts and clears the pane with an
// empty text when it ends, whatever the outcome.
//
// Status text is best effort: SetPaneText and OnUpdateCmdUI never let an
// exception out, so a failure while the bar is being destroyed or redrawn
// never ends a command. UI thread only.
#pragma once

#include "platform/ui/StatusBar.h"

class COVStatusBar : public CStatusBar
{
public:
    COVStatusBar() = default;
    ~COVStatusBar() override;

    using CStatusBar::SetPaneText;

    // Sets the pane's text and redraws it at once. FALSE when the bar has no
    // window, the index is outside its panes, or anything else fails.
    static bool SetPaneText(CStatusBar& statusBar, int index, const QString& text);

    // The base's refresh; a failure ends that refresh quietly and the panes
    // keep their texts until the next idle refresh.
    void OnUpdateCmdUI(CCmdTarget* pTarget, bool bDisableIfNoHndler) override;
};
