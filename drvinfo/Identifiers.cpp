/*
 * Reads the driver's identifier rules, terms and keywords and presents them twice, as page widgets
 * and as a section of the text report. The constructor already calls Load, which fills the text
 * fields before any widget exists; OnInitDialog later builds the widgets and copies the fields
 * into them. A Load made while the window exists refreshes the widgets as well. Driver keywords
 * are not kept in a field: the list and the report each ask the data source again.
 */
#include "drvinfo/Identifiers.h"

#include "drvinfo/InfoRenderers.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>

#include <map>

namespace
{

// SQL_KEYWORDS comes in a buffer of this size.
constexpr int kKeywordChars = 32000;
// These widths are passed to WrappedKeywordLines, which leaves the comma it is about to add out of
// its test, so a full line can be one character longer.
constexpr int kOdbcKeywordLine = 95;
constexpr int kDriverKeywordLine = 75;
constexpr int kSpecialCharactersLine = 75;

// A code missing from the table leaves the field as it was. A rejected info type reads as 0, which
// is none of the four codes, so on a new page the text stays empty.
void SetCase(QString& field, int value)
{
    static const std::map<int, const char*> texts = {{SQL_IC_UPPER, "Upper"},
                                                     {SQL_IC_LOWER, "Lower"},
                                                     {SQL_IC_SENSITIVE, "Sensitive"},
                                                     {SQL_IC_MIXED, "Mixed"}};
    if (const auto found = texts.find(value); found != texts.end())
        field = QString::fromLatin1(found->second);
}

// Clearing first lets a repeated Load replace the rows instead of appending to them.
void FillList(QListWidget* list, const QStringList& items)
{
    list->clear();
    list->addItems(items);
}

} // namespace

CIdentifiers::CIdentifiers(DriverInfoSource* pDatabase)
    : CODBCInfoPage(pDatabase, QStringLiteral("Identifiers"))
{
    Load();
}

QString CIdentifiers::OdbcKeywordText()
{
    return QStringLiteral(SQL_ODBC_KEYWORDS);
}

// Uses its own large buffer because a keyword list can easily exceed the 200 characters
// GetInfoString allows.
QString CIdentifiers::DriverKeywordText()
{
    return m_pDatabase->InfoText(SQL_KEYWORDS, kKeywordChars);
}

// With a closed data source nothing is touched, so fields and widgets keep their last contents.
void CIdentifiers::Load()
{
    if (!m_pDatabase->IsOpen())
        return;
    SetCase(m_strIdentifierCase, m_pDatabase->InfoWord(SQL_IDENTIFIER_CASE));
    m_strIdentifierQuoteChar = GetInfoString(m_pDatabase, SQL_IDENTIFIER_QUOTE_CHAR);
    m_strSchemaTerm = GetInfoString(m_pDatabase, SQL_SCHEMA_TERM);
    m_strProcedureTerm = GetInfoString(m_pDatabase, SQL_PROCEDURE_TERM);
    // Any value but these two, such as the 0 of a rejected info type, leaves the location text
    // unchanged.
    switch (m_pDatabase->InfoWord(SQL_CATALOG_LOCATION))
    {
    case SQL_CL_START:
        m_strCatalogLocation = QStringLiteral("Start");
        break;
    case SQL_CL_END:
        m_strCatalogLocation = QStringLiteral("End");
        break;
    default:
        break;
    }
    m_strCatalogNameSeparator = GetInfoString(m_pDatabase, SQL_CATALOG_NAME_SEPARATOR);
    m_strCatalogTerm = GetInfoString(m_pDatabase, SQL_CATALOG_TERM);
    SetCase(m_strQuotedIdentifierCase, m_pDatabase->InfoWord(SQL_QUOTED_IDENTIFIER_CASE));
    m_strSearchPatternEscape = GetInfoString(m_pDatabase, SQL_SEARCH_PATTERN_ESCAPE);
    m_strSpecialCharacters = GetInfoString(m_pDatabase, SQL_SPECIAL_CHARACTERS);
    m_strTableTerm = GetInfoString(m_pDatabase, SQL_TABLE_TERM);
    // The constructor's call comes before OnInitDialog, when the list and edit pointers are still
    // null; this test keeps it away from them.
    if (HasWindow())
    {
        FillDriverKeywords();
        UpdateData();
    }
}

void CIdentifiers::FillDriverKeywords()
{
    FillList(m_listDriverKeywords, SplitKeywordText(DriverKeywordText()));
}

// Needs no window: the values come from the fields Load filled and the keywords straight from the
// data source, in the driver's order rather than the sorted order of the lists.
void CIdentifiers::WriteToFile(CReportFile& file)
{
    if (!m_pDatabase->IsOpen())
        return;
    file.WriteString(QStringLiteral("Identifiers\n-----------\nODBC Keywords\n-------------\n"));
    file.WriteString(WrappedKeywordLines(SplitKeywordText(OdbcKeywordText()), kOdbcKeywordLine));
    file.WriteString(QStringLiteral("Driver-Specific Keywords\n------------------------\n"));
    file.WriteString(
        WrappedKeywordLines(SplitKeywordText(DriverKeywordText()), kDriverKeywordLine));
    const auto line = [&](const char* label, const QString& value)
    { file.WriteString(QString::fromLatin1(label) + value + u'\n'); };
    line("          Identifier Case - ", m_strIdentifierCase);
    line("   Quoted Identifier Case - ", m_strQuotedIdentifierCase);
    line("    Search Pattern Escape - ", m_strSearchPatternEscape);
    line("    Identifier Quote Char - ", m_strIdentifierQuoteChar);
    line("         Catalog Location - ", m_strCatalogLocation);
    line("        Catalog Separator - ", m_strCatalogNameSeparator);
    line("              Schema Term - ", m_strSchemaTerm);
    line("           Procedure Term - ", m_strProcedureTerm);
    line("             Catalog Term - ", m_strCatalogTerm);
    // The added newline, on top of the one the lambda writes, leaves a blank line before the next
    // heading.
    line("               Table Term - ", m_strTableTerm + u'\n');
    file.WriteString(QStringLiteral("Special Characters\n------------------\n"));
    if (m_strSpecialCharacters.isEmpty())
        file.WriteString(QStringLiteral("<none>\n\n"));
    else
    {
        // Cuts the text into pieces of 75 characters: 160 characters give lines of 75, 75 and 10.
        // The strict comparison keeps a text of exactly 75 on one line with no empty line after
        // it.
        QString rest = m_strSpecialCharacters;
        while (rest.size() > kSpecialCharactersLine)
        {
            file.WriteString(rest.left(kSpecialCharactersLine) + u'\n');
            rest = rest.mid(kSpecialCharactersLine);
        }
        file.WriteString(rest + u'\n');
    }
    file.WriteString(QStringLiteral("\n"));
}

void CIdentifiers::OnInitDialog()
{
    auto* grid = new QGridLayout(this);
    auto* driverLabel = new QLabel(QStringLiteral("&Driver-Specific Keywords:"), this);
    auto* odbcLabel = new QLabel(QStringLiteral("ODBC &Keywords:"), this);
    grid->addWidget(driverLabel, 0, 0);
    grid->addWidget(odbcLabel, 0, 1);
    m_listDriverKeywords = new QListWidget(this);
    m_listOdbcKeywords = new QListWidget(this);
    // Each label's key reaches its list (a label without one shows the '&').
    driverLabel->setBuddy(m_listDriverKeywords);
    odbcLabel->setBuddy(m_listOdbcKeywords);
    for (QListWidget* list : {m_listDriverKeywords, m_listOdbcKeywords})
    {
        list->setSortingEnabled(true);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }
    grid->addWidget(m_listDriverKeywords, 1, 0);
    grid->addWidget(m_listOdbcKeywords, 1, 1);
    auto* form = new QFormLayout;
    grid->addLayout(form, 0, 2, 2, 1);
    // Pairs each value label with the address of its field, so UpdateData can show later values
    // without knowing the rows. The addresses point into this page object.
    const auto text = [&](const char* label, const QString& field)
    { m_texts.emplace_back(AddValue(form, QString::fromLatin1(label)), &field); };
    text("Identifier Case:", m_strIdentifierCase);
    text("Quoted Identifier Case:", m_strQuotedIdentifierCase);
    text("Search Pattern Escape:", m_strSearchPatternEscape);
    text("Identifier Quote Character:", m_strIdentifierQuoteChar);
    text("Catalog Location:", m_strCatalogLocation);
    text("Catalog Name Separator:", m_strCatalogNameSeparator);
    text("Schema Term:", m_strSchemaTerm);
    text("Procedure Term:", m_strProcedureTerm);
    text("Catalog Term:", m_strCatalogTerm);
    text("Table Term:", m_strTableTerm);
    m_editSpecialCharacters = new QPlainTextEdit(this);
    m_editSpecialCharacters->setReadOnly(true);
    form->addRow(QStringLiteral("Special Characters:"), m_editSpecialCharacters);

    // Filled only here, since the ODBC keywords are a compile-time text that no Load can change.
    FillList(m_listOdbcKeywords, SplitKeywordText(OdbcKeywordText()));
    FillDriverKeywords();
    UpdateData();
}

// Copies one way, from fields to widgets, and needs the edit control that OnInitDialog creates.
void CIdentifiers::UpdateData()
{
    for (const auto& [label, field] : m_texts)
        label->setText(*field);
    m_editSpecialCharacters->setPlainText(m_strSpecialCharacters);
}
