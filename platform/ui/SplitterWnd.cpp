/*
 * Lays out a one-dimensional row or column of panes on top of QSplitter, finding each pane by its
 * control id rather than by its place among the widgets. CreateStatic fixes the grid and must
 * succeed first, since the bounds checks in CreateView refuse every cell while the counts are
 * zero. CreateView then fills the cells in whatever order the caller likes. Ideal and minimum
 * sizes are only stored until RecalcLayout turns them into splitter sizes; current sizes flow the
 * other way, read back from QSplitter when they are asked for.
 */
#include "platform/ui/SplitterWnd.h"

#include "platform/ui/DocTemplate.h"
#include "platform/ui/Document.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/MDIChildWnd.h"
#include "platform/ui/View.h"

#include <QApplication>
#include <QLayout>

#include <algorithm>

CSplitterWnd::CSplitterWnd() : QSplitter(nullptr) {}

CSplitterWnd::~CSplitterWnd() = default;

BOOL CSplitterWnd::CreateStatic(QWidget* pParentWnd, int nRows, int nCols, int nID)
{
    // A nonzero m_nRows marks a splitter that was created already. The limit of 16 comes from the
    // id scheme: a column 16 would get the id of column 0 in the next row.
    if (!pParentWnd || nRows < 1 || nCols < 1 || (nRows > 1 && nCols > 1) || m_nRows != 0 ||
        nRows > 16 || nCols > 16)
        return FALSE;
    m_nRows = nRows;
    m_nCols = nCols;
    // A grid of one cell counts as a row of columns.
    m_bColumns = nRows == 1;
    setOrientation(m_bColumns ? Qt::Horizontal : Qt::Vertical);
    m_pRowInfo.assign(static_cast<size_t>(nRows), CRowColInfo{});
    m_pColInfo.assign(static_cast<size_t>(nCols), CRowColInfo{});
    SetDlgCtrlID(this, nID);

    if (auto* parentSplitter = dynamic_cast<CSplitterWnd*>(pParentWnd))
    {
        // Undoes IdFromRowCol: an offset of 0x20 is row 2, column 0, and an offset of 2 is row 0,
        // column 2.
        const int offset = nID - AFX_IDW_PANE_FIRST;
        const int row = offset / 16;
        const int col = offset % 16;
        if (offset < 0 || offset > 0xFF || row >= parentSplitter->m_nRows ||
            col >= parentSplitter->m_nCols || parentSplitter->GetPane(row, col))
            return FALSE;
        // The cell index can exceed the number of panes present: cell 2 of a parent that is still
        // empty goes in at 0.
        parentSplitter->insertWidget(std::min(parentSplitter->CellIndex(row, col),
                                              static_cast<int>(parentSplitter->count())),
                                     this);
        return TRUE;
    }
    setParent(pParentWnd);
    if (QLayout* layout = pParentWnd->layout())
        layout->addWidget(this);
    // Qt hides a widget when its parent changes, so it has to be shown again.
    show();
    return TRUE;
}

BOOL CSplitterWnd::CreateView(int row, int col, const PaneFactory& factory, QSize sizeInit,
                              CCreateContext* pContext)
{
    if (row < 0 || col < 0 || row >= m_nRows || col >= m_nCols || !factory || GetPane(row, col))
        return FALSE;
    QWidget* pane = factory(this, pContext);
    if (!pane)
        return FALSE;
    // The id comes before the scan below, which places panes by id. A pane built with this
    // splitter as its parent is already among the widgets, and with its own id it does not count
    // as standing before itself.
    SetDlgCtrlID(pane, IdFromRowCol(row, col));
    // Panes stand in grid order whatever order they are made in.
    int at = 0;
    // Ends just past the last widget of a lower cell: with cells 0 and 2 present, cell 1 goes in
    // at 1.
    for (int i = 0; i < count(); ++i)
        if (LogicalIndexOf(widget(i)) < CellIndex(row, col))
            at = i + 1;
    insertWidget(at, pane);
    if (auto* view = dynamic_cast<CView*>(pane); view && pContext && pContext->m_pCurrentDoc)
        pContext->m_pCurrentDoc->AddView(view);
    // Panes in a row of columns all share row 0, so the height given last replaces the earlier
    // ones; likewise the width in a column of rows.
    m_pRowInfo[static_cast<size_t>(row)].nIdealSize = sizeInit.height();
    m_pColInfo[static_cast<size_t>(col)].nIdealSize = sizeInit.width();
    return TRUE;
}

int CSplitterWnd::IdFromRowCol(int row, int col) const
{
    return AFX_IDW_PANE_FIRST + row * 16 + col;
}

QWidget* CSplitterWnd::GetPane(int row, int col) const
{
    const int nID = IdFromRowCol(row, col);
    for (int i = 0; i < count(); ++i)
        if (GetDlgCtrlID(widget(i)) == nID)
            return widget(i);
    return nullptr;
}

BOOL CSplitterWnd::IsChildPane(const QWidget* pWnd, int* pRow, int* pCol) const
{
    const int nID = GetDlgCtrlID(pWnd);
    // The parent must be this splitter itself, so a widget nested inside a pane does not count,
    // whatever its id.
    const bool isPane = pWnd && pWnd->parentWidget() == this && nID >= AFX_IDW_PANE_FIRST &&
                        nID <= AFX_IDW_PANE_LAST;
    if (pRow)
        *pRow = isPane ? (nID - AFX_IDW_PANE_FIRST) / 16 : -1;
    if (pCol)
        *pCol = isPane ? (nID - AFX_IDW_PANE_FIRST) % 16 : -1;
    return isPane ? TRUE : FALSE;
}

int CSplitterWnd::LogicalIndexOf(const QWidget* pane) const
{
    // The result may lie outside the grid once an id was changed, so callers that index with it
    // check it first.
    const int offset = GetDlgCtrlID(pane) - AFX_IDW_PANE_FIRST;
    return m_bColumns ? offset % 16 : offset / 16;
}

void CSplitterWnd::RefreshCurrentSizes() const
{
    // sizes() follows widget order, which may differ from cell order, hence the mapping through
    // the id. Hidden panes are skipped because QSplitter reports 0 for them; they keep their last
    // known size.
    const QList<int> laidOut = sizes();
    std::vector<CRowColInfo>& info = m_bColumns ? m_pColInfo : m_pRowInfo;
    const int shown = m_bColumns ? m_nCols : m_nRows;
    for (int i = 0; i < count() && i < laidOut.size(); ++i)
    {
        const int index = LogicalIndexOf(widget(i));
        if (index >= 0 && index < shown && !widget(i)->isHidden())
            info[static_cast<size_t>(index)].nCurSize = laidOut[i];
    }
}

void CSplitterWnd::SetRowInfo(int row, int cyIdeal, int cyMin)
{
    if (row < 0 || row >= static_cast<int>(m_pRowInfo.size()))
        return;
    m_pRowInfo[static_cast<size_t>(row)].nIdealSize = cyIdeal;
    m_pRowInfo[static_cast<size_t>(row)].nMinSize = cyMin;
}

void CSplitterWnd::GetRowInfo(int row, int& cyCur, int& cyMin) const
{
    cyCur = cyMin = 0;
    if (row < 0 || row >= static_cast<int>(m_pRowInfo.size()))
        return;
    // Only the direction the splitter divides has separate sizes. Across it, the single row is as
    // high as the whole splitter.
    if (!m_bColumns)
        RefreshCurrentSizes();
    else
        m_pRowInfo[static_cast<size_t>(row)].nCurSize = height();
    cyCur = m_pRowInfo[static_cast<size_t>(row)].nCurSize;
    cyMin = m_pRowInfo[static_cast<size_t>(row)].nMinSize;
}

void CSplitterWnd::SetColumnInfo(int col, int cxIdeal, int cxMin)
{
    if (col < 0 || col >= static_cast<int>(m_pColInfo.size()))
        return;
    m_pColInfo[static_cast<size_t>(col)].nIdealSize = cxIdeal;
    m_pColInfo[static_cast<size_t>(col)].nMinSize = cxMin;
}

void CSplitterWnd::GetColumnInfo(int col, int& cxCur, int& cxMin) const
{
    cxCur = cxMin = 0;
    if (col < 0 || col >= static_cast<int>(m_pColInfo.size()))
        return;
    if (m_bColumns)
        RefreshCurrentSizes();
    else
        m_pColInfo[static_cast<size_t>(col)].nCurSize = width();
    cxCur = m_pColInfo[static_cast<size_t>(col)].nCurSize;
    cxMin = m_pColInfo[static_cast<size_t>(col)].nMinSize;
}

void CSplitterWnd::RecalcLayout()
{
    const std::vector<CRowColInfo>& info = m_bColumns ? m_pColInfo : m_pRowInfo;
    const int shown = m_bColumns ? m_nCols : m_nRows;
    int available = m_bColumns ? width() : height();
    // Each shown pane after the first widget costs one bar's width.
    for (int i = 1; i < count(); ++i)
        if (!widget(i)->isHidden())
            available -= handleWidth();

    QList<int> newSizes;
    int lastShown = -1;
    int used = 0;
    for (int i = 0; i < count(); ++i)
    {
        const int index = LogicalIndexOf(widget(i));
        int size = 0;
        if (index >= 0 && index < shown && !widget(i)->isHidden())
        {
            const CRowColInfo& cell = info[static_cast<size_t>(index)];
            // The minimum wins over a smaller ideal: ideal 20 with minimum 50 gives 50.
            size = cell.nIdealSize < cell.nMinSize ? cell.nMinSize : cell.nIdealSize;
            // The last cell is recognised by its id, not by its widget position, and its own ideal
            // size goes unused.
            if (index == shown - 1)
                lastShown = i;
            else
                used += size;
        }
        newSizes.append(std::max(size, 0));
    }
    // The last row or column takes what the others leave.
    if (lastShown >= 0)
        newSizes[lastShown] = std::max(available - used, 0);
    setSizes(newSizes);
    // QSplitter may adjust the sizes it is given, so the real ones are read back.
    RefreshCurrentSizes();
}

CFrameWnd* CSplitterWnd::GetParentFrame() const
{
    for (QWidget* parent = parentWidget(); parent; parent = parent->parentWidget())
        if (auto* frame = dynamic_cast<CFrameWnd*>(parent))
            return frame;
    return nullptr;
}

QWidget* CSplitterWnd::GetActivePane(int* pRow, int* pCol)
{
    QWidget* candidate = nullptr;
    if (CFrameWnd* frame = GetParentFrame())
        if (CView* view = frame->GetActiveView())
            candidate = view->GetSafeWidget();
    // The focus is consulted only when the frame yields no active view. The focused widget must be
    // the pane itself, not a control inside it.
    if (!candidate)
        candidate = QApplication::focusWidget();
    if (candidate && IsChildPane(candidate, pRow, pCol))
        return candidate;
    // IsChildPane is not called without a candidate, so the outputs are set here as well.
    if (pRow)
        *pRow = -1;
    if (pCol)
        *pCol = -1;
    return nullptr;
}

void CSplitterWnd::SetActivePane(int row, int col)
{
    QWidget* pane = GetPane(row, col);
    if (!pane)
        return;
    // A pane that is no view, such as a nested splitter, leaves the frame's active view alone and
    // only takes the focus.
    if (auto* view = dynamic_cast<CView*>(pane))
        if (CFrameWnd* frame = GetParentFrame())
            frame->SetActiveView(view);
    pane->setFocus();
}
