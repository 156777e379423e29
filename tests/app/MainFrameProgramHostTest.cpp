// The main frame as the program host of its query windows: each verb and
// fact a window reaches through the host arrives at, or comes from, the
// frame's or the application's own state, and the window made by the query
// document template is handed the main frame as its host.
#include "app/MainApp.h"
#include "app/MainFrame.h"
#include "platform/registry/Profile.h"
#include "platform/ui/DocTemplate.h"
#include "querywindow/ChildFrame.h"
#include "querywindow/ProgramHost.h"
#include "tests/support/ChildFrameStateAccess.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
// Gives each test a fresh application object and a loaded main frame. The tests write the members
// of these two directly and look at them through the CProgramHost interface, or the other way
// round.
class MainFrameProgramHostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The key and the profile name are set before the frame is made, so any profile access
        // while it is built or loaded already has its place.
        SetRegistryKey("Velkora");
        SetProfileName(QString::fromLatin1(kProductTitle));
        frame = new CMainFrame();
        // A failure here ends SetUp and skips the test body, but TearDown still runs and deletes
        // the frame.
        ASSERT_TRUE(frame->LoadFrame(res::IDR_MAINFRAME));
        app.m_pMainWnd = frame;
    }

    void TearDown() override
    {
        // The frame has to go here, while the application object still exists: app is a member of
        // the fixture and is destroyed only after TearDown.
        delete frame;
        frame = nullptr;
    }

    // Narrows the frame to the interface that a query window holds, so a call made through it
    // reaches the frame's overrides just as a window's call would.
    CProgramHost& Host() { return *frame; }

    CMainApp app;
    CMainFrame* frame = nullptr;
};
} // namespace

TEST_F(MainFrameProgramHostTest, FactsComeFromTheFrameAndTheApplication)
{
    // Each row writes one member and reads the matching fact. Members that are not plain flags map
    // the bool to two values: the driver name becomes "SQLite3" or a null string, and the
    // connection count becomes 3 or 0. The count is compared with 3, so a host that only told zero
    // from non-zero would fail.
    struct Case
    {
        const char* name;
        std::function<void(CMainApp&, CMainFrame&, bool)> set; // the fact's own member
        std::function<bool(CProgramHost&)> read;               // as a window reads it
    } cases[] = {
        {"string as typed",
         [](CMainApp& a, CMainFrame&, bool b) { a.m_bConnectionStringAsTyped = b; },
         [](CProgramHost& h) { return h.GetPendingConnection().bStringAsTyped; }},
        {"use active connection",
         [](CMainApp&, CMainFrame& f, bool b) { f.m_bUseActiveConnection = b; },
         [](CProgramHost& h) { return h.GetPendingConnection().bUseActiveConnection; }},
        {"opening a data link file",
         [](CMainApp&, CMainFrame& f, bool b) { f.m_bOpeningDataLinkFile = b; },
         [](CProgramHost& h) { return h.GetPendingConnection().bOpeningDataLinkFile; }},
        {"driver named",
         [](CMainApp&, CMainFrame& f, bool b)
         { f.m_strPendingDriverName = b ? QStringLiteral("SQLite3") : QString(); },
         [](CProgramHost& h) { return h.GetPendingConnection().bDriverNamed; }},
        {"batch log open", [](CMainApp& a, CMainFrame&, bool b) { a.m_bBatchLogOpen = b ? 1 : 0; },
         [](CProgramHost& h) { return h.IsBatchLogOpen(); }},
        {"ODBC provider", [](CMainApp& a, CMainFrame&, bool b) { a.m_bOdbcProviderAvailable = b; },
         [](CProgramHost& h) { return h.IsOdbcProviderAvailable(); }},
        {"info messages shown",
         [](CMainApp&, CMainFrame& f, bool b) { f.m_bDisplayInfoMessages = b ? 1 : 0; },
         [](CProgramHost& h) { return h.DisplaysInfoMessages(); }},
        {"disconnect prompt shown",
         [](CMainApp&, CMainFrame& f, bool b) { f.m_bDisplayDisconnectPrompt = b ? 1 : 0; },
         [](CProgramHost& h) { return h.DisplaysDisconnectPrompt(); }},
        {"activation settled",
         [](CMainApp&, CMainFrame& f, bool b) { f.m_bActivationSettled = b ? 1 : 0; },
         [](CProgramHost& h) { return h.IsActivationSettled(); }},
        {"open connections",
         [](CMainApp& a, CMainFrame&, bool b) { a.m_nOpenConnections = b ? 3 : 0; },
         [](CProgramHost& h) { return h.GetOpenConnectionCount() == 3; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both values are needed: a reader stuck at one answer passes one turn and fails the
        // other, and going from true to false shows that a fact is not latched.
        for (const bool value : {true, false})
        {
            c.set(app, *frame, value);
            EXPECT_EQ(c.read(Host()), value);
        }
    }
}

TEST_F(MainFrameProgramHostTest, VerbsChangeTheFrameAndTheApplication)
{
    // The flag starts at the opposite of the expected result, so a verb that does nothing is
    // noticed.
    app.m_bConnectionStringAsTyped = true;
    Host().ClearConnectionStringAsTyped();
    EXPECT_FALSE(app.m_bConnectionStringAsTyped);

    app.m_bSuppressSaving = false;
    Host().SuppressSaving();
    EXPECT_TRUE(app.m_bSuppressSaving);
    // IsSavingAllowed has to follow the flag, since callers ask it rather than read the member.
    EXPECT_FALSE(app.IsSavingAllowed());

    for (const bool retried : {true, false})
    {
        Host().SetConnectRetried(retried);
        EXPECT_EQ(app.m_bConnectRetried, retried);
    }

    frame->m_bDisplayDisconnectPrompt = 1;
    Host().SetDisplayDisconnectPrompt(false);
    EXPECT_EQ(frame->m_bDisplayDisconnectPrompt, 0);

    // The frame keeps this flag as a number, so the bool is compared as 1 or 0.
    for (const bool settled : {false, true})
    {
        Host().SetActivationSettled(settled);
        EXPECT_EQ(frame->m_bActivationSettled, settled ? 1 : 0);
    }

    Host().SetAdoVersion(QStringLiteral("6.1"));
    EXPECT_EQ(app.m_strAdoVersion, QStringLiteral("6.1"));
    // The version is read back through the host as well, which ties the getter to the same
    // application member as the setter.
    EXPECT_EQ(Host().GetAdoVersion(), QStringLiteral("6.1"));

    Host().SetQueryWindowCreateError(QStringLiteral("Out of critical sections"));
    EXPECT_EQ(frame->m_strFrameCreateError, QStringLiteral("Out of critical sections"));
}

TEST_F(MainFrameProgramHostTest, GridFontIsTheStoredOneOrTheUserInterfaceFont)
{
    // The grid font and the user interface font get different faces and sizes, so a field filled
    // from the wrong font shows up.
    frame->m_nGridFontSize = 95000;
    frame->m_bGridFontBold = 1;
    frame->m_strGridFontFace = QStringLiteral("DejaVu Sans Mono");
    frame->m_lfGrid.lfItalic = 1;
    frame->m_lfGrid.lfWeight = 700;
    frame->m_strUIFontFace = QStringLiteral("Cantarell");
    frame->m_dUIFontSize = 110000;
    // One call returns both fonts, even though a grid size is stored; choosing between them is
    // left to the reader of the facts.
    const GridFontFacts font = Host().GetGridFont();
    EXPECT_EQ(font.nStoredSize, 95000);
    EXPECT_TRUE(font.bBold);
    EXPECT_EQ(font.strFace, QStringLiteral("DejaVu Sans Mono"));
    EXPECT_EQ(font.lf.lfItalic, 1);
    EXPECT_EQ(font.lf.lfWeight, 700);
    EXPECT_EQ(font.strUIFace, QStringLiteral("Cantarell"));
    EXPECT_EQ(font.dUISize, 110000);
}

TEST_F(MainFrameProgramHostTest, WindowsOfTheQueryTemplateHaveTheMainFrameAsHost)
{
    // The template is put on the application before the frame is asked for a window; SetUp does
    // not provide one.
    app.m_pDocTemplate = CreateQueryDocTemplate();
    CChildFrame* window = frame->CreateQueryWindow(QString(), QString(), QString(), TRUE);
    ASSERT_NE(window, nullptr);
    // The cast yields the address of the frame's CProgramHost part, which need not equal the
    // address of the frame itself.
    EXPECT_EQ(WindowStateOf(*window).m_pProgramHost, static_cast<CProgramHost*>(frame));
    EXPECT_EQ(Host().GetQueryWindows(), std::vector<CChildFrame*>{window});

    // A destroyed window leaves the list and no longer reaches the program.
    frame->m_pLastActiveBeyondNinth = window;
    // The object must outlive this call, because the next check still reads its state; no events
    // are pumped in between.
    window->DestroyWindow();
    EXPECT_EQ(WindowStateOf(*window).m_pProgramHost, nullptr);
    EXPECT_TRUE(Host().GetQueryWindows().empty());
    // The frame was made to remember this window just before, and must forget it on destruction or
    // keep a dangling pointer.
    EXPECT_EQ(frame->m_pLastActiveBeyondNinth, nullptr);
}
