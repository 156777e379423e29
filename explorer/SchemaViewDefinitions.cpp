// Definition of a table, view or procedure: the statement that reads it is
// appended and run with the switches it needs for that one run (text
// results, a temporary separator, the definition column, the batch kind);
// OnRunDone, called by the window when the run has ended, puts back the
// results mode and the separator that the run borrowed. An Oracle table's
// definition reads the names of its indexes from the indexes rowset and adds
// one statement for each.
#include "explorer/SchemaView.h"

#include "common/ComHelpers.h"
#include "common/ErrorText.h"
#include "common/Identifiers.h"
#include "explorer/GeneratedSql.h"
#include "explorer/SchemaRowText.h"
#include "platform/ado/Ado.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WinApp.h"

#include <map>
#include <optional>
#include <vector>

BOOL CSchemaView::CanShowDefinition() const
{
    if (IsWindowBusy() || !m_pHost->GetConnection())
        return FALSE;
    const ExplorerFacts facts = m_pHost->GetExplorerFacts();
    const int nKind = GetItemKind(GetSelectedItem());
    if (IsTableLikeKind(nKind))
        return facts.bCanShowTableDefinition;
    if (IsViewKind(nKind))
        return facts.bCanShowViewDefinition;
    if (nKind == kindProcedure)
        return facts.bCanShowProcedureDefinition;
    return FALSE;
}

void CSchemaView::OnDefinition()
{
    if (!CanShowDefinition())
        return;
    const HTREEITEM hItem = GetSelectedItem();
    const int nKind = GetItemKind(hItem);
    const CSchemaObjectInfo* record = GetObjectInfo(hItem);
    if (!record)
        return;
    const GeneratedSqlFacts facts = GetGeneratedSqlFacts();
    GeneratedSql generated;
    if (IsTableLikeKind(nKind))
    {
        SetStatusText(QStringLiteral("Please wait..."));
        QStringList indexNames;
        if (facts.bOracle92)
        {
            try
            {
                // The read waits with the events going: the node's record
                // is taken first.
                const CSchemaObjectInfo table = *record;
                ReadIndexNames(table, indexNames);
                record = GetObjectInfo(hItem);
                if (!record)
                    return;
            }
            catch (const ReadGivenUp&)
            {
                // The window has said why, and is disconnected.
                SetStatusText(QString());
                return;
            }
            catch (...)
            {
                // Without its indexes the table's own statement still runs.
                indexNames.clear();
            }
        }
        generated = BuildTableDefinitionSql(facts, *record, indexNames);
        SetStatusText(QString());
    }
    else
        generated = BuildDefinitionSql(facts, *record, nKind == kindProcedure);
    if (!generated.strRefusal.isEmpty())
        AfxMessageBox(generated.strRefusal, MB_ICONERROR);
    if (generated.strSql.isEmpty())
        return;
    RunGenerated(generated, *record);
}

void CSchemaView::ReadIndexNames(const CSchemaObjectInfo& table, QStringList& indexNames)
{
    indexNames.clear();
    const ExplorerFacts facts = m_pHost->GetExplorerFacts();
    const QString name = facts.bDbmsMySql ? MySqlObjectName(table.m_strName, table.m_strCatalog,
                                                            facts.strCatalogSeparator)
                                          : table.m_strName;
    const auto textOrEmpty = [](const QString& text)
    { return text.isEmpty() ? _variant_t() : _variant_t(text); };
    std::vector<_variant_t> restrictions;
    const HRESULT hr =
        BuildRestrictionArray({textOrEmpty(table.m_strCatalog), textOrEmpty(table.m_strSchema),
                               _variant_t(), _variant_t(), _variant_t(name)},
                              restrictions);
    if (FAILED(hr))
        _com_raise_error(hr);
    // Byte order of the UTF-8 text, each name once; a row of another table
    // the provider let through is not this table's index.
    auto names = std::make_shared<std::map<QByteArray, QString>>();
    ReadConnection(
        [names, restrictions, name, catalog = table.m_strCatalog, schema = table.m_strSchema,
         connection = m_pHost->GetConnection()]
        {
            const ADODB::RecordsetPtr rowset =
                connection->OpenSchema(ADODB::adSchemaIndexes, restrictions);
            if (!rowset || rowset->BOF())
                return;
            for (; !rowset->EndOfFile(); rowset->MoveNext())
            {
                if (RowText(*rowset, "INDEX_CATALOG") != catalog ||
                    RowText(*rowset, "INDEX_SCHEMA") != schema ||
                    RowText(*rowset, "TABLE_NAME") != name)
                    continue;
                const std::optional<_variant_t> index = RowValue(*rowset, "INDEX_NAME");
                const QString text = index ? VariantToText(*index) : QString();
                names->emplace(text.toUtf8(), text);
            }
        });
    for (const auto& [key, text] : *names)
        indexNames.append(text);
}

void CSchemaView::RunGenerated(const GeneratedSql& generated, const CSchemaObjectInfo& record)
{
    if (generated.bResultsInText && !m_pHost->IsResultsInText())
    {
        m_pHost->SetResultsInText(true);
        m_bRestoreGridMode = 1;
    }
    if (generated.bTempSeparator && m_pHost->GetExplorerFacts().strBatchSeparator.isEmpty())
    {
        m_pHost->SetBatchSeparator(QStringLiteral("GO"));
        m_bTempSeparator = 1;
    }
    if (!generated.strDefinitionColumn.isEmpty())
        m_pHost->SetDefinitionColumn(generated.strDefinitionColumn);
    if (generated.bProcedureRowsetDefinition || generated.bAdoxDefinition)
        m_pHost->PrepareDefinitionRun(record, generated.bProcedureRowsetDefinition,
                                      generated.bAdoxDefinition);
    QString sql = generated.strSql;
    AppendAndRun(sql);
}

void CSchemaView::OnRunDone()
{
    if (!m_pHost)
        return;
    if (m_bRestoreGridMode)
        m_pHost->SetResultsInText(false);
    if (m_bRestoreTextMode)
        m_pHost->SetResultsInText(true);
    m_bRestoreGridMode = 0;
    m_bRestoreTextMode = 0;
    if (m_bTempSeparator)
        m_pHost->SetBatchSeparator(QString());
    m_bTempSeparator = 0;
}
