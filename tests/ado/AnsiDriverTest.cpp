// psqlODBC's ANSI build ("PostgreSQL ANSI") offers no wide text: every
// column it returns is read in the narrow text it does offer, and shows
// what psql prints for the same rows (and what the Unicode build gives).
#include "tests/ado/ConnectionTestSupport.h"

#include "platform/ado/ValueText.h"
#include "tests/support/ClientCsv.h"
#include "tests/support/PgCluster.h"

namespace
{
using testsupport::CsvRow;

QString AdoString(const QString& driver)
{
    QString odbc = testsupport::PgCluster::Shared().ConnectionString();
    odbc.replace(QStringLiteral("{PostgreSQL Unicode}"), QStringLiteral("{%1}").arg(driver));
    return QStringLiteral("Provider=MSDASQL;Extended Properties=\"%1\"").arg(odbc);
}

// Every value of the result as the program shows it; a NULL as a null text.
std::vector<std::vector<QString>> Shown(const ADODB::ConnectionPtr& connection,
                                        const QString& query, QString& error)
{
    std::vector<std::vector<QString>> rows;
    error = adotest::ErrorOf(
        [&]
        {
            for (const auto& row : adotest::ReadAll(connection->Execute(query)))
            {
                std::vector<QString> shown;
                for (const _variant_t& value : row)
                    shown.push_back(value.vt == VT_NULL ? QString() : ADODB::ValueToText(value));
                rows.push_back(shown);
            }
        });
    return rows;
}

TEST(AnsiDriverTest, EveryColumnTypeReadsAsPsqlPrintsIt)
{
    OV_REQUIRE_PG_CLUSTER();
    const ADODB::ThreadScope scope;
    testsupport::RunPsqlScript(QStringLiteral(
        "DROP TABLE IF EXISTS ansi_values;"
        "CREATE TABLE ansi_values(k integer, t text, v varchar(20), n numeric(12,3), d date,"
        " b boolean);"
        "INSERT INTO ansi_values VALUES"
        " (1, 'plain', 'short', 1234.5, '2024-02-29', true),"
        " (2, 'Gr\u00fc\u00dfe \u20ac \U0001F600', 'caf\u00e9', -0.001, '1999-12-31', false),"
        " (3, NULL, NULL, NULL, NULL, NULL),"
        " (4, '', '', 0, '0001-01-01', true),"
        " (5, repeat('long \u00e9', 2000), 'x', 999999999.999, '9999-12-31', false);"));
    const QString columns = QStringLiteral("t, v, n, d");
    const QString order = QStringLiteral(" FROM ansi_values ORDER BY k");
    const std::vector<CsvRow> psql =
        testsupport::PsqlCsv(QStringLiteral("SELECT ") + columns + order);
    ASSERT_EQ(psql.size(), 6u) << "a header and five rows";

    const ADODB::ConnectionPtr ansi = adotest::Open(AdoString(QStringLiteral("PostgreSQL ANSI")));
    ASSERT_TRUE(ansi);
    const ADODB::ConnectionPtr wide =
        adotest::Open(AdoString(QStringLiteral("PostgreSQL Unicode")));
    ASSERT_TRUE(wide);
    QString error;
    const auto shown =
        Shown(ansi, QStringLiteral("SELECT ") + columns + QStringLiteral(", b") + order, error);
    ASSERT_EQ(error, QString()) << error.toStdString();
    ASSERT_EQ(shown.size(), 5u);
    for (std::size_t r = 0; r < shown.size(); ++r)
    {
        SCOPED_TRACE(r + 1);
        ASSERT_EQ(shown[r].size(), 5u);
        for (std::size_t c = 0; c < 4; ++c)
        {
            const std::optional<QString>& expected = psql[r + 1][c];
            EXPECT_EQ(shown[r][c].isNull(), !expected) << "column " << c;
            if (expected)
                EXPECT_EQ(shown[r][c], *expected) << "column " << c;
        }
    }
    // The same query through the Unicode build shows the same, the
    // boolean column too.
    const auto widely =
        Shown(wide, QStringLiteral("SELECT ") + columns + QStringLiteral(", b") + order, error);
    ASSERT_EQ(error, QString()) << error.toStdString();
    EXPECT_EQ(widely, shown);
    testsupport::RunPsqlScript(QStringLiteral("DROP TABLE ansi_values"));
}
} // namespace
