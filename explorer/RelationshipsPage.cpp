#include "explorer/RelationshipsPage.h"

#include "common/ErrorText.h"
#include "common/Identifiers.h"
#include "common/ListHelpers.h"
#include "common/SchemaObjectInfo.h"
#include "explorer/SchemaPropertiesSheet.h"
#include "explorer/SchemaView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

CRelationshipsPage::CRelationshipsPage() : CSchemaListPage(QStringLiteral("Relationships"), true) {}

void CRelationshipsPage::CreateControls(QWidget* pWnd)
{
    auto* layout = new QVBoxLayout(pWnd);
    auto* top = new QHBoxLayout;
    auto* nameLabel = new QLabel(QStringLiteral("&Name:"), pWnd);
    top->addWidget(nameLabel);
    top->addWidget(MakeCombo(pWnd), 1);
    // The label's key reaches the names (a label without one shows the '&').
    nameLabel->setBuddy(m_combo);
    layout->addLayout(top);
    layout->addWidget(MakeList(pWnd), 1);
    m_combo->setObjectName(QStringLiteral("1036"));
    m_list->setObjectName(QStringLiteral("1054"));
}

void CRelationshipsPage::ClearData()
{
    ResetSortFlag();
    if (m_combo)
        m_combo->ResetContent();
    m_foreignKeys.clear();
    if (m_list)
        m_list->DeleteAllItems();
}

BOOL CRelationshipsPage::OnInitDialog()
{
    BeginLoad();
    ClearData();
    if (m_pImageList)
        m_combo->SetImageList(*m_pImageList);
    m_list->InsertColumn(0, QStringLiteral("Property"), LVCFMT_LEFT, 0);
    m_list->InsertColumn(1, QStringLiteral("Value"), LVCFMT_LEFT, 0);
    SizeColumnsOnceShown(m_list,
                         [list = m_list.data()](int width)
                         {
                             list->SetColumnWidth(0, width / 4 + 10);
                             list->SetColumnWidth(1, width - (width / 4 + 10));
                         });
    ApplyListStyles();
    try
    {
        LoadForeignKeys(TRUE);
        LoadForeignKeys(FALSE);
        FillRelationshipCombo();
    }
    catch (...)
    {
        ShowComboLoadFailure(std::current_exception());
    }
    m_combo->SetCurSel(0);
    OnSelChangeRelationship();
    EndLoad();
    return TRUE;
}

void CRelationshipsPage::LoadForeignKeys(BOOL bTablePrimary)
{
    if (!m_pObjectInfo)
        return;
    const QString& catalog = m_pObjectInfo->m_strCatalog;
    const QString& schema = m_pObjectInfo->m_strSchema;
    const QString name = RestrictionName(m_pObjectInfo->m_strName);
    const _variant_t none;
    const std::vector<_variant_t> restrictions =
        bTablePrimary
            ? std::vector<_variant_t>{TextOrEmpty(catalog),
                                      TextOrEmpty(schema),
                                      TextOrEmpty(name),
                                      none,
                                      none,
                                      none}
            : std::vector<_variant_t>{
                  none, none, none, TextOrEmpty(catalog), TextOrEmpty(schema), TextOrEmpty(name)};
    const ADODB::RecordsetPtr rowset = OpenSchemaRowset(ADODB::adSchemaForeignKeys, restrictions);
    if (!rowset || rowset->BOF())
        return;
    const ExplorerFacts facts = Facts();
    const QString& open = facts.strQuotePrefix;
    const QString& close = facts.strQuoteSuffix;
    const QString schemaSeparator =
        facts.strSchemaSeparator.isEmpty() ? QStringLiteral(".") : facts.strSchemaSeparator;
    // A table name given with its database shows both parts quoted.
    const auto tableName = [&](const QString& table, const QString& tableCatalog)
    {
        if (!facts.bDbmsMySql)
            return table;
        const QString own = MySqlObjectName(table, tableCatalog, facts.strCatalogSeparator);
        if (own.size() == table.size())
            return table;
        return tableCatalog + close + facts.strCatalogSeparator + open + own;
    };
    for (; !rowset->EndOfFile(); rowset->MoveNext())
    {
        const auto text = [&](const char* field)
        { return ReadText(*rowset, field).value_or(QString()); };
        const QString pkSchema = text("PK_TABLE_SCHEMA");
        const QString pkTable = text("PK_TABLE_NAME");
        const QString pkColumn = text("PK_COLUMN_NAME");
        const QString pkName = text("PK_NAME");
        const QString fkSchema = text("FK_TABLE_SCHEMA");
        const QString fkTable = text("FK_TABLE_NAME");
        const QString fkColumn = text("FK_COLUMN_NAME");
        const QString fkName = text("FK_NAME");
        ForeignKeyInfo info;
        info.bTablePrimary = bTablePrimary ? 1 : 0;
        info.strPrimaryKeyColumn =
            QuoteQualifiedName(open, pkSchema, tableName(pkTable, text("PK_TABLE_CATALOG")), close,
                               schemaSeparator) +
            QLatin1Char('.') + QuoteIdentifier(open, pkColumn, close);
        info.strForeignKeyColumn =
            QuoteQualifiedName(open, fkSchema, tableName(fkTable, text("FK_TABLE_CATALOG")), close,
                               schemaSeparator) +
            QLatin1Char('.') + QuoteIdentifier(open, fkColumn, close);
        info.strPrimaryKeyName = pkName;
        info.strForeignKeyName = fkName;
        info.strUpdateRule = text("UPDATE_RULE");
        info.strDeleteRule = text("DELETE_RULE");
        m_foreignKeys.push_back(std::move(info));
    }
}

BOOL CRelationshipsPage::FillRelationshipCombo()
{
    try
    {
        if (m_foreignKeys.empty())
        {
            InsertComboBoxExItem(QString::fromLatin1(kNoDataPageItemText), sheetImageError,
                                 *m_combo, -1, 0);
            return TRUE;
        }
        for (ForeignKeyInfo& info : m_foreignKeys)
        {
            const QString& text = info.strForeignKeyName.isEmpty() ? info.strForeignKeyColumn
                                                                   : info.strForeignKeyName;
            InsertComboBoxExItem(text,
                                 info.bTablePrimary ? sheetImageReferringKey : sheetImageForeignKey,
                                 *m_combo, -1, reinterpret_cast<std::intptr_t>(&info));
        }
        return TRUE;
    }
    catch (...)
    {
        // A failure ends the filling with the items added so far.
        return FALSE;
    }
}

void CRelationshipsPage::OnSelChangeRelationship()
{
    if (!m_combo || !m_list)
        return;
    const auto* info = reinterpret_cast<const ForeignKeyInfo*>(
        GetComboBoxExItemData(*m_combo, m_combo->GetCurSel()));
    if (!info)
        return;
    m_list->setUpdatesEnabled(false);
    m_list->DeleteAllItems();
    const std::pair<const char*, const QString*> rows[] = {
        {"FK column name ", &info->strForeignKeyColumn},
        {"PK column name ", &info->strPrimaryKeyColumn},
        {"PK constraint name ", &info->strPrimaryKeyName},
        {"Update rule ", &info->strUpdateRule},
        {"Delete rule ", &info->strDeleteRule},
        {"FK constraint name ", &info->strForeignKeyName}};
    int index = 0;
    for (const auto& [label, value] : rows)
        InsertListRow(ListRowText({QString::fromLatin1(label), *value}), m_list, -1, index++);
    m_list->SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    m_list->setUpdatesEnabled(true);
}
