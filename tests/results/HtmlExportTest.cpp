// HTML export: the escaping of cell texts, the whole page of a recordset
// byte for byte (NULL, empty, binary as hex, line ends as they are, control
// characters a page cannot hold replaced, unicode), exact numbers
// and long texts from PostgreSQL, the stop, and the file that is written
// whole or not at all (a disk that fills, a refused rename, a missing
// folder); then the table of a grid, whole and selected, with full long
// texts and whole captions (" >" and " <" in them kept) and binary columns as hex where
// the grid holds the bytes, which matches the recordset's page for the
// same data.
#include "platform/ado/Ado.h"
#include "querywindow/ChildFrame.h"
#include "results/AtomicFileWriter.h"
#include "results/FileException.h"
#include "results/HtmlTableWriter.h"
#include "results/LongCellText.h"
#include "tests/results/ExportTestSupport.h"
#include "tests/results/ResultWindowFixture.h"
#include "tests/support/PgCluster.h"

// The driver manager's headers declare a ULONG that differs from COM's.
#define ULONG OdbcHeaderULong
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/OdbcFixture.h"
#undef ULONG

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace
{
using resultstest::ReadFile;
using resultstest::WriteFile;

// Runs call and returns the description of the _com_error it raises, or an empty string when it
// succeeds. An error without a description gets a placeholder text, because an empty one would
// read as success to the callers that compare with QString(). Other exceptions pass through.
QString ErrorOf(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const _com_error& error)
    {
        return error.Description().isEmpty() ? QStringLiteral("(no description)")
                                             : error.Description();
    }
    return {};
}

// The frame around the table in a page file. ExportRecordsetToHtml and ExportGridToHtmlFile write
// it; ExportGridToHtmlTable gives the bare table, so its tests leave both constants out.
const QByteArray kPageStart = "<!DOCTYPE HTML>\r\n<HTML>\r\n<META charset=\"UTF-8\">\r\n"
                              "<FONT Face=\"Verdana\" size=\"2\">\r\n";
// Begins with the line end that "</TABLE>" itself does not carry, so expected pages join the two
// without adding one.
const QByteArray kPageEnd = "\r\n</FONT>\r\n</HTML>";

// The caption row as the writer must produce it. Names go in unescaped, so a test passes them in
// their escaped form, such as "name &gt;" for the caption "name >".
QByteArray Captions(const QStringList& names)
{
    QByteArray row = "<TR>\r\n";
    for (const QString& name : names)
        row += "<TH align=\"left\">" + name.toUtf8() + "</TH>\r\n";
    return row + "</TR>\r\n";
}

// One expected data row. Cells are given already escaped, and a NULL or empty cell has to be
// passed as "&nbsp;"; an empty string here would give an empty TD, which the writer does not
// produce.
QByteArray Row(const QStringList& cells)
{
    QByteArray row = "<TR>\r\n";
    for (const QString& cell : cells)
        row += "<TD valign=\"top\">" + cell.toUtf8() + "</TD>\r\n";
    return row + "</TR>\r\n";
}

TEST(HtmlEscapeTest, CellTextsShowAsTheTextTheyAre)
{
    // Each character that cannot be held turns into one U+FFFD, so the number of UTF-16 units
    // stays the same: the two lone surrogates in the table below give two replacements.
    const QChar replacement(0xFFFD);
    const struct
    {
        QString text;
        QString escaped;
    } cases[] = {
        {"", "&nbsp;"},
        {"a < b", "a &lt; b"},
        {"x > y", "x &gt; y"},
        {"Tom & Jerry", "Tom &amp; Jerry"},
        {"say \"hi\"", "say &quot;hi&quot;"},
        {"it's", "it's"},
        {"<script>&amp;</script>", "&lt;script&gt;&amp;amp;&lt;/script&gt;"},
        // Line breaks, tabs and carriage returns as they are.
        {"one\ntwo", "one\ntwo"},
        {"one\r\ntwo", "one\r\ntwo"},
        {"cr\ronly\n\r", "cr\ronly\n\r"},
        {"tab\there", "tab\there"},
        {"Grüße 東京 😀", "Grüße 東京 😀"},
        {" ", " "},
        // Characters a page cannot hold become U+FFFD, as in the XML export:
        // the other C0 controls, unpaired surrogates, U+FFFE and U+FFFF.
        {QString(QChar(0)) + "nul", QString(replacement) + "nul"},
        {"bell\x07 vt\x0B ff\x0C"
         " esc\x1B us\x1F",
         QString("bell%1 vt%1 ff%1 esc%1 us%1").arg(replacement)},
        {QString("\x01<\x02"), QString(replacement) + "&lt;" + replacement},
        {QString("hi ") + QChar(0xD83D) + " lo " + QChar(0xDE00),
         QString("hi ") + replacement + " lo " + replacement},
        {QString(QChar(0xFFFE)) + QChar(0xFFFF), QString(replacement) + replacement},
        // DEL and the C1 controls can be held, as in XML.
        {QString("del\x7F c1") + QChar(0x85), QString("del\x7F c1") + QChar(0x85)},
    };
    // The input text is added to a failure's message, since the loop runs all cases under one test
    // name.
    for (const auto& c : cases)
        EXPECT_EQ(EscapeHtmlCell(c.text).toStdString(), c.escaped.toStdString())
            << c.text.toStdString();
}

// A data source name no earlier fixture of the process used: once a
// driver has read a name, the driver manager answers that name from what it
// read for a while, so a name used again may reach an earlier database.
QString FreshHtmlExportDsn()
{
    // Counts up over the whole process. Googletest builds a new fixture object for each test, so
    // the first gets OvHtmlExport1, the second OvHtmlExport2, and no name comes back.
    static int nFixtures = 0;
    return QStringLiteral("OvHtmlExport%1").arg(++nFixtures);
}

// Gives each test its own folder, its own data source with table t and an open connection to it.
// The tests read t and write only into the folder, so they don't depend on their order.
class HtmlRecordsetExportTest : public ::testing::Test
{
protected:
    // A failed assertion here keeps the test body from running, so the tests can use m_connection
    // without checking it. Going through ErrorOf puts the driver's own description into the
    // failure.
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        ASSERT_TRUE(m_odbc.IsReady()) << m_odbc.ErrorText().toStdString();
        m_connection = std::make_shared<ADODB::Connection>();
        ASSERT_EQ(ErrorOf([&] { m_connection->Open(m_odbc.ConnectionString()); }), QString());
    }

    // Unlike Open in SetUp, an error here is not turned into a text: the exception ends the test.
    ADODB::RecordsetPtr Query(const QString& sql) { return m_connection->Execute(sql); }

    QString PathOf(const QString& name) const { return m_folder.filePath(name); }

    // Lists the names of the files in the folder, so that a leftover beside the exported file
    // shows up as well as the file itself.
    QStringList FilesInFolder() const { return QDir(m_folder.path()).entryList(QDir::Files); }

    // The stop callback for exports that are to run to their end.
    static bool Never() { return false; }

    // Members are destroyed in reverse order: the connection goes before the data source it is
    // open on, and the thread scope goes last. Keep this order when adding members.
    ADODB::ThreadScope m_scope;
    QTemporaryDir m_folder;
    // Row 1 has markup characters, a blob and a NULL; row 2 an empty text, a blob with a zero
    // byte, and non-ASCII text around a line feed; row 3 control characters, an empty blob and a
    // CR LF pair.
    testsupport::OdbcFixture m_odbc{
        FreshHtmlExportDsn(),
        {QStringLiteral("CREATE TABLE t(id INTEGER, name TEXT, data BLOB, note TEXT)"),
         QStringLiteral("INSERT INTO t VALUES(1, 'a < b & \"c\"', X'68690A', NULL)"),
         QStringLiteral("INSERT INTO t VALUES(2, '', X'0001', 'Grüße' || char(10) || '東京')"),
         QStringLiteral("INSERT INTO t VALUES(3, 'bell' || char(7) || char(9) || 'cr' || char(13) "
                        "|| 'esc' || char(27), X'', 'a' || char(13) || char(10) || 'b')")}};
    ADODB::ConnectionPtr m_connection;
};

TEST_F(HtmlRecordsetExportTest, PageHasTheExactBytesOfItsRows)
{
    // The page is compared as a whole, so the rows need a fixed order.
    const ADODB::RecordsetPtr recordset =
        Query(QStringLiteral("SELECT id, name, data, note FROM t ORDER BY id"));
    const QString path = PathOf(QStringLiteral("page.htm"));
    // Starts at a value no export can give, so a call that leaves the count unset is noticed.
    long fields = -1;
    ASSERT_TRUE(ExportRecordsetToHtml(*recordset, path, Never, fields));
    EXPECT_EQ(fields, 4);
    // In row 3, char(7) and char(27) become U+FFFD while the tab and the lone carriage return
    // stay. The empty blob gives "&nbsp;" like a NULL, not a bare "0x".
    const QByteArray expected =
        kPageStart + "<TABLE BORDER=1>\r\n" + Captions({"id", "name", "data", "note"}) +
        Row({"1", "a &lt; b &amp; &quot;c&quot;", "0x68690A", "&nbsp;"}) +
        Row({"2", "&nbsp;", "0x0001", "Grüße\n東京"}) +
        Row({"3", "bell\uFFFD\tcr\resc\uFFFD", "&nbsp;", "a\r\nb"}) + "</TABLE>" + kPageEnd;
    EXPECT_EQ(ReadFile(path).toStdString(), expected.toStdString());
}

TEST_F(HtmlRecordsetExportTest, EmptyResultGivesTheCaptionRowAndNoFieldsAnEmptyFile)
{
    // No id is below 0, so the recordset has its two columns but no rows.
    const ADODB::RecordsetPtr empty = Query(QStringLiteral("SELECT id, name FROM t WHERE id < 0"));
    long fields = -1;
    ASSERT_TRUE(ExportRecordsetToHtml(*empty, PathOf(QStringLiteral("e.htm")), Never, fields));
    EXPECT_EQ(ReadFile(PathOf(QStringLiteral("e.htm"))), kPageStart + "<TABLE BORDER=1>\r\n" +
                                                             Captions({"id", "name"}) + "</TABLE>" +
                                                             kPageEnd);

    // A recordset opened on empty rowset data has no columns at all. The export still succeeds and
    // creates the file, but with zero bytes: not even the page frame is written.
    ADODB::Recordset noFields;
    noFields.OpenRowset(nullptr, ADODB::detail::RowsetData{});
    ASSERT_TRUE(ExportRecordsetToHtml(noFields, PathOf(QStringLiteral("n.htm")), Never, fields));
    // The variable is shared with the export above, which had two columns, so 0 has to come from
    // this second call.
    EXPECT_EQ(fields, 0);
    EXPECT_TRUE(QFile::exists(PathOf(QStringLiteral("n.htm"))));
    EXPECT_TRUE(ReadFile(PathOf(QStringLiteral("n.htm"))).isEmpty());
}

TEST_F(HtmlRecordsetExportTest, StopLeavesNoFileAndKeepsAnExistingOne)
{
    const QString path = PathOf(QStringLiteral("stopped.htm"));
    // The pass without a file has to come first, as the second pass puts one at the same path.
    for (const bool existing : {false, true})
    {
        if (existing)
            WriteFile(path, "the earlier page");
        int polls = 0;
        // Answers false to the first six polls and true from the seventh on, so the stop comes
        // while the export is under way and not before it begins.
        const auto stopAfterSomeCells = [&] { return ++polls > 6; };
        const ADODB::RecordsetPtr recordset =
            Query(QStringLiteral("SELECT id, name, data, note FROM t ORDER BY id"));
        long fields = -1;
        // A stop is reported by the return value, not by an exception.
        EXPECT_FALSE(ExportRecordsetToHtml(*recordset, path, stopAfterSomeCells, fields));
        EXPECT_GT(polls, 6) << "the writer polls while it writes";
        if (existing)
            EXPECT_EQ(ReadFile(path), QByteArray("the earlier page"));
        else
            EXPECT_FALSE(QFile::exists(path));
        // Checks the whole folder: after a stop nothing may be left beside the earlier page, and
        // nothing at all where there was none.
        EXPECT_EQ(FilesInFolder(), existing ? QStringList({"stopped.htm"}) : QStringList());
    }
}

TEST_F(HtmlRecordsetExportTest, FileFaultsRaiseTheCauseAndKeepTheOldFile)
{
    const QString path = PathOf(QStringLiteral("kept.htm"));
    const struct
    {
        // The fault to set and the cause the export has to raise for it: the first case must end
        // as a full disk, the second as a refused access.
        CAtomicFileWriter::Fault fault;
        FileExceptionCause cause;
    } cases[] = {
        {{100, false}, FileExceptionCause::diskFull},
        {{-1, true}, FileExceptionCause::accessDenied},
    };
    for (const auto& c : cases)
    {
        WriteFile(path, "the earlier page");
        const ADODB::RecordsetPtr recordset =
            Query(QStringLiteral("SELECT id, name, data, note FROM t ORDER BY id"));
        // Set only after the earlier page is written and the query has run, so that the fault
        // meets the export. It ends with the loop pass, before the next case writes its file.
        ScopedFileFault fault(c.fault);
        long fields = -1;
        try
        {
            ExportRecordsetToHtml(*recordset, path, Never, fields);
            // Reached only when the export returns normally, which either fault has to prevent.
            ADD_FAILURE() << "no exception";
        }
        catch (const CFileException& error)
        {
            EXPECT_EQ(error.m_cause, static_cast<int>(c.cause));
            // The exception names the path the caller asked for, so a message can show it to the
            // user.
            EXPECT_EQ(error.m_strFileName, path);
        }
        EXPECT_EQ(ReadFile(path), QByteArray("the earlier page"));
        EXPECT_EQ(FilesInFolder(), QStringList({"kept.htm"}));
    }
}

TEST_F(HtmlRecordsetExportTest, MissingFolderRaisesAFileExceptionWithThePath)
{
    // The parent folder is not created first, and the export is expected to fail rather than to
    // make it.
    const QString path = PathOf(QStringLiteral("no such folder/page.htm"));
    const ADODB::RecordsetPtr recordset = Query(QStringLiteral("SELECT id FROM t"));
    long fields = -1;
    try
    {
        ExportRecordsetToHtml(*recordset, path, Never, fields);
        ADD_FAILURE() << "no exception";
    }
    catch (const CFileException& error)
    {
        EXPECT_EQ(error.m_strFileName, path);
        // The exact cause is left open here; it only has to be a real one for which
        // GetFileExceptionText has a text to show.
        EXPECT_NE(error.m_cause, static_cast<int>(FileExceptionCause::none));
        EXPECT_FALSE(GetFileExceptionText(error.m_cause).isEmpty());
    }
}

TEST_F(HtmlRecordsetExportTest, PostgresNumbersStayExactAndLongTextsWhole)
{
    OV_REQUIRE_PG_CLUSTER();
    QString error;
    ASSERT_TRUE(m_odbc.AddPostgresDsn(QStringLiteral("OvHtmlExportPg"),
                                      testsupport::PgCluster::Shared(), error))
        << error.toStdString();
    // A second connection beside the fixture's own, which stays open but is not used in this test.
    const auto pg = std::make_shared<ADODB::Connection>();
    ASSERT_EQ(ErrorOf([&] { pg->Open(QStringLiteral("DSN=OvHtmlExportPg")); }), QString());
    // The number has 28 digits before the point and 10 after it, far more than a double can hold,
    // so a detour through floating point would change it. The text is 33334 times "ab<" and one
    // "x": 100,002 + 1 characters.
    const ADODB::RecordsetPtr recordset = pg->Execute(
        QStringLiteral("SELECT 1234567890123456789012345678.1234567890::numeric(38,10) AS n, "
                       "repeat('ab<', 33334) || 'x' AS long_text, '\\x414243'::bytea AS b, "
                       "NULL::text AS nothing"));
    const QString path = PathOf(QStringLiteral("pg.htm"));
    long fields = -1;
    ASSERT_TRUE(ExportRecordsetToHtml(*recordset, path, Never, fields));
    // Each "<" grows to four characters, so the 100,003 characters of the value take 200,005 in
    // the page.
    const QString longText = QString(QStringLiteral("ab&lt;")).repeated(33334) + u'x';
    const QByteArray expected =
        kPageStart + "<TABLE BORDER=1>\r\n" + Captions({"n", "long_text", "b", "nothing"}) +
        Row({"1234567890123456789012345678.1234567890", longText, "0x414243", "&nbsp;"}) +
        "</TABLE>" + kPageEnd;
    const QByteArray written = ReadFile(path);
    EXPECT_EQ(written.size(), expected.size());
    // Compared as a plain truth value, so that a failure prints this short note instead of two
    // pages of some 200,000 bytes each.
    EXPECT_TRUE(written == expected) << "the 100,003-character text and the 38-digit number";
}

using HtmlGridExportTest = resultstest::ResultWindowTest;

TEST_F(HtmlGridExportTest, WholeGridAndSelectionUseFullTextsAndPlainCaptions)
{
    CResultView* view = WindowStateOf(*window).m_pResultView;
    const QString key = QStringLiteral("K1");
    // Five characters 20,000 times: 100,000 characters.
    const QString whole = QString(QStringLiteral("long ")).repeated(20000);
    Deliver({{{"id", "name >", "note <"},
              {{"1", "a < b", kLongTextPrefix + key}, {"2", "", "plain"}, {"3", "x", "y"}}}});
    ASSERT_NE(view->m_pGrid, nullptr);
    // The cell holds only the prefix and the key; the whole text is kept with the grid under that
    // key, and the export has to look it up there. This needs the grid, which is there only after
    // Deliver.
    view->m_pGrid->Facts().KeepLongText(key, whole);

    const QString table = ExportGridToHtmlTable(*view, false);
    const QByteArray expected = QByteArray("<TABLE BORDER=1>\r\n") +
                                Captions({"id", "name &gt;", "note &lt;"}) + Row({"1", "a &lt; b", whole}) +
                                Row({"2", "&nbsp;", "plain"}) + Row({"3", "x", "y"}) + "</TABLE>";
    // On failure only the first 300 characters are shown, enough to see the captions and the first
    // cells.
    EXPECT_TRUE(table.toUtf8() == expected) << table.left(300).toStdString();

    // The selection from its anchor at the lower right to the upper left.
    CMSHFlexGridCtrl* control = view->m_pGrid->GetControl();
    // Row and Col set the anchor, RowSel and ColSel the opposite corner. Data rows and columns
    // count from 1 here, so 3,3 to 2,2 covers the rows with ids 2 and 3 and the columns name and
    // note. The export must still run from top to bottom and left to right, with the captions of
    // the selected columns only.
    control->SetRow(3);
    control->SetCol(3);
    control->SetRowSel(2);
    control->SetColSel(2);
    EXPECT_EQ(ExportGridToHtmlTable(*view, true).toUtf8(),
              QByteArray("<TABLE BORDER=1>\r\n") + Captions({"name &gt;", "note &lt;"}) +
                  Row({"&nbsp;", "plain"}) + Row({"x", "y"}) + "</TABLE>");
}

// A binary column's value is written as hex where the grid holds its bytes
// (the text of UTF-8 bytes without a zero byte), else as the placeholder
// the grid shows, counted; line breaks inside values stay as they are.
TEST_F(HtmlGridExportTest, BinaryColumnsAreWrittenAsHexWhereTheGridHoldsTheBytes)
{
    CResultView* view = WindowStateOf(*window).m_pResultView;
    Deliver({{{"id", "data", "note"},
              {{"1", "ABC", "l1\nl2"}, {"2", "<Binary/Raw>", "<Binary/Raw>"}, {"3", "a\nb", ""}}}});
    ASSERT_NE(view->m_pGrid, nullptr);
    // Columns count from 1, so 2 is "data". The "note" column stays a text column, which is why
    // the same placeholder text in it is written as text and not counted.
    resultstest::SetBinaryColumns(view->m_pGrid, {2});
    const QByteArray table = QByteArray("<TABLE BORDER=1>\r\n") + Captions({"id", "data", "note"}) +
                             Row({"1", "0x414243", "l1\nl2"}) +
                             Row({"2", "&lt;Binary/Raw&gt;", "&lt;Binary/Raw&gt;"}) +
                             Row({"3", "0x610A62", "&nbsp;"}) + "</TABLE>";
    // Starts at -1 so that the count of 1 must come from the export.
    int nNotHeld = -1;
    // "ABC" is written as its bytes 41 42 43, and "a\nb" as 61 0A 62, so a line break in a binary
    // value becomes part of the hex. Only row 2 has no bytes to write, which makes the count 1.
    EXPECT_EQ(ExportGridToHtmlTable(*view, false, nullptr, &nNotHeld).toUtf8(), table);
    EXPECT_EQ(nNotHeld, 1);

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("binary.htm"));
    // The file export answers the same count as its return value and puts the page frame around
    // the same table.
    EXPECT_EQ(ExportGridToHtmlFile(*view, false, path), 1);
    EXPECT_EQ(ReadFile(path), kPageStart + table + kPageEnd);
}

TEST_F(HtmlGridExportTest, GridFileStreamsThePageAndAnswersOnlyItsStart)
{
    Deliver({{{"a"}, {{"1"}, {"2"}}}});
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("grid.htm"));
    {
        // The writer lives in its own block: opened before the export, committed after it, and
        // gone before the file is read back.
        CAtomicFileWriter file(path);
        file.Open();
        // Given a file, the export sends the table there and returns only its first piece, so a
        // caller must not take the returned text for the table.
        EXPECT_EQ(ExportGridToHtmlTable(*WindowStateOf(*window).m_pResultView, false, &file),
                  QStringLiteral("<TABLE BORDER=1>\r\n<TR>\r\n"));
        file.Commit();
    }
    // No page frame here: ExportGridToHtmlTable writes the table alone, to a file as well.
    EXPECT_EQ(ReadFile(path), QByteArray("<TABLE BORDER=1>\r\n") + Captions({"a"}) + Row({"1"}) +
                                  Row({"2"}) + "</TABLE>");
}

TEST_F(HtmlGridExportTest, GridPageEqualsTheRecordsetPageForTheSameData)
{
    // Declared before the data source and the connection, so it outlives both.
    ADODB::ThreadScope scope;
    testsupport::OdbcFixture odbc{QStringLiteral("OvHtmlSame"),
                                  {QStringLiteral("CREATE TABLE p(id INTEGER, name TEXT)"),
                                   QStringLiteral("INSERT INTO p VALUES(1, 'Ada & <Bob>')"),
                                   QStringLiteral("INSERT INTO p VALUES(2, 'Chloé')")}};
    ASSERT_TRUE(odbc.IsReady()) << odbc.ErrorText().toStdString();
    const auto connection = std::make_shared<ADODB::Connection>();
    ASSERT_EQ(ErrorOf([&] { connection->Open(odbc.ConnectionString()); }), QString());
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString fromRecordset = folder.filePath(QStringLiteral("recordset.htm"));
    long fields = -1;
    ASSERT_TRUE(ExportRecordsetToHtml(
        *connection->Execute(QStringLiteral("SELECT id, name FROM p ORDER BY id")), fromRecordset,
        [] { return false; }, fields));

    // The same rows as in table p, delivered as the texts a grid holds; the id is the text "1"
    // here and an INTEGER there, yet both must give the same bytes.
    Deliver({{{"id", "name"}, {{"1", "Ada & <Bob>"}, {"2", "Chloé"}}}});
    const QString fromGrid = folder.filePath(QStringLiteral("grid.htm"));
    ExportGridToHtmlFile(*WindowStateOf(*window).m_pResultView, false, fromGrid);
    EXPECT_EQ(ReadFile(fromGrid), ReadFile(fromRecordset));
    // Two empty files would also be equal, so this makes sure that a page was written.
    EXPECT_FALSE(ReadFile(fromGrid).isEmpty());
}

} // namespace
