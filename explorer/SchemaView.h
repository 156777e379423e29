// CSchemaView: the object explorer of a query window, in pane (0,0) of the
// window's inner splitter. A tree of the connection's objects: the root (the
// connection caption, bold) with six folders (Tables, Views, System Tables,
// Aliases/Synonyms, Temporary Tables, Packages/Procedures/Functions), loaded
// from the connection's schema rowsets the first time a node opens: objects
// under the folders, columns with their key marks under tables and views,
// parameters and result columns under procedures. Refresh reloads a folder
// or the whole tree and opens again what was open; Expand All loads and
// opens everything, Collapse All rebuilds the tree.
//
// Node data: a node's kind is its image index (SchemaNodeKind.h). Object
// nodes name a CSchemaObjectInfo and column-like nodes a CSchemaColumnInfo
// through their item data, every other node -1; GetObjectInfo and
// GetColumnInfo read the record the kind says is there, and nothing else
// casts item data. The records live in the view's lists, whose elements
// never move; a folder's list is emptied when the folder is refreshed, all
// lists when the tree is rebuilt (a column node of a reloaded table keeps
// its old record until then).
//
// While the window runs a query nothing is loaded: an expansion that would
// load is refused with a status text and the node stays unloaded, so the
// next expansion loads it. A failed load reports its error in a message box
// and also leaves the node closed and unloaded.
//
// A node the user opens is read on a worker and filled in slices from the
// event loop (SchemaViewAsync.cpp); a refresh and Expand All load in one go
// with redraw off. UI thread only, but for that worker; a failure never
// leaves an exception.
#pragma once

#include "common/SchemaObjectInfo.h"
#include "explorer/ExplorerHost.h"
#include "explorer/GeneratedSql.h"
#include "explorer/OVTreeView.h"
#include "explorer/ObjectFilter.h"
#include "explorer/SchemaColumnInfo.h"
#include "explorer/SchemaNodeKind.h"
#include "explorer/SchemaNodeLoad.h"
#include "platform/com/ComTypes.h"

#include <QElapsedTimer>
#include <QString>

#include <exception>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace ADODB
{
class Recordset;
}

struct CCreateContext;
class CCmdUI;
class CSchemaChildNames;
class CSchemaOptionsDlg;
class CSearchProgressDlg;
class QMenu;

// Commands of the explorer.
constexpr UINT ID_EXPLORER_REFRESH = 32830;
constexpr UINT ID_EXPLORER_EXPAND_ALL = 33018;
constexpr UINT ID_EXPLORER_COLLAPSE_ALL = 33019;
constexpr UINT ID_EXPLORER_FONT = 32806;
constexpr UINT ID_EXPLORER_FILTER_SETTINGS = 33051;
constexpr UINT ID_EXPLORER_REMOVE_FILTER = 33052;
constexpr UINT ID_EXPLORER_SORT_ASCENDING = 33032;
constexpr UINT ID_EXPLORER_SORT_DESCENDING = 33035;
constexpr UINT ID_EXPLORER_RESTORE_FOLDER_ORDER = 33036;
constexpr UINT ID_EXPLORER_SORT_TABLE_COLUMNS_ASCENDING = 33025;
constexpr UINT ID_EXPLORER_SORT_TABLE_COLUMNS_DESCENDING = 33026;
constexpr UINT ID_EXPLORER_RESTORE_TABLE_COLUMN_ORDER = 33027;
constexpr UINT ID_EXPLORER_SORT_VIEW_COLUMNS_ASCENDING = 33028;
constexpr UINT ID_EXPLORER_SORT_VIEW_COLUMNS_DESCENDING = 33029;
constexpr UINT ID_EXPLORER_RESTORE_VIEW_COLUMN_ORDER = 33030;
// Return Top... and Return All Rows, under "&Open" of objects and under
// "Selec&t" of columns.
constexpr UINT ID_EXPLORER_SELECT_TOP_ROWS = 32863;
constexpr UINT ID_EXPLORER_SELECT_ALL_ROWS = 32864;
constexpr UINT ID_EXPLORER_OPEN_ALL_ROWS = 32865;
constexpr UINT ID_EXPLORER_OPEN_TOP_ROWS = 32866;
// "&Definition" of a view or procedure, and of a table.
constexpr UINT ID_EXPLORER_VIEW_DEFINITION = 32847;
constexpr UINT ID_EXPLORER_TABLE_DEFINITION = 33096;
// Save As of a table, view or columns, per export format.
constexpr UINT ID_EXPLORER_SAVE_EXPORT = 33129;
constexpr UINT ID_EXPLORER_SAVE_HTML = 33284;
constexpr UINT ID_EXPLORER_SAVE_XML = 33130;
constexpr UINT ID_EXPLORER_SAVE_ADTG = 33131;
// "Dependencie&s" of an object or column.
constexpr UINT ID_EXPLORER_DEPENDENCIES = 33116;
// The items that open the schema properties sheet on one of its pages
// (SchemaViewProperties.h).
constexpr UINT ID_EXPLORER_PROPERTIES = 32845;
constexpr UINT ID_EXPLORER_CONNECTION_STRING = 181;
constexpr UINT ID_EXPLORER_RELATIONSHIPS = 178;
constexpr UINT ID_EXPLORER_INDEXES = 179;
constexpr UINT ID_EXPLORER_CONSTRAINTS = 180;
constexpr UINT ID_EXPLORER_TABLE_PERMISSIONS = 185;
constexpr UINT ID_EXPLORER_COLUMN_PERMISSIONS = 186;

// Texts of the leaves that stand for no object.
inline constexpr char kExceptionItemText[] = "<Exception occurred>";
inline constexpr char kNotCapableItemText[] = "<Provider not capable>";

class CSchemaView : public COVTreeView
{
public:
    explicit CSchemaView(QWidget* parent);
    ~CSchemaView() override;

    // The view factory of the splitter.
    static QWidget* CreatePane(QWidget* parent, CCreateContext* pContext);

    // The window the explorer serves, set by the window that made the view
    // before anything else is asked of it: the view takes the shared
    // explorer font and its tree style then.
    void SetExplorerHost(CExplorerHost* pHost);
    CExplorerHost* GetExplorerHost() const { return m_pHost; }
    // Takes the window's quote characters and builds the tree unless the
    // window is disconnected.
    void OnInitialUpdate();
    // Deletes every node and record and inserts and opens the root again.
    void ResetTree();
    // The root's text again, after the window's connection state changed.
    void UpdateRootCaption();
    // Loads the children of a node of the given kind; with bMark the node
    // is marked loaded without being opened. Non-zero on success.
    int LoadChildren(HTREEITEM hItem, int nKind, BOOL bMark);
    // Refreshes the selected node (the root or a folder); non-zero on
    // success.
    int RefreshItem();
    // Loads a node again and reopens the children that were open.
    int ReloadChildren(HTREEITEM hItem);
    // Opens and loads every node; 0 when an expansion failed.
    int ExpandAll();
    void ClearNodeData();
    void SetTreeStyle(unsigned nStyleBit, BOOL bOn);
    void ApplyExplorerFont(const QFont& font);
    // Takes the options of the Object Explorer options dialog (all but
    // Hide, which is the window's).
    void ApplyOptions(const CSchemaOptionsDlg& options);
    // Switches the tree's Explorer look on or off, on systems that have it.
    void ApplyExplorerTheme(BOOL bOn);

    // The popup of the selected node's kind with its items greyed by the
    // window's state as it is now, and the open connections appended when
    // the main frame shows them; null when no node is selected. Its items
    // run their commands through the view. The caller owns it
    // (SchemaViewContextMenu.cpp).
    QMenu* GetContextMenu();

    // A folder, table, view or procedure the user opens is read on a worker
    // and filled in slices from the event loop; it opens once it is whole. IsLoading tells whether
    // such a load runs; StopLoading ends it (a worker that does not stop at
    // once is given up, not waited for) and takes back what it inserted, so the folder stays
    // unloaded. Esc in the tree stops it too. Whoever uses the connection on the window's thread
    // stops the load first.
    BOOL IsLoading() const { return m_pNodeLoad != nullptr; }
    void StopLoading();
    // Told after each slice that left the folder part filled (nodes in, of
    // how many), before the next slice is due.
    std::function<void(size_t, size_t)> m_onLoadProgress;

    // The object filter of a folder (SchemaViewFilter.cpp): its two stored
    // halves from the view's map, parsed; storing writes the view's map and
    // the application's. UpdateFolderFilterText sets or removes the folder's
    // " (filtered)" suffix, taking the halves from the application's map
    // into the view's first when asked.
    void GetFolderFilter(int nFolderKind, QString& nameFilter, QString& schemaFilter) const;
    void ParseObjectFilter(int nFolderKind, ParsedObjectFilter& nameFilter,
                           ParsedObjectFilter& schemaFilter) const;
    void StoreObjectFilter(int nFolderKind, const ObjectFilterString& nameFilter,
                           const ObjectFilterString& schemaFilter);
    void UpdateFolderFilterText(HTREEITEM hFolder, BOOL bFromApplication);
    // Reloads the selected folder through its filter.
    void ApplyFilter();

    // Sorting (SchemaViewSort.cpp). SortFolder loads a folder never opened,
    // sorts its objects, gives it its sorted kind and opens it; 0 when the
    // load failed. SortColumns does the same for a table's (bView off) or a
    // view's columns, remembering their first order; RestoreColumnOrder
    // brings back the selected table's remembered order and kind, and
    // RestoreFolderOrder reloads the selected folder unsorted.
    int SortFolder(HTREEITEM hItem, BOOL bAscending);
    void SortColumns(HTREEITEM hItem, BOOL bAscending, BOOL bView);
    void RememberColumnOrder(HTREEITEM hItem);
    // Drops the node's remembered order: its columns are loaded afresh, and
    // an order remembered from the old ones would name records that are no
    // longer its children.
    void ForgetColumnOrder(HTREEITEM hItem);
    void RestoreColumnOrder();
    void RestoreFolderOrder();

    // Find in the explorer (SchemaFind.cpp): Find asks for the text and
    // searches from the selected node; Find Next goes on from there. The
    // walk loads what it meets unloaded (tables and procedures only when
    // columns are searched), wraps to the top once, and ends a cycle at
    // its first hit or where it began. ResetFindState begins a new cycle.
    void OnEditFind();
    void OnFindNext();
    void ResetFindState();
    // On, a search that looks at columns and parameters reads their names
    // for all objects of a kind and schema in one catalog call and loads only the
    // objects that can hold a hit; off, it loads every object it passes,
    // one catalog call each (which is slow with thousands of objects).
    bool m_bFindNamesInBulk = true;
    // Told on the window's thread when such a read has begun, while the
    // event loop waits for it.
    std::function<void()> m_onFindNamesReading;
    // The progress window of a running search, or null.
    CSearchProgressDlg* SearchProgress() const { return m_pSearchDlg.get(); }

    // The node's kind (its image), or -1 for no node.
    int GetItemKind(HTREEITEM hItem) const;
    // The record the node's kind says it has, or null.
    CSchemaObjectInfo* GetObjectInfo(HTREEITEM hItem) const;
    CSchemaColumnInfo* GetColumnInfo(HTREEITEM hItem) const;

    // The SQL commands (SchemaViewCommands.cpp). The window's DBMS facts
    // that decide the generated statements' dialect.
    GeneratedSqlFacts GetGeneratedSqlFacts() const;
    // Appends sql to the editor (after a blank line when it holds text,
    // with the DBMS's ";" and the window's separator line) and selects it;
    // sql is changed in place to what was appended.
    void AppendSqlToEditor(QString& sql);
    // Appends sql and runs it when the window can run.
    void AppendAndRun(QString& sql);
    // Selects from the selected table, view or columns: nRows -1 all rows,
    // 0 or more a limit. Nothing while the window runs.
    void SelectRows(int nRows);
    // The SELECT for the selected node, empty when none applies or the
    // window runs; pObjectText receives the table text when given.
    QString BuildSelectSql(int nRows, QString* pObjectText);
    // Double click and Enter on a node (null: the selected one).
    void OnDblClk(HTREEITEM hItem);
    // Return Top...: asks for the row limit, then selects that many rows.
    void OnReturnTop();
    // Copy: the selected object's qualified name, the selected columns'
    // names (with their table's unless the option is off), a procedure's
    // or a procedure column's name. GetCopyText is empty for other nodes.
    QString GetCopyText() const;
    void OnEditCopy();
    // Save As (SchemaViewSave.cpp): the SELECT of all rows, run in save mode
    // into the file the export dialog names (nFormat an ExportFormat). Save
    // and Save As of the File menu do the same in export format while the
    // explorer has the focus, enabled by CanSaveSelection: a table, view or
    // selected columns, the connection open and nothing running.
    void SaveObjectAs(int nFormat);
    BOOL CanSaveSelection() const;
    // The names of the table's indexes from the indexes rowset, each once,
    // in ascending byte order; provider failures are thrown.
    void ReadIndexNames(const CSchemaObjectInfo& table, QStringList& indexNames);
    // Definition of the selected table, view or procedure
    // (SchemaViewDefinitions.cpp).
    void OnDefinition();
    // Dependencies of the selected object or column: appends and runs the
    // DBMS's statement for them; nothing while the window runs or when the
    // DBMS has none.
    void OnDependencies();
    // Called by the window when a run has ended: gives back the results
    // mode and the separator a generated statement's run borrowed.
    void OnRunDone();

    // The window's identifier quotes, copied at the initial update.
    QString m_strQuotePrefix;
    QString m_strQuoteSuffix;

    int m_bExpandAll = 0;
    int m_bIncludeColNames = 1;
    int m_bIncludeSchemaInCopy = 1;
    std::map<QString, QString> m_filters;
    int m_bSearching = 0;
    int m_bFindReset = 1;
    int m_bShowFindHint = 0;
    HTREEITEM m_hFirstMatch;
    HTREEITEM m_hSearchStart;
    int m_bRestoreGridMode = 0;
    int m_bRestoreTextMode = 0;
    int m_bTempSeparator = 0;
    HTREEITEM m_hSelectionParent;
    int m_bExpandingAll = 0;
    std::list<CSchemaObjectInfo> m_tables;
    std::list<CSchemaObjectInfo> m_views;
    std::list<CSchemaObjectInfo> m_systemTables;
    std::list<CSchemaObjectInfo> m_synonyms;
    std::list<CSchemaObjectInfo> m_tempTables;
    std::list<CSchemaObjectInfo> m_procedures;
    std::list<CSchemaColumnInfo> m_columns;
    int m_bRefreshing = 0;
    BYTE m_bRestoringOrder = 0;
    // Remembered column orders, keyed by CSchemaObjectInfo::GetColumnOrderKey:
    // the column records in the order of the table's first sort since its
    // columns were last loaded.
    std::map<QString, std::vector<const CSchemaColumnInfo*>> m_columnOrders;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // A deleted node ends the search cycle, which may have begun or hit there.
    void OnDeleteItem(HTREEITEM hItem) override;

private:
    // Selection rules and the tree's own keys (SchemaViewSelection.cpp).
    // Several nodes are selected together only when they are columns of
    // m_hSelectionParent; every other click or key selects one node.
    void SelectOneItem(HTREEITEM hItem);
    // A node selected by other means (a Find hit, a right click) counts as
    // the last selected one.
    void AdoptOutsideSelection();
    void OnTreeLButtonDown(unsigned nFlags, QPoint point);
    void OnTreeRButtonDown(QPoint point);
    // Enter, Esc, Shift+F3 and Ctrl+C; TRUE when the key was taken.
    BOOL PreTranslateTreeKey(QKeyEvent* event);
    void OnTreeKeyPress(QKeyEvent* event);

    // True while a run or a Find in Files run goes on (or no window).
    BOOL IsWindowBusy() const;
    // The commands of objects and columns (SchemaViewMenus.cpp).
    void RegisterSqlCommands();
    void RegisterSaveCommands();
    // The context menu (SchemaViewContextMenu.cpp): the popup of a kind
    // with every item enabled, then greyed by the window's state.
    QMenu* BuildContextMenu(int nKind);
    void UpdateFilterMenu(QMenu* pPopup, int nKind);
    void GreyContextMenu(QMenu* pPopup, int nKind);
    BOOL CanSelectRows() const;
    BOOL CanCopy() const;
    BOOL CanShowDefinition() const;
    // Runs a definition's statement with the switches it asks for.
    void RunGenerated(const GeneratedSql& generated, const CSchemaObjectInfo& record);
    // The texts of the selected columns under hItem's parent in tree order,
    // or hItem's alone when fewer than two are selected.
    QStringList SelectedColumnTexts(HTREEITEM hItem) const;
    // The column names to list in a table's SELECT: a sorted table's in
    // tree order, else the provider's; empty when unreadable, none when the
    // read was given up with the connection.
    std::optional<QStringList> ReadSelectColumns(HTREEITEM hItem, int nKind);
    // Reads of the window's connection the tree needs at once (a folder
    // opened by Expand All or a sort, a table's columns, the indexes of a
    // definition): run as the window runs its own calls, off the window's
    // thread with the events going, Esc ending the wait, within the
    // connection's bound, after the explorer's own load has stopped. read
    // may use only what it captured. A read given up has given the
    // connection up and said so: it throws ReadGivenUp, which
    // ReportLoadError passes over in silence.
    struct ReadGivenUp
    {
    };
    void ReadConnection(std::function<void()> read);
    std::vector<SchemaFolderRow> ReadFolderRowsOfConnection(const SchemaLoadRequest& request);
    std::vector<SchemaColumnRow> ReadColumnRowsOfConnection(const SchemaLoadRequest& request);
    void RegisterCommands();
    void RegisterSortCommands();
    void RegisterFilterCommands();
    // Filter > Settings... and Filter > Remove of the selected folder.
    void OnFilterSettings();
    void OnRemoveFilter();
    // Whether the filter and sort commands of a folder can run: the
    // connection is open, nothing runs, and a procedures folder needs a
    // provider with procedures.
    BOOL CanUseFolderCommands(HTREEITEM hItem) const;
    // Runs a sort command with a wait cursor and "Please wait..."; a
    // failure gives up silently.
    void RunSortCommand(const std::function<void()>& command);
    void SortChildNodes(HTREEITEM hItem, BOOL bAscending);
    // A refreshed folder of a sorted kind is sorted again.
    void SortAgainAfterReload(HTREEITEM hItem);
    // The expansion handler: 0 allows, 1 refuses (the node closes again).
    int OnItemExpanding(HTREEITEM hItem);
    void OnItemExpanded(QTreeWidgetItem* item);
    // Opens a node through the expansion handler; TRUE when it is open.
    BOOL ExpandItem(HTREEITEM hItem);
    void InsertFolders(HTREEITEM hRoot);
    void EndBusyState();
    void SetStatusText(const QString& text);
    // The root's caption.
    QString RootCaption() const;

    // Table folders and procedures (SchemaViewFolders.cpp).
    int LoadTableFolder(int nFolderKind, HTREEITEM hFolder);
    int FillTableFolder(int nFolderKind, HTREEITEM hFolder);
    int LoadProcedureFolder(HTREEITEM hFolder);
    int FillProcedureFolder(HTREEITEM hFolder);
    std::list<CSchemaObjectInfo>* FolderList(int nFolderKind);
    SchemaLoadRequest FolderRequest(int nFolderKind) const;
    // Drops the rows the folder's filter does not let through.
    void FilterFolderRows(int nFolderKind, std::vector<SchemaFolderRow>& rows) const;
    // Appends rows nFrom to nTo (sorted) to the folder's list and tree.
    void InsertFolderRows(HTREEITEM hFolder, int nFolderKind, std::vector<SchemaFolderRow>& rows,
                          size_t nFrom, size_t nTo);
    // Appends rows nFrom to nTo to the folder's list and their nodes to the
    // batch that goes in after the folder's last child.
    void AddFolderRows(CTreeItemBatch& batch, int nFolderKind, std::vector<SchemaFolderRow>& rows,
                       size_t nFrom, size_t nTo);

    // Loading on a worker (SchemaViewAsync.cpp).
    void StartNodeLoad(HTREEITEM hItem, const SchemaLoadRequest& request);
    void OnNodeRowsRead();
    void InsertLoadSlice();
    void PostLoadSlice();
    void EndNodeLoad();
    // The records of the loading node's list (its folder's, or the columns).
    size_t LoadRecordCount() const;
    void CloseConnectionAfterUnknownError();

    // Columns, keys and parameters (SchemaViewColumns.cpp): of a table-like
    // node, a view or a procedure.
    int FillColumns(HTREEITEM hItem);
    SchemaLoadRequest ObjectRequest(HTREEITEM hItem) const;
    void InsertColumnRows(HTREEITEM hParent, std::vector<SchemaColumnRow>& rows, size_t nFrom,
                          size_t nTo);
    void AddColumnRows(CTreeItemBatch& batch, std::vector<SchemaColumnRow>& rows, size_t nFrom,
                       size_t nTo);
    // The error of a failed load, in a message box after EndBusyState.
    void ReportLoadError(std::exception_ptr error);
    static bool IsUnknownError(std::exception_ptr error);
    void RemoveChildren(HTREEITEM hItem);

    // Refresh and Expand All (SchemaViewRefresh.cpp).
    void OnRefresh();
    void OnUpdateRefresh(CCmdUI* pCmdUI);
    void OnExpandAll();
    void OnCollapseAll();
    void OnUpdateExpandAll(CCmdUI* pCmdUI);
    void OnChangeFont();
    // The folder after a failed reload: one "<Exception occurred>" child.
    void MarkFailed(HTREEITEM hItem);

    // Search (SchemaFind.cpp).
    struct SearchPass
    {
        CSearchProgressDlg& progress;
        const QString& text;
        bool bWholeWord;
        bool bMatchCase;
    };
    void RegisterFindCommands();
    void RegisterPrintCommands();
    // Printing the tree (SchemaViewPrint.cpp): every line shown, as a
    // picture cut into pages of whole lines, across then down when wider
    // than a page, each with the window's title and a footer of date, time
    // and "n of m". Mode 0 prints straight to the printer, 1 with the print
    // dialog, 2 previews; with the option Expand All the whole tree opens
    // first.
    void ExpandAllBeforePrint(int nMode);
    void PrintTree();
    void PreviewTree();
    void OnUpdateFilePrint(CCmdUI* pCmdUI);
    void OnUpdateFilePrintPreview(CCmdUI* pCmdUI);
    int m_bPrintDirect = 0;
    unsigned char m_bPreviewing = 0;
    // Ctrl+F and F3 run Find and Find Next when they are enabled; any other
    // key but a modifier alone begins a new search cycle. TRUE when the key
    // was taken.
    BOOL OnFindKey(QKeyEvent* event);
    BOOL CanFind() const;
    void RunFind();
    HTREEITEM FindFromCurrent(CSearchProgressDlg& progress, const QString& text, bool& bLoadFailed,
                              bool bWholeWord, bool bMatchCase);
    HTREEITEM FindInSubtree(HTREEITEM hItem, HTREEITEM hStart, const SearchPass& pass, bool& bPast,
                            bool& bLoadFailed, HTREEITEM hStopAt);
    bool ShouldLoadWhileSearching(int nKind) const;
    // The user pressed Stop in a running search's progress window: its load
    // puts in nothing more and is taken back.
    bool IsSearchStopped() const;
    // Loads a node met by the search without opening it; 0 when the load
    // failed or the search was stopped meanwhile.
    int LoadWhileSearching(HTREEITEM hItem, int nKind);
    // Whether an object the search meets unloaded can hold a hit among its
    // columns or parameters; false only when the names read in bulk for
    // this search rule it out. May read those names, letting the event
    // loop run meanwhile.
    bool MayHoldFindHit(HTREEITEM hItem, const SearchPass& pass);
    // The names for the request's kind of object and its schema, read on a
    // worker while the event loop runs; null when the read failed or a load
    // runs.
    std::shared_ptr<const CSchemaChildNames> ReadFindNames(const SchemaLoadRequest& request);
    // The names read by the running search, by whether they are of
    // procedures (else of table-like objects and views) and by schema.
    std::map<std::pair<bool, QString>, std::shared_ptr<const CSchemaChildNames>> m_findNames;
    // The TABLES rowset as the running search's first table-like folder
    // read it, for its other table-like folders.
    std::shared_ptr<SchemaTablesRead> m_pFindTables;
    QElapsedTimer m_dwLastPump;
    std::unique_ptr<CSearchProgressDlg> m_pSearchDlg;

    CExplorerHost* m_pHost = nullptr;

    std::unique_ptr<CSchemaNodeLoad> m_pNodeLoad;
    HTREEITEM m_hLoadingNode;
    QString m_strLoadingNode;
    size_t m_nLoadNext = 0;
    size_t m_nRecordsBefore = 0;
    // The shown procedures of the load include one with its definition.
    bool m_bLoadDefinitionSeen = false;
    // The loading node's children, made in slices and put in whole.
    std::unique_ptr<CTreeItemBatch> m_pLoadBatch;
    bool m_bInserting = false;
    // Tells the slices of a load that ended from those of a new one.
    unsigned m_nLoadGeneration = 0;
};
