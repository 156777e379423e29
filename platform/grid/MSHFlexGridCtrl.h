// The hierarchical flex-grid control in place: a widget with the members the
// program drives by name (Rows, Cols, FixedRows, FixedCols, TextMatrix,
// ColWidth, Row/Col/RowSel/ColSel, TopRow, LeftCol, Redraw, colours, font,
// column alignment, Sort, Clip) and its events (Click, DblClick, MouseUp,
// Compare). Sizes and positions are in twips, as the control measures;
// colours are OLE_COLOR values (0x00BBGGRR). The grid scrolls by its bars,
// the wheel and the keys; it takes no touch pans.
//
// Threads: GetRows/SetRows, GetCols/SetCols, GetTextMatrix/SetTextMatrix,
// SetRowTextMatrix, GetColTexts, ReorderRows and MemoryBytes may be called
// from any thread (a fetch
// worker fills the grid through them); they lock the cell store for the
// cells they touch only. Everything else is for the user-interface thread.
// The view follows a worker's writes within 100 ms while Redraw is on (Rows
// and Cols set on the UI thread show at once, its cell texts on the next
// turn of the event loop or at Refresh), and shows only rows that have been
// written: rows reserved through Rows stay counted by GetRows but are not
// displayed. Following a worker's writes (the counts and the rows changed)
// never waits for a worker writing the cells; painting reads the cells
// under the store's lock. The control must outlive every worker call on it.
//
// Shape: the first fixed row shows as the column header and the first fixed
// column as the row header (the corner cell's text is kept but not shown);
// further fixed rows or columns scroll with the data. Texts are kept whole
// however long; the view elides them.
//
// Cell calls outside Rows x Cols throw std::out_of_range ("Subscript out of
// range"), as the control raises an error for them.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QTableView;

namespace grid::detail
{
class CellStore;
class GridHeader;
class GridModel;
class GridView;
} // namespace grid::detail

// Sort property values.
enum SortSettings : int
{
    flexSortNone = 0,
    flexSortGenericAscending = 1,
    flexSortGenericDescending = 2,
    flexSortNumericAscending = 3,
    flexSortNumericDescending = 4,
    flexSortStringNoCaseAscending = 5,
    flexSortStringNoCaseDescending = 6,
    flexSortStringAscending = 7,
    flexSortStringDescending = 8,
    flexSortCustom = 9,
};

// The sort mark a column's header shows (SetSortMark).
enum SortMarkSettings : int
{
    flexSortMarkNone = 0,
    flexSortMarkAscending = 1,
    flexSortMarkDescending = 2,
};

enum SelectionModeSettings : int
{
    flexSelectionFree = 0,
    flexSelectionByRow = 1,
    flexSelectionByColumn = 2,
};

enum ScrollBarsSettings : int
{
    flexScrollBarNone = 0,
    flexScrollBarHorizontal = 1,
    flexScrollBarVertical = 2,
    flexScrollBarBoth = 3,
};

// ColAlignment values: left, centre, right in threes, each top, centre,
// bottom; general puts numbers right and other texts left.
enum AlignmentSettings : int
{
    flexAlignLeftTop = 0,
    flexAlignLeftCenter = 1,
    flexAlignLeftBottom = 2,
    flexAlignCenterTop = 3,
    flexAlignCenterCenter = 4,
    flexAlignCenterBottom = 5,
    flexAlignRightTop = 6,
    flexAlignRightCenter = 7,
    flexAlignRightBottom = 8,
    flexAlignGeneral = 9,
};

using OLE_COLOR = std::uint32_t;

class CMSHFlexGridCtrl : public QWidget
{
    Q_OBJECT

public:
    // The Compare event: cmp starts at 0; the handler sets it negative when
    // row1 sorts before row2, positive when after, 0 when equal. Rows are
    // the grid's row numbers as they were when the sort began.
    using CompareHandler = std::function<void(long row1, long row2, short& cmp)>;

    explicit CMSHFlexGridCtrl(QWidget* parent = nullptr);
    ~CMSHFlexGridCtrl() override;

    // Any thread.
    long GetRows() const;
    void SetRows(long nRows);
    long GetCols() const;
    void SetCols(long nCols);
    QString GetTextMatrix(long row, long col) const;
    void SetTextMatrix(long row, long col, const QString& text);
    // Writes a row's cells from firstCol on at once: readers never see the
    // row half written.
    void SetRowTextMatrix(long row, long firstCol, const QStringList& texts);
    // The texts of column col in rows firstRow..lastRow, read under one
    // lock: a sort reads its keys at once, not cell by cell.
    std::vector<QString> GetColTexts(long col, long firstRow, long lastRow) const;
    std::size_t MemoryBytes() const;
    // The room closed grids freed goes back to the system a moment after
    // the last of a run of closes, in one walk of the heap that holds the
    // allocator's locks throughout. While a token of HoldFreedRoom lives the
    // walk waits (a window deleting many widgets frees on those locks), and
    // IsHandingBackFreedRoom tells whether a walk is under way now.
    static std::shared_ptr<void> HoldFreedRoom();
    static bool IsHandingBackFreedRoom();
    // After a run or a close: the room freed goes back the same way when
    // the allocator holds much more free than after the last hand-back,
    // whoever held it (a script's text, its messages, the grids).
    static void OfferFreedRoom();

    // User-interface thread only from here on.
    long GetFixedRows() const;
    void SetFixedRows(long n);
    long GetFixedCols() const;
    void SetFixedCols(long n);

    long GetColWidth(long col) const;
    void SetColWidth(long col, long twips);
    long GetRowHeight(long row) const;
    void SetRowHeight(long row, long twips);
    long GetRowPos(long row) const;
    long GetColPos(long col) const;

    long GetRow() const { return m_nRow; }
    void SetRow(long row);
    long GetCol() const { return m_nCol; }
    void SetCol(long col);
    long GetRowSel() const { return m_nRowSel; }
    void SetRowSel(long row);
    long GetColSel() const { return m_nColSel; }
    void SetColSel(long col);
    QString GetText() const;
    void SetText(const QString& text);

    long GetTopRow() const;
    void SetTopRow(long row);
    long GetLeftCol() const;
    void SetLeftCol(long col);
    bool GetRowIsVisible(long row) const;
    bool GetColIsVisible(long col) const;
    long GetMouseRow() const { return m_nMouseRow; }
    long GetMouseCol() const { return m_nMouseCol; }

    bool GetRedraw() const;
    void SetRedraw(bool bRedraw);
    void Refresh();
    int GetScrollBars() const { return m_nScrollBars; }
    void SetScrollBars(int value);
    int GetSelectionMode() const { return m_nSelectionMode; }
    void SetSelectionMode(int mode);
    bool GetAllowBigSelection() const { return m_bAllowBigSelection; }
    void SetAllowBigSelection(bool bAllow);
    bool GetWordWrap() const;
    void SetWordWrap(bool bWrap);
    int GetColAlignment(long col) const;
    void SetColAlignment(long col, int alignment);

    OLE_COLOR GetBackColor() const { return m_colors[BackColor]; }
    void SetBackColor(OLE_COLOR color) { SetColor(BackColor, color); }
    OLE_COLOR GetForeColor() const { return m_colors[ForeColor]; }
    void SetForeColor(OLE_COLOR color) { SetColor(ForeColor, color); }
    OLE_COLOR GetBackColorFixed() const { return m_colors[BackColorFixed]; }
    void SetBackColorFixed(OLE_COLOR color) { SetColor(BackColorFixed, color); }
    OLE_COLOR GetForeColorFixed() const { return m_colors[ForeColorFixed]; }
    void SetForeColorFixed(OLE_COLOR color) { SetColor(ForeColorFixed, color); }
    OLE_COLOR GetBackColorSel() const { return m_colors[BackColorSel]; }
    void SetBackColorSel(OLE_COLOR color) { SetColor(BackColorSel, color); }
    OLE_COLOR GetForeColorSel() const { return m_colors[ForeColorSel]; }
    void SetForeColorSel(OLE_COLOR color) { SetColor(ForeColorSel, color); }
    OLE_COLOR GetBackColorBkg() const { return m_colors[BackColorBkg]; }
    void SetBackColorBkg(OLE_COLOR color) { SetColor(BackColorBkg, color); }
    OLE_COLOR GetGridColor() const { return m_colors[GridColor]; }
    void SetGridColor(OLE_COLOR color) { SetColor(GridColor, color); }

    QFont GetFont() const;
    void SetFont(const QFont& font);
    QString GetFontName() const;
    void SetFontName(const QString& name);
    double GetFontSize() const;
    void SetFontSize(double points);
    bool GetFontBold() const;
    void SetFontBold(bool bBold);
    bool GetFontItalic() const;
    void SetFontItalic(bool bItalic);
    bool GetFontUnderline() const;
    void SetFontUnderline(bool bUnderline);
    // Weight on the 100..900 scale (400 normal, 700 bold).
    int GetFontWeight() const;
    void SetFontWeight(int weight);

    // Sorts rows Row..RowSel (every scrollable row when they are equal) by
    // the columns Col..ColSel, left to right. flexSortCustom asks the
    // Compare handler for each pair; without one the order stays.
    void SetSort(int value);
    void SetCompareHandler(CompareHandler handler) { m_compare = std::move(handler); }
    // Moves whole rows as a sort orders them: the row at firstRow + i
    // receives the row that was at order[i] (grid row numbers); the view
    // shows the new order at once when called on the control's thread,
    // else as it shows a worker's writes. Any thread.
    void ReorderRows(long firstRow, const std::vector<long>& order);

    // The sort mark drawn in the header of column col (one column at most
    // carries it; flexSortMarkNone or a column out of the header removes
    // it). Captions are never touched.
    void SetSortMark(long col, int mark);
    // The marked column, or -1; and its mark.
    long GetSortMarkCol() const { return m_nSortMark == flexSortMarkNone ? -1 : m_nSortMarkCol; }
    int GetSortMark() const { return m_nSortMark; }

    // The selected range as text: cells joined by tabs, rows by CR. Setting
    // it fills the selection from its top-left cell, ignoring text beyond it.
    QString GetClip() const;
    void SetClip(const QString& text);

    // The text the view shows for a data cell, made from the cell's kept
    // text; every member here still reads and writes the kept text. Not a
    // member of the control it stands in for: the program uses it to keep
    // an internal reference a cell holds out of sight.
    void SetDisplayText(std::function<QString(const QString&)> displayText);

    // Pixels a column needs beyond a text's advance in the control's font
    // to paint the text whole in row `row`: a data cell's margins and grid
    // line, a caption's margins and room for the sort mark, or the row
    // header's margins in the fixed column. Not a member of the control it
    // stands in for: sizing columns to their texts uses it so that no text
    // it fits is cut.
    int TextRoom(long row, long col) const;

    // Twips per screen pixel of this control's screen, horizontally.
    int TwipsPerPixelX() const;
    int TwipsPerPixelY() const;

    QTableView* View() const;

signals:
    // Left button: MouseDown, MouseUp, Click; a double click adds DblClick
    // and a MouseUp without a second Click. A double click on a header
    // border only reports DblClick: the column keeps its width.
    void Click();
    void DblClick();
    // button: 1 left, 2 right, 4 middle; shift: 1 Shift, 2 Ctrl, 4 Alt;
    // x and y in twips from the control's top-left corner.
    void MouseDown(short button, short shift, float x, float y);
    void MouseUp(short button, short shift, float x, float y);
    void SelChange();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum ColorIndex
    {
        BackColor,
        ForeColor,
        BackColorFixed,
        ForeColorFixed,
        BackColorSel,
        ForeColorSel,
        BackColorBkg,
        GridColor,
        ColorCount
    };

    void SetColor(ColorIndex index, OLE_COLOR color);
    void ApplyColors();
    // A shape change made on the control's own thread shows at once.
    void SyncIfOwnThread();
    void ApplyFontMetrics();
    void ApplyColWidths();
    void ApplySelectionToView();
    void TakeSelectionFromView();
    void UpdateMousePosition(QObject* watched, const QPoint& pos);
    void CheckCell(long row, long col) const;
    long HeaderRows() const;
    long HeaderCols() const;

    std::shared_ptr<grid::detail::CellStore> m_store;
    grid::detail::GridModel* m_pModel = nullptr;
    grid::detail::GridView* m_pView = nullptr;
    grid::detail::GridHeader* m_pHeader = nullptr; // the view's column header
    long m_nSortMarkCol = -1;
    int m_nSortMark = flexSortMarkNone;
    long m_nRow = 1;
    long m_nCol = 1;
    long m_nRowSel = 1;
    long m_nColSel = 1;
    long m_nMouseRow = 0;
    long m_nMouseCol = 0;
    int m_nScrollBars = flexScrollBarBoth;
    int m_nSelectionMode = flexSelectionFree;
    bool m_bAllowBigSelection = true;
    bool m_bApplyingSelection = false;
    bool m_bDblClickPending = false;
    // Column widths in pixels by grid column; -1 keeps the default.
    std::vector<int> m_colWidths;
    OLE_COLOR m_colors[ColorCount] = {};
    CompareHandler m_compare;
};
