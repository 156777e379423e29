// CResultView: the output pane of a query window, in row 1 of the window's
// outer splitter. It is the read-only messages text (a rich edit control in
// place, platform/ui/RichEdit.h) and the parent of the window's result
// grids, of which at most one is shown at a time, covering the whole pane:
// the user sees either the text or one grid. The query window's output
// caption ("Messages" or "Results grid #...") records which.
//
// The grids are child widgets of the pane but belong to the query window's
// grid list (CChildFrame::m_gridList), which destroys them; the pane keeps
// the grid shown (m_pGrid), the map from a grid's window to its wrapper and
// per-grid facts, and forgets them through ClearGridState. The text font is
// shared by every pane through the main frame, which the first pane made
// after the program started decides. UI thread only; nothing here throws.
#pragma once

#include "platform/ui/RichEdit.h"
#include "platform/ui/View.h"

#include <QString>
#include <QTextEdit>

#include <map>
#include <set>

struct CCreateContext;
class CChildFrame;
class CMainFrame;
class CMSHFlexGrid;

class CResultView : public QTextEdit, public CView
{
public:
    explicit CResultView(QWidget* parent);
    ~CResultView() override;

    // The view factory of the splitter.
    static QWidget* CreatePane(QWidget* parent, CCreateContext* pContext);

    CRichEditCtrl GetRichEditCtrl() { return CRichEditCtrl(this); }

    // Brings m_pGrid to the front, shown and focused; sizing is left to the
    // query window and to the pane's own resizing.
    void ShowCurrentGrid();
    // TRUE when m_pGrid is a live window and the output caption names a grid.
    BOOL IsGridShown() const;
    // When the focus is in this pane: empties the main frame's remembered
    // status text and message pane.
    void ResetStatusIfFocused();
    // Word wrap of the text, applied at once unless a grid is visible.
    void SetWordWrap(BOOL bWrap);

    // The grid map: a result grid's window and its wrapper.
    void AddGrid(CMSHFlexGrid* pGrid);
    // The wrapper of a grid window of this pane, or null when the window is
    // not (any more) one of its grids.
    CMSHFlexGrid* FindGrid(const void* pWindow) const;
    // Forgets every grid: the map and the per-grid facts.
    void ClearGridState();
    void ResetFindState();

    CChildFrame* m_pChildFrame = nullptr; // set by the frame that made the view
    CMainFrame* m_pMainFrame = nullptr;

    std::map<QString, QString> m_longTexts; // key -> whole text of a long cell
    int m_bFindInFilesResults = 0;
    std::map<const CMSHFlexGrid*, std::set<int>> m_integerColumns;
    std::map<const CMSHFlexGrid*, std::set<int>> m_decimalColumns;
    std::map<const CMSHFlexGrid*, std::set<int>> m_dateColumns;
    // Non-zero while a grid holds data rows; -1 for a new grid, 0 for the
    // placeholder grid of an empty result.
    std::map<const CMSHFlexGrid*, int> m_gridHasRows;
    std::map<const CMSHFlexGrid*, std::set<int>> m_autoSizedColumns;
    int m_bSizeColsToFit = 1;
    int m_nTabSize = 4;
    CMSHFlexGrid* m_pGrid = nullptr; // the grid shown or last shown; not owned
    // The same grid under the name the query window's shell code uses.
    CMSHFlexGrid*& m_pCurrentGrid = m_pGrid;
    unsigned char m_bFindStateReset = 0;
    int m_nFindAnchorCol = -1;
    int m_nFindAnchorRow = -1;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void SetUpTextFont();

    std::map<const void*, CMSHFlexGrid*> m_gridMap;
};
