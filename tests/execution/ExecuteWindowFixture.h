// A shown main frame with query windows connected to the SQLite data source
// of the ODBC fixture or to the throwaway PostgreSQL server, and the helpers
// to run SQL in a window and wait for the run's end. Test main thread only.
#pragma once

#include "app/MainApp.h"
#include "app/MainFrame.h"
#include "editor/QryView.h"
#include "platform/registry/Profile.h"
#include "platform/ui/DocTemplate.h"
#include "querywindow/ChildFrame.h"
#include "tests/support/ExecuteTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>

namespace testsupport
{

inline void SettleEvents()
{
    for (int i = 0; i < 5; ++i)
    {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

inline QString WindowMessages(CChildFrame* window)
{
    CSafeLock lock(window->m_lock);
    return window->m_strMessages;
}

// Rows of a recursive count from 1 to n, as SQLite runs it.
inline QString CountTo(int n)
{
    return QStringLiteral("WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c "
                          "WHERE n < %1) SELECT n FROM c")
        .arg(n);
}

class ExecuteWindowTest : public ::testing::Test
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
        SettleEvents();
    }

    void TearDown() override
    {
        delete frame;
        SettleEvents();
    }

    CChildFrame* OpenWindow(const QString& connectionString)
    {
        CChildFrame* window = frame->CreateQueryWindow(QString(), QString(), QString(), TRUE);
        SettleEvents();
        if (!window)
            return nullptr;
        testsupport::ScopedModalScript noDialog({});
        if (!window->Connect(connectionString, std::nullopt, FALSE, FALSE, FALSE))
            return nullptr;
        // Made as a disconnected window, it is connected now.
        window->m_bDisconnected = 0;
        SettleEvents();
        return window;
    }

    // Runs sql as the editor's whole text; false when the run did not end
    // within the time.
    static bool Run(CChildFrame* window, const QString& sql, int timeoutMs = 30000)
    {
        window->m_pQryView->setPlainText(sql);
        window->OnExecuteQuery();
        return WaitForEnd(window, timeoutMs);
    }

    static bool WaitForEnd(CChildFrame* window, int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (window->m_bRunning && timer.elapsed() < timeoutMs)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        SettleEvents();
        return !window->m_bRunning;
    }

    testsupport::ExecuteOdbcFixture odbc{
        QStringLiteral("OvExecute"),
        {QStringLiteral("DROP TABLE IF EXISTS t"),
         QStringLiteral("CREATE TABLE t (id INTEGER, name TEXT)"),
         QStringLiteral("INSERT INTO t VALUES (1, 'one'), (2, NULL), (3, 'three')"),
         QStringLiteral("DROP TABLE IF EXISTS b"), QStringLiteral("CREATE TABLE b (data BLOB)"),
         QStringLiteral("INSERT INTO b VALUES (x'414243'), (x'410042'), (NULL)")}};
    CMainApp app;
    CMainFrame* frame = nullptr;
};

} // namespace testsupport
