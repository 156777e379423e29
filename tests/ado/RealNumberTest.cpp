// Doubles (float8) and floats (float4) of PostgreSQL through Value and
// ValueText, compared value by value with psql --csv: the shortest text
// that reads back to the same value, in psql's spelling (exponent form and
// where it starts, "1e+20", "1.5e-07", "-0", "NaN", "Infinity"), over hand
// picked values and arbitrary bit patterns. And SQLite's doubles against
// sqlite3 -csv, whose only differences are the ".0" sqlite3 writes after a
// double's whole digits and its "Inf".
#include "tests/ado/ConnectionTestSupport.h"

#include "platform/ado/ValueText.h"
#include "tests/support/ClientCsv.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>

namespace
{

using testsupport::CsvRow;

// Fills a two-column table through the command-line client, reads it back once as the client's CSV
// and once through a Recordset, and demands the same text row by row. The literal builders supply
// the values, each test turns them into an INSERT script, and CompareWithClient does the comparing
// for both databases. Key column k gives the two reads the same order, so rows can be paired by
// position. Where the client spells a value differently, the test passes a function that rewrites
// the client's text, not the program's.
class RealNumberTest : public ::testing::Test
{
protected:
    ADODB::ThreadScope m_scope;
};

// Literals a double reads back from exactly, then arbitrary bit patterns.
QStringList DoubleLiterals()
{
    // The quotes matter: unquoted, -0 would be an integer zero that loses its sign, and NaN would
    // be taken for a column name. NULL stays bare, or it would be text.
    QStringList literals = {"'0'",
                            "'-0'",
                            "'1'",
                            "'-1'",
                            "'0.1'",
                            "'0.5'",
                            "'1e20'",
                            "'1e15'",
                            "'1e14'",
                            "'123456789012345'",
                            "'1234567890123456'",
                            "'1e-4'",
                            "'1e-5'",
                            "'1.5e-7'",
                            "'0.3333333333333333'",
                            "'123456789.123456789'",
                            "'2.5e-300'",
                            "'4.9e-324'",
                            "'1.7976931348623157e308'",
                            "'1e100'",
                            "'-1e-100'",
                            "'NaN'",
                            "'Infinity'",
                            "'-Infinity'",
                            "NULL"};
    // The fixed seed gives the same patterns on each run, so a failing value can be met again.
    std::mt19937_64 random(20240229);
    for (int i = 0; i < 400; ++i)
    {
        // Raw bits rather than a uniform range: this spreads the values over all exponents and
        // both signs, where a range would give mostly large numbers. memcpy is the defined way to
        // view the bits as a double.
        const std::uint64_t pattern = random();
        double value;
        std::memcpy(&value, &pattern, sizeof value);
        // A random NaN would print as nan with its payload lost, and the list above already has
        // one. The result may therefore hold fewer than 400 random entries, so callers must go by
        // its size.
        if (std::isnan(value))
            continue;
        // Seventeen significant digits are enough to read any double back exactly. The longest
        // text, such as '-1.2345678901234567e-308' with its quotes, takes 26 characters and the
        // closing zero, well inside 40.
        char text[40];
        std::snprintf(text, sizeof text, "'%.17g'", value);
        literals << QString::fromLatin1(text);
    }
    return literals;
}

// The same for floats: their own values, not doubles rounded.
QStringList FloatLiterals()
{
    QStringList literals = {"'0'",
                            "'-0'",
                            "'0.1'",
                            "'123456'",
                            "'1234567'",
                            "'1e-4'",
                            "'1e-5'",
                            "'1.5e10'",
                            "'3.1415927'",
                            "'0.33333334'",
                            "'3.4028235e38'",
                            "'1.9599999e+10'",
                            "'5.98000026e+09'",
                            "'1e-45'",
                            "'NaN'",
                            "'Infinity'",
                            "'-Infinity'",
                            "NULL"};
    std::mt19937 random(20240229);
    for (int i = 0; i < 400; ++i)
    {
        const std::uint32_t pattern = random();
        float value;
        std::memcpy(&value, &pattern, sizeof value);
        if (std::isnan(value))
            continue;
        char text[40];
        // Nine significant digits are enough for a float, and the cast to double is exact, so the
        // text still names the float itself.
        std::snprintf(text, sizeof text, "'%.9g'", static_cast<double>(value));
        literals << QString::fromLatin1(text);
    }
    return literals;
}

// Reads the query's second column and compares each value with the
// client's field, made into the program's spelling by spelling.
template <typename Spelling>
void CompareWithClient(const ADODB::ConnectionPtr& connection, const QString& query,
                       const std::vector<CsvRow>& client, VARTYPE type, Spelling spelling)
{
    auto recordset = std::make_shared<ADODB::Recordset>();
    recordset->Open(query, connection);
    // Row 0 of the client's CSV is the header line, so the first record is compared with row 1.
    std::size_t r = 1;
    for (; !recordset->EndOfFile(); recordset->MoveNext(), ++r)
    {
        // Stops before client[r] runs past the end when the recordset has more rows than the
        // client. It leaves only this function; the calling test goes on.
        ASSERT_LT(r, client.size());
        const std::optional<QString>& expected = client[r].at(1);
        SCOPED_TRACE(expected.value_or(QStringLiteral("NULL")).toStdString());
        const ADODB::FieldPtr field = recordset->Fields()->Item(1L);
        const _variant_t value = field->Value();
        // A missing field in the CSV is NULL. The value must then be VT_NULL rather than the
        // column's type, and both ways of making text must give an empty string.
        EXPECT_EQ(value.vt, expected ? type : VARTYPE{VT_NULL});
        const std::string text = expected ? spelling(*expected).toStdString() : std::string();
        EXPECT_EQ(field->ValueText().toStdString(), text);
        EXPECT_EQ(ADODB::ValueToText(value).toStdString(), text);
    }
    // After n records r is n + 1, the header included, so this catches a recordset that ended
    // early.
    EXPECT_EQ(r, client.size());
}

QString PgScript(const QString& table, const QString& type, const QStringList& literals)
{
    QString script = QStringLiteral("DROP TABLE IF EXISTS %1;\nCREATE TABLE %1(k integer, v %2);\n")
                         .arg(table, type);
    for (qsizetype k = 0; k < literals.size(); ++k)
        script +=
            QStringLiteral("INSERT INTO %1 VALUES(%2, %3);\n").arg(table).arg(k).arg(literals[k]);
    return script;
}

TEST_F(RealNumberTest, PostgreSqlDoublesAndFloatsMatchPsql)
{
    OV_REQUIRE_PG_CLUSTER();
    const ADODB::ConnectionPtr connection = adotest::Open(adotest::PgConnectionString());
    ASSERT_TRUE(connection);
    const struct
    {
        const char* table;
        const char* type;
        QStringList literals;
        VARTYPE vt;
    } columns[] = {
        {"real_doubles", "float8", DoubleLiterals(), VT_R8},
        {"real_floats", "float4", FloatLiterals(), VT_R4},
    };
    for (const auto& column : columns)
    {
        SCOPED_TRACE(column.type);
        const QString table = QString::fromUtf8(column.table);
        // The connection is already open when the client creates the table, so the query below
        // must see what another session has just committed.
        testsupport::RunPsqlScript(
            PgScript(table, QString::fromUtf8(column.type), column.literals));
        const QString query = QStringLiteral("SELECT k, v FROM %1 ORDER BY k").arg(table);
        const std::vector<CsvRow> client = testsupport::PsqlCsv(query);
        ASSERT_EQ(client.size(), static_cast<std::size_t>(column.literals.size()) + 1);
        CompareWithClient(connection, query, client, column.vt,
                          [](const QString& text) { return text; });
    }
}

// sqlite3 writes a double as "%!.15g": 15 significant digits, and ".0"
// after whole digits ("42.0", "1.0e+20"), which the program leaves out; and
// infinities as "Inf" and "-Inf", which the program writes out.
QString WithoutSqlite3Point(QString text)
{
    // "Inf" becomes "Infinity" and "-Inf" becomes "-Infinity".
    if (text == u"Inf" || text == u"-Inf")
        return text + QStringLiteral("inity");
    // Only a ".0" right before the exponent or the end is cut: in "1.0e+20" the e is at 3, the two
    // characters before it go and "1e+20" is left; "42.0" becomes "42", while "0.1" and "1.5e-07"
    // stay.
    const qsizetype e = text.indexOf(u'e');
    const qsizetype end = e < 0 ? text.size() : e;
    if (end >= 2 && text.mid(end - 2, 2) == u".0")
        text.remove(end - 2, 2);
    return text;
}

TEST_F(RealNumberTest, SqliteDoublesMatchSqlite3ButForItsSpelling)
{
    ASSERT_TRUE(adotest::Sqlite().IsReady()) << adotest::Sqlite().ErrorText().toStdString();
    const ADODB::ConnectionPtr connection = adotest::Open(adotest::Sqlite().ConnectionString());
    ASSERT_TRUE(connection);
    const QString database = adotest::Sqlite().DatabasePath();
    // These are SQL expressions that sqlite3 evaluates: 1.0/3 needs its point to avoid integer
    // division, and 1e308*10 overflows to infinity, which gives the test its infinities without a
    // literal for them.
    QStringList literals = {"0.0",       "42.0",     "0.1",
                            "1.0/3",     "1e20",     "1e15",
                            "1e14",      "1.5e-7",   "123456789.123456789",
                            "-2.5e-300", "1e308*10", "-1e308*10",
                            "NULL"};
    QString script = QStringLiteral("DROP TABLE IF EXISTS real_doubles;\n"
                                    "CREATE TABLE real_doubles(k INTEGER, v REAL);\n");
    for (qsizetype k = 0; k < literals.size(); ++k)
        script +=
            QStringLiteral("INSERT INTO real_doubles VALUES(%1, %2);\n").arg(k).arg(literals[k]);
    testsupport::RunSqlite3Script(database, script);
    const QString query = QStringLiteral("SELECT k, v FROM real_doubles ORDER BY k");
    const std::vector<CsvRow> client = testsupport::Sqlite3Csv(database, query);
    ASSERT_EQ(client.size(), static_cast<std::size_t>(literals.size()) + 1);
    CompareWithClient(connection, query, client, VT_R8, WithoutSqlite3Point);
}

} // namespace
