// Dates, times and timestamps through Value and ValueText, from PostgreSQL
// (compared with what psql shows for the same expression) and from the text
// SQLite stores: every fraction digit the driver gives, no rounding into the
// next second or day, years outside the automation range (1, 10000) shown,
// never blank, and a text that is no date shown as the driver gave it.
// (psqlODBC itself turns a year past 9999 into "0000-00-00 00:00:00", so
// those years are checked through SQLite's text.) Both the bound row arrays and the row-at-a-time
// path (a long column in the query) are read.
#include "tests/ado/ConnectionTestSupport.h"
#include "tests/support/PgCluster.h"

#include "platform/ado/ValueText.h"

#include <QProcess>
#include <QStandardPaths>

namespace
{

class DateTimeValueTest : public ::testing::Test
{
protected:
    ADODB::ThreadScope m_scope;
};

struct Case
{
    const char* expression; // SQL giving one value
    const char* text;       // its text through Value and ValueText
    VARTYPE type = VT_DATE; // of its Value, when it is not NULL
};

// The display rules our texts keep against the database's own text: at
// least three fraction digits, and a timestamp at midnight as its date.
QString AsShown(QString text)
{
    const qsizetype point = text.lastIndexOf(u'.');
    if (point >= 0)
        while (text.size() - point - 1 < 3)
            text += u'0';
    if (text.size() > 10 && text.endsWith(QLatin1String(" 00:00:00")))
        text.chop(9);
    return text;
}

// psql's text of the expression, or a test failure.
QString PsqlText(const QString& expression)
{
    const testsupport::PgCluster& cluster = testsupport::PgCluster::Shared();
    QString psql = QStandardPaths::findExecutable(QStringLiteral("psql"));
    if (psql.isEmpty())
        psql = QStringLiteral("/usr/lib/postgresql/15/bin/psql");
    QProcess process;
    process.start(psql,
                  {QStringLiteral("--csv"), QStringLiteral("-t"), QStringLiteral("-h"),
                   cluster.SocketFolder(), QStringLiteral("-p"), QString::number(cluster.Port()),
                   QStringLiteral("-U"), cluster.User(), QStringLiteral("-d"), cluster.Database(),
                   QStringLiteral("-c"), QStringLiteral("SELECT ") + expression});
    EXPECT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Reads the one row of the query and checks the first column's value: its
// type (VT_NULL for an empty text), and the same text through Value and
// ValueText.
void ExpectText(const ADODB::ConnectionPtr& connection, const QString& sql, const QString& text,
                VARTYPE type = VT_DATE)
{
    auto recordset = std::make_shared<ADODB::Recordset>();
    recordset->Open(sql, connection);
    ASSERT_FALSE(recordset->EndOfFile());
    const ADODB::FieldPtr field = recordset->Fields()->Item(0L);
    const _variant_t value = field->Value();
    EXPECT_EQ(value.vt, text.isEmpty() ? VARTYPE{VT_NULL} : type) << value.bstrVal.toStdString();
    EXPECT_EQ(ADODB::ValueToText(value).toStdString(), text.toStdString());
    EXPECT_EQ(field->ValueText().toStdString(), text.toStdString());
}

class PgDateTimeValueTest : public DateTimeValueTest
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

TEST_F(PgDateTimeValueTest, DatesTimesAndTimestampsShowTheDriversExactValue)
{
    const Case cases[] = {
        {"TIMESTAMP '2024-05-06 07:08:09.222551'", "2024-05-06 07:08:09.222551"},
        {"TIMESTAMP '2024-03-01 23:59:59.999999'", "2024-03-01 23:59:59.999999"},
        {"TIMESTAMP '1999-12-31 23:59:59.999999'", "1999-12-31 23:59:59.999999"},
        {"TIMESTAMP '2024-02-29 13:14:15.5'", "2024-02-29 13:14:15.500"},
        {"TIMESTAMP '2024-02-29 13:14:15.000001'", "2024-02-29 13:14:15.000001"},
        {"TIMESTAMP '2024-02-29 00:00:00'", "2024-02-29"},
        {"TIMESTAMP '0001-01-01 00:00:00.000001'", "0001-01-01 00:00:00.000001"},
        {"TIMESTAMP '9999-12-31 23:59:59.999999'", "9999-12-31 23:59:59.999999"},
        {"DATE '2024-02-29'", "2024-02-29"},
        {"DATE '0001-01-01'", "0001-01-01"},
        {"DATE '9999-12-31'", "9999-12-31"},
        {"TIME '23:59:59.123'", "23:59:59.123"},
        {"TIME '23:59:59.999999'", "23:59:59.999999"},
        {"TIME '07:08:09'", "07:08:09"},
        {"TIME '00:00:00'", "00:00:00"},
        // No automation date holds a year before Christ: the driver's text.
        {"TIMESTAMP '0044-03-15 12:00:00 BC'", "0044-03-15 12:00:00 BC", VT_BSTR},
        {"CAST(NULL AS timestamp)", ""},
        {"CAST(NULL AS date)", ""},
        {"CAST(NULL AS time)", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expression);
        const QString expression = QString::fromUtf8(c.expression);
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(AsShown(PsqlText(expression)).toStdString(), text.toStdString());
        // Bound into row arrays, then read whole one row at a time.
        ExpectText(m_connection, QStringLiteral("SELECT %1").arg(expression), text, c.type);
        ExpectText(m_connection, QStringLiteral("SELECT %1, CAST('x' AS text)").arg(expression),
                   text, c.type);
    }
}

TEST_F(DateTimeValueTest, SqliteTimestampsShowTheStoredText)
{
    const ADODB::ConnectionPtr connection = adotest::Open(adotest::Sqlite().ConnectionString());
    ASSERT_TRUE(connection);
    connection->Execute(QStringLiteral("DROP TABLE IF EXISTS dtv"));
    connection->Execute(QStringLiteral("CREATE TABLE dtv(ts TIMESTAMP, d DATE, t TIME)"));
    struct StoredCase
    {
        const char* column;
        const char* stored; // the text SQLite holds
        const char* text;
        VARTYPE type = VT_DATE;
    };
    const StoredCase cases[] = {
        {"ts", "2024-05-06 07:08:09.222551", "2024-05-06 07:08:09.222551"},
        {"ts", "1999-12-31 23:59:59.999999", "1999-12-31 23:59:59.999999"},
        {"ts", "2024-03-01 23:59:59.999", "2024-03-01 23:59:59.999"},
        {"ts", "2024-02-29 00:00:00", "2024-02-29"},
        {"ts", "0001-01-01 12:00:00", "0001-01-01 12:00:00"},
        {"ts", "9999-12-31 23:59:59.999999", "9999-12-31 23:59:59.999999"},
        {"d", "0001-01-01", "0001-01-01"},
        {"d", "9999-12-31", "9999-12-31"},
        {"d", "10000-01-01", "10000-01-01"},
        {"ts", "10000-01-01 12:00:00.5", "10000-01-01 12:00:00.500"},
        // Texts that are no date of the column's kind show as stored.
        {"ts", "2024-01-01 12:00:00+02", "2024-01-01 12:00:00+02", VT_BSTR},
        {"d", "2024-01-01 12:00:00", "2024-01-01 12:00:00", VT_BSTR},
        {"t", "noon", "noon", VT_BSTR},
        {"t", "23:59:59.123", "23:59:59.123"},
        {"t", "07:08:09", "07:08:09"},
    };
    for (const StoredCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.column) + " " + c.stored);
        const QString column = QString::fromUtf8(c.column);
        connection->Execute(QStringLiteral("DELETE FROM dtv"));
        connection->Execute(QStringLiteral("INSERT INTO dtv(%1) VALUES('%2')")
                                .arg(column, QString::fromUtf8(c.stored)));
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(AsShown(QString::fromUtf8(c.stored)).toStdString(), text.toStdString());
        ExpectText(connection, QStringLiteral("SELECT %1 FROM dtv").arg(column), text, c.type);
        ExpectText(connection, QStringLiteral("SELECT %1, CAST('x' AS TEXT) FROM dtv").arg(column),
                   text, c.type);
    }
    connection->Execute(QStringLiteral("DELETE FROM dtv"));
    connection->Execute(QStringLiteral("INSERT INTO dtv VALUES(NULL, NULL, NULL)"));
    for (const char* column : {"ts", "d", "t"})
        ExpectText(connection, QStringLiteral("SELECT %1 FROM dtv").arg(QString::fromUtf8(column)),
                   QString());
}

} // namespace
