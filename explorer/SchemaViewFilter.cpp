// The object filter in the view: the folder's two stored halves live in the
// view's map (and in the application's, which the state file keeps between
// runs and every window of the same connection caption shares); a folder
// being loaded keeps only the objects that pass both, and a folder with a
// filter shows " (filtered)" behind its text.
#include "explorer/SchemaView.h"

#include "explorer/ObjectFilter.h"
#include "explorer/ObjectFilterSettingsDlg.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WaitCursor.h"

#include <algorithm>

namespace
{
// Reads, stores and applies a folder's object filter, a name half and a schema half kept as
// strings under keys built from the folder kind and the root caption. StoreObjectFilter writes
// both halves to the view's map and to the host's state values; FilterFolderRows parses them from
// the view's map when rows are loaded. ApplyFilter reloads the selected folder and renews its
// suffix. It is given no filter and works from the map, so a change has to be stored before it is
// called.
const QString kFilteredSuffix = QStringLiteral(" (filtered)");
const QString kSuffixStart = QStringLiteral(" (");

// A missing key gives the empty string, so a folder that never had a filter reads the same as one
// stored empty.
QString ValueOf(const std::map<QString, QString>& map, const QString& key)
{
    const auto found = map.find(key);
    return found == map.end() ? QString() : found->second;
}
} // namespace

void CSchemaView::GetFolderFilter(int nFolderKind, QString& nameFilter, QString& schemaFilter) const
{
    QString nameKey;
    QString schemaKey;
    GetObjectFilterKeys(nFolderKind, RootCaption(), nameKey, schemaKey);
    nameFilter = ValueOf(m_filters, nameKey);
    schemaFilter = ValueOf(m_filters, schemaKey);
}

void CSchemaView::ParseObjectFilter(int nFolderKind, ParsedObjectFilter& nameFilter,
                                    ParsedObjectFilter& schemaFilter) const
{
    QString name;
    QString schema;
    GetFolderFilter(nFolderKind, name, schema);
    nameFilter = ParseObjectFilterString(name);
    schemaFilter = ParseObjectFilterString(schema);
}

void CSchemaView::StoreObjectFilter(int nFolderKind, const ObjectFilterString& nameFilter,
                                    const ObjectFilterString& schemaFilter)
{
    QString nameKey;
    QString schemaKey;
    GetObjectFilterKeys(nFolderKind, RootCaption(), nameKey, schemaKey);
    const QString name = FormatObjectFilterString(nameFilter);
    const QString schema = FormatObjectFilterString(schemaFilter);
    m_filters[nameKey] = name;
    m_filters[schemaKey] = schema;
    if (m_pHost)
    {
        m_pHost->SetStateValue(nameKey, name);
        m_pHost->SetStateValue(schemaKey, schema);
    }
}

// With both halves empty the rows stay untouched. Otherwise erase_if keeps the order of the rows
// that pass, which AddFolderRows relies on because it inserts each row last. The filter has to run
// before the insertion, which moves the records out of the rows.
void CSchemaView::FilterFolderRows(int nFolderKind, std::vector<SchemaFolderRow>& rows) const
{
    ParsedObjectFilter nameFilter;
    ParsedObjectFilter schemaFilter;
    ParseObjectFilter(nFolderKind, nameFilter, schemaFilter);
    if (nameFilter.entries.empty() && schemaFilter.entries.empty())
        return;
    std::erase_if(rows,
                  [&](const SchemaFolderRow& row)
                  {
                      return !MatchesNameAndSchema(row.record.m_strName, row.record.m_strSchema,
                                                   nameFilter, schemaFilter);
                  });
}

void CSchemaView::UpdateFolderFilterText(HTREEITEM hFolder, BOOL bFromApplication)
{
    const int nKind = GetItemKind(hFolder);
    QString nameKey;
    QString schemaKey;
    GetObjectFilterKeys(nKind, RootCaption(), nameKey, schemaKey);
    QString name;
    QString schema;
    if (!bFromApplication)
    {
        name = ValueOf(m_filters, nameKey);
        schema = ValueOf(m_filters, schemaKey);
    }
    else if (m_pHost && m_pHost->HasStateValues())
    {
        name = m_pHost->GetStateValue(nameKey);
        schema = m_pHost->GetStateValue(schemaKey);
        // emplace only fills in a missing key; a filter the view already holds for this folder is
        // kept.
        m_filters.emplace(nameKey, name);
        m_filters.emplace(schemaKey, schema);
    }
    // Tests the filter text, not the raw string, because a half reset by OnRemoveFilter can still
    // carry its operator without a text to filter by.
    const bool bFiltered = !ObjectFilterText(name).isEmpty() || !ObjectFilterText(schema).isEmpty();
    const QString text = GetItemText(hFolder);
    // The first " (" is taken as the start of the suffix, so the plain folder text must not
    // contain one. "Tables (filtered)" has it at index 6, and left(6) gives back "Tables"; a
    // folder that already shows the suffix does not get a second one.
    const qsizetype nSuffix = text.indexOf(kSuffixStart);
    if (bFiltered && nSuffix < 0)
        SetItemText(hFolder, text + kFilteredSuffix);
    else if (!bFiltered && nSuffix >= 0)
        SetItemText(hFolder, text.left(nSuffix));
}

void CSchemaView::RegisterFilterCommands()
{
    ON_COMMAND(ID_EXPLORER_FILTER_SETTINGS, [this] { OnFilterSettings(); });
    ON_COMMAND(ID_EXPLORER_REMOVE_FILTER, [this] { OnRemoveFilter(); });
    for (const UINT nId : {ID_EXPLORER_FILTER_SETTINGS, ID_EXPLORER_SORT_ASCENDING,
                           ID_EXPLORER_SORT_DESCENDING, ID_EXPLORER_RESTORE_FOLDER_ORDER})
        ON_UPDATE_COMMAND_UI(nId, [this](CCmdUI* pCmdUI)
                             { pCmdUI->Enable(CanUseFolderCommands(GetSelectedItem())); });
    // Where folder commands are not allowed both strings stay empty, so the same text test also
    // disables the command.
    ON_UPDATE_COMMAND_UI(ID_EXPLORER_REMOVE_FILTER,
                         [this](CCmdUI* pCmdUI)
                         {
                             const HTREEITEM hItem = GetSelectedItem();
                             QString name;
                             QString schema;
                             if (CanUseFolderCommands(hItem))
                                 GetFolderFilter(GetItemKind(hItem), name, schema);
                             pCmdUI->Enable(!ObjectFilterText(name).isEmpty() ||
                                            !ObjectFilterText(schema).isEmpty());
                         });
}

BOOL CSchemaView::CanUseFolderCommands(HTREEITEM hItem) const
{
    const int nKind = GetItemKind(hItem);
    // The host pointer is tested before the calls through it. The window must be connected and
    // idle because applying a filter reads the folder again.
    if (!m_pHost || !IsFolderKind(nKind) || !m_pHost->IsWindowConnected() || m_pHost->IsRunning())
        return FALSE;
    return BaseSchemaKind(nKind) != kindProceduresFolder ||
           m_pHost->GetExplorerFacts().bStoredProcedures;
}

// A folder opened before is refreshed; one never opened is loaded, sorted and expanded here, so
// the filtered objects show at once. A failure is swallowed, so the status text is cleared after
// it too.
void CSchemaView::ApplyFilter()
{
    CWaitCursor wait;
    SetStatusText(QStringLiteral("Please wait..."));
    try
    {
        const HTREEITEM hItem = GetSelectedItem();
        const int nKind = GetItemKind(hItem);
        if (IsFolderKind(nKind))
        {
            if (GetItemState(hItem, TVIS_EXPANDEDONCE))
                // Reloads through the filter, sorts again and updates the text.
                RefreshItem();
            else if (LoadChildren(hItem, nKind, TRUE))
            {
                SortAgainAfterReload(hItem);
                if (!GetItemState(hItem, TVIS_EXPANDED))
                {
                    // Painting is held back during the expansion, and the viewport is updated once
                    // after it.
                    setUpdatesEnabled(false);
                    Expand(hItem, TVE_EXPAND);
                    setUpdatesEnabled(true);
                }
                viewport()->update();
            }
            UpdateFolderFilterText(hItem, FALSE);
        }
    }
    catch (...)
    {
    }
    SetStatusText(QString());
}

void CSchemaView::OnFilterSettings()
{
    CObjectFilterSettingsDlg dialog(this, m_pHost ? m_pHost->GetDialogParent() : nullptr);
    // Leaving the dialog without OK keeps the tree as it is, without a reload.
    if (dialog.DoModal() == IDOK)
        ApplyFilter();
}

void CSchemaView::OnRemoveFilter()
{
    const int nKind = GetItemKind(GetSelectedItem());
    if (!IsFolderKind(nKind))
        return;
    QString name;
    QString schema;
    // A half that was never stored comes back empty and gets operator 0 without being parsed.
    GetFolderFilter(nKind, name, schema);
    // Each half keeps its operator; texts and flags go.
    ObjectFilterString nameFilter{name.isEmpty() ? 0 : ReadObjectFilterString(name).nOperator,
                                  false, false, QString()};
    ObjectFilterString schemaFilter{schema.isEmpty() ? 0 : ReadObjectFilterString(schema).nOperator,
                                    false, false, QString()};
    StoreObjectFilter(nKind, nameFilter, schemaFilter);
    ApplyFilter();
}
