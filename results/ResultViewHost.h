// CResultViewHost: what the results pane (CResultView) needs of the query
// window it sits in: the window's run state, output caption and quoting,
// its messages, its command routing and a few window operations.
// CChildFrame implements it and hands itself to the pane it makes; the
// pane knows its window only through this interface, so the results code
// never depends on the query window's.
//
// UI thread only. HasMessages takes the window lock itself, as the workers
// that fill the messages write them under it; the run flags are read
// without it.
#pragma once

#include <QString>

class CCmdTarget;
class CLockableWindow;
class CMSHFlexGrid;
class CResultView;
class CView;
class QMenu;

// How a result line's file opens in a new query window: with the window's
// connection, with a connection that starts from it and that the user may
// change first, or disconnected.
enum class ResultFileWindow
{
    CurrentConnection,
    ChangedConnection,
    Disconnected,
};

class CResultViewHost
{
public:
    virtual ~CResultViewHost() = default;

    // The caption of the output row: "Messages" or "Results grid #...".
    virtual QString GetOutputCaption() const = 0;
    // The text of the window's current run and the quote characters of its
    // connection, around names in copies and file names.
    virtual QString GetQueryText() const = 0;
    virtual QString GetQuotePrefix() const = 0;
    virtual QString GetQuoteSuffix() const = 0;

    virtual bool IsConnectionOpen() const = 0;
    virtual bool IsBatchRunning() const = 0;
    // A fatal error of the run's grid: its grids may no longer be read.
    virtual bool HasGridFatalError() const = 0;
    // The window's run is still filling pGrid.
    virtual bool IsFillingGrid(const CMSHFlexGrid* pGrid) const = 0;
    // The window's "Auto Adjust Col Width": a column's first sort sizes it
    // (and the row numbers) to fit.
    virtual bool AutoAdjustsColumnWidth() const { return false; }
    // The window lock: it guards the pane's numeric columns of the last
    // export (CResultView::m_excelNumericColumns), which an execute-and-save
    // run of the window sets from its worker thread.
    virtual CLockableWindow& GetWindowLock() = 0;
    // The messages gathered so far are not empty; takes the window lock.
    virtual bool HasMessages() = 0;
    // A cancel of the running batch was asked for.
    virtual bool IsCancelRequested() const = 0;
    // Cancels the running batch, as the window's Cancel command does.
    virtual void CancelBatch() = 0;
    // Shows the messages gathered so far with nSelStart..nSelEnd selected.
    virtual void ShowMessages(int nSelStart, int nSelEnd) = 0;

    // The target the pane's commands and their update handlers route
    // through, once the pane is the window's active view.
    virtual CCmdTarget* GetCommandTarget() = 0;
    virtual void SetActivePane(CView* pView) = 0;
    // A minimized window comes back to its size.
    virtual void RestoreIfMinimized() = 0;
    virtual void FocusWindow() = 0;
    virtual void RepaintWindow() = 0;
    // Printing: the fixed-pitch face found at start (text pages have their
    // footer only when it is "Consolas"), and the window's print preview
    // state while a preview of the pane is open.
    virtual QString GetFixedFontFace() const { return QString(); }
    virtual void SetPreviewMode(bool bPreview) { (void)bPreview; }
    // Appends the program's list of open connections to a context menu, when
    // the user wants it there.
    virtual void AppendOpenConnectionsMenu(QMenu* pMenu) = 0;

    // Where the lines of the messages lead (result-line navigation).
    // The window's last run left error batches.
    virtual bool HasErrorBatches() = 0;
    // The editor position of the batch whose whole tagged text this is, or
    // -1; a found batch becomes the current one of stepping.
    virtual int FindTagPosition(const QString& taggedText) = 0;
    // Selects line nLine (from 1) of the batch at nEditorPos in the editor
    // and makes the editor the active pane.
    virtual void SelectBatchInEditor(int nEditorPos, int nLine) = 0;
    // The last Find in Files run listed file names only.
    virtual bool IsFileNamesOnlyRun() const = 0;
    // A result line's tag ("name (line): ", or the name alone after a
    // names-only run), and its record in the window's tag list.
    virtual QString FormatFileTag(const QString& fileName, int nLine) const = 0;
    virtual void AddFileTag(const QString& fileName, int nLine) = 0;
    // Opens the file into the window's document (asking about unsaved
    // changes first; a document that shows it unchanged stays) and shows
    // line nLine there; false when nothing was opened.
    virtual bool OpenResultFile(const QString& path, int nLine) = 0;
    // Opens path in a new query window made as kind says, which takes this
    // window's last Find in Files text and options; the new window's
    // results pane, or null when no window was made (refused, cancelled or
    // failed).
    virtual CResultView* OpenFileInNewWindow(ResultFileWindow kind, const QString& path) = 0;

    // The pane's view settings and Clear All.
    // The window's position pane shows text ("Ln %d, Col %d").
    virtual void ShowLineColumn(const QString& text) = 0;
    // A Find in Files search of this window is running.
    virtual bool IsFindInFilesRunning() const = 0;
    // The next grid made measures its rows and pixels again (after a font
    // change).
    virtual void MarkGridMeasureStale() = 0;
    // Clear All of the grids: the focus goes to the editor while the
    // window's output is reset with its grids destroyed, then comes back to
    // the pane.
    virtual void ClearGridOutput() = 0;
    // Clear All of the text: the output shown (messages or text results) is
    // emptied with the error batches, the Find in Files tags and the
    // remembered messages selection.
    virtual void ClearTextOutput() = 0;
    // The end of Clear All: the messages-or-grid switch runs; with nothing
    // left the window's status, execution time and output caption start
    // over, and with no grid and an empty pane the output row is toggled.
    virtual void FinishClearAll() = 0;
};
