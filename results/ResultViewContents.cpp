// The results pane's View Contents: the shown grid's current cell, whole,
// in the View Contents dialog (GridViewContentsDlg.h).
#include "results/ResultView.h"

#include "platform/ui/CmdUI.h"
#include "results/GridViewContentsDlg.h"
#include "results/MSHFlexGrid.h"
#include "results/ResultViewHost.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

void CResultView::RegisterContentsCommands()
{
    ON_COMMAND(ID_VIEW_CONTENTS, &CResultView::OnViewContents);
    ON_UPDATE_COMMAND_UI(ID_VIEW_CONTENTS, &CResultView::OnUpdateViewContents);
}

void CResultView::OnViewContents()
{
    if (GridFatalError() || !IsGridShown())
        return;
    {
        CGridViewContentsDlg dialog(this, m_pHost);
        dialog.m_pGrid = m_pGrid;
        dialog.DoModal();
    }
#ifdef __GLIBC__
    // A long value's text is free now; the allocator keeps the room unless
    // told to give it back.
    malloc_trim(0);
#endif
}

void CResultView::OnUpdateViewContents(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(IsGridShown() && !GridFatalError() && GridHasRows(m_pGrid) ? TRUE : FALSE);
}
