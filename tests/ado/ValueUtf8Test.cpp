// Field::ValueUtf8, the fetched row's own UTF-8 bytes of a text value: for
// every value kind of PostgreSQL and for bytes SQLite keeps unchecked, the
// bytes it hands out decode to exactly ValueText's text, value by value, and
// the values whose text ValueText makes or changes (numbers, bytes, GUIDs,
// a value read again whole, a date the driver wrote a stand-in for,
// malformed UTF-8) are left to ValueText. A date's text is the driver's.
// A U+FEFF that begins a value is the value's own character: every route
// keeps it.
#include "tests/ado/ConnectionTestSupport.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace
{

enum class Route
{
    Bytes, // ValueUtf8 hands out the row's bytes
    Made   // ValueUtf8 declines; ValueText makes the text
};

struct ValueCase
{
    const char* label;
    const char* expression;
    Route route;
};

// Fetches one row per n of the series (so that values sit at several
// places of a block) with one column per case, and compares the two routes
// of every value.
void CompareRoutes(const QString& connectionString, const QString& rowSource,
                   const std::vector<ValueCase>& cases)
{
    ADODB::ThreadScope scope;
    const ADODB::ConnectionPtr connection = adotest::Open(connectionString);
    ASSERT_TRUE(connection);
    QStringList columns;
    for (const ValueCase& c : cases)
        columns << QString::fromUtf8(c.expression);
    const ADODB::RecordsetPtr recordset = connection->Execute(
        QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QStringLiteral(", ")), rowSource),
        nullptr, ADODB::adCmdText);
    const ADODB::FieldsPtr fields = recordset->Fields();
    ASSERT_EQ(fields->Count(), static_cast<long>(cases.size()));
    int rows = 0;
    for (; !recordset->EndOfFile(); recordset->MoveNext(), ++rows)
    {
        for (std::size_t i = 0; i < cases.size(); ++i)
        {
            SCOPED_TRACE(cases[i].label);
            const ADODB::FieldPtr field = fields->Item(static_cast<long>(i));
            QByteArrayView bytes;
            const bool bBytes = field->ValueUtf8(bytes);
            EXPECT_EQ(bBytes, cases[i].route == Route::Bytes) << "row " << rows;
            if (bBytes)
            {
                EXPECT_EQ(Utf8ValueText(bytes).toStdString(), field->ValueText().toStdString())
                    << "row " << rows;
            }
        }
    }
    EXPECT_EQ(rows, 3);
}

TEST(ValueUtf8Test, PostgreSqlTextBytesAreExactlyTheTextOfTheValue)
{
    OV_REQUIRE_PG_CLUSTER();
    const std::vector<ValueCase> cases = {
        {"plain text", "'name ' || n", Route::Bytes},
        {"non-ASCII text", "'Zürich – 東京 😀 ' || n", Route::Bytes},
        {"empty text", "''::text", Route::Bytes},
        {"NULL text", "NULL::text", Route::Bytes},
        {"qualifier and line feed", "E'say \"hi\"\\r\\nnext\\nline'", Route::Bytes},
        {"varchar", "('x' || n)::varchar(10)", Route::Bytes},
        {"padded char", "'ab'::char(5)", Route::Bytes},
        {"byte-order mark in the middle", "U&'a\\FEFFb'", Route::Bytes},
        {"byte-order mark first", "U&'\\FEFFab'", Route::Bytes},
        {"text longer than the bound buffer", "repeat('ä', 5000)", Route::Made},
        {"integer", "n", Route::Made},
        {"double", "n * 0.1::float8", Route::Made},
        {"numeric(38,10)", "(n * 1234.5678901234)::numeric(38,10)", Route::Made},
        {"timestamp with a fraction", "timestamp '2024-05-06 07:08:09.222551'", Route::Bytes},
        {"timestamp at midnight", "timestamp '2024-02-29 00:00:00'", Route::Bytes},
        {"date", "date '2024-02-29'", Route::Bytes},
        {"time", "time '07:08:09.5'", Route::Bytes},
        {"timestamp the driver writes a stand-in for", "timestamp 'infinity'", Route::Made},
        {"boolean, which this data source sends as characters", "n % 2 = 0", Route::Bytes},
        {"bytea", "'\\x414243'::bytea", Route::Made},
        {"uuid", "'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11'::uuid", Route::Made},
    };
    CompareRoutes(adotest::PgConnectionString(), QStringLiteral("generate_series(1, 3) AS s(n)"),
                  cases);
}

TEST(ValueUtf8Test, SqliteBytesThatAreNoUtf8TextAreLeftToTheDecoder)
{
    ASSERT_TRUE(adotest::Sqlite().IsReady()) << adotest::Sqlite().ErrorText().toStdString();
    const std::vector<ValueCase> cases = {
        {"ASCII", "CAST(x'41424320' AS TEXT)", Route::Bytes},
        {"two, three and four bytes", "CAST(x'C3A4E69DB1F09F9880' AS TEXT)", Route::Bytes},
        {"a sequence cut short", "CAST(x'41C3' AS TEXT)", Route::Made},
        {"a lone continuation byte", "CAST(x'4180' AS TEXT)", Route::Made},
        {"an overlong slash", "CAST(x'C0AF' AS TEXT)", Route::Made},
        {"an encoded surrogate", "CAST(x'EDA080' AS TEXT)", Route::Made},
        {"beyond U+10FFFF", "CAST(x'F4908080' AS TEXT)", Route::Made},
        {"a byte-order mark first", "CAST(x'EFBBBF41' AS TEXT)", Route::Bytes},
        {"integer", "id", Route::Made},
    };
    CompareRoutes(adotest::Sqlite().ConnectionString(), QStringLiteral("t"), cases);
}

// A value that begins with U+FEFF keeps it through the value, its text and
// its bytes, also when it is too long for the bound buffer and is read again
// whole.
TEST(ValueUtf8Test, AValuesLeadingFeffIsKeptByEveryRoute)
{
    OV_REQUIRE_PG_CLUSTER();
    ADODB::ThreadScope scope;
    const ADODB::ConnectionPtr connection = adotest::Open(adotest::PgConnectionString());
    ASSERT_TRUE(connection);
    const ADODB::RecordsetPtr recordset =
        connection->Execute(QStringLiteral("SELECT U&'\\FEFFab', U&'\\FEFF' || repeat('x', 5000)"),
                            nullptr, ADODB::adCmdText);
    const ADODB::FieldsPtr fields = recordset->Fields();
    const QString shortText = QChar(0xFEFF) + QStringLiteral("ab");
    const QString longText = QChar(0xFEFF) + QString(5000, QLatin1Char('x'));
    EXPECT_EQ(fields->Item(0L)->ValueText(), shortText);
    EXPECT_EQ(fields->Item(0L)->Value().bstrVal, shortText);
    QByteArrayView bytes;
    ASSERT_TRUE(fields->Item(0L)->ValueUtf8(bytes));
    EXPECT_EQ(bytes.toByteArray(), shortText.toUtf8());
    EXPECT_EQ(fields->Item(1L)->ValueText(), longText);
    EXPECT_EQ(fields->Item(1L)->Value().bstrVal, longText);
}

} // namespace
