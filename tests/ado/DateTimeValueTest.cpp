// Dates, times and timestamps through Value and ValueText, compared value
// by value with what the database's own client prints: PostgreSQL's with
// psql --csv, SQLite's with sqlite3 -csv. Each value shows the text the
// driver wrote: every fraction digit as written, no rounding into the next
// second or day, a timestamp's time of day at midnight too (the column's
// type decides, not the value), years outside the automation range, never
// blank, and a text that is no date as the driver gave it. Where psqlODBC
// loses what the server wrote, a row states both texts, each one a limit
// the README names; no value shows as a date it is not. Both the bound row
// arrays and values read again are covered.
#include "tests/ado/ConnectionTestSupport.h"
#include "tests/support/ClientCsv.h"
#include "tests/support/PgCluster.h"

#include "platform/ado/ValueText.h"

#include <optional>

namespace
{

class DateTimeValueTest : public ::testing::Test
{
protected:
    ADODB::ThreadScope m_scope;
};

// Reads every row of the query's first column and checks that Value and
// ValueText give the expected text (VT_NULL for none).
void ExpectColumn(const ADODB::ConnectionPtr& connection, const QString& sql,
                  const std::vector<std::optional<QString>>& expected)
{
    auto recordset = std::make_shared<ADODB::Recordset>();
    recordset->Open(sql, connection);
    for (std::size_t row = 0; row < expected.size(); ++row)
    {
        SCOPED_TRACE(row);
        ASSERT_FALSE(recordset->EndOfFile());
        const ADODB::FieldPtr field = recordset->Fields()->Item(0L);
        const _variant_t value = field->Value();
        const std::optional<QString>& text = expected[row];
        EXPECT_EQ(value.vt == VT_NULL, !text.has_value());
        EXPECT_EQ(ADODB::ValueToText(value).toStdString(), text.value_or(QString()).toStdString());
        EXPECT_EQ(field->ValueText().toStdString(), text.value_or(QString()).toStdString());
        recordset->MoveNext();
    }
    EXPECT_TRUE(recordset->EndOfFile());
}

// Sets an environment variable for the scope of a test.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char* name, const QByteArray& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnvironment()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

class PgDateTimeValueTest : public DateTimeValueTest
{
protected:
    void SetUp() override
    {
        OV_REQUIRE_PG_CLUSTER();
        m_connection = adotest::Open(adotest::PgConnectionString());
        ASSERT_TRUE(m_connection);
    }

    // A zone with an offset that is not whole hours, and one with no summer
    // time, for the program's connection and psql alike (libpq reads it).
    ScopedEnvironment m_zone{"PGTZ", "Asia/Kolkata"};
    ADODB::ConnectionPtr m_connection;
};

// A value of a column type. Where psqlODBC loses what the server wrote, the
// row states psql's text and the program's, as the README's limits say:
// the driver drops a date's era and a timestamp with time zone's offset,
// and keeps only the year of a value past 9999.
struct PgCase
{
    const char* value; // a literal of the column's type, or NULL
    const char* psql = nullptr;
    const char* shown = nullptr;
};

struct PgColumn
{
    const char* type;
    std::vector<PgCase> cases;
};

const PgColumn kPgColumns[] = {
    {"timestamp",
     {
         {"'2024-05-06 07:08:09.222551'"},
         {"'2024-03-01 23:59:59.999999'"},
         {"'1999-12-31 23:59:59.999999'"},
         {"'2024-02-29 13:14:15.5'"},
         {"'2024-02-29 13:14:15.000001'"},
         {"'2024-02-29 00:00:00'"},
         {"'1899-12-30 00:00:00'"},
         {"'1899-12-30 06:00:00'"},
         {"'0001-01-01 00:00:00.000001'"},
         {"'9999-12-31 23:59:59.999999'"},
         {"'9999-12-31 23:59:59'"},
         {"'infinity'"},
         {"NULL"},
         {"'-infinity'"},
         {"'0044-03-15 12:00:00.25 BC'"},
         {"'4713-01-01 00:00:00 BC'"},
         {"'10000-01-01'", "10000-01-01 00:00:00", R"(10000-??-?? ??:??:??)"},
         {"'294276-12-31 23:59:59.999999'", "294276-12-31 23:59:59.999999",
          R"(294276-??-?? ??:??:??)"},
         {"'9999-12-31 23:59:59'"},
     }},
    {"timestamptz",
     {
         {"'2024-02-29 00:00:00+05:30'", "2024-02-29 00:00:00+05:30", "2024-02-29 00:00:00"},
         {"'2024-01-01 10:00:00.5+00'", "2024-01-01 15:30:00.5+05:30", "2024-01-01 15:30:00.5"},
         {"'1800-01-01 00:00:00+05:53:28'", "1800-01-01 00:00:00+05:53:28", "1800-01-01 00:00:00"},
         {"'0044-03-15 12:00:00+00 BC'", "0044-03-15 17:53:28+05:53:28 BC",
          "0044-03-15 17:53:28 BC"},
         {"'infinity'"},
         {"'-infinity'"},
         {"'10000-01-01 00:00:00+05:30'", "10000-01-01 00:00:00+05:30", R"(10000-??-?? ??:??:??)"},
         {"NULL"},
     }},
    {"date",
     {
         {"'2024-02-29'"},
         {"'0001-01-01'"},
         {"'9999-12-31'"},
         {"'1899-12-30'"},
         {"'infinity'"},
         {"'-infinity'"},
         {"NULL"},
         {"'4713-01-01 BC'", "4713-01-01 BC", "4713-01-01"},
         {"'0001-01-01 BC'", "0001-01-01 BC", "0001-01-01"},
         {"'10000-01-15'", "10000-01-15", R"(10000-??-??)"},
         {"'5874897-12-31'", "5874897-12-31", R"(5874897-??-??)"},
         {"'2024-01-01'"},
     }},
    {"time",
     {
         {"'23:59:59.123'"},
         {"'23:59:59.999999'"},
         {"'12:00:00.5'"},
         {"'07:08:09'"},
         {"'00:00:00'"},
         {"'24:00:00'"},
         {"NULL"},
     }},
    {"timetz",
     {
         {"'12:34:56.5+05:30'"},
         {"'00:00:00-08'"},
         {"NULL"},
     }},
};

TEST_F(PgDateTimeValueTest, ValuesShowWhatPsqlShowsOrANamedLimit)
{
    for (const PgColumn& column : kPgColumns)
    {
        SCOPED_TRACE(column.type);
        // One column of the type, a row per case in the table's order.
        QStringList rows;
        for (std::size_t i = 0; i < column.cases.size(); ++i)
            rows << QStringLiteral("(%1, CAST(%2 AS %3))")
                        .arg(i)
                        .arg(QString::fromUtf8(column.cases[i].value),
                             QString::fromUtf8(column.type));
        const QString query =
            QStringLiteral("SELECT v FROM (VALUES %1) AS t(k, v) ORDER BY k").arg(rows.join(u','));
        const std::vector<testsupport::CsvRow> psql = testsupport::PsqlCsv(query);
        ASSERT_EQ(psql.size(), column.cases.size() + 1) << "a header and a line per case";
        std::vector<std::optional<QString>> expected;
        for (std::size_t i = 0; i < column.cases.size(); ++i)
        {
            const PgCase& c = column.cases[i];
            const std::optional<QString>& client = psql[i + 1].at(0);
            if (c.shown)
            {
                EXPECT_EQ(client.value_or(QStringLiteral("NULL")).toStdString(), c.psql) << c.value;
                expected.push_back(QString::fromUtf8(c.shown));
            }
            else
                expected.push_back(client);
        }
        ExpectColumn(m_connection, query, expected);
        // A long column beside it: each value is read the other way.
        ExpectColumn(m_connection,
                     QStringLiteral("SELECT v, CAST(repeat('x', 5000) AS text) FROM (VALUES %1) AS "
                                    "t(k, v) ORDER BY k")
                         .arg(rows.join(u',')),
                     expected);
    }
}

TEST_F(PgDateTimeValueTest, AnotherDateStyleShowsNoDate)
{
    // psqlODBC reads dates as ISO text only; in a session the user set to
    // another style no date or timestamp survives, and none shows as a
    // date it is not.
    m_connection->Execute(QStringLiteral("SET DateStyle = 'SQL, MDY'"));
    const QString query = QStringLiteral("SELECT v FROM (VALUES (1, CAST('2024-02-29' AS date)), "
                                         "(2, CAST('10000-01-15' AS date))) AS t(k, v) ORDER BY k");
    const QString timestamps =
        QStringLiteral("SELECT v FROM (VALUES (1, CAST('2024-02-29 13:14:15.5' AS timestamp)), "
                       "(2, CAST('infinity' AS timestamp))) AS t(k, v) ORDER BY k");
    ScopedEnvironment style("PGDATESTYLE", "SQL, MDY");
    const std::vector<testsupport::CsvRow> psql = testsupport::PsqlCsv(query);
    ASSERT_EQ(psql.size(), 3u);
    EXPECT_EQ(psql[1].at(0).value_or(QString()).toStdString(), "02/29/2024");
    EXPECT_EQ(psql[2].at(0).value_or(QString()).toStdString(), "01/15/10000");
    ExpectColumn(m_connection, query,
                 {QStringLiteral(R"(????-??-??)"), QStringLiteral(R"(????-??-??)")});
    const std::vector<testsupport::CsvRow> psqlTimestamps = testsupport::PsqlCsv(timestamps);
    ASSERT_EQ(psqlTimestamps.size(), 3u);
    EXPECT_EQ(psqlTimestamps[1].at(0).value_or(QString()).toStdString(), "02/29/2024 13:14:15.5");
    EXPECT_EQ(psqlTimestamps[2].at(0).value_or(QString()).toStdString(), "infinity");
    ExpectColumn(m_connection, timestamps,
                 {QStringLiteral(R"(????-??-?? ??:??:??)"), QStringLiteral("infinity")});
}

TEST_F(DateTimeValueTest, SqliteValuesShowWhatSqlite3Shows)
{
    const ADODB::ConnectionPtr connection = adotest::Open(adotest::Sqlite().ConnectionString());
    ASSERT_TRUE(connection);
    const QString database = adotest::Sqlite().DatabasePath();
    // Texts as SQLite stores them in columns declared with each date type;
    // a date column's text decides what it shows, as it does for sqlite3.
    const struct
    {
        const char* type;
        std::vector<const char*> stored;
    } columns[] = {
        {"DATETIME",
         {"2024-02-29 00:00:00", "2024-02-29 13:14:15", "2024-02-29", "2024-02-29 13:14:15.500",
          "1899-12-30 00:00:00", "2024-01-01T12:00:00", "2024-01-01 12:00:00+02", "2460000.5"}},
        {"TIMESTAMP",
         {"2024-05-06 07:08:09.222551", "1999-12-31 23:59:59.999999", "2024-03-01 23:59:59.999",
          "2024-02-29 00:00:00", "2024-02-29 00:00:00.000", "0001-01-01 12:00:00",
          "9999-12-31 23:59:59.999999", "10000-01-01 12:00:00.5", "2024-02-30 00:00:00"}},
        {"DATE", {"2024-02-29", "0001-01-01", "9999-12-31", "10000-01-01", "2024-01-01 12:00:00"}},
        {"TIME", {"00:00:00", "23:59:59.123", "12:00:00.5", "07:08:09", "noon"}},
    };
    for (const auto& column : columns)
    {
        SCOPED_TRACE(column.type);
        const QString type = QString::fromUtf8(column.type);
        QString script =
            QStringLiteral("DROP TABLE IF EXISTS dtv;\nCREATE TABLE dtv(k INTEGER, v %1);\n")
                .arg(type);
        int k = 0;
        for (const char* stored : column.stored)
            script += QStringLiteral("INSERT INTO dtv VALUES(%1, %2);\n")
                          .arg(k++)
                          .arg(testsupport::SqlTextLiteral(QString::fromUtf8(stored)));
        script += QStringLiteral("INSERT INTO dtv VALUES(%1, NULL);\n").arg(k);
        testsupport::RunSqlite3Script(database, script);
        const QString query = QStringLiteral("SELECT v FROM dtv ORDER BY k");
        const std::vector<testsupport::CsvRow> client = testsupport::Sqlite3Csv(database, query);
        ASSERT_EQ(client.size(), column.stored.size() + 2) << "a header and a line per row";
        std::vector<std::optional<QString>> expected;
        for (std::size_t i = 1; i < client.size(); ++i)
            expected.push_back(client[i].at(0));
        ExpectColumn(connection, query, expected);
        ExpectColumn(connection, QStringLiteral("SELECT v, CAST('x' AS TEXT) FROM dtv ORDER BY k"),
                     expected);
    }
}

} // namespace
