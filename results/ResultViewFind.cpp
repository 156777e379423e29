// Find in the results pane: the shown grid is searched cell by cell, by
// rows or by columns, from the cell after the current one round to it, with
// the grid find settings every window shares; the messages text is searched
// through the program's one find dialog, opened find-only, and the text
// find state the editors share. A long cell is searched by its whole text,
// not the shortened one the grid shows. Both end a search with "Finished
// searching for: " and the text.
#include "results/ResultView.h"

#include "common/ErrorText.h"
#include "common/RichEditHelpers.h"
#include "platform/registry/Profile.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WinApp.h"
#include "results/GridJob.h"
#include "results/LongCellText.h"
#include "results/MSHFlexGrid.h"
#include "results/ResultViewHost.h"
#include "results/ResultViewProgramHost.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPointer>
#include <QTableView>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <vector>

namespace
{
const QString kTextFindSection = QStringLiteral("General\\Find");
const QString kFinishedSearching = QStringLiteral("Finished searching for: ");
// A grid search's message shows at most this much of the text looked for.
constexpr qsizetype kMaxShownFindText = 700;

bool SpansLines(const QString& text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')) ||
           text.contains(QChar::ParagraphSeparator);
}

// A cell matches when it holds the text (entire cell off) or is the text.
bool MatchCellText(const QString& strFind, const QString& strCell, bool bMatchCase,
                   bool bEntireCell)
{
    const Qt::CaseSensitivity cs = bMatchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    if (bEntireCell)
        return strCell.compare(strFind, cs) == 0;
    return strCell.contains(strFind, cs);
}

// One scan of FindInGrid: the grid's size and where the scan begins and
// must stop, in outer and inner indexes (rows and columns, or columns and
// rows when searching by columns).
struct GridScan
{
    long nOuterMax = 0;
    long nInnerMax = 0;
    long nStartOuter = 0;
    long nStartInner = 0;
    long nAnchorOuter = -1;
    long nAnchorInner = -1;
};
bool FindInGrid(const GridScan& scan, const std::function<bool(long, long)>& matches, long& nOuter,
                long& nInner)
{
    // From the cell after the start to the end of the grid; the start cell
    // is never compared, and the anchor, where this round of searches began,
    // ends it.
    for (long o = scan.nStartOuter; o <= scan.nOuterMax; ++o)
    {
        for (long i = o == scan.nStartOuter ? scan.nStartInner : 1; i <= scan.nInnerMax; ++i)
        {
            if (o == scan.nStartOuter && i == scan.nStartInner)
                continue;
            if (o == scan.nAnchorOuter && i == scan.nAnchorInner)
                return false;
            if (matches(o, i))
            {
                nOuter = o;
                nInner = i;
                return true;
            }
        }
    }
    // Then round from the first cell back to the start.
    for (long o = 1; o <= scan.nStartOuter; ++o)
    {
        for (long i = 1; i <= scan.nInnerMax; ++i)
        {
            if (o == scan.nStartOuter && i == scan.nStartInner)
                return false;
            if (o == scan.nAnchorOuter && i == scan.nAnchorInner)
                return false;
            if (matches(o, i))
            {
                nOuter = o;
                nInner = i;
                return true;
            }
        }
    }
    return false;
}

// A scan stopped by the user.
struct ScanStopped
{
};
// Cells compared between two looks at whether the scan is to stop.
constexpr long kCellsBetweenLooks = 4096;

// The cells of a grid as a scan reads them: a slice of rows of every
// column at a time, read under the grid's lock once, so a scan over
// millions of cells neither locks the grid for each one nor for long.
class CGridCellSlices
{
public:
    CGridCellSlices(const CMSHFlexGridCtrl* pControl, long nLastCol)
        : m_pControl(pControl), m_columns(std::size_t(std::max(nLastCol + 1, 0L)))
    {
    }

    const QString& Text(long nRow, long nCol)
    {
        if (nRow < m_nFirst || nRow >= m_nFirst + kRows)
        {
            m_nFirst = nRow - nRow % kRows;
            for (auto& column : m_columns)
                column.clear();
        }
        std::vector<QString>& column = m_columns[std::size_t(nCol)];
        if (column.empty())
            column = m_pControl->GetColTexts(nCol, m_nFirst, m_nFirst + kRows - 1);
        return column[std::size_t(nRow - m_nFirst)];
    }

private:
    static constexpr long kRows = 4096;
    const CMSHFlexGridCtrl* m_pControl;
    long m_nFirst = -kRows;
    std::vector<std::vector<QString>> m_columns;
};

void ScrollGridCellIntoView(CMSHFlexGridCtrl* pControl, long nRow, long nCol)
{
    // The edges of the grid's client area, in the control's pixels.
    const QWidget* viewport = pControl->View()->viewport();
    const QPoint clientEnd =
        viewport->mapTo(pControl, QPoint(viewport->width(), viewport->height()));
    const long nColRight =
        (pControl->GetColPos(nCol) + pControl->GetColWidth(nCol)) / pControl->TwipsPerPixelX();
    if (!pControl->GetColIsVisible(nCol) || nColRight >= clientEnd.x())
        pControl->SetLeftCol(nCol);
    const long nRowBottom =
        (pControl->GetRowPos(nRow) + pControl->GetRowHeight(nRow)) / pControl->TwipsPerPixelY();
    if (!pControl->GetRowIsVisible(nRow) || nRowBottom >= clientEnd.y())
        pControl->SetTopRow(nRow);
}

} // namespace

void CResultView::RegisterFindCommands()
{
    ON_COMMAND(ID_EDIT_FIND, &CResultView::OnEditFind);
    ON_UPDATE_COMMAND_UI(ID_EDIT_FIND, &CResultView::OnUpdateEditFind);
    ON_COMMAND(ID_EDIT_REPEAT, &CResultView::OnEditRepeat);
    ON_UPDATE_COMMAND_UI(ID_EDIT_REPEAT, &CResultView::OnUpdateEditRepeat);
    ON_COMMAND(ID_FIND_PREVIOUS, &CResultView::OnFindPrevious);
    ON_UPDATE_COMMAND_UI(ID_FIND_PREVIOUS, &CResultView::OnUpdateFindPrevious);
}

void CResultView::ResetFindState()
{
    if (m_bFindStateReset)
        return;
    m_nFindAnchorCol = -1;
    m_nFindAnchorRow = -1;
    if (m_pProgramHost)
        m_pProgramHost->SetStatusMessage(QString());
    m_bFindStateReset = 1;
}

bool CResultView::CanFindAgainInText() const
{
    const CRichEditCtrl edit(const_cast<CResultView*>(this));
    if (edit.GetTextLength() <= 0 || !m_pProgramHost)
        return false;
    return !m_pProgramHost->GetTextFindSettings().strTextFind.isEmpty() ||
           !m_pProgramHost->GetTextFindState().strFind.isEmpty();
}

void CResultView::OnUpdateEditFind(CCmdUI* pCmdUI)
{
    if (IsGridShown())
        pCmdUI->Enable(GridHasRows(m_pGrid) && !GridFatalError());
    else
        pCmdUI->Enable(m_pProgramHost != nullptr);
}

void CResultView::OnUpdateEditRepeat(CCmdUI* pCmdUI)
{
    if (IsGridShown())
        pCmdUI->Enable(GridHasRows(m_pGrid) && !GridFatalError() && m_pProgramHost &&
                       !m_pProgramHost->GetGridFindSettings().strFind.isEmpty());
    else
        pCmdUI->Enable(CanFindAgainInText());
}

void CResultView::OnUpdateFindPrevious(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(!IsGridShown() && CanFindAgainInText());
}

void CResultView::OnEditFind()
{
    if (!m_pProgramHost)
        return;
    if (!IsGridShown())
    {
        ShowTextFindDialog();
        return;
    }
    if (GridFatalError())
        return;
    try
    {
        GridFindSettings settings;
        {
            CWaitCursor wait;
            m_pProgramHost->SetStatusPaneText(QStringLiteral("Please wait..."));
            m_bShowFindHint = 0;
        }
        const CMSHFlexGridCtrl* pControl = m_pGrid->GetControl();
        QString strCell = pControl->GetTextMatrix(pControl->GetRow(), pControl->GetCol());
        // A long cell holds the program's own key, which is nothing to
        // look for nor to keep in the history; it proposes nothing, as an
        // empty cell does.
        if (strCell.startsWith(kLongTextPrefix))
            strCell.clear();
        const bool bOk = m_pProgramHost->RunGridFindDialog(this, strCell, settings);
        m_pProgramHost->SetStatusPaneText(QString());
        if (!bOk || GridFatalError() || !IsGridShown())
            return;
        m_bShowFindHint = 1;
        m_pProgramHost->SetGridFindSettings(settings);
        ResetFindState();
        FindNextInGrid();
    }
    catch (const std::exception& e)
    {
        const QString text = QString::fromUtf8(e.what()).trimmed();
        AfxMessageBox(text.isEmpty() ? QString::fromLatin1(kUnknownErrorText) : text, MB_ICONSTOP);
    }
}

void CResultView::OnEditRepeat()
{
    if (!m_pProgramHost)
        return;
    if (!IsGridShown())
    {
        FindNextInText(FALSE);
        return;
    }
    if (GridFatalError())
        return;
    if (m_pProgramHost->GetGridFindSettings().strFind.isEmpty())
        OnEditFind();
    else
        FindNextInGrid();
}

void CResultView::OnFindPrevious()
{
    if (!IsGridShown())
        FindNextInText(TRUE);
}

void CResultView::FindNextInGrid()
{
    if (!m_pProgramHost || !IsGridShown() || GridFatalError())
        return;
    CMSHFlexGrid* pGrid = m_pGrid;
    try
    {
        CWaitCursor wait;
        m_pProgramHost->SetStatusPaneText(QStringLiteral("Please wait..."));
        // A search the user stops leaves the search state as it was.
        const unsigned char bWasReset = m_bFindStateReset;
        const int nAnchorCol = m_nFindAnchorCol;
        const int nAnchorRow = m_nFindAnchorRow;
        m_bFindStateReset = 0;
        const bool bRunning = m_pHost && m_pHost->IsBatchRunning();
        if (bRunning)
            pGrid->Refresh();
        CMSHFlexGridCtrl* pControl = pGrid->GetControl();
        const long nCol = pControl->GetCol();
        const long nRow = pControl->GetRow();
        if (m_nFindAnchorCol == -1)
            m_nFindAnchorCol = static_cast<int>(nCol);
        if (m_nFindAnchorRow == -1)
            m_nFindAnchorRow = static_cast<int>(nRow);
        const long nLastCol = pControl->GetCols() - 1;
        const long nLastRow = pControl->GetRows() - 1;
        const GridFindSettings settings = m_pProgramHost->GetGridFindSettings();

        GridScan scan;
        if (settings.bByRows)
            scan = {nLastRow, nLastCol, nRow, nCol, m_nFindAnchorRow, m_nFindAnchorCol};
        else
            scan = {nLastCol, nLastRow, nCol, nRow, m_nFindAnchorCol, m_nFindAnchorRow};
        // The cells are read a slice of rows at a time; a cell is read
        // whole: a long value by the text the grid keeps for it, not the
        // beginning it shows.
        const CGridFacts& facts = pGrid->Facts();
        CGridCellSlices cells(pControl, nLastCol);
        long nFoundOuter = -1;
        long nFoundInner = -1;
        bool bFound = false;
        const auto work = [&](CGridJob::Context& context)
        {
            long nCompared = 0;
            auto matches = [&](long nOuter, long nInner)
            {
                if (++nCompared % kCellsBetweenLooks == 0)
                {
                    context.Advance(kCellsBetweenLooks);
                    if (context.Stopped())
                        throw ScanStopped();
                }
                const long r = settings.bByRows ? nOuter : nInner;
                const long c = settings.bByRows ? nInner : nOuter;
                const QString& strCell = cells.Text(r, c);
                if (strCell.startsWith(kLongTextPrefix))
                    return MatchCellText(settings.strFind, FullCellText(facts, strCell),
                                         settings.bMatchCase, settings.bEntireCell);
                return MatchCellText(settings.strFind, strCell, settings.bMatchCase,
                                     settings.bEntireCell);
            };
            try
            {
                bFound = FindInGrid(scan, matches, nFoundOuter, nFoundInner);
            }
            catch (const ScanStopped&)
            {
                bFound = false;
            }
        };
        const QPointer<CResultView> self(this);
        const CGridJob::Outcome outcome =
            CGridJob::Run(pGrid, std::max(nLastRow, 0L) * std::max(nLastCol, 0L), work,
                          [this](int percent) {
                              m_pProgramHost->SetStatusPaneText(
                                  QStringLiteral("Please wait... %1%").arg(percent));
                          });
        if (!self)
            return;
        if (outcome == CGridJob::Outcome::GridGone)
        {
            m_pProgramHost->SetStatusPaneText(QString());
            return;
        }
        if (outcome == CGridJob::Outcome::Stopped)
        {
            // Stopped by the user: the grid and the search stay as they
            // were before this step.
            m_nFindAnchorCol = nAnchorCol;
            m_nFindAnchorRow = nAnchorRow;
            m_bFindStateReset = bWasReset;
            m_pProgramHost->SetStatusPaneText(QString());
            return;
        }
        if (bRunning)
            pGrid->Refresh();

        if (bFound)
        {
            const long nFoundRow = settings.bByRows ? nFoundOuter : nFoundInner;
            const long nFoundCol = settings.bByRows ? nFoundInner : nFoundOuter;
            pControl->SetCol(nFoundCol);
            pControl->SetRow(nFoundRow);
            pControl->SetColSel(nFoundCol);
            pControl->SetRowSel(nFoundRow);
            ScrollGridCellIntoView(pControl, nFoundRow, nFoundCol);
            if (m_bShowFindHint)
            {
                m_pProgramHost->SetStatusMessage(
                    QStringLiteral("Press F3 to find the subsequent occurrence(s)"));
                m_bShowFindHint = 0;
            }
            else
                m_pProgramHost->SetStatusPaneText(QString());
            return;
        }

        ResetFindState();
        m_pProgramHost->SetStatusPaneText(QString());
        QString strShown = settings.strFind;
        if (strShown.size() > kMaxShownFindText)
            strShown = strShown.left(kMaxShownFindText) + QStringLiteral("...");
        ReportEndOfSearch(strShown);
    }
    catch (const std::exception& e)
    {
        m_pProgramHost->SetStatusPaneText(QString());
        const QString text = QString::fromUtf8(e.what()).trimmed();
        AfxMessageBox(text.isEmpty() ? QString::fromLatin1(kUnknownErrorText) : text, MB_ICONSTOP);
    }
}

void CResultView::ReportEndOfSearch(const QString& strFind)
{
    const bool bInfo = m_pProgramHost->GetTextFindSettings().bDisplayInfoMessages;
    const QString message = kFinishedSearching + (bInfo ? QStringLiteral("\n") : QString()) +
                            QLatin1Char('\'') + strFind + QLatin1Char('\'');
    if (bInfo)
    {
        AfxMessageBox(message, MB_ICONINFORMATION);
        return;
    }
    QApplication::beep();
    m_pProgramHost->SetStatusMessage(message);
}

void CResultView::ShowTextFindDialog()
{
    m_findRound.bFirstSearch = true;
    if (m_pProgramHost->ActivateTextFindDialog(this))
        return;
    const TextFindSettings settings = m_pProgramHost->GetTextFindSettings();
    CRichEditCtrl edit = GetRichEditCtrl();
    QString strFind;
    if (settings.bPopulateFindWhat)
    {
        strFind = GetRichEditSelText(&edit);
        if (strFind.isEmpty() && SelectWordAtCaret(&edit))
            strFind = GetRichEditSelText(&edit);
    }
    if (!settings.bPopulateFindWhat || strFind.isEmpty() || SpansLines(strFind))
        strFind = settings.strTextFind;
    m_pProgramHost->CreateTextFindDialog(
        this, strFind, [this](const TextFindRequest& request) { OnTextFindNext(request); });
}

void CResultView::OnTextFindNext(const TextFindRequest& request)
{
    // One search at a time: a press while a long one goes on waits for it.
    if (m_pTextFindRun)
        return;
    m_pProgramHost->SetTextFindState(request);
    if (StartTextFindRun(request))
        return;
    CWaitCursor wait;
    CRichEditCtrl edit = GetRichEditCtrl();
    if (!FindNextInRound(&edit, m_findRound, request.strFind, request.bCase, request.bWord,
                         request.bNext))
        ReportEndOfSearch(request.strFind);
}

void CResultView::FindNextInText(BOOL bPrevious)
{
    if (!m_pProgramHost || m_pTextFindRun)
        return;
    CRichEditCtrl edit = GetRichEditCtrl();
    if (edit.GetTextLength() <= 0)
        return;
    m_pProgramHost->SetStatusMessage(QString());
    TextFindRequest state = m_pProgramHost->GetTextFindState();
    if (state.strFind.isEmpty())
    {
        const TextFindSettings settings = m_pProgramHost->GetTextFindSettings();
        state.strFind = settings.strTextFind;
        state.bCase = settings.bMatchCase;
        state.bWord = settings.bWholeWord;
    }
    if (state.strFind.isEmpty())
        return;
    state.bNext = !bPrevious;
    TextFindRequest dialog;
    bool bFindOnly = true;
    if (!m_pProgramHost->GetTextFindDialog(dialog, bFindOnly))
        WriteProfileInt(kTextFindSection, "Direction", state.bNext ? 1 : 0);
    else
    {
        if (!dialog.strFind.isEmpty())
            state.strFind = dialog.strFind;
        state.bWord = dialog.bWord;
        state.bCase = dialog.bCase;
        if (bFindOnly)
            m_pProgramHost->SetTextFindDialogDirection(state.bNext);
        else
            WriteProfileInt(kTextFindSection, "Direction", state.bNext ? 1 : 0);
    }
    OnTextFindNext(state);
}
