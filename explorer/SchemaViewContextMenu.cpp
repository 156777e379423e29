// The explorer's context menu: one popup per group of node kinds, with the
// items of that group in a fixed order. The popup's items are its own
// actions, enabled by the rules below as the popup opens; no update handler
// changes them while it is up. Picking one sends its command to the view as
// a window command, so the view's own update handler is the last word on
// whether it runs.
//
// Opened from the keyboard the popup appears at the centre of the selected
// node's text; either way the node is scrolled into view first.
#include "explorer/SchemaView.h"

#include "explorer/SchemaViewProperties.h"
#include "platform/ui/CommandIds.h"
#include "platform/ui/Commands.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>

#include <initializer_list>
#include <vector>

namespace
{
// An item of a popup: a command, a separator (no id, no text) or a submenu
// (no id, a text and its items).
struct PopupItem
{
    // BuildContextMenu tests the text before this id, so an entry with an id but no text would
    // still come out as a separator.
    UINT nID = 0;
    // Not owned: the entries point at string literals, which outlive every popup. It is read as
    // Latin-1, and "&" marks the letter that picks the item from the keyboard.
    const char* text = nullptr;
    // Read only when the entry has a text and its id is 0; items given to an entry that has an id
    // would be dropped without notice.
    std::vector<PopupItem> items;
};

// Copied into each item list that needs a line; the defaults of PopupItem (id 0, null text) are
// what make it a separator.
const PopupItem kSeparator{};

// What each command of the popups does, for the status bar while its item
// is highlighted; the shared commands say it in the program's own words.
QString PromptOf(UINT nID)
{
    struct Prompt
    {
        UINT nID;
        const char* text;
    };
    // One row per command id. A command added to a popup needs a row here as well, since nothing
    // ties the two lists together.
    static const Prompt kPrompts[] = {
        {ID_EXPLORER_EXPAND_ALL, "Expand every node of the tree"},
        {ID_EXPLORER_COLLAPSE_ALL, "Collapse every node of the tree"},
        {ID_EXPLORER_REFRESH, "Read the selected node's contents from the database again"},
        {ID_EXPLORER_CONNECTION_STRING, "Display the connection string"},
        {ID_EXPLORER_PROPERTIES, "Display the properties of the selected object"},
        {ID_EXPLORER_FILTER_SETTINGS, "Show only the objects whose names match a filter"},
        {ID_EXPLORER_REMOVE_FILTER, "Show every object of the folder again"},
        {ID_EXPLORER_SORT_ASCENDING, "Sort the folder's objects in ascending order"},
        {ID_EXPLORER_SORT_DESCENDING, "Sort the folder's objects in descending order"},
        {ID_EXPLORER_RESTORE_FOLDER_ORDER, "Restore the folder's original order"},
        {ID_EXPLORER_SORT_TABLE_COLUMNS_ASCENDING, "Sort the columns in ascending order"},
        {ID_EXPLORER_SORT_TABLE_COLUMNS_DESCENDING, "Sort the columns in descending order"},
        {ID_EXPLORER_RESTORE_TABLE_COLUMN_ORDER, "Restore the columns' original order"},
        {ID_EXPLORER_SORT_VIEW_COLUMNS_ASCENDING, "Sort the columns in ascending order"},
        {ID_EXPLORER_SORT_VIEW_COLUMNS_DESCENDING, "Sort the columns in descending order"},
        {ID_EXPLORER_RESTORE_VIEW_COLUMN_ORDER, "Restore the columns' original order"},
        {ID_EXPLORER_SELECT_TOP_ROWS, "Write a statement that returns the top rows"},
        {ID_EXPLORER_SELECT_ALL_ROWS, "Write a statement that returns all rows"},
        {ID_EXPLORER_OPEN_TOP_ROWS, "Return the top rows of the selected object"},
        {ID_EXPLORER_OPEN_ALL_ROWS, "Return all rows of the selected object"},
        {ID_EXPLORER_VIEW_DEFINITION, "Write the definition of the selected object"},
        {ID_EXPLORER_TABLE_DEFINITION, "Write the definition of the selected table"},
        {ID_EXPLORER_SAVE_EXPORT, "Save the selected object's rows in delimited text files"},
        {ID_EXPLORER_SAVE_HTML, "Save the selected object's rows in HTML files"},
        {ID_EXPLORER_SAVE_XML, "Save the selected object's rows in XML files"},
        {ID_EXPLORER_SAVE_ADTG,
         "Save the selected object's rows in Advanced Data Tablegram (ADTG) files"},
        {ID_EXPLORER_DEPENDENCIES, "Display the objects the selected object depends on"},
        {ID_EXPLORER_RELATIONSHIPS, "Display the relationships of the selected table"},
        {ID_EXPLORER_INDEXES, "Display the indexes of the selected table"},
        {ID_EXPLORER_CONSTRAINTS, "Display the constraints of the selected table"},
        {ID_EXPLORER_TABLE_PERMISSIONS, "Display the permissions on the selected table"},
        {ID_EXPLORER_COLUMN_PERMISSIONS, "Display the permissions on the selected column"},
        {ID_EDIT_FIND, "Find text in the tree"},
        {ID_EDIT_COPY, "Copy the selected node's name to the clipboard"},
    };
    // A linear search that stops at the first match; it runs once for each command item while a
    // popup is built.
    for (const Prompt& prompt : kPrompts)
        if (prompt.nID == nID)
            return QString::fromLatin1(prompt.text);
    // An id without a row gives an empty status tip; the item still appears and still sends its
    // command.
    return QString();
}

// The id 0 set here, together with a text, is what makes BuildContextMenu open a nested menu and
// fill it from these items.
PopupItem Submenu(const char* text, std::vector<PopupItem> items)
{
    return PopupItem{0, text, std::move(items)};
}

// Items that more than one popup shows are defined once, so their id and text agree wherever they
// appear.
const PopupItem kFind{ID_EDIT_FIND, "&Find...", {}};
const PopupItem kCopy{ID_EDIT_COPY, "&Copy", {}};
const PopupItem kRefresh{ID_EXPLORER_REFRESH, "Refres&h", {}};
const PopupItem kDependencies{ID_EXPLORER_DEPENDENCIES, "Dependencie&s", {}};
const PopupItem kProperties{ID_EXPLORER_PROPERTIES, "&Properties", {}};
const PopupItem kIndexes{ID_EXPLORER_INDEXES, "&Indexes", {}};
const PopupItem kTablePermissions{ID_EXPLORER_TABLE_PERMISSIONS, "Per&missions", {}};

// The Select submenu of a column shows the same two texts under other ids, so a rule that greys
// "Return All Rows" everywhere has to name both ids.
PopupItem OpenMenu()
{
    return Submenu("&Open", {{ID_EXPLORER_OPEN_TOP_ROWS, "Return &Top...", {}},
                             {ID_EXPLORER_OPEN_ALL_ROWS, "Return &All Rows", {}}});
}

PopupItem SaveAsMenu()
{
    // GreyContextMenu lists these ids in two places, for no selected column and for a busy or
    // closed window. A further file format has to be added to both lists, or it would stay enabled
    // there.
    return Submenu("Save &As", {{ID_EXPLORER_SAVE_EXPORT, "&Export Files...", {}},
                                {ID_EXPLORER_SAVE_HTML, "&HTML Files...", {}},
                                {ID_EXPLORER_SAVE_XML, "&XML Files...", {}},
                                {ID_EXPLORER_SAVE_ADTG, "&ADTG Files...", {}}});
}

// The popup of a kind and its name.
struct Popup
{
    // Becomes the title of the QMenu; no rule in this code looks at it, since the greying goes by
    // node kind and command id.
    const char* name;
    // In display order, from top to bottom; separators count as entries of their own.
    std::vector<PopupItem> items;
};

// The tree's root: expand, collapse, find, refresh and the connection string.
Popup RootPopup()
{
    return {"Root",
            {{ID_EXPLORER_EXPAND_ALL, "&Expand All", {}},
             {ID_EXPLORER_COLLAPSE_ALL, "C&ollapse All", {}},
             kSeparator,
             kFind,
             kSeparator,
             kRefresh,
             kSeparator,
             {ID_EXPLORER_CONNECTION_STRING, "&Connection String", {}},
             kSeparator,
             kProperties}};
}

// A folder of schema objects: its filter, find and order.
Popup FolderPopup(int nKind)
{
    // A sorted folder has a kind of its own, so the name is chosen by the base kind; a tables
    // folder keeps its popup name whichever way it is sorted.
    const int nBase = BaseSchemaKind(nKind);
    const bool bFirstThree =
        nBase == kindTablesFolder || nBase == kindViewsFolder || nBase == kindProceduresFolder;
    // Only the name differs between the two groups of folders. The items are the same for all, and
    // the filter and greying rules adapt them afterwards.
    return {bFirstThree ? "Tables_Views_Procs" : "Sys_Aliases_Syn_Temp_Tables",
            {Submenu("F&ilter", {{ID_EXPLORER_FILTER_SETTINGS, "Sett&ings...", {}},
                                 {ID_EXPLORER_REMOVE_FILTER, "&Remove", {}}}),
             kSeparator,
             kFind,
             kSeparator,
             {ID_EXPLORER_SORT_ASCENDING, "Sor&t Ascending", {}},
             {ID_EXPLORER_SORT_DESCENDING, "Sort D&escending", {}},
             {ID_EXPLORER_RESTORE_FOLDER_ORDER, "Restore Ori&ginal Order", {}},
             kSeparator,
             kRefresh,
             kSeparator,
             kProperties}};
}

// A table or an object like one: open, definition, columns' order, save, its relations.
Popup TablePopup()
{
    // The definition and column order items read like those of the view popup but carry table ids,
    // so the greying rules have to name the table and view ids separately.
    return {"Table",
            {OpenMenu(),
             kSeparator,
             {ID_EXPLORER_TABLE_DEFINITION, "&Definition", {}},
             kDependencies,
             kSeparator,
             kCopy,
             kSeparator,
             kFind,
             kSeparator,
             {ID_EXPLORER_SORT_TABLE_COLUMNS_ASCENDING, "Sor&t Columns Ascending", {}},
             {ID_EXPLORER_SORT_TABLE_COLUMNS_DESCENDING, "Sort Columns D&escending", {}},
             {ID_EXPLORER_RESTORE_TABLE_COLUMN_ORDER, "Restore Ori&ginal Order", {}},
             kSeparator,
             SaveAsMenu(),
             kSeparator,
             {ID_EXPLORER_RELATIONSHIPS, "&Relationships", {}},
             kIndexes,
             {ID_EXPLORER_CONSTRAINTS, "Co&nstraints", {}},
             kTablePermissions,
             kSeparator,
             kProperties}};
}

// A column of a table or a view: select, copy, save, permissions.
Popup TableColumnPopup()
{
    // With several columns selected the Select commands cover them all, while Dependencies and
    // Find need exactly one; GreyContextMenu settles that from the selection count.
    return {"Table_View_Column",
            {Submenu("Selec&t", {{ID_EXPLORER_SELECT_TOP_ROWS, "Return &Top...", {}},
                                 {ID_EXPLORER_SELECT_ALL_ROWS, "Return &All Rows", {}}}),
             kSeparator,
             kDependencies,
             kSeparator,
             kCopy,
             kSeparator,
             kFind,
             kSeparator,
             SaveAsMenu(),
             kSeparator,
             {ID_EXPLORER_COLUMN_PERMISSIONS, "Per&missions", {}},
             kSeparator,
             kProperties}};
}

// A view: open, definition, columns' order, save, indexes, permissions.
Popup ViewPopup()
{
    // The definition command here is shared with the procedure popup. GreyContextMenu tells the
    // two apart by the node's kind, because each depends on a different fact of the connection.
    return {"View",
            {OpenMenu(),
             kSeparator,
             {ID_EXPLORER_VIEW_DEFINITION, "&Definition", {}},
             kDependencies,
             kSeparator,
             kCopy,
             kSeparator,
             kFind,
             kSeparator,
             {ID_EXPLORER_SORT_VIEW_COLUMNS_ASCENDING, "Sor&t Columns Ascending", {}},
             {ID_EXPLORER_SORT_VIEW_COLUMNS_DESCENDING, "Sort Columns D&escending", {}},
             {ID_EXPLORER_RESTORE_VIEW_COLUMN_ORDER, "Restore Ori&ginal Order", {}},
             kSeparator,
             SaveAsMenu(),
             kSeparator,
             kIndexes,
             kTablePermissions,
             kSeparator,
             kProperties}};
}

// A procedure: its definition and dependencies.
Popup ProcedurePopup()
{
    return {"Procedure",
            {{ID_EXPLORER_VIEW_DEFINITION, "&Definition", {}},
             kDependencies,
             kSeparator,
             kCopy,
             kSeparator,
             kFind,
             kSeparator,
             kProperties}};
}

// The tests run from top to bottom and the first match wins.
Popup PopupFor(int nKind)
{
    if (IsNoDataKind(nKind))
        return {"<No Data>", {kFind}};
    if (nKind == kindRoot)
        return RootPopup();
    if (IsFolderKind(nKind))
        return FolderPopup(nKind);
    if (IsTableLikeKind(nKind))
        return TablePopup();
    if (IsTableColumnKind(nKind))
        return TableColumnPopup();
    if (nKind == kindProcedureColumn)
        return {"Procedure Column", {kCopy, kSeparator, kFind, kSeparator, kProperties}};
    if (IsViewKind(nKind))
        return ViewPopup();
    // The fallback: a kind that no test above recognises gets the procedure's popup, so a new node
    // kind needs its own test before this line.
    return ProcedurePopup();
}

// Handed to GreyIf as a plain function pointer. An id not listed, zero included, gives false, so
// an entry without a command keeps its state.
bool IsPropertySheetItem(UINT nID)
{
    switch (nID)
    {
    case ID_EXPLORER_PROPERTIES:
    case ID_EXPLORER_CONNECTION_STRING:
    case ID_EXPLORER_RELATIONSHIPS:
    case ID_EXPLORER_INDEXES:
    case ID_EXPLORER_CONSTRAINTS:
    case ID_EXPLORER_TABLE_PERMISSIONS:
    case ID_EXPLORER_COLUMN_PERMISSIONS:
        return true;
    default:
        return false;
    }
}

// Greys every item of the popup and its submenus that carries one of ids.
void Grey(QMenu* pPopup, std::initializer_list<UINT> ids)
{
    // This only disables and never enables, so the rules that call it add up and may run in any
    // order. An id the popup lacks is passed over, which lets callers list ids without knowing
    // which popup is open.
    for (QAction* action : pPopup->actions())
    {
        // An action that opens a submenu is not greyed itself; the user can still open it and see
        // its items greyed.
        if (QMenu* sub = action->menu())
            Grey(sub, ids);
        else if (const UINT nID = CCommandManager::GetCommandId(action))
        {
            // The search goes on after a match, which does no harm: disabling an action twice
            // changes nothing.
            for (const UINT nGreyed : ids)
                if (nID == nGreyed)
                    action->setEnabled(false);
        }
    }
}

// Greys every item of the popup and its submenus whose command the test picks.
void GreyIf(QMenu* pPopup, bool (*test)(UINT))
{
    // Walks submenus the same way as Grey, but passes every other entry to the test, separators
    // too, so the test must cope with an id that belongs to no command.
    for (QAction* action : pPopup->actions())
    {
        if (QMenu* sub = action->menu())
            GreyIf(sub, test);
        else if (test(CCommandManager::GetCommandId(action)))
            action->setEnabled(false);
    }
}

bool IsKindIn(int nKind, std::initializer_list<int> kinds)
{
    for (const int n : kinds)
        if (n == nKind)
            return true;
    return false;
}
} // namespace

// The caller takes over the returned menu and must delete it, as contextMenuEvent does through a
// unique_ptr; until then the view is its parent.
QMenu* CSchemaView::GetContextMenu()
{
    const HTREEITEM hItem = GetSelectedItem();
    const int nKind = GetItemKind(hItem);
    // A negative kind means there is no node to make a menu for, and the null pointer tells the
    // caller to show nothing.
    if (nKind < 0)
        return nullptr;
    // The menu is filled first because the two steps after it find their items by the command ids
    // stored on the actions.
    QMenu* pPopup = BuildContextMenu(nKind);
    UpdateFilterMenu(pPopup, nKind);
    GreyContextMenu(pPopup, nKind);
    // Appended after the greying, so the rules for the node's commands do not touch the entries
    // the host adds.
    if (m_pHost)
        m_pHost->AppendOpenConnectionsMenu(pPopup);
    return pPopup;
}

QMenu* CSchemaView::BuildContextMenu(int nKind)
{
    const Popup popup = PopupFor(nKind);
    auto* pPopup = new QMenu(this);
    pPopup->setTitle(QString::fromLatin1(popup.name));
    // A std::function, because the lambda has to call itself for submenus. It holds itself by
    // reference, so it may run only while this method does; the handlers connected below do not
    // capture it.
    const std::function<void(QMenu*, const std::vector<PopupItem>&)> fill =
        [this, &fill](QMenu* pMenu, const std::vector<PopupItem>& items)
    {
        for (const PopupItem& item : items)
        {
            // The order of the tests matters: separators and submenus both have id 0, and only the
            // text tells them apart.
            if (!item.text)
                pMenu->addSeparator();
            else if (item.nID == 0)
                fill(pMenu->addMenu(QString::fromLatin1(item.text)), item.items);
            else
            {
                QAction* action = pMenu->addAction(QString::fromLatin1(item.text));
                // Stored on the action so that Grey and GreyIf can find the item again by its
                // command.
                CCommandManager::SetCommandId(action, item.nID);
                action->setStatusTip(PromptOf(item.nID));
                // The id is captured by value because item refers into the local popup
                // description, which is gone by the time the user picks something.
                connect(action, &QAction::triggered, this,
                        [this, nID = item.nID] { SendMessage(WM_COMMAND, nID); });
            }
        }
    };
    fill(pPopup, popup.items);
    CCommandManager::ForwardPrompts(pPopup, this);
    return pPopup;
}

void CSchemaView::UpdateFilterMenu(QMenu* pPopup, int nKind)
{
    // The host is tested first, so a null host ends the expression before it is used. The folder
    // of procedures also needs stored procedure support, and the base kind applies that to its
    // sorted forms as well.
    const bool bUsable = m_pHost && m_pHost->IsWindowConnected() && !m_pHost->IsRunning() &&
                         (BaseSchemaKind(nKind) != kindProceduresFolder ||
                          m_pHost->GetExplorerFacts().bStoredProcedures);
    if (!bUsable)
    {
        // This runs for every kind of node, not just folders: on the root, for example, it greys
        // Refresh, and the ids that popup lacks are skipped.
        Grey(pPopup,
             {ID_EXPLORER_FILTER_SETTINGS, ID_EXPLORER_REMOVE_FILTER, ID_EXPLORER_SORT_ASCENDING,
              ID_EXPLORER_SORT_DESCENDING, ID_EXPLORER_RESTORE_FOLDER_ORDER, ID_EXPLORER_REFRESH});
        // Remove is already grey here, so the filter need not be looked up.
        return;
    }
    // Both stay empty for a node that is no folder; the test below then asks to grey a Remove item
    // that such a popup does not contain.
    QString name;
    QString schema;
    if (IsFolderKind(nKind))
        GetFolderFilter(nKind, name, schema);
    // Remove stays enabled when either part of the filter has text, so a filter on the schema
    // alone can be removed too.
    if (ObjectFilterText(name).isEmpty() && ObjectFilterText(schema).isEmpty())
        Grey(pPopup, {ID_EXPLORER_REMOVE_FILTER});
}

void CSchemaView::GreyContextMenu(QMenu* pPopup, int nKind)
{
    // Without a host there are no facts to go by; UpdateFilterMenu has greyed the filter, order
    // and refresh items by then.
    if (!m_pHost)
        return;
    const ExplorerFacts facts = m_pHost->GetExplorerFacts();
    const HTREEITEM hItem = GetSelectedItem();
    // One test covers every command that IsPropertySheetItem lists, wherever it stands in the
    // popup.
    if (!CanShowSchemaProperties(*this))
        GreyIf(pPopup, IsPropertySheetItem);
    if (IsTableLikeKind(nKind) && !facts.bCanShowTableDefinition)
        Grey(pPopup, {ID_EXPLORER_TABLE_DEFINITION});
    if (IsObjectKind(nKind) && !facts.bCanShowDependencies)
    {
        // DB2 has a dependency script for every object but procedures,
        // Informix one for views.
        const bool bKept = (facts.bDbmsDb2 && nKind != kindProcedure) ||
                           (facts.bDbmsInformix && IsViewKind(nKind));
        // Keeping the item here settles only this rule: a query, a Find in Files or a closed
        // connection still greys it further down. For example, a DB2 table keeps it and a DB2
        // procedure does not; an Informix view keeps it and an Informix table does not.
        if (!bKept)
            Grey(pPopup, {ID_EXPLORER_DEPENDENCIES});
    }
    // This and the next rule grey the same command id; the kind decides which of the two facts
    // counts.
    if (IsViewKind(nKind) && !facts.bCanShowViewDefinition)
        Grey(pPopup, {ID_EXPLORER_VIEW_DEFINITION});
    if (nKind == kindProcedure && !facts.bCanShowProcedureDefinition)
        Grey(pPopup, {ID_EXPLORER_VIEW_DEFINITION});
    if (IsTableColumnKind(nKind))
    {
        // Columns go by a fact of their own, separate from the one used for whole objects.
        if (!facts.bCanShowDependenciesEx)
            Grey(pPopup, {ID_EXPLORER_DEPENDENCIES});
        const int nSelected = GetSelectedCount();
        // With two columns selected, Dependencies and Find go grey while Select, Copy and Save
        // stay; SelectedColumnTexts then gathers both names for the statement.
        if (nSelected != 1)
            Grey(pPopup, {ID_EXPLORER_DEPENDENCIES, ID_EDIT_FIND});
        // With no column selected both this rule and the one above apply, so the commands that
        // work on a selection go grey as well.
        if (nSelected == 0)
            Grey(pPopup, {ID_EXPLORER_SELECT_TOP_ROWS, ID_EXPLORER_SELECT_ALL_ROWS, ID_EDIT_COPY,
                          ID_EXPLORER_SAVE_EXPORT, ID_EXPLORER_SAVE_HTML, ID_EXPLORER_SAVE_XML,
                          ID_EXPLORER_SAVE_ADTG});
    }
    const bool bOpen = m_pHost->IsWindowConnected();
    const bool bRunning = m_pHost->IsRunning();
    if (!bOpen || bRunning || m_pHost->IsFindInFilesRunning())
    {
        // Only a running query greys these. During a Find in Files a node can still be loaded,
        // which is the same distinction OnDblClk makes before it toggles a node.
        if (bRunning)
            Grey(pPopup, {ID_EXPLORER_EXPAND_ALL, ID_EDIT_FIND, ID_EXPLORER_REFRESH});
        // These go grey in all three states: closed, running a query or searching files. For the
        // row statements BuildSelectSql asks IsWindowBusy again, so the greying is not the only
        // guard against a busy window.
        Grey(pPopup,
             {ID_EXPLORER_OPEN_TOP_ROWS, ID_EXPLORER_OPEN_ALL_ROWS, ID_EXPLORER_SELECT_TOP_ROWS,
              ID_EXPLORER_SELECT_ALL_ROWS, ID_EXPLORER_TABLE_DEFINITION,
              ID_EXPLORER_VIEW_DEFINITION, ID_EXPLORER_DEPENDENCIES, ID_EXPLORER_SAVE_EXPORT,
              ID_EXPLORER_SAVE_HTML, ID_EXPLORER_SAVE_XML, ID_EXPLORER_SAVE_ADTG});
        // The kinds left out have no order items in their popups. Columns of tables and views do
        // pass this test, but nothing named below is in their popup.
        if (bRunning && !IsNoDataKind(nKind) &&
            !IsKindIn(nKind, {kindRoot, kindProcedure, kindProcedureColumn}))
        {
            // Unlike the sort commands below, this goes grey during a query even when the folder
            // has been loaded.
            Grey(pPopup, {ID_EXPLORER_RESTORE_FOLDER_ORDER});
            // A node never opened would have to load, which waits for the
            // run: sorting it cannot start.
            if (IsKindIn(nKind,
                         {kindTablesFolder, kindTable, kindViewsFolder, kindView,
                          kindProceduresFolder, kindSystemTablesFolder, kindSystemTable,
                          kindSynonymsFolder, kindSynonym, kindTempTablesFolder, kindTempTable}) &&
                !GetItemState(hItem, TVIS_EXPANDEDONCE))
                Grey(pPopup, {ID_EXPLORER_SORT_TABLE_COLUMNS_ASCENDING,
                              ID_EXPLORER_SORT_TABLE_COLUMNS_DESCENDING,
                              ID_EXPLORER_SORT_VIEW_COLUMNS_ASCENDING,
                              ID_EXPLORER_SORT_VIEW_COLUMNS_DESCENDING,
                              ID_EXPLORER_RESTORE_VIEW_COLUMN_ORDER, ID_EXPLORER_SORT_ASCENDING,
                              ID_EXPLORER_SORT_DESCENDING});
        }
    }
    // A sort already in force, or an order never changed, has nothing to do.
    switch (nKind)
    {
    // A sorted node has a kind of its own, so the kind alone tells which order is in force. The
    // opposite direction and Restore are left as the earlier rules set them.
    case kindTableSortedAsc:
        Grey(pPopup, {ID_EXPLORER_SORT_TABLE_COLUMNS_ASCENDING});
        break;
    case kindTableSortedDesc:
        Grey(pPopup, {ID_EXPLORER_SORT_TABLE_COLUMNS_DESCENDING});
        break;
    case kindViewSortedAsc:
        Grey(pPopup, {ID_EXPLORER_SORT_VIEW_COLUMNS_ASCENDING});
        break;
    case kindViewSortedDesc:
        Grey(pPopup, {ID_EXPLORER_SORT_VIEW_COLUMNS_DESCENDING});
        break;
    // An unsorted view has no order to go back to; its sorted forms are handled by the cases
    // above.
    case kindView:
        Grey(pPopup, {ID_EXPLORER_RESTORE_VIEW_COLUMN_ORDER});
        break;
    default:
        // Table kinds with a sort have been taken by their own cases, so this one has nothing to
        // restore. For folders, a kind equal to its base is unsorted. The sorted folder kinds
        // alternate from kindTablesFolderSortedAsc: distance 0 or 2 is ascending, 1 or 3
        // descending. Reordering those constants would grey the wrong direction.
        if (IsTableLikeKind(nKind))
            Grey(pPopup, {ID_EXPLORER_RESTORE_TABLE_COLUMN_ORDER});
        else if (IsFolderKind(nKind) && nKind == BaseSchemaKind(nKind))
            Grey(pPopup, {ID_EXPLORER_RESTORE_FOLDER_ORDER});
        else if (IsFolderKind(nKind))
            Grey(pPopup,
                 {(nKind - kindTablesFolderSortedAsc) % 2 == 0 ? ID_EXPLORER_SORT_ASCENDING
                                                               : ID_EXPLORER_SORT_DESCENDING});
        break;
    }
}

void CSchemaView::contextMenuEvent(QContextMenuEvent* event)
{
    // A keyboard request has no useful pointer position, so it skips the client area test and gets
    // its place from the node's text further down.
    const bool bKeyboard = event->reason() == QContextMenuEvent::Keyboard;
    // A mouse menu reaches the view from its client area; anything else
    // belongs to the frame around it.
    if (!bKeyboard && !viewport()->rect().contains(event->pos()))
    {
        // An ignored event is passed on by Qt to the parent widget, which can show a menu of its
        // own.
        event->ignore();
        return;
    }
    event->accept();
    // The menu is for the selected node, whatever lies under the pointer. The event is already
    // accepted, so when nothing is selected no parent shows a menu instead.
    const HTREEITEM hItem = GetSelectedItem();
    if (!hItem)
        return;
    // The last argument asks for the rectangle of the text alone, not of the whole row.
    QRect text;
    GetItemRect(hItem, &text, true);
    // True for text that is only partly visible as well, since contains() wants the whole
    // rectangle inside.
    if (!viewport()->rect().contains(text))
    {
        EnsureVisible(hItem);
        // Scrolling moved the node, so the rectangle read before no longer holds.
        GetItemRect(hItem, &text, true);
    }
    // A mouse menu stays where the click was, even if the node has just been scrolled.
    QPoint where = event->globalPos();
    if (bKeyboard)
    {
        // Long text can run past the right edge even after scrolling, and its centre may then lie
        // outside the view. In a view 200 wide, text from 150 to 260 has its centre at 205; cut at
        // 199, the centre is 174 and the popup opens over the visible part.
        if (text.right() >= viewport()->width())
            text.setRight(viewport()->width() - 1);
        where = viewport()->mapToGlobal(text.center());
    }
    // The menu is deleted when this method returns, after exec() has closed it; otherwise each
    // opening would leave another child menu on the view until the view itself went.
    const std::unique_ptr<QMenu> pPopup(GetContextMenu());
    if (pPopup)
        pPopup->exec(where);
}
