// CProgramHost: the one way a query window reaches the program around it:
// the list of the other query windows and the work on all of them, the new
// windows it asks for, the main window (its status bar, title, state and
// close), the options every window shares, the batch log of a command-line
// run, the connection count, the recently used lists and the program-wide
// facts a connect reads. It extends what the results pane reaches
// (CResultViewProgramHost), since a window hands its host on to its pane.
//
// The program's main window implements it, with the application object's
// facts where they live there, and hands it to every query window it makes;
// a test that makes a window without the program hands it a small fake.
//
// Threads and lifetime: the user-interface thread alone calls it, and a
// worker thread never does. A window holds its host until it is destroyed,
// or until the program takes its windows back as its main window goes (the
// window's pointer is then cleared), so a window never calls a host that has
// gone; a window without a host (null) leaves out what it would ask. Calls
// that act on every window catch their own failures, as the commands that
// start them do.
#pragma once

#include "editor/EditorHost.h"
#include "explorer/ExplorerHost.h"
#include "platform/ui/LogFont.h"
#include "platform/ui/WinTypes.h"
#include "results/ResultViewProgramHost.h"

#include <QFont>
#include <QString>

#include <vector>

class CChildFrame;
class CConnectionStringSources;
class CMDIChildWnd;
class QMenu;
class QWidget;

// Window states, one or more of them selected, that the Quick Windows
// commands and the enabling of the commands on all windows ask about.
struct QueryWindowStates
{
    bool bRunning = false;
    bool bPendingTransaction = false;
    bool bFindInFiles = false;
    bool bDisconnected = false;
    bool bIconic = false; // asked about only, never arranged by
    bool bCanceled = false;
    bool bConnected = false;
};

// The font a new result grid takes: the stored grid font when one is kept
// (nStoredSize not 0), else the user-interface font's face and size.
struct GridFontFacts
{
    int nStoredSize = 0; // points x 10000, the currency scale of the grid font's size
    bool bBold = false;
    QString strFace;
    LOGFONT lf{}; // italic, underline and weight of the stored font
    QString strUIFace;
    double dUISize = 0; // points x 10000
};

// What the connection being made was asked for, as the program's command
// that made the window set it; read by the window's connect.
struct PendingConnectionFacts
{
    bool bUseActiveConnection = false; // the active window's connection, as it is
    bool bOpeningDataLinkFile = false; // the string came from a data link file
    bool bDriverNamed = false;         // a "DSN-less" driver item named the driver
    bool bStringAsTyped = false;       // the user typed the string: it is used as typed
};

// The "DSN-less" driver submenus of the New and Open commands.
enum class OdbcDriverMenu
{
    NewQuery,
    OpenFile,
};

class CProgramHost : public CResultViewProgramHost
{
public:
    // The window list.
    // Every query window, in the order the Window menu lists them.
    virtual std::vector<CChildFrame*> GetQueryWindows() const = 0;
    // The active query window, or null when none is active.
    virtual CMDIChildWnd* GetActiveQueryWindow() = 0;
    // The window leaves the list, and the Window menu no longer offers it as
    // the window active last.
    virtual void RemoveQueryWindow(CChildFrame* window) = 0;
    // A window lost the activation: the Window menu remembers it when it
    // stands beyond the items it shows.
    virtual void OnQueryWindowDeactivated(CMDIChildWnd* window) = 0;
    // False from the start of a window's activation until the activated
    // window has taken it; window captions stay empty meanwhile.
    virtual bool IsActivationSettled() const = 0;
    virtual void SetActivationSettled(bool bSettled) = 0;
    // Cascades the query windows in the main window.
    virtual void CascadeQueryWindows() = 0;
    // Appends one item per query window to popup from position nStart, the
    // disconnected ones too, the active one checked.
    virtual void AppendQueryWindowItems(QMenu* popup, int nStart) = 0;

    // Work on all windows (the Quick Windows, transactions and connection
    // commands of every window).
    // True when a window is in at least one of the selected states.
    virtual bool AnyQueryWindowInState(const QueryWindowStates& states) = 0;
    // Shows the windows in the first selected state on top, minimises the
    // others and cascades them.
    virtual void ArrangeQueryWindows(const QueryWindowStates& states) = 0;
    // Shows every minimised window and cascades them; changed: a minimised
    // window was restored.
    virtual void ShowMinimizedWindows(BOOL& changed) = 0;
    // Commits (bCommit) or rolls back the pending transaction of every
    // window.
    virtual void EndAllTransactions(BOOL bCommit) = 0;
    // Reconnect All (bReconnect) or Disconnect All.
    virtual void ReconnectOrDisconnectAll(BOOL bReconnect) = 0;

    // New windows.
    // A new window with the connection of source, loading file when given;
    // the window, or null.
    virtual CChildFrame* NewWindowWithCurrentConnection(CChildFrame* source,
                                                        const QString& file) = 0;
    // A new window whose connection, connectionString, the user edits
    // before it opens.
    virtual void NewWindowWithChangedAttributes(const QString& connectionString) = 0;
    virtual void NewWindowDisconnected() = 0;
    // A new window showing file, whose connection starts from the active
    // window's and is offered to the user for change first; null when the
    // user cancelled or no window was made.
    virtual CChildFrame* OpenFileWithChangedConnection(const QString& file) = 0;
    // A new disconnected window showing file; null when none was made.
    virtual CChildFrame* OpenFileDisconnected(const QString& file) = 0;
    // Why the window being made could not be made, for its maker to show.
    virtual void SetQueryWindowCreateError(const QString& text) = 0;

    // Connections.
    // After a window (re)connected: its connection goes into the recently
    // used lists and the pending-connection facts are cleared.
    virtual void OnQueryWindowConnected(CChildFrame* window) = 0;
    virtual PendingConnectionFacts GetPendingConnection() const = 0;
    virtual void ClearConnectionStringAsTyped() = 0;
    // Whether the user asked to retry the connect that failed last.
    virtual void SetConnectRetried(bool bRetried) = 0;
    // Counts the windows whose connection is open and shows the counts.
    virtual void UpdateConnectionCount() = 0;
    // The open connections as last counted.
    virtual int GetOpenConnectionCount() const = 0;
    // The ADO version as the first connection read it; empty until then.
    virtual QString GetAdoVersion() const = 0;
    virtual void SetAdoVersion(const QString& version) = 0;
    // What the connection-string dialog offers beside the typed text (the
    // ODBC drivers, data link files); null where there is no main window.
    virtual CConnectionStringSources* GetConnectionStringSources() { return nullptr; }
    // Remembers the connection a file was last opened with, for its next
    // opening (the state file's list).
    virtual void RememberFileConnection(const QString& path, const QString& caption,
                                        const QString& connectionString) = 0;

    // The main window.
    virtual QWidget* GetMainWidget() = 0;
    virtual bool IsMainWindowEnabled() const = 0;
    virtual bool IsMainWindowMinimized() const = 0;
    // Enables the main window and brings it to the front, whatever took it
    // away.
    virtual void EnableAndActivateMainWindow() = 0;
    // Posts the main window's close, at most once in the program's life and
    // only while the main window takes input.
    virtual void CloseProgram() = 0;
    virtual void OnUpdateFrameTitle(BOOL bAddToTitle) = 0;
    // The status-bar prompt of command nID.
    virtual QString GetMessageString(UINT nID) const = 0;
    virtual bool IsHighDpi() const = 0;
    // Takes the user-interface font from a window's pane once, for result
    // grids when no grid font is stored.
    virtual void InitUIFont(QWidget* pane) = 0;
    virtual GridFontFacts GetGridFont() const = 0;
    // Fills a "DSN-less" driver submenu from the installed drivers.
    virtual void FillDriverMenu(OdbcDriverMenu which, QMenu* popup) = 0;
    // The resource guard before a grid is made (GUI objects only); on false
    // refusal says why.
    virtual bool CheckGuiResources(QString& refusal) = 0;
    // The state file and the recently used lists are not saved any more in
    // this run (a memory failure may have damaged them).
    virtual void SuppressSaving() = 0;

    // Options shared by every window.
    virtual bool DisplaysInfoMessages() const = 0;
    virtual bool DisplaysDisconnectPrompt() const = 0;
    virtual void SetDisplayDisconnectPrompt(bool bDisplay) = 0;

    // Program-wide facts.
    virtual bool IsOdbcProviderAvailable() const = 0;
    virtual bool IsTaskDialogAvailable() = 0;
    // The folder of the program and its companion files.
    virtual QString GetProgramFolder() = 0;

    // The batch log of a command-line run.
    virtual bool IsBatchLogOpen() const = 0;
    // The program is opening the windows of a command-line run (-e or -i).
    virtual bool IsCommandLineRun() const { return false; }
    // Appends text to the open log unchanged; nothing without one.
    virtual void WriteBatchLog(const QString& text) = 0;
    // A failure of the run: on standard error and in the log; the run ends
    // with a failure status.
    virtual void NoteBatchFailure(const QString& text) = 0;
    // A window whose run failed or was cancelled: its file, status and the
    // output that tells what failed.
    virtual void NoteBatchRunFailure(const QString& file, const QString& status,
                                     const QString& output) = 0;

    // What a window passes on for its object explorer and its editor.
    // The explorer's find options, shared by every window.
    virtual SchemaFindOptions GetSchemaFindOptions() const = 0;
    virtual void StoreSchemaFindOptions(const SchemaFindOptions& options) = 0;
    // The explorer and editor fonts every window shares (the default font
    // while none was chosen or stored), and the fixed-pitch face the editor
    // falls back on.
    virtual QFont& GetSharedExplorerFont() = 0;
    virtual QFont& GetSharedEditorFont() = 0;
    virtual QString GetFixedFontFace() const = 0;
    // The open connections as items of a menu.
    virtual void AppendOpenConnectionsMenu(QMenu* pMenu) = 0;
    // The Find dialog starts with the selected node's name.
    virtual bool PopulatesFindWhat() const = 0;
    // The editor's text find options, shared by every window.
    virtual TextFindSettings GetTextFindSettings() const = 0;
    virtual bool IsVistaOrLater() const = 0;
    // The state file's free values.
    virtual bool HasStateValues() const = 0;
    virtual QString GetStateValue(const QString& key) const = 0;
    virtual void SetStateValue(const QString& key, const QString& value) = 0;
    // The recent files list; the state file's folder of a connection, by
    // its caption.
    virtual void AddRecentFile(const QString& path) = 0;
    virtual void RememberFileFolder(const QString& path, const QString& caption) = 0;
    virtual QString FindFolderLocation(const QString& key, const QString& caption) = 0;
    // While set, a connect uses the connection string as the user typed it.
    virtual void SetConnectionStringAsTyped(bool bTyped) = 0;
    // The main window's own cascade of its windows, after a dropped file
    // opened a new one.
    virtual void CascadeSubWindows() = 0;
};
