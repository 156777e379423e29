// Each page's report section against a fake source: the lines it writes,
// the codes it renders and the cases it leaves empty, the function bits,
// the limits and their interval lines, and the CONVERT table's wrapping.
#include "drvinfo/DataTypes.h"
#include "drvinfo/DriverInfo.h"
#include "drvinfo/Functions.h"
#include "drvinfo/Identifiers.h"
#include "drvinfo/Limits.h"
#include "drvinfo/Misc1.h"
#include "drvinfo/Misc2.h"
#include "drvinfo/SupportedSQL.h"
#include "tests/drvinfo/FakeInfoSource.h"

#include <gtest/gtest.h>

namespace
{

// Builds a new page on each call, so a test can change its source and call again to get the
// section the changed answers give. The page receives only the source's address; both page and
// report file end with the call, and only the text is returned.
template <class Page> QString Section(FakeInfoSource& source)
{
    Page page(&source);
    CReportFile file;
    page.WriteToFile(file);
    return file.Text();
}

// Gives the first line that begins with start. Callers pass the label with its leading blanks, so
// a label moved to another column is not found.
QString LineStartingWith(const QString& text, const QString& start)
{
    for (const QString& line : text.split(u'\n'))
        if (line.startsWith(start))
            return line;
    // A text no page line is expected to equal, so a missing line fails the caller's comparison
    // and names itself in the message instead of looking like a line with an empty value.
    return QStringLiteral("<no such line>");
}

// No user name is put in the source, so the user comes from the connect string each time. The
// server's fallback runs only where the case's server answer is empty.
TEST(DriverInformationSection, UserAndServerFallBackToWholeKeysOfTheConnectString)
{
    // What the cases fix: keys match in either letter case (uid), UID wins over User ID (dave, not
    // erin), and SRVR serves as Server does. A port is appended after a colon even to the driver's
    // own answer (host1:6000). A port of blanks adds no colon, and a port with no server leaves
    // the line empty.
    const struct
    {
        const char* connect;
        const char* server;
        const char* user;
        const char* serverLine;
    } cases[] = {
        {"DSN=x;uid=alice;PWD=secret", "", "alice", ""},
        {"DSN=x;User ID=bob", "", "bob", ""},
        // "UID=" inside another key is no user key.
        {"DSN=x;XUID=mallory;User ID=carol", "", "carol", ""},
        {"DSN=x;UID=dave;User ID=erin", "", "dave", ""},
        {"DSN=x;Server=db.example;Port=5433", "", "", "db.example:5433"},
        {"DSN=x;SRVR=old;Port=   ", "", "", "old"},
        {"DSN=x;Port=6000", "host1", "", "host1:6000"},
        {"DSN=x;Port=6000", "", "", ""},
    };
    for (const auto& c : cases)
    {
        FakeInfoSource source;
        source.connect = QString::fromLatin1(c.connect);
        source.texts[SQL_SERVER_NAME] = QString::fromLatin1(c.server);
        const QString text = Section<CDriverInfo>(source);
        EXPECT_EQ(LineStartingWith(text, QStringLiteral("            User Name - ")),
                  QStringLiteral("            User Name - ") + QString::fromLatin1(c.user))
            << c.connect;
        EXPECT_EQ(LineStartingWith(text, QStringLiteral("          Server Name - ")),
                  QStringLiteral("          Server Name - ") + QString::fromLatin1(c.serverLine))
            << c.connect;
        // Only the first case holds a password. It guards against the page copying the connect
        // string, or more of it than the keys it looks for, into the report.
        EXPECT_FALSE(text.contains(QLatin1String("secret")));
    }
}

TEST(DriverInformationSection, CodedValuesRenderTheirTextsAndUnknownOnesStayEmpty)
{
    FakeInfoSource source;
    source.texts[SQL_DATA_SOURCE_NAME] = QStringLiteral("Demo");
    source.texts[SQL_DBMS_NAME] = QStringLiteral("SQLite");
    source.texts[SQL_DBMS_VER] = QStringLiteral("3.40.1");
    // No text belongs to API conformance 3, so the line must keep its label and stay empty,
    // whereas the SQL conformance code 2 below has one (Extended).
    source.words[SQL_ODBC_API_CONFORMANCE] = 3;
    source.words[SQL_ODBC_SQL_CONFORMANCE] = 2;
    source.words[SQL_MAX_DRIVER_CONNECTIONS] = 0;
    // Chosen above 32767 so that the sign shows: 40000 - 65536 = -25536. GetInfoShortText, tested
    // with the renderers, treats such values as unsigned, so the two must not be swapped here.
    source.words[SQL_MAX_CONCURRENT_ACTIVITIES] = 40000;
    source.words[SQL_FILE_USAGE] = 1;
    // Lower case on purpose: only the exact letters count, so this line comes out empty while the
    // "Y" of the next setting renders as Yes.
    source.texts[SQL_DATA_SOURCE_READ_ONLY] = QStringLiteral("y");
    source.texts[SQL_ACCESSIBLE_TABLES] = QStringLiteral("Y");
    const QString text = Section<CDriverInfo>(source);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Driver Information\n------------------\n"
                                               "     Data Source Name - Demo\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\n                 DBMS - SQLite version 3.40.1\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\n      API Conformance - \n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\n      SQL Conformance - Extended\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\n   Active Connections - No Limit\n")));
    // Read as signed 16 bits.
    EXPECT_TRUE(text.contains(QStringLiteral("\n    Active Statements - -25536\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\n           File Usage - Files are Tables\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\n    Read/Write Status - \n")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("    Accessible Tables - Yes\n\n")));
    // Heading and underline take two of the line ends and the closing empty line one, which leaves
    // 19 for the body. A line added to the page or dropped from it shows up here even if no other
    // check names it.
    EXPECT_EQ(text.count(u'\n'), 22);
}

TEST(SupportedSqlSection, ListLinesFollowTheirOwnBlankAndCommaRules)
{
    FakeInfoSource source;
    source.dwords[SQL_ALTER_TABLE] = SQL_AT_DROP_COLUMN;
    // The output lists Correlated before Comparison although its bit is the higher one (0x10
    // against 0x1): the order is the page's own, not that of the bits.
    source.dwords[SQL_SUBQUERIES] = SQL_SQ_CORRELATED_SUBQUERIES | SQL_SQ_COMPARISON;
    source.dwords[SQL_UNION] = SQL_U_UNION | SQL_U_UNION_ALL;
    source.words[SQL_GROUP_BY] = 4;
    source.texts[SQL_OUTER_JOINS] = QStringLiteral("f");
    const QString text = Section<CSupportedSQL>(source);
    EXPECT_EQ(text, QStringLiteral("Supported SQL\n-------------\n"
                                   "  ALTER TABLE Support - DROP\n"
                                   "       Column Aliases - \n"
                                   "    Correlation Names - Not Supported\n"
                                   " ORDER BY Expressions - \n"
                                   "GROUP BY NonAggregate - \n"
                                   "LIKE Escape Character - \n"
                                   "   ORDER BY in SELECT - \n"
                                   "   Outer Join Support - \n"
                                   "Positioned Statements - <none>\n"
                                   "     Subquery Support - Correlated, Comparison\n"
                                   "        UNION Support - UNION, UNION ALL\n\n"));

    FakeInfoSource none;
    const QString empty = Section<CSupportedSQL>(none);
    EXPECT_TRUE(empty.contains(QStringLiteral("  ALTER TABLE Support - <none>\n")));
    EXPECT_TRUE(empty.contains(QStringLiteral("     Subquery Support -<none>\n")));
    EXPECT_TRUE(empty.contains(QStringLiteral("        UNION Support -<none>\n\n")));
}

TEST(FunctionsSection, EveryFunctionAndScalarBitIsWrittenByIdAndBit)
{
    FakeInfoSource all;
    // The table holds one bit per function id: the id shifted right by 4 picks the word and its
    // low four bits pick the bit. Filling each word with 0xFFFF therefore marks every id as
    // supported.
    all.functions.fill(0xFFFF);
    for (SQLUSMALLINT type : {SQL_STRING_FUNCTIONS, SQL_NUMERIC_FUNCTIONS, SQL_TIMEDATE_FUNCTIONS,
                              SQL_SYSTEM_FUNCTIONS, SQL_CONVERT_FUNCTIONS})
        all.dwords[type] = 0xFFFFFFFF;
    const QString text = Section<CFunctions>(all);
    // 57 API functions and 74 scalar ones. The " - " in front of the word keeps a "Not Supported"
    // line from being counted as a supported one.
    EXPECT_EQ(text.count(QLatin1String(" - Supported\n")), 57 + 74);
    EXPECT_EQ(text.count(QLatin1String(" - Not Supported\n")), 0);
    // The API functions by id: SQLBindCol (4) first, SQLFetchScroll (1021) last.
    EXPECT_TRUE(text.startsWith(QStringLiteral("ODBC API Functions\n------------------\n"
                                               "           SQLBindCol - Supported\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("       SQLFetchScroll - Supported\n\n"
                                             "ODBC Scalar Functions\n")));

    FakeInfoSource some;
    // Two ids far apart in the table: SQLGetTypeInfo is 47, word 2 bit 15, and SQLAllocHandle is
    // 1001, word 62 bit 9. A page that looked at the low words only would miss the second.
    some.SetFunction(SQL_API_SQLGETTYPEINFO);
    some.SetFunction(SQL_API_SQLALLOCHANDLE);
    some.dwords[SQL_STRING_FUNCTIONS] = 0;
    some.dwords[SQL_TIMEDATE_FUNCTIONS] = SQL_FN_TD_EXTRACT;
    const QString partial = Section<CFunctions>(some);
    // The two API functions set above and EXTRACT; a bit read from the wrong word or the wrong
    // mask would change the number.
    EXPECT_EQ(partial.count(QLatin1String(" - Supported\n")), 3);
    EXPECT_TRUE(partial.contains(QStringLiteral("\n       SQLGetTypeInfo - Supported\n")));
    EXPECT_TRUE(partial.contains(QStringLiteral("\n       SQLAllocHandle - Supported\n")));
    EXPECT_TRUE(partial.contains(QStringLiteral("\n              EXTRACT - Supported\n\n"
                                                "System Functions\n----------------\n")));
    // Takes what follows the group's heading up to the first empty line, which is where the group
    // ends, so the counts below concern string functions alone.
    const QString strings =
        partial.section(QStringLiteral("String Functions\n----------------\n"), 1)
            .section(QStringLiteral("\n\n"), 0, 0);
    EXPECT_EQ(strings.split(u'\n').size(), 24);
    EXPECT_EQ(strings.count(QLatin1String(" - Not Supported")), 24);
    // Every line has its " - " in the same column.
    for (const QString& line : partial.split(u'\n'))
    {
        if (line.contains(QLatin1String(" - ")))
        {
            // Labels are right-aligned to 21 characters, as SQLBindCol is with 10 letters after 11
            // blanks. Headings and their underlines contain no " - " and are passed over.
            EXPECT_EQ(line.indexOf(QLatin1String(" - ")), 21) << line.toStdString();
        }
    }
}

TEST(LimitsSection, LimitsRenderByKindAndIntervalsOnlyForSupportedFunctions)
{
    FakeInfoSource source;
    source.dwords[SQL_MAX_ROW_SIZE] = 1000000;
    source.words[SQL_MAX_COLUMN_NAME_LEN] = 65535;
    source.texts[SQL_MAX_ROW_SIZE_INCLUDES_LONG] = QStringLiteral("N");
    // Only the DIFF function is supported. The add intervals set next must then be ignored and
    // their line read <n/a>: the function bit decides, not the interval mask.
    source.dwords[SQL_TIMEDATE_FUNCTIONS] = SQL_FN_TD_TIMESTAMPDIFF;
    source.dwords[SQL_TIMEDATE_ADD_INTERVALS] = SQL_FN_TSI_YEAR;
    source.dwords[SQL_TIMEDATE_DIFF_INTERVALS] = SQL_FN_TSI_SECOND | SQL_FN_TSI_DAY;
    const QString text = Section<CLimits>(source);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Limits\n------\n"
                                               "Max Binary Literal Length - <none>\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("   Max Column Name Length - 65535\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("  Max Row Size (in bytes) - 1000000\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("Max Rowsize Includes Long - No\n")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("     Max User Name Length - <none>\n\n"
                                             "Timestamp Add Intervals: <n/a>\n\n"
                                             "Timestamp Diff Intervals:\nSecond,Day\n\n")));

    // The same source with the roles swapped. ADD is now supported but has no intervals, which
    // gives its heading and an empty line rather than <n/a>. The diff intervals are still set from
    // above, yet read <n/a> because their function bit is gone.
    source.dwords[SQL_TIMEDATE_FUNCTIONS] = SQL_FN_TD_TIMESTAMPADD;
    source.dwords[SQL_TIMEDATE_ADD_INTERVALS] = 0;
    EXPECT_TRUE(Section<CLimits>(source).endsWith(
        QStringLiteral("Timestamp Add Intervals:\n\n\nTimestamp Diff Intervals: <n/a>\n\n")));
}

TEST(IdentifiersSection, SpecialCharactersAreCutIntoLinesOf75)
{
    const struct
    {
        int length;
        // Expected line lengths: 160 is 75 + 75 + 10. An exact 75 must not produce an empty second
        // line, and 76 leaves a single character for one.
        std::vector<int> lines;
    } cases[] = {{160, {75, 75, 10}}, {75, {75}}, {76, {75, 1}}, {1, {1}}};
    for (const auto& c : cases)
    {
        FakeInfoSource source;
        QString special;
        // Runs through the codes 33 to 122 and starts over, so it holds no blank or line break
        // that would disturb the split below, and neighbouring characters differ, which makes a
        // lost or doubled one visible.
        for (int i = 0; i < c.length; ++i)
            special += QChar(u'!' + i % 90);
        source.texts[SQL_SPECIAL_CHARACTERS] = special;
        // The page reads through a buffer of 200 characters.
        const QString text = Section<CIdentifiers>(source);
        const QString part =
            text.section(QStringLiteral("Special Characters\n------------------\n"), 1);
        QStringList lines = part.split(u'\n');
        // The two extra pieces are empty: they come from the line end after the last line and the
        // empty line after it. This has to be an ASSERT, since the loop below indexes lines by the
        // expected count.
        ASSERT_EQ(lines.size(), static_cast<qsizetype>(c.lines.size()) + 2) << c.length;
        for (size_t i = 0; i < c.lines.size(); ++i)
            EXPECT_EQ(lines[i].size(), c.lines[i]) << c.length;
        // Cutting must neither drop nor add a character: the pieces joined again give the driver's
        // text.
        EXPECT_EQ(lines.mid(0, c.lines.size()).join(QString()), special);
    }
    FakeInfoSource none;
    EXPECT_TRUE(Section<CIdentifiers>(none).endsWith(
        QStringLiteral("Special Characters\n------------------\n<none>\n\n\n")));
}

TEST(IdentifiersSection, KeywordListsAndCodedCases)
{
    FakeInfoSource source;
    source.texts[SQL_KEYWORDS] = QStringLiteral("ALONE");
    // Not one of the identifier-case codes, so the line stays empty; the quoted case beside it
    // shows a known code rendered.
    source.words[SQL_IDENTIFIER_CASE] = 8;
    source.words[SQL_QUOTED_IDENTIFIER_CASE] = SQL_IC_SENSITIVE;
    source.words[SQL_CATALOG_LOCATION] = SQL_CL_END;
    const QString text = Section<CIdentifiers>(source);
    EXPECT_TRUE(text.contains(QStringLiteral(",ZONE\n\nDriver-Specific Keywords\n"
                                             "------------------------\nALONE\n\n"
                                             "          Identifier Case - \n"
                                             "   Quoted Identifier Case - Sensitive\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("         Catalog Location - End\n")));

    // A driver that rejects SQL_KEYWORDS gives just the empty line.
    FakeInfoSource none;
    EXPECT_TRUE(Section<CIdentifiers>(none).contains(
        QStringLiteral("Driver-Specific Keywords\n------------------------\n\n\n")));
}

TEST(MiscellaneousSections, NoTransactionsAndListLines)
{
    FakeInfoSource source;
    source.words[SQL_TXN_CAPABLE] = SQL_TC_NONE;
    source.dwords[SQL_TXN_ISOLATION_OPTION] = SQL_TXN_SERIALIZABLE;
    source.dwords[SQL_LOCK_TYPES] = SQL_LCK_NO_CHANGE;
    source.dwords[SQL_STATIC_SENSITIVITY] = SQL_SS_ADDITIONS | SQL_SS_UPDATES;
    // The report puts Forward Only first whatever the order here, and joins with a bare comma,
    // unlike the comma and blank of the subquery line in the supported SQL section.
    source.dwords[SQL_SCROLL_OPTIONS] = SQL_SO_STATIC | SQL_SO_FORWARD_ONLY;
    source.words[SQL_NULL_COLLATION] = SQL_NC_END;
    EXPECT_EQ(Section<CMisc1>(source),
              QStringLiteral("Miscellaneous\n-------------\n"
                             " Transaction Capabilities - None\n"
                             "   Cursor Commit Behavior - <n/a>\n"
                             " Cursor Rollback Behavior - <n/a>\n"
                             "  Trans. Isolation Levels - <none>\n"
                             " Default Trans. Isolation - <n/a>\n"
                             "   Multiple Active Trans. - <n/a>\n"
                             "     Bookmark Persistance - <none>\n"
                             "               Lock Types - No Change\n"
                             "       Static Sensitivity - Additions,Updates\n\n"));
    // This page writes no heading of its own and no empty line at its end, so its text starts
    // directly with a value line.
    const QString misc2 = Section<CMisc2>(source);
    EXPECT_TRUE(misc2.startsWith(QStringLiteral("    Need Long Data Length - \n")));
    EXPECT_TRUE(misc2.contains(QStringLiteral("\n           Null Collation - End\n")));
    EXPECT_TRUE(
        misc2.contains(QStringLiteral("\n           Scroll Options - Forward Only,Static\n")));
    EXPECT_TRUE(misc2.endsWith(QStringLiteral("            Catalog Usage - <none>\n")));

    // With transactions available, the lines that read <n/a> are rendered from their codes. Cursor
    // commit behavior was never set and reads as 0, which is a real code there (Close Cursors,
    // Delete Statements), while a default isolation of 0 has no text and stays empty.
    source.words[SQL_TXN_CAPABLE] = SQL_TC_ALL;
    source.dwords[SQL_DEFAULT_TXN_ISOLATION] = 0;
    const QString capable = Section<CMisc1>(source);
    EXPECT_TRUE(capable.contains(
        QStringLiteral(" Transaction Capabilities - DDL and DML statements supported\n"
                       "   Cursor Commit Behavior - Close Cursors, Delete Statements\n")));
    EXPECT_TRUE(capable.contains(QStringLiteral("  Trans. Isolation Levels - Serializable\n"
                                                " Default Trans. Isolation - \n")));
}

// Fills in only the name and the type code. The other fields keep their defaults, which the tables
// show as <n/a>, as in the precision column of the "Text" row below.
TypeInfoRow Type(const char* name, int sqlType)
{
    TypeInfoRow row;
    row.typeName = QString::fromLatin1(name);
    row.dataType = sqlType;
    return row;
}

// The order of the rows matters: the second "text" row, an integer, must vanish behind the first.
// "Text" differs in case, so it is a type of its own, and its code -150, having no name, is
// written as a number.
TEST(DataTypesSection, TablesTakeTheFirstRowOfANameAndWrapConversionsAt76)
{
    FakeInfoSource source;
    TypeInfoRow text = Type("text", SQL_VARCHAR);
    text.precision = 255;
    text.literalPrefix = QStringLiteral("'");
    text.createParams = QStringLiteral("max length");
    text.nullable = 1;
    text.searchable = 3;
    text.unsignedAttribute = 0;
    source.types.push_back(text);
    source.types.push_back(Type("text", SQL_INTEGER));
    source.types.push_back(Type("Text", -150));
    source.types.push_back(Type("minutes", SQL_INTERVAL_MINUTE));
    // The only conversion mask that is set, so "text" gets a full list in the last table while
    // "minutes" gets the sentence for a type without conversions.
    source.dwords[SQL_CONVERT_VARCHAR] = 0xFFFFFFFF;
    const QString section = Section<CDataTypes>(source);

    // The line break in front ties the match to the start of a line, and the blank behind it keeps
    // longer names out. A row for the second "text" would raise the count above 4.
    EXPECT_EQ(section.count(QLatin1String("\ntext ")), 4) << "one line per table for 'text'";
    EXPECT_TRUE(section.contains(
        QStringLiteral("\ntext                                       SQL_VARCHAR                   "
                       "255         <n/a>      <n/a>      \n")));
    EXPECT_TRUE(section.contains(QStringLiteral("\nText                                       -150 "
                                                "                         <n/a>       ")));
    EXPECT_TRUE(section.contains(QStringLiteral(
        "\ntext                                       Yes       No        <n/a>     No     No\n")));
    EXPECT_TRUE(
        section.contains(QStringLiteral("\ntext                                       ',<n/a>      "
                                        "       max length                        Yes\n")));
    EXPECT_TRUE(section.contains(QStringLiteral("\nminutes                                    "
                                                "<none or the type is new/driver-specific>\n\n")));

    // Table 4: all 30 labels of SQL_VARCHAR spread over lines of 76
    // characters at most, each continuation indented by 43 blanks.
    const QString conversions = section.section(QStringLiteral("-------------------\n"), 1)
                                    .section(QStringLiteral("\n\n"), 0, 0);
    const QStringList lines = conversions.split(u'\n');
    ASSERT_GT(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("text") + QString(39, u' ') +
                                    QStringLiteral("SQL_CHAR,")));
    QStringList labels;
    for (int i = 0; i < lines.size(); ++i)
    {
        // The joining comma is not counted against the width.
        EXPECT_LE(lines[i].size(), 76) << lines[i].toStdString();
        if (i > 0)
        {
            EXPECT_TRUE(lines[i].startsWith(QString(43, u' ')) && lines[i][43] != u' ')
                << lines[i].toStdString();
        }
        // Cuts off the name column or the indent, both 43 characters wide, and gathers the labels
        // of all lines. A line ending in a comma would add an empty label here and fail the
        // comparison after the loop.
        labels += lines[i].mid(43).split(u',');
    }
    // The page's own label function gives the expected names and order, so this checks that
    // wrapping loses nothing. The fixed count of 30 then catches a list that shrank in both places
    // alike.
    EXPECT_EQ(labels, CDataTypes::ConversionLabels(0xFFFFFFFF));
    EXPECT_EQ(labels.size(), 30);
}

TEST(DataTypesSection, ADriverErrorWhileListingTypesPassesToTheCaller)
{
    FakeInfoSource source;
    source.types.push_back(Type("integer", SQL_INTEGER));
    // Equal to the number of rows, so the fake delivers "integer" first and throws after its loop
    // (1 >= 1): the error reaches the page when it already holds a row.
    source.failAfterRows = 1;
    source.failure = ADODB::CDBException(SQL_ERROR, QStringLiteral("connection lost"),
                                         QStringLiteral("State:08S01,Native:7,Origin:[drv]\n"));
    CDataTypes page(&source);
    CReportFile file;
    try
    {
        page.WriteToFile(file);
        // FAIL records the failure and returns from the test, so a page that swallowed the error
        // and wrote a partial section is reported here.
        FAIL() << "no failure";
    }
    catch (const ADODB::CDBException& e)
    {
        // The message shows that the source's own exception arrived, not another of the same type
        // raised on the way.
        EXPECT_EQ(e.m_strError, QStringLiteral("connection lost"));
    }
}

} // namespace
