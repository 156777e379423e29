// The explorer's creation, its tree of root and folders, the expansion that
// loads nodes, and the typed reading of node records.
#include "explorer/SchemaView.h"

#include "common/LogFontProfile.h"
#include "common/TreeHelpers.h"
#include "common/WindowHelpers.h"
#include "explorer/SchemaOptionsDlg.h"
#include "explorer/SchemaViewProperties.h"
#include "explorer/SearchProgressDlg.h"
#include "platform/ado/Ado.h"
#include "platform/registry/Profile.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WinApp.h"
#include "results/ResultFindHost.h"

#include <QScrollBar>

#include <optional>

namespace
{
// Both the constructor and SetExplorerHost read their options from this one section.
constexpr char kExplorerSection[] = "Options\\Object Explorer";

// The folders under the root, in their order.
struct FolderEntry
{
    const char* text;
    // Goes in as the node's image index, so GetItemKind later reads it back and OnItemExpanding
    // can tell which folder is being opened.
    int nKind;
};
constexpr FolderEntry kFolders[] = {{"Tables", kindTablesFolder},
                                    {"Views", kindViewsFolder},
                                    {"System Tables", kindSystemTablesFolder},
                                    {"Aliases/Synonyms", kindSynonymsFolder},
                                    {"Temporary Tables", kindTempTablesFolder},
                                    {"Packages/Procedures/Functions", kindProceduresFolder}};
} // namespace

// Reads only the options that need no host. m_pHost is still null here, so whatever depends on the
// window waits for SetExplorerHost, and the tree stays empty until OnInitialUpdate.
CSchemaView::CSchemaView(QWidget* parent) : COVTreeView(parent)
{
    const QString section = QString::fromLatin1(kExplorerSection);
    m_bExpandAll = GetProfileInt(section, QStringLiteral("Expand All"), 0);
    m_bIncludeColNames = GetProfileInt(section, QStringLiteral("Include Col Names in SQL"), 1);
    m_bIncludeSchemaInCopy =
        GetProfileInt(section, QStringLiteral("Include Schema and TN when Copy Cols"), 1);
    ModifyStyle(0, TVS_HASBUTTONS | TVS_DISABLEDRAGDROP | TVS_SHOWSELALWAYS);
    setIconSize(QSize(18, 16));
    SetImageList(SchemaImageList());

    // Qt emits itemExpanded when the node is already open, so a refusal cannot prevent the
    // opening: OnItemExpanded has to close the node again. User clicks and ExpandItem both arrive
    // through this signal.
    connect(this, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem* item) { OnItemExpanded(item); });
    RegisterCommands();
}

void CSchemaView::SetExplorerHost(CExplorerHost* pHost)
{
    m_pHost = pHost;
    if (!m_pHost)
        return;
    const QString section = QString::fromLatin1(kExplorerSection);
    const BOOL bVista = m_pHost->GetExplorerSettings().bVistaOrLater;
    const int bShowLines = GetProfileInt(section, QStringLiteral("Show Lines"), 0);
    SetTreeStyle(TVS_HASLINES, bShowLines);
    // Full row select applies only while lines are off, since a tree view does not combine the two
    // styles. With Show Lines at 1 the result is 0 whatever is stored; with 0 the stored value
    // counts, and bVista stands in when none is stored.
    SetTreeStyle(TVS_FULLROWSELECT,
                 !bShowLines && GetProfileInt(section, QStringLiteral("Full Row Select"), bVista));

    // A stored explorer font becomes the font every window shares; without
    // one the tree keeps the default font until the user picks one.
    LOGFONT logFont{};
    if (ReadStoredLogFont(QStringLiteral("Options\\Object Explorer\\Font"), &logFont, false,
                          nullptr, nullptr))
    {
        // A host font equal to the default QFont means none has been shared yet, so the stored one
        // is handed over. Otherwise the font already shared wins over the stored one.
        if (m_pHost->GetExplorerFont() == QFont())
            m_pHost->SetExplorerFont(LogFontToQFont(logFont));
        setFont(m_pHost->GetExplorerFont());
    }
}

CSchemaView::~CSchemaView()
{
    // Nodes taken back now end no search cycle: the main frame may be
    // going too.
    m_bFindReset = 1;
    // The worker reads through the window's connection and posts here.
    EndNodeLoad();
}

QWidget* CSchemaView::CreatePane(QWidget* parent, CCreateContext* /*pContext*/)
{
    return new CSchemaView(parent);
}

void CSchemaView::RegisterCommands()
{
    ON_COMMAND(ID_EXPLORER_REFRESH, [this] { OnRefresh(); });
    ON_UPDATE_COMMAND_UI(ID_EXPLORER_REFRESH, [this](CCmdUI* pCmdUI) { OnUpdateRefresh(pCmdUI); });
    ON_COMMAND(ID_EXPLORER_EXPAND_ALL, [this] { OnExpandAll(); });
    ON_UPDATE_COMMAND_UI(ID_EXPLORER_EXPAND_ALL,
                         [this](CCmdUI* pCmdUI) { OnUpdateExpandAll(pCmdUI); });
    ON_COMMAND(ID_EXPLORER_COLLAPSE_ALL, [this] { OnCollapseAll(); });
    ON_COMMAND(ID_EXPLORER_FONT, [this] { OnChangeFont(); });
    RegisterSortCommands();
    RegisterFilterCommands();
    RegisterFindCommands();
    RegisterPrintCommands();
    RegisterSqlCommands();
    RegisterSaveCommands();
    for (const auto& [nID, page] : SchemaPropertiesCommands())
    {
        // The init capture copies the page into the handler, which runs long after this loop's
        // binding has gone.
        ON_COMMAND(nID, [this, page = page] { ShowSchemaPropertiesSheet(*this, page); });
        ON_UPDATE_COMMAND_UI(nID, [this](CCmdUI* pCmdUI)
                             { pCmdUI->Enable(CanShowSchemaProperties(*this)); });
    }
}

void CSchemaView::focusInEvent(QFocusEvent* event)
{
    COVTreeView::focusInEvent(event);
    if (CFrameWnd* frame = GetParentFrame())
        frame->SetActiveView(this);
    // The editor's Find / Replace dialog searches the editor only: it goes
    // when the user turns to the explorer, which has a search of its own.
    // The dialog is the program's, shared by every window; the main window
    // keeps it for the panes.
    if (auto* finder =
            dynamic_cast<CResultFindHost*>(m_pHost ? m_pHost->GetProgramWindow() : nullptr))
        finder->CloseTextFindDialog();
}

// ModifyStyle takes the bits to remove first and the bits to add second. Turning TVS_HASLINES on
// passes (0, TVS_HASLINES), turning it off passes (TVS_HASLINES, 0). Full row select must also be
// passed on to Qt, which draws the focus across all columns by its own property.
void CSchemaView::SetTreeStyle(unsigned nStyleBit, BOOL bOn)
{
    ModifyStyle(bOn ? 0 : nStyleBit, bOn ? nStyleBit : 0);
    if (nStyleBit == TVS_FULLROWSELECT)
        setAllColumnsShowFocus(bOn != FALSE);
}

void CSchemaView::ApplyExplorerFont(const QFont& font)
{
    setFont(font);
    viewport()->update();
}

void CSchemaView::ApplyOptions(const CSchemaOptionsDlg& options)
{
    m_bIncludeColNames = options.m_bIncludeColNames;
    m_bIncludeSchemaInCopy = options.m_bIncludeSchemaAndTable;
    SetTreeStyle(TVS_HASLINES, options.m_bShowLines);
    // Keeps the rule of SetExplorerHost that lines switch full row select off, so the look does
    // not change when the window is next created with the same options.
    SetTreeStyle(TVS_FULLROWSELECT, !options.m_bShowLines && options.m_bFullRowSelect);
    m_bExpandAll = options.m_bExpandAll;
}

void CSchemaView::ApplyExplorerTheme(BOOL bOn)
{
    if (m_pHost && m_pHost->GetExplorerSettings().bVistaOrLater)
        SetExplorerTheme(this, bOn != FALSE);
}

QString CSchemaView::RootCaption() const
{
    return m_pHost ? FormatConnectionCaption(m_pHost->GetExplorerFacts().caption, TRUE, FALSE)
                   : QString();
}

void CSchemaView::SetStatusText(const QString& text)
{
    if (m_pHost)
        m_pHost->SetStatusPaneText(text);
}

void CSchemaView::OnInitialUpdate()
{
    CWaitCursor wait;
    if (!m_pHost)
        return;
    const ExplorerFacts facts = m_pHost->GetExplorerFacts();
    // The quotes are taken before the connection is checked, so a disconnected window has them too
    // although its tree is not built.
    m_strQuotePrefix = facts.strQuotePrefix;
    m_strQuoteSuffix = facts.strQuoteSuffix;
    if (!m_pHost->IsDisconnected())
        ResetTree();
}

// Call it only when no node that names a record is left, as ResetTree does. The remembered column
// orders hold pointers into m_columns, so they must be dropped together with that list.
void CSchemaView::ClearNodeData()
{
    m_columnOrders.clear();
    m_columns.clear();
    m_tables.clear();
    m_views.clear();
    m_systemTables.clear();
    m_synonyms.clear();
    m_tempTables.clear();
    m_procedures.clear();
}

void CSchemaView::ResetTree()
{
    // A running load keeps the handle of its node and inserts below it, so it must end before the
    // nodes are deleted.
    EndNodeLoad();
    ResetFindState();
    setUpdatesEnabled(false);
    // The nodes go before their records, so no node outlives its record.
    DeleteAllItems();
    ClearNodeData();
    // These handles named nodes that have just been deleted. They are emptied before the new root
    // is inserted and selected.
    m_hAnchor = HTREEITEM();
    m_hClickItem = HTREEITEM();
    m_hSelectionParent = HTREEITEM();
    const HTREEITEM hRoot =
        InsertTreeItem(this, RootCaption(), TVI_ROOT, kindRoot, 1, -1, TVI_LAST);
    SetItemState(hRoot, TVIS_BOLD, TVIS_BOLD);
    SelectItem(hRoot);
    m_hAnchor = hRoot;
    // Runs the normal expansion path: OnItemExpanding sees kindRoot and inserts the folders. That
    // reads nothing from the connection, so it works even while a query runs.
    ExpandItem(hRoot);
    setUpdatesEnabled(true);
    viewport()->update();
}

void CSchemaView::UpdateRootCaption()
{
    if (const HTREEITEM hRoot = GetRootItem())
        SetItemText(hRoot, RootCaption());
}

void CSchemaView::InsertFolders(HTREEITEM hRoot)
{
    // The view's copy of the filters starts empty, and the TRUE below makes each folder take its
    // filter from the application's map again.
    m_filters.clear();
    for (const FolderEntry& folder : kFolders)
        UpdateFolderFilterText(InsertTreeItem(this, QString::fromLatin1(folder.text), hRoot,
                                              folder.nKind, 1, -1, TVI_LAST),
                               TRUE);
}

int CSchemaView::GetItemKind(HTREEITEM hItem) const
{
    int nImage = -1;
    int nSelected = -1;
    if (!hItem || !GetItemImage(hItem, nImage, nSelected))
        return -1;
    return nImage;
}

// The kind is checked before the cast because other nodes carry -1 as item data, which would
// become a wild pointer.
CSchemaObjectInfo* CSchemaView::GetObjectInfo(HTREEITEM hItem) const
{
    if (!IsObjectKind(GetItemKind(hItem)))
        return nullptr;
    return reinterpret_cast<CSchemaObjectInfo*>(GetItemData(hItem));
}

CSchemaColumnInfo* CSchemaView::GetColumnInfo(HTREEITEM hItem) const
{
    if (!IsColumnLikeKind(GetItemKind(hItem)))
        return nullptr;
    return reinterpret_cast<CSchemaColumnInfo*>(GetItemData(hItem));
}

// Returns TRUE only if the node is open and loaded on return. A load handed to the worker
// therefore gives FALSE, because the node stays closed until its rows are in.
BOOL CSchemaView::ExpandItem(HTREEITEM hItem)
{
    QTreeWidgetItem* item = ItemFromHandle(hItem);
    if (!item)
        return FALSE;
    // Opening a closed node emits the signal that runs OnItemExpanded before setExpanded returns.
    // A node already open but not loaded would emit nothing, so the handler is called directly.
    if (!item->isExpanded())
        item->setExpanded(true);
    else if (!GetItemState(hItem, TVIS_EXPANDEDONCE))
        OnItemExpanded(item);
    // A refused expansion closed the node again, or deleted it with its
    // parent's reload.
    item = ItemFromHandle(hItem);
    return item && item->isExpanded() && GetItemState(hItem, TVIS_EXPANDEDONCE);
}

void CSchemaView::OnItemExpanded(QTreeWidgetItem* item)
{
    const HTREEITEM hItem = HandleFromItem(item);
    // TVIS_EXPANDEDONCE marks a node as loaded. It is set only after success, so closing and
    // reopening a loaded node reads nothing, while a refused one is tried again.
    if (!hItem || GetItemState(hItem, TVIS_EXPANDEDONCE))
        return;
    if (OnItemExpanding(hItem) != 0)
    {
        // The node is looked up again by its handle, because it may have been deleted while the
        // load ran and the item pointer would then dangle.
        if (QTreeWidgetItem* still = ItemFromHandle(hItem))
            still->setExpanded(false);
        return;
    }
    SetItemState(hItem, TVIS_EXPANDEDONCE, TVIS_EXPANDEDONCE);
}

int CSchemaView::OnItemExpanding(HTREEITEM hItem)
{
    const int nKind = GetItemKind(hItem);
    if (nKind == kindRoot)
    {
        InsertFolders(hItem);
        return 0;
    }
    // Leaves and column-like nodes have nothing to load, so their expansion is simply allowed.
    if (!IsFolderKind(nKind) && !IsObjectKind(nKind))
        return 0;
    if (m_pHost && m_pHost->IsRunning())
    {
        // Loading would meet the running query on the connection; the node
        // stays unloaded so that a later expansion loads it.
        SetStatusText(QStringLiteral("Objects cannot be loaded while a query is executing."));
        return 1;
    }
    // Refresh, search and Expand All need the children when the call returns, so they take the
    // direct path below instead of the worker. They also do without this method's status texts and
    // redraw switching.
    const bool bQuiet = m_bRefreshing || m_bSearching || m_bExpandingAll;
    if (m_pNodeLoad)
    {
        // One load at a time: the worker holds the connection.
        SetStatusText(
            QStringLiteral("Please wait: \"%1\" is still loading.").arg(m_strLoadingNode));
        return 1;
    }
    // Every node that reads a rowset loads on a worker when the user opens
    // it; the provider's "not capable" leaf needs no read.
    const bool bReads = !(BaseSchemaKind(nKind) == kindProceduresFolder && m_pHost &&
                          !m_pHost->GetExplorerFacts().bStoredProcedures);
    if (!bQuiet && bReads && m_pHost && m_pHost->GetConnection())
    {
        QString refusal;
        if (!m_pHost->CheckResources(refusal))
        {
            AfxMessageBox(refusal, MB_ICONERROR);
            return 1;
        }
        SchemaLoadRequest request = FolderRequest(nKind);
        if (!IsFolderKind(nKind))
        {
            // Building an object's request can throw. The error is reported here because an
            // exception must not leave a handler called from a Qt signal.
            try
            {
                request = ObjectRequest(hItem);
            }
            catch (...)
            {
                ReportLoadError(std::current_exception());
                return 1;
            }
        }
        // The expansion waits for the rows; the node opens when whole.
        StartNodeLoad(hItem, request);
        return 1;
    }
    // The optional lets the wait cursor last to the end of the method, yet not be created at all
    // during a search.
    std::optional<CWaitCursor> wait;
    if (!m_bSearching)
        wait.emplace();
    if (!bQuiet)
    {
        SetStatusText(QStringLiteral("Please wait..."));
        setUpdatesEnabled(false);
    }
    // No mark is asked for, since OnItemExpanded sets it once this method returns 0.
    const int nLoaded = LoadChildren(hItem, nKind, FALSE);
    if (!bQuiet)
    {
        SetStatusText(QString());
        setUpdatesEnabled(true);
        viewport()->update();
        horizontalScrollBar()->setValue(0);
    }
    // The two conventions are opposite: LoadChildren returns non-zero for success, this handler
    // returns 0 to allow. A result of 1 thus becomes 0, and 0 becomes 1.
    return nLoaded ? 0 : 1;
}

int CSchemaView::LoadChildren(HTREEITEM hItem, int nKind, BOOL bMark)
{
    QString refusal;
    if (m_pHost && !m_pHost->CheckResources(refusal))
    {
        // Redraw may be off here, so it is switched on before the message box, or the tree would
        // stay unpainted behind it.
        EndBusyState();
        AfxMessageBox(refusal, MB_ICONERROR);
        return 0;
    }
    int nResult = 0;
    // The switch lists plain kinds only, so a sorted folder or table is first reduced to its base
    // kind.
    const int nBase = BaseSchemaKind(nKind);
    switch (nBase)
    {
    case kindTablesFolder:
    case kindViewsFolder:
    case kindSystemTablesFolder:
    case kindSynonymsFolder:
    case kindTempTablesFolder:
        nResult = LoadTableFolder(nBase, hItem);
        break;
    case kindProceduresFolder:
        nResult = LoadProcedureFolder(hItem);
        break;
    case kindTable:
    case kindView:
    case kindSystemTable:
    case kindSynonym:
    case kindTempTable:
        nResult = FillColumns(hItem);
        break;
    case kindProcedure:
        nResult = FillColumns(hItem);
        break;
    default:
        // A kind without loadable children, the root included, counts as a failure and is not
        // marked loaded.
        return 0;
    }
    // For callers that load without opening the node: without the mark, a later expansion would
    // load the same children a second time.
    if (nResult && bMark)
        SetItemState(hItem, TVIS_EXPANDEDONCE, TVIS_EXPANDEDONCE);
    return nResult;
}

// setUpdatesEnabled is a plain switch and keeps no count, so calling this when redraw is already
// on, or before a caller switches it on itself, does no harm.
void CSchemaView::EndBusyState()
{
    setUpdatesEnabled(true);
    viewport()->update();
}
