// numeric(38,10) at its extremes (largest and smallest magnitudes, negative,
// zero, every fraction digit, more digits than a DECIMAL variant holds)
// through Value and ValueText, fetched in blocks and compared value by value
// with what psql --csv and sqlite3 -csv print for the same query.
#include "tests/ado/ConnectionTestSupport.h"

#include "platform/ado/ValueText.h"
#include "platform/ado/detail/FetchStatement.h"
#include "tests/support/ClientCsv.h"
#include "tests/support/FetchValueCases.h"

namespace
{

using testsupport::CsvRow;

class ExactNumberTest : public ::testing::Test
{
protected:
    ADODB::ThreadScope m_scope;
};

QString NumbersScript()
{
    QString script = QStringLiteral("DROP TABLE IF EXISTS exact_numbers;\n"
                                    "CREATE TABLE exact_numbers(k integer, n numeric(38,10));\n");
    const QStringList numbers = testsupport::ExactNumberLiterals();
    for (qsizetype k = 0; k < numbers.size(); ++k)
        script +=
            QStringLiteral("INSERT INTO exact_numbers VALUES(%1, %2);\n").arg(k).arg(numbers[k]);
    return script;
}

const QString kQuery = QStringLiteral("SELECT k, n FROM exact_numbers ORDER BY k");

// Significant digits of a decimal text.
int Digits(const QString& text)
{
    int digits = 0;
    bool leading = true;
    for (const QChar c : text)
    {
        if (!c.isDigit())
            continue;
        leading = leading && c == u'0';
        digits += leading ? 0 : 1;
    }
    return digits;
}

// Reads the query and compares each number with the client's line. An exact
// number (PostgreSQL) shows the client's text through ValueText and
// through Value, and is a DECIMAL variant wherever the text is a number of
// at most 28 digits, which one holds. The SQLite driver declares the column
// a double, and SQLite keeps there integers as integers and the rest as
// reals: an integer shows the client's text, a real's value is the
// client's number exactly, shown as sqlite3 shows it but for the ".0"
// sqlite3 writes after whole digits ("1e+28" where sqlite3 prints
// "1.0e+28").
void CompareWithClient(const ADODB::ConnectionPtr& connection, const std::vector<CsvRow>& client,
                       ADODB::DataTypeEnum type)
{
    const QStringList numbers = testsupport::ExactNumberLiterals();
    ASSERT_EQ(client.size(), static_cast<std::size_t>(numbers.size()) + 1);
    auto recordset = std::make_shared<ADODB::Recordset>();
    ADODB::detail::ThreadFetchTally() = {};
    recordset->Open(kQuery, connection);
    std::size_t r = 0;
    for (; !recordset->EndOfFile(); recordset->MoveNext(), ++r)
    {
        ASSERT_LT(r + 1, client.size());
        const CsvRow& expected = client[r + 1];
        SCOPED_TRACE(numbers[static_cast<qsizetype>(r)].toStdString());
        ASSERT_EQ(expected.size(), 2u);
        const ADODB::FieldPtr field = recordset->Fields()->Item(1L);
        EXPECT_EQ(field->Type(), type);
        const _variant_t value = field->Value();
        if (!expected[1])
        {
            EXPECT_EQ(value.vt, VT_NULL);
            EXPECT_EQ(field->ValueText(), QString());
            continue;
        }
        QString text = *expected[1];
        if (type == ADODB::adDouble && !text.contains(u'.') && !text.contains(u'e'))
        {
            // SQLite keeps an integer an integer in a NUMERIC column.
            EXPECT_EQ(value.vt, VT_I8);
        }
        else if (type == ADODB::adDouble)
        {
            bool ok = false;
            const double number = text.toDouble(&ok);
            ASSERT_TRUE(ok) << text.toStdString();
            ASSERT_EQ(value.vt, VT_R8);
            EXPECT_EQ(value.dblVal, number);
            if (!text.contains(u'.'))
                continue;
            const qsizetype e = text.indexOf(u'e');
            const qsizetype end = e < 0 ? text.size() : e;
            if (end >= 2 && text.mid(end - 2, 2) == u".0")
                text.remove(end - 2, 2);
        }
        else if (Digits(text) <= 28)
        {
            EXPECT_EQ(value.vt, VT_DECIMAL);
        }
        EXPECT_EQ(field->ValueText().toStdString(), text.toStdString());
        EXPECT_EQ(ADODB::ValueToText(value).toStdString(), text.toStdString());
    }
    EXPECT_EQ(r, static_cast<std::size_t>(numbers.size()));
    EXPECT_EQ(ADODB::detail::ThreadFetchTally().rows, static_cast<long>(numbers.size()));
}

TEST_F(ExactNumberTest, PostgreSqlNumericExtremesMatchPsqlInBlocks)
{
    OV_REQUIRE_PG_CLUSTER();
    const ADODB::ConnectionPtr connection = adotest::Open(adotest::PgConnectionString());
    ASSERT_TRUE(connection);
    testsupport::RunPsqlScript(NumbersScript());
    CompareWithClient(connection, testsupport::PsqlCsv(kQuery), ADODB::adNumeric);
    EXPECT_EQ(ADODB::detail::ThreadFetchTally().blocks, 1) << "rows came one per block";
}

// money, which psqlODBC describes as a double, is an exact number of
// money's 19 digits whose scale is the number of fraction digits psql
// shows; each value shows as psql shows it, as the server writes it.
TEST_F(ExactNumberTest, PostgreSqlMoneyHasTheScaleAndTheDigitsPsqlShows)
{
    OV_REQUIRE_PG_CLUSTER();
    const QString query = QStringLiteral(
        "SELECT m FROM (VALUES (1, money '92233720368547758.07'), (2, money '-0.01'), "
        "(3, money '1234567.891'), (4, money '0')) AS t(k, m) ORDER BY k");
    const std::vector<CsvRow> client = testsupport::PsqlCsv(query);
    ASSERT_EQ(client.size(), 5u);
    const ADODB::ConnectionPtr connection = adotest::Open(adotest::PgConnectionString());
    ASSERT_TRUE(connection);
    auto recordset = std::make_shared<ADODB::Recordset>();
    recordset->Open(query, connection);
    const ADODB::FieldPtr field = recordset->Fields()->Item(0L);
    EXPECT_EQ(field->Type(), ADODB::adNumeric);
    EXPECT_EQ(field->Precision(), 19);
    std::size_t r = 1;
    for (; !recordset->EndOfFile(); recordset->MoveNext(), ++r)
    {
        ASSERT_LT(r, client.size());
        ASSERT_TRUE(client[r][0]);
        const QString shown = *client[r][0];
        SCOPED_TRACE(shown.toStdString());
        const qsizetype point = shown.lastIndexOf(u'.');
        ASSERT_GT(point, 0);
        EXPECT_EQ(field->NumericScale(), shown.size() - point - 1);
        EXPECT_EQ(field->ValueText().toStdString(), shown.toStdString());
    }
    EXPECT_EQ(r, client.size());
}

TEST_F(ExactNumberTest, SqliteNumericExtremesMatchSqlite3)
{
    ASSERT_TRUE(adotest::Sqlite().IsReady()) << adotest::Sqlite().ErrorText().toStdString();
    const ADODB::ConnectionPtr connection = adotest::Open(adotest::Sqlite().ConnectionString());
    ASSERT_TRUE(connection);
    const QString database = adotest::Sqlite().DatabasePath();
    testsupport::RunSqlite3Script(database, NumbersScript());
    CompareWithClient(connection, testsupport::Sqlite3Csv(database, kQuery), ADODB::adDouble);
    // Numbers come as their text, and the driver cannot read a row of a
    // block again should one be longer than its buffer.
    EXPECT_EQ(ADODB::detail::ThreadFetchTally().blocks, ADODB::detail::ThreadFetchTally().rows);
}

} // namespace
