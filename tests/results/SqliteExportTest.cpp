// Delimited text and HTML exports of a SQLite result whose columns have
// names outside ASCII and hold values of other types than they declare
// (integers beyond 32 bits, text in number columns, booleans other than 0
// and 1): names and values as sqlite3 -csv prints them, reals by value.
#include "platform/ado/Ado.h"
#include "results/DelimitedTextWriter.h"
#include "results/HtmlTableWriter.h"
#include "tests/results/ExportTestSupport.h"
#include "tests/support/ClientCsv.h"
// The driver manager's headers declare a ULONG that differs from COM's.
#define ULONG OdbcHeaderULong
#include "tests/support/OdbcFixture.h"
#undef ULONG

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>

namespace
{

using testsupport::CsvRow;

// The order by k is needed because Compare pairs lines by position: the export, sqlite3's values
// and sqlite3's types come from three separate runs.
const QString kQuery = QStringLiteral("SELECT * FROM mixed ORDER BY k");
// Lists the columns in the order of the table, so the type at a row and column belongs to the
// value at the same place in kQuery. The type is asked per value because SQLite lets one column
// hold several.
const QString kTypesQuery = QStringLiteral(
    "SELECT typeof(k), typeof(\"Zahl Ü\"), typeof(\"真偽\"), typeof(\"Größe\"), typeof(n), "
    "typeof(\"列 x\"), typeof(u) FROM mixed ORDER BY k");

// A data source name no earlier fixture of the process used: the driver
// manager answers a name it has read from what it read for a while.
QString FreshDsn()
{
    static int nFixtures = 0;
    // Each test has its own fixture object, so the first gets OvSqliteExport1 and the next
    // OvSqliteExport2.
    return QStringLiteral("OvSqliteExport%1").arg(++nFixtures);
}

class SqliteExportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        ASSERT_TRUE(m_odbc.IsReady()) << m_odbc.ErrorText().toStdString();
        // The values strain the declared types: 9223372036854775807 is the largest 64-bit integer,
        // 100000 and -32769 don't fit a 16-bit SMALLINT, and 'abc' stays text in an INTEGER
        // column. '1.50' goes into a column without a type, so it must keep its final zero.
        testsupport::RunSqlite3Script(
            m_odbc.DatabasePath(),
            QStringLiteral(
                "CREATE TABLE mixed(k INTEGER, \"Zahl Ü\" INTEGER, \"真偽\" BOOLEAN, \"Größe\" "
                "DOUBLE, n NUMERIC, \"列 x\" SMALLINT, u);\n"
                "INSERT INTO mixed VALUES(1, 9223372036854775807, -1, 0.1, "
                "9223372036854775807, 100000, 123456789012345678);\n"
                "INSERT INTO mixed VALUES(2, 123456789012345678, 1, 1e20, 1.5, -32769, 'n/a');\n"
                "INSERT INTO mixed VALUES(3, 'abc', 0, 'n/a', 'x', 'text', 2.5);\n"
                "INSERT INTO mixed VALUES(4, 1.5, 2, 5, 7, 12, '1.50');\n"
                "INSERT INTO mixed VALUES(5, NULL, 'yes', -2.5e-7, NULL, NULL, NULL);\n"));
        m_connection = std::make_shared<ADODB::Connection>();
        try
        {
            m_connection->Open(m_odbc.ConnectionString());
        }
        catch (const _com_error& e)
        {
            FAIL() << e.Description().toStdString();
        }
        m_client = testsupport::Sqlite3Csv(m_odbc.DatabasePath(), kQuery);
        m_types = testsupport::Sqlite3Csv(m_odbc.DatabasePath(), kTypesQuery);
        // One line of names and five rows. The types have a line of names too, so the same index
        // fits both.
        ASSERT_EQ(m_client.size(), 6u);
        ASSERT_EQ(m_types.size(), 6u);
    }

    // Each line of the export against sqlite3's: the names exactly, values
    // by their text (NULL as the empty text), reals by value.
    void Compare(const std::vector<QStringList>& lines) const
    {
        ASSERT_EQ(lines.size(), m_client.size());
        for (std::size_t r = 0; r < lines.size(); ++r)
        {
            // Stops before the loop below could index past the end of a shorter line.
            ASSERT_EQ(static_cast<std::size_t>(lines[r].size()), m_client[r].size()) << r;
            for (std::size_t c = 0; c < m_client[r].size(); ++c)
            {
                SCOPED_TRACE(testing::Message() << "line " << r << " column " << c);
                const QString expected = m_client[r][c].value_or(QString());
                const QString& written = lines[r][static_cast<qsizetype>(c)];
                if (r > 0 && m_types[r][c] == QStringLiteral("real"))
                {
                    bool ok = false;
                    EXPECT_EQ(written.toDouble(&ok), expected.toDouble()) << written.toStdString();
                    EXPECT_TRUE(ok) << written.toStdString();
                }
                else
                    EXPECT_EQ(written, expected);
            }
        }
    }

    // Members are destroyed in reverse order, so the connection is released before the data source
    // it uses, and this scope ends last.
    ADODB::ThreadScope m_scope;
    QTemporaryDir m_folder;
    testsupport::OdbcFixture m_odbc{FreshDsn(), {}};
    ADODB::ConnectionPtr m_connection;
    std::vector<CsvRow> m_client;
    std::vector<CsvRow> m_types;
};

TEST_F(SqliteExportTest, DelimitedTextHasSqlite3sNamesAndValues)
{
    ExportOptions options;
    options.m_strQualifier = QStringLiteral("\"");
    options.m_strDelimiter = QStringLiteral(",");
    options.m_bFieldNames = 1;
    const QString path = m_folder.filePath(QStringLiteral("mixed.csv"));
    DelimitedExportResult result;
    ADODB::RecordsetPtr recordset = m_connection->Execute(kQuery);
    ASSERT_TRUE(ExportRecordsetToCsv(options, *recordset, path, {}, result));
    std::vector<QStringList> lines;
    // Decoding as UTF-8 is part of the check: names such as Größe would not match if the file were
    // written in another encoding.
    for (const CsvRow& row :
         testsupport::ParseCsv(QString::fromUtf8(resultstest::ReadFile(path)), QString()))
    {
        QStringList line;
        for (const auto& field : row)
            line << field.value_or(QString());
        lines.push_back(line);
    }
    Compare(lines);
}

TEST_F(SqliteExportTest, HtmlHasSqlite3sNamesAndValues)
{
    const QString path = m_folder.filePath(QStringLiteral("mixed.htm"));
    long fields = 0;
    ADODB::RecordsetPtr recordset = m_connection->Execute(kQuery);
    ASSERT_TRUE(ExportRecordsetToHtml(
        *recordset, path, [] { return false; }, fields));
    const QString page = QString::fromUtf8(resultstest::ReadFile(path));
    // The lazy match ends at the nearest closing tag, and the dot also matches line breaks, so a
    // row may span several lines.
    static const QRegularExpression row(QStringLiteral("<TR>\r\n(.*?)</TR>"),
                                        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression cell(QStringLiteral("<T[HD][^>]*>(.*?)</T[HD]>\r\n"),
                                         QRegularExpression::DotMatchesEverythingOption);
    std::vector<QStringList> lines;
    for (auto rows = row.globalMatch(page); rows.hasNext();)
    {
        QStringList line;
        const QString cells = rows.next().captured(1);
        for (auto it = cell.globalMatch(cells); it.hasNext();)
        {
            const QString text = it.next().captured(1);
            // The page marks an empty cell with this entity, while Compare expects NULL as the
            // empty text.
            line << (text == u"&nbsp;" ? QString() : text);
        }
        lines.push_back(line);
    }
    Compare(lines);
}

} // namespace
