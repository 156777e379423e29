// The static splitter: a fixed grid of panes, each a view or a nested
// splitter, separated by bars the user can drag. Panes are known by their
// control ids, AFX_IDW_PANE_FIRST + 16 * row + column, so a derived
// splitter can move a pane to another cell by changing its id.
//
// Sizes follow the class library: each row (column) has an ideal and a
// minimum size, and RecalcLayout gives every row but the last its ideal
// size and the last one the rest. The current sizes are read back from the
// panes as they are laid out.
//
// On Qt a splitter is one-dimensional (a QSplitter), so a static splitter is
// one row of columns or one column of rows; CreateStatic refuses a grid of
// both. UI thread only; nothing here throws.
#pragma once

#include "platform/ui/WinTypes.h"

#include <QSize>
#include <QSplitter>

#include <functional>
#include <vector>

struct CCreateContext;
class CFrameWnd;

class CSplitterWnd : public QSplitter
{
public:
    using PaneFactory = std::function<QWidget*(QWidget* parent, CCreateContext* pContext)>;

    CSplitterWnd();
    ~CSplitterWnd() override;

    // Makes the splitter a child of pParentWnd with the control id nID.
    // When the parent is a splitter, the new one fills the parent's pane of
    // that id. FALSE for a grid of several rows and several columns, for no
    // rows or columns, or when the splitter was created already.
    BOOL CreateStatic(QWidget* pParentWnd, int nRows, int nCols, int nID);

    // Makes the pane (row, col) with factory; the pane of a view is added to
    // the context's document. sizeInit gives the ideal size of its row and
    // column. FALSE when the cell is outside the grid, is taken, or the
    // factory fails.
    BOOL CreateView(int row, int col, const PaneFactory& factory, QSize sizeInit,
                    CCreateContext* pContext);

    int GetRowCount() const { return m_nRows; }
    int GetColumnCount() const { return m_nCols; }
    int IdFromRowCol(int row, int col) const;
    // The pane whose id is that of (row, col), or null.
    QWidget* GetPane(int row, int col) const;
    // Whether pWnd is a pane of this splitter; its row and column by its id.
    BOOL IsChildPane(const QWidget* pWnd, int* pRow, int* pCol) const;

    void SetRowInfo(int row, int cyIdeal, int cyMin);
    void GetRowInfo(int row, int& cyCur, int& cyMin) const;
    void SetColumnInfo(int col, int cxIdeal, int cxMin);
    void GetColumnInfo(int col, int& cxCur, int& cxMin) const;

    // Applies the ideal sizes to the panes.
    virtual void RecalcLayout();

    // The pane that is the parent frame's active view, or else holds the
    // focus; null (row and column -1) when neither is a pane here.
    virtual QWidget* GetActivePane(int* pRow = nullptr, int* pCol = nullptr);
    // Makes the pane the frame's active view (when it is a view) and gives
    // it the focus.
    virtual void SetActivePane(int row, int col);

    CFrameWnd* GetParentFrame() const;

protected:
    struct CRowColInfo
    {
        int nMinSize = 0;
        int nIdealSize = 0;
        int nCurSize = 0;
    };

    // The position along the splitter of a cell: its column in a row of
    // columns, its row in a column of rows.
    int CellIndex(int row, int col) const { return m_bColumns ? col : row; }
    // The pane's place by its id: the row or column it now stands for.
    int LogicalIndexOf(const QWidget* pane) const;
    // Reads the panes' laid-out sizes into nCurSize.
    void RefreshCurrentSizes() const;

    int m_nRows = 0;
    int m_nCols = 0;
    bool m_bColumns = true; // one row of columns, else one column of rows
    mutable std::vector<CRowColInfo> m_pRowInfo;
    mutable std::vector<CRowColInfo> m_pColInfo;
};
