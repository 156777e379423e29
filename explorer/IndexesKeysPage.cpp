/*
 * Shows the indexes of one schema object: their names in a combo box, the columns of the chosen
 * one in a list, and five facts beside it. OnInitDialog reads the provider's index rowset, which
 * has one row per index column, and merges the rows by index name into m_indexes. The combo items
 * then carry pointers to those entries, and a change of selection follows the pointer to fill the
 * list and the facts. The entries must therefore stay in place while the combo holds them. Columns
 * travel packed in one string, such as "A~Asc|B~Desc".
 */
#include "explorer/IndexesKeysPage.h"

#include "common/ErrorText.h"
#include "common/ListHelpers.h"
#include "common/SchemaObjectInfo.h"
#include "explorer/SchemaPropertiesSheet.h"
#include "explorer/SchemaRowText.h"
#include "explorer/SchemaView.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <limits>

namespace
{
// The value as a 32-bit signed integer; nothing for NULL, no number or a
// number out of range.
std::optional<int> Int32Of(const std::optional<_variant_t>& value)
{
    if (!value)
        return std::nullopt;
    const std::optional<QString> text = IntegerText(*value);
    if (!text)
        return std::nullopt;
    bool ok = false;
    const long long n = text->toLongLong(&ok);
    // Reading into 64 bits first lets a value such as 2147483648 be noticed and dropped; a direct
    // cast to int would turn it into a wrong number.
    if (!ok || n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(n);
}

// These are the index types of the OLE DB indexes rowset. Any other number gives an empty text,
// which leaves the fact blank.
QString TypeText(int nType)
{
    switch (nType)
    {
    case 1:
        return QStringLiteral("B+-tree");
    case 2:
        return QStringLiteral("Hash file");
    case 3:
        return QStringLiteral("Content index");
    case 4:
        return QStringLiteral("Other");
    default:
        return QString();
    }
}
} // namespace

CIndexesKeysPage::CIndexesKeysPage() : CSchemaListPage(QStringLiteral("Indexes"), false) {}

void CIndexesKeysPage::CreateControls(QWidget* pWnd)
{
    auto* layout = new QVBoxLayout(pWnd);
    auto* top = new QHBoxLayout;
    auto* nameLabel = new QLabel(QStringLiteral("&Name:"), pWnd);
    top->addWidget(nameLabel);
    top->addWidget(MakeCombo(pWnd), 1);
    // The label's key reaches the names (a label without one shows the '&').
    nameLabel->setBuddy(m_combo);
    layout->addLayout(top);
    auto* body = new QHBoxLayout;
    body->addWidget(MakeList(pWnd), 2);
    auto* facts = new QGridLayout;
    // Labels, object names and the values in UpdateFactControls are matched by position alone. Row
    // 3, for example, is "Cardinality:", 211 and m_strCardinality. A new fact has to be put at the
    // same place in all three.
    static const char* const labels[5] = {
        "Is primary key:", "Is unique:", "Type:", "Cardinality:", "Fill Factor:"};
    static const int ids[5] = {205, 206, 212, 211, 214};
    for (int row = 0; row < 5; ++row)
    {
        auto* label = new QLabel(QString::fromLatin1(labels[row]), pWnd);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* edit = new QLineEdit(pWnd);
        edit->setObjectName(QString::number(ids[row]));
        edit->setReadOnly(true);
        edit->setFrame(false);
        m_facts[row] = edit;
        facts->addWidget(label, row, 0);
        facts->addWidget(edit, row, 1);
    }
    // The empty row below the five facts takes the spare height, so they stay together at the top.
    facts->setRowStretch(5, 1);
    body->addLayout(facts, 1);
    layout->addLayout(body, 1);
    m_combo->setObjectName(QStringLiteral("1036"));
    m_list->setObjectName(QStringLiteral("1046"));
}

// The combo's items point into m_indexes, so both are emptied together. The controls are tested
// for null because the data can be cleared without them.
void CIndexesKeysPage::ClearData()
{
    ResetSortFlag();
    m_indexes.clear();
    if (m_combo)
        m_combo->ResetContent();
    if (m_list)
        m_list->DeleteAllItems();
    m_strIsPrimaryKey.clear();
    m_strIsUnique.clear();
    m_strType.clear();
    m_strCardinality.clear();
    m_strFillFactor.clear();
    UpdateFactControls();
}

BOOL CIndexesKeysPage::OnInitDialog()
{
    BeginLoad();
    ClearData();
    if (m_pImageList)
    {
        m_combo->SetImageList(*m_pImageList);
        m_list->SetImageList(*m_pImageList);
    }
    m_list->InsertColumn(0, QStringLiteral("Column Name/Expression"), LVCFMT_LEFT, 0);
    m_list->InsertColumn(1, QStringLiteral("Order"), LVCFMT_LEFT, 0);
    // The columns start with width 0 as the list has no real width yet. Once it is shown they get
    // 80 and 20 percent, so 400 and 100 of 500.
    SizeColumnsOnceShown(m_list,
                         [list = m_list.data()](int width)
                         {
                             list->SetColumnWidth(0, width * 8 / 10);
                             list->SetColumnWidth(1, width * 2 / 10);
                             // The columns of a shown index fit their texts.
                             if (list->GetItemCount() > 0)
                                 for (int column = 0; column < list->GetColumnCount(); ++column)
                                     list->resizeColumnToContents(column);
                         });
    ApplyListStyles();
    // A failed load must not stop the dialog from opening, so the error is shown in the combo
    // instead. If LoadIndexes throws, the combo isn't filled with the part already read.
    try
    {
        LoadIndexes();
        FillIndexCombo();
    }
    catch (...)
    {
        ShowComboLoadFailure(std::current_exception());
    }
    m_combo->SetCurSel(0);
    // Called directly so that the first index is shown at once, without relying on a signal from
    // the combo.
    OnSelChangeIndex();
    EndLoad();
    return TRUE;
}

void CIndexesKeysPage::LoadIndexes()
{
    if (!m_pObjectInfo)
        return;
    const QString& catalog = m_pObjectInfo->m_strCatalog;
    const QString& schema = m_pObjectInfo->m_strSchema;
    const QString name = RestrictionName(m_pObjectInfo->m_strName);
    const _variant_t none;
    // The restrictions are positional: catalog, schema, index name, type, table name. The two
    // empty ones leave index name and type open.
    const ADODB::RecordsetPtr rowset =
        OpenSchemaRowset(ADODB::adSchemaIndexes,
                         {TextOrEmpty(catalog), TextOrEmpty(schema), none, none, _variant_t(name)});
    if (!rowset || rowset->BOF())
        return;
    for (; !rowset->EndOfFile(); rowset->MoveNext())
    {
        // A column that cannot be read counts as empty, never as the
        // previous row's value: a row of another object must not pass for
        // one of this object's.
        const QString rowCatalog = ReadText(*rowset, "INDEX_CATALOG").value_or(QString());
        const QString rowSchema = ReadText(*rowset, "INDEX_SCHEMA").value_or(QString());
        const QString rowTable = ReadText(*rowset, "TABLE_NAME").value_or(QString());
        // The rowset's restrictions are checked again here, with exact comparison, so rows that a
        // provider returns beyond them are dropped.
        if (rowCatalog != catalog || rowSchema != schema || rowTable != name)
            continue;
        IndexInfo info;
        info.strName = ReadText(*rowset, "INDEX_NAME").value_or(QString()).trimmed();
        if (info.strName.isEmpty())
            continue;
        info.strColumns = ReadText(*rowset, "COLUMN_NAME").value_or(QString());
        // 1 means ascending and 2 descending. Any other value, or none, adds no suffix and leaves
        // the order column empty.
        const std::optional<int> collation = Int32Of(ReadField(*rowset, "COLLATION"));
        if (collation == 1)
            info.strColumns += QStringLiteral("~Asc");
        else if (collation == 2)
            info.strColumns += QStringLiteral("~Desc");
        const auto yesNo = [](bool b) { return b ? QStringLiteral("Yes") : QStringLiteral("No"); };
        info.strIsPrimaryKey = yesNo(IsTrue(ReadField(*rowset, "PRIMARY_KEY")));
        info.strIsUnique = yesNo(IsTrue(ReadField(*rowset, "UNIQUE")));
        // A clustered index is shown as such whatever its TYPE says; the number is used only when
        // the flag isn't set.
        if (IsTrue(ReadField(*rowset, "CLUSTERED")))
            info.strType = QStringLiteral("Clustered");
        else if (const std::optional<int> type = Int32Of(ReadField(*rowset, "TYPE")))
            info.strType = TypeText(*type);
        if (const std::optional<int> cardinality = Int32Of(ReadField(*rowset, "CARDINALITY")))
            info.strCardinality = QString::number(*cardinality);
        const QString fillFactor = ReadText(*rowset, "FILL_FACTOR").value_or(QString());
        if (!fillFactor.isEmpty())
            info.strFillFactor = fillFactor + QStringLiteral(" %");
        const QByteArray key = info.strName.toUtf8();
        const auto found = m_indexes.find(key);
        // Puts the earlier columns in front before the entry is overwritten: "A~Asc" followed by a
        // row for B gives "A~Asc|B~Desc". The column order is thus the order of the rows.
        if (found != m_indexes.end())
            info.strColumns = found->second.strColumns + QLatin1Char('|') + info.strColumns;
        // The facts of an index are those of its last row.
        m_indexes[key] = std::move(info);
    }
}

BOOL CIndexesKeysPage::FillIndexCombo()
{
    try
    {
        if (m_indexes.empty())
        {
            // The placeholder carries 0 as its data, which OnSelChangeIndex takes as "no index".
            InsertComboBoxExItem(QString::fromLatin1(kNoDataPageItemText), sheetImageError,
                                 *m_combo, -1, 0);
            return TRUE;
        }
        // info must be a reference, as its address is stored in the item. The address of a copy
        // would be dangling after the loop step.
        for (auto& [key, info] : m_indexes)
            InsertComboBoxExItem(info.strName, sheetImageIndex, *m_combo, -1,
                                 reinterpret_cast<std::intptr_t>(&info));
        return TRUE;
    }
    catch (...)
    {
        // A failure ends the filling with the items added so far.
        return FALSE;
    }
}

void CIndexesKeysPage::OnSelChangeIndex()
{
    if (!m_combo || !m_list)
        return;
    const auto* info =
        reinterpret_cast<const IndexInfo*>(GetComboBoxExItemData(*m_combo, m_combo->GetCurSel()));
    // No index is behind the item, so the list and the facts stay as they are, which after
    // ClearData means empty.
    if (!info)
        return;
    m_list->setUpdatesEnabled(false);
    m_list->DeleteAllItems();
    const QStringList pieces = info->strColumns.split(QLatin1Char('|'));
    int index = 0;
    for (QString piece : pieces)
    {
        // InsertListRow gets its cells divided by '|', the character that divides columns in the
        // packed string, hence the '~' until now. "A~Asc" becomes "A|Asc|", and a column without
        // an order becomes "A|".
        piece.replace(QLatin1Char('~'), QLatin1Char('|'));
        InsertListRow(piece + QLatin1Char('|'), m_list, sheetImageIndexColumn, index++);
    }
    for (int col = 0; col < m_list->GetColumnCount(); ++col)
        m_list->resizeColumnToContents(col);
    m_list->SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    m_list->setUpdatesEnabled(true);
    m_strIsPrimaryKey = info->strIsPrimaryKey;
    m_strIsUnique = info->strIsUnique;
    m_strType = info->strType;
    m_strFillFactor = info->strFillFactor;
    m_strCardinality = info->strCardinality;
    UpdateFactControls();
}

void CIndexesKeysPage::UpdateFactControls()
{
    // Must follow the row order of CreateControls. An edit that doesn't exist is skipped, which
    // lets ClearData call this without controls.
    const QString* values[5] = {&m_strIsPrimaryKey, &m_strIsUnique, &m_strType, &m_strCardinality,
                                &m_strFillFactor};
    for (int i = 0; i < 5; ++i)
        if (m_facts[i])
            m_facts[i]->setText(*values[i]);
}
