// CResultViewProgramHost: what the results pane (CResultView) needs of the
// program's main window and application: the text font every pane shares,
// the status bar, the shared command actions of its menus, the resource
// guard run before long operations, the folder its dialogs start in, the
// grid font every grid shares and the panes of all windows, to which a font
// chosen in one pane goes, and the find settings and dialogs every pane
// shares (CResultFindHost).
// CMainFrame implements it; a query window hands its main frame to the
// pane it makes, so the results code never depends on the program's main
// window. UI thread only.
#pragma once

#include "results/ResultFindHost.h"
#include "platform/ui/LogFont.h"

#include <QString>

#include <vector>

class CCommandManager;
class CResultView;
class QFont;

class CResultViewProgramHost : public CResultFindHost
{
public:
    virtual ~CResultViewProgramHost() = default;

    // The font of every pane's text; the default font until the first pane
    // after the start decides it.
    virtual QFont& GetResultsTextFont() = 0;
    // The status text of the message pane, remembered for the find
    // operations.
    virtual void SetStatusMessage(const QString& text) = 0;
    // The message pane's text alone, for the length of one operation.
    virtual void SetStatusPaneText(const QString& text) = 0;
    // True while a query window is being made and laid out.
    virtual bool IsCreatingQueryWindow() const = 0;
    virtual CCommandManager& GetCommandManager() = 0;
    // The guard before a long operation; on false refusal says why and the
    // caller shows it and does not start.
    virtual bool CheckResources(QString& refusal) = 0;
    virtual QString GetDocumentsFolder() = 0;
    virtual void RepaintMainWindow() = 0;

    // The results pane of every open query window, in the window list's
    // order.
    virtual std::vector<CResultView*> GetResultViews() = 0;
    // The grid font every grid made from now on takes: logFont with its
    // face, bold for a weight of 700, and nSize in points x 10000.
    virtual void SetGridFont(const LOGFONT& logFont, int nSize) = 0;
};
