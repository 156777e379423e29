/*
 * Shows and reports which ODBC API functions and scalar functions a driver supports. The static
 * tables pair ODBC constants with names and are copied once into member maps, keyed by function id
 * or by mask bit; support itself is not stored there but tested at each pass against what the
 * source answers. OnInitDialog makes the two lists and then calls Load, which fills them and sorts
 * them by name. WriteToFile uses the same maps and tests without touching the lists, and writes in
 * the maps' own order.
 */
#include "drvinfo/Functions.h"

#include "common/ListSortHelper.h"
#include "common/StaticLink.h"
#include "common/WindowHelpers.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/WaitCursor.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>

namespace
{

// One flag of the 32-bit mask SQLGetInfo returns for a category. The bit becomes the map key, so
// it must be unique within its table, yet it recurs across tables: SQL_FN_STR_CONCAT and
// SQL_FN_NUM_ABS are both 1. That is why the categories need separate maps.
struct NamedBit
{
    std::uint32_t bit;
    const char* name;
};

// LOCATE and LOCATE2 are two flags for one SQL function, the first for the form with a start
// position and the second for the form without.
const NamedBit kStringFunctions[] = {
    {SQL_FN_STR_CONCAT, "CONCAT"},
    {SQL_FN_STR_INSERT, "INSERT"},
    {SQL_FN_STR_LEFT, "LEFT"},
    {SQL_FN_STR_LTRIM, "LTRIM"},
    {SQL_FN_STR_LENGTH, "LENGTH"},
    {SQL_FN_STR_LOCATE, "LOCATE"},
    {SQL_FN_STR_LCASE, "LCASE"},
    {SQL_FN_STR_REPEAT, "REPEAT"},
    {SQL_FN_STR_REPLACE, "REPLACE"},
    {SQL_FN_STR_RIGHT, "RIGHT"},
    {SQL_FN_STR_RTRIM, "RTRIM"},
    {SQL_FN_STR_SUBSTRING, "SUBSTRING"},
    {SQL_FN_STR_UCASE, "UCASE"},
    {SQL_FN_STR_ASCII, "ASCII"},
    {SQL_FN_STR_CHAR, "CHAR"},
    {SQL_FN_STR_DIFFERENCE, "DIFFERENCE"},
    {SQL_FN_STR_LOCATE_2, "LOCATE2"},
    {SQL_FN_STR_SOUNDEX, "SOUNDEX"},
    {SQL_FN_STR_SPACE, "SPACE"},
    {SQL_FN_STR_BIT_LENGTH, "BIT_LENGTH"},
    {SQL_FN_STR_CHAR_LENGTH, "CHAR_LENGTH"},
    {SQL_FN_STR_CHARACTER_LENGTH, "CHARACTER_LENGTH"},
    {SQL_FN_STR_OCTET_LENGTH, "OCTET_LENGTH"},
    {SQL_FN_STR_POSITION, "POSITION"},
};

const NamedBit kNumericFunctions[] = {
    {SQL_FN_NUM_ABS, "ABS"},         {SQL_FN_NUM_ACOS, "ACOS"},   {SQL_FN_NUM_ASIN, "ASIN"},
    {SQL_FN_NUM_ATAN, "ATAN"},       {SQL_FN_NUM_ATAN2, "ATAN2"}, {SQL_FN_NUM_CEILING, "CEILING"},
    {SQL_FN_NUM_COS, "COS"},         {SQL_FN_NUM_COT, "COT"},     {SQL_FN_NUM_EXP, "EXP"},
    {SQL_FN_NUM_FLOOR, "FLOOR"},     {SQL_FN_NUM_LOG, "LOG"},     {SQL_FN_NUM_MOD, "MOD"},
    {SQL_FN_NUM_SIGN, "SIGN"},       {SQL_FN_NUM_SIN, "SIN"},     {SQL_FN_NUM_SQRT, "SQRT"},
    {SQL_FN_NUM_TAN, "TAN"},         {SQL_FN_NUM_PI, "PI"},       {SQL_FN_NUM_RAND, "RAND"},
    {SQL_FN_NUM_DEGREES, "DEGREES"}, {SQL_FN_NUM_LOG10, "LOG10"}, {SQL_FN_NUM_POWER, "POWER"},
    {SQL_FN_NUM_RADIANS, "RADIANS"}, {SQL_FN_NUM_ROUND, "ROUND"}, {SQL_FN_NUM_TRUNCATE, "TRUNCATE"},
};

const NamedBit kTimeDateFunctions[] = {
    {SQL_FN_TD_NOW, "NOW"},
    {SQL_FN_TD_CURDATE, "CURDATE"},
    {SQL_FN_TD_DAYOFMONTH, "DAYOFMONTH"},
    {SQL_FN_TD_DAYOFWEEK, "DAYOFWEEK"},
    {SQL_FN_TD_DAYOFYEAR, "DAYOFYEAR"},
    {SQL_FN_TD_MONTH, "MONTH"},
    {SQL_FN_TD_QUARTER, "QUARTER"},
    {SQL_FN_TD_WEEK, "WEEK"},
    {SQL_FN_TD_YEAR, "YEAR"},
    {SQL_FN_TD_CURTIME, "CURTIME"},
    {SQL_FN_TD_HOUR, "HOUR"},
    {SQL_FN_TD_MINUTE, "MINUTE"},
    {SQL_FN_TD_SECOND, "SECOND"},
    {SQL_FN_TD_TIMESTAMPADD, "TIMESTAMPADD"},
    {SQL_FN_TD_TIMESTAMPDIFF, "TIMESTAMPDIFF"},
    {SQL_FN_TD_DAYNAME, "DAYNAME"},
    {SQL_FN_TD_MONTHNAME, "MONTHNAME"},
    {SQL_FN_TD_CURRENT_DATE, "CURRENT_DATE"},
    {SQL_FN_TD_CURRENT_TIME, "CURRENT_TIME"},
    {SQL_FN_TD_CURRENT_TIMESTAMP, "CURRENT_TIMESTAMP"},
    {SQL_FN_TD_EXTRACT, "EXTRACT"},
};

const NamedBit kSystemFunctions[] = {
    {SQL_FN_SYS_USERNAME, "USER"}, {SQL_FN_SYS_DBNAME, "DATABASE"}, {SQL_FN_SYS_IFNULL, "IFNULL"}};

const NamedBit kConversionFunctions[] = {{SQL_FN_CVT_CONVERT, "CONVERT"},
                                         {SQL_FN_CVT_CAST, "CAST"}};

// Unlike the bit of a NamedBit, the id is a plain number, which FunctionExists turns into a word
// and a bit.
struct NamedFunction
{
    std::uint16_t id;
    const char* name;
};

// Both the list and the report walk the map made from this table, so a function absent here is not
// shown even when the driver supports it.
const NamedFunction kApiFunctions[] = {
    {SQL_API_SQLBINDCOL, "SQLBindCol"},
    {SQL_API_SQLCANCEL, "SQLCancel"},
    {SQL_API_SQLCOLATTRIBUTE, "SQLColAttribute"},
    {SQL_API_SQLCONNECT, "SQLConnect"},
    {SQL_API_SQLDESCRIBECOL, "SQLDescribeCol"},
    {SQL_API_SQLDISCONNECT, "SQLDisconnect"},
    {SQL_API_SQLEXECDIRECT, "SQLExecDirect"},
    {SQL_API_SQLEXECUTE, "SQLExecute"},
    {SQL_API_SQLFETCH, "SQLFetch"},
    {SQL_API_SQLFREESTMT, "SQLFreeStmt"},
    {SQL_API_SQLGETCURSORNAME, "SQLGetCursorName"},
    {SQL_API_SQLNUMRESULTCOLS, "SQLNumResultCols"},
    {SQL_API_SQLPREPARE, "SQLPrepare"},
    {SQL_API_SQLROWCOUNT, "SQLRowCount"},
    {SQL_API_SQLSETCURSORNAME, "SQLSetCursorName"},
    {SQL_API_SQLBULKOPERATIONS, "SQLBulkOperations"},
    {SQL_API_SQLCOLUMNS, "SQLColumns"},
    {SQL_API_SQLDRIVERCONNECT, "SQLDriverConnect"},
    {SQL_API_SQLGETDATA, "SQLGetData"},
    {SQL_API_SQLGETINFO, "SQLGetInfo"},
    {SQL_API_SQLGETTYPEINFO, "SQLGetTypeInfo"},
    {SQL_API_SQLPARAMDATA, "SQLParamData"},
    {SQL_API_SQLPUTDATA, "SQLPutData"},
    {SQL_API_SQLSPECIALCOLUMNS, "SQLSpecialColumns"},
    {SQL_API_SQLSTATISTICS, "SQLStatistics"},
    {SQL_API_SQLTABLES, "SQLTables"},
    {SQL_API_SQLBROWSECONNECT, "SQLBrowseConnect"},
    {SQL_API_SQLCOLUMNPRIVILEGES, "SQLColumnPrivileges"},
    {SQL_API_SQLDESCRIBEPARAM, "SQLDescribeParam"},
    {SQL_API_SQLFOREIGNKEYS, "SQLForeignKeys"},
    {SQL_API_SQLMORERESULTS, "SQLMoreResults"},
    {SQL_API_SQLNATIVESQL, "SQLNativeSql"},
    {SQL_API_SQLNUMPARAMS, "SQLNumParams"},
    {SQL_API_SQLPRIMARYKEYS, "SQLPrimaryKeys"},
    {SQL_API_SQLPROCEDURECOLUMNS, "SQLProcedureColumns"},
    {SQL_API_SQLPROCEDURES, "SQLProcedures"},
    {SQL_API_SQLSETPOS, "SQLSetPos"},
    {SQL_API_SQLTABLEPRIVILEGES, "SQLTablePrivileges"},
    {SQL_API_SQLBINDPARAMETER, "SQLBindParameter"},
    {SQL_API_SQLALLOCHANDLE, "SQLAllocHandle"},
    {SQL_API_SQLCLOSECURSOR, "SQLCloseCursor"},
    {SQL_API_SQLCOPYDESC, "SQLCopyDesc"},
    {SQL_API_SQLENDTRAN, "SQLEndTran"},
    {SQL_API_SQLFREEHANDLE, "SQLFreeHandle"},
    {SQL_API_SQLGETCONNECTATTR, "SQLGetConnectAttr"},
    {SQL_API_SQLGETDESCFIELD, "SQLGetDescField"},
    {SQL_API_SQLGETDESCREC, "SQLGetDescRec"},
    {SQL_API_SQLGETDIAGFIELD, "SQLGetDiagField"},
    {SQL_API_SQLGETDIAGREC, "SQLGetDiagRec"},
    {SQL_API_SQLGETENVATTR, "SQLGetEnvAttr"},
    {SQL_API_SQLGETSTMTATTR, "SQLGetStmtAttr"},
    {SQL_API_SQLSETCONNECTATTR, "SQLSetConnectAttr"},
    {SQL_API_SQLSETDESCFIELD, "SQLSetDescField"},
    {SQL_API_SQLSETDESCREC, "SQLSetDescRec"},
    {SQL_API_SQLSETENVATTR, "SQLSetEnvAttr"},
    {SQL_API_SQLSETSTMTATTR, "SQLSetStmtAttr"},
    {SQL_API_SQLFETCHSCROLL, "SQLFetchScroll"},
};

// Names end in one column, followed by " - Supported" or " - Not Supported".
constexpr int kNameColumn = 21;

// Pads on the left, so names end at column 21: ABS gets 18 spaces and SQLProcedureColumns two. A
// name longer than that gets none and moves the rest of its line to the right.
QString SupportLine(const QString& name, bool supported)
{
    const QString lead =
        name.size() < kNameColumn ? QString(kNameColumn - name.size(), u' ') : QString();
    return lead + name +
           (supported ? QStringLiteral(" - Supported\n") : QStringLiteral(" - Not Supported\n"));
}

// N is deduced from the array, so a table can grow without a count to keep. Two entries with the
// same bit would leave only the later one. The category text goes to the list's second column; the
// report takes its headings from Categories.
template <size_t N>
void FillMap(ScalarFunctionMap& map, const NamedBit (&names)[N], const char* category)
{
    for (const NamedBit& entry : names)
        map[entry.bit] = {entry.bit, QString::fromLatin1(entry.name),
                          QString::fromLatin1(category)};
}

} // namespace

CFunctions::CFunctions(DriverInfoSource* pDatabase)
    : CODBCInfoPage(pDatabase, QStringLiteral("Functions"))
{
}

// Sixteen functions share a word: the id without its low four bits picks the word, and those four
// bits pick the bit in it. SQLGetTypeInfo is 47, so it is bit 15 of word 2. The id must lie below
// 16 times the table's size.
bool CFunctions::FunctionExists(const FunctionTable& table, std::uint16_t id)
{
    return (table[id >> 4] & (1u << (id & 0xF))) != 0;
}

std::vector<CFunctions::Category> CFunctions::Categories()
{
    // The order here is the order of the report's sections. The pointers lead into this page's own
    // maps, so a Category must not outlive the page. A category added here also needs its FillMap
    // call in BuildScalarFunctionMaps, or it comes out without rows.
    return {{&m_mapStringFunctions, SQL_STRING_FUNCTIONS, "String Functions"},
            {&m_mapNumericFunctions, SQL_NUMERIC_FUNCTIONS, "Numeric Functions"},
            {&m_mapTimeDateFunctions, SQL_TIMEDATE_FUNCTIONS, "Time, Date, and Interval Functions"},
            {&m_mapSystemFunctions, SQL_SYSTEM_FUNCTIONS, "System Functions"},
            {&m_mapConversionFunctions, SQL_CONVERT_FUNCTIONS, "Conversion Functions"}};
}

void CFunctions::BuildScalarFunctionMaps()
{
    // The five maps are filled together, so the first one stands for them all.
    if (!m_mapStringFunctions.empty())
        return;
    FillMap(m_mapStringFunctions, kStringFunctions, "String");
    FillMap(m_mapNumericFunctions, kNumericFunctions, "Numeric");
    FillMap(m_mapTimeDateFunctions, kTimeDateFunctions, "Time, Date, and Interval");
    FillMap(m_mapSystemFunctions, kSystemFunctions, "System");
    FillMap(m_mapConversionFunctions, kConversionFunctions, "Conversion");
}

void CFunctions::BuildApiFunctionMap()
{
    if (!m_mapApiFunctions.empty())
        return;
    for (const NamedFunction& function : kApiFunctions)
        m_mapApiFunctions[function.id] = {function.id, QString::fromLatin1(function.name)};
}

void CFunctions::Load()
{
    // The lists are made in OnInitDialog; before that there is nothing to fill.
    if (!HasWindow())
        return;
    if (m_pDatabase->IsOpen())
    {
        // Cleared first, or a repeated Load would add the rows again.
        m_listApiFunctions->DeleteAllItems();
        const FunctionTable functions = m_pDatabase->Functions();
        BuildApiFunctionMap();
        int index = 0;
        for (const auto& [id, entry] : m_mapApiFunctions)
            m_listApiFunctions->InsertItem(index++, entry.strName,
                                           FunctionExists(functions, id) ? 1 : 0);
        // Rows show sorted by name, as the list keeps them.
        CListSortHelper(m_listApiFunctions, 0).Sort(true);
        m_listApiFunctions->resizeColumnToContents(0);

        m_listScalarFunctions->DeleteAllItems();
        BuildScalarFunctionMaps();
        index = 0;
        for (const Category& category : Categories())
            index = AddScalarCategoryRows(*category.map, m_pDatabase->InfoDWord(category.infoType),
                                          index);
        CListSortHelper(m_listScalarFunctions, 0).Sort(true);
    }
    m_listScalarFunctions->resizeColumnToContents(0);
    m_listScalarFunctions->resizeColumnToContents(1);
}

// Returns the next free index, so categories follow on from each other: the 24 string functions
// take 0 to 23 and return 24 for the numeric ones. With a mask of 5, CONCAT (1) and LEFT (4) show
// as supported and INSERT (2) does not; a mask of 0, as a rejected info type gives, marks the
// whole category unsupported.
int CFunctions::AddScalarCategoryRows(const ScalarFunctionMap& map, std::uint32_t mask, int index)
{
    for (const auto& [bit, entry] : map)
    {
        const int row =
            m_listScalarFunctions->InsertItem(index++, entry.strName, (mask & bit) != 0 ? 1 : 0);
        m_listScalarFunctions->SetItemText(row, 1, entry.strCategory);
    }
    return index;
}

void CFunctions::WriteToFile(CReportFile& file)
{
    if (!m_pDatabase->IsOpen())
        return;
    file.WriteString(QStringLiteral("ODBC API Functions\n------------------\n"));
    const FunctionTable functions = m_pDatabase->Functions();
    // The report may be written before Load has built the maps, so it makes sure of them itself.
    BuildApiFunctionMap();
    for (const auto& [id, entry] : m_mapApiFunctions)
        file.WriteString(SupportLine(entry.strName, FunctionExists(functions, id)));
    file.WriteString(QStringLiteral("\n"));
    BuildScalarFunctionMaps();
    file.WriteString(QStringLiteral("ODBC Scalar Functions\n---------------------\n"));
    for (const Category& category : Categories())
    {
        const QString heading = QString::fromLatin1(category.heading);
        // The underline is as long as the heading: 16 dashes for String Functions.
        file.WriteString(heading + u'\n' + QString(heading.size(), u'-') + u'\n');
        WriteScalarCategory(file, *category.map, m_pDatabase->InfoDWord(category.infoType));
        file.WriteString(QStringLiteral("\n"));
    }
}

void CFunctions::WriteScalarCategory(CReportFile& file, const ScalarFunctionMap& map,
                                     std::uint32_t mask)
{
    for (const auto& [bit, entry] : map)
        file.WriteString(SupportLine(entry.strName, (mask & bit) != 0));
}

void CFunctions::OnInitDialog()
{
    CWaitCursor wait;
    auto* grid = new QGridLayout(this);
    auto* apiLabel = new QLabel(QStringLiteral("ODBC &API Functions:"), this);
    grid->addWidget(apiLabel, 0, 0);
    m_linkScalarFunctions = new CStaticLink(this);
    m_linkScalarFunctions->setText(QStringLiteral("ODBC &Scalar Functions:"));
    // The program hands its readme link over in double quotes, as a shell
    // command line would carry it.
    QString link = m_strScalarFunctionsLink;
    // The length test leaves a lone quote mark as it is, which would otherwise count as both ends.
    // A quoted text of 9 characters keeps the 7 in the middle.
    if (link.size() >= 2 && link.startsWith(u'"') && link.endsWith(u'"'))
        link = link.mid(1, link.size() - 2);
    m_linkScalarFunctions->m_strLink = link;
    grid->addWidget(m_linkScalarFunctions, 0, 1);
    m_listApiFunctions = new CListCtrl(this);
    m_listScalarFunctions = new CListCtrl(this);
    // Each label's key reaches its list (a label without one shows the '&').
    apiLabel->setBuddy(m_listApiFunctions);
    m_linkScalarFunctions->setBuddy(m_listScalarFunctions);
    grid->addWidget(m_listApiFunctions, 1, 0);
    grid->addWidget(m_listScalarFunctions, 1, 1);
    // Positions matter: Load and AddScalarCategoryRows use 0 for not supported and 1 for
    // supported.
    const QList<QIcon> images = {PageImage(0), PageImage(1)};
    for (CListCtrl* list : {m_listApiFunctions, m_listScalarFunctions})
    {
        list->SetImageList(images);
        list->ModifyStyle(0, LVS_SINGLESEL | LVS_SHOWSELALWAYS);
        list->SetExtendedStyle(list->GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_INFOTIP);
        if (m_bVistaOrLater)
        {
            list->SetExtendedStyle(list->GetExtendedStyle() | LVS_EX_DOUBLEBUFFER);
            SetExplorerTheme(list, m_nExplorerTheme != 0);
        }
    }
    m_listApiFunctions->InsertColumn(0, QString(), LVCFMT_LEFT, 130);
    // With no header to click, this list stays sorted by name as Load left it.
    m_listApiFunctions->header()->hide();
    m_listScalarFunctions->InsertColumn(0, QStringLiteral("Name"), LVCFMT_LEFT, 120);
    m_listScalarFunctions->InsertColumn(1, QStringLiteral("Category"), LVCFMT_LEFT, 120);
    // Capturing the list lets one handler serve both; with the page as context, the connections
    // end when it goes.
    for (CListCtrl* list : {m_listApiFunctions, m_listScalarFunctions})
        QObject::connect(list->header(), &QHeaderView::sectionClicked, this,
                         [this, list](int column) { OnColumnClick(list, column); });
    // Comes last because it fills the lists and sizes the columns made above.
    Load();
}

void CFunctions::OnColumnClick(CListCtrl* list, int column)
{
    CWaitCursor wait;
    // One flag serves both columns and flips at each click, whichever is clicked, so Name and then
    // Category sort in opposite directions. Load sorts ascending without touching it, so a reload
    // does not reset the direction.
    m_bSortAscending = !m_bSortAscending;
    CListSortHelper(list, column).Sort(m_bSortAscending);
}
