/*
 * Shows a selected node as up to six label and value rows, and builds the display names of
 * database objects. Fill chooses one of four layouts by the node's kind: connection root, object,
 * column or folder. The same six pairs of controls serve all four, so each layout has to set or
 * hide every row, or text from the node shown before would remain. The texts live only in the
 * controls: GetLabelText and GetValueText read them back from there, and the sheet takes its
 * caption that way.
 */
#include "explorer/SchemaPropertyPage.h"

#include "common/Identifiers.h"
#include "common/SchemaObjectInfo.h"
#include "explorer/SchemaColumnInfo.h"
#include "explorer/SchemaNodeKind.h"
#include "explorer/SchemaView.h"
#include "explorer/SchemaViewProperties.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace
{
// The text of a folder kind, plain or sorted; empty for other kinds.
QString FolderText(int nKind)
{
    // BaseSchemaKind brings a sorted folder kind back to its plain one, so one case serves both.
    // Fill takes the empty default as the sign that the kind is no folder.
    switch (BaseSchemaKind(nKind))
    {
    case kindTablesFolder:
        return QStringLiteral("Tables");
    case kindViewsFolder:
        return QStringLiteral("Views");
    case kindProceduresFolder:
        return QStringLiteral("Packages/Procedures/Functions");
    case kindSystemTablesFolder:
        return QStringLiteral("System Tables");
    case kindSynonymsFolder:
        return QStringLiteral("Aliases/Synonyms");
    case kindTempTablesFolder:
        return QStringLiteral("Temporary Tables");
    default:
        return QString();
    }
}

// A part and its blank, kept even when the part after it is missing.
QString Joined(const QString& first, const QString& second)
{
    return first + QLatin1Char(' ') + second;
}
} // namespace

QString SchemaObjectDisplayName(const ExplorerFacts& facts, const CSchemaObjectInfo& object)
{
    const QString& open = facts.strQuotePrefix;
    const QString& close = facts.strQuoteSuffix;
    // Without a separator from the connection a dot is used, so that schema and name never run
    // together.
    const QString schemaSeparator =
        facts.strSchemaSeparator.isEmpty() ? QStringLiteral(".") : facts.strSchemaSeparator;
    if (facts.bDbmsMySql)
    {
        // A difference in length shows that MySqlObjectName cut the database off the name. If it
        // gives "orders" for "shop.orders", 6 characters against 11, the result is "shop" and
        // "orders", each quoted, with the catalog separator between them. Equal lengths mean
        // nothing was cut, and the name takes the schema form below.
        const QString own =
            MySqlObjectName(object.m_strName, object.m_strCatalog, facts.strCatalogSeparator);
        // A name given with its database shows the database and the name,
        // each quoted.
        if (own.size() != object.m_strName.size())
            return QuoteIdentifier(open, object.m_strCatalog, close) + facts.strCatalogSeparator +
                   QuoteIdentifier(open, own, close);
    }
    return QuoteQualifiedName(open, object.m_strSchema, object.m_strName, close, schemaSeparator);
}

CSchemaPropertyPage::CSchemaPropertyPage() : CPropertyPage(QStringLiteral("General")) {}

// The controls are children of pWnd and are deleted with it; the QPointer members then turn null,
// which the row methods test for. The label texts set here are those of the root's layout, and
// Fill replaces them for other kinds.
void CSchemaPropertyPage::CreateControls(QWidget* pWnd)
{
    static const char* const labels[kGeneralPageRows] = {
        "User ID:", "Data source:", "Server:", "DBMS name:", "Provider:", "Driver:"};
    auto* layout = new QGridLayout(pWnd);
    for (int row = 0; row < kGeneralPageRows; ++row)
    {
        m_labels[row] = new QLabel(QString::fromLatin1(labels[row]), pWnd);
        m_labels[row]->setObjectName(QString::number(1024 + row));
        auto* value = new QLineEdit(pWnd);
        // Values are named 1018 to 1023 and labels 1024 to 1029. A seventh row would give its
        // value the name 1024, which the first label already has.
        value->setObjectName(QString::number(1018 + row));
        value->setReadOnly(true);
        value->setFrame(false);
        m_values[row] = value;
        layout->addWidget(m_labels[row], row, 0);
        layout->addWidget(value, row, 1);
    }
    layout->setColumnStretch(1, 1);
    // The empty row below the last one takes the spare height, which keeps the six rows together
    // at the top.
    layout->setRowStretch(kGeneralPageRows, 1);
}

// A null label or value leaves the row hidden, which is how Fill blanks rows a layout does not
// use. nRow is not checked and must be 0 to 5.
void CSchemaPropertyPage::ShowLabelValuePair(int nRow, const QString* label, const QString* value)
{
    if (!m_labels[nRow] || !m_values[nRow])
        return;
    m_labels[nRow]->hide();
    m_values[nRow]->hide();
    if (label && value)
        SetLabelValuePair(nRow, *label, *value);
}

void CSchemaPropertyPage::SetLabelValuePair(int nRow, const QString& label, const QString& value)
{
    if (!m_labels[nRow] || !m_values[nRow])
        return;
    m_labels[nRow]->setText(label);
    m_values[nRow]->setText(value);
    // setText leaves the cursor at the end, and a long value would then be scrolled to its tail;
    // this shows its beginning.
    m_values[nRow]->setCursorPosition(0);
    m_labels[nRow]->show();
    m_values[nRow]->show();
}

// The rows stay as they were when the host, the needed record or a known kind is missing. Only a
// column kind uses both pObject and pColumn, and there pObject may be null: the name is then shown
// without its table.
void CSchemaPropertyPage::Fill(CSchemaView* pView, int nKind, const CSchemaObjectInfo* pObject,
                               const CSchemaColumnInfo* pColumn)
{
    CExplorerHost* host = pView ? pView->GetExplorerHost() : nullptr;
    if (!host)
        return;
    const ExplorerFacts facts = host->GetExplorerFacts();
    if (nKind == kindRoot)
    {
        const ConnectionPropertiesFacts connection = ReadConnectionPropertiesFacts(*pView);
        // The file DSN stands in only when there is no data source name.
        const QString dataSource = !connection.strDataSourceName.isEmpty()
                                       ? connection.strDataSourceName
                                       : connection.strFileDsn;
        SetLabelValuePair(0, QStringLiteral("User ID:"), connection.strUserId);
        SetLabelValuePair(1, QStringLiteral("Data source:"), dataSource);
        SetLabelValuePair(2, QStringLiteral("Server:"), connection.strServerName);
        SetLabelValuePair(3, QStringLiteral("DBMS name:"),
                          Joined(connection.strDbmsDisplayName, connection.strDbmsVersion));
        SetLabelValuePair(4, QStringLiteral("Provider:"),
                          Joined(connection.strProviderName, connection.strProviderVersion));
        SetLabelValuePair(5, QStringLiteral("Driver:"),
                          Joined(connection.strDriverName, connection.strDriverVersion));
        return;
    }
    if (IsObjectKind(nKind))
    {
        if (!pObject)
            return;
        // An object has five facts. Without this, the sixth row would still show the "Driver:" or
        // "Is nullable:" of an earlier node.
        ShowLabelValuePair(5, nullptr, nullptr);
        const QString name = SchemaObjectDisplayName(facts, *pObject);
        // The table holds addresses, not copies, so name and the object must outlive the loop.
        // None of the addresses is null, so an object without a catalog still shows the "Catalog:"
        // label with an empty value.
        const std::pair<const char*, const QString*> rows[] = {
            {"Name:", &name},
            {"Type:", &pObject->m_strType},
            {"Catalog:", &pObject->m_strCatalog},
            {"Schema:", &pObject->m_strSchema},
            {"Remarks:", &pObject->m_strDescription}};
        for (int row = 0; row < 5; ++row)
        {
            const QString label = QString::fromLatin1(rows[row].first);
            ShowLabelValuePair(row, &label, rows[row].second);
        }
        return;
    }
    if (IsColumnLikeKind(nKind))
    {
        if (!pColumn)
            return;
        QString name = pColumn->m_strName;
        // A procedure's parameter keeps its bare name. Other columns are built from the inside
        // out: quoted name, then description, then the object in front. With brackets as quotes,
        // column id of dbo.orders described as "key" becomes [dbo].[orders].[id] (key).
        if (nKind != kindProcedureColumn)
        {
            name = QuoteIdentifier(facts.strQuotePrefix, pColumn->m_strName, facts.strQuoteSuffix);
            if (!pColumn->m_strDescription.isEmpty())
                name += QStringLiteral(" (") + pColumn->m_strDescription + QLatin1Char(')');
            // With bDbmsText set, the column stands without its table's name.
            if (!facts.bDbmsText && pObject)
                name = SchemaObjectDisplayName(facts, *pObject) + QLatin1Char('.') + name;
        }
        SetLabelValuePair(0, QStringLiteral("Name:"), name);
        SetLabelValuePair(1, QStringLiteral("Data type:"), pColumn->m_strDataType);
        SetLabelValuePair(2, QStringLiteral("Length:"), pColumn->m_strLength);
        SetLabelValuePair(3, QStringLiteral("Precision:"), pColumn->m_strPrecision);
        SetLabelValuePair(4, QStringLiteral("Scale:"), pColumn->m_strScale);
        SetLabelValuePair(5, QStringLiteral("Is nullable:"), pColumn->m_strIsNullable);
        return;
    }
    const QString folder = FolderText(nKind);
    if (folder.isEmpty())
        return;
    // A folder uses only rows 0 and 1, for instance "Tables" and "All Tables"; rows 2 to 5 are
    // hidden to clear what an earlier node left there.
    for (int row = 2; row < kGeneralPageRows; ++row)
        ShowLabelValuePair(row, nullptr, nullptr);
    const QString nameLabel = QStringLiteral("Name:");
    const QString typeLabel = QStringLiteral("Type:");
    const QString type = QStringLiteral("All ") + folder;
    ShowLabelValuePair(0, &nameLabel, &folder);
    ShowLabelValuePair(1, &typeLabel, &type);
}

QString CSchemaPropertyPage::GetLabelText(int nRow) const
{
    if (nRow < 0 || nRow >= kGeneralPageRows || !IsRowShown(nRow))
        return QString();
    return m_labels[nRow]->text();
}

// A hidden row may still hold the text of an earlier node, so it is reported as empty rather than
// read.
QString CSchemaPropertyPage::GetValueText(int nRow) const
{
    if (nRow < 0 || nRow >= kGeneralPageRows || !IsRowShown(nRow))
        return QString();
    return m_values[nRow]->text();
}

bool CSchemaPropertyPage::IsRowShown(int nRow) const
{
    // isHidden tells whether the control itself was hidden. isVisible would be false for every row
    // while the sheet is not on screen, and the sheet reads row 0 for its caption before it is
    // shown.
    return nRow >= 0 && nRow < kGeneralPageRows && m_labels[nRow] && m_values[nRow] &&
           !m_labels[nRow]->isHidden() && !m_values[nRow]->isHidden();
}
