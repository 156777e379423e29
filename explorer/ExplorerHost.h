// CExplorerHost: what the object explorer (CSchemaView and its dialogs)
// needs of the query window it sits in and, through that window, of the
// program: the connection and its facts, the run state and the run, the
// editor the generated statements go into, the status bar, command routing,
// the find options and the explorer font every window shares, the
// open-connections menu and the few stored settings the explorer reads.
// CChildFrame implements it and hands itself to its explorer
// (CSchemaView::SetExplorerHost); the explorer knows its window only
// through this interface, so the explorer code never depends on the query
// window's or the program's, and a test can drive an explorer on a small
// fake host with nothing but a connection behind it.
//
// Threads: UI thread only. The explorer's own workers (the node loader and
// the reader of names for Find) call nothing here: the explorer takes the
// connection from GetConnection() on the UI thread and hands the pointer
// to them. The connection serves one caller at a time, so the explorer
// stops its worker before it uses the connection on the UI thread itself.
// Nothing here throws but RunQuery, ExecuteAndSave and
// ApplyExplorerFontToAllWindows, whose failures the explorer catches.
#pragma once

#include "common/ConnectionCaption.h"
#include "explorer/GeneratedSql.h"
#include "platform/ui/WinTypes.h"

#include <QString>

#include <functional>
#include <memory>

namespace ADODB
{
class Connection;
using ConnectionPtr = std::shared_ptr<Connection>;
} // namespace ADODB

class CSchemaObjectInfo;
class QFont;
class QMenu;
class QWidget;

// The facts of the window's connection that decide what the explorer reads
// and the dialect of the statements it writes (the dialect part is the
// record the statement builders take). Read when needed: they change when
// the window connects, reconnects or changes its catalog.
struct ExplorerFacts : GeneratedSqlFacts
{
    // Identifier quotes and name separators are those the provider
    // reported, empty when it reported none (the builders' record defaults
    // the separators to ".", which the explorer puts in only when it writes
    // a statement).
    ExplorerFacts()
    {
        strSchemaSeparator.clear();
        strCatalogSeparator.clear();
    }

    QString strCurrentCatalog;
    bool bMsdasqlProvider = false;
    bool bSybase15 = false;
    bool bAutoCommit = true;
    // The DBMS the connection reaches, beyond those the dialect names.
    bool bDbmsInterBase = false;
    bool bDbmsMimer = false;
    // What the provider offers.
    bool bCanShowTableDefinition = false;
    bool bCanShowViewDefinition = false;
    bool bCanShowProcedureDefinition = false;
    bool bCanShowDependencies = false;
    bool bCanShowDependenciesEx = false;
    // What the connection caption (the explorer's root, the object filter's
    // keys) is made of.
    ConnectionCaptionFacts caption;
    // The window's screen has more than 96 pixels per inch: measurements
    // take one more (the selected item's frame when the tree prints).
    bool bMeasureExtraChar = false;
};

// The options of the last Find in the explorer, shared by every window so
// Find Next goes on with them in any of them.
struct SchemaFindOptions
{
    QString strFind;
    bool bWholeWord = false;
    bool bMatchCase = false;
    bool bColumns = false;
};

// Program settings the explorer reads.
struct ExplorerSettings
{
    // The Find dialog starts with the selected node's name.
    bool bPopulateFindWhat = true;
    // A search that ends without a hit says so in a message box (else a
    // beep and the status bar).
    bool bDisplayInfoMessages = true;
    // Decides the default tree style (whole-row selection) and whether an
    // unknown provider error closes an auto-commit connection.
    bool bVistaOrLater = true;
};

class CExplorerHost
{
public:
    virtual ~CExplorerHost() = default;

    // The connection and its facts.
    virtual ADODB::ConnectionPtr GetConnection() const = 0;
    virtual ExplorerFacts GetExplorerFacts() const = 0;
    // Runs a driver call the explorer needs the answer of at once (a
    // property page's schema rowset) as the window runs its own: off the
    // window's thread, waited for with the events going, Esc ending the
    // wait, within the connection's deadline. false when it was given up,
    // and the connection with it (the window has said so). call may use
    // only what it captured. Without a window the call runs here.
    virtual bool CallExplorerDriver(std::function<void()> call)
    {
        call();
        return true;
    }
    // A folder's read that was stopped is still inside the driver, holding
    // the connection; ended tells, from any call, whether it has left. The
    // window gives the connection up when it has not within the bound of a
    // cancel, so nothing waits on it for ever.
    virtual void OnReadLeftInDriver(std::function<bool()> ended) { (void)ended; }
    // A procedures rowset showed a definition column: the procedure
    // definition command is offered from now on.
    virtual void SetCanShowProcedureDefinition() = 0;

    // The window's state.
    virtual bool IsWindowConnected() const = 0;
    // The window was opened, or left, without a connection.
    virtual bool IsDisconnected() const = 0;
    virtual bool IsRunning() const = 0;
    virtual bool IsCancelPending() const = 0;
    virtual bool IsFindInFilesRunning() const = 0;
    virtual bool IsExplorerVisible() const = 0;

    // Running the editor's text. RunQuery runs the editor's selection (the
    // statement the explorer just appended) when CanRunQuery allows.
    virtual bool CanRunQuery() = 0;
    virtual void RunQuery() = 0;
    virtual void CancelRun() = 0;
    // Asks for the file under title (name proposed) in the export format,
    // and on OK puts sql into the editor and runs it into that file.
    virtual void ExecuteAndSave(const QString& name, const QString& title, int nFormat,
                                const QString& sql) = 0;
    // Switches of the next run, which the explorer sets for a statement it
    // generated and gives back when the run has ended.
    virtual bool IsResultsInText() const = 0;
    virtual void SetResultsInText(bool bText) = 0;
    virtual int GetMaxRecords() const = 0;
    // Sets the row limit and turns it on.
    virtual void SetMaxRecords(int nRows) = 0;
    virtual void SetBatchSeparator(const QString& separator) = 0;
    virtual void SetDefinitionColumn(const QString& column) = 0;
    // The next run shows the object's definition: from the procedures
    // rowset, or from the file database's catalog.
    virtual void PrepareDefinitionRun(const CSchemaObjectInfo& object, bool bProcedureRowset,
                                      bool bFileDatabase) = 0;

    // A minimized window comes back to its size.
    virtual void RestoreWindow() = 0;
    // The window shows a print preview of one of its panes.
    virtual void SetPreviewMode(bool bPreview) { (void)bPreview; }
    // Reads the connection's current catalog again and retitles the window.
    virtual void RefreshCatalogCaption() = 0;
    // The window, as the parent of the explorer's dialogs.
    virtual QWidget* GetDialogParent() = 0;

    // The editor. AppendEditorText puts text at the end of the editor's text
    // as one undo step, marks the document modified and selects the text
    // appended but its first nUnselectedPrefix characters.
    virtual bool HasEditor() const = 0;
    virtual long GetEditorTextLength() const = 0;
    virtual void AppendEditorText(const QString& text, int nUnselectedPrefix) = 0;

    // The program, reached through the window.
    // The status text of the message pane, remembered for the find
    // operations; SetStatusPaneText shows text for one operation only.
    virtual void SetStatusText(const QString& text) = 0;
    virtual void SetStatusPaneText(const QString& text) = 0;
    // Runs the command through the program's command routing, so a disabled
    // command does not run; false when there is no program to route it.
    virtual bool ExecuteCommand(UINT nID) = 0;
    virtual SchemaFindOptions GetSchemaFindOptions() const = 0;
    virtual void StoreSchemaFindOptions(const SchemaFindOptions& options) = 0;
    // The explorer font every window shares; the default font while none was
    // chosen or stored.
    virtual QFont GetExplorerFont() const = 0;
    virtual void SetExplorerFont(const QFont& font) = 0;
    // Every open window's explorer takes the shared font.
    virtual void ApplyExplorerFontToAllWindows() = 0;
    // The items of the program's open connections behind the popup's own.
    virtual void AppendOpenConnectionsMenu(QMenu* pMenu) = 0;
    virtual ExplorerSettings GetExplorerSettings() const = 0;
    // The program's state values (kept in the state file between runs):
    // the object filters of every connection caption live there.
    virtual bool HasStateValues() const = 0;
    virtual QString GetStateValue(const QString& key) const = 0;
    virtual void SetStateValue(const QString& key, const QString& value) = 0;
    // The guard before a long operation; on false refusal says why.
    virtual bool CheckResources(QString& refusal) = 0;
    // The program's main window, kept disabled while a search runs; may be
    // null.
    virtual QWidget* GetProgramWindow() = 0;
};
