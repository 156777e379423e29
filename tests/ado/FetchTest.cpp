// Values through a recordset: every common type from SQLite and PostgreSQL,
// non-ASCII and long text, binary data, NULL, block fetching with and
// without a long column, MaxRecords, the ADO types the fields
// report for real PostgreSQL columns, and the text read straight from the
// fetched rows against the text of the values.
#include "tests/ado/ConnectionTestSupport.h"

#include "platform/ado/ValueText.h"

#include <QDateTime>

namespace
{

using adotest::ErrorOf;

class FetchTest : public ::testing::Test
{
protected:
    ADODB::ThreadScope m_scope;
};

QString LongText()
{
    QString text;
    for (int i = 0; text.size() < 100000; ++i)
        text += QStringLiteral("Zeile %1 grüße ☃ ").arg(i);
    text.truncate(100000);
    return text;
}

// Reads the recordset to its end and checks, for every value, that the text
// read straight from the row is the text of the value, both as a new string
// and into a reused one whose earlier text a caller still holds. Answers
// the texts, row by row.
std::vector<QStringList> ReadTexts(const ADODB::RecordsetPtr& recordset)
{
    std::vector<QStringList> rows;
    const ADODB::FieldsPtr fields = recordset->Fields();
    QString reused = QStringLiteral("text from before, longer than most values");
    while (!recordset->EndOfFile())
    {
        QStringList row;
        for (long i = 0; i < fields->Count(); ++i)
        {
            const ADODB::FieldPtr field = fields->Item(i);
            const QString expected = ADODB::ValueToText(field->Value());
            EXPECT_EQ(field->ValueText(), expected)
                << "row " << rows.size() << " column " << field->Name().toStdString();
            const QString kept = reused;
            const QString keptText(kept.constData(), kept.size()); // a copy of its own
            field->ValueText(reused);
            EXPECT_EQ(reused, expected)
                << "row " << rows.size() << " column " << field->Name().toStdString();
            EXPECT_EQ(kept, keptText) << "a string the caller kept was written over";
            row.append(expected);
        }
        rows.push_back(row);
        recordset->MoveNext();
    }
    return rows;
}

TEST_F(FetchTest, SqliteValuesSurviveTheRoundTrip)
{
    ASSERT_TRUE(adotest::Sqlite().IsReady()) << adotest::Sqlite().ErrorText().toStdString();
    const ADODB::ConnectionPtr connection = adotest::Open(adotest::Sqlite().ConnectionString());
    ASSERT_TRUE(connection);
    connection->Execute(QStringLiteral("CREATE TABLE v(i INTEGER, r DOUBLE, s VARCHAR(10), "
                                       "u TEXT, b BLOB)"));
    const QString text = LongText();
    const QByteArray bytes = QByteArray("\x00\x01\xfe\xff binary", 11);
    connection->Execute(QStringLiteral("INSERT INTO v VALUES(-42, 2.5, 'Grüße 東京', '%1', "
                                       "X'0001FEFF2062696E617279')")
                            .arg(text));
    connection->Execute(QStringLiteral("INSERT INTO v VALUES(NULL, NULL, NULL, NULL, NULL)"));

    const ADODB::RecordsetPtr recordset =
        connection->Execute(QStringLiteral("SELECT i, r, s, u, b FROM v ORDER BY i DESC"));
    const auto rows = adotest::ReadAll(recordset);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(ADODB::ValueToText(rows[0][0]), QStringLiteral("-42"));
    EXPECT_EQ(rows[0][1].vt, VT_R8);
    EXPECT_EQ(rows[0][1].dblVal, 2.5);
    EXPECT_EQ(rows[0][2].bstrVal, QStringLiteral("Grüße 東京"));
    EXPECT_EQ(rows[0][3].bstrVal.size(), text.size());
    EXPECT_TRUE(rows[0][3].bstrVal == text);
    EXPECT_EQ(VariantBytes(rows[0][4]), bytes);
    for (const _variant_t& value : rows[1])
        EXPECT_EQ(value.vt, VT_NULL);
}

TEST_F(FetchTest, SqliteValueLongerThanItsDeclaredSizeIsNotCut)
{
    // SQLite does not enforce VARCHAR sizes, so the bound buffer can be too
    // short for a value; it must still arrive whole.
    const ADODB::ConnectionPtr connection = adotest::Open(adotest::Sqlite().ConnectionString());
    ASSERT_TRUE(connection);
    connection->Execute(QStringLiteral("CREATE TABLE w(s VARCHAR(4))"));
    const QString longer = QString(300, u'é');
    connection->Execute(QStringLiteral("INSERT INTO w VALUES('abc')"));
    connection->Execute(QStringLiteral("INSERT INTO w VALUES('%1')").arg(longer));
    auto recordset = std::make_shared<ADODB::Recordset>();
    recordset->PutCacheSize(10);
    std::vector<std::vector<_variant_t>> rows;
    const QString error = ErrorOf(
        [&]
        {
            recordset->Open(QStringLiteral("SELECT s FROM w"), connection);
            rows = adotest::ReadAll(recordset);
        });
    // Either the value arrives whole or the read fails; a cut value never
    // reaches the caller.
    if (error.isEmpty())
    {
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0][0].bstrVal, QStringLiteral("abc"));
        EXPECT_EQ(rows[1][0].bstrVal, longer);
    }
    else
    {
        EXPECT_TRUE(error.contains(QStringLiteral("longer than the driver declared")))
            << error.toStdString();
    }
}

TEST_F(FetchTest, SqliteValuesLongerThanDeclaredComeFromTheirOwnRows)
{
    // Values too long for their bound buffers in the middle of a block: each
    // must be read whole from its own row, not from another row of the block.
    const ADODB::ConnectionPtr connection = adotest::Open(adotest::Sqlite().ConnectionString());
    ASSERT_TRUE(connection);
    connection->Execute(QStringLiteral("CREATE TABLE w2(k INTEGER, s VARCHAR(4))"));
    const QStringList values = {QString(40, u'ä'), QStringLiteral("ab"), QString(),
                                QStringLiteral("東京") + QString(70, u'x'), QStringLiteral("cd")};
    for (qsizetype k = 0; k < values.size(); ++k)
        connection->Execute(
            values[k].isNull()
                ? QStringLiteral("INSERT INTO w2 VALUES(%1, NULL)").arg(k)
                : QStringLiteral("INSERT INTO w2 VALUES(%1, '%2')").arg(k).arg(values[k]));
    auto recordset = std::make_shared<ADODB::Recordset>();
    recordset->PutCacheSize(10);
    recordset->Open(QStringLiteral("SELECT k, s FROM w2 ORDER BY k"), connection);
    const auto rows = adotest::ReadAll(recordset);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(values.size()));
    for (qsizetype k = 0; k < values.size(); ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_EQ(ADODB::ValueToText(rows[k][0]), QString::number(k));
        if (values[k].isNull())
            EXPECT_EQ(rows[k][1].vt, VT_NULL);
        else
            EXPECT_EQ(rows[k][1].bstrVal, values[k]);
    }
}

TEST_F(FetchTest, SqliteValueTextIsTheTextOfTheValue)
{
    const ADODB::ConnectionPtr connection = adotest::Open(adotest::Sqlite().ConnectionString());
    ASSERT_TRUE(connection);
    // The test database is shared by the whole program, whose other tests
    // may have made a table of this name.
    connection->Execute(QStringLiteral("DROP TABLE IF EXISTS vt"));
    connection->Execute(QStringLiteral(
        "CREATE TABLE vt(i INTEGER, si SMALLINT, bi BIGINT, r REAL, d DOUBLE, n NUMERIC(10,2), "
        "s VARCHAR(4), c CHAR(3), dt DATE, tm TIME, ts TIMESTAMP, b BLOB, bit BIT)"));
    connection->Execute(QStringLiteral(
        "INSERT INTO vt VALUES(-42, 7, 9007199254740993, 1.5, 0.1, 12.5, 'Grüße 東京 longer than "
        "four', 'ab', '2024-02-29', '13:14:15', '2024-02-29 13:14:15.250', X'00FF', 1)"));
    connection->Execute(QStringLiteral(
        "INSERT INTO vt VALUES(NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
        "NULL, NULL)"));
    connection->Execute(QStringLiteral(
        "INSERT INTO vt VALUES(2147483647, -32768, -9223372036854775808, -2.5e-7, 1e20, -0.01, "
        "'', '☃', '1899-12-30', '00:00:00', '9999-12-31 23:59:59', X'', 0)"));
    // Block fetching of bounded columns, then with a long column added.
    for (const QString& extra : {QString(), QStringLiteral(", CAST('long ä' AS TEXT) AS t")})
    {
        SCOPED_TRACE(extra.toStdString());
        auto recordset = std::make_shared<ADODB::Recordset>();
        recordset->PutCacheSize(2);
        recordset->Open(QStringLiteral("SELECT *%1 FROM vt ORDER BY rowid").arg(extra), connection);
        const std::vector<QStringList> rows = ReadTexts(recordset);
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[0][0], QStringLiteral("-42"));
        EXPECT_EQ(rows[0][4], QStringLiteral("0.1"));
        EXPECT_EQ(rows[0][6], QStringLiteral("Grüße 東京 longer than four"));
        EXPECT_EQ(rows[1].mid(0, 13).join(QString()), QString());
        EXPECT_EQ(rows[2][2], QStringLiteral("-9223372036854775808"));
        EXPECT_EQ(rows[2][4], QStringLiteral("1e+20"));
        EXPECT_EQ(rows[2][7], QStringLiteral("☃"));
    }
}

TEST_F(FetchTest, SchemaRowsetValueTextIsTheTextOfTheValue)
{
    const ADODB::ConnectionPtr connection = adotest::Open(adotest::Sqlite().ConnectionString());
    ASSERT_TRUE(connection);
    const ADODB::RecordsetPtr recordset = connection->OpenSchema(ADODB::adSchemaColumns);
    EXPECT_FALSE(ReadTexts(recordset).empty());
}

class PgFetchTest : public FetchTest
{
protected:
    void SetUp() override
    {
        OV_REQUIRE_PG_CLUSTER();
        m_connection = adotest::Open(adotest::PgConnectionString());
        ASSERT_TRUE(m_connection);
    }

    ADODB::ConnectionPtr m_connection;
};

TEST_F(PgFetchTest, FieldTypesFollowTheOdbcTypes)
{
    struct Case
    {
        const char* expression;
        ADODB::DataTypeEnum type;
        const char* text; // ValueToText of the value
    };
    const Case cases[] = {
        {"CAST(7 AS smallint)", ADODB::adSmallInt, "7"},
        {"CAST(-7 AS integer)", ADODB::adInteger, "-7"},
        {"CAST(9007199254740993 AS bigint)", ADODB::adBigInt, "9007199254740993"},
        {"CAST(1.5 AS real)", ADODB::adSingle, "1.5"},
        {"CAST(0.1 AS double precision)", ADODB::adDouble, "0.1"},
        {"CAST(12345678.90 AS numeric(10,2))", ADODB::adNumeric, "12345678.90"},
        {"CAST('2024-02-29' AS date)", ADODB::adDBDate, "2024-02-29"},
        {"CAST('2024-02-29 13:14:15.25' AS timestamp)", ADODB::adDBTimeStamp,
         "2024-02-29 13:14:15.25"},
        {"CAST('2024-02-29' AS timestamp)", ADODB::adDBTimeStamp, "2024-02-29 00:00:00"},
        {"CAST('Grüße' AS varchar(10))", ADODB::adVarWChar, "Grüße"},
        {"CAST('ab' AS char(3))", ADODB::adWChar, "ab "},
        {"CAST('東京' AS text)", ADODB::adLongVarWChar, "東京"},
        {"CAST('a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11' AS uuid)", ADODB::adGUID,
         "{A0EEBC99-9C0B-4EF8-BB6D-6BB9BD380A11}"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expression);
        const ADODB::RecordsetPtr recordset = m_connection->Execute(
            QStringLiteral("SELECT %1 AS c").arg(QString::fromUtf8(c.expression)));
        const ADODB::FieldPtr field = recordset->Fields()->Item(QStringLiteral("c"));
        EXPECT_EQ(field->Type(), c.type);
        EXPECT_EQ(ADODB::ValueToText(field->Value()), QString::fromUtf8(c.text));
    }
}

TEST_F(PgFetchTest, LongTextAndBinaryArriveWhole)
{
    const QString text = LongText();
    m_connection->Execute(QStringLiteral("CREATE TEMP TABLE big(t text, b bytea)"));
    m_connection->Execute(
        QStringLiteral("INSERT INTO big VALUES('%1', decode(repeat('00ff10', 40000), 'hex'))")
            .arg(text));
    const ADODB::RecordsetPtr recordset =
        m_connection->Execute(QStringLiteral("SELECT t, b FROM big"));
    const auto rows = adotest::ReadAll(recordset);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0][0].bstrVal == text);
    const QByteArray bytes = VariantBytes(rows[0][1]);
    EXPECT_EQ(bytes, QByteArray::fromHex(QByteArray("00ff10").repeated(40000)));
}

TEST_F(PgFetchTest, BlockFetchAndRowAtATimeGiveTheSameValues)
{
    // The second query adds a long text column, which is bound with a
    // buffer of its own; both must give the same values.
    const QString columns = QStringLiteral(
        "g, CAST(g * 1.25 AS numeric(12,2)), CAST('Zeile ' || g || ' ä' AS varchar(30)), "
        "CASE WHEN g % 7 = 0 THEN NULL ELSE g * 0.5 END, DATE '2000-01-01' + g");
    const QString from = QStringLiteral(" FROM generate_series(1, 2500) g ORDER BY g");
    auto block = std::make_shared<ADODB::Recordset>();
    block->PutCacheSize(100);
    block->Open(QStringLiteral("SELECT ") + columns + from, m_connection);
    auto single = std::make_shared<ADODB::Recordset>();
    single->PutCacheSize(100);
    single->Open(QStringLiteral("SELECT ") + columns + QStringLiteral(", CAST('x' AS text)") + from,
                 m_connection);
    EXPECT_EQ(single->Fields()->Item(5L)->Attributes() & ADODB::adFldLong, ADODB::adFldLong);

    const auto blockRows = adotest::ReadAll(block);
    const auto singleRows = adotest::ReadAll(single);
    ASSERT_EQ(blockRows.size(), 2500u);
    ASSERT_EQ(singleRows.size(), blockRows.size());
    for (std::size_t r = 0; r < blockRows.size(); ++r)
        for (std::size_t c = 0; c < blockRows[r].size(); ++c)
        {
            ASSERT_EQ(blockRows[r][c].vt, singleRows[r][c].vt) << r << "," << c;
            ASSERT_EQ(ADODB::ValueToText(blockRows[r][c]), ADODB::ValueToText(singleRows[r][c]))
                << r << "," << c;
        }
    EXPECT_EQ(ADODB::ValueToText(blockRows[6][3]), QString());
    EXPECT_EQ(blockRows[6][3].vt, VT_NULL);
}

TEST_F(PgFetchTest, ValueTextIsTheTextOfTheValue)
{
    const QString columns = QStringLiteral(
        "CAST(g AS smallint) AS si, g * 100000 AS i, CAST(g AS bigint) * 3000000000 AS bi, "
        "CAST(g / 3.0 AS real) AS r, g / 7.0::float8 AS d, CAST(g * 1.25 AS numeric(12,2)) AS n, "
        "CAST('Zeile ' || g || ' äö 東京' AS varchar(30)) AS s, CAST('ab' AS char(3)) AS c, "
        "DATE '2000-01-01' + g AS dt, TIME '13:14:15.5' AS tm, "
        "TIMESTAMP '2024-02-29 13:14:15.25' + g * INTERVAL '1 hour' AS ts, g % 2 = 0 AS bo, "
        "CAST('a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11' AS uuid) AS u, "
        "decode(to_hex(g * 4097), 'escape') AS by");
    const QString nulls = QStringLiteral("CASE WHEN g % 7 = 0 THEN NULL ELSE g END AS maybe, "
                                         "CASE WHEN g % 5 = 0 THEN NULL ELSE 'x' END AS maybeText");
    // Block fetching of bounded columns, then with a long column added.
    for (const QString& extra : {QString(), QStringLiteral(", CAST('long ä' AS text) AS t")})
    {
        SCOPED_TRACE(extra.toStdString());
        auto recordset = std::make_shared<ADODB::Recordset>();
        recordset->PutCacheSize(16);
        recordset->Open(QStringLiteral("SELECT %1, %2%3 FROM generate_series(1, 40) g ORDER BY g")
                            .arg(columns, nulls, extra),
                        m_connection);
        const std::vector<QStringList> rows = ReadTexts(recordset);
        ASSERT_EQ(rows.size(), 40u);
        EXPECT_EQ(rows[0][6], QStringLiteral("Zeile 1 äö 東京"));
        EXPECT_EQ(rows[6][14], QString());
        EXPECT_EQ(rows[6][0], QStringLiteral("7"));
    }
}

TEST_F(PgFetchTest, MaxRecordsLimitsEachResult)
{
    struct Case
    {
        long maxRecords;
        std::size_t rows;
    };
    for (const Case c : {Case{0, 50}, Case{-1, 50}, Case{1, 1}, Case{7, 7}, Case{50, 50}})
    {
        SCOPED_TRACE(c.maxRecords);
        auto recordset = std::make_shared<ADODB::Recordset>();
        recordset->PutMaxRecords(c.maxRecords);
        recordset->PutCacheSize(3);
        recordset->Open(QStringLiteral("SELECT g FROM generate_series(1, 50) g"), m_connection);
        EXPECT_EQ(adotest::ReadAll(recordset).size(), c.rows);
    }
}

TEST_F(PgFetchTest, EmptyResultIsBofAndEof)
{
    const ADODB::RecordsetPtr recordset =
        m_connection->Execute(QStringLiteral("SELECT 1 AS a WHERE false"));
    EXPECT_EQ(recordset->State(), ADODB::adStateOpen);
    EXPECT_TRUE(recordset->BOF());
    EXPECT_TRUE(recordset->EndOfFile());
    EXPECT_EQ(recordset->Fields()->Count(), 1);
    EXPECT_NE(ErrorOf([&] { recordset->Fields()->Item(0L)->Value(); }), QString());
    EXPECT_NE(ErrorOf([&] { recordset->MoveNext(); }), QString());
}

} // namespace
