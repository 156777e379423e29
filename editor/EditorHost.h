// CEditorHost: what the SQL editor (CQryView) and its document (COrvaneDoc)
// need of the query window they belong to and, through it, of the program:
// the window's run and connection state, the facts its caption is made of,
// the window commands the editor's keys and menu start, the status bars,
// the editor font every window shares, the recent-file list and the state
// file, the batch log, the owner of the file dialogs and new windows for
// dropped files. CChildFrame implements it; the program hands the window
// to its document when it makes the window, and the window hands itself to
// its editor. They know their window only through this interface, so the
// editor code never depends on the query window's or the program's, and a
// test can give them a small fake host.
//
// Threads and ownership:
// - User-interface thread only: the editor and the document call in from
//   the thread that owns the window, and the host answers from state that
//   thread keeps. The run flags a worker also touches (cancel requested)
//   are atomics, read without the window lock, as the window's own
//   handlers read them. The caller holds no lock: cancelling a run takes
//   the window lock itself.
// - The host owns the document (through its frame) and the editor (a child
//   widget), so it outlives both; they keep a plain pointer to it.
// - The verbs that run a window command, cancel a run, end a transaction,
//   save the windows or open a window may show modal dialogs and so run the
//   event loop before they return.
// The facts and answers do not throw. The verbs pass on what the window's
// own code throws, as the editor's direct calls into the window did; saving
// every window and applying the font to every window contain theirs.
#pragma once

#include "common/ConnectionCaption.h"
#include "common/TextFindSettings.h"
#include "platform/ui/WinTypes.h"

#include <QFont>
#include <QString>

class CQryView;
class CView;
class QMenu;
class QWidget;

// The window's state as the editor's keys and context menu read it.
struct EditorWindowFacts
{
    bool bConnected = false;          // the connection is open and not set aside
    bool bRunning = false;            // a run is under way
    bool bCancelRequested = false;    // the run's cancel was asked for
    bool bFindInFilesMode = false;    // the run is a Find in Files search
    bool bPendingTransaction = false; // work waits for Commit or Rollback
};

class CEditorHost
{
public:
    virtual ~CEditorHost() = default;

    // The window.
    virtual EditorWindowFacts GetEditorWindowFacts() const = 0;
    // The window's editor; null until it is made.
    virtual CQryView* GetEditorView() const = 0;
    // The text of the window's current run: the title's excerpt when the
    // title is rebuilt.
    virtual QString GetQueryText() const = 0;
    // The facts of the window's connection caption, and whether the
    // window's titles show the DBMS name and version.
    virtual ConnectionCaptionFacts GetCaptionFacts() const = 0;
    virtual bool TitleShowsDbms() const = 0;
    // Makes pView the window's active view.
    virtual void SetActivePane(CView* pView) = 0;
    // A minimized window comes back to its size.
    virtual void RestoreIfMinimized() = 0;
    // The window shows a print preview of one of its panes.
    virtual void SetPreviewMode(bool bPreview) { (void)bPreview; }
    // Runs the window command nID with pView as the window's active view
    // (where the command's route starts), when its update handlers leave it
    // enabled.
    virtual void RunWindowCommand(CView* pView, UINT nID) = 0;
    // Cancels the running batch, as Esc in the window does.
    virtual void CancelRun() = 0;
    // Commits (bCommit) or rolls back the pending work and, when that
    // ended the transaction, begins the next one.
    virtual void EndTransactionAndBeginNext(bool bCommit) = 0;
    // Shows the caret's place ("Ln 2, Col 4") in the window's status bar.
    virtual void ShowLineColumn(const QString& text) = 0;

    // The program, as the window reaches it.
    // The text of the main status bar's first pane.
    virtual void ShowStatusText(const QString& text) = 0;
    virtual TextFindSettings GetTextFindSettings() const = 0;
    // The editor font every window's editor shows: QFont() until the first
    // editor fixes it with SetEditorFont. ApplyEditorFontToAllWindows makes
    // font the shared one and puts it in every window's editor.
    virtual QFont GetEditorFont() const = 0;
    virtual void SetEditorFont(const QFont& font) = 0;
    virtual void ApplyEditorFontToAllWindows(const QFont& font) = 0;
    // The fixed-pitch face found at start, the built-in font's; empty when
    // none was found.
    virtual QString GetFixedFontFace() const = 0;
    // Puts path at the top of the recently used files.
    virtual void AddToRecentFiles(const QString& path) = 0;
    // Notes in the state file that path was loaded or saved in this window:
    // its folder under the window's connection and, while connected, the
    // connection the file goes with.
    virtual void RememberFile(const QString& path) = 0;
    // The folder the state file keeps for files of this window's
    // connection; empty when none.
    virtual QString GetConnectionFileFolder() const = 0;
    virtual QString GetProgramFolder() const = 0;
    virtual QString GetDocumentsFolder() const = 0;
    // The window file dialogs belong to.
    virtual QWidget* GetDialogOwner() const = 0;
    // In a command-line batch run (its log open), notes message in the log
    // and ends the run, answering true; false otherwise, and the caller
    // shows it.
    virtual bool ReportToBatchLog(const QString& message) = 0;
    // The program runs the files of its command line (-e or -i).
    virtual bool IsCommandLineRun() const { return false; }
    // Saves every query window's document in window order, stopping at the
    // first that is not saved; windows without a file come to the front
    // first.
    virtual void SaveAllQueries() = 0;
    // Opens file in a new query window with this window's connection; the
    // windows cascade when there is more than one. False when no window was
    // made.
    virtual bool OpenInNewWindow(const QString& file) = 0;
    // Appends the program's Open Connections submenu (after a separator) to
    // the editor's context menu, when the program's option shows it there.
    virtual void AppendOpenConnectionsMenu(QMenu* pMenu) = 0;
};
