// Moving the focus between the window's panes: Next Pane (F6) and Previous
// Pane (Shift+F6) go round explorer, editor and output, skipping the panes
// that are hidden; the output is reached even while its row is hidden.
#include "querywindow/ChildFrame.h"

#include "common/CommandIds.h"
#include "editor/QryView.h"
#include "explorer/SchemaView.h"
#include "platform/ui/CmdUI.h"
#include "results/MSHFlexGrid.h"
#include "results/ResultView.h"

#include <QApplication>

namespace
{
// widget is pane or lies inside it.
bool IsIn(const QWidget* widget, const QWidget* pane)
{
    return widget && pane && (widget == pane || pane->isAncestorOf(widget));
}
} // namespace

void CChildFrame::RegisterPaneHandlers()
{
    ON_COMMAND(ID_NEXT_PANE, &CChildFrame::OnNextPane);
    ON_UPDATE_COMMAND_UI(ID_NEXT_PANE, &CChildFrame::OnUpdateNextPane);
    ON_COMMAND(ID_PREVIOUS_PANE, &CChildFrame::OnPreviousPane);
    ON_UPDATE_COMMAND_UI(ID_PREVIOUS_PANE, &CChildFrame::OnUpdateNextPane);
}

void CChildFrame::OnUpdateNextPane(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(!m_bPreviewMode);
}

void CChildFrame::OnNextPane()
{
    SwitchPane(true);
}

void CChildFrame::OnPreviousPane()
{
    SwitchPane(false);
}

void CChildFrame::SwitchPane(bool bNext)
{
    const QWidget* focus = QApplication::focusWidget();
    const bool bExplorerShown = m_bObjectExplorerVisible && m_pSchemaView;
    const CMSHFlexGrid* pGrid = m_pResultView ? m_pResultView->m_pGrid : nullptr;
    if (IsIn(focus, m_pSchemaView))
    {
        if (bNext || !m_bOutputVisible)
            ActivateEditorPane();
        else
            RepaintOutput();
    }
    else if (IsIn(focus, m_pQryView))
    {
        if (!bNext)
        {
            if (bExplorerShown)
                ActivateExplorerPane();
            else
                RepaintOutput();
        }
        else if (m_bOutputVisible)
            RepaintOutput();
        else if (bExplorerShown)
            ActivateExplorerPane();
    }
    else if (IsIn(focus, m_pResultView) || (pGrid && focus && IsIn(focus, this)))
    {
        if (bNext && bExplorerShown)
            ActivateExplorerPane();
        else
            ActivateEditorPane();
    }
}

void CChildFrame::RepaintOutput()
{
    try
    {
        if (!m_pResultView)
            return;
        m_wndSplitter.repaint();
        SetActiveView(m_pResultView);
        CMSHFlexGrid* pGrid = m_pResultView->m_pGrid;
        if (pGrid && pGrid->isVisible())
        {
            // The current cell comes into view.
            const long nRow = pGrid->GetRow();
            const long nCol = pGrid->GetCol();
            if (!pGrid->GetRowIsVisible(nRow))
                pGrid->SetTopRow(nRow);
            if (!pGrid->GetColIsVisible(nCol))
                pGrid->SetLeftCol(nCol);
            pGrid->GetControl()->setFocus();
            pGrid->update();
            return;
        }
        m_pResultView->setFocus();
        m_pResultView->ensureCursorVisible();
        m_pResultView->repaint();
    }
    catch (...)
    {
        // The focus stays where it was.
    }
}
