// XML and ADTG result files and their stylesheet: the copy of OVADO61.xsl
// beside the XML file (its name, its title, never the folder or the XML
// file), the reference line in front of the XML, and the whole chain
// rendered by a real XSLT processor (xsltproc) into a table with every row.
#include "results/XmlStylesheet.h"
#include "platform/ado/Ado.h"
#include "results/FileException.h"
#include "tests/results/ExportTestSupport.h"

// The driver manager's headers declare a ULONG that differs from COM's.
#define ULONG OdbcHeaderULong
#include "tests/support/OdbcFixture.h"
#include "tests/support/SpawnedProcess.h"
#undef ULONG

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

namespace
{
using resultstest::ReadFile;
using resultstest::WriteFile;

// An unset variable reads as an empty string, which SetUp reports as a failure before any path is
// built from it.
QString ProgramFolder()
{
    return QString::fromLocal8Bit(qgetenv("OV_PROGRAM_DIR"));
}

// Each test gets a fixture object, and so a temporary folder, of its own. The folder is deleted
// with its contents when the fixture is destroyed, so files written by one test are not there for
// the next.
class XmlStylesheetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so a bad environment shows up
        // here rather than as a puzzling failure of a conversion.
        ASSERT_TRUE(m_folder.isValid());
        ASSERT_FALSE(ProgramFolder().isEmpty()) << "OV_PROGRAM_DIR is not set";
        ASSERT_TRUE(QFile::exists(ProgramFolder() + QStringLiteral("/OVADO61.xsl")));
    }

    // The name may hold a subfolder, as in "results.xml/r.xml". The path is only joined, and
    // nothing is created.
    QString PathOf(const QString& name) const { return m_folder.filePath(name); }

    QTemporaryDir m_folder;
};

TEST_F(XmlStylesheetTest, CopyGoesBesideTheXmlFileUnderItsName)
{
    // This folder's own name ends in ".xml", so changing the extension anywhere but at the end of
    // the path would point the copy at a folder that does not exist.
    ASSERT_TRUE(QDir(m_folder.path()).mkpath(QStringLiteral("results.xml")));
    // Only the last extension changes, and the new one is in lower case: "OUT.XML" keeps its base
    // name and gives "OUT.xsl", and "report.final.xml" keeps its inner dot.
    const struct
    {
        QString xml;
        QString stylesheet;
    } cases[] = {
        {"out.xml", "out.xsl"},
        {"OUT.XML", "OUT.xsl"},
        {"results.xml/r.xml", "results.xml/r.xsl"},
        {"report.final.xml", "report.final.xsl"},
    };
    for (const auto& c : cases)
    {
        const QString xml = PathOf(c.xml);
        // Known contents go in first, so a copy written over the XML file would show in the
        // comparison below.
        WriteFile(xml, "<xml/>");
        QString stylesheet;
        ASSERT_TRUE(CreateXslStylesheet(stylesheet, xml, QStringLiteral("t"), ProgramFolder()));
        EXPECT_EQ(stylesheet, PathOf(c.stylesheet));
        EXPECT_TRUE(QFile::exists(PathOf(c.stylesheet))) << c.stylesheet.toStdString();
        EXPECT_EQ(ReadFile(xml), QByteArray("<xml/>")) << "the XML file is never overwritten";
    }
    EXPECT_TRUE(QFileInfo(PathOf(QStringLiteral("results.xml"))).isDir());
}

TEST_F(XmlStylesheetTest, TitleGoesInEscapedAndTheCopyIsAStylesheet)
{
    const QString xml = PathOf(QStringLiteral("sales.xml"));
    const QString stylesheet = PathOf(QStringLiteral("sales.xsl"));
    // A file already stands where the copy goes. The call has to replace its contents, not keep
    // them or append to them.
    WriteFile(stylesheet, "an earlier copy");
    // The title holds the five characters XML has predefined entities for, and letters outside
    // ASCII, so missing escaping or a wrong encoding changes what the parser reads back.
    const QString title = QStringLiteral("Sales & \"Q1\" <2024> 'draft' Grüße");
    QString made;
    ASSERT_TRUE(CreateXslStylesheet(made, xml, title, ProgramFolder()));
    ASSERT_EQ(made, stylesheet);

    const QByteArray bytes = ReadFile(stylesheet);
    EXPECT_FALSE(bytes.contains("an earlier copy"));
    EXPECT_FALSE(bytes.contains("<title>RowsetSchema</title>"));
    EXPECT_FALSE(bytes.contains('\r')) << "the copy is text with LF line ends";
    EXPECT_FALSE(bytes.endsWith('\n')) << "the copy is trimmed";
    QXmlStreamReader reader(bytes);
    QString shownTitle;
    // The reader also counts as at its end after a parse error, so malformed output ends the loop
    // and is caught by hasError below. Comparing the parsed title leaves the way of escaping open:
    // "&quot;" and a plain quote both pass.
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == u"title")
            shownTitle = reader.readElementText();
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    EXPECT_EQ(shownTitle, title);
}

TEST_F(XmlStylesheetTest, MissingStylesheetRaisesAFileException)
{
    // The old value shows that a call which throws still clears the name it was given.
    QString made = QStringLiteral("stale");
    try
    {
        // The program folder named here does not exist, so the source stylesheet cannot be read.
        // The exception has to name that source, not the "a.xsl" that was to be made.
        CreateXslStylesheet(made, PathOf(QStringLiteral("a.xml")), QStringLiteral("t"),
                            PathOf(QStringLiteral("no program here")));
        // Reached only when the call returns normally, which would otherwise let the test pass
        // without checking the exception.
        ADD_FAILURE() << "no exception";
    }
    catch (const CFileException& error)
    {
        EXPECT_TRUE(error.m_strFileName.endsWith(QStringLiteral("/OVADO61.xsl")));
    }
    EXPECT_TRUE(made.isEmpty());
    EXPECT_FALSE(QFile::exists(PathOf(QStringLiteral("a.xsl"))));
}

TEST_F(XmlStylesheetTest, ReferenceLineComesFirstAndTheXmlFollowsUnchanged)
{
    // The reference holds the file name alone, percent-encoded as UTF-8: a blank becomes %20, and
    // "ü" is the two bytes C3 BC. A bare "#" would begin a URL fragment and cut the name short.
    const struct
    {
        QString stylesheet;
        QByteArray href;
    } cases[] = {
        {"r.xsl", "r.xsl"},
        {"my report #1.xsl", "my%20report%20%231.xsl"},
        {"Grüße.xsl", "Gr%C3%BC%C3%9Fe.xsl"},
    };
    for (const auto& c : cases)
    {
        // The same file is written anew in each round, so each starts without a reference line
        // from the round before.
        const QString xml = PathOf(QStringLiteral("r.xml"));
        QByteArray original = "<xml xmlns:z='#RowsetSchema'>\n";
        // The long body makes a loss or a shift show when the contents move behind the new line.
        original += QByteArray(100000, 'x') + "\n</xml>\n";
        WriteFile(xml, original);
        ASSERT_TRUE(InsertXmlStylesheetReference(xml, PathOf(c.stylesheet)));
        // The inserted line ends in CR LF, while the LF line ends of the original stay as they
        // were.
        EXPECT_EQ(ReadFile(xml),
                  "<?xml-stylesheet type=\"text/xsl\" href=\"" + c.href + "\"?>\r\n" + original);
        // No working file may be left beside the result. The stylesheet is not there either: the
        // reference is written without it having to exist.
        EXPECT_EQ(QDir(m_folder.path()).entryList(QDir::Files), QStringList({"r.xml"}));
    }
}

TEST_F(XmlStylesheetTest, MissingXmlFileRaisesAFileExceptionWithItsPath)
{
    const QString xml = PathOf(QStringLiteral("gone.xml"));
    try
    {
        InsertXmlStylesheetReference(xml, PathOf(QStringLiteral("gone.xsl")));
        ADD_FAILURE() << "no exception";
    }
    catch (const CFileException& error)
    {
        EXPECT_EQ(error.m_strFileName, xml);
        EXPECT_EQ(error.m_cause, static_cast<int>(FileExceptionCause::fileNotFound));
    }
    // Inserting into a missing file must not create one that holds nothing but the reference line.
    EXPECT_FALSE(QFile::exists(xml));
}

// The published XML opened by a real XSLT processor through its reference
// line: the table it renders holds the captions and every row.
TEST_F(XmlStylesheetTest, XsltprocRendersEveryRowOfThePublishedXml)
{
    // Declared first and so destroyed last, after the connection and the recordset made below.
    ADODB::ThreadScope scope;
    testsupport::OdbcFixture odbc{QStringLiteral("OvXmlPublish"), {}};
    ASSERT_TRUE(odbc.IsReady()) << odbc.ErrorText().toStdString();
    const auto connection = std::make_shared<ADODB::Connection>();
    connection->Open(odbc.ConnectionString());
    // Gives 3000 rows. Each name holds markup characters that must survive both the XML and the
    // HTML, and "half" is NULL in each seventh row.
    const ADODB::RecordsetPtr recordset = connection->Execute(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
        "SELECT i AS \"order id\", 'name ' || i || ' <&>' AS name, "
        "CASE WHEN i % 7 = 0 THEN NULL ELSE i * 0.5 END AS half FROM n"));
    const QString xml = PathOf(QStringLiteral("orders.xml"));
    ASSERT_TRUE(SaveRecordsetToFile(xml, *recordset, true));
    QString stylesheet;
    ASSERT_TRUE(
        CreateXslStylesheet(stylesheet, xml, QStringLiteral("Orders & more"), ProgramFolder()));
    // All three steps must be done before xsltproc starts: the XML has to exist to take the
    // reference, and the reference names a stylesheet that is looked for beside the XML.
    ASSERT_TRUE(InsertXmlStylesheetReference(xml, stylesheet));

    testsupport::SpawnedProcess xsltproc;
    xsltproc.SetWorkingFolder(m_folder.path());
    // Only the XML file is passed, so xsltproc can find the stylesheet through the reference line
    // alone.
    ASSERT_TRUE(xsltproc.Start(QStringLiteral("xsltproc"), {xml})) << "xsltproc did not start";
    ASSERT_TRUE(xsltproc.WaitForFinished(60000)) << "xsltproc did not end";
    ASSERT_EQ(xsltproc.ExitCode(), 0) << xsltproc.ReadAllStandardError().toStdString();
    const QString html = QString::fromUtf8(xsltproc.ReadAllStandardOutput());

    EXPECT_TRUE(html.contains(QStringLiteral("<title>Orders &amp; more</title>")))
        << html.left(400).toStdString();
    // One caption row and 3000 data rows.
    EXPECT_EQ(html.count(QStringLiteral("<tr>")), 3001);
    // "order id" holds a blank and cannot be an XML name, so the caption cannot come straight from
    // an attribute's name.
    const QRegularExpression captions(
        QStringLiteral("<th>\\s*order id\\s*</th>\\s*<th>\\s*name\\s*</th>\\s*<th>\\s*half"));
    EXPECT_TRUE(captions.match(html).hasMatch()) << "captions show the columns' own names";
    // 2999 is not a multiple of 7 and therefore has a value: 2999 * 0.5 = 1499.5. Being next to
    // last, the row also shows that the table is not cut short.
    const QRegularExpression row(
        QStringLiteral("<td>2999</td>\\s*<td>name 2999 &lt;&amp;&gt;</td>\\s*<td>1499.5</td>"));
    EXPECT_TRUE(row.match(html).hasMatch());
    // 14 is a multiple of 7, so its "half" is NULL. The cell must still be there, or later columns
    // would move to the left.
    const QRegularExpression nullRow(
        QStringLiteral("<td>14</td>\\s*<td>name 14 &lt;&amp;&gt;</td>\\s*<td></td>"));
    EXPECT_TRUE(nullRow.match(html).hasMatch()) << "a NULL value gives an empty cell";
}

TEST_F(XmlStylesheetTest, AdtgFilesAreTableGrams)
{
    ADODB::ThreadScope scope;
    testsupport::OdbcFixture odbc{QStringLiteral("OvAdtgSave"), {}};
    ASSERT_TRUE(odbc.IsReady()) << odbc.ErrorText().toStdString();
    const auto connection = std::make_shared<ADODB::Connection>();
    connection->Open(odbc.ConnectionString());
    const QString path = PathOf(QStringLiteral("r.adtg"));
    // The start of the file is checked below, so the earlier contents must be replaced and not
    // added to.
    WriteFile(path, "an earlier file");
    // The last argument picks the format: false here for ADTG, true in the XML test above.
    ASSERT_TRUE(
        SaveRecordsetToFile(path, *connection->Execute(QStringLiteral("SELECT 1 AS a")), false));
    const QByteArray bytes = ReadFile(path);
    EXPECT_TRUE(bytes.startsWith(QByteArray("\x01\x07TG!", 5)));
    EXPECT_TRUE(bytes.endsWith('\x0F'));
}

} // namespace
