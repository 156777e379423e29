// The main frame's Results options command, and the fonts the results
// panes share: the panes of every window a font chosen in one pane goes to,
// and the grid font every grid made from then on takes.
#include "app/MainFrame.h"

#include "dialogs/ResultsOptionsDlg.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WaitCursor.h"
#include "querywindow/ChildFrame.h"

void CMainFrame::OnOptionsResults()
{
    CWaitCursor wait;
    CResultsOptionsDlg dialog(this);
    if (dialog.DoModal() != IDOK)
        return;
    try
    {
        for (CChildFrame* window : m_queryWindows)
            if (window)
                window->ApplyResultsOptions(dialog);
    }
    catch (...)
    {
        // A window that failed ends the update; the values are then not
        // stored, so the next start does not differ from the windows that
        // never took them.
        return;
    }
    StoreResultsOptions(dialog);
}

std::vector<CResultView*> CMainFrame::GetResultViews()
{
    std::vector<CResultView*> views;
    for (CChildFrame* window : m_queryWindows)
        if (window && window->GetResultView())
            views.push_back(window->GetResultView());
    return views;
}

void CMainFrame::SetGridFont(const LOGFONT& logFont, int nSize)
{
    m_lfGrid = logFont;
    m_bGridFontBold = logFont.lfWeight == FW_BOLD ? 1 : 0;
    m_strGridFontFace = GetLogFontFaceName(logFont);
    m_nGridFontSize = nSize;
}
