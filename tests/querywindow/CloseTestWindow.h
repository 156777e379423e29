// A main frame with query windows for the close and reconnect tests: windows
// connected to the SQLite data source of an ODBC fixture or to the test
// PostgreSQL server, and runs of the editor's SQL on them. Test main thread
// only.
#pragma once

#include "tests/querywindow/CloseTestSupport.h"
#include "tests/querywindow/ConnectTestSupport.h"
#include "tests/support/QueryWindowHost.h"

#include <functional>

namespace closetest
{
// Lets events run until done answers true or timeoutMs passes; answers done.
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

class WindowTest : public testsupport::QueryWindowHost
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(odbc.IsReady()) << odbc.ErrorText().toStdString();
        QueryWindowHost::SetUp();
    }

    // Waits until the test server runs sql as an active statement of another
    // session; psqlODBC may send it inside a cursor's declaration.
    static bool WaitForActiveStatement(const QString& sql)
    {
        return WaitUntil(
            [&sql]
            {
                return testsupport::PgScalar(
                           QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE "
                                          "strpos(query, '%1') > 0 "
                                          "AND state = 'active' AND pid <> pg_backend_pid()")
                               .arg(sql)) == QStringLiteral("1");
            },
            5000);
    }

    static bool Listed(CMainFrame* frame, CChildFrame* window)
    {
        for (CChildFrame* listed : frame->m_queryWindows)
            if (listed == window)
                return true;
        return false;
    }

    testsupport::ConnectOdbcFixture odbc{QStringLiteral("OvClose"),
                                         {QStringLiteral("DROP TABLE IF EXISTS t"),
                                          QStringLiteral("CREATE TABLE t (id INTEGER)"),
                                          QStringLiteral("INSERT INTO t VALUES (1), (2)")}};
};
} // namespace closetest
