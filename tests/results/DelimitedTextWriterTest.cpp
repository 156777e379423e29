// Delimited text export: the bytes the recordset and grid writers put into
// a file for each qualifier, delimiter and value kind, what a stop and a
// failing file system leave behind, and the numeric columns a spreadsheet
// is told about. Recordsets come from the throwaway PostgreSQL server,
// which has the exact numerics, byte strings and long texts to test with.
#include "results/DelimitedTextWriter.h"
#include "platform/ado/Ado.h"
#include "results/AtomicFileWriter.h"
#include "results/ExcelPublish.h"
#include "results/FileException.h"
#include "results/LongCellText.h"
#include "tests/results/ResultWindowFixture.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/ExecuteTestSupport.h"
#include "tests/support/PgCluster.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{
// A file that cannot be opened reads as the text <missing> and not as no bytes. An expected empty
// file, as for an empty result without column names, therefore still differs from one that was not
// made.
QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A failed assertion in this void helper ends only the helper, and the calling test goes on. The
// QFile closes when the helper returns, so the bytes are written out before an export to the same
// path starts.
void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Column names are on and publishing is off unless a case asks otherwise. Both texts are read as
// UTF-8, and an empty one stands for no qualifier or no delimiter.
ExportOptions Options(const char* qualifier, const char* delimiter, int bNames = 1, int bExcel = 0)
{
    ExportOptions options;
    options.m_strQualifier = QString::fromUtf8(qualifier);
    options.m_strDelimiter = QString::fromUtf8(delimiter);
    options.m_bFieldNames = bNames;
    options.m_bPublishToExcel = bExcel;
    return options;
}

// Each test gets a temporary folder and a connection of its own, so no file passes from one test
// to the next. SetUp opens the connection, Query makes the recordset to export, Path names the
// target, and FolderEntries shows what the export left in the folder.
class DelimitedRecordsetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        OV_REQUIRE_PG_CLUSTER();
        ASSERT_TRUE(folder.isValid());
        connection = std::make_shared<ADODB::Connection>();
        // A failed Open throws _com_error. Turning it into FAIL keeps its description in the test
        // output, and a fatal failure in SetUp also stops the test body from running on a
        // connection that is not open.
        try
        {
            // Booleans as the driver's own type, not as characters.
            connection->Open(QStringLiteral("Provider=MSDASQL;Extended Properties=\"") +
                             testsupport::PgCluster::Shared().ConnectionString() +
                             QStringLiteral(";BoolsAsChar=0\""));
        }
        catch (const _com_error& e)
        {
            FAIL() << e.Description().toStdString();
        }
    }

    // Runs the text as a statement and asks for no count of affected rows. Errors are not caught
    // here, so a statement the server refuses surfaces in the test that sent it.
    ADODB::RecordsetPtr Query(const QString& sql)
    {
        return connection->Execute(sql, nullptr, ADODB::adCmdText);
    }

    QString Path(const char* name) const { return folder.filePath(QString::fromUtf8(name)); }

    // Only the target and files put there by the test: no temporary file.
    QStringList FolderEntries() const
    {
        // Hidden files are listed, so a temporary file with a leading dot would show as well.
        // Folders are left out, which the test with a folder under the target's name relies on
        // when it expects an empty list.
        return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    // Members are destroyed in reverse order of declaration, so this scope outlives the connection
    // below it. Placed after the connection, it would end while the connection still exists.
    ADODB::ThreadScope adoThread;
    QTemporaryDir folder;
    ADODB::ConnectionPtr connection;
};

TEST_F(DelimitedRecordsetTest, ValuesAreWrittenBetweenQualifiersWithTheDelimiterBetween)
{
    // The line count is one of records, not of line breaks. The column-name line adds one when it
    // is written, and a break inside a value adds none: one name line and four values with breaks
    // in them give 5.
    struct Case
    {
        const char* label;
        ExportOptions options;
        const char* sql;
        QByteArray expected;
        long nLines;
    };
    const QString longText = QString(100000, QLatin1Char('x'));
    // Each line ends with CR LF, the last one too. Where the last value of a row is itself a CR,
    // the row ends in three characters, \r\r\n: the value and then the line end. NULL and the
    // empty text give the same bytes, so the file cannot tell them apart. A qualifier is doubled
    // only when there is one: with none, a"b,c is written as it is, although its comma then looks
    // like a delimiter.
    const Case cases[] = {
        {"single quote and semicolon", Options("'", ";"), "SELECT 1 AS a, 'x' AS b",
         "'a';'b'\r\n'1';'x'\r\n", 2},
        {"no qualifier, no delimiter", Options("", ""), "SELECT 1 AS a, 'x' AS b", "ab\r\n1x\r\n",
         2},
        {"no column names", Options("\"", ",", 0), "SELECT 1 AS a UNION ALL SELECT 2",
         "\"1\"\r\n\"2\"\r\n", 2},
        {"qualifier inside a value is doubled", Options("\"", ","),
         "SELECT 'say \"hi\", ok' AS \"q\"\"name\"", "\"q\"\"name\"\r\n\"say \"\"hi\"\", ok\"\r\n",
         2},
        {"without a qualifier values are as they are", Options("", ","), "SELECT 'a\"b,c' AS v",
         "v\r\na\"b,c\r\n", 2},
        {"line breaks inside a value are written as they are", Options("\"", ","),
         "SELECT E'l1\\nl2' AS v UNION ALL SELECT E'm1\\r\\nm2' UNION ALL SELECT E'c\\rr' "
         "UNION ALL SELECT E'\\n'",
         "\"v\"\r\n\"l1\nl2\"\r\n\"m1\r\nm2\"\r\n\"c\rr\"\r\n\"\n\"\r\n", 5},
        {"line breaks without a qualifier", Options("", ";"), "SELECT E'a\\nb' AS v, E'\\r' AS w",
         "v;w\r\na\nb;\r\r\n", 2},
        {"a long delimiter", Options("", "||"), "SELECT 1 AS a, 2 AS b, 3 AS c",
         "a||b||c\r\n1||2||3\r\n", 2},
        {"NULL and the empty text stay empty", Options("\"", ","),
         "SELECT NULL::text AS a, '' AS b", "\"a\",\"b\"\r\n\"\",\"\"\r\n", 2},
        {"booleans as 1 and 0", Options("", ","),
         "SELECT true AS t, false AS f, NULL::boolean AS n", "t,f,n\r\n1,0,\r\n", 2},
        {"bytes as hex; NULL and no bytes empty", Options("", ","),
         "SELECT '\\x414243'::bytea AS a, '\\x410042'::bytea AS b, NULL::bytea AS c, "
         "''::bytea AS d, '\\x00ff0a0d'::bytea AS e",
         "a,b,c,d,e\r\n0x414243,0x410042,,,0x00FF0A0D\r\n", 2},
        {"bytes between qualifiers", Options("\"", ","),
         "SELECT '\\x22'::bytea AS q, NULL::bytea AS n", "\"q\",\"n\"\r\n\"0x22\",\"\"\r\n", 2},
        {"unicode as UTF-8", Options("\"", ";"), "SELECT 'Zürich – 東京 😀' AS \"ü\"",
         "\"ü\"\r\n\"Zürich – 東京 😀\"\r\n", 2},
        {"numeric(38,10) exactly", Options("", ","),
         "SELECT 1234567890123456789012345678.0123456789::numeric(38,10) AS n, "
         "-0.0000000001::numeric(38,10) AS m",
         "n,m\r\n1234567890123456789012345678.0123456789,-0.0000000001\r\n", 2},
        {"100,000 characters whole", Options("'", ","), "SELECT repeat('x', 100000) AS t",
         "'t'\r\n'" + longText.toUtf8() + "'\r\n", 2},
        {"an empty result with names", Options("\"", ","), "SELECT 1 AS a WHERE false", "\"a\"\r\n",
         1},
        {"an empty result without names", Options("\"", ",", 0), "SELECT 1 AS a WHERE false", "",
         0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // The name is the same in every case, so from the second pass on the export has to replace
        // the file of the pass before.
        const QString path = Path("out.csv");
        DelimitedExportResult result;
        ADODB::RecordsetPtr recordset = Query(QString::fromUtf8(c.sql));
        // The empty braces pass no stop condition, so the export has to run to its end and return
        // true. The check is fatal because after a failed export the lines below could be
        // comparing the file of an earlier case.
        ASSERT_TRUE(ExportRecordsetToCsv(c.options, *recordset, path, {}, result));
        EXPECT_EQ(ReadBytes(path), c.expected);
        EXPECT_EQ(result.nLinesWritten, c.nLines) << "lines";
        EXPECT_EQ(FolderEntries(), QStringList{QStringLiteral("out.csv")});
    }
}

// A workbook cell holds at most 32,767 characters (UTF-16 code units): a
// publishing export counts the longer values that fall inside the sheet
// (its first 65,536 lines, the column-name line among them, and its first
// 256 columns), so the user can be told the workbook cut them.
TEST_F(DelimitedRecordsetTest, PublishingCountsTheValuesLongerThanAWorkbookCellHolds)
{
    // The cases below spell these limits out as literals in their SQL. A changed constant stops
    // the test here, before its expected counts can mislead.
    ASSERT_EQ(kWorkbookMaxCellCharacters, 32767);
    ASSERT_EQ(kWorkbookMaxRows, 65536);
    ASSERT_EQ(kWorkbookMaxColumns, 256);
    // Makes the empty columns c1 to c255, so the next column added to the list is number 256, the
    // last one a sheet holds.
    QStringList wide;
    for (int i = 1; i < 256; ++i)
        wide << QStringLiteral("'' AS c%1").arg(i);
    const QString inLastColumn = "SELECT " + wide.join(", ") + ", repeat('x', 40000) AS c256";
    // An empty c256 takes the last place in the sheet and moves the long text to column 257, one
    // past the limit.
    const QString pastLastColumn =
        "SELECT " + wide.join(", ") + ", '' AS c256, repeat('x', 40000) AS c257";
    struct Case
    {
        const char* label;
        ExportOptions options;
        QString sql;
        long nLongTexts;
    };
    const Case cases[] = {
        {"32,767 characters fit, 32,768 do not", Options("\"", ",", 1, 1),
         "SELECT repeat('x', 32767) AS a, repeat('x', 32768) AS b", 1},
        {"characters, not bytes: 32,768 two-byte characters", Options("\"", ",", 1, 1),
         "SELECT repeat('é', 32767) AS a, repeat('é', 32768) AS b", 1},
        {"a character outside the BMP counts two", Options("\"", ",", 1, 1),
         "SELECT repeat('😀', 16383) || 'a' AS a, repeat('😀', 16384) AS b", 1},
        {"values of several rows and a doubled qualifier", Options("'", ";", 1, 1),
         "SELECT repeat('''', 40000) AS a FROM generate_series(1, 3)", 3},
        {"the last line of the sheet counts, the next does not", Options("\"", ",", 1, 1),
         "SELECT CASE WHEN g >= 65535 THEN repeat('x', 40000) ELSE '' END AS a "
         "FROM generate_series(1, 65536) g",
         1},
        {"without the column-name line one more line fits", Options("\"", ",", 0, 1),
         "SELECT CASE WHEN g >= 65536 THEN repeat('x', 40000) ELSE '' END AS a "
         "FROM generate_series(1, 65537) g",
         1},
        {"the last column of the sheet counts", Options("\"", ",", 1, 1), inLastColumn, 1},
        {"a column past the sheet does not", Options("\"", ",", 1, 1), pastLastColumn, 0},
        {"nothing is counted without publishing", Options("\"", ",", 1, 0),
         "SELECT repeat('x', 40000) AS a", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        const QString path = Path("long.csv");
        DelimitedExportResult result;
        // No case expects -1, so the cases that expect 0 also show that the export sets the count
        // itself, even when it does not publish.
        result.nLongTexts = -1;
        ADODB::RecordsetPtr recordset = Query(c.sql);
        ASSERT_TRUE(ExportRecordsetToCsv(c.options, *recordset, path, {}, result));
        EXPECT_EQ(result.nLongTexts, c.nLongTexts);
    }
}

TEST_F(DelimitedRecordsetTest, SpreadsheetPublishingListsNumericColumnsAndMarksEmptyValues)
{
    // Numeric positions count from 0: i, n, b and big are at 0, 2, 4 and 6, so a boolean is listed
    // as numeric, while a text and a date are not. The date changes from day to day. It comes
    // last, so the expected bytes can stop at the delimiter before it and be compared as a prefix.
    const QString sql = QStringLiteral(
        "SELECT 1 AS i, 'x'::text AS t, 2.5::numeric AS n, NULL::text AS e, true AS b, ''::text "
        "AS s, 3::bigint AS big, now()::date AS d");
    struct Case
    {
        const char* label;
        ExportOptions options;
        QByteArray expected;
        std::set<int> numeric;
    };
    // The marker needs both publishing and a delimiter longer than one character. With a comma the
    // NULL between 2.5 and 1 stays as two commas in a row, and with two bars but no publishing it
    // stays as four bars.
    const Case cases[] = {
        // The spreadsheet reads consecutive delimiters of a long delimiter
        // as one, so empty values get a text of their own.
        {"two bars",
         Options("", "||", 1, 1),
         "i||t||n||e||b||s||big||d\r\n1||x||2.5||<NULL>||1||<NULL>||3||",
         {0, 2, 4, 6}},
        {"a comma keeps empty texts",
         Options("", ",", 1, 1),
         "i,t,n,e,b,s,big,d\r\n1,x,2.5,,1,,3,",
         {0, 2, 4, 6}},
        {"without publishing nothing is listed",
         Options("", "||", 1, 0),
         "i||t||n||e||b||s||big||d\r\n1||x||2.5||||1||||3||",
         {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        const QString path = Path("pub.csv");
        DelimitedExportResult result;
        // There is no column 99, so an export that only added to the set, or left it alone, would
        // be noticed. The case without publishing expects the set to be emptied.
        result.numericColumns = {99};
        ADODB::RecordsetPtr recordset = Query(sql);
        ASSERT_TRUE(ExportRecordsetToCsv(c.options, *recordset, path, {}, result));
        EXPECT_TRUE(ReadBytes(path).startsWith(c.expected)) << ReadBytes(path).toStdString();
        EXPECT_EQ(result.numericColumns, c.numeric);
        EXPECT_EQ(result.nFieldCount, 8);
        EXPECT_EQ(result.nLinesWritten, 2);
    }
}

TEST_F(DelimitedRecordsetTest, StoppedExportLeavesTheOldFileAndNothingElse)
{
    const QString path = Path("keep.csv");
    // Written once for all three passes, since each stopped export has to leave these bytes in
    // place for the next one.
    WriteBytes(path, "old contents\r\n");
    for (int stopAfter : {0, 1, 500})
    {
        SCOPED_TRACE(stopAfter);
        int polls = 0;
        DelimitedExportResult result;
        ADODB::RecordsetPtr recordset =
            Query(QStringLiteral("SELECT g, g * 2 FROM generate_series(1, 1000) g"));
        // The condition compares the number of earlier polls, so 0 stops at the first poll, 1 at
        // the second and 500 at the 501st. The last case therefore needs an export that polls more
        // than 500 times while writing 1,000 rows; one that asked less often would finish, return
        // true and fail here.
        EXPECT_FALSE(ExportRecordsetToCsv(
            Options("\"", ","), *recordset, path, [&] { return polls++ >= stopAfter; }, result));
        EXPECT_EQ(ReadBytes(path), QByteArray("old contents\r\n"));
        EXPECT_EQ(FolderEntries(), QStringList{QStringLiteral("keep.csv")});
    }
}

TEST_F(DelimitedRecordsetTest, FolderThatRefusesTheFileGivesAClearErrorAndKeepsTheOldFile)
{
    const QString path = Path("locked.csv");
    WriteBytes(path, "old contents\r\n");
    struct Case
    {
        const char* label;
        CAtomicFileWriter::Fault fault;
        FileExceptionCause cause;
        const char* sql;
    };
    // About 1.6 MB: written in blocks that go to the file as they are.
    const char* const kLargeResult = "SELECT g, repeat('v', 20) FROM generate_series(1, 50000) g";
    // A line of the large result has up to five digits, twenty letters, four qualifiers, a comma
    // and CR LF, about 32 bytes, and 50,000 such lines give the 1.6 MB. The small and the large
    // results must fail alike: the same kind of exception, and the same old file afterwards.
    const Case cases[] = {
        // What a read-only folder does to the final rename, and a full disk
        // to the writing.
        {"rename refused", {-1, true}, FileExceptionCause::accessDenied, "SELECT 1 AS a"},
        {"disk full", {0, false}, FileExceptionCause::diskFull, "SELECT 1 AS a"},
        {"rename refused after a large result",
         {-1, true},
         FileExceptionCause::accessDenied,
         kLargeResult},
        {"disk full within a large result",
         {1000000, false},
         FileExceptionCause::diskFull,
         kLargeResult},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // The fault object is made before the export and destroyed at the end of the pass, so the
        // faults of two cases do not overlap.
        ScopedFileFault fault(c.fault);
        DelimitedExportResult result;
        ADODB::RecordsetPtr recordset = Query(QString::fromUtf8(c.sql));
        try
        {
            ExportRecordsetToCsv(Options("\"", ","), *recordset, path, {}, result);
            // This failure is not fatal, so the checks of the old file and the folder below still
            // run when no exception came.
            ADD_FAILURE() << "no error";
        }
        catch (const CFileException& e)
        {
            // The exception has to carry the path the caller asked for, not the name of a
            // temporary file that the caller never saw.
            EXPECT_EQ(e.m_strFileName, path);
            EXPECT_EQ(e.m_cause, static_cast<int>(c.cause));
        }
        EXPECT_EQ(ReadBytes(path), QByteArray("old contents\r\n"));
        EXPECT_EQ(FolderEntries(), QStringList{QStringLiteral("locked.csv")});
    }
}

// A folder standing under the file's name cannot be replaced by the file:
// refused as access denied, the folder left as it was.
TEST_F(DelimitedRecordsetTest, AFolderUnderTheFilesNameIsRefusedAsAccessDenied)
{
    const QString path = Path("taken.csv");
    ASSERT_TRUE(QDir().mkpath(path));
    DelimitedExportResult result;
    ADODB::RecordsetPtr recordset = Query(QStringLiteral("SELECT 1 AS a"));
    try
    {
        ExportRecordsetToCsv(Options("\"", ","), *recordset, path, {}, result);
        ADD_FAILURE() << "no error";
    }
    catch (const CFileException& e)
    {
        EXPECT_EQ(e.m_strFileName, path);
        EXPECT_EQ(e.m_cause, static_cast<int>(FileExceptionCause::accessDenied));
    }
    EXPECT_TRUE(QFileInfo(path).isDir());
    // The listing holds files only, so the folder taken.csv does not appear in it. An empty list
    // means that no temporary file was left beside that folder.
    EXPECT_TRUE(FolderEntries().isEmpty());
}

// PostgreSQL refuses an empty column name; SQLite gives one.
TEST(DelimitedRecordsetNamesTest, EmptyColumnNameIsMarkedForASpreadsheetWithALongDelimiter)
{
    // Declared first and so destroyed last, after the connection and the ODBC fixture have gone.
    ADODB::ThreadScope adoThread;
    // The connection below opens a DSN of this name, so the two texts have to stay the same.
    testsupport::ExecuteOdbcFixture odbc(QStringLiteral("OvDelimitedNames"), {});
    ASSERT_TRUE(odbc.IsReady()) << odbc.ErrorText().toStdString();
    QTemporaryDir folder;
    auto connection = std::make_shared<ADODB::Connection>();
    connection->Open(QStringLiteral("DSN=OvDelimitedNames"));
    const QString path = folder.filePath(QStringLiteral("names.csv"));
    struct Case
    {
        ExportOptions options;
        QByteArray expected;
    };
    // An empty column name gets a marker under the same two conditions as an empty value, but with
    // a text of its own: <No name> in the first line and <NULL> in the rows. With a single ~, or
    // without publishing, both stay empty.
    const Case cases[] = {
        {Options("", "~~", 1, 1), "<No name>~~b\r\n1~~<NULL>\r\n"},
        {Options("", "~", 1, 1), "~b\r\n1~\r\n"},
        {Options("", "~~", 1, 0), "~~b\r\n1~~\r\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected.toStdString());
        DelimitedExportResult result;
        ADODB::RecordsetPtr recordset = connection->Execute(
            QStringLiteral("SELECT 1 AS \"\", NULL AS b"), nullptr, ADODB::adCmdText);
        ASSERT_TRUE(ExportRecordsetToCsv(c.options, *recordset, path, {}, result));
        EXPECT_EQ(ReadBytes(path), c.expected);
    }
    // Closed while the ODBC fixture and the folder still exist; both are destroyed only when the
    // test returns.
    connection->Close();
}

// Exports what the result window's grid holds, not a recordset. A test delivers a result set to
// the window, adds facts about its cells and columns to the grid, and then calls Export for the
// bytes or ExportResult for the counts. Both write the same grid.csv, so a later export replaces
// the earlier one.
class DelimitedGridTest : public resultstest::ResultWindowTest
{
protected:
    // Hands back only the line and column counts next to the bytes. A test that needs the other
    // counts, such as those of long texts or binary values, calls ExportResult itself.
    QByteArray Export(const char* qualifier, const char* delimiter, BOOL bNames, BOOL bExcel,
                      BOOL bSelection, int& nLines, long& nColumns)
    {
        const GridExportResult result =
            ExportResult(qualifier, delimiter, bNames, bExcel, bSelection);
        nLines = result.nLines;
        nColumns = result.nColumns;
        return ReadBytes(Path());
    }

    // The grid export takes a writer that is already open, where the recordset export takes a
    // path. The writer goes out of scope on return, and the tests read the file only after that.
    GridExportResult ExportResult(const char* qualifier, const char* delimiter, BOOL bNames,
                                  BOOL bExcel, BOOL bSelection)
    {
        CAtomicFileWriter file(Path());
        file.Open();
        return ExportGridToCsv(*WindowStateOf(*window).m_pResultView, file,
                               QString::fromUtf8(qualifier), QString::fromUtf8(delimiter), bNames,
                               bExcel, bSelection);
    }

    QString Path() const { return folder.filePath(QStringLiteral("grid.csv")); }

    QTemporaryDir folder;
};

TEST_F(DelimitedGridTest, GridIsWrittenWithWholeCaptionsWithoutRowNumbersAndWithoutAFinalLineEnd)
{
    const QString longText = QString(50000, QLatin1Char('L'));
    const QString key = QStringLiteral("K1");
    ASSERT_EQ(
        DeliverResultSet(
            {{QStringLiteral("a >"), QStringLiteral("b <"), QStringLiteral("c > x < y"), QString()},
             {{QStringLiteral("1"), QStringLiteral("x"), kLongTextPrefix + key, QString()},
              {QStringLiteral("2"), QStringLiteral("y\"z"), QStringLiteral("q"),
               QStringLiteral("w")}}}),
        (std::vector<LRESULT>{0, 0, 0, 0}));
    CResultView& view = *WindowStateOf(*window).m_pResultView;
    // The delivered cell holds just the prefix and the key, and the 50,000 characters are stored
    // apart under that key. They have to be stored before the export, which is expected to write
    // the whole text in place of the short cell.
    view.m_pGrid->Facts().KeepLongText(key, longText);
    // The kinds count grid columns from 1, while the set for the spreadsheet counts file columns
    // from 0. Columns 1 and 4 here therefore come out as 0 and 3 in the publishing export below.
    GridColumnKinds kinds;
    kinds.integers = {1};
    kinds.decimals = {4};
    view.m_pGrid->Facts().SetColumnKinds(kinds);
    // A value no export of this grid can give, so it shows whether the set was touched.
    view.m_excelNumericColumns = {42};

    int nLines = -1;
    long nColumns = 0;
    // The last row has no line end, and the count is one less than the lines in the file: names
    // and two rows are three lines, and nLines is 2. The recordset export counts the same kind of
    // file as 3.
    EXPECT_EQ(Export("'", ";", TRUE, FALSE, FALSE, nLines, nColumns),
              "'a >';'b <';'c > x < y';''\r\n'1';'x';'" + longText.toUtf8() +
                  "';''\r\n'2';'y\"z';'q';'w'");
    EXPECT_EQ(nLines, 2);
    EXPECT_EQ(nColumns, 4);
    // Without publishing the numeric set is left alone.
    EXPECT_EQ(view.m_excelNumericColumns, (std::set<int>{42}));

    EXPECT_EQ(Export("", "||", TRUE, TRUE, FALSE, nLines, nColumns),
              "a >||b <||c > x < y||<No name>\r\n1||x||" + longText.toUtf8() +
                  "||<NULL>\r\n2||y\"z||q||w");
    EXPECT_EQ(view.m_excelNumericColumns, (std::set<int>{0, 3}));

    // The selection from the current cell to its end, in either direction.
    CMSHFlexGridCtrl* control = view.m_pGrid->GetControl();
    // The current cell is row 2, column 3 and the far end is row 1, column 2, so the selection
    // runs backwards and covers rows 1 to 2 of columns 2 to 3. The current cell goes first,
    // because moving it in an MSHFlexGrid resets the far end.
    control->SetRow(2);
    control->SetCol(3);
    control->SetRowSel(1);
    control->SetColSel(2);
    // The rows come out from top to bottom although the selection was made upwards. Two rows
    // without names give a count of 1. Neither selected column is of a numeric kind, so the set
    // left by the export before, 0 and 3, has to become empty.
    EXPECT_EQ(Export("\"", ",", FALSE, TRUE, TRUE, nLines, nColumns),
              "\"x\",\"" + longText.toUtf8() + "\"\r\n\"y\"\"z\",\"q\"");
    EXPECT_EQ(nLines, 1);
    EXPECT_EQ(nColumns, 2);
    EXPECT_EQ(view.m_excelNumericColumns, (std::set<int>{}));
}

// The grid holds a binary value as the text of its bytes when they are
// UTF-8 without a zero byte; NULL, a zero byte and bytes that are not UTF-8
// show as "<Binary/Raw>" or with replacement characters, which do not give
// the bytes back. The export writes the bytes as hex where the grid holds
// them and the placeholder, counted, where it does not; other columns and
// line breaks inside values are written as they are.
TEST_F(DelimitedGridTest, BinaryColumnsAreWrittenAsHexWhereTheGridHoldsTheBytes)
{
    const QString key = QStringLiteral("K2");
    ASSERT_EQ(
        DeliverResultSet(
            {{QStringLiteral("id"), QStringLiteral("data"), QStringLiteral("note")},
             {{QStringLiteral("1"), QStringLiteral("ABC"), QStringLiteral("l1\nl2")},
              {QStringLiteral("2"), QStringLiteral("<Binary/Raw>"), QStringLiteral("cr\rlf\r\n")},
              {QStringLiteral("3"), QString(), QStringLiteral("<Binary/Raw>")},
              {QStringLiteral("4"), QStringLiteral("a\uFFFDb"), QString()},
              {QStringLiteral("5"), kLongTextPrefix + key, QStringLiteral("y")},
              {QStringLiteral("6"), QStringLiteral("Gr\u00fc\u00dfe\n"), QStringLiteral("z")}}}),
        (std::vector<LRESULT>{0, 0, 0, 0}));
    CResultView& view = *WindowStateOf(*window).m_pResultView;
    view.m_pGrid->Facts().KeepLongText(key, QString(50000, QLatin1Char('q')));
    // Columns count from 1 here, so 2 is the data column. The note column is not marked, and the
    // same placeholder text in it is ordinary text that is neither converted nor counted.
    resultstest::SetBinaryColumns(view.m_pGrid, {2});

    const GridExportResult result = ExportResult("\"", ",", TRUE, FALSE, FALSE);
    // The letter q is the byte 71 in hex, so the long cell gives 100,000 hex digits after its 0x.
    // That shows the conversion works on the stored text and not on the key in the cell.
    QByteArray longHex;
    for (int i = 0; i < 50000; ++i)
        longHex += "71";
    // In the last row ü and ß take two UTF-8 bytes each and the line break is converted like any
    // other byte: 47 72 C3BC C39F 65 0A. The empty cell in row 3 stays empty, without a 0x of its
    // own.
    EXPECT_EQ(ReadBytes(Path()), "\"id\",\"data\",\"note\"\r\n"
                                 "\"1\",\"0x414243\",\"l1\nl2\"\r\n"
                                 "\"2\",\"<Binary/Raw>\",\"cr\rlf\r\n\"\r\n"
                                 "\"3\",\"\",\"<Binary/Raw>\"\r\n"
                                 "\"4\",\"<Binary/Raw>\",\"\"\r\n"
                                 "\"5\",\"0x" +
                                     longHex +
                                     "\",\"y\"\r\n"
                                     "\"6\",\"0x4772C3BCC39F650A\",\"z\"");
    // Rows 2 and 4 count: one held the placeholder already, the other a replacement character. The
    // empty cell in row 3 does not count.
    EXPECT_EQ(result.nBinaryNotHeld, 2);
    EXPECT_EQ(result.nColumns, 3);
    EXPECT_EQ(result.nLines, 6);
}

// A workbook cell holds at most 32,767 characters: a publishing grid export
// counts the longer values (a long cell by its whole text).
TEST_F(DelimitedGridTest, PublishingCountsTheValuesLongerThanAWorkbookCellHolds)
{
    ASSERT_EQ(kWorkbookMaxCellCharacters, 32767);
    const QString key = QStringLiteral("K3");
    ASSERT_EQ(DeliverResultSet({{QStringLiteral("a"), QStringLiteral("b")},
                                {{QString(32767, QLatin1Char('x')), kLongTextPrefix + key},
                                 {QString(32768, QLatin1Char('x')), QStringLiteral("short")}}}),
              (std::vector<LRESULT>{0, 0, 0, 0}));
    WindowStateOf(*window).m_pResultView->m_pGrid->Facts().KeepLongText(
        key, QString(40000, QLatin1Char('y')));
    // The two are the 40,000 characters behind the key and the plain text of 32,768. The text of
    // exactly 32,767 still fits, and the cell with the key is itself far too short to count.
    EXPECT_EQ(ExportResult("\"", ",", TRUE, TRUE, FALSE).nLongTexts, 2);
    EXPECT_EQ(ExportResult("\"", ",", TRUE, FALSE, FALSE).nLongTexts, 0) << "not publishing";
}
} // namespace
