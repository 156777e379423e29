// A main frame with query windows connected to the SQLite data source of the
// ODBC fixture or to the throwaway PostgreSQL server, and a second, plain
// connection that looks at the same database from outside, so a test sees
// what the window's transaction made visible to others. Test main thread
// only.
#pragma once

#include "platform/ado/Ado.h"
#include "platform/ado/ValueText.h"
#include "tests/querywindow/ConnectTestSupport.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/PgCluster.h"
#include "tests/support/QueryWindowHost.h"

namespace transtest
{

// The ADO string of a DSN-less login to the test server's database.
inline QString PgDsnLess()
{
    return QStringLiteral("Provider=MSDASQL;Extended Properties=\"") +
           testsupport::PgCluster::Shared().ConnectionString() + u'"';
}

// Runs statements in order on a plain connection of their own.
inline void Exec(const QString& connectionString, const QStringList& statements)
{
    auto connection = std::make_shared<ADODB::Connection>();
    connection->Open(connectionString);
    for (const QString& sql : statements)
        connection->Execute(sql);
    connection->Close();
}

// Work that PostgreSQL refuses only at COMMIT: a row whose deferred foreign
// key has no parent.
inline const QStringList kDeferredKeyTables = {
    QStringLiteral("DROP TABLE IF EXISTS child"), QStringLiteral("DROP TABLE IF EXISTS parent"),
    QStringLiteral("CREATE TABLE parent(id int PRIMARY KEY)"),
    QStringLiteral("CREATE TABLE child(p int REFERENCES parent(id) DEFERRABLE INITIALLY "
                   "DEFERRED)")};
inline const QString kOrphanRow = QStringLiteral("INSERT INTO child VALUES (42)");

class QueryWindowFixture : public testsupport::QueryWindowHost
{
protected:
    QueryWindowFixture() : QueryWindowHost({QSize(1000, 700), true}) {}

    void SetUp() override
    {
        ASSERT_TRUE(odbc.IsReady()) << odbc.ErrorText().toStdString();
        QueryWindowHost::SetUp();
    }

    void TearDown() override
    {
        QueryWindowHost::TearDown();
        // The profile lives as long as the test process; later tests expect
        // the default mode.
        WriteProfileInt("Options\\New Connections\\Transactions", "Auto Commit", 1);
    }

    // A window connected with the given autocommit mode, or null.
    CChildFrame* OpenWindow(const QString& connectionString, bool autoCommit)
    {
        WriteProfileInt("Options\\New Connections\\Transactions", "Auto Commit",
                        autoCommit ? 1 : 0);
        return OpenWindowConnectingTo(connectionString);
    }

    // Runs sql on the window's connection as the user's work, which the
    // execution entry marks as pending while autocommit is off.
    static void RunWork(CChildFrame* window, const QString& sql)
    {
        WindowStateOf(*window).m_pConnection->Execute(sql);
        if (!WindowStateOf(*window).m_bAutoCommit)
            WindowStateOf(*window).m_bTransactionPending = 1;
    }

    // The first value of sql as seen by a plain connection of its own.
    static QString Observe(const QString& connectionString, const QString& sql)
    {
        try
        {
            auto observer = std::make_shared<ADODB::Connection>();
            observer->Open(connectionString);
            const QString text =
                ADODB::ValueToText(observer->Execute(sql)->Collect(_variant_t(0L)));
            observer->Close();
            return text;
        }
        catch (const _com_error& e)
        {
            return QStringLiteral("error: ") + e.Description();
        }
    }

    testsupport::ConnectOdbcFixture odbc{QStringLiteral("OvTrans"), {}};
    ADODB::ThreadScope scope;
};

} // namespace transtest
