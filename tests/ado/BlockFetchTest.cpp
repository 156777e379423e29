// Block fetching of text and binary values of every length: values below,
// at and above the bound buffer (kBoundValueBytes, 4096 bytes), non-ASCII
// text, NULLs and empty values in the same block, binary values with zero
// bytes. Each value is compared with what the database's own command-line
// client (psql --csv, sqlite3 -csv) prints for the same rows, and the fetch
// tally shows the rows came in blocks with only the overflowing values read
// again whole.
#include "tests/ado/ConnectionTestSupport.h"

#include "platform/ado/ValueText.h"
#include "platform/ado/VariantBytes.h"
#include "platform/ado/detail/FetchStatement.h"
#include "tests/support/ClientCsv.h"
#include "tests/support/FetchValueCases.h"

namespace
{

using ADODB::detail::kBoundValueBytes;
using ADODB::detail::ThreadFetchTally;
using testsupport::CsvRow;

class BlockFetchTest : public ::testing::Test
{
protected:
    ADODB::ThreadScope m_scope;
};

std::size_t Utf8Bytes(const QString& text)
{
    return static_cast<std::size_t>(text.toUtf8().size());
}

// The rows: (k, t, b) with t and b around the bound buffer, plus a NULL
// and an empty value of each in the middle of the result.
struct Row
{
    int k;
    QString text;      // null for SQL NULL
    QByteArray binary; // null for SQL NULL
};

std::vector<Row> TestRows()
{
    std::vector<Row> rows;
    const QStringList texts = testsupport::BoundaryTexts(static_cast<int>(kBoundValueBytes));
    for (qsizetype i = 0; i < texts.size(); ++i)
    {
        QByteArray binary(static_cast<qsizetype>(kBoundValueBytes) - 1 + i % 3, '\0');
        for (qsizetype b = 0; b < binary.size(); b += 3)
            binary[b] = static_cast<char>(b % 251);
        rows.push_back({static_cast<int>(rows.size()), texts[i], binary});
        if (i == 4)
        {
            rows.push_back({static_cast<int>(rows.size()), QString(), QByteArray()});
            rows.push_back({static_cast<int>(rows.size()), QStringLiteral(""), QByteArray("")});
        }
    }
    return rows;
}

// How many values overflow the bound buffer at least (on either path) and
// at most.
std::pair<long, long> OverflowBounds(const std::vector<Row>& rows)
{
    long least = 0;
    long most = 0;
    for (const Row& row : rows)
    {
        const auto utf8 = static_cast<SQLLEN>(Utf8Bytes(row.text));
        const auto utf16 = static_cast<SQLLEN>(row.text.size() * 2);
        least += utf8 > kBoundValueBytes && utf16 > kBoundValueBytes;
        most += utf8 > kBoundValueBytes || utf16 > kBoundValueBytes;
        least += row.binary.size() > kBoundValueBytes;
        most += row.binary.size() > kBoundValueBytes;
    }
    return {least, most};
}

// Reads the recordset and compares every value with the client's row
// (k, t, hex of b), and with the rows written.
void CompareWithClient(const ADODB::RecordsetPtr& recordset, const std::vector<Row>& rows,
                       const std::vector<CsvRow>& client)
{
    ASSERT_EQ(client.size(), rows.size() + 1) << "header and one line per row";
    std::size_t r = 0;
    for (; !recordset->EndOfFile(); recordset->MoveNext(), ++r)
    {
        ASSERT_LT(r, rows.size());
        SCOPED_TRACE(r);
        const CsvRow& expected = client[r + 1];
        ASSERT_EQ(expected.size(), 3u);
        const _variant_t k = recordset->Fields()->Item(0L)->Value();
        const _variant_t t = recordset->Fields()->Item(1L)->Value();
        const _variant_t b = recordset->Fields()->Item(2L)->Value();
        EXPECT_EQ(ADODB::ValueToText(k), expected[0].value_or(QString()));
        if (!expected[1])
            EXPECT_EQ(t.vt, VT_NULL);
        else
        {
            ASSERT_EQ(t.vt, VT_BSTR);
            EXPECT_EQ(t.bstrVal.size(), expected[1]->size());
            EXPECT_TRUE(t.bstrVal == *expected[1]);
        }
        EXPECT_TRUE(t.vt == VT_NULL ? rows[r].text.isNull() : t.bstrVal == rows[r].text);
        if (!expected[2])
            EXPECT_EQ(b.vt, VT_NULL);
        else
        {
            const QByteArray bytes = VariantBytes(b);
            EXPECT_EQ(QString::fromLatin1(bytes.toHex()), expected[2]->toLower());
            EXPECT_EQ(bytes, rows[r].binary);
        }
        const QString text = recordset->Fields()->Item(1L)->ValueText();
        EXPECT_TRUE(text == (rows[r].text.isNull() ? QString() : rows[r].text));
    }
    EXPECT_EQ(r, rows.size());
}

// Runs the query through a recordset and checks the tally: every row in a
// block of several, and only overflowing values read again whole.
void FetchAndCompare(const ADODB::ConnectionPtr& connection, const QString& query,
                     const std::vector<Row>& rows, const std::vector<CsvRow>& client,
                     bool severalRowsPerBlock)
{
    auto recordset = std::make_shared<ADODB::Recordset>();
    recordset->PutCacheSize(8);
    ThreadFetchTally() = {};
    const QString error = adotest::ErrorOf([&] { recordset->Open(query, connection); });
    ASSERT_EQ(error, QString()) << error.toStdString();
    for (const long column : {1L, 2L})
        EXPECT_EQ(recordset->Fields()->Item(column)->Attributes() & ADODB::adFldLong,
                  ADODB::adFldLong)
            << "column " << column << " is no long column";
    CompareWithClient(recordset, rows, client);
    const ADODB::detail::FetchTally tally = ThreadFetchTally();
    EXPECT_EQ(tally.rows, static_cast<long>(rows.size()));
    if (severalRowsPerBlock)
        EXPECT_LT(tally.blocks * 4, tally.rows) << "rows came one per block";
    else
        EXPECT_EQ(tally.blocks, tally.rows);
    const auto [least, most] = OverflowBounds(rows);
    EXPECT_GE(tally.valuesReadWhole, least);
    EXPECT_LE(tally.valuesReadWhole, most) << "values that fit their buffer were read again";
}

TEST_F(BlockFetchTest, PostgreSqlTextAndByteaMatchPsqlInBlocks)
{
    OV_REQUIRE_PG_CLUSTER();
    const ADODB::ConnectionPtr connection = adotest::Open(adotest::PgConnectionString());
    ASSERT_TRUE(connection);
    const std::vector<Row> rows = TestRows();
    connection->Execute(QStringLiteral("DROP TABLE IF EXISTS block_values"));
    connection->Execute(QStringLiteral("CREATE TABLE block_values(k integer, t text, b bytea)"));
    for (const Row& row : rows)
        connection->Execute(QStringLiteral("INSERT INTO block_values VALUES(%1, %2, %3)")
                                .arg(row.k)
                                .arg(testsupport::SqlTextLiteral(row.text),
                                     testsupport::PgBytesLiteral(row.binary)));
    const QString order = QStringLiteral(" FROM block_values ORDER BY k");
    const std::vector<CsvRow> client =
        testsupport::PsqlCsv(QStringLiteral("SELECT k, t, encode(b, 'hex')") + order);
    FetchAndCompare(connection, QStringLiteral("SELECT k, t, b") + order, rows, client, true);
    connection->Execute(QStringLiteral("DROP TABLE block_values"));
}

TEST_F(BlockFetchTest, CacheSizeOneStillFetchesPostgreSqlInBlocks)
{
    // The query window sets CacheSize 1 on ODBC connections; the recordset
    // keeps reporting it, but the rows still come in blocks.
    OV_REQUIRE_PG_CLUSTER();
    const ADODB::ConnectionPtr connection = adotest::Open(adotest::PgConnectionString());
    ASSERT_TRUE(connection);
    const long rows = 1000;
    for (const long cacheSize : {1L, 1000L})
    {
        SCOPED_TRACE(cacheSize);
        auto recordset = std::make_shared<ADODB::Recordset>();
        recordset->PutCacheSize(cacheSize);
        ThreadFetchTally() = {};
        recordset->Open(QStringLiteral("SELECT g, CAST('Zeile ' || g || ' ä' AS text) "
                                       "FROM generate_series(1, %1) g ORDER BY g")
                            .arg(rows),
                        connection);
        EXPECT_EQ(recordset->CacheSize(), cacheSize);
        const auto values = adotest::ReadAll(recordset);
        ASSERT_EQ(values.size(), static_cast<std::size_t>(rows));
        EXPECT_EQ(values[999][1].bstrVal, QStringLiteral("Zeile 1000 ä"));
        const ADODB::detail::FetchTally tally = ThreadFetchTally();
        EXPECT_EQ(tally.rows, rows);
        EXPECT_EQ(tally.blocks, static_cast<long>((rows + ADODB::detail::kRowArrayRows - 1) /
                                                  ADODB::detail::kRowArrayRows));
        EXPECT_EQ(tally.valuesReadWhole, 0);
    }
}

TEST_F(BlockFetchTest, SqliteTextAndBlobMatchSqlite3)
{
    ASSERT_TRUE(adotest::Sqlite().IsReady()) << adotest::Sqlite().ErrorText().toStdString();
    const ADODB::ConnectionPtr connection = adotest::Open(adotest::Sqlite().ConnectionString());
    ASSERT_TRUE(connection);
    const std::vector<Row> rows = TestRows();
    // Written by sqlite3 itself: the SQLite driver's SQLExecDirectW garbles
    // characters beyond the BMP ("unrecognized token").
    QString script =
        QStringLiteral("DROP TABLE IF EXISTS block_values;\n"
                       "CREATE TABLE block_values(k INTEGER, t TEXT, b LONGVARBINARY);\n");
    for (const Row& row : rows)
        script += QStringLiteral("INSERT INTO block_values VALUES(%1, %2, %3);\n")
                      .arg(row.k)
                      .arg(testsupport::SqlTextLiteral(row.text),
                           testsupport::SqliteBytesLiteral(row.binary));
    testsupport::RunSqlite3Script(adotest::Sqlite().DatabasePath(), script);
    const QString order = QStringLiteral(" FROM block_values ORDER BY k");
    // hex() of NULL is '', so NULL is kept NULL for the comparison.
    const std::vector<CsvRow> client = testsupport::Sqlite3Csv(
        adotest::Sqlite().DatabasePath(),
        QStringLiteral("SELECT k, t, CASE WHEN b IS NULL THEN NULL ELSE hex(b) END") + order);
    // The SQLite driver cannot read a row of a block again (no SQL_GD_BLOCK),
    // so a result with text comes one bound row per block.
    FetchAndCompare(connection, QStringLiteral("SELECT k, t, b") + order, rows, client, false);
    connection->Execute(QStringLiteral("DROP TABLE block_values"));
}

} // namespace
