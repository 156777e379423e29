// What a connected query window knows about its connection, read from the
// SQLite data source of the ODBC fixture and from the throwaway PostgreSQL
// server: provider, driver, data source, user, catalog, batch separator,
// quote characters, capabilities and the asynchronous probe.
#include "common/ErrorText.h"
#include "platform/ado/Ado.h"
#include "tests/querywindow/ConnectTestSupport.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/PgCluster.h"
#include "tests/support/QueryWindowHost.h"

#include <QFileInfo>

namespace
{
using testsupport::SettleEvents;

// Runs against real connections: a test gets a window from Connected and then compares the members
// that Connect filled in. The SQLite data source is there for each test, while the PostgreSQL
// tests ask for the cluster themselves.
class ConnectionFactsTest : public testsupport::QueryWindowHost
{
protected:
    ConnectionFactsTest() : QueryWindowHost({QSize(1000, 700), true}) {}

    void SetUp() override
    {
        // Checked before the host is set up; a failure here returns at once, and the test body is
        // then not run.
        ASSERT_TRUE(odbc.IsReady()) << odbc.ErrorText().toStdString();
        QueryWindowHost::SetUp();
    }

    // A window connected with connectionString; null (and a failed test)
    // when the connect fails.
    CChildFrame* Connected(const QString& connectionString)
    {
        CChildFrame* window = OpenDisconnectedWindow();
        if (!window)
        {
            // ADD_FAILURE with a null return stands in for ASSERT, which cannot be used in a
            // function that returns a value. Callers therefore check for null before they read the
            // window's state.
            ADD_FAILURE() << "no window";
            return nullptr;
        }
        testsupport::ScopedModalScript noDialog({});
        if (!window->Connect(connectionString, std::nullopt, FALSE, FALSE, FALSE))
        {
            ADD_FAILURE() << "connect failed: " << connectionString.toStdString();
            return nullptr;
        }
        return window;
    }

    // A member, so the data source exists before SetUp and is removed only after TearDown has run.
    testsupport::ConnectOdbcFixture odbc{QStringLiteral("OvFacts"), {}};
};

// Wraps the cluster's ODBC string as the quoted Extended Properties of an MSDASQL string. The
// extra text goes in before the closing quote, so it becomes part of the ODBC string and must
// bring its own leading semicolon, as in ";KEY=value".
QString PgDsnLess(const QString& extra = QString())
{
    return QStringLiteral("Provider=MSDASQL;Extended Properties=\"") +
           testsupport::PgCluster::Shared().ConnectionString() + extra + u'"';
}

// The connection still answers a query after the facts were read: nothing
// (such as the asynchronous probe) left it busy.
void ExpectConnectionAnswers(CChildFrame* window)
{
    ADODB::RecordsetPtr check = std::make_shared<ADODB::Recordset>();
    // A connection still busy with an earlier command could refuse this one. A failed ASSERT
    // leaves only this helper; the calling test goes on.
    ASSERT_NO_THROW(check->Open(QStringLiteral("SELECT 6*7"), WindowStateOf(*window).m_pConnection,
                                ADODB::adOpenForwardOnly, ADODB::adLockReadOnly, ADODB::adCmdText));
    ASSERT_FALSE(check->EndOfFile());
    // The column is taken by its zero-based position, as the expression has no dependable name.
    // The value is compared as text because its numeric type may differ between drivers.
    EXPECT_EQ(VariantToText(check->Fields()->Item(_variant_t(0L))->Value()), QStringLiteral("42"));
    check->Close();
}

// The selector and its bar follow whether a list was shown; a shown list
// switches databases through the window.
void ExpectSelectorMatches(CChildFrame* window)
{
    // The window's own flag is the yardstick, so this holds with or without a list. It does not
    // prove that a list was offered; a test that needs one must check the flag as well.
    const bool enabled = WindowStateOf(*window).m_bCatalogSelectorEnabled != 0;
    EXPECT_EQ(WindowStateOf(*window).m_wndCatalogCombo.isEnabled(), enabled);
    // isHidden tells whether the bar itself was hidden, whereas isVisible would also be false
    // under a parent that is not shown.
    EXPECT_EQ(!WindowStateOf(*window).m_wndReBar.isHidden(), enabled);
    if (enabled)
    {
        EXPECT_EQ(WindowStateOf(*window).m_wndCatalogCombo.m_pOwner, window);
    }
}

// A file database's views and procedures are read from its own catalog; it
// has no table definitions or dependencies.
void ExpectFileDatabaseDefinitionCapabilities(const CChildFrame* window)
{
    // The same values as the SQLITE row in the capability table further down, here reached through
    // a real connection.
    EXPECT_EQ(WindowStateOf(*window).m_bTSqlFamily, 0);
    EXPECT_EQ(WindowStateOf(*window).m_bCanShowTableDefinition, 0);
    EXPECT_EQ(WindowStateOf(*window).m_bCanShowViewDefinition, 1);
    EXPECT_EQ(WindowStateOf(*window).m_bCanShowProcedureDefinition, 1);
    EXPECT_EQ(WindowStateOf(*window).m_bCanShowDependencies, 0);
    EXPECT_EQ(WindowStateOf(*window).m_bCanShowDependenciesEx, 0);
}
} // namespace

// The bare ODBC string and the full MSDASQL string must lead to the same facts, so both run
// through one set of expectations. Each form gets a window of its own.
TEST_F(ConnectionFactsTest, SqliteDataSourceFactsByEitherFormOfItsString)
{
    const QString strings[] = {
        QStringLiteral("DSN=OvFacts"),
        QStringLiteral("Provider=MSDASQL;Extended Properties=\"DSN=OvFacts\""),
    };
    for (const QString& connectionString : strings)
    {
        SCOPED_TRACE(connectionString.toStdString());
        CChildFrame* window = Connected(connectionString);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(WindowStateOf(*window).m_strProviderName, QStringLiteral("MSDASQL.DLL"));
        EXPECT_EQ(WindowStateOf(*window).m_bMsdasqlProvider, 1);
        EXPECT_FALSE(WindowStateOf(*window).m_strProviderVersion.isEmpty());
        EXPECT_FALSE(WindowStateOf(*window).m_strProviderFriendlyName.isEmpty());
        // Equal to its own trimmed copy, so it has no blanks at either end; the wording itself is
        // left open.
        EXPECT_EQ(WindowStateOf(*window).m_strProviderFriendlyName,
                  WindowStateOf(*window).m_strProviderFriendlyName.trimmed());
        EXPECT_TRUE(WindowStateOf(*window).m_strDriverName.contains(QStringLiteral("sqlite3odbc")))
            << WindowStateOf(*window).m_strDriverName.toStdString();
        EXPECT_FALSE(WindowStateOf(*window).m_strDriverVersion.isEmpty());
        EXPECT_EQ(WindowStateOf(*window).m_strDbmsName, QStringLiteral("SQLITE"));
        // Only the major version is fixed, since the rest depends on the installed library.
        EXPECT_TRUE(WindowStateOf(*window).m_strDbmsVersion.startsWith(u'3'))
            << WindowStateOf(*window).m_strDbmsVersion.toStdString();

        // A named data source is kept and recorded for the recently used list.
        EXPECT_EQ(WindowStateOf(*window).m_strDataSource, QStringLiteral("OvFacts"));
        // Only the start is compared, which leaves room for attributes that follow the DSN.
        EXPECT_TRUE(WindowStateOf(*window).m_strExtendedProperties.startsWith(
            QStringLiteral("DSN=OvFacts")))
            << WindowStateOf(*window).m_strExtendedProperties.toStdString();
        EXPECT_TRUE(WindowStateOf(*window).m_strFileDsn.isEmpty());
        // A named source is entered as a backslash and its name; the entry for a file data source
        // has another form, shown in the table of DataSourceEntryAndTitleNameTheDsnOrItsFile.
        EXPECT_EQ(WindowStateOf(*window).m_strDataSourceEntry, QStringLiteral("\\OvFacts"));
        EXPECT_EQ(WindowStateOf(*window).m_strDataSourceTitle, QStringLiteral("OvFacts"));
        // Holds for the bare "DSN=OvFacts" too, so the kept string is the full provider form
        // whichever one was given.
        EXPECT_TRUE(WindowStateOf(*window).m_strConnectionString.contains(
            QStringLiteral("Extended Properties=\"DSN=OvFacts")))
            << WindowStateOf(*window).m_strConnectionString.toStdString();
        // With no password in the string there is nothing to take out, so both copies are equal.
        EXPECT_EQ(WindowStateOf(*window).m_strConnStringNoPassword,
                  WindowStateOf(*window).m_strConnectionString);
        EXPECT_TRUE(WindowStateOf(*window).m_strPassword.isEmpty());

        // SQLite's catalog is its database file.
        EXPECT_TRUE(QFileInfo::exists(WindowStateOf(*window).m_strCurrentCatalog))
            << WindowStateOf(*window).m_strCurrentCatalog.toStdString();
        EXPECT_TRUE(WindowStateOf(*window).m_strUserId.isEmpty())
            << WindowStateOf(*window).m_strUserId.toStdString();

        EXPECT_EQ(WindowStateOf(*window).m_strBatchSeparator, QStringLiteral("GO"));
        EXPECT_EQ(WindowStateOf(*window).m_strLiteralQuote, QStringLiteral("\""));
        EXPECT_EQ(WindowStateOf(*window).m_strLiteralQuoteSuffix, QStringLiteral("\""));
        EXPECT_EQ(WindowStateOf(*window).m_strQuotePrefix, QStringLiteral("\""));
        EXPECT_EQ(WindowStateOf(*window).m_strQuoteSuffix, QStringLiteral("\""));
        EXPECT_EQ(WindowStateOf(*window).m_strSchemaSeparator, QStringLiteral("."));

        // The data layer runs a SQLite batch one statement at a time, each
        // with a result of its own.
        EXPECT_EQ(WindowStateOf(*window).m_bMultipleResults, 1);
        EXPECT_EQ(WindowStateOf(*window).m_bTransactionsSupported, 1);
        // SQLite keeps its database in one file.
        EXPECT_EQ(WindowStateOf(*window).m_bFileDatabase, 1);
        EXPECT_EQ(WindowStateOf(*window).m_bDbmsPostgreSql, 0);
        ExpectFileDatabaseDefinitionCapabilities(window);

        ExpectSelectorMatches(window);

        EXPECT_EQ(WindowStateOf(*window).m_bAsyncSupported, 1);
        // Connect has already set the flag above. The probe is run once more by hand to show that
        // it gives the same answer on a connection in use, and the query after it shows that
        // neither run left the connection busy.
        EXPECT_EQ(window->ProbeAsyncExecution(), 1) << "the probe repeats";
        ExpectConnectionAnswers(window);
    }
}

TEST_F(ConnectionFactsTest, BatchSeparatorAndQuotingOptionsAreNormalisedOnConnect)
{
    // An empty separator falls back to GO, and blanks and tabs are dropped, so "G O" and "GO\t"
    // both give "GO". Letter case is kept: "go" stays "go". The word <null>, in small or capital
    // letters, stands for no separator at all, which is how it differs from an empty option.
    struct Case
    {
        const char* separator;
        int useQuotedIdentifiers;
        const char* expectedSeparator;
        // Holds prefix and suffix in one text: the first character is the prefix and the last the
        // suffix. "[]" gives "[" and "]", while a lone double quote serves as both.
        const char* expectedQuote;
    } cases[] = {
        {"go", 1, "go", "\""},
        {"", 1, "GO", "\""},
        {"G O", 1, "GO", "\""},
        {"GO\t", 1, "GO", "\""},
        {"<null>", 1, "", "\""},
        // Without quoted identifiers a file database takes brackets, which
        // SQLite reads as quotes too.
        {"<NULL>", 0, "", "[]"},
        {"run", 0, "run", "[]"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string("separator \"") + c.separator + "\", Use QI " +
                     std::to_string(c.useQuotedIdentifiers));
        // Both options are written before the window is opened and connected, so that it picks up
        // this case's values.
        WriteProfileString("Options\\New Connections", "Batch Separator",
                           QString::fromUtf8(c.separator));
        WriteProfileInt("Options\\New Connections", "Use QI", c.useQuotedIdentifiers);
        CChildFrame* window = Connected(QStringLiteral("DSN=OvFacts"));
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(WindowStateOf(*window).m_strBatchSeparator,
                  QString::fromUtf8(c.expectedSeparator));
        // The option is copied to the window as it stands, besides deciding the quote characters.
        EXPECT_EQ(WindowStateOf(*window).m_bUseQuotedIdentifiers, c.useQuotedIdentifiers);
        const QString quotes = QString::fromUtf8(c.expectedQuote);
        EXPECT_EQ(WindowStateOf(*window).m_strQuotePrefix, quotes.left(1));
        EXPECT_EQ(WindowStateOf(*window).m_strQuoteSuffix, quotes.right(1));
    }
}

// Connects without a data source name, so user, catalog and server have to come from the driver or
// from the string itself. The cluster's own values are the expected ones, as they differ from run
// to run.
TEST_F(ConnectionFactsTest, PostgreSqlServerFactsThroughADsnLessString)
{
    OV_REQUIRE_PG_CLUSTER();
    const testsupport::PgCluster& pg = testsupport::PgCluster::Shared();
    // The password is added only to be looked for later in the copies that must not hold it.
    CChildFrame* window = Connected(PgDsnLess(QStringLiteral(";PWD=s3cret")));
    ASSERT_NE(window, nullptr);

    EXPECT_EQ(WindowStateOf(*window).m_strProviderName, QStringLiteral("MSDASQL.DLL"));
    EXPECT_EQ(WindowStateOf(*window).m_bMsdasqlProvider, 1);
    EXPECT_TRUE(WindowStateOf(*window).m_strDriverName.contains(QStringLiteral("psqlodbc")))
        << WindowStateOf(*window).m_strDriverName.toStdString();
    EXPECT_EQ(WindowStateOf(*window).m_strDbmsName, QStringLiteral("POSTGRESQL"));
    EXPECT_EQ(WindowStateOf(*window).m_bDbmsPostgreSql, 1);
    EXPECT_EQ(WindowStateOf(*window).m_bPostgreSqlViaMsdasql, 1)
        << "the string names its DATABASE=";

    // A DSN-less string names no data source, so nothing is recorded.
    EXPECT_TRUE(WindowStateOf(*window).m_strDataSource.isEmpty())
        << WindowStateOf(*window).m_strDataSource.toStdString();
    // Entry and title follow from the data source name and stay empty with it.
    EXPECT_TRUE(WindowStateOf(*window).m_strDataSourceEntry.isEmpty());
    EXPECT_TRUE(WindowStateOf(*window).m_strDataSourceTitle.isEmpty());

    EXPECT_EQ(WindowStateOf(*window).m_strUserId, pg.User());
    EXPECT_EQ(WindowStateOf(*window).m_strCurrentCatalog, pg.Database());
    // The server is reached through a socket folder, so the name is the folder, a colon and the
    // port, in the same form as "db1:5432" for a host.
    EXPECT_EQ(WindowStateOf(*window).m_strServerName,
              pg.SocketFolder() + u':' + QString::number(pg.Port()));
    EXPECT_EQ(WindowStateOf(*window).m_bCatalogFromProperty, 1);

    // The password never reaches the copies that are shown or recorded.
    EXPECT_FALSE(
        WindowStateOf(*window).m_strConnStringNoPassword.contains(QStringLiteral("s3cret")));
    // The two copies are separate members, so each is searched.
    EXPECT_FALSE(
        WindowStateOf(*window).m_strConnStringBlankPassword.contains(QStringLiteral("s3cret")));

    EXPECT_EQ(WindowStateOf(*window).m_bMultipleResults, 1);
    EXPECT_EQ(WindowStateOf(*window).m_bStoredProcedures, 1);
    EXPECT_EQ(WindowStateOf(*window).m_bTransactionsSupported, 1);
    EXPECT_EQ(WindowStateOf(*window).m_strQuotePrefix, QStringLiteral("\""));
    EXPECT_EQ(WindowStateOf(*window).m_strQuoteSuffix, QStringLiteral("\""));
    EXPECT_EQ(WindowStateOf(*window).m_strBatchSeparator, QStringLiteral("GO"));

    EXPECT_EQ(WindowStateOf(*window).m_bTSqlFamily, 0);
    // As in the POSTGRESQL row of the capability table: views and procedures can be shown, table
    // definitions and dependencies cannot.
    EXPECT_EQ(WindowStateOf(*window).m_bCanShowViewDefinition, 1);
    EXPECT_EQ(WindowStateOf(*window).m_bCanShowProcedureDefinition, 1);
    EXPECT_EQ(WindowStateOf(*window).m_bCanShowTableDefinition, 0);
    EXPECT_EQ(WindowStateOf(*window).m_bCanShowDependencies, 0);
    EXPECT_EQ(WindowStateOf(*window).m_bCanShowDependenciesEx, 0);

    // The server lists its databases, so the selector is offered with the
    // current one chosen.
    EXPECT_EQ(WindowStateOf(*window).m_bCatalogSelectorEnabled, 1);
    ExpectSelectorMatches(window);
    EXPECT_EQ(WindowStateOf(*window).m_wndCatalogCombo.currentText(), pg.Database());

    EXPECT_EQ(WindowStateOf(*window).m_bAsyncSupported, 1);
    ExpectConnectionAnswers(window);
}

// Connects as usual, then spoils what the window remembers and asks for the catalog again on the
// live connection.
TEST_F(ConnectionFactsTest, PostgreSqlCatalogComesFromTheServerWhenNothingElseNamesIt)
{
    OV_REQUIRE_PG_CLUSTER();
    CChildFrame* window = Connected(PgDsnLess());
    ASSERT_NE(window, nullptr);
    // This text names no database, and the catalog is overwritten with a wrong one, so the right
    // name can come only from a question put to the server.
    WindowStateOf(*window).m_strExtendedProperties = QStringLiteral("DRIVER={PostgreSQL Unicode}");
    WindowStateOf(*window).m_strCurrentCatalog = QStringLiteral("stale");
    // Cleared so that the 1 expected below must have been set by the call.
    WindowStateOf(*window).m_bTryFnDatabase = 0;
    window->GetServerCatalogText();
    EXPECT_EQ(WindowStateOf(*window).m_strCurrentCatalog,
              testsupport::PgCluster::Shared().Database());
    EXPECT_EQ(WindowStateOf(*window).m_bTryFnDatabase, 1);
    EXPECT_EQ(WindowStateOf(*window).m_bTryFnDatabaseSemicolon, 1);
    ASSERT_NE(WindowStateOf(*window).m_pRecordset, nullptr);
    // The recordset object is kept for the window but must be closed, since an open one could keep
    // the connection from taking the next command.
    EXPECT_EQ(WindowStateOf(*window).m_pRecordset->State(), ADODB::adStateClosed);
}

namespace
{
// Tests single steps of the connect without a connection. Each case makes a fresh window, fills in
// the members a step reads, calls the step directly and compares the members it writes. No server
// or data source is needed, so database systems that are not installed can be covered too.
class UnconnectedWindowFactsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // This fixture does not build on QueryWindowHost, so it names the settings store itself
        // before a window is made.
        SetRegistryKey("Velkora");
        SetProfileName(QString::fromLatin1(kProductTitle));
    }
};
} // namespace

TEST_F(UnconnectedWindowFactsTest, ServerAndCatalogAreFoundInTheOdbcConnectString)
{
    // Keys are matched without regard to case and values are trimmed: "database= spaced " gives
    // "spaced". DATABASE wins over DB, and Server over SRVR, whichever pair is present. A DATABASE
    // at the very start of the string, with no semicolon before it, is not taken as the catalog.
    struct Case
    {
        const char* extended;
        const char* catalog;
        // The port is joined on only when there is a server and the port is not blank:
        // "Server=s;Port=6000" gives "s:6000", "Port= " leaves plain "s", and a port alone gives
        // an empty name.
        const char* server;
    } cases[] = {
        {"DSN=pg;SERVER=db1;PORT=5432;DATABASE=shop;UID=u", "shop", "db1:5432"},
        {"DATABASE=shop;SERVER=db1", "", "db1"},
        {"DSN=a;DB=stock", "stock", ""},
        {"DSN=a;DATABASE=first;DB=second", "first", ""},
        {"DSN=a;database= spaced ;server=s", "spaced", "s"},
        {"DSN=x;SRVR=ol_srv", "", "ol_srv"},
        {"DSN=x;Server=main;SRVR=other", "", "main"},
        {"DSN=x;Server=s;Port= ;", "", "s"},
        {"DSN=x;Server=s;Port=6000", "", "s:6000"},
        {"DSN=x;Port=6000", "", ""},
        {"", "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.extended);
        // A new window for each case, so flags set by an earlier call cannot influence the next.
        CChildFrame window;
        WindowStateOf(window).m_strExtendedProperties = QString::fromUtf8(c.extended);
        // An earlier name must be replaced even when the string names no server, as in
        // "DSN=a;DB=stock", where the result is empty.
        WindowStateOf(window).m_strServerName = QStringLiteral("old server");
        window.GetServerCatalogText();
        EXPECT_EQ(WindowStateOf(window).m_strCurrentCatalog, QString::fromUtf8(c.catalog));
        EXPECT_EQ(WindowStateOf(window).m_strServerName, QString::fromUtf8(c.server));
    }
}

TEST_F(UnconnectedWindowFactsTest, DataSourceEntryAndTitleNameTheDsnOrItsFile)
{
    // The entry tells the two kinds of source apart. A named one is a backslash and the name,
    // "\Payroll"; a file one is the path followed by "FILEDSN=". The title is the name or the file
    // name without its folder, so "/home/u/Data Sources/sales.dsn" gives "sales.dsn". When both
    // are set, the named source wins.
    struct Case
    {
        const char* name;
        // With 0 the entry and title stay empty, even though a data source and a file are both
        // given.
        int msdasql;
        // A DB2 source is recorded only when the connection string also holds a DBALIAS; the two
        // SAMPLE cases show the same data source with and without one.
        int db2;
        const char* dataSource;
        const char* fileDsn;
        const char* connectionString;
        const char* entry;
        const char* title;
    } cases[] = {
        {"named data source", 1, 0, "Payroll", "", "Provider=MSDASQL;Data Source=Payroll",
         "\\Payroll", "Payroll"},
        {"file data source", 1, 0, "", "/home/u/Data Sources/sales.dsn",
         "Provider=MSDASQL;Extended Properties=\"FILEDSN=/home/u/Data Sources/sales.dsn\"",
         "/home/u/Data Sources/sales.dsnFILEDSN=", "sales.dsn"},
        {"file data source without folder", 1, 0, "", "sales.dsn", "",
         "sales.dsnFILEDSN=", "sales.dsn"},
        {"named data source wins over its file", 1, 0, "Payroll", "/x/p.dsn", "", "\\Payroll",
         "Payroll"},
        {"other provider", 0, 0, "Payroll", "/x/p.dsn", "Provider=SQLOLEDB;Data Source=Payroll", "",
         ""},
        {"DB2 without a DSN", 1, 1, "", "",
         "Provider=MSDASQL;Extended Properties=\"DRIVER={IBM DB2 ODBC DRIVER};DATABASE=s\"", "",
         ""},
        {"DB2 DSN without alias", 1, 1, "SAMPLE", "",
         "Provider=MSDASQL;Extended Properties=\"DSN=SAMPLE;UID=db2\"", "", ""},
        {"DB2 DSN with alias", 1, 1, "SAMPLE", "",
         "Provider=MSDASQL;Extended Properties=\"DSN=SAMPLE;DBALIAS=S1\"", "\\SAMPLE", "SAMPLE"},
        {"nothing named", 1, 0, "", "", "", "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CChildFrame window;
        WindowStateOf(window).m_bMsdasqlProvider = c.msdasql;
        WindowStateOf(window).m_bDbmsDb2 = c.db2;
        WindowStateOf(window).m_strDataSource = QString::fromUtf8(c.dataSource);
        WindowStateOf(window).m_strFileDsn = QString::fromUtf8(c.fileDsn);
        // The copy without the password is the one filled in, and it is where the DB2 cases carry
        // their DBALIAS.
        WindowStateOf(window).m_strConnStringNoPassword = QString::fromUtf8(c.connectionString);
        // Works out the entry and title for named sources as well as for files, so one call serves
        // the whole table.
        window.ReadFileDsn();
        EXPECT_EQ(WindowStateOf(window).m_strDataSourceEntry, QString::fromUtf8(c.entry));
        EXPECT_EQ(WindowStateOf(window).m_strDataSourceTitle, QString::fromUtf8(c.title));
    }
}

TEST_F(UnconnectedWindowFactsTest, IdentifiedDbmsGivesTheExplorerItsCapabilities)
{
    // The first four fields are what the window is given, the rest what it must derive. Some rows
    // come in pairs to mark a version limit: ORACLE 9.0.1 has no table definitions but 09.02.0010
    // has, and MYSQL 4.1.22 has no view or procedure definitions but 5.0.45 has.
    struct Case
    {
        const char* name;
        // Given in the server's own style, with or without leading zeros ("09.02.0010", "9.0.1");
        // it may be empty, as for ACCESS.
        const char* version;
        // Having stored procedures does not mean that their text can be shown: H2 and ANALYSIS
        // SERVER have 1 here and 0 for the definitions. The MYSQL 5.0.45 row shows the reverse.
        int storedProcedures;
        // An input set on the window beforehand, not something the test expects to be found from
        // the name.
        int informix;
        int tsql;
        int table;
        // One column for two flags, as views and procedures go together in each row; a system that
        // differs would need a second column.
        int viewAndProcedure;
        int dependencies;
        // Kept apart from plain dependencies: among the three rows of the T-SQL family, one has
        // only the plain kind, one has both and one has neither.
        int dependenciesEx;
    } cases[] = {
        {"MICROSOFT SQL SERVER", "09.00.3042", 1, 0, 1, 1, 1, 1, 0},
        {"ADAPTIVE SERVER ENTERPRISE", "12.5.3", 1, 0, 1, 1, 1, 1, 1},
        {"SQL ANYWHERE", "11.0", 1, 0, 1, 1, 1, 0, 0},
        {"ORACLE", "9.0.1", 1, 0, 0, 0, 1, 0, 0},
        {"ORACLE", "09.02.0010", 1, 0, 0, 1, 1, 0, 0},
        {"MYSQL", "4.1.22", 0, 0, 0, 1, 0, 0, 0},
        {"MYSQL", "5.0.45", 0, 0, 0, 1, 1, 0, 0},
        {"MARIADB", "10.11.6", 1, 0, 0, 1, 1, 0, 0},
        {"POSTGRESQL", "15.4", 1, 0, 0, 0, 1, 0, 0},
        {"DB2/NT", "11.5", 1, 0, 0, 1, 1, 0, 0},
        {"PERVASIVE.SQL", "", 1, 0, 0, 0, 1, 0, 0},
        {"ACCESS", "", 1, 0, 0, 0, 1, 0, 0},
        {"ANALYSIS SERVER", "", 1, 0, 0, 0, 0, 0, 0},
        // A file database: views and procedures from its own catalog.
        {"SQLITE", "3.40.1", 1, 0, 0, 0, 1, 0, 0},
        {"H2", "2.2", 1, 0, 0, 0, 0, 0, 0},
        {"INFORMIX DYNAMIC SERVER", "11.50", 1, 1, 0, 1, 1, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " " + c.version);
        CChildFrame window;
        WindowStateOf(window).m_strDbmsName = QString::fromUtf8(c.name);
        WindowStateOf(window).m_strDbmsVersion = QString::fromUtf8(c.version);
        WindowStateOf(window).m_bStoredProcedures = c.storedProcedures;
        WindowStateOf(window).m_bDbmsInformix = static_cast<BYTE>(c.informix);
        // Identification comes first, since the capabilities depend on which system and version it
        // finds. Both steps work from the members set above, without asking a server.
        window.IdentifyDbms();
        window.DeriveCapabilities();
        EXPECT_EQ(WindowStateOf(window).m_bTSqlFamily, c.tsql);
        EXPECT_EQ(WindowStateOf(window).m_bCanShowTableDefinition, c.table);
        EXPECT_EQ(WindowStateOf(window).m_bCanShowViewDefinition, c.viewAndProcedure);
        EXPECT_EQ(WindowStateOf(window).m_bCanShowProcedureDefinition, c.viewAndProcedure);
        EXPECT_EQ(WindowStateOf(window).m_bCanShowDependencies, c.dependencies);
        EXPECT_EQ(WindowStateOf(window).m_bCanShowDependenciesEx, c.dependenciesEx);
    }
}

// Follows the quote characters through two steps: ReadLiteralInfo completes what the provider left
// out, then SetQuoteCharacters chooses the pair for identifiers by system and option.
TEST_F(UnconnectedWindowFactsTest, MissingLiteralsAreCompletedAndQuotingFollowsTheOption)
{
    // A missing suffix is completed from the quote: "[" gets "]", and a double quote gets another.
    // A lone back quote gets none, so its suffix stays empty. Blanks are trimmed before this, so "
    // [ " with a blank suffix ends as "[" and "]". With no quote at all, both stay empty.
    struct Case
    {
        const char* name;
        const char* dbms;
        const char* version;
        const char* quote;
        const char* quoteSuffix;
        // An empty separator becomes "." for MYSQL, but one that was given, such as "@", is kept.
        // In the rows for other systems it stays empty.
        const char* catalogSeparator;
        // With 0, a double quote is not used for identifiers. SQL Server then turns to brackets,
        // and Oracle is left with no quote characters. With 1, the completed literals are used as
        // they are.
        int useQuotedIdentifiers;
        // The literal's suffix is checked apart from the identifier's because the option changes
        // only the latter: SQL Server with 0 keeps the double quote here but has "]" as its
        // expected suffix.
        const char* expectedLiteralSuffix;
        const char* expectedCatalogSeparator;
        const char* expectedPrefix;
        const char* expectedSuffix;
    } cases[] = {
        {"bracket completed", "", "", "[", "", "", 1, "]", "", "[", "]"},
        {"double quote completed", "", "", "\"", "", "", 1, "\"", "", "\"", "\""},
        {"back quote left alone", "", "", "`", "", "", 1, "", "", "`", ""},
        {"blanks trimmed", "", "", " [ ", " ", "", 1, "]", "", "[", "]"},
        {"MySQL catalog separator", "MYSQL", "8.0.36", "`", "`", "", 1, "`", ".", "`", "`"},
        {"given catalog separator kept", "MYSQL", "8.0.36", "`", "`", "@", 1, "`", "@", "`", "`"},
        {"SQL Server without quoting keeps brackets", "MICROSOFT SQL SERVER", "09.00.3042", "\"",
         "\"", "", 0, "\"", "", "[", "]"},
        {"Oracle without quoting", "ORACLE", "10.2", "\"", "\"", "", 0, "\"", "", "", ""},
        {"Oracle without literals", "ORACLE", "10.2", "", "", "", 1, "", "", "", ""},
        {"Sybase without literals", "SQL SERVER", "12.5", "", "", "", 1, "", "", "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CChildFrame window;
        WindowStateOf(window).m_strDbmsName = QString::fromUtf8(c.dbms);
        WindowStateOf(window).m_strDbmsVersion = QString::fromUtf8(c.version);
        // The system must be known before the two steps below, as both the "." for MYSQL and the
        // choice of brackets depend on it.
        window.IdentifyDbms();
        WindowStateOf(window).m_strLiteralQuote = QString::fromUtf8(c.quote);
        WindowStateOf(window).m_strLiteralQuoteSuffix = QString::fromUtf8(c.quoteSuffix);
        WindowStateOf(window).m_strCatalogSeparator = QString::fromUtf8(c.catalogSeparator);
        window.ReadLiteralInfo();
        // Runs after ReadLiteralInfo, because prefix and suffix are taken from the completed
        // literals; in the other order "[" would be left without its "]".
        window.SetQuoteCharacters(c.useQuotedIdentifiers);
        EXPECT_EQ(WindowStateOf(window).m_strLiteralQuoteSuffix,
                  QString::fromUtf8(c.expectedLiteralSuffix));
        EXPECT_EQ(WindowStateOf(window).m_strCatalogSeparator,
                  QString::fromUtf8(c.expectedCatalogSeparator));
        // No case sets this separator, and the same "." is expected whatever the system.
        EXPECT_EQ(WindowStateOf(window).m_strSchemaSeparator, QStringLiteral("."));
        EXPECT_EQ(WindowStateOf(window).m_strQuotePrefix, QString::fromUtf8(c.expectedPrefix));
        EXPECT_EQ(WindowStateOf(window).m_strQuoteSuffix, QString::fromUtf8(c.expectedSuffix));
        EXPECT_EQ(WindowStateOf(window).m_bUseQuotedIdentifiers, c.useQuotedIdentifiers);
    }
}
