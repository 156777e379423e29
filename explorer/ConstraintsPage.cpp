/*
 * Lists a table's constraints in a combo box and shows the type and check expression of the
 * selected one. OnInitDialog drives the load: it clears old data, reads the constraints, reads the
 * check clauses only if there are constraints, fills the combo and then selects the first item.
 * Combo items carry pointers into m_constraints, so that container must stay unchanged while they
 * are listed. Constraints and clauses come from separate rowsets and are joined on selection by a
 * "catalog.schema.name" key.
 */
#include "explorer/ConstraintsPage.h"

#include "common/ErrorText.h"
#include "common/SchemaObjectInfo.h"
#include "explorer/SchemaPropertiesSheet.h"
#include "explorer/SchemaView.h"

#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>

CConstraintsPage::CConstraintsPage() : CSchemaListPage(QStringLiteral("Constraints"), true) {}

void CConstraintsPage::CreateControls(QWidget* pWnd)
{
    auto* layout = new QGridLayout(pWnd);
    auto* nameLabel = new QLabel(QStringLiteral("&Name:"), pWnd);
    layout->addWidget(nameLabel, 0, 0, Qt::AlignRight);
    layout->addWidget(MakeCombo(pWnd), 0, 1);
    // The buddy has to be set after MakeCombo has run, since m_combo is used from here on.
    nameLabel->setBuddy(m_combo);
    layout->addWidget(new QLabel(QStringLiteral("Type:"), pWnd), 1, 0, Qt::AlignRight);
    m_stType = new QLabel(pWnd);
    m_stType->setObjectName(QStringLiteral("212"));
    layout->addWidget(m_stType, 1, 1);
    auto* expressionLabel = new QLabel(QStringLiteral("&Expr:"), pWnd);
    layout->addWidget(expressionLabel, 2, 0, Qt::AlignRight | Qt::AlignTop);
    m_wndExpression = new QPlainTextEdit(pWnd);
    expressionLabel->setBuddy(m_wndExpression);
    m_wndExpression->setObjectName(QStringLiteral("1049"));
    m_wndExpression->setReadOnly(true);
    layout->addWidget(m_wndExpression, 2, 1);
    // The second column and the expression row take the spare space, so the expression box grows
    // with the page.
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(2, 1);
    m_combo->setObjectName(QStringLiteral("1036"));
}

// Empties the combo together with m_constraints because its items point into that container. The
// null checks let this run while the controls do not exist.
void CConstraintsPage::ClearData()
{
    m_constraints.clear();
    m_checkClauses.clear();
    if (m_combo)
        m_combo->ResetContent();
    if (m_stType)
        m_stType->clear();
    m_strExpression.clear();
    if (m_wndExpression)
        m_wndExpression->clear();
}

QString CConstraintsPage::GetTypeText() const
{
    return m_stType ? m_stType->text() : QString();
}

QString CConstraintsPage::GetExpressionText() const
{
    return m_wndExpression ? m_wndExpression->toPlainText() : QString();
}

BOOL CConstraintsPage::OnInitDialog()
{
    BeginLoad();
    ClearData();
    if (m_pImageList)
        m_combo->SetImageList(*m_pImageList);
    // Only a failure to read the constraints normally lands here: the clause and combo steps catch
    // their own exceptions.
    try
    {
        LoadConstraints();
        if (!m_constraints.empty())
            LoadCheckClauses();
        FillConstraintCombo();
    }
    catch (...)
    {
        ShowComboLoadFailure(std::current_exception());
    }
    // Runs after a failed load too. The handler is called directly so that type and expression
    // match the first item before the user picks anything.
    m_combo->SetCurSel(0);
    OnSelChangeConstraint();
    EndLoad();
    return TRUE;
}

void CConstraintsPage::LoadConstraints()
{
    if (!m_pObjectInfo)
        return;
    const QString& catalog = m_pObjectInfo->m_strCatalog;
    const QString& schema = m_pObjectInfo->m_strSchema;
    const QString name = RestrictionName(m_pObjectInfo->m_strName);
    const _variant_t none;
    // Restrictions go by position: constraint catalog, schema and name, then table catalog, schema
    // and name, then type. Constraint name and type stay open, and the constraint is expected in
    // its table's own catalog and schema.
    const ADODB::RecordsetPtr rowset =
        OpenSchemaRowset(ADODB::adSchemaTableConstraints,
                         {TextOrEmpty(catalog), TextOrEmpty(schema), none, TextOrEmpty(catalog),
                          TextOrEmpty(schema), _variant_t(name), none});
    if (!rowset || rowset->BOF())
        return;
    // Rows are checked again here, so extra rows from a provider that restricts loosely are
    // dropped. The comparison is exact, including case: for table "Orders" a row naming "ORDERS"
    // is skipped.
    for (; !rowset->EndOfFile(); rowset->MoveNext())
    {
        // An unreadable column counts as empty, never as the previous row's.
        if (ReadText(*rowset, "CONSTRAINT_CATALOG").value_or(QString()) != catalog ||
            ReadText(*rowset, "CONSTRAINT_SCHEMA").value_or(QString()) != schema ||
            ReadText(*rowset, "TABLE_NAME").value_or(QString()) != name)
            continue;
        ConstraintInfo info;
        info.strConstraintName = ReadText(*rowset, "CONSTRAINT_NAME").value_or(QString());
        // Two names are kept: strName is for display and may get a suffix, strConstraintName stays
        // as read for the lookup key. "CK_Qty" may be listed as "CK_Qty (not deferrable)" yet is
        // still looked up as "CK_Qty".
        info.strName = info.strConstraintName;
        if (!info.strName.isEmpty())
        {
            const std::optional<_variant_t> deferrable = ReadField(*rowset, "IS_DEFERRABLE");
            if (deferrable)
                info.strName += IsTrue(deferrable) ? QStringLiteral(" (deferrable)")
                                                   : QStringLiteral(" (not deferrable)");
        }
        info.strType = ReadText(*rowset, "CONSTRAINT_TYPE").value_or(QString());
        m_constraints.push_back(std::move(info));
    }
}

// Needs m_pObjectInfo to be set. OnInitDialog ensures this by calling only when m_constraints has
// entries, which LoadConstraints adds only with an object info.
BOOL CConstraintsPage::LoadCheckClauses()
{
    m_checkClauses.clear();
    try
    {
        const _variant_t none;
        const ADODB::RecordsetPtr rowset = OpenSchemaRowset(
            ADODB::adSchemaCheckConstraints, {TextOrEmpty(m_pObjectInfo->m_strCatalog),
                                              TextOrEmpty(m_pObjectInfo->m_strSchema), none});
        if (!rowset || rowset->BOF())
            return TRUE;
        for (; !rowset->EndOfFile(); rowset->MoveNext())
        {
            // Empty parts keep their dots, so no catalog, schema "dbo" and name "CK_Qty" give
            // ".dbo.CK_Qty". OnSelChangeConstraint must build its key the same way.
            const QString key =
                ReadText(*rowset, "CONSTRAINT_CATALOG").value_or(QString()) + QLatin1Char('.') +
                ReadText(*rowset, "CONSTRAINT_SCHEMA").value_or(QString()) + QLatin1Char('.') +
                ReadText(*rowset, "CONSTRAINT_NAME").value_or(QString());
            // The rowset is not limited to this table, so clauses of other tables in the schema
            // are stored too. If a key repeats, the last row wins.
            m_checkClauses[key] = ReadText(*rowset, "CHECK_CLAUSE").value_or(QString());
        }
        return TRUE;
    }
    catch (...)
    {
        // Expressions are extra: a provider without them leaves the check
        // constraints showing "<Provider not capable>", with the clauses
        // read so far kept.
        return FALSE;
    }
}

BOOL CConstraintsPage::FillConstraintCombo()
{
    try
    {
        if (m_constraints.empty())
        {
            // The item data 0 marks a placeholder, which OnSelChangeConstraint reads as null and
            // ignores.
            InsertComboBoxExItem(QString::fromLatin1(kNoDataPageItemText), sheetImageError,
                                 *m_combo, -1, 0);
            return TRUE;
        }
        // Iterates by reference because the address of the stored element becomes the item data;
        // the address of a loop copy would dangle.
        for (ConstraintInfo& info : m_constraints)
            InsertComboBoxExItem(info.strName, sheetImageConstraint, *m_combo, -1,
                                 reinterpret_cast<std::intptr_t>(&info));
        return TRUE;
    }
    catch (...)
    {
        // A failure ends the filling with the items added so far.
        return FALSE;
    }
}

void CConstraintsPage::OnSelChangeConstraint()
{
    if (!m_combo)
        return;
    const auto* info = reinterpret_cast<const ConstraintInfo*>(
        GetComboBoxExItemData(*m_combo, m_combo->GetCurSel()));
    if (!info)
        return;
    m_stType->setText(info->strType);
    m_strExpression.clear();
    // Looked up by the stored name: a name that itself holds " (" still
    // finds its expression.
    const QString key =
        (m_pObjectInfo ? m_pObjectInfo->m_strCatalog + QLatin1Char('.') + m_pObjectInfo->m_strSchema
                       : QStringLiteral(".")) +
        QLatin1Char('.') + info->strConstraintName;
    // A stored clause wins, even an empty one. Without one, a type containing "CHECK" gets the
    // not-capable text, while others, such as "PRIMARY KEY", leave the box empty.
    const auto found = m_checkClauses.find(key);
    if (found != m_checkClauses.end())
        m_strExpression = found->second;
    else if (info->strType.contains(QStringLiteral("CHECK")))
        m_strExpression = QString::fromLatin1(kNotCapableItemText);
    m_wndExpression->setPlainText(m_strExpression);
}
