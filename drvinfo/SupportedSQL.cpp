/*
 * Reads what a data source says about its SQL dialect and presents it twice, as rows of a page and
 * as a section of the report. Load turns the answers into member fields, and both outputs work
 * from those fields, so the report does not depend on the page having been shown. OnInitDialog
 * pairs each value control with the address of its field, and UpdateData copies the fields into
 * the controls through these pairs. The constructor loads before there are controls; a later Load
 * refreshes them if they exist.
 */
#include "drvinfo/SupportedSQL.h"

#include "drvinfo/InfoRenderers.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>

#include <map>

namespace
{

// The report's list of set flags: every name with a blank in front, a comma
// before each after the first; none gives noneText.
QString SetFlagNames(const std::vector<ListItem>& items, const char* noneText)
{
    QString text;
    for (const auto& [set, name] : items)
        if (set)
        {
            // With ADD and DROP both set the text grows from " ADD" to " ADD, DROP". It is still
            // empty at the first set name, so no comma leads even when earlier items are unset.
            if (!text.isEmpty())
                text += u',';
            text += u' ' + QString::fromLatin1(name);
        }
    return text.isEmpty() ? QString::fromLatin1(noneText) : text;
}

} // namespace

CSupportedSQL::CSupportedSQL(DriverInfoSource* pDatabase)
    : CODBCInfoPage(pDatabase, QStringLiteral("Supported SQL"))
{
    // The class is final, so this virtual call reaches its own Load. The page has no controls yet,
    // and the values wait in the fields for OnInitDialog.
    Load();
}

void CSupportedSQL::Load()
{
    // With a closed database the fields keep what they hold: empty texts and false flags on a new
    // page.
    if (!m_pDatabase->IsOpen())
        return;
    const std::uint32_t alter = m_pDatabase->InfoDWord(SQL_ALTER_TABLE);
    // One answer carries several yes/no facts, one per bit: a mask of 3 holds both 1 (add) and 2
    // (drop), so both flags become true.
    m_bAddColumn = (alter & SQL_AT_ADD_COLUMN) != 0;
    m_bDropColumn = (alter & SQL_AT_DROP_COLUMN) != 0;
    m_strColumnAliases = GetInfoSupported(m_pDatabase, SQL_COLUMN_ALIAS);
    static const std::map<int, const char*> correlation = {
        {SQL_CN_NONE, "Not Supported"},
        {SQL_CN_DIFFERENT, "Supported, table names must be different"},
        {SQL_CN_ANY, "Supported"}};
    // The table is searched with find, so a code that is not in it leaves the text unchanged.
    if (const auto found = correlation.find(m_pDatabase->InfoWord(SQL_CORRELATION_NAME));
        found != correlation.end())
        m_strCorrelationNames = QString::fromLatin1(found->second);
    m_strExpressionsInOrderBy = GetInfoSupported(m_pDatabase, SQL_EXPRESSIONS_IN_ORDERBY);
    static const std::map<int, const char*> groupBy = {{0, "GROUP BY Not Supported"},
                                                       {1, "GROUP BY Equals SELECT"},
                                                       {2, "GROUP BY Contains SELECT"},
                                                       {3, "No Relation"}};
    if (const auto found = groupBy.find(m_pDatabase->InfoWord(SQL_GROUP_BY));
        found != groupBy.end())
        m_strGroupBy = QString::fromLatin1(found->second);
    m_strLikeEscape = GetInfoSupported(m_pDatabase, SQL_LIKE_ESCAPE_CLAUSE);
    m_strOrderByInSelect = GetInfoYesNo(m_pDatabase, SQL_ORDER_BY_COLUMNS_IN_SELECT);
    static const std::map<QString, const char*> outerJoins = {{QStringLiteral("N"), "No"},
                                                              {QStringLiteral("Y"), "Yes"},
                                                              {QStringLiteral("P"), "Partial"},
                                                              {QStringLiteral("F"), "Full"}};
    // The answer must match a key exactly, in upper case: "P" gives "Partial".
    if (const auto found = outerJoins.find(GetInfoString(m_pDatabase, SQL_OUTER_JOINS));
        found != outerJoins.end())
        m_strOuterJoins = QString::fromLatin1(found->second);
    const std::uint32_t positioned = m_pDatabase->InfoDWord(SQL_POSITIONED_STATEMENTS);
    m_bPosDelete = (positioned & SQL_PS_POSITIONED_DELETE) != 0;
    m_bPosUpdate = (positioned & SQL_PS_POSITIONED_UPDATE) != 0;
    m_bPosSelectForUpdate = (positioned & SQL_PS_SELECT_FOR_UPDATE) != 0;
    const std::uint32_t subqueries = m_pDatabase->InfoDWord(SQL_SUBQUERIES);
    m_bComparison = (subqueries & SQL_SQ_COMPARISON) != 0;
    m_bExists = (subqueries & SQL_SQ_EXISTS) != 0;
    m_bIn = (subqueries & SQL_SQ_IN) != 0;
    m_bQuantified = (subqueries & SQL_SQ_QUANTIFIED) != 0;
    m_bCorrelated = (subqueries & SQL_SQ_CORRELATED_SUBQUERIES) != 0;
    const std::uint32_t unions = m_pDatabase->InfoDWord(SQL_UNION);
    m_bUnion = (unions & SQL_U_UNION) != 0;
    m_bUnionAll = (unions & SQL_U_UNION_ALL) != 0;
    // During the constructor's call this is false, and m_texts and m_flags are still empty.
    if (HasWindow())
        UpdateData();
}

void CSupportedSQL::WriteToFile(CReportFile& file)
{
    if (!m_pDatabase->IsOpen())
        return;
    file.WriteString(QStringLiteral("Supported SQL\n-------------\n"));
    // The label stops at the dash because the names from SetFlagNames bring their own leading
    // blank.
    file.WriteString(QStringLiteral("  ALTER TABLE Support -") +
                     SetFlagNames({{m_bAddColumn, "ADD"}, {m_bDropColumn, "DROP"}}, " <none>") +
                     u'\n');
    const auto line = [&](const char* label, const QString& value)
    { file.WriteString(QString::fromLatin1(label) + value + u'\n'); };
    // The labels are padded on the left to 21 characters so that the dashes line up; a new label
    // should keep that width.
    line("       Column Aliases - ", m_strColumnAliases);
    line("    Correlation Names - ", m_strCorrelationNames);
    line(" ORDER BY Expressions - ", m_strExpressionsInOrderBy);
    line("GROUP BY NonAggregate - ", m_strGroupBy);
    line("LIKE Escape Character - ", m_strLikeEscape);
    line("   ORDER BY in SELECT - ", m_strOrderByInSelect);
    line("   Outer Join Support - ", m_strOuterJoins);
    file.WriteString(QStringLiteral("Positioned Statements -") +
                     SetFlagNames({{m_bPosDelete, "Delete"},
                                   {m_bPosUpdate, "Update"},
                                   {m_bPosSelectForUpdate, "Select for Update"}},
                                  " <none>") +
                     u'\n');
    // Names come out in the order of this list, not of the bits: a mask of 0x13 (comparison 1,
    // EXISTS 2, correlated 16) writes " Correlated, Comparison, EXISTS".
    file.WriteString(QStringLiteral("     Subquery Support -") +
                     SetFlagNames({{m_bCorrelated, "Correlated"},
                                   {m_bComparison, "Comparison"},
                                   {m_bExists, "EXISTS"},
                                   {m_bIn, "IN"},
                                   {m_bQuantified, "Quantified"}},
                                  "<none>") +
                     u'\n');
    file.WriteString(QStringLiteral("        UNION Support -") +
                     SetFlagNames({{m_bUnion, "UNION"}, {m_bUnionAll, "UNION ALL"}}, "<none>") +
                     QStringLiteral("\n\n"));
}

void CSupportedSQL::OnInitDialog()
{
    // Installing the layout on the page first gives AddValue a parent widget for its labels.
    auto* form = new QFormLayout(this);
    const auto flagRow =
        [&](const char* label, std::vector<std::pair<const char*, const bool*>> flags)
    {
        auto* row = new QWidget(this);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        for (const auto& [text, field] : flags)
        {
            QCheckBox* box = AddFlag(row, QString::fromLatin1(text));
            layout->addWidget(box);
            // The pair stores a pointer to the member, so UpdateData sees values loaded later. The
            // row owns the box; the list just borrows it.
            m_flags.emplace_back(box, field);
        }
        layout->addStretch();
        form->addRow(QString::fromLatin1(label), row);
    };
    // field must refer to a member of the page: its address is kept after this call, and a
    // temporary would leave it dangling.
    const auto text = [&](const char* label, const QString& field)
    { m_texts.emplace_back(AddValue(form, QString::fromLatin1(label)), &field); };
    flagRow("ALTER TABLE support:",
            {{"ADD Column", &m_bAddColumn}, {"DROP Column", &m_bDropColumn}});
    text("Column Aliases:", m_strColumnAliases);
    text("Correlation Names:", m_strCorrelationNames);
    text("Expressions in ORDER BY:", m_strExpressionsInOrderBy);
    text("GROUP BY and Non-Aggregated Columns:", m_strGroupBy);
    text("LIKE Escape Character:", m_strLikeEscape);
    text("ORDER BY Columns Must Be In SELECT:", m_strOrderByInSelect);
    text("Outer Join Support:", m_strOuterJoins);
    flagRow("Positioned Statements:", {{"Delete", &m_bPosDelete},
                                       {"Update", &m_bPosUpdate},
                                       {"Select for Update", &m_bPosSelectForUpdate}});
    flagRow("Subquery Support:", {{"Correlated", &m_bCorrelated},
                                  {"Comparison", &m_bComparison},
                                  {"EXISTS", &m_bExists},
                                  {"IN", &m_bIn},
                                  {"Quantified", &m_bQuantified}});
    flagRow("UNION Support:", {{"UNION", &m_bUnion}, {"UNION ALL", &m_bUnionAll}});
    UpdateData();
}

void CSupportedSQL::UpdateData()
{
    for (const auto& [label, field] : m_texts)
        label->setText(*field);
    for (const auto& [box, field] : m_flags)
        SetFlag(box, *field);
}
