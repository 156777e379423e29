// A shown main frame that hosts query windows, set up the way the window
// tests need it: the application object with the query document template,
// the program's registry key and profile, windows opened disconnected or
// connected to a data source, and runs of the editor's SQL that a test waits
// for. Header only, for the test programs that link the application. Test
// main thread only; the fixture owns the main frame and deletes it, with
// every query window in it, when the test ends.
#pragma once

#include "app/MainApp.h"
#include "app/MainFrame.h"
#include "app/Resource.h"
#include "editor/QryView.h"
#include "platform/registry/Profile.h"
#include "platform/ui/DocTemplate.h"
#include "querywindow/ChildFrame.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QSize>

#include <optional>

namespace testsupport
{

// Lets posted events and deferred deletes run for a few rounds, so what the
// last step made, showed or closed has settled.
inline void SettleEvents()
{
    for (int i = 0; i < 5; ++i)
    {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The window's messages, read under its lock.
inline QString WindowMessages(CChildFrame* window)
{
    CWindowLock lock(*window);
    return WindowStateOf(*window).m_strMessages;
}

// How a test wants its main frame.
struct HostOptions
{
    QSize frameSize{1200, 800};
    // Drops the options an earlier test of the process left in the profile.
    bool clearOptions = false;
};

class QueryWindowHost : public ::testing::Test
{
protected:
    explicit QueryWindowHost(HostOptions options = {}) : m_options(options) {}

    void SetUp() override
    {
        SetRegistryKey("Velkora");
        SetProfileName(QString::fromLatin1(kProductTitle));
        if (m_options.clearOptions)
            WriteProfileString("Options", std::optional<QString>(), std::optional<QString>());
        app.m_pDocTemplate = CreateQueryDocTemplate();
        frame = new CMainFrame();
        ASSERT_TRUE(frame->LoadFrame(res::IDR_MAINFRAME));
        app.m_pMainWnd = frame;
        frame->resize(m_options.frameSize);
        frame->show();
        SettleEvents();
    }

    void TearDown() override
    {
        delete frame;
        frame = nullptr;
        SettleEvents();
    }

    // A new query window without a connection.
    CChildFrame* OpenDisconnectedWindow()
    {
        CChildFrame* window = frame->CreateQueryWindow(QString(), QString(), QString(), TRUE);
        SettleEvents();
        return window;
    }

    // A window made disconnected and then connected to connectionString
    // without any dialog; null when either step fails. Unless markConnected
    // is false, the window no longer counts as disconnected, so a run uses
    // the connection as it is instead of connecting again.
    CChildFrame* OpenConnectedWindow(const QString& connectionString, bool markConnected = true)
    {
        CChildFrame* window = OpenDisconnectedWindow();
        if (!window)
            return nullptr;
        ScopedModalScript noDialog({});
        if (!window->Connect(connectionString, std::nullopt, FALSE, FALSE, FALSE))
            return nullptr;
        if (markConnected)
            WindowStateOf(*window).m_bDisconnected = 0;
        SettleEvents();
        return window;
    }

    // A window that connects to connectionString while it is made, as a new
    // query window with a given connection does; no dialog may come up.
    CChildFrame* OpenWindowConnectingTo(const QString& connectionString)
    {
        ScopedModalScript noDialog({});
        CChildFrame* window = frame->CreateQueryWindow(connectionString);
        SettleEvents();
        return window;
    }

    // Lets events run until the window's run ends or timeoutMs passes, then
    // settles; false when the run still goes on.
    static bool WaitForEnd(CChildFrame* window, int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (WindowStateOf(*window).m_bRunning && timer.elapsed() < timeoutMs)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        SettleEvents();
        return !WindowStateOf(*window).m_bRunning;
    }

    // Starts sql as the editor's whole text, put there as the program puts
    // a text (a long line shown cut); the run goes on.
    static void StartRun(CChildFrame* window, const QString& sql)
    {
        WindowStateOf(*window).m_pQryView->SetTextFromProgram(sql, false);
        window->OnExecuteQuery();
    }

    // Runs sql as the editor's whole text; false when the run did not end
    // within the time.
    static bool Run(CChildFrame* window, const QString& sql, int timeoutMs = 30000)
    {
        StartRun(window, sql);
        return WaitForEnd(window, timeoutMs);
    }

    CMainApp app;
    CMainFrame* frame = nullptr;

private:
    HostOptions m_options;
};

} // namespace testsupport
