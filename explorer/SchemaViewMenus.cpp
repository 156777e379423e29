// The commands of the explorer's objects and columns that select rows,
// copy names, save rows and show dependencies. Their update handlers refuse
// them where they cannot act: nothing selects while the window runs or is
// not connected, and columns need a selected item. The context menu that
// offers them is SchemaViewContextMenu.cpp; Shift+F10 opens it as the Menu
// key does.
#include "explorer/SchemaView.h"

#include "common/Identifiers.h"
#include "explorer/GeneratedSql.h"
#include "explorer/RowCountDlg.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/CommandIds.h"
#include "platform/ui/Commands.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WinApp.h"

#include <QContextMenuEvent>
#include <QShortcut>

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
    ON_COMMAND(ID_EXPLORER_DEPENDENCIES, [this] { OnDependencies(); });

    // The window system here sends a keyboard context menu for the Menu key
    // only; Shift+F10 is the other key users know for it.
    auto* menuKey = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), this);
    menuKey->setContext(Qt::WidgetShortcut);
    connect(menuKey, &QShortcut::activated, this,
            [this]
            {
                QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(),
                                        mapToGlobal(QPoint()));
                contextMenuEvent(&event);
            });
}

BOOL CSchemaView::CanSelectRows() const
{
    if (IsWindowBusy() || !m_pHost->GetConnection())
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
    CRowCountDlg dialog(this, m_pHost->GetMaxRecords());
    if (dialog.DoModal() != IDOK)
        return;
    // Both Return Top... items read the number alike: in 64 bits, clamped
    // to the largest int, so a long number never wraps to a negative limit.
    const std::optional<int> nRows = ParseRowLimit(dialog.m_strRows);
    if (!nRows)
        return;
    m_pHost->SetMaxRecords(*nRows);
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
        const QString own =
            facts.bDbmsMySql ? MySqlObjectName(name, record->m_strCatalog, sep) : name;
        if (own.size() != name.size())
            name = record->m_strCatalog + facts.strQuoteSuffix + sep + facts.strQuotePrefix + own;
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
    // Pasted into the editor, the text must not end a batch in the middle.
    const GeneratedSqlFacts facts = GetGeneratedSqlFacts();
    const QString refusal = BatchCuttingNameRefusal(facts, {text}, facts.strBatchSeparator);
    if (!refusal.isEmpty())
    {
        AfxMessageBox(refusal, MB_ICONERROR);
        return;
    }
    QString errorText;
    // A clipboard that refuses the text leaves the old one; nothing to tell.
    ui::SetClipboardText(text, errorText);
}

void CSchemaView::OnDependencies()
{
    if (IsWindowBusy())
        return;
    const ExplorerFacts facts = m_pHost->GetExplorerFacts();
    if (!facts.bCanShowDependencies && !facts.bCanShowDependenciesEx && !facts.bDbmsInformix &&
        !facts.bDbmsDb2)
        return;
    const HTREEITEM hItem = GetSelectedItem();
    const int nKind = GetItemKind(hItem);
    const CSchemaColumnInfo* column = nullptr;
    const CSchemaObjectInfo* record = nullptr;
    if (IsTableColumnKind(nKind))
    {
        column = GetColumnInfo(hItem);
        record = column ? GetObjectInfo(GetParentItem(hItem)) : nullptr;
    }
    else if (IsObjectKind(nKind))
        record = GetObjectInfo(hItem);
    if (!record)
        return;
    SetStatusText(QStringLiteral("Please wait..."));
    const GeneratedSql generated = BuildDependenciesSql(
        GetGeneratedSqlFacts(), column ? &column->m_strName : nullptr, *record);
    // A DBMS without a dependency statement appends nothing.
    if (generated.strSql.isEmpty())
    {
        SetStatusText(QString());
        if (!generated.strRefusal.isEmpty())
            AfxMessageBox(generated.strRefusal, MB_ICONERROR);
        return;
    }
    QString sql = generated.strSql;
    AppendAndRun(sql);
}
