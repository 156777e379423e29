// CResultView: the output pane of a query window, in row 1 of the window's
// outer splitter. It is the read-only messages text (a rich edit control in
// place, platform/ui/RichEdit.h) and the parent of the window's result
// grids, of which at most one is shown at a time, covering the whole pane:
// the user sees either the text or one grid. The query window's output
// caption ("Messages" or "Results grid #...") records which.
//
// The pane reaches its query window through CResultViewHost and the main
// window through CResultViewProgramHost, both given when the window makes
// it; without them (a pane made alone) it keeps to its own text.
//
// The grids belong to the query window's grid list, which destroys them. The
// grid shown is a child widget of the pane; the others wait hidden in a
// window of the pane's own that is never shown (GridParking), so that a run
// of thousands of grids adds nothing to what Qt walks over this window's
// widgets (its focus chain, painting, hiding or closing it). The pane keeps
// the grid shown (m_pGrid)
// and the map from a grid's window to its wrapper, and forgets them through
// ClearGridState. What a run learns about each grid (column kinds, long
// cell texts, whether it has rows) is the grid's own (CMSHFlexGrid::Facts),
// under the grid's facts lock, not the pane's. The text font is
// shared by every pane through the main frame, which the first pane made
// after the program started decides.
//
// Keys, wheel turns and context-menu requests of the text and of the shown
// grid pass through the pane first (PreTranslateKey, PreTranslateGridWheel,
// GetContextMenu); its commands reach it through the query window's
// command routing while it is the window's active view. UI thread only;
// nothing here throws.
#pragma once

#include "common/CommandIds.h"
#include "common/RichEditHelpers.h"
#include "platform/ui/LogFont.h"
#include "platform/ui/RichEdit.h"
#include "platform/ui/View.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPoint>
#include <QString>

#include <list>
#include <map>
#include <set>
#include <thread>

class CAtomicFileWriter;
class CCmdUI;
class CExportDialogEx;
class CMSHFlexGrid;
class CMSHFlexGridCtrl;
class CResultTextFindRun;
class CResultViewHost;
class CResultViewProgramHost;
struct TextFindRequest;
class QMenu;
class QMimeData;
enum class ResultFileWindow;

// Commands of the results pane and its context menus.
constexpr UINT ID_RESULTS_REFRESH = 34202;
constexpr UINT ID_COPY_COLUMN_NAMES = 34203;
constexpr UINT ID_COPY_COLUMN_NAMES_AND_DATA = 34204;
constexpr UINT ID_COPY_HTML = 34205;
constexpr UINT ID_SAVE_SELECTION_AS = 34206;
constexpr UINT ID_SAVE_SELECTION_AS_HTML = 34207;
constexpr UINT ID_SORT_ASCENDING = 34208;
constexpr UINT ID_SORT_DESCENDING = 34209;
constexpr UINT ID_SORT_SELECTION_ASCENDING = 34210;
constexpr UINT ID_SORT_SELECTION_DESCENDING = 34211;
constexpr UINT ID_SIZE_SELECTED_COLUMNS = 34212;
constexpr UINT ID_SIZE_ALL_COLUMNS = 34213;
constexpr UINT ID_SIZE_ROW_NUMBER_COLUMN = 34214;
constexpr UINT ID_VIEW_CONTENTS = 34215;
constexpr UINT ID_GO_TO_ERROR_BATCH = 34216;
constexpr UINT ID_OPEN_FILE_CURRENT_CONNECTION = 34217;
constexpr UINT ID_OPEN_FILE_CHANGED_CONNECTION = 34218;
constexpr UINT ID_OPEN_FILE_DISCONNECTED = 34219;
constexpr UINT ID_OPEN_FILE_LOCATION = 34220;

class CResultView : public QPlainTextEdit, public CView
{
public:
    // pHost is the query window making the pane and pProgramHost the main
    // window; either may be null. Both outlive the pane.
    CResultView(QWidget* parent, CResultViewHost* pHost, CResultViewProgramHost* pProgramHost);
    friend class CResultTextFindRun;
    ~CResultView() override;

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

    // Selects the text line holding nPos without the error-batch tags on it
    // and keeps the selected text in m_strCurrentLine; -1 does nothing.
    void SelectErrorLine(long nPos);
    // The line, counted from a failed batch's first line, that the editor
    // selects when an error batch is shown.
    int GetErrorBatchStart() const { return 1; }

    // Commands of the pane. Select All selects the whole text, or every
    // data cell of the grid shown. Refresh shows the messages gathered so
    // far by a running batch, keeping the selection.
    void OnEditSelectAll();
    void OnUpdateEditSelectAll(CCmdUI* pCmdUI);
    void OnRefresh();
    void OnUpdateRefresh(CCmdUI* pCmdUI);
    // Save and Save As of the pane: with a grid shown its export (as
    // ExportGrid, the whole grid); else the text, asked for a file name
    // ("Save Text Results As") and written whole or not at all; a failure
    // is shown with the stop icon. Offered while a grid is shown or the
    // text shows something.
    void OnFileSaveAs();
    void OnUpdateFileSave(CCmdUI* pCmdUI);
    // Grid > Save Selection As > Export Files... and HTML Files...: the
    // grid selection's export, the dialog opened on delimited text or HTML.
    void OnSaveSelectionAs();
    void OnSaveSelectionAsHtml();

    // Exports the grid shown, or its selection, into a file picked in the
    // export dialog opened on file type nFirstType (ExportFormat: delimited
    // text or HTML), from the cells' whole texts (GridExportCells.h),
    // written whole or not at all, and publishes it when the dialog asks;
    // binary values the grid does not hold are noted after the file is
    // written (BinaryNotHeldNote). The HTML page opens in the desktop's
    // program for it, the delimited file becomes a workbook on a publishing
    // thread of its own, whose failure is shown when it ends, so the pane
    // never waits for the spreadsheet program. TRUE when the file
    // was written (and an HTML page to open handed to the desktop).
    // bRefocus is set when nothing else takes the foreground, so the caller
    // gives the focus back to the query window. A fatal grid error of the
    // window, before or after the dialog, stops it without a message. A run
    // may still be filling the grid: its long texts and column kinds are
    // read through the grid's facts, under their own lock.
    BOOL ExportGrid(BOOL& bRefocus, BOOL bSelection, int nFirstType);
    // True while a workbook publishing thread of this pane has not ended.
    bool IsPublishingWorkbook() const { return !m_publishThreads.empty(); }

    // The copy commands. With a grid shown (and no fatal grid error) they
    // copy its selection: Copy the cells, Copy Column Name(s) the quoted
    // names, Copy Column Name(s) and Data both, Copy in HTML Format a table;
    // with the text shown Copy copies the selected text. Every cell is
    // copied whole, also a long one the grid shows shortened, as the
    // exports write it (GridExportCells.h); binary values the grid does not
    // hold are noted after the copy.
    void OnEditCopy();
    void OnUpdateEditCopy(CCmdUI* pCmdUI);
    void OnCopyColumnNames();
    void OnCopyColumnNamesAndData();
    void OnCopyHtml();
    // Enables the grid copies and Save Selection As while a grid is shown
    // without a fatal grid error.
    void OnUpdateGridCopy(CCmdUI* pCmdUI);

    // The context menu: the "Grid" popup while a grid is shown, else the
    // "Result" popup of the text, its items enabled by the commands' update
    // handlers through the query window. From the mouse (at point, in the
    // text's viewport) a click outside the selection moves the caret there
    // first. The caller owns the menu; null when the pane has no window.
    QMenu* GetContextMenu(bool bKeyboard, QPoint point);
    // A right click on the shown grid at (nMouseRow, nMouseCol) before its
    // menu opens: unless it lands inside a selection of several cells, the
    // selection follows it (the corner cell selects all data cells, a row
    // number the row, a column caption the column, a data cell that cell).
    void SelectForGridMenu(long nMouseRow, long nMouseCol);

    // The key step before the text or the shown grid sees a key press:
    // TRUE when the key was handled (or deliberately swallowed) here.
    BOOL PreTranslateKey(int nKey, Qt::KeyboardModifiers modifiers);
    // A wheel turn over the shown grid: TRUE when it was handled here
    // (scrolled by the system's lines per notch, or swallowed).
    BOOL PreTranslateGridWheel(int nDelta, Qt::KeyboardModifiers modifiers,
                               Qt::MouseButtons buttons);

    // The window new grids are made in and hidden grids wait in; made at
    // the first call, with the pane's font (which it follows), so a grid
    // measures its texts the same made there as shown here; its colours
    // are its own. It goes with the
    // pane, taking the grids still in it.
    QWidget* GridParking();
    // Moves a grid into the pane, hidden, for the caller to place and show
    // (nothing when it is there already); or back to the parking window.
    void PlaceGrid(CMSHFlexGrid* pGrid);
    void ParkGrid(CMSHFlexGrid* pGrid);

    // The grid map: a result grid's window and its wrapper.
    void AddGrid(CMSHFlexGrid* pGrid);
    // The wrapper of a grid window of this pane, or null when the window is
    // not (any more) one of its grids.
    CMSHFlexGrid* FindGrid(const void* pWindow) const;
    // Forgets every grid of the map.
    void ClearGridState();

    // Find (ResultViewFind.cpp). With a grid shown: Find asks for the text
    // in the Find in Grid dialog and searches, Find Next (F3) searches on
    // with the settings every window shares, from the cell after the
    // current one round to the cell where the round began, then says
    // "Finished searching for: "; Find Previous is not offered. With the
    // text shown: Find opens the program's find dialog find-only, Find
    // Next and Find Previous (F3, Shift+F3) search down or up with the
    // text find state the editors share.
    void OnEditFind();
    void OnEditRepeat();
    void OnFindPrevious();
    void OnUpdateEditFind(CCmdUI* pCmdUI);
    void OnUpdateEditRepeat(CCmdUI* pCmdUI);
    void OnUpdateFindPrevious(CCmdUI* pCmdUI);
    void FindNextInGrid();
    void FindNextInText(BOOL bPrevious);
    void ShowTextFindDialog();
    // Begins a new round of grid searches (once after each search).
    void ResetFindState();

    // Result-line navigation (ResultViewNavigation.cpp). A double click on
    // an error batch's line selects the line without its tags and the
    // batch's first line in the editor; on a Find in Files result line it
    // opens the file at the line in this window. Anywhere else it selects
    // the word under the caret, as the text's own double click does.
    // Splits a Find in Files line into its file (empty unless an existing
    // file) and line number (left as given when the line names none).
    void ParseFileReference(const QString& line, QString& path, int& nLine) const;
    // Opens path at nLine and selects its result line in the text; the
    // line's tag goes into the window's list of tags unless bAddTag is
    // false (stepping through that list).
    void OpenFileFromResultLine(const QString& path, int nLine, bool bAddTag = true);
    // The whole tagged error batch around nPos, or an empty text.
    QString GetErrorBatchTextAt(long nPos) const;
    // Goes to the error batch around the caret; false when there is none.
    bool GoToErrorBatchAtCaret();

    // The "Result" menu's commands on the line the menu was opened on. Go
    // to Error Batch/Tag goes where the line leads, as a double click does;
    // the Open commands open a result line's file at its line in a new
    // query window (with this window's connection, with a connection the
    // user may change first, or disconnected), or show the folder holding
    // it. Offered for a result line whose file exists; in a query's text
    // only Go to Error Batch/Tag, while the window has error batches.
    void OnGoToErrorBatch();
    void OnOpenFileWithCurrentConnection();
    void OnOpenFileWithChangedConnection();
    void OnOpenFileDisconnected();
    void OnOpenFileLocation();
    void OnUpdateResultLineCommand(CCmdUI* pCmdUI);

    // Printing (ResultViewPrint.cpp). Print (Ctrl+P) with the print dialog,
    // Print Direct (Ctrl+Shift+P) on the printer as it is, Print Preview:
    // the grid shown as pages of its cells with the window's title and a
    // footer, or else the text (or its selection). Offered while the
    // window runs no batch. No printer: the printer check's message.
    void OnFilePrintWithDialog();
    void OnFilePrintDirect();
    void OnFilePrintPreview();
    void OnUpdateFilePrint(CCmdUI* pCmdUI);
    void OnUpdateFilePrintPreview(CCmdUI* pCmdUI);
    // The print routine, also for the document's print commands; failures
    // are shown with the error icon.
    void OnFilePrint();
    void PreviewResults();
    int m_bPrintDirect = 0;
    unsigned char m_bPreviewingText = 0;

    // Sorting of the grid shown (ResultViewSort.cpp). Sort Ascending and
    // Sort Descending sort the column whose caption the grid menu was
    // opened on, the selection sorts the selected rows by the selection's
    // first column; a plain click on the caption of the current column
    // sorts it too (unless Options\Results\Grid "Sort Column" is 0),
    // reversing the direction of its last sort. The sorted column's header
    // carries the direction's mark; captions stay as they are. A grid the
    // window's run is still filling is never sorted. Errors are shown with
    // the stop icon.
    void OnSortAscending();
    void OnSortDescending();
    void OnSortSelectionAscending();
    void OnSortSelectionDescending();
    // Label and state of the sort items for the grid menu last opened.
    void OnUpdateSortColumn(CCmdUI* pCmdUI);
    void OnUpdateSortSelection(CCmdUI* pCmdUI);
    // A click on the shown grid (after the button's release).
    void OnGridClick();

    // Direction of the next sort (non-zero ascending), kept from sort to
    // sort; the running sort is a selection sort.
    int m_bSortAscending = 0;
    int m_bSortSelection = 0;
    // View Contents (ResultViewContents.cpp): the whole value of the shown
    // grid's current cell in its dialog, also reached by Enter in the grid
    // and by a double click on a data cell; nothing after a fatal grid
    // error. Offered while a grid with data rows is shown.
    void OnViewContents();
    void OnUpdateViewContents(CCmdUI* pCmdUI);

    // How the output looks and its clearing (ResultViewTextSettings.cpp).
    // Word Wrap (F7) and Match Brace act on the text and are offered while
    // no grid is shown; Word Wrap is checked while the text wraps.
    void OnToggleWordWrap();
    void OnUpdateToggleWordWrap(CCmdUI* pCmdUI);
    void OnGoToMatchingBrace();
    void OnUpdateGoToMatchingBrace(CCmdUI* pCmdUI);
    // Tools > Options > Font... with the pane active: the grid font of every
    // grid of every window while a grid is shown (ChangeGridFont), else the
    // text font of every pane (ChangeTextFont); each kept in the profile.
    void OnChangeFont();
    void ChangeGridFont();
    void ChangeTextFont();
    // Puts the shared text font on this pane, its selection kept.
    void ApplyTextFont();
    // Puts a grid font on every grid of this pane: logFont's face, weight,
    // italic and underline, at nSize points x 10000.
    void ApplyGridFont(const LOGFONT& logFont, int nSize);
    // Clear All (Ctrl+Shift+Del): after the user's yes, the grids or the
    // text shown go, as do what points into them. Offered while the pane
    // shows something and its window runs no batch and no Find in Files.
    void OnEditClearAll();
    void OnUpdateEditClearAll(CCmdUI* pCmdUI);
    // The tab size of the text, its tab stops measured with the pane's font.
    void SetTabSize(int nTabSize);
    // Mouse actions on the shown grid (ResultViewMouse.cpp). A double
    // click on a data cell runs View Contents through the program's command
    // route; on a column border of the header row it sizes that column to
    // fit (the left border of column 1 sizes the row numbers). A button
    // release fits the grid to the pane again and repaints it.
    void OnGridDblClick();
    void OnGridMouseUp(short nButton, short nShift, float x, float y);
    void RefreshShownGrid();
    // TRUE when cursor (global coordinates) lies within 3 pixels of the
    // right edge of column nCol of pGrid; on the left border of column 1 it
    // turns nCol into 0.
    BOOL IsOnColumnBorder(QPoint cursor, CMSHFlexGrid* pGrid, long& nCol) const;
    // Opens the grid's context menu: at globalPos for the mouse (none on a
    // column border of the header row), for the keyboard beside the
    // selection's first cell, scrolled into view.
    void ShowGridContextMenu(bool bKeyboard, QPoint globalPos);

    // Grid > Size to Fit (ResultViewSizeToFit.cpp): the row-number column,
    // the selected columns or every column sized to their widest text.
    void OnSizeToFitRowNumberColumn();
    void OnSizeToFitSelectedColumns();
    void OnSizeToFitAllColumns();
    void OnUpdateSizeToFit(CCmdUI* pCmdUI);
    // Sizes columns of the shown grid by nMode (0 the row numbers, 1 the
    // selected columns, 2 all, which never scrolls), measuring rows up to
    // just past nRowLimit (-1 all); FALSE with error set when it failed.
    BOOL SizeColumnsToFit(QString& error, int nMode, long nRowLimit);
    // Sizes column nCol of pGrid to its widest text; a column capped at 90 %
    // of the screen scrolls to the first visible place unless bNoScroll.
    // Throws what the grid throws.
    void SizeColumnToFit(CMSHFlexGridCtrl* pGrid, long nCol, BOOL bNoScroll, long nRowLimit);
    // Sizes the columns cols of pGrid as SizeColumnToFit sizes one, all
    // measured first (on a worker for a big grid, which Esc stops, leaving
    // every width as it was) and then set.
    void SizeColumnsToFit(CMSHFlexGridCtrl* pGrid, const std::vector<long>& cols, BOOL bNoScroll,
                          long nRowLimit);

    // Set by the grid's mouse filter: a left-button release arrived (a click
    // counts only after it), and a left double click arrived (a DblClick
    // event counts only after it). Middle and right buttons clear both.
    unsigned char m_bLButtonUp = 0;
    unsigned char m_bDblClkPending = 0;

    int m_bFindInFilesResults = 0;
    QString m_strCurrentLine; // the result line selected last
    // The file and line of the result line the "Result" menu was opened
    // on; empty and -1 when the line names no existing file.
    QString m_strResultFile;
    int m_nResultFileLine = -1;
    // Set while a file opens because the user picked its result line.
    unsigned char m_bPickedResultLine = 0;
    // Set while a file opens on behalf of another window: the text's
    // selection is left alone.
    unsigned char m_bOpeningInNewWindow = 0;
    // The 0-based positions, among the columns of the last delimited export,
    // of those a spreadsheet is to read as numbers.
    std::set<int> m_excelNumericColumns;
    int m_bSizeColsToFit = 1;
    int m_nTabSize = 4;
    CMSHFlexGrid* m_pGrid = nullptr; // the grid shown or last shown; not owned
    // The same grid under the name the query window's shell code uses.
    CMSHFlexGrid*& m_pCurrentGrid = m_pGrid;
    // Set while no grid search has left its state (or its status text) to
    // clear: a pane that never searched leaves others' status text alone.
    unsigned char m_bFindStateReset = 1;
    int m_nFindAnchorCol = -1;
    int m_nFindAnchorRow = -1;
    // The next grid search was started from the Find in Grid dialog: its
    // first result shows the F3 hint.
    unsigned char m_bShowFindHint = 0;
    int m_bKeyboardContextMenu = 0;
    unsigned char m_bPreviewingGrid = 0;
    // The copy mode of the grid copy under way: exactly one is 1.
    unsigned char m_bCopyData = 0;
    unsigned char m_bCopyNames = 0;
    unsigned char m_bCopyNamesAndData = 0;

private:
    QElapsedTimer m_lastDoubleClick; // for telling a triple click
    QPoint m_lastDoubleClickPoint;
    QPoint m_ptGridCursor; // global position of the last mouse event on a grid

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // A double click on an error or result line goes where the line leads;
    // elsewhere it selects a word, and a third click selects the clicked
    // line with its line end, as it would if each line were a paragraph of
    // its own (the pane keeps several lines in one, see
    // platform/ui/RichEdit.h).
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // What a drag and the X primary selection carry: the selected text as
    // Copy gives it, a long line shown cut whole.
    QMimeData* createMimeDataFromSelection() const override;

private:
    // The double click's own part: true when it was handled here.
    bool OnLButtonDblClk(long nPos);
    void RegisterNavigationCommands();
    void RegisterPrintCommands();
    // Restores the window, runs the resource guard and the printer check.
    bool CanStartPrinting();
    // The heading of printed pages: the grid's (the window's title with
    // the run's query text) or the text's (the document's path, else its
    // title).
    QString PrintTitle(bool bGrid) const;
    void RunPrintJob(bool bPreview);
    void RegisterContentsCommands();
    void RegisterTextSettingsCommands();
    // m_strResultFile and m_nResultFileLine from the line holding nPos.
    void ParseFileReferenceAt(long nPos);
    // Opens the menu's result line in a new window made as kind says.
    void OpenResultFileInNewWindow(ResultFileWindow kind);
    void SetUpTextFont();
    // The main window's guard before a long operation; on false refusal
    // says why. A pane without the main window runs no guard.
    bool CheckResources(QString& refusal) const;
    void RegisterCommands();
    void RegisterSortCommands();
    // Sorts a grid's header clicks; called once per grid.
    void ConnectGridSort(CMSHFlexGrid* pGrid);
    void SortColumnCommand(bool bAscending);
    void SortSelectionCommand(bool bAscending);
    // Sorts the shown grid as m_bSortAscending and m_bSortSelection say,
    // reporting its failure.
    void RunSort();
    void SortGrid();
    // The grid shown when it may be sorted: rows to sort, no fatal error,
    // not being filled.
    CMSHFlexGrid* SortableGrid() const;
    void RegisterFindCommands();
    // The text holds something and there is a text to find again.
    bool CanFindAgainInText() const;
    // A Find Next of the find dialog, or F3, on the text; a long text is
    // searched a step at a time (ResultViewFindRun.cpp).
    void OnTextFindNext(const TextFindRequest& request);
    // Starts the stepped search of a long text; false when the text is
    // searched at once.
    bool StartTextFindRun(const TextFindRequest& request);
    void ContinueTextFindRun();
    // Esc: the round as it was, the selection untouched.
    void StopTextFindRun();
    void EndTextFindRun();
    // "Finished searching for: " and the text, in a box or the status bar
    // as the Find and Replace options say.
    void ReportEndOfSearch(const QString& strFind);
    // Writes the text to a file the user picks; FALSE when nothing was
    // written (cancelled or failed, the failure shown).
    BOOL SaveTextResults();
    BOOL GridFatalError() const;
    // What one grid export did: written or not, its error, its binary placeholders.
    struct GridExportOutcome;
    // Repaints before the export dialog and answers the file name it proposes.
    QString RepaintBeforeExport();
    // Writes the chosen format under the status note, catching every failure into the outcome.
    void WriteGridExport(const CExportDialogEx& dialog, BOOL bSelection, bool bHtml,
                         const QString& path, CAtomicFileWriter& file, GridExportOutcome& outcome);
    // Writes the grid as an HTML page and opens it when the dialog asks.
    void WriteGridAsHtml(const CExportDialogEx& dialog, BOOL bSelection, const QString& path,
                         CAtomicFileWriter& file, GridExportOutcome& outcome);
    // Writes the grid as delimited text and publishes it when the dialog asks.
    void WriteGridAsDelimitedText(const CExportDialogEx& dialog, BOOL bSelection,
                                  const QString& path, CAtomicFileWriter& file,
                                  GridExportOutcome& outcome);
    // Shows the export's failure, then its note on binary values.
    static void ReportGridExportOutcome(const GridExportOutcome& outcome, const QString& path);
    // Save Selection As on file type nFirstType.
    void SaveSelection(int nFirstType);
    // Starts the publishing thread of a delimited grid export written to
    // path with nColumns columns in nLines lines, numericColumns of them read
    // as numbers and nLongTexts of its values longer than a workbook cell
    // holds; a thread that cannot start is reported.
    void StartWorkbookPublishing(const QString& path, BOOL bFreeze, const QString& qualifier,
                                 const QString& delimiter, const std::set<int>& numericColumns,
                                 long nColumns, int nLines, int nLongTexts);
    // The end of the publishing thread id, back on the user-interface
    // thread: the thread is joined, and a failure shown, or else the note
    // that the workbook lacks what did not fit in its sheet or its cells.
    void OnWorkbookPublished(std::thread::id id, const QString& error, const QString& note);
    // The grid shown, when one is visible in the pane.
    CMSHFlexGrid* VisibleGrid() const;
    BOOL GridHasRows(const CMSHFlexGrid* pGrid) const;
    // The grid shown when its cells may be copied (no fatal grid error).
    CMSHFlexGrid* CopyableGrid() const;
    // Sets the copy mode and copies the selection as text; failures are
    // shown with the stop icon.
    void CopyGridToClipboard(unsigned char bData, unsigned char bNames,
                             unsigned char bNamesAndData);
    // The copies themselves; each answers the binary values it copied as
    // the placeholder.
    int CopyGridText();
    void CopyGridAsHtml();
    BOOL PreTranslateGridKey(CMSHFlexGrid* pGrid, int nKey, Qt::KeyboardModifiers modifiers);
    BOOL PreTranslateTextKey(int nKey, Qt::KeyboardModifiers modifiers);
    // Runs command nID through the query window when its update handlers
    // leave it enabled.
    void RunCommand(UINT nID);
    // Sets every command item of the menu from the update handlers.
    void UpdateMenuItems(QMenu* pMenu);
    QMenu* BuildGridMenu();
    // Grid events to the pane's handlers, and the grid's header mouse
    // through the pane's filter.
    void ConnectGridEvents(CMSHFlexGrid* pGrid);
    // The pane's look at a mouse event of a grid before the grid has it.
    void FilterGridMouse(QEvent* event);
    // The grid menu's own item rules and its Open Connections submenu.
    void ApplyGridMenuRules(QMenu* pMenu);
    void RegisterSizeToFitCommands();
    QMenu* BuildResultMenu();

    CResultViewHost* m_pHost;
    CResultViewProgramHost* m_pProgramHost;
    std::map<const void*, CMSHFlexGrid*> m_gridMap;
    QWidget* m_pGridParking = nullptr; // owned; see GridParking
    // Per grid, the columns a first sort has sized to fit (Auto Adjust Col
    // Width sizes each column once per grid).
    std::map<const CMSHFlexGrid*, std::set<long>> m_autoSizedColumns;
    // The cell the grid menu was last opened on (SelectForGridMenu); -1 for
    // a menu asked for from the keyboard.
    long m_nGridMenuRow = -1;
    long m_nGridMenuCol = -1;
    // The Shift, Ctrl and Alt keys (1, 2, 4) held at the last button
    // release on a grid.
    short m_nGridReleaseShift = 0;
    // Running workbook publishing threads; the pane's end stops and joins
    // them (a conversion ends within its time limit).
    std::list<std::jthread> m_publishThreads;
    // The round of text searches under way.
    RichEditFindRound m_findRound;
    // The stepped search of a long text going on, or null.
    CResultTextFindRun* m_pTextFindRun = nullptr;
};
