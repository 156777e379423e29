// Definition of a table, view or procedure: the statement that reads it is
// appended and run with the switches it needs for that one run (text
// results, a temporary separator, the definition column, the batch kind);
// OnRunDone, called by the window when the run has ended, puts back the
// results mode and the separator that the run borrowed.
#include "explorer/SchemaView.h"

#include "explorer/GeneratedSql.h"
#include "querywindow/ChildFrame.h"

#include <set>

BOOL CSchemaView::CanShowDefinition() const
{
    if (IsWindowBusy() || !m_pChildFrame->m_pConnection)
        return FALSE;
    const int nKind = GetItemKind(GetSelectedItem());
    if (IsTableLikeKind(nKind))
        return m_pChildFrame->m_bCanShowTableDefinition != 0;
    if (IsViewKind(nKind))
        return m_pChildFrame->m_bCanShowViewDefinition != 0;
    if (nKind == kindProcedure)
        return m_pChildFrame->m_bCanShowProcedureDefinition != 0;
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
    const GeneratedSql generated = IsTableLikeKind(nKind)
                                       ? BuildTableDefinitionSql(facts, *record, QStringList())
                                       : BuildDefinitionSql(facts, *record, nKind == kindProcedure);
    if (generated.strSql.isEmpty())
        return;
    RunGenerated(generated, *record);
}

void CSchemaView::RunGenerated(const GeneratedSql& generated, const CSchemaObjectInfo& record)
{
    CChildFrame* frame = m_pChildFrame;
    if (generated.bResultsInText && !frame->m_bResultsInText)
    {
        frame->m_bResultsInText = 1;
        m_bRestoreGridMode = 1;
    }
    if (generated.bTempSeparator && frame->m_strBatchSeparator.isEmpty())
    {
        frame->m_strBatchSeparator = QStringLiteral("GO");
        m_bTempSeparator = 1;
    }
    if (!generated.strDefinitionColumn.isEmpty())
        frame->m_strDefinitionColumn = generated.strDefinitionColumn;
    if (generated.bProcedureRowsetDefinition || generated.bAdoxDefinition)
        frame->m_batchParams.m_objectInfo = record;
    if (generated.bProcedureRowsetDefinition)
        frame->m_batchParams.m_nBatchKind = BatchKindDefinition;
    if (generated.bAdoxDefinition)
        frame->m_batchParams.m_bFileDbDefinition = 1;
    QString sql = generated.strSql;
    AppendAndRun(sql);
}

void CSchemaView::OnRunDone()
{
    if (!m_pChildFrame)
        return;
    if (m_bRestoreGridMode)
        m_pChildFrame->m_bResultsInText = 0;
    if (m_bRestoreTextMode)
        m_pChildFrame->m_bResultsInText = 1;
    m_bRestoreGridMode = 0;
    m_bRestoreTextMode = 0;
    if (m_bTempSeparator)
        m_pChildFrame->m_strBatchSeparator.clear();
    m_bTempSeparator = 0;
}
