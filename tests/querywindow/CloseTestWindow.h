// A main frame with query windows for the close and reconnect tests: windows
// connected to the SQLite data source of an ODBC fixture or to the test
// PostgreSQL server, and runs of the editor's SQL on them. Test main thread
// only.
#pragma once

#include "app/MainApp.h"
#include "app/MainFrame.h"
#include "app/Resource.h"
#include "editor/QryView.h"
#include "platform/registry/Profile.h"
#include "platform/ui/DocTemplate.h"
#include "querywindow/ChildFrame.h"
#include "tests/querywindow/CloseTestSupport.h"
#include "tests/querywindow/ConnectTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>

#include <functional>

namespace closetest
{
inline void Settle()
{
    for (int i = 0; i < 5; ++i)
    {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Lets events run until done answers true or timeoutMs passes; answers done.
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

class WindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(odbc.IsReady()) << odbc.ErrorText().toStdString();
        SetRegistryKey("Velkora");
        SetProfileName(QString::fromLatin1(kProductTitle));
        app.m_pDocTemplate = CreateQueryDocTemplate();
        frame = new CMainFrame();
        ASSERT_TRUE(frame->LoadFrame(res::IDR_MAINFRAME));
        app.m_pMainWnd = frame;
        frame->resize(1200, 800);
        frame->show();
        Settle();
    }

    void TearDown() override
    {
        delete frame;
        Settle();
    }

    CChildFrame* OpenWindow(const QString& connectionString)
    {
        testsupport::ScopedModalScript noDialog({});
        CChildFrame* window = frame->CreateQueryWindow(connectionString);
        Settle();
        return window;
    }

    // Starts sql as the editor's whole text; the run goes on.
    static void Start(CChildFrame* window, const QString& sql)
    {
        window->m_pQryView->setPlainText(sql);
        window->OnExecuteQuery();
    }

    // Runs sql to its end; false when it did not end within the time.
    static bool Run(CChildFrame* window, const QString& sql, int timeoutMs = 30000)
    {
        Start(window, sql);
        const bool ended = WaitUntil([window] { return !window->m_bRunning; }, timeoutMs);
        Settle();
        return ended;
    }

    // Waits until the test server runs sql as an active statement.
    static bool WaitForActiveStatement(const QString& sql)
    {
        return WaitUntil(
            [&sql]
            {
                return testsupport::PgScalar(
                           QStringLiteral(
                               "SELECT count(*) FROM pg_stat_activity WHERE query = '%1' "
                               "AND state = 'active'")
                               .arg(sql)) == QStringLiteral("1");
            },
            5000);
    }

    static QString Messages(CChildFrame* window)
    {
        CSafeLock lock(window->m_lock);
        return window->m_strMessages;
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
    CMainApp app;
    CMainFrame* frame = nullptr;
};
} // namespace closetest
