// The explorer's SQL commands: the statement for the selected node is built
// from the window's DBMS facts (GeneratedSql.h), appended to the editor as
// the new selection and run there, so the user sees and may rerun exactly
// what ran. Double click and Enter select all rows of a table, view or of
// the selected columns.
#include "explorer/SchemaView.h"

#include "editor/OrvaneDoc.h"
#include "editor/QryView.h"
#include "explorer/GeneratedSql.h"
#include "platform/ado/Ado.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WinApp.h"
#include "querywindow/ChildFrame.h"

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
    facts.strQuotePrefix = m_strQuotePrefix;
    facts.strQuoteSuffix = m_strQuoteSuffix;
    const CChildFrame* frame = m_pChildFrame;
    if (!frame)
        return facts;
    if (!frame->m_strSchemaSeparator.isEmpty())
        facts.strSchemaSeparator = frame->m_strSchemaSeparator;
    if (!frame->m_strCatalogSeparator.isEmpty())
        facts.strCatalogSeparator = frame->m_strCatalogSeparator;
    facts.strBatchSeparator = frame->m_strBatchSeparator;
    facts.strConnectionString = frame->m_strConnectionString;
    facts.bDbmsOracle = frame->m_bDbmsOracle != 0;
    facts.bOracle92 = frame->m_bOracle92 != 0;
    facts.bDbmsDb2 = frame->m_bDbmsDb2 != 0;
    facts.bFileDatabase = frame->m_bFileDatabase != 0;
    facts.bDbmsVisualFoxPro = frame->m_bDbmsVisualFoxPro != 0;
    facts.bSqlServer7 = frame->m_bSqlServer7 != 0;
    facts.bDbmsIngres = frame->m_bDbmsIngres != 0;
    facts.bDbmsPervasive = frame->m_bDbmsPervasive != 0;
    facts.bDbmsInformix = frame->m_bDbmsInformix != 0;
    facts.bDbmsMySql = frame->m_bDbmsMySql != 0;
    facts.bDbmsPostgreSql = frame->m_bDbmsPostgreSql != 0;
    facts.bDbmsSqlAnywhere = frame->m_bDbmsSqlAnywhere != 0;
    facts.bDbmsSybase = frame->m_bDbmsSybase != 0;
    facts.bDbmsText = frame->m_bDbmsText != 0;
    facts.bTSqlFamily = frame->m_bTSqlFamily != 0;
    facts.bStoredProcedures = frame->m_bStoredProcedures != 0;
    facts.bMultipleResults = frame->m_bMultipleResults != 0;
    return facts;
}

BOOL CSchemaView::IsWindowBusy() const
{
    return !m_pChildFrame || m_pChildFrame->m_bRunning || m_pChildFrame->m_bFindInFilesMode;
}

void CSchemaView::AppendSqlToEditor(QString& sql)
{
    if (!m_pChildFrame || !m_pChildFrame->m_pQryView)
        return;
    CQryView* editor = m_pChildFrame->m_pQryView;
    CRichEditCtrl edit = editor->GetRichEditCtrl();
    // The blank lines in front keep the new statement apart from the text
    // already there; the selection leaves them out.
    int nPrefix = 0;
    if (edit.GetTextLength() > 0)
    {
        sql.prepend(QStringLiteral("\n\n"));
        nPrefix = 2;
    }
    if (m_pChildFrame->m_bDbmsVisualFoxPro || m_pChildFrame->m_bDbmsDb2 ||
        m_pChildFrame->m_bDbmsMySql || m_pChildFrame->m_bDbmsPostgreSql ||
        m_pChildFrame->m_bDbmsInformix || m_pChildFrame->m_bDbmsInterBase ||
        m_pChildFrame->m_bDbmsMimer || m_pChildFrame->m_bDbmsIngres)
        sql += QLatin1Char(';');
    if (!m_pChildFrame->m_strBatchSeparator.isEmpty())
        sql += QLatin1Char('\n') + m_pChildFrame->m_strBatchSeparator;

    const long nEnd = edit.GetTextLength();
    edit.SetSel(nEnd, nEnd);
    edit.ReplaceSel(sql, true);
    if (COrvaneDoc* doc = editor->GetDocument())
        doc->SetModifiedFlag(TRUE);
    const long nNewEnd = edit.GetTextLength();
    edit.SetSel(nNewEnd - sql.size() + nPrefix, nNewEnd);
}

void CSchemaView::AppendAndRun(QString& sql)
{
    AppendSqlToEditor(sql);
    if (m_pChildFrame && m_pChildFrame->CanExecuteQuery())
        m_pChildFrame->ExecuteQuery(FALSE);
}

QStringList CSchemaView::ReadSelectColumns(HTREEITEM hItem, int nKind)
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
        for (const SchemaColumnRow& row :
             ReadColumnRows(m_pChildFrame->m_pConnection, ObjectRequest(hItem)))
            columns.append(row.record.m_strName);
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
        const QStringList columns =
            m_bIncludeColNames ? ReadSelectColumns(hItem, nKind) : QStringList();
        generated = BuildTableSelectSql(facts, *table, m_bIncludeColNames != 0, columns, nRows);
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
    if (generated.bTempSeparator && m_pChildFrame->m_strBatchSeparator.isEmpty())
    {
        // The SET ROWCOUNT lines stand in batches of their own: the window
        // splits at "GO" until this statement's run has ended.
        m_pChildFrame->m_strBatchSeparator = QStringLiteral("GO");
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
    if (m_pChildFrame->m_bResultsInText)
    {
        // Rows read best in a grid; the completion routine brings text mode
        // back after this run.
        m_pChildFrame->m_bResultsInText = 0;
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
    else if (m_pChildFrame && !m_pChildFrame->m_bRunning)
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
