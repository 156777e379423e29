// The query window's toolbar, its drop-down menus and its status bar.
#include "querywindow/ChildFrame.h"

#include "common/CommandIcons.h"
#include "common/CommandIds.h"
#include "common/WindowHelpers.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/Commands.h"
#include "querywindow/CommandMenus.h"
#include "querywindow/ProgramHost.h"

#include <QMenu>
#include <QStatusBar>

namespace
{
// Builds the query window's toolbar and status bar, fills the menus that drop down from toolbar
// buttons, and registers the commands that show or hide either bar. A table of ids and tips
// becomes the toolbar's buttons; a click on a drop-down arrow comes back through a handler that
// fills a menu for that button's id. The status bar gets its panes and widths once, and from then
// on the update handlers copy their text from the frame's string members. The program host must be
// set before the toolbar is created, because its command manager is passed in.
std::vector<TOOLBARBUTTON> QueryToolBarButtons()
{
    const std::pair<UINT, const char*> buttons[] = {
        {res::ID_NEW_QUERY_CURRENT_CONNECTION, "New Query with Current Connection (Ctrl+N)"},
        {0, nullptr},
        {res::ID_FILE_OPEN, "Open File (Ctrl+O)"},
        {res::ID_OPEN_FILES_WITH_CONNECTION, "Open Files with Connection (Ctrl+Shift+O)"},
        {0, nullptr},
        {ID_FILE_SAVE, "Save (Ctrl+S)"},
        {0, nullptr},
        {ID_FILE_PRINT_DIRECT, "Print (Ctrl+Shift+P)"},
        {0, nullptr},
        {ID_EDIT_CUT, "Cut (Ctrl+X)"},
        {ID_EDIT_COPY, "Copy (Ctrl+C)"},
        {ID_EDIT_PASTE, "Paste (Ctrl+V)"},
        {0, nullptr},
        {ID_EDIT_FIND, "Find (Ctrl+F)"},
        {ID_FIND_IN_FILES, "Find in Files (Ctrl+Shift+F)"},
        {ID_STOP_FIND_IN_FILES, "Stop Find in Files (Esc)"},
        {0, nullptr},
        {ID_TOGGLE_OBJECT_EXPLORER, "Object Explorer (Ctrl+Alt+L)"},
        {216, "Output (Ctrl+Alt+O)"},
        {0, nullptr},
        {ID_RECONNECT, "Reconnect (F9)"},
        {0, nullptr},
        {ID_EXECUTE_QUERY, "Execute Query (F5/Ctrl+E/Alt+X)"},
        {ID_EXECUTE_AND_SAVE_AS, "Execute and Save As (Ctrl+F5)"},
        {ID_CANCEL_QUERY, "Cancel Executing Query (Alt+Break/Esc)"},
        {0, nullptr},
        {ID_COMMIT_TRANSACTION, "Commit Transaction (Ctrl+J)"},
        {ID_ROLLBACK_TRANSACTION, "Rollback Transaction (Ctrl+Shift+J)"},
        {0, nullptr},
        {ID_PREVIOUS_RESULT_GRID, "Previous Result Grid (Ctrl+1)"},
        {ID_NEXT_RESULT_GRID, "Next Result Grid (Ctrl+2)"},
        {ID_FIRST_RESULT_GRID, "First Result Grid (Ctrl+3)"},
        {ID_LAST_RESULT_GRID, "Last Result Grid (Ctrl+4)"},
        {0, nullptr},
        {ID_GO_TO_GRID, "Go to Grid (Ctrl+D)"},
        {0, nullptr},
        {ID_TOGGLE_MESSAGES_OR_GRID, "Messages or Results Grid (Ctrl+Alt+M)"},
        {0, nullptr},
        {ID_QUICK_WINDOWS, "Quick Windows (Ctrl+Q)"},
    };
    std::vector<TOOLBARBUTTON> result;
    // An entry with id 0 is a gap between groups: it gets an empty tip, but CommandIcon is still
    // called with 0.
    for (const auto& [nID, tip] : buttons)
        result.push_back({nID, CommandIcon(nID), nID ? QString::fromUtf8(tip) : QString()});
    return result;
}

// The buttons that carry a drop-down arrow, in the order they get it.
constexpr UINT kDropDownButtons[] = {res::ID_NEW_QUERY_CURRENT_CONNECTION,
                                     res::ID_FILE_OPEN,
                                     ID_FILE_SAVE,
                                     ID_RECONNECT,
                                     ID_EXECUTE_AND_SAVE_AS,
                                     ID_QUICK_WINDOWS};
} // namespace

// Stops with FALSE at the first step that fails. The buttons are loaded before the loop below,
// which looks them up by command id.
BOOL CChildFrame::CreateToolBar()
{
    if (!m_pProgramHost)
        return FALSE;
    if (!m_wndToolBar.CreateEx(this, &m_pProgramHost->GetCommandManager(), AFX_IDW_TOOLBAR) ||
        !m_wndToolBar.LoadToolBar(QueryToolBarButtons()))
        return FALSE;
    m_wndToolBar.m_pOwner = this;
    m_wndToolBar.SetSizes(QSize(24, 26), QSize(17, 19));
    m_wndToolBar.SetExtendedStyle(m_wndToolBar.GetExtendedStyle() | TBSTYLE_EX_DRAWDDARROWS);
    // The index is used unchecked, so an id listed in kDropDownButtons must also be in the button
    // table. It needs a case in OnToolbarDropDown as well, or its menu stays empty.
    for (UINT nID : kDropDownButtons)
    {
        const int index = m_wndToolBar.CommandToIndex(nID);
        // Adding the flag to the current style keeps whatever style bits the button already has.
        m_wndToolBar.SetButtonStyle(index, m_wndToolBar.GetButtonStyle(index) | TBSTYLE_DROPDOWN);
    }
    m_wndToolBar.SetDropDownHandler([this](UINT nID, QMenu* pPopup)
                                    { OnToolbarDropDown(nID, pPopup); });
    return TRUE;
}

// Fills the popup on each call, so the menu reflects the program's state at that moment. An id
// without a case returns before the update at the end.
void CChildFrame::OnToolbarDropDown(UINT nID, QMenu* pPopup)
{
    if (!pPopup || !m_pProgramHost)
        return;
    CProgramHost& program = *m_pProgramHost;
    switch (nID)
    {
    case res::ID_NEW_QUERY_CURRENT_CONNECTION:
        FillNewMenu(program, pPopup, true, true);
        break;
    case res::ID_FILE_OPEN:
        FillOpenMenu(program, pPopup, true, true);
        break;
    case ID_FILE_SAVE:
        FillSaveMenu(program, pPopup);
        break;
    case ID_RECONNECT:
        FillConnectionMenu(program, pPopup);
        break;
    case ID_EXECUTE_AND_SAVE_AS:
        FillExecuteAndSaveMenu(program, pPopup);
        break;
    case ID_QUICK_WINDOWS:
        // Every open window follows the Arrange submenu, disconnected ones
        // too.
        FillQuickWindowsMenu(program, pPopup);
        program.AppendQueryWindowItems(pPopup, 2);
        break;
    default:
        return;
    }
    // Runs after the filling, since the items whose state it updates exist only from then on.
    program.GetCommandManager().UpdateMenu(pPopup);
}

// Returns FALSE if creation, the indicators or the pane layout fails; an exception during layout
// is turned into FALSE too.
BOOL CChildFrame::CreateStatusBar()
{
    if (!m_wndStatusBar.Create(this, AFX_IDW_STATUS_BAR))
        return FALSE;
    // The order here fixes the pane indexes: connection is 0, and the pane index members used
    // below must agree with it. The count passed to SetIndicators must follow the length of this
    // array.
    const int indicators[] = {ID_INDICATOR_CONNECTION, ID_INDICATOR_AUTOCOMMIT,
                              ID_INDICATOR_EXEC_TIME, ID_INDICATOR_RESULT_INFO,
                              ID_INDICATOR_LINE_COL};
    if (!m_wndStatusBar.SetIndicators(indicators, 5))
        return FALSE;
    m_wndStatusBar.m_pOwner = this;
    m_pStatusBar = &m_wndStatusBar;
    try
    {
        int nID = 0;
        unsigned nStyle = 0;
        // The stretching pane takes the room the fixed-width panes leave, so its own width is
        // given as 0.
        m_wndStatusBar.SetPaneInfo(0, ID_INDICATOR_CONNECTION, SBPS_STRETCH, 0);
        m_wndStatusBar.SetPaneText(0, QStringLiteral("<Pane text zero goes here>"), false);

        const QString indicatorText = QStringLiteral("    ");
        // The id and style handed back here are used again in SetPaneInfo, so the pane keeps both
        // and only gains the owner-draw flag. The later panes ignore them and name their id
        // outright.
        const int indicatorWidth =
            GetStatusBarTextWidth(&m_wndStatusBar, m_nAutoCommitPane, nID, nStyle, indicatorText);
        m_wndStatusBar.SetPaneInfo(m_nAutoCommitPane, nID, nStyle | SBT_OWNERDRAW, indicatorWidth);
        m_wndStatusBar.SetPaneText(m_nAutoCommitPane, indicatorText, false);

        m_wndStatusBar.SetPaneText(m_nExecTimePane, QStringLiteral("<Exec time info goes here>"),
                                   false);
        // Handles its own exceptions, so a failure to measure this pane does not fail the whole
        // status bar.
        SetExecTimePaneWidth();

        // The width comes from a sample with every number filled with 8s, so it holds up to 888
        // grids, 88888 rows and 88 columns without resizing as results arrive.
        m_nResultInfoPaneWidth = GetStatusBarTextWidth(
            &m_wndStatusBar, m_nResultInfoPane, nID, nStyle,
            QStringLiteral("Results grid #888 of 888; 88888 row(s); 88 col(s)"));
        m_wndStatusBar.SetPaneInfo(m_nResultInfoPane, ID_INDICATOR_RESULT_INFO, 0,
                                   m_nResultInfoPaneWidth);
        m_wndStatusBar.SetPaneText(m_nResultInfoPane,
                                   QStringLiteral("<Result set info goes here>\n"), false);

        m_nLineColPaneWidth = GetStatusBarTextWidth(&m_wndStatusBar, m_nLineColPane, nID, nStyle,
                                                    QStringLiteral("Ln 88888, Col 8888"));
        m_wndStatusBar.SetPaneInfo(m_nLineColPane, ID_INDICATOR_LINE_COL, 0, m_nLineColPaneWidth);
        m_wndStatusBar.SetPaneText(m_nLineColPane, m_strLineCol, false);
    }
    catch (...)
    {
        return FALSE;
    }
    m_wndStatusBar.AttachOwnerDrawPanes();
    return TRUE;
}

// Also called by SetMsAccuracy, since the fraction changes the width needed. The samples match
// what FormatExecTime gives for a run under a day: 3723045 ms becomes "Exec time: 01:02:03.045",
// or "Exec time: 01:02:03" without the fraction.
void CChildFrame::SetExecTimePaneWidth()
{
    try
    {
        int nID = 0;
        unsigned nStyle = 0;
        const QString sample = m_bMsAccuracy ? QStringLiteral("Exec time: 88:88:88.888")
                                             : QStringLiteral("Exec time: 88:88:88");
        m_nExecTimePaneWidth =
            GetStatusBarTextWidth(&m_wndStatusBar, m_nExecTimePane, nID, nStyle, sample);
        m_wndStatusBar.SetPaneInfo(m_nExecTimePane, ID_INDICATOR_EXEC_TIME, 0,
                                   m_nExecTimePaneWidth);
    }
    catch (...)
    {
        // The pane keeps its earlier width; only the clock text may be cut.
    }
}

// The member string is the source of the pane's text. Code that writes the pane directly, as
// CancelQuery does, must set m_strStatusText too, or the next update puts the old text back.
void CChildFrame::OnUpdateConnectionPane(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
    pCmdUI->SetText(m_strStatusText);
    // The tip carries the whole text, which helps when the pane is too narrow for it.
    m_wndStatusBar.SetPaneTipText(0, m_strStatusText);
}

// Shows the string UpdateExecTime last stored; no time is computed here.
void CChildFrame::OnUpdateExecTimePane(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
    pCmdUI->SetText(m_strExecTime);
}

void CChildFrame::OnUpdateResultInfoPane(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
    pCmdUI->SetText(m_strOutputCaption);
}

void CChildFrame::OnUpdateCaretPane(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
    pCmdUI->SetText(m_strLineCol);
}

void CChildFrame::RegisterBarCommands()
{
    // Toolbar and status bar are shown and hidden by the commands carrying
    // their ids, checked while shown.
    auto bar = [this](UINT nID) -> QWidget*
    {
        if (nID == ID_VIEW_TOOLBAR)
            return &m_wndToolBar;
        return m_wndStatusBar.GetControl();
    };
    for (const UINT nID : {ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR})
    {
        ON_COMMAND(nID,
                   [bar, nID]
                   {
                       // The widget is looked up when the command runs, not at registration.
                       // isHidden tells whether the bar itself was hidden, whereas isVisible would
                       // also be false while the frame is not shown.
                       if (QWidget* widget = bar(nID))
                           widget->setVisible(widget->isHidden());
                   });
        ON_UPDATE_COMMAND_UI(nID,
                             [bar, nID](CCmdUI* pCmdUI)
                             {
                                 QWidget* widget = bar(nID);
                                 pCmdUI->Enable(widget != nullptr);
                                 // Uses the same test as the command, so the check mark and the
                                 // next toggle agree; a missing widget leaves the command disabled
                                 // and unchecked.
                                 pCmdUI->SetCheck(widget && !widget->isHidden() ? 1 : 0);
                             });
    }
}
