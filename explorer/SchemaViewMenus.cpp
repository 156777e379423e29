// The popups of the explorer's objects and columns and the commands they
// hold that select rows and copy names. Items that cannot act now are
// greyed by their update handlers, which the popup runs before it shows:
// nothing selects while the window runs or is not connected, and columns
// need a selected item.
#include "explorer/SchemaView.h"

#include "app/MainFrame.h"
#include "explorer/GeneratedSql.h"
#include "explorer/RowCountDlg.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/CommandIds.h"
#include "platform/ui/Commands.h"
#include "platform/ui/MessageBox.h"
#include "querywindow/ChildFrame.h"

#include <QMenu>

void CSchemaView::RegisterSqlCommands()
{
    const auto updateSelect = [this](CCmdUI* pCmdUI) { pCmdUI->Enable(CanSelectRows()); };
    ON_COMMAND(ID_EXPLORER_OPEN_ALL_ROWS, [this] { SelectRows(-1); });
    ON_COMMAND(ID_EXPLORER_SELECT_ALL_ROWS, [this] { SelectRows(-1); });
    ON_COMMAND(ID_EXPLORER_OPEN_TOP_ROWS, [this] { OnReturnTop(); });
    ON_COMMAND(ID_EXPLORER_SELECT_TOP_ROWS, [this] { OnReturnTop(); });
    for (UINT nID : {ID_EXPLORER_OPEN_ALL_ROWS, ID_EXPLORER_SELECT_ALL_ROWS,
                     ID_EXPLORER_OPEN_TOP_ROWS, ID_EXPLORER_SELECT_TOP_ROWS})
        ON_UPDATE_COMMAND_UI(nID, updateSelect);
    ON_COMMAND(ID_EXPLORER_TABLE_DEFINITION, [this] { OnDefinition(); });
    ON_COMMAND(ID_EXPLORER_VIEW_DEFINITION, [this] { OnDefinition(); });
    for (UINT nID : {ID_EXPLORER_TABLE_DEFINITION, ID_EXPLORER_VIEW_DEFINITION})
        ON_UPDATE_COMMAND_UI(nID, [this](CCmdUI* pCmdUI) { pCmdUI->Enable(CanShowDefinition()); });
    const std::pair<UINT, int> saves[] = {{ID_EXPLORER_SAVE_EXPORT, 1},
                                          {ID_EXPLORER_SAVE_HTML, 2},
                                          {ID_EXPLORER_SAVE_XML, 3},
                                          {ID_EXPLORER_SAVE_ADTG, 4}};
    for (const auto& [nID, nFormat] : saves)
    {
        ON_COMMAND(nID, [this, nFormat = nFormat] { SaveObjectAs(nFormat); });
        ON_UPDATE_COMMAND_UI(nID, updateSelect);
    }
    ON_COMMAND(ID_EDIT_COPY, [this] { OnEditCopy(); });
    ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, [this](CCmdUI* pCmdUI) { pCmdUI->Enable(CanCopy()); });
}

BOOL CSchemaView::CanSelectRows() const
{
    if (IsWindowBusy() || !m_pChildFrame->m_pConnection)
        return FALSE;
    const int nKind = GetItemKind(GetSelectedItem());
    if (IsTableColumnKind(nKind))
        return GetSelectedCount() > 0;
    return IsTableLikeKind(nKind) || IsViewKind(nKind);
}

BOOL CSchemaView::CanCopy() const
{
    const int nKind = GetItemKind(GetSelectedItem());
    if (IsTableColumnKind(nKind))
        return GetSelectedCount() > 0;
    return IsObjectKind(nKind) || nKind == kindProcedureColumn;
}

void CSchemaView::OnReturnTop()
{
    if (!CanSelectRows())
        return;
    CRowCountDlg dialog(this, m_pChildFrame->m_nMaxRecords);
    if (dialog.DoModal() != IDOK)
        return;
    // Both Return Top... items read the number alike: in 64 bits, clamped
    // to the largest int, so a long number never wraps to a negative limit.
    const std::optional<int> nRows = ParseRowLimit(dialog.m_strRows);
    if (!nRows)
        return;
    m_pChildFrame->m_nMaxRecords = *nRows;
    m_pChildFrame->m_bMaxRecords = 1;
    SelectRows(*nRows);
}

QString CSchemaView::GetCopyText() const
{
    const HTREEITEM hItem = GetSelectedItem();
    const int nKind = GetItemKind(hItem);
    const GeneratedSqlFacts facts = GetGeneratedSqlFacts();
    if (IsTableLikeKind(nKind) || IsViewKind(nKind))
    {
        const CSchemaObjectInfo* record = GetObjectInfo(hItem);
        return record ? GeneratedObjectName(facts, *record) : QString();
    }
    if (IsTableColumnKind(nKind))
    {
        const HTREEITEM hParent = GetParentItem(hItem);
        const CSchemaObjectInfo* table = GetObjectInfo(hParent);
        if (!table)
            return QString();
        const bool bIncludeTable = m_bIncludeSchemaInCopy && !facts.bDbmsText;
        return GeneratedColumnNames(facts, *table, SelectedColumnTexts(hItem), bIncludeTable);
    }
    if (nKind == kindProcedure)
    {
        const CSchemaObjectInfo* record = GetObjectInfo(hItem);
        if (!record)
            return QString();
        QString name = GeneratedProcedureName(facts, *record);
        const QString& sep = facts.strCatalogSeparator;
        if (facts.bDbmsMySql && !sep.isEmpty() && name.contains(sep))
            name = record->m_strCatalog + facts.strQuoteSuffix + sep + facts.strQuotePrefix +
                   name.mid(name.indexOf(sep) + sep.size());
        return name;
    }
    if (nKind == kindProcedureColumn)
        return GetItemText(hItem);
    return QString();
}

void CSchemaView::OnEditCopy()
{
    const QString text = GetCopyText();
    if (text.isEmpty())
        return;
    QString errorText;
    // A clipboard that refuses the text leaves the old one; nothing to tell.
    ui::SetClipboardText(text, errorText);
}

QMenu* CSchemaView::GetObjectContextMenu(int nKind)
{
    CCommandManager& commands = m_pMainFrame->Commands();
    auto* menu = new QMenu(this);
    const bool bColumn = IsTableColumnKind(nKind);
    if (IsTableLikeKind(nKind) || IsViewKind(nKind) || bColumn)
    {
        QMenu* rows = menu->addMenu(bColumn ? QStringLiteral("Selec&t") : QStringLiteral("&Open"));
        rows->addAction(
            commands.AddCommand(bColumn ? ID_EXPLORER_SELECT_TOP_ROWS : ID_EXPLORER_OPEN_TOP_ROWS,
                                QStringLiteral("Return &Top...")));
        rows->addAction(
            commands.AddCommand(bColumn ? ID_EXPLORER_SELECT_ALL_ROWS : ID_EXPLORER_OPEN_ALL_ROWS,
                                QStringLiteral("Return &All Rows")));
        commands.UpdateMenu(rows);
        menu->addSeparator();
    }
    if (IsObjectKind(nKind))
    {
        menu->addAction(commands.AddCommand(IsTableLikeKind(nKind) ? ID_EXPLORER_TABLE_DEFINITION
                                                                   : ID_EXPLORER_VIEW_DEFINITION,
                                            QStringLiteral("&Definition")));
        menu->addSeparator();
    }
    menu->addAction(commands.AddCommand(ID_EDIT_COPY, QStringLiteral("&Copy")));
    if (IsTableLikeKind(nKind) || IsViewKind(nKind) || bColumn)
    {
        menu->addSeparator();
        QMenu* save = menu->addMenu(QStringLiteral("Save &As"));
        save->addAction(
            commands.AddCommand(ID_EXPLORER_SAVE_EXPORT, QStringLiteral("&Export Files...")));
        save->addAction(
            commands.AddCommand(ID_EXPLORER_SAVE_HTML, QStringLiteral("&HTML Files...")));
        save->addAction(commands.AddCommand(ID_EXPLORER_SAVE_XML, QStringLiteral("&XML Files...")));
        save->addAction(
            commands.AddCommand(ID_EXPLORER_SAVE_ADTG, QStringLiteral("&ADTG Files...")));
        commands.UpdateMenu(save);
    }
    commands.UpdateMenu(menu);
    return menu;
}
