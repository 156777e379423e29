// SQLite keeps each value in a type of its own whatever its column
// declares, so each value is read in the type it has: integers, reals,
// text and NULL in columns of every declared type and in expressions,
// compared value by value with what sqlite3 -csv prints (reals by value);
// the VARIANT each value becomes; the text forms SQLite writes numbers in,
// held against SQLite's own printf; and the column types, which stay as the
// driver describes them.
#include "tests/ado/ConnectionTestSupport.h"

#include "platform/ado/ValueText.h"
#include "platform/ado/VariantBytes.h"
#include "platform/ado/detail/FetchTypes.h"
#include "tests/support/ClientCsv.h"

#include <sqlite3.h>

#include <cmath>
#include <random>

namespace
{

using ADODB::detail::ReadStoredText;
using ADODB::detail::StoredKind;
using testsupport::CsvRow;

// The declared types of the columns and the values stored in each (as SQL
// literals): every stored type, integers beyond 32 bits and at the ends of
// 64, reals of every written form, text that the column's affinity keeps
// as text, and NULL.
const char* const kDeclaredTypes[] = {
    "INTEGER",  "INT",       "BIGINT",  "SMALLINT",      "TINYINT", "REAL",
    "DOUBLE",   "FLOAT",     "NUMERIC", "DECIMAL(10,2)", "BOOLEAN", "DATE",
    "DATETIME", "TIMESTAMP", "TEXT",    "VARCHAR(5)",    "",
};
const char* const kStoredValues[] = {
    "9223372036854775807",
    "-9223372036854775808",
    "123456789012345678",
    "2147483648",
    "-2147483649",
    "40000",
    "300",
    "-1",
    "0",
    "1",
    "2",
    "1.5",
    "0.1",
    "-2.5e-7",
    "1e20",
    "1.0/3",
    "123456789012.25",
    "9e999",
    "-9e999",
    "'abc'",
    "'n/a'",
    "''",
    "'0x10'",
    "'12abc'",
    "'2024-02-29 13:14:15'",
    "'Grüße 東京'",
    "NULL",
};

class StoredValueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(adotest::Sqlite().IsReady()) << adotest::Sqlite().ErrorText().toStdString();
        m_connection = adotest::Open(adotest::Sqlite().ConnectionString());
        ASSERT_TRUE(m_connection);
    }

    ADODB::ThreadScope m_scope;
    ADODB::ConnectionPtr m_connection;
};

// A value as sqlite3 -csv gives it and as the layer gives it.
struct ValuePair
{
    std::optional<QString> client;
    QString type; // typeof() of the value
    _variant_t value;
    QString text; // ValueText
};

// Compares: NULL as NULL, reals by value, anything else by its text, a
// boolean as the program shows one (1 or 0).
void ExpectSame(const ValuePair& pair)
{
    if (!pair.client)
    {
        EXPECT_EQ(pair.value.vt, VT_NULL);
        EXPECT_EQ(pair.text, QString());
        return;
    }
    if (pair.type == u"real" && pair.value.vt == VT_R8)
    {
        const double expected = std::strtod(pair.client->toUtf8().constData(), nullptr);
        EXPECT_EQ(pair.value.dblVal, expected) << pair.client->toStdString();
        return;
    }
    if (pair.value.vt == VT_BOOL)
    {
        EXPECT_EQ(pair.value.boolVal ? QStringLiteral("1") : QStringLiteral("0"), *pair.client);
        return;
    }
    EXPECT_EQ(pair.text, *pair.client);
}

// Reads "SELECT k, <expression>, typeof(<expression>) ..." through the layer
// and through sqlite3 and pairs the values of the second column.
std::vector<ValuePair> ReadBoth(const ADODB::ConnectionPtr& connection, const QString& query)
{
    const std::vector<CsvRow> client =
        testsupport::Sqlite3Csv(adotest::Sqlite().DatabasePath(), query);
    auto recordset = std::make_shared<ADODB::Recordset>();
    recordset->Open(query, connection);
    std::vector<ValuePair> pairs;
    const ADODB::FieldPtr field = recordset->Fields()->Item(1);
    for (std::size_t row = 1; !recordset->EndOfFile(); ++row, recordset->MoveNext())
    {
        if (row >= client.size() || client[row].size() != 3)
        {
            ADD_FAILURE() << "sqlite3 gave fewer rows or other columns";
            break;
        }
        ValuePair pair;
        pair.client = client[row][1];
        pair.type = client[row][2].value_or(QString());
        pair.value = field->Value();
        pair.text = field->ValueText();
        EXPECT_EQ(pair.text, ADODB::ValueToText(pair.value)) << "row " << row;
        pairs.push_back(std::move(pair));
    }
    EXPECT_EQ(pairs.size() + 1, client.size());
    return pairs;
}

TEST_F(StoredValueTest, EveryValueOfEveryDeclaredTypeShowsWhatSqlite3Shows)
{
    QString script = QStringLiteral("BEGIN;\n");
    for (std::size_t t = 0; t < std::size(kDeclaredTypes); ++t)
    {
        script += QStringLiteral("DROP TABLE IF EXISTS sv%1; CREATE TABLE sv%1(k INTEGER, v %2);\n")
                      .arg(t)
                      .arg(QString::fromUtf8(kDeclaredTypes[t]));
        for (std::size_t v = 0; v < std::size(kStoredValues); ++v)
            script += QStringLiteral("INSERT INTO sv%1 VALUES(%2, %3);\n")
                          .arg(t)
                          .arg(v)
                          .arg(QString::fromUtf8(kStoredValues[v]));
    }
    testsupport::RunSqlite3Script(adotest::Sqlite().DatabasePath(),
                                  script + QStringLiteral("COMMIT;\n"));
    for (std::size_t t = 0; t < std::size(kDeclaredTypes); ++t)
    {
        SCOPED_TRACE(kDeclaredTypes[t]);
        const std::vector<ValuePair> pairs = ReadBoth(
            m_connection, QStringLiteral("SELECT k, v, typeof(v) FROM sv%1 ORDER BY k").arg(t));
        ASSERT_EQ(pairs.size(), std::size(kStoredValues));
        for (std::size_t v = 0; v < pairs.size(); ++v)
        {
            SCOPED_TRACE(kStoredValues[v]);
            ExpectSame(pairs[v]);
        }
    }
}

TEST_F(StoredValueTest, ExpressionsShowWhatSqlite3Shows)
{
    // Expression columns have no declared type: the driver types them by
    // their first row, so later rows of other types matter most.
    const char* const expressions[] = {
        "9223372036854775807",
        "-9223372036854775808",
        "1.5",
        "1e300 * 1e300",
        "CAST('12abc' AS INTEGER)",
        "CAST(123456789012345678 AS TEXT)",
        "CAST(2.5 AS INTEGER)",
        "CAST('1.50' AS REAL)",
        "CAST(7 AS REAL)",
        "1 = 1",
        "-1 < 0",
    };
    for (const char* expression : expressions)
    {
        SCOPED_TRACE(expression);
        const std::vector<ValuePair> pairs =
            ReadBoth(m_connection,
                     QStringLiteral("SELECT 1, %1, typeof(%1)").arg(QString::fromUtf8(expression)));
        ASSERT_EQ(pairs.size(), 1u);
        ExpectSame(pairs[0]);
    }
    // One column whose rows hold every stored type, in each order.
    const QStringList values = {QStringLiteral("123456789012345678"),
                                QStringLiteral("2.5"),
                                QStringLiteral("'1.50'"),
                                QStringLiteral("'007'"),
                                QStringLiteral("' 12'"),
                                QStringLiteral("NULL"),
                                QStringLiteral("'text'"),
                                QStringLiteral("-7")};
    for (qsizetype first = 0; first < values.size(); ++first)
    {
        QStringList selects;
        for (qsizetype i = 0; i < values.size(); ++i)
            selects << QStringLiteral("SELECT %1 AS k, %2 AS v")
                           .arg(i)
                           .arg(values[(first + i) % values.size()]);
        SCOPED_TRACE(values[first].toStdString());
        const std::vector<ValuePair> pairs =
            ReadBoth(m_connection, QStringLiteral("SELECT k, v, typeof(v) FROM (%1) ORDER BY k")
                                       .arg(selects.join(QStringLiteral(" UNION ALL "))));
        ASSERT_EQ(pairs.size(), static_cast<std::size_t>(values.size()));
        for (const ValuePair& pair : pairs)
            ExpectSame(pair);
    }
}

TEST_F(StoredValueTest, EachValueIsOfTheTypeItHasWhileColumnTypesStayAsDeclared)
{
    testsupport::RunSqlite3Script(
        adotest::Sqlite().DatabasePath(),
        QStringLiteral("DROP TABLE IF EXISTS vt; CREATE TABLE vt(k INTEGER, i INTEGER, "
                       "b BIGINT, s SMALLINT, t TINYINT, d DOUBLE, n NUMERIC, f BOOLEAN);\n"
                       "INSERT INTO vt VALUES(1, 5, 5, 5, 5, 5, 5, 1), (2, 9223372036854775807, "
                       "-9223372036854775808, 40000, 300, 1e20, 2.5, 0), (3, 1.5, 'x', 'y', "
                       "X'00FF41', 'z', 'n/a', -1), (4, 'abc', NULL, -32768, -128, 0.5, "
                       "123456789012345678, 2.5);"));
    auto recordset = std::make_shared<ADODB::Recordset>();
    recordset->Open(QStringLiteral("SELECT i, b, s, t, d, n, f FROM vt ORDER BY k"), m_connection);
    const ADODB::FieldsPtr fields = recordset->Fields();
    struct Column
    {
        ADODB::DataTypeEnum type;
        long definedSize;
    };
    const Column columns[] = {{ADODB::adInteger, 4}, {ADODB::adBigInt, 8}, {ADODB::adSmallInt, 2},
                              {ADODB::adTinyInt, 1}, {ADODB::adDouble, 8}, {ADODB::adDouble, 8},
                              {ADODB::adBoolean, 2}};
    for (long c = 0; c < 7; ++c)
    {
        EXPECT_EQ(fields->Item(c)->Type(), columns[c].type) << c;
        EXPECT_EQ(fields->Item(c)->DefinedSize(), columns[c].definedSize) << c;
    }
    const VARTYPE expected[4][7] = {
        // A DOUBLE column makes its integers reals when they are stored.
        {VT_I4, VT_I8, VT_I2, VT_I1, VT_R8, VT_I8, VT_BOOL},
        {VT_I8, VT_I8, VT_I8, VT_I8, VT_R8, VT_R8, VT_BOOL},
        {VT_R8, VT_BSTR, VT_BSTR, VT_UI1_ARRAY, VT_BSTR, VT_BSTR, VT_BSTR},
        {VT_BSTR, VT_NULL, VT_I2, VT_I1, VT_R8, VT_I8, VT_BSTR},
    };
    const auto rows = adotest::ReadAll(recordset);
    ASSERT_EQ(rows.size(), 4u);
    for (std::size_t r = 0; r < 4; ++r)
        for (std::size_t c = 0; c < 7; ++c)
            EXPECT_EQ(rows[r][c].vt, expected[r][c]) << "row " << r << " column " << c;
    EXPECT_EQ(rows[1][0].llVal, 9223372036854775807LL);
    EXPECT_EQ(rows[1][1].llVal, std::numeric_limits<long long>::min());
    EXPECT_EQ(rows[0][6].boolVal, VARIANT_TRUE);
    EXPECT_EQ(rows[2][6].bstrVal, QStringLiteral("-1"));
    EXPECT_EQ(VariantBytes(rows[2][3]), QByteArray("\x00\xff\x41", 3));
    EXPECT_EQ(rows[3][3].cVal, -128);
}

// A BLOB column holds whatever is stored in it, and sqlite3 shows each
// value as what it is: blobs as bytes, text as text, numbers as numbers. The
// driver hands a text over as the same bytes as a blob when read as bytes,
// but as itself when read as text; only a text spelt exactly as a blob's
// literal (X'41') still reads as that blob.
TEST_F(StoredValueTest, ABlobColumnShowsItsTextAndNumbersAsSqlite3Does)
{
    const char* const stored[] = {"X'41'", "X''",    "X'00FF'", "'A'", "'abc'", "'007'",
                                  "''",    "'0x41'", "42",      "1.5", "NULL",  "'X''41'''"};
    QString script =
        QStringLiteral("DROP TABLE IF EXISTS bl; CREATE TABLE bl(k INTEGER, v BLOB);\n");
    for (std::size_t i = 0; i < std::size(stored); ++i)
        script += QStringLiteral("INSERT INTO bl VALUES(%1, %2);\n")
                      .arg(i)
                      .arg(QString::fromUtf8(stored[i]));
    testsupport::RunSqlite3Script(adotest::Sqlite().DatabasePath(), script);
    const QString query = QStringLiteral("SELECT k, v, typeof(v), quote(v) FROM bl ORDER BY k");
    const std::vector<CsvRow> client =
        testsupport::Sqlite3Csv(adotest::Sqlite().DatabasePath(), query);
    ASSERT_EQ(client.size(), std::size(stored) + 1);
    auto recordset = std::make_shared<ADODB::Recordset>();
    recordset->Open(query, m_connection);
    const ADODB::FieldPtr field = recordset->Fields()->Item(1);
    for (std::size_t i = 0; i < std::size(stored); ++i, recordset->MoveNext())
    {
        SCOPED_TRACE(stored[i]);
        ASSERT_FALSE(recordset->EndOfFile());
        const CsvRow& row = client[i + 1];
        const QString type = row[2].value_or(QString());
        const QString quoted = row[3].value_or(QString());
        const _variant_t value = field->Value();
        const QString text = field->ValueText();
        EXPECT_EQ(text, ADODB::ValueToText(value));
        if (type == u"null")
        {
            EXPECT_EQ(value.vt, VT_NULL);
            continue;
        }
        if (type == u"blob")
        {
            // quote() writes X'00FF'; the program shows bytes as 0x00FF, and
            // no bytes as nothing.
            const QString hex = quoted.mid(2, quoted.size() - 3);
            EXPECT_EQ(text, hex.isEmpty() ? QString() : QStringLiteral("0x") + hex);
            EXPECT_EQ(value.vt, VT_UI1_ARRAY);
            continue;
        }
        if (type == u"real")
        {
            ASSERT_EQ(value.vt, VT_R8);
            EXPECT_EQ(value.dblVal, row[1]->toDouble());
            continue;
        }
        // The one text the driver leaves no way to tell from a blob.
        if (QByteArray(stored[i]) == "'X''41'''")
        {
            EXPECT_EQ(text, QStringLiteral("0x41"));
            continue;
        }
        EXPECT_EQ(text, row[1].value_or(QString())) << type.toStdString();
    }
}

TEST(StoredTextTest, NumbersAreReadOnlyInTheFormSqliteWritesThem)
{
    struct Case
    {
        const char* text;
        StoredKind kind;
    };
    const Case cases[] = {
        {"0", StoredKind::integer},
        {"-1", StoredKind::integer},
        {"9223372036854775807", StoredKind::integer},
        {"-9223372036854775808", StoredKind::integer},
        {"9223372036854775808", StoredKind::text},
        {"-9223372036854775809", StoredKind::text},
        {"+1", StoredKind::text},
        {"-0", StoredKind::text},
        {"007", StoredKind::text},
        {" 12", StoredKind::text},
        {"12 ", StoredKind::text},
        {"0x10", StoredKind::text},
        {"", StoredKind::text},
        {"1.5", StoredKind::real},
        {"-0.25", StoredKind::real},
        {"100.0", StoredKind::real},
        {"0.0", StoredKind::real},
        {"0.0001", StoredKind::real},
        {"1.0e-05", StoredKind::real},
        {"1.0e+15", StoredKind::real},
        {"123456789012345.0", StoredKind::real},
        {"0.333333333333333", StoredKind::real},
        {"1.23456789012346e+17", StoredKind::real},
        {"1.5e+300", StoredKind::real},
        {"2.2250738585073e-308", StoredKind::real},
        // Below the normal range SQLite's text (here of the smallest normal
        // double) names a number whose text it is not: it stays text.
        {"2.2250738585072e-308", StoredKind::text},
        {"Inf", StoredKind::real},
        {"-Inf", StoredKind::real},
        {"1.50", StoredKind::text},
        {"1.", StoredKind::text},
        {".5", StoredKind::text},
        {"1e20", StoredKind::text},
        {"1.0E+20", StoredKind::text},
        {"1.0e20", StoredKind::text},
        {"1.0e+5", StoredKind::text},
        {"1.0e+05", StoredKind::text},
        {"0.00001", StoredKind::text},
        {"1234567890123456.0", StoredKind::text},
        {"0.1234567890123456", StoredKind::text},
        {"10.0e+20", StoredKind::text},
        {"1.0e+020", StoredKind::text},
        {"4.94065645841247e-324", StoredKind::text},
        {"inf", StoredKind::text},
        {"NaN", StoredKind::text},
        {"X'00FF41'", StoredKind::blob},
        {"X''", StoredKind::blob},
        {"X'0'", StoredKind::text},
        {"X'ab'", StoredKind::text},
        {"x'AB'", StoredKind::text},
        {"X'AB", StoredKind::text},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReadStoredText(QByteArrayView(c.text)).kind, c.kind);
    }
    EXPECT_EQ(ReadStoredText("-9223372036854775808").integer,
              std::numeric_limits<long long>::min());
    EXPECT_EQ(ReadStoredText("1.0e-05").real, 1e-5);
    EXPECT_EQ(ReadStoredText("-Inf").real, -HUGE_VAL);
}

TEST(StoredTextTest, EveryRealAsSqlitePrintsItReadsBackToItsOwnText)
{
    // SQLite writes a real with "%!.15g"; each such text is a real whose
    // own text it is, and the same number written any other way is text.
    std::mt19937_64 random(20240229);
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    std::uniform_int_distribution<int> exponent(-307, 307);
    for (int i = 0; i < 20000; ++i)
    {
        const double value = (i % 2 ? -1 : 1) * mantissa(random) *
                             std::pow(10.0, i % 3 ? exponent(random) % 20 : exponent(random));
        char* printed = sqlite3_mprintf("%!.15g", value);
        const QByteArray text(printed);
        sqlite3_free(printed);
        SCOPED_TRACE(text.toStdString());
        const auto stored = ReadStoredText(text);
        ASSERT_EQ(stored.kind, StoredKind::real);
        char* again = sqlite3_mprintf("%!.15g", stored.real);
        EXPECT_EQ(QByteArray(again), text);
        sqlite3_free(again);
        // With a trailing zero or in the other notation it is no longer
        // SQLite's own text.
        const qsizetype e = text.indexOf('e');
        QByteArray padded = text;
        padded.insert(e < 0 ? text.size() : e, '0');
        EXPECT_EQ(ReadStoredText(padded).kind, StoredKind::text) << padded.toStdString();
    }
}

} // namespace
