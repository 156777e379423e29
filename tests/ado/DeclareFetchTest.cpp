// psqlODBC connections read results through a cursor, a block of rows at a
// time, instead of whole into memory at execute: the keys that ask for it
// (and for psql's rollback rule) reach the driver but never the strings the
// user sees, a key the user set keeps its choice, and statements keep their
// meaning under it (autocommit, transactions, statements that refuse a
// transaction block), as a second connection sees them.
#include "tests/ado/ConnectionTestSupport.h"

#include "platform/ado/ValueText.h"

namespace
{

class DeclareFetchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        OV_REQUIRE_PG_CLUSTER();
        m_connection = adotest::Open(adotest::PgConnectionString());
        m_observer = adotest::Open(adotest::PgConnectionString());
        ASSERT_TRUE(m_connection && m_observer);
        m_connection->Execute(QStringLiteral("DROP TABLE IF EXISTS declare_fetch"));
        m_connection->Execute(QStringLiteral("CREATE TABLE declare_fetch(n int)"));
    }

    QString Observe(const QString& query)
    {
        return ADODB::ValueToText(m_observer->Execute(query)->Collect(_variant_t(0L)));
    }

    QString CountSeenByObserver()
    {
        return Observe(QStringLiteral("SELECT count(*) FROM declare_fetch"));
    }

    // A recordset over 5,000 rows with its first row read.
    ADODB::RecordsetPtr OpenLongResult()
    {
        auto recordset = std::make_shared<ADODB::Recordset>();
        recordset->PutCacheSize(100);
        recordset->Open(QStringLiteral("SELECT g FROM generate_series(1, 5000) g"), m_connection);
        EXPECT_EQ(ADODB::ValueToText(recordset->Fields()->Item(0L)->Value()), QStringLiteral("1"));
        return recordset;
    }

    ADODB::ThreadScope m_scope;
    ADODB::ConnectionPtr m_connection;
    ADODB::ConnectionPtr m_observer;
};

TEST_F(DeclareFetchTest, ResultIsReadThroughACursor)
{
    const ADODB::RecordsetPtr recordset = OpenLongResult();
    // The server's last statement from that connection fetches a block from
    // a cursor: the SELECT was not read whole.
    EXPECT_EQ(Observe(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid <> "
                                     "pg_backend_pid() AND datname = current_database() AND "
                                     "query ILIKE '%fetch % in %'")),
              QStringLiteral("1"));
    long rows = 0;
    for (; !recordset->EndOfFile(); recordset->MoveNext())
        ++rows;
    EXPECT_EQ(rows, 5000);
}

TEST_F(DeclareFetchTest, AddedKeysStayOutOfTheStringsTheUserSees)
{
    const QString shown[] = {
        m_connection->ConnectionString(),
        ADODB::ValueToText(
            m_connection->Properties()->Item(QStringLiteral("Extended Properties"))->Value()),
    };
    for (const QString& text : shown)
    {
        SCOPED_TRACE(text.toStdString());
        EXPECT_FALSE(text.contains(QStringLiteral("UseDeclareFetch"), Qt::CaseInsensitive));
        EXPECT_FALSE(text.contains(QStringLiteral(";Fetch="), Qt::CaseInsensitive));
        EXPECT_FALSE(text.contains(QStringLiteral("Protocol=7.4-0"), Qt::CaseInsensitive));
        EXPECT_TRUE(text.contains(QStringLiteral("DSN=AdoCorePg"), Qt::CaseInsensitive));
    }
}

// A choice the user made (in the string, under either name psqlODBC reads
// a key by, or in the data source) is what the driver hears, and the
// strings the user sees keep it.
TEST_F(DeclareFetchTest, TheUsersOwnKeysKeepTheirChoice)
{
    QString error;
    ASSERT_TRUE(adotest::Sqlite().AddPostgresDsn(
        QStringLiteral("AdoCorePgBuffering"), testsupport::PgCluster::Shared(), error,
        {{QStringLiteral("UseDeclareFetch"), QStringLiteral("0")}}))
        << error.toStdString();
    struct Case
    {
        const char* connect;
        bool cursor;       // the result is read through a cursor, not whole
        const char* shown; // in the strings the user sees
    };
    const Case cases[] = {
        {"DSN=AdoCorePg;UseDeclareFetch=0", false, "UseDeclareFetch=0"},
        {"DSN=AdoCorePg;usedeclarefetch=0", false, "UseDeclareFetch=0"},
        {"DSN=AdoCorePg;B6=0", false, "UseDeclareFetch=0"},
        {"DSN=AdoCorePg;Fetch=50", true, "Fetch=50"},
        {"DSN=AdoCorePg;A7=50", true, "Fetch=50"},
        {"DSN=AdoCorePgBuffering", false, nullptr},
        {"DSN=AdoCorePg", true, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.connect);
        const ADODB::ConnectionPtr connection = adotest::Open(QString::fromUtf8(c.connect));
        ASSERT_TRUE(connection);
        const QString pid =
            ADODB::ValueToText(connection->Execute(QStringLiteral("SELECT pg_backend_pid()"))
                                   ->Collect(_variant_t(0L)));
        auto recordset = std::make_shared<ADODB::Recordset>();
        recordset->Open(QStringLiteral("SELECT g FROM generate_series(1, 5000) g"), connection);
        // The server's last statement of the connection: the query itself,
        // and with a cursor a fetch from it.
        const QString lastQuery = QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE "
                                                 "pid = %1 AND query ILIKE '%2'");
        EXPECT_EQ(Observe(lastQuery.arg(pid, QStringLiteral("%fetch % in %"))),
                  c.cursor ? QStringLiteral("1") : QStringLiteral("0"));
        if (!c.cursor)
        {
            EXPECT_EQ(Observe(lastQuery.arg(pid, QStringLiteral("%select g from%"))),
                      QStringLiteral("1"));
        }
        long rows = 0;
        for (; !recordset->EndOfFile(); recordset->MoveNext())
            ++rows;
        EXPECT_EQ(rows, 5000);
        const QString shown = connection->ConnectionString();
        if (c.shown)
        {
            EXPECT_TRUE(shown.contains(QString::fromUtf8(c.shown), Qt::CaseInsensitive))
                << shown.toStdString();
        }
        else
        {
            EXPECT_FALSE(shown.contains(QStringLiteral("UseDeclareFetch=1"), Qt::CaseInsensitive))
                << shown.toStdString();
        }
    }
}

// The rollback rule the layer asks for (none, as in psql) gives way to the
// user's: with statement rollback (7.4-2) the driver wraps each statement
// of a block in a savepoint, and a block goes on after an error.
TEST_F(DeclareFetchTest, TheUsersOwnRollbackRuleKeepsItsChoice)
{
    struct Case
    {
        const char* connect;
        bool blockGoesOn;
    };
    const Case cases[] = {{"DSN=AdoCorePg", false},
                          {"DSN=AdoCorePg;Protocol=7.4-2", true},
                          {"DSN=AdoCorePg;A1=7.4-2", true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.connect);
        const ADODB::ConnectionPtr connection = adotest::Open(QString::fromUtf8(c.connect));
        ASSERT_TRUE(connection);
        m_connection->Execute(QStringLiteral("TRUNCATE declare_fetch"));
        connection->Execute(QStringLiteral("BEGIN"));
        EXPECT_NE(adotest::ErrorOf([&] { connection->Execute(QStringLiteral("SELECT 1/0")); }),
                  QString());
        EXPECT_EQ(
            adotest::ErrorOf(
                [&]
                { connection->Execute(QStringLiteral("INSERT INTO declare_fetch VALUES (1)")); })
                .isEmpty(),
            c.blockGoesOn);
        connection->Execute(QStringLiteral("COMMIT"));
        EXPECT_EQ(CountSeenByObserver(), c.blockGoesOn ? QStringLiteral("1") : QStringLiteral("0"));
        if (c.blockGoesOn)
        {
            EXPECT_TRUE(connection->ConnectionString().contains(QStringLiteral("7.4-2")))
                << connection->ConnectionString().toStdString();
        }
    }
}

// Under autocommit, what runs after a read (while its recordset is open, or
// after it closed) is committed at once, and statements that cannot run
// inside a transaction block still run.
TEST_F(DeclareFetchTest, AutocommitStatementsAfterAReadTakeEffectAtOnce)
{
    for (const bool keepOpen : {false, true})
    {
        SCOPED_TRACE(keepOpen);
        const ADODB::RecordsetPtr recordset = OpenLongResult();
        if (!keepOpen)
            recordset->Close();
        m_connection->Execute(QStringLiteral("INSERT INTO declare_fetch VALUES (1)"));
        EXPECT_EQ(CountSeenByObserver(), keepOpen ? QStringLiteral("2") : QStringLiteral("1"));
        EXPECT_EQ(adotest::ErrorOf(
                      [&] { m_connection->Execute(QStringLiteral("VACUUM declare_fetch")); }),
                  QString());
        EXPECT_EQ(adotest::ErrorOf(
                      [&]
                      {
                          m_connection->Execute(QStringLiteral("CREATE DATABASE declare_fetch_db"));
                          m_connection->Execute(QStringLiteral("DROP DATABASE declare_fetch_db"));
                      }),
                  QString());
        if (keepOpen)
        {
            long rows = 1;
            for (recordset->MoveNext(); !recordset->EndOfFile(); recordset->MoveNext())
                ++rows;
            EXPECT_EQ(rows, 5000);
        }
    }
}

// A row that fails past the first block fails the read there, and the
// connection goes on under autocommit as before.
TEST_F(DeclareFetchTest, ErrorPastTheFirstBlockLeavesTheConnectionUsable)
{
    auto recordset = std::make_shared<ADODB::Recordset>();
    recordset->PutCacheSize(100);
    long rows = 0;
    const QString error = adotest::ErrorOf(
        [&]
        {
            recordset->Open(QStringLiteral("SELECT 1 / (3000 - g) FROM generate_series(1, 5000) g"),
                            m_connection);
            for (; !recordset->EndOfFile(); recordset->MoveNext())
                ++rows;
        });
    EXPECT_TRUE(error.contains(QStringLiteral("division by zero"))) << error.toStdString();
    EXPECT_GE(rows, 1000);
    EXPECT_LT(rows, 3000);
    EXPECT_EQ(adotest::ErrorOf([&] { recordset->Close(); }), QString());
    m_connection->Execute(QStringLiteral("INSERT INTO declare_fetch VALUES (1)"));
    EXPECT_EQ(CountSeenByObserver(), QStringLiteral("1"));
    EXPECT_EQ(
        adotest::ErrorOf([&] { m_connection->Execute(QStringLiteral("VACUUM declare_fetch")); }),
        QString());
}

// Inside a transaction a read changes nothing of it: rollback discards and
// commit keeps what was written around the read.
TEST_F(DeclareFetchTest, ReadInsideATransactionLeavesItsEndToTheUser)
{
    for (const bool commit : {false, true})
    {
        SCOPED_TRACE(commit);
        m_connection->BeginTrans();
        m_connection->Execute(QStringLiteral("INSERT INTO declare_fetch VALUES (1)"));
        const ADODB::RecordsetPtr recordset = OpenLongResult();
        recordset->Close();
        m_connection->Execute(QStringLiteral("INSERT INTO declare_fetch VALUES (2)"));
        EXPECT_EQ(CountSeenByObserver(), QStringLiteral("0"));
        if (commit)
            m_connection->CommitTrans();
        else
            m_connection->RollbackTrans();
        EXPECT_EQ(CountSeenByObserver(), commit ? QStringLiteral("2") : QStringLiteral("0"));
    }
    EXPECT_EQ(
        adotest::ErrorOf([&] { m_connection->Execute(QStringLiteral("VACUUM declare_fetch")); }),
        QString());
}

} // namespace
