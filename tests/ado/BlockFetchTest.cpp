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

#include <QProcess>

#include <optional>

namespace
{

using ADODB::detail::kBoundValueBytes;
using ADODB::detail::ThreadFetchTally;

class BlockFetchTest : public ::testing::Test
{
protected:
    ADODB::ThreadScope m_scope;
};

// The fields of a line of the client's CSV output: none for SQL NULL.
using CsvRow = std::vector<std::optional<QString>>;

// Parses RFC 4180 text; quoted fields may hold separators, quotes and line
// ends. An unquoted field that is nullText is SQL NULL.
std::vector<CsvRow> ParseCsv(const QString& text, const QString& nullText)
{
    std::vector<CsvRow> rows;
    CsvRow row;
    QString field;
    bool quoted = false;
    bool wasQuoted = false;
    const auto endField = [&]
    {
        if (!wasQuoted && field == nullText)
            row.emplace_back();
        else
            row.emplace_back(field);
        field.clear();
        wasQuoted = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i)
    {
        const QChar c = text[i];
        if (quoted)
        {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"')
                field += text[++i];
            else if (c == u'"')
                quoted = false;
            else
                field += c;
        }
        else if (c == u'"')
            quoted = wasQuoted = true;
        else if (c == u',')
            endField();
        else if (c == u'\n')
        {
            endField();
            rows.push_back(std::move(row));
            row.clear();
        }
        else if (c != u'\r')
            field += c;
    }
    return rows;
}

std::vector<CsvRow> RunClient(const QString& program, const QStringList& arguments,
                              const QString& nullText)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PGCLIENTENCODING"), QStringLiteral("UTF8"));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString();
    EXPECT_EQ(process.exitCode(), 0)
        << program.toStdString() << ": " << process.readAllStandardError().toStdString();
    return ParseCsv(QString::fromUtf8(process.readAllStandardOutput()), nullText);
}

// The lengths around the bound buffer, counted in bytes of UTF-8 (narrow
// fetching) and of UTF-16 (wide fetching).
QStringList BoundaryTexts()
{
    QStringList texts;
    const int bytes = static_cast<int>(kBoundValueBytes);
    for (const int length : {bytes / 2 - 1, bytes / 2, bytes / 2 + 1, bytes - 1, bytes, bytes + 1})
        texts << QString(length, u'a');
    // Two UTF-8 bytes or one UTF-16 unit each.
    for (const int length : {bytes / 2 - 1, bytes / 2, bytes / 2 + 1})
        texts << QString(length, u'ä');
    // Three UTF-8 bytes each, at the buffer after a leading ASCII character.
    texts << QStringLiteral("x") + QString((bytes - 1) / 3, QChar(0x6771));
    // Four UTF-8 bytes and two UTF-16 units each.
    const QString face = QString::fromUtf8("\xF0\x9F\x98\x80");
    for (const int count : {bytes / 4 - 1, bytes / 4, bytes / 4 + 1})
        texts << face.repeated(count);
    texts << QStringLiteral("Grüße 東京, \"quoted\"") << QString(100000, u'ß');
    return texts;
}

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
    const QStringList texts = BoundaryTexts();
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

QString SqlText(const QString& text)
{
    if (text.isNull())
        return QStringLiteral("NULL");
    return u'\'' + QString(text).replace(u'\'', QStringLiteral("''")) + u'\'';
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
        connection->Execute(
            QStringLiteral("INSERT INTO block_values VALUES(%1, %2, %3)")
                .arg(row.k)
                .arg(SqlText(row.text), row.binary.isNull()
                                            ? QStringLiteral("NULL")
                                            : QStringLiteral("'\\x%1'::bytea")
                                                  .arg(QString::fromLatin1(row.binary.toHex()))));
    const QString order = QStringLiteral(" FROM block_values ORDER BY k");
    testsupport::PgCluster& cluster = testsupport::PgCluster::Shared();
    const std::vector<CsvRow> client =
        RunClient(QStringLiteral("psql"),
                  {QStringLiteral("-h"), cluster.SocketFolder(), QStringLiteral("-p"),
                   QString::number(cluster.Port()), QStringLiteral("-U"), cluster.User(),
                   QStringLiteral("-d"), cluster.Database(), QStringLiteral("--csv"),
                   QStringLiteral("-P"), QStringLiteral("null=<NULL>"), QStringLiteral("-c"),
                   QStringLiteral("SELECT k, t, encode(b, 'hex')") + order},
                  QStringLiteral("<NULL>"));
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
        script +=
            QStringLiteral("INSERT INTO block_values VALUES(%1, %2, %3);\n")
                .arg(row.k)
                .arg(SqlText(row.text),
                     row.binary.isNull()
                         ? QStringLiteral("NULL")
                         : QStringLiteral("X'%1'").arg(QString::fromLatin1(row.binary.toHex())));
    QProcess writer;
    writer.start(QStringLiteral("sqlite3"), {adotest::Sqlite().DatabasePath()});
    writer.write(script.toUtf8());
    writer.closeWriteChannel();
    ASSERT_TRUE(writer.waitForFinished(60000));
    ASSERT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().toStdString();
    const QString order = QStringLiteral(" FROM block_values ORDER BY k");
    // hex() of NULL is '', so NULL is kept NULL for the comparison.
    const std::vector<CsvRow> client = RunClient(
        QStringLiteral("sqlite3"),
        {QStringLiteral("-csv"), QStringLiteral("-header"), adotest::Sqlite().DatabasePath(),
         QStringLiteral("SELECT k, t, CASE WHEN b IS NULL THEN NULL ELSE hex(b) END") + order},
        QString());
    // The SQLite driver cannot read a row of a block again (no SQL_GD_BLOCK),
    // so a result with text comes one bound row per block.
    FetchAndCompare(connection, QStringLiteral("SELECT k, t, b") + order, rows, client, false);
    connection->Execute(QStringLiteral("DROP TABLE block_values"));
}

} // namespace
