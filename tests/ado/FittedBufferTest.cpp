// Bound buffers fitted to the data: after a first block of short values a
// text or bytea column's buffer shrinks to fit them, and the values of the
// blocks after it, longer than that buffer, exactly at it and split by it
// in the middle of a non-ASCII character, and then around and past the
// largest bound buffer once the buffer has grown back, come out whole and
// exact: every value's text (and the text and
// bytes of its VARIANT) is compared with psql --csv for the same rows. The
// fetch tally shows the blocks after the first were read into less memory
// than the first. The same on SQLite, whose driver reads a result with text
// one row per block and fills each text value's whole buffer: its buffers
// are fitted after the first row.
#include "tests/ado/ConnectionTestSupport.h"

#include "platform/ado/ValueText.h"
#include "platform/ado/VariantBytes.h"
#include "platform/ado/detail/FetchStatement.h"
#include "tests/support/ClientCsv.h"
#include "tests/support/FetchValueCases.h"

namespace
{

using ADODB::detail::kBoundValueBytes;
using ADODB::detail::kRowArrayRows;
using ADODB::detail::ThreadFetchTally;
using testsupport::CsvRow;
using testsupport::FetchValueRow;

class FittedBufferTest : public ::testing::Test
{
protected:
    ADODB::ThreadScope m_scope;
};

// Two blocks of short values (the buffers shrink to their least, 64
// bytes), a block that opens with the boundary values (FetchValueRows) of
// that buffer (among them one longer than the largest bound buffer, so the
// buffers grow back to it) and a block that opens with the boundary values
// of the largest bound buffer; short values fill up the blocks.
std::vector<FetchValueRow> Rows()
{
    std::vector<FetchValueRow> rows;
    const auto addShortUntil = [&rows](std::size_t end)
    {
        while (rows.size() < end)
        {
            const int k = static_cast<int>(rows.size());
            rows.push_back({k, QStringLiteral("r%1").arg(k), QByteArray::number(k),
                            QStringLiteral("42"), QStringLiteral("'2024-02-29 00:00:00'")});
        }
    };
    addShortUntil(2 * kRowArrayRows);
    for (const int bytes : {64, static_cast<int>(kBoundValueBytes)})
    {
        for (FetchValueRow row : testsupport::FetchValueRows(bytes))
        {
            row.k = static_cast<int>(rows.size());
            rows.push_back(row);
        }
        addShortUntil((rows.size() + kRowArrayRows - 1) / kRowArrayRows * kRowArrayRows);
    }
    return rows;
}

// What ValueText gives for psql's field of a column: bytes as "0x" and
// upper-case hex digits, nothing for no bytes; anything else as psql shows it.
QString ExpectedText(int column, const std::optional<QString>& field)
{
    if (!field)
        return QString();
    if (column == 2 && !field->isEmpty())
        return QStringLiteral("0x") + field->toUpper();
    return *field;
}

// A row's first `columns` values as ValueText gives them, against the
// client's line for it, and its bytes column's VARIANT against the bytes.
void ExpectRowAsClient(const ADODB::FieldsPtr& fields, const CsvRow& line, int columns,
                       const FetchValueRow& row, QString& text)
{
    ASSERT_EQ(line.size(), static_cast<std::size_t>(columns));
    for (int column = 0; column < columns; ++column)
    {
        SCOPED_TRACE(column);
        const QString expected = ExpectedText(column, line[column]);
        fields->Item(static_cast<long>(column))->ValueText(text);
        EXPECT_EQ(text.size(), expected.size());
        EXPECT_TRUE(text == expected)
            << text.left(80).toStdString() << " | " << expected.left(80).toStdString();
    }
    const _variant_t b = fields->Item(2L)->Value();
    if (row.bytes.isNull())
        EXPECT_EQ(b.vt, VT_NULL);
    else
        EXPECT_EQ(VariantBytes(b), row.bytes);
}

TEST_F(FittedBufferTest, PostgreSqlValuesAroundFittedBuffersMatchPsql)
{
    OV_REQUIRE_PG_CLUSTER();
    const ADODB::ConnectionPtr connection = adotest::Open(adotest::PgConnectionString());
    ASSERT_TRUE(connection);
    const std::vector<FetchValueRow> rows = Rows();
    testsupport::RunPsqlScript(
        testsupport::FetchValuesScript(testsupport::SqlDialect::PostgreSql, rows));
    const std::vector<CsvRow> client = testsupport::PsqlCsv(
        QStringLiteral("SELECT k, t, encode(b, 'hex'), n, ts FROM fetch_values ORDER BY k"));
    ASSERT_EQ(client.size(), rows.size() + 1) << "header and one line per row";

    auto recordset = std::make_shared<ADODB::Recordset>();
    ThreadFetchTally() = {};
    recordset->Open(QStringLiteral("SELECT k, t, b, n, ts FROM fetch_values ORDER BY k"),
                    connection);
    const ADODB::FieldsPtr fields = recordset->Fields();
    QString text; // reused from value to value, as a grid's fetch reuses it
    std::size_t r = 0;
    for (; !recordset->EndOfFile(); recordset->MoveNext(), ++r)
    {
        ASSERT_LT(r, rows.size());
        SCOPED_TRACE(::testing::Message() << "row " << r);
        ExpectRowAsClient(fields, client[r + 1], 5, rows[r], text);
        const _variant_t t = fields->Item(1L)->Value();
        if (rows[r].text.isNull())
            EXPECT_EQ(t.vt, VT_NULL);
        else
            EXPECT_TRUE(t.vt == VT_BSTR && t.bstrVal == rows[r].text);
    }
    EXPECT_EQ(r, rows.size());
    const ADODB::detail::FetchTally tally = ThreadFetchTally();
    EXPECT_EQ(tally.rows, static_cast<long>(rows.size()));
    EXPECT_LT(tally.blocks * 4, tally.rows) << "rows came one per block";
    recordset->Close();
    connection->Execute(QStringLiteral("DROP TABLE fetch_values"));
}

TEST_F(FittedBufferTest, PostgreSqlBlocksAfterTheFirstTakeBuffersFittedToShortValues)
{
    // Text and bytea columns declare no length: the first block's buffers
    // hold the largest bound value. Four blocks of short values then take
    // little more memory than that first block alone, where buffers of the
    // declared size take four times as much.
    OV_REQUIRE_PG_CLUSTER();
    const ADODB::ConnectionPtr connection = adotest::Open(adotest::PgConnectionString());
    ASSERT_TRUE(connection);
    const auto rows = static_cast<long>(4 * kRowArrayRows);
    auto recordset = std::make_shared<ADODB::Recordset>();
    ThreadFetchTally() = {};
    const QString error = adotest::ErrorOf(
        [&]
        {
            recordset->Open(QStringLiteral("SELECT g, CAST('Zeile ' || g || ' ä' AS text), "
                                           "CAST(CAST(g AS text) AS bytea) "
                                           "FROM generate_series(1, %1) g ORDER BY 1")
                                .arg(rows),
                            connection);
        });
    ASSERT_EQ(error, QString()) << error.toStdString();
    const long long firstBlock = ThreadFetchTally().boundBytes;
    ASSERT_GT(firstBlock, 0);
    const auto values = adotest::ReadAll(recordset);
    ASSERT_EQ(values.size(), static_cast<std::size_t>(rows));
    EXPECT_EQ(values.back()[1].bstrVal, QStringLiteral("Zeile %1 ä").arg(rows));
    const ADODB::detail::FetchTally tally = ThreadFetchTally();
    EXPECT_EQ(tally.blocks, 4);
    EXPECT_EQ(tally.valuesReadWhole, 0);
    EXPECT_LT(tally.boundBytes, firstBlock + firstBlock / 2)
        << "the blocks after the first took " << tally.boundBytes - firstBlock
        << " bytes of buffers, the first " << firstBlock;
}

TEST_F(FittedBufferTest, SqliteOneRowBlocksTakeBuffersFittedToTheirValues)
{
    ASSERT_TRUE(adotest::Sqlite().IsReady()) << adotest::Sqlite().ErrorText().toStdString();
    const ADODB::ConnectionPtr connection = adotest::Open(adotest::Sqlite().ConnectionString());
    ASSERT_TRUE(connection);
    const std::vector<FetchValueRow> rows = Rows();
    const QString database = adotest::Sqlite().DatabasePath();
    testsupport::RunSqlite3Script(
        database, testsupport::FetchValuesScript(testsupport::SqlDialect::Sqlite, rows));
    // hex() of NULL is '', so NULL is kept NULL for the comparison.
    const std::vector<CsvRow> client = testsupport::Sqlite3Csv(
        database, QStringLiteral("SELECT k, t, CASE WHEN b IS NULL THEN NULL ELSE hex(b) END "
                                 "FROM fetch_values ORDER BY k"));
    ASSERT_EQ(client.size(), rows.size() + 1) << "header and one line per row";

    auto recordset = std::make_shared<ADODB::Recordset>();
    ThreadFetchTally() = {};
    recordset->Open(QStringLiteral("SELECT k, t, b FROM fetch_values ORDER BY k"), connection);
    // The first row's buffers: a text column without a length takes the
    // largest bound value.
    const long long firstBlock = ThreadFetchTally().boundBytes;
    ASSERT_GT(firstBlock, static_cast<long long>(kBoundValueBytes));
    const ADODB::FieldsPtr fields = recordset->Fields();
    QString text;
    // The buffers the rows of short values took (Rows() opens with them).
    const std::size_t shortRows = 2 * kRowArrayRows;
    long long shortRowsBytes = 0;
    std::size_t r = 0;
    for (; !recordset->EndOfFile(); recordset->MoveNext(), ++r)
    {
        ASSERT_LT(r, rows.size());
        SCOPED_TRACE(::testing::Message() << "row " << r);
        if (r + 1 == shortRows)
            shortRowsBytes = ThreadFetchTally().boundBytes;
        ExpectRowAsClient(fields, client[r + 1], 3, rows[r], text);
    }
    EXPECT_EQ(r, rows.size());
    const ADODB::detail::FetchTally tally = ThreadFetchTally();
    EXPECT_EQ(tally.blocks, tally.rows) << "the driver reads one row a block";
    // Each short row after the first takes buffers fitted to the values so
    // far (64 bytes a text value), not the first row's.
    EXPECT_LT(shortRowsBytes, static_cast<long long>(shortRows) * firstBlock / 8)
        << "the short rows took " << shortRowsBytes << " bytes of buffers, the first "
        << firstBlock;
    EXPECT_GT(tally.valuesReadWhole, 0) << "values beyond the fitted buffers are read whole";
    recordset->Close();
    connection->Execute(QStringLiteral("DROP TABLE fetch_values"));
}

} // namespace
