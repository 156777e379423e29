// The object filter in the view: the folder's two stored halves live in the
// view's map (and in the application's, which the state file keeps between
// runs and every window of the same connection caption shares); a folder
// being loaded keeps only the objects that pass both, and a folder with a
// filter shows " (filtered)" behind its text.
#include "explorer/SchemaView.h"

#include "app/MainApp.h"
#include "explorer/ObjectFilter.h"

#include <algorithm>

namespace
{
const QString kFilteredSuffix = QStringLiteral(" (filtered)");
const QString kSuffixStart = QStringLiteral(" (");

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
    GetObjectFilterKeys(nFolderKind, m_pChildFrame, nameKey, schemaKey);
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
    GetObjectFilterKeys(nFolderKind, m_pChildFrame, nameKey, schemaKey);
    const QString name = FormatObjectFilterString(nameFilter);
    const QString schema = FormatObjectFilterString(schemaFilter);
    m_filters[nameKey] = name;
    m_filters[schemaKey] = schema;
    if (CMainApp* app = GetMainApp())
    {
        app->m_stateValues[nameKey] = name;
        app->m_stateValues[schemaKey] = schema;
    }
}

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
    GetObjectFilterKeys(nKind, m_pChildFrame, nameKey, schemaKey);
    QString name;
    QString schema;
    if (!bFromApplication)
    {
        name = ValueOf(m_filters, nameKey);
        schema = ValueOf(m_filters, schemaKey);
    }
    else if (const CMainApp* app = GetMainApp(); app && !app->m_stateValues.empty())
    {
        name = ValueOf(app->m_stateValues, nameKey);
        schema = ValueOf(app->m_stateValues, schemaKey);
        m_filters.emplace(nameKey, name);
        m_filters.emplace(schemaKey, schema);
    }
    const bool bFiltered = !ObjectFilterText(name).isEmpty() || !ObjectFilterText(schema).isEmpty();
    const QString text = GetItemText(hFolder);
    const qsizetype nSuffix = text.indexOf(kSuffixStart);
    if (bFiltered && nSuffix < 0)
        SetItemText(hFolder, text + kFilteredSuffix);
    else if (!bFiltered && nSuffix >= 0)
        SetItemText(hFolder, text.left(nSuffix));
}
