// The explorer's SQL commands: the statement for the selected node is built
// from the window's DBMS facts (GeneratedSql.h), appended to the editor as
// the new selection and run there, so the user sees and may rerun exactly
// what ran. Double click and Enter select all rows of a table, view or of
// the selected columns.
#include "explorer/SchemaView.h"

#include "explorer/GeneratedSql.h"
#include "platform/ado/Ado.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WinApp.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace
{
// A wait cursor for the life of a command.
class CWaitCursorScope
{
public:
    CWaitCursorScope() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CWaitCursorScope() { QGuiApplication::restoreOverrideCursor(); }
    CWaitCursorScope(const CWaitCursorScope&) = delete;
    CWaitCursorScope& operator=(const CWaitCursorScope&) = delete;
};
} // namespace

GeneratedSqlFacts CSchemaView::GetGeneratedSqlFacts() const
{
    GeneratedSqlFacts facts;
    if (m_pHost)
    {
        facts = m_pHost->GetExplorerFacts();
        if (facts.strSchemaSeparator.isEmpty())
            facts.strSchemaSeparator = QStringLiteral(".");
        if (facts.strCatalogSeparator.isEmpty())
            facts.strCatalogSeparator = QStringLiteral(".");
    }
    // The quotes the explorer copied when it was first shown.
    facts.strQuotePrefix = m_strQuotePrefix;
    facts.strQuoteSuffix = m_strQuoteSuffix;
    return facts;
}

BOOL CSchemaView::IsWindowBusy() const
{
    return !m_pHost || m_pHost->IsRunning() || m_pHost->IsFindInFilesRunning();
}

void CSchemaView::AppendSqlToEditor(QString& sql)
{
    if (!m_pHost || !m_pHost->HasEditor())
        return;
    // The blank lines in front keep the new statement apart from the text
    // already there; the selection leaves them out.
    int nPrefix = 0;
    if (m_pHost->GetEditorTextLength() > 0)
    {
        sql.prepend(QStringLiteral("\n\n"));
        nPrefix = 2;
    }
    const ExplorerFacts facts = m_pHost->GetExplorerFacts();
    if (facts.bDbmsVisualFoxPro || facts.bDbmsDb2 || facts.bDbmsMySql || facts.bDbmsPostgreSql ||
        facts.bDbmsInformix || facts.bDbmsInterBase || facts.bDbmsMimer || facts.bDbmsIngres)
        sql += QLatin1Char(';');
    if (!facts.strBatchSeparator.isEmpty())
        sql += QLatin1Char('\n') + facts.strBatchSeparator;
    m_pHost->AppendEditorText(sql, nPrefix);
}

void CSchemaView::AppendAndRun(QString& sql)
{
    AppendSqlToEditor(sql);
    if (m_pHost && m_pHost->CanRunQuery())
        m_pHost->RunQuery();
}

std::optional<QStringList> CSchemaView::ReadSelectColumns(HTREEITEM hItem, int nKind)
{
    QStringList columns;
    if (nKind >= kindTableSortedAsc && nKind <= kindViewSortedDesc)
    {
        // A sorted table's columns go in the order the user sees.
        for (HTREEITEM h = GetChildItem(hItem); h; h = GetNextSiblingItem(h))
        {
            if (const CSchemaColumnInfo* column = GetColumnInfo(h))
                columns.append(column->m_strName);
        }
        return columns;
    }
    try
    {
        for (const SchemaColumnRow& row : ReadColumnRowsOfConnection(ObjectRequest(hItem)))
            columns.append(row.record.m_strName);
    }
    catch (const ReadGivenUp&)
    {
        // The window has said why, and is disconnected: nothing is written.
        return std::nullopt;
    }
    catch (...)
    {
        // An unreadable column list selects "*" instead.
        columns.clear();
    }
    return columns;
}

QStringList CSchemaView::SelectedColumnTexts(HTREEITEM hItem) const
{
    QStringList columns;
    if (GetSelectedCount() < 2)
    {
        columns.append(GetItemText(hItem));
        return columns;
    }
    for (HTREEITEM h = GetChildItem(GetParentItem(hItem)); h; h = GetNextSiblingItem(h))
    {
        if (GetItemState(h, TVIS_SELECTED))
            columns.append(GetItemText(h));
    }
    return columns;
}

QString CSchemaView::BuildSelectSql(int nRows, QString* pObjectText)
{
    if (IsWindowBusy())
        return QString();
    const CWaitCursorScope wait;
    const HTREEITEM hItem = GetSelectedItem();
    const int nKind = GetItemKind(hItem);
    const GeneratedSqlFacts facts = GetGeneratedSqlFacts();
    GeneratedSql generated;
    if (IsTableLikeKind(nKind) || IsViewKind(nKind))
    {
        const CSchemaObjectInfo* table = GetObjectInfo(hItem);
        if (!table)
            return QString();
        const std::optional<QStringList> columns =
            m_bIncludeColNames ? ReadSelectColumns(hItem, nKind) : QStringList();
        if (!columns)
            return QString();
        generated = BuildTableSelectSql(facts, *table, m_bIncludeColNames != 0, *columns, nRows);
    }
    else if (IsTableColumnKind(nKind))
    {
        const HTREEITEM hParent = GetParentItem(hItem);
        const CSchemaObjectInfo* table = GetObjectInfo(hParent);
        if (!table)
            return QString();
        generated = BuildColumnSelectSql(facts, *table, SelectedColumnTexts(hItem), nRows);
    }
    if (!generated.strRefusal.isEmpty())
    {
        AfxMessageBox(generated.strRefusal, MB_ICONERROR);
        return QString();
    }
    if (generated.bTempSeparator && facts.strBatchSeparator.isEmpty())
    {
        // The SET ROWCOUNT lines stand in batches of their own: the window
        // splits at "GO" until this statement's run has ended.
        m_pHost->SetBatchSeparator(QStringLiteral("GO"));
        m_bTempSeparator = 1;
    }
    if (pObjectText)
        *pObjectText = generated.strObjectText;
    return generated.strSql;
}

void CSchemaView::SelectRows(int nRows)
{
    if (IsWindowBusy())
        return;
    QString sql = BuildSelectSql(nRows, nullptr);
    if (sql.isEmpty())
        return;
    if (m_pHost->IsResultsInText())
    {
        // Rows read best in a grid; the completion routine brings text mode
        // back after this run.
        m_pHost->SetResultsInText(false);
        m_bRestoreTextMode = 1;
    }
    AppendAndRun(sql);
}

void CSchemaView::OnDblClk(HTREEITEM hItem)
{
    if (!hItem)
        hItem = GetSelectedItem();
    if (!hItem)
        return;
    const CWaitCursorScope wait;
    const int nKind = GetItemKind(hItem);
    // No statement starts while the window runs a query or a Find in Files;
    // a node opens or closes unless a query runs, since only a query holds
    // the connection a load would need.
    if (IsTableLikeKind(nKind) || IsViewKind(nKind) || IsTableColumnKind(nKind))
        SelectRows(-1);
    else if (nKind == kindProcedure)
        OnDefinition();
    else if (m_pHost && !m_pHost->IsRunning())
        Expand(hItem, TVE_TOGGLE);
}

void CSchemaView::mouseDoubleClickEvent(QMouseEvent* event)
{
    unsigned hitFlags = 0;
    const HTREEITEM hItem = HitTest(event->position().toPoint(), &hitFlags);
    // The button's press has opened or closed the node already; with
    // whole-row selection the rest of the row counts as the node.
    const unsigned nOnNode = (GetStyle() & TVS_FULLROWSELECT) ? ~TVHT_ONITEMBUTTON : TVHT_ONITEM;
    if (!hItem || !(hitFlags & nOnNode))
    {
        COVTreeView::mouseDoubleClickEvent(event);
        return;
    }
    event->accept();
    OnDblClk(hItem);
}
