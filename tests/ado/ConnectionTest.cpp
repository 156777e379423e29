// Connection behaviour: opening through the ADO string forms, the completed
// connection string, State, Errors holding the last operation's diagnostics
// only, misuse errors, and the connection properties by name.
#include "tests/ado/ConnectionTestSupport.h"

#include "platform/ado/ValueText.h"
#include "tests/support/HoldingProxy.h"
#include "tests/support/TestEnvironment.h"

namespace
{

using adotest::ErrorOf;

// Tests share the process-wide SQLite source from adotest::Sqlite(), but each makes its own
// connections, so state such as Errors does not carry over from one test to the next.
class ConnectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so a driver that cannot be
        // set up is reported once with its own text instead of as a row of failed opens. The first
        // call also builds the fixture.
        ASSERT_TRUE(adotest::Sqlite().IsReady()) << adotest::Sqlite().ErrorText().toStdString();
    }

    // Built before SetUp runs and destroyed after the test body, so the body's local connections
    // are released while the thread is still initialised. A thread without such a scope gets
    // CO_E_NOTINITIALIZED from Open, as OpenNeedsAnInitialisedThread checks.
    ADODB::ThreadScope m_scope;
};

// The source is named by a bare DSN without a provider, by Data Source, and by a quoted ODBC
// string. All three must complete to a string with the versioned provider in front.
TEST_F(ConnectionTest, OpensEveryFormOfTheString)
{
    const QString dsn = adotest::Sqlite().Dsn();
    const QString strings[] = {
        QStringLiteral("DSN=%1").arg(dsn),
        QStringLiteral("Provider=MSDASQL;Data Source=%1").arg(dsn),
        QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"DSN=%1\"").arg(dsn),
    };
    for (const QString& text : strings)
    {
        SCOPED_TRACE(text.toStdString());
        const ADODB::ConnectionPtr connection = adotest::Open(text);
        // adotest::Open has already recorded why it failed. This stops the test before the null
        // pointer is used, and the remaining forms are then not tried.
        ASSERT_TRUE(connection);
        EXPECT_EQ(connection->State(), ADODB::adStateOpen);
        EXPECT_TRUE(
            connection->ConnectionString().startsWith(QStringLiteral("Provider=MSDASQL.1;")))
            << connection->ConnectionString().toStdString();
        // The second form says Data Source and has no DSN keyword, so here the text can come only
        // from the completion done by Open.
        EXPECT_TRUE(connection->ConnectionString().contains(QStringLiteral("DSN=") + dsn));
        connection->Close();
        EXPECT_EQ(connection->State(), ADODB::adStateClosed);
    }
}

// The semicolon inside the quotes belongs to the value: the property must come out as DSN=x;UID=u,
// without the quotes and not cut off at DSN=x. Reading it must leave the connection closed.
TEST_F(ConnectionTest, UnopenedConnectionReadsExtendedPropertiesFromItsString)
{
    auto connection = std::make_shared<ADODB::Connection>();
    connection->PutConnectionString(
        QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"DSN=x;UID=u\""));
    EXPECT_EQ(ADODB::ValueToText(
                  connection->Properties()->Item(QStringLiteral("Extended Properties"))->Value()),
              QStringLiteral("DSN=x;UID=u"));
    EXPECT_EQ(connection->State(), ADODB::adStateClosed);
    EXPECT_EQ(connection->Version(), QStringLiteral("2.8"));
}

// One connection runs a failing and then a succeeding statement, since what is checked is how the
// second changes the Errors left by the first.
TEST_F(ConnectionTest, ErrorsHoldTheLastOperationOnly)
{
    const ADODB::ConnectionPtr connection = adotest::Open(adotest::Sqlite().ConnectionString());
    ASSERT_TRUE(connection);
    const QString description =
        ErrorOf([&] { connection->Execute(QStringLiteral("SELECT * FROM no_such_table")); });
    EXPECT_TRUE(description.contains(QStringLiteral("no_such_table"))) << description.toStdString();
    // Asserted rather than expected, because Item(0) below needs an entry to return.
    ASSERT_GE(connection->Errors()->Count(), 1);
    const ADODB::ErrorPtr error = connection->Errors()->Item(_variant_t(0L));
    EXPECT_EQ(error->Source(), QStringLiteral("Microsoft OLE DB Provider for ODBC Drivers"));
    // The raised exception and the first Errors entry must tell the same story, so callers may
    // read either one.
    EXPECT_EQ(error->Description(), description);
    EXPECT_FALSE(error->SQLState().isEmpty());

    // A success has no diagnostics of its own, so the count must fall to 0 and not stay at the
    // failed statement's value.
    connection->Execute(QStringLiteral("SELECT 1"));
    EXPECT_EQ(connection->Errors()->Count(), 0);
}

TEST_F(ConnectionTest, FailedOpenRaisesTheDriverManagerDiagnostics)
{
    auto connection = std::make_shared<ADODB::Connection>();
    // Typed, as a string nobody typed is refused before the driver manager
    // sees a data source that is not defined.
    connection->PutStringTypedByUser(true);
    const QString description =
        ErrorOf([&] { connection->Open(QStringLiteral("DSN=NoSuchSourceAnywhere")); });
    // ErrorOf gives "(no description)" for an error without text, so an empty result here means
    // that nothing was raised.
    EXPECT_NE(description, QString());
    EXPECT_EQ(connection->State(), ADODB::adStateClosed);
    ASSERT_GE(connection->Errors()->Count(), 1);
    // IM002 is the ODBC driver manager's SQLSTATE for a data source name that is not found, so it
    // shows that the open got as far as the driver manager.
    EXPECT_EQ(connection->Errors()->Item(_variant_t(0L))->SQLState(), QStringLiteral("IM002"));
}

// The message has to contain the provider's name; the rest of its wording is left free.
TEST_F(ConnectionTest, OtherProvidersAreRefusedByName)
{
    auto connection = std::make_shared<ADODB::Connection>();
    const QString description =
        ErrorOf([&] { connection->Open(QStringLiteral("Provider=SQLOLEDB.1;Data Source=srv")); });
    EXPECT_TRUE(description.contains(QStringLiteral("SQLOLEDB"))) << description.toStdString();
}

TEST_F(ConnectionTest, MisuseRaisesAdoErrors)
{
    auto connection = std::make_shared<ADODB::Connection>();
    // The calls are stored as lambdas that refer to the one closed connection and run later in the
    // loop, each inside its own try block.
    struct Case
    {
        const char* what;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"Execute while closed", [&] { connection->Execute(QStringLiteral("SELECT 1")); }},
        {"BeginTrans while closed", [&] { connection->BeginTrans(); }},
        {"OpenSchema while closed", [&] { connection->OpenSchema(20); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // ErrorOf would give the description alone; this catch needs the code and the source too.
        // ADD_FAILURE records the missing error without throwing, so it does not end up in the
        // catch below.
        try
        {
            c.call();
            ADD_FAILURE() << "no error";
        }
        catch (const _com_error& error)
        {
            EXPECT_EQ(error.WCode(), 0);
            // HRESULT_CODE keeps the low 16 bits. ADO's "object is closed" error is 0x800A0E78,
            // and 0x0E78 is 3704.
            EXPECT_EQ(HRESULT_CODE(error.Error()), 3704);
            EXPECT_EQ(error.Source(), QStringLiteral("ADODB.Connection"));
        }
    }
    // Close differs from the calls in the table: on a connection that was not opened it must
    // return without an error.
    EXPECT_EQ(ErrorOf([&] { connection->Close(); }), QString());
}

TEST_F(ConnectionTest, OpenNeedsAnInitialisedThread)
{
    // The fixture's m_scope initialises the test's own thread, so a new thread is needed to meet
    // the uninitialised case. SetUp has already built the SQLite fixture, so the worker just reads
    // its connection string.
    std::thread worker(
        []
        {
            auto connection = std::make_shared<ADODB::Connection>();
            try
            {
                connection->Open(adotest::Sqlite().ConnectionString());
                ADD_FAILURE() << "opened without InitializeThread";
            }
            catch (const _com_error& error)
            {
                EXPECT_EQ(error.Error(), CO_E_NOTINITIALIZED);
            }
        });
    // Joined before the test returns, so that a failure recorded by the worker counts for this
    // test.
    worker.join();
}

TEST_F(ConnectionTest, PropertiesByName)
{
    const ADODB::ConnectionPtr connection = adotest::Open(adotest::Sqlite().ConnectionString());
    ASSERT_TRUE(connection);
    const ADODB::PropertiesPtr properties = connection->Properties();
    struct Case
    {
        const char* name;
        const char* value; // nullptr: any non-empty text
    };
    // AdoCore is the name that adotest::Sqlite() gives its data source; renaming it there breaks
    // two rows here. Versions and driver names depend on the installation, so those rows ask just
    // for some text.
    const Case cases[] = {
        {"Provider Name", "MSDASQL.DLL"},
        {"Provider Friendly Name", "Microsoft OLE DB Provider for ODBC Drivers"},
        {"Data Source", "AdoCore"},
        {"Data Source Name", "AdoCore"},
        {"DBMS Name", "SQLite"},
        {"DBMS Version", nullptr},
        {"Driver Name", nullptr},
        {"Driver Version", nullptr},
        {"Provider Version", nullptr},
        {"Extended Properties", nullptr},
        {"Connection Status", "1"},
        {"Prompt", "4"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ADODB::PropertyPtr property = properties->Item(QString::fromLatin1(c.name));
        const QString text = ADODB::ValueToText(property->Value());
        if (c.value)
            EXPECT_EQ(text, QString::fromUtf8(c.value));
        else
            EXPECT_FALSE(text.isEmpty());
    }
    EXPECT_NE(ErrorOf([&] { properties->Item(QStringLiteral("No Such Property")); }), QString());
    // Walks the same collection by position: each index below Count must give a property with a
    // name.
    for (LONG i = 0; i < properties->Count(); ++i)
        EXPECT_FALSE(properties->Item(_variant_t(i))->Name().isEmpty());

    const ADODB::PropertyPtr prompt = properties->Item(QStringLiteral("Prompt"));
    // Prompt can be written on an open connection. It starts at 4 (adPromptNever), and
    // adPromptComplete must read back as 2.
    prompt->PutValue(_variant_t(static_cast<LONG>(ADODB::adPromptComplete)));
    EXPECT_EQ(ADODB::ValueToText(prompt->Value()), QStringLiteral("2"));
    // ADO's prompt values run from 1 to 4, so 9 must be refused. DBMS Name describes the connected
    // database, so writing to it must raise an error as well.
    EXPECT_NE(ErrorOf([&] { prompt->PutValue(_variant_t(9L)); }), QString());
    EXPECT_NE(
        ErrorOf([&] { properties->Item(QStringLiteral("DBMS Name"))->PutValue(_variant_t("x")); }),
        QString());
}

} // namespace

// The login time-out bounds the wait for a server slow to log in, and
// "Connect Timeout=0" means no bound at all: a PostgreSQL server that
// answers a little over a second after the client connects is connected
// to, where a time-out of 1 second gives up with the time-out's own text.
TEST_F(ConnectionTest, ConnectTimeoutZeroWaitsForASlowServer)
{
    OV_REQUIRE_PG_CLUSTER();
    const testsupport::PgCluster& cluster = testsupport::PgCluster::Shared();
    const struct
    {
        int seconds;
        QString error; // in the error's text; empty: the connection opens
    } cases[] = {
        {0, QString()},
        {1, QStringLiteral("The login time-out of 1 seconds expired")},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.seconds);
        const QString folder = testsupport::MakeTempFolder(QStringLiteral("pgslow"));
        // The proxy stands between driver and server. The driver gets its folder as Servername
        // together with the cluster's port, as libpq takes a name starting with a slash for the
        // directory of a Unix socket.
        testsupport::HoldingProxy proxy(
            folder, cluster.Port(),
            cluster.ServerSocket(), {}, false);
        ASSERT_TRUE(proxy.Listening());
        // 1500 ms lies beyond the 1 second limit, so that case must time out. With 0 the open must
        // outlast the same delay, which it could not if 0 meant no waiting.
        proxy.AnswerAfter(1500);
        const QString text =
            QStringLiteral("Provider=MSDASQL;Connect Timeout=%1;Extended Properties=\"Driver={"
                           "PostgreSQL Unicode};Servername=%2;Port=%3;Database=%4;Username=%5\"")
                .arg(c.seconds)
                .arg(folder)
                .arg(cluster.Port())
                .arg(cluster.Database(), cluster.User());
        auto connection = std::make_shared<ADODB::Connection>();
        const QString error = ErrorOf([&] { connection->Open(text); });
        if (c.error.isEmpty())
        {
            EXPECT_EQ(error, QString());
            EXPECT_EQ(connection->State(), ADODB::adStateOpen);
        }
        else
        {
            EXPECT_TRUE(error.contains(c.error)) << error.toStdString();
            EXPECT_EQ(connection->State(), ADODB::adStateClosed);
        }
        // Closed while the proxy that carries the session still exists. The connection is also
        // declared after the proxy, so it is destroyed first when a round ends.
        if (connection->State() == ADODB::adStateOpen)
            connection->Close();
    }
}
