/*
 * Checks that an ODBC fixture builds SQLite data sources which answer through the driver manager,
 * and that it leaves no trace when it ends. The tests read the result from outside: by queries on
 * a DSN, by the list of data sources, and by the ODBCSYSINI and ODBCINI variables. Those variables
 * belong to the whole process, so fixtures that follow or enclose one another are tested as well.
 * The last tests cover QueryScalar itself, on whose answers the others rely.
 */
#include "tests/support/OdbcFixture.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <algorithm>
#include <optional>

using testsupport::OdbcFixture;
using testsupport::QueryScalar;

namespace
{
// Keeps an unset variable (no value) apart from one set to an empty text, which qgetenv alone
// would not.
std::optional<QByteArray> Env(const char* name)
{
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    return qgetenv(name);
}

// The counterpart of Env: no value removes the variable rather than setting it empty.
void SetEnv(const char* name, const std::optional<QByteArray>& value)
{
    if (value)
        qputenv(name, *value);
    else
        qunsetenv(name);
}

QStringList DataSourceNames()
{
    QStringList names;
    for (const testsupport::OdbcDataSource& source : testsupport::ListDataSources())
        names << source.name + "=" + source.driver;
    // Sorted so that comparisons do not depend on the order in which the sources are listed.
    names.sort();
    return names;
}
} // namespace

TEST(OdbcFixture, SqliteDsnAnswersThroughDriverManager)
{
    OdbcFixture odbc;
    ASSERT_TRUE(odbc.IsReady()) << odbc.ErrorText().toStdString();
    EXPECT_EQ(odbc.ConnectionString(), "DSN=OvTest");
    EXPECT_EQ(QueryScalar(odbc.ConnectionString(), "SELECT 1"), "1");
    EXPECT_TRUE(QFileInfo(odbc.DatabasePath()).isFile());
    EXPECT_FALSE(OdbcFixture::DriverLibrary("SQLite3").isEmpty());
}

TEST(OdbcFixture, SetupStatementsBuildTheDatabase)
{
    OdbcFixture odbc("OvSetup",
                     {"CREATE TABLE t(a INTEGER, b TEXT)", "INSERT INTO t VALUES(1, 'plain')",
                      "INSERT INTO t VALUES(2, 'Grüße, 東京')"});
    ASSERT_TRUE(odbc.IsReady()) << odbc.ErrorText().toStdString();
    EXPECT_EQ(QueryScalar("DSN=OvSetup", "SELECT count(*) FROM t"), "2");
    EXPECT_EQ(QueryScalar("DSN=OvSetup", "SELECT b FROM t WHERE a = 2"), "Grüße, 東京");
}

TEST(OdbcFixture, FailingSetupStatementLeavesNoDataSource)
{
    // The first statement works and the second names a table that was never made, so the set-up
    // breaks off halfway.
    OdbcFixture odbc("OvBroken", {"CREATE TABLE t(a)", "INSERT INTO missing VALUES(1)"});
    EXPECT_FALSE(odbc.IsReady());
    EXPECT_TRUE(odbc.ErrorText().contains("INSERT INTO missing")) << odbc.ErrorText().toStdString();
    // The source must not stay listed with its half-built database.
    EXPECT_EQ(DataSourceNames(), QStringList());
}

TEST(OdbcFixture, ListsExactlyItsOwnDataSources)
{
    OdbcFixture odbc("OvFirst");
    ASSERT_TRUE(odbc.IsReady()) << odbc.ErrorText().toStdString();
    QString error;
    ASSERT_TRUE(odbc.AddSqliteDsn("OvSecond", {"CREATE TABLE only_second(a)"}, error))
        << error.toStdString();
    // The exact list also shows that no data source configured elsewhere on the machine gets in.
    EXPECT_EQ(DataSourceNames(), QStringList({"OvFirst=SQLite3", "OvSecond=SQLite3"}));
    EXPECT_NE(odbc.DatabasePath("OvFirst"), odbc.DatabasePath("OvSecond"));
    // The table exists in the second database alone, so a count of 1 proves that the DSN leads to
    // its own file.
    EXPECT_EQ(QueryScalar("DSN=OvSecond", "SELECT count(*) FROM sqlite_master WHERE name = "
                                          "'only_second'"),
              "1");
}

TEST(OdbcFixture, RejectsUnusableDataSourceNames)
{
    OdbcFixture odbc;
    ASSERT_TRUE(odbc.IsReady()) << odbc.ErrorText().toStdString();
    // The bracket, the equals sign and the line break have a meaning in an ini file. The last name
    // differs from the fixture's own OvTest only in case.
    for (const QString name : {"", " Lead", "a]b", "a=b", "two\nlines", "OVTEST"})
    {
        QString error;
        EXPECT_FALSE(odbc.AddSqliteDsn(name, {}, error)) << name.toStdString();
        EXPECT_FALSE(error.isEmpty()) << name.toStdString();
    }
    // None of the refused names may have left an entry behind.
    EXPECT_EQ(DataSourceNames(), QStringList({"OvTest=SQLite3"}));
}

TEST(OdbcFixture, RestoresEnvironmentVariables)
{
    struct Case
    {
        std::optional<QByteArray> sysIni;
        std::optional<QByteArray> ini;
    };
    // Each variable is tried set and unset, in all four combinations, since each must be restored
    // independently of the other.
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {QByteArray("/nonexistent/sys"), std::nullopt},
        {std::nullopt, QByteArray("/nonexistent/odbc.ini")},
        {QByteArray("/nonexistent/sys"), QByteArray("/nonexistent/odbc.ini")},
    };
    // The values from before the test are put back at its end, so later tests do not see the
    // made-up paths.
    const std::optional<QByteArray> savedSysIni = Env("ODBCSYSINI");
    const std::optional<QByteArray> savedIni = Env("ODBCINI");
    for (const Case& c : cases)
    {
        SetEnv("ODBCSYSINI", c.sysIni);
        SetEnv("ODBCINI", c.ini);
        {
            // Lives in a block of its own, so its destructor has run before the variables are
            // compared again.
            OdbcFixture odbc;
            ASSERT_TRUE(odbc.IsReady()) << odbc.ErrorText().toStdString();
            EXPECT_EQ(Env("ODBCSYSINI"), QFile::encodeName(OdbcFixture::DriverFolder()));
            EXPECT_EQ(Env("ODBCINI"), QFile::encodeName(odbc.OdbcIniPath()));
        }
        // An unset variable must be unset again; one left empty would fail here.
        EXPECT_EQ(Env("ODBCSYSINI"), c.sysIni);
        EXPECT_EQ(Env("ODBCINI"), c.ini);
    }
    SetEnv("ODBCSYSINI", savedSysIni);
    SetEnv("ODBCINI", savedIni);
}

// The driver manager keeps the first driver folder it reads for the whole
// process, and a data source name comes back in many tests: each fixture must
// still reach its own database.
TEST(OdbcFixture, LaterFixtureWithSameNameReachesItsOwnDatabase)
{
    // Lists every table of the database, joined by commas, so a table left from the first fixture
    // would show beside the second's.
    const QString probe = "SELECT group_concat(name) FROM sqlite_master WHERE type = 'table'";
    {
        OdbcFixture first("OvAgain", {"CREATE TABLE first_table(a)"});
        ASSERT_TRUE(first.IsReady()) << first.ErrorText().toStdString();
        // Querying here makes the driver manager use the name once before another database stands
        // behind it.
        EXPECT_EQ(QueryScalar("DSN=OvAgain", probe), "first_table");
    }
    OdbcFixture second("OvAgain", {"CREATE TABLE second_table(a)"});
    ASSERT_TRUE(second.IsReady()) << second.ErrorText().toStdString();
    EXPECT_EQ(QueryScalar("DSN=OvAgain", probe), "second_table");
}

TEST(OdbcFixture, InnerFixtureGivesWayToOuterWhenDestroyed)
{
    OdbcFixture outer("OvOuter");
    ASSERT_TRUE(outer.IsReady()) << outer.ErrorText().toStdString();
    {
        OdbcFixture inner("OvInner");
        ASSERT_TRUE(inner.IsReady()) << inner.ErrorText().toStdString();
        // The inner fixture replaces the outer one's list while it lives; it does not add to it.
        EXPECT_EQ(DataSourceNames(), QStringList({"OvInner=SQLite3"}));
    }
    EXPECT_EQ(DataSourceNames(), QStringList({"OvOuter=SQLite3"}));
    // The outer source must answer again, not merely be listed.
    EXPECT_EQ(QueryScalar("DSN=OvOuter", "SELECT 2"), "2");
}

TEST(QueryScalar, ReadsTextOfEveryLength)
{
    OdbcFixture odbc;
    ASSERT_TRUE(odbc.IsReady()) << odbc.ErrorText().toStdString();
    struct Case
    {
        const char* sql;
        QString expected; // a null QString for SQL NULL
    };
    // hex writes two digits for each byte, so 6000 zero bytes give 12000 characters.
    const Case cases[] = {
        {"SELECT NULL", QString()},
        {"SELECT ''", QStringLiteral("")},
        {"SELECT 'äöü'", QStringLiteral("äöü")},
        // Longer than one read buffer, so it arrives in parts.
        {"SELECT hex(zeroblob(6000))", QString(12000, '0')},
    };
    for (const Case& c : cases)
    {
        const QString value = QueryScalar(odbc.ConnectionString(), c.sql);
        // A null QString equals an empty one, so the comparison of values alone could not tell SQL
        // NULL from ''.
        EXPECT_EQ(value.isNull(), c.expected.isNull()) << c.sql;
        EXPECT_EQ(value, c.expected) << c.sql;
    }
}

TEST(QueryScalar, ReportsFailuresWithDiagnostics)
{
    OdbcFixture odbc;
    ASSERT_TRUE(odbc.IsReady()) << odbc.ErrorText().toStdString();
    struct Case
    {
        QString connection;
        QString sql;
        QString errorPart;
    };
    // The cases fail at different stages: connecting, running the statement, and fetching. The
    // last statement is valid but yields no row, which counts as a failure and not as NULL.
    const Case cases[] = {
        {"DSN=NoSuchSource", "SELECT 1", "NoSuchSource"},
        {odbc.ConnectionString(), "SELECT * FROM no_such_table", "no_such_table"},
        {odbc.ConnectionString(), "SELECT 1 WHERE 0", "no row"},
    };
    for (const Case& c : cases)
    {
        QString value;
        QString error;
        EXPECT_FALSE(testsupport::TryQueryScalar(c.connection, c.sql, value, error))
            << c.sql.toStdString();
        // Only a part is compared, as the rest of the wording may come from the driver.
        EXPECT_TRUE(error.contains(c.errorPart)) << error.toStdString();
    }
}
