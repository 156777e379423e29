/*
 * Checks the main frame without any query window: its stored placement, status bar, menu commands,
 * closing and user interface font. Placement travels as text in the Settings section:
 * RestoreWindowPlacement turns it into geometry, and WriteWindowPlacement puts the current state
 * back for ReadWindowPlacement to parse. The fixture empties that section before each test, and
 * MakeFrame registers the frame with the application so that TearDown can find and delete it.
 * Showing, maximising, minimising and closing take effect through events, so the tests pump the
 * event loop until the state they need is reached.
 */
#include "app/MainApp.h"
#include "app/MainFrame.h"
#include "platform/registry/Profile.h"
#include "tests/support/EventWait.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenuBar>
#include <QScreen>

namespace
{
class MainFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetRegistryKey("Velkora");
        SetProfileName(QString::fromLatin1(kProductTitle));
        // Passing neither an entry nor a value clears the whole Settings section. Tests that
        // expect no WindowPos, or a newly written one, depend on this.
        WriteProfileString("Settings", std::optional<QString>(), std::optional<QString>());
    }

    // Deleting null does nothing, so a test may delete its frame itself as long as it also resets
    // m_pMainWnd.
    void TearDown() override { delete dynamic_cast<CMainFrame*>(app.m_pMainWnd); }

    // A frame made as start-up makes it.
    CMainFrame* MakeFrame()
    {
        auto* frame = new CMainFrame();
        // This is EXPECT and not ASSERT because the ASSERT macros return without a value, which a
        // function with a result cannot do.
        EXPECT_TRUE(frame->LoadFrame(res::IDR_MAINFRAME));
        app.m_pMainWnd = frame;
        return frame;
    }

    CMainApp app;
};
} // namespace

TEST(WindowPlacementText, HoldsExactlyTenNumbers)
{
    // The rejected rows have nine numbers, eleven numbers, a letter in the last place, and no text
    // at all.
    struct Case
    {
        const char* text;
        bool ok;
    } cases[] = {
        {"0,1,-1,-1,-1,-1,10,20,810,620", true},
        {"2,3,-1,-1,-8,-8,0,0,100,100", true},
        {"0,1,-1,-1,-1,-1,10,20,810", false},
        {"0,1,-1,-1,-1,-1,10,20,810,620,5", false},
        {"0,1,-1,-1,-1,-1,10,20,810,x", false},
        {"", false},
    };
    for (const Case& c : cases)
    {
        WINDOWPLACEMENT p;
        EXPECT_EQ(ParseWindowPlacement(c.text, p) != FALSE, c.ok) << c.text;
        // After a failed parse the placement may hold nothing usable, so it is formatted only on
        // success. Formatting must then give back the very same text, negative numbers included.
        if (c.ok)
        {
            EXPECT_EQ(FormatWindowPlacement(p), c.text);
        }
    }
}

// A settings file may hold any numbers: a placement that is malformed,
// empty, off the screen, or wider than a window can be (its edges more than
// 2,147,483,647 pixels apart, or its right edge at the lowest number, whose
// last pixel lies below it) restores nothing.
TEST_F(MainFrameTest, UnusablePlacementGivesThreeQuartersOfTheScreenCentred)
{
    // In order: nine numbers only; left and right both 10, so no width; a place far off the
    // screen; a right edge whose last pixel would underflow; and a width, then a height, of
    // 2147483647 + 2147483648 = 4294967295, which no int can hold.
    const char* placements[] = {
        "0,1,-1,-1,-1,-1,10,20,810",
        "0,1,-1,-1,-1,-1,10,20,10,620",
        "0,1,-1,-1,-1,-1,90000,90000,90800,90600",
        "0,1,-1,-1,-1,-1,0,0,-2147483648,600",
        "0,1,-1,-1,-1,-1,-2147483648,0,2147483647,600",
        "0,1,-1,-1,-1,-1,0,-2147483648,800,2147483647",
    };
    for (const char* placement : placements)
    {
        SCOPED_TRACE(placement);
        WriteProfileString("Settings", QStringLiteral("WindowPos"), QString::fromLatin1(placement));
        CMainFrame* frame = MakeFrame();
        frame->RestoreWindowPlacement(SW_SHOWNORMAL);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        EXPECT_EQ(frame->width(), screen.width() * 3 / 4);
        EXPECT_EQ(frame->height(), screen.height() * 3 / 4);
        // Halving odd sizes rounds, so the centres may differ by up to two pixels.
        EXPECT_NEAR(frame->geometry().center().x(), screen.center().x(), 2);
        EXPECT_NEAR(frame->geometry().center().y(), screen.center().y(), 2);
        delete frame;
        // Without this reset TearDown would delete the last frame a second time.
        app.m_pMainWnd = nullptr;
    }
}

TEST_F(MainFrameTest, PlacementRoundTripsAndMaximisedIsRemembered)
{
    WriteProfileString("Settings", QStringLiteral("WindowPos"),
                       QStringLiteral("0,1,-1,-1,-1,-1,40,50,640,450"));
    CMainFrame* frame = MakeFrame();
    frame->RestoreWindowPlacement(SW_SHOWNORMAL);
    // The stored numbers are edges and QRect takes a size: 640 - 40 = 600 wide and 450 - 50 = 400
    // high.
    const QRect restored(40, 50, 600, 400);
    testsupport::PumpUntil([&] { return frame->isVisible() && frame->geometry() == restored; },
                           10000);
    EXPECT_EQ(frame->geometry(), restored);

    frame->showMaximized();
    ASSERT_TRUE(testsupport::PumpUntil([&] { return frame->isMaximized(); }));
    frame->WriteWindowPlacement();
    WINDOWPLACEMENT stored;
    ASSERT_TRUE(frame->ReadWindowPlacement(&stored));
    // A maximised frame is recorded both in the show command and in the flag.
    EXPECT_EQ(stored.flags, WPF_RESTORETOMAXIMIZED);
    EXPECT_EQ(stored.showCmd, SW_SHOWMAXIMIZED);
}

TEST_F(MainFrameTest, MinimisedFrameWritesNoPlacement)
{
    CMainFrame* frame = MakeFrame();
    frame->showMinimized();
    ASSERT_TRUE(testsupport::PumpUntil([&] { return frame->isMinimized(); }));
    frame->WriteWindowPlacement();
    EXPECT_TRUE(GetProfileString("Settings", "WindowPos", QString()).isEmpty());
}

TEST_F(MainFrameTest, StatusBarHasTheMessageAndCountsPanesAndTheKeyIndicators)
{
    CMainFrame* frame = MakeFrame();
    ASSERT_EQ(frame->m_wndStatusBar.GetCount(), 5);
    EXPECT_EQ(frame->m_wndStatusBar.GetItemID(1), res::ID_INDICATOR_COUNTS);
    EXPECT_EQ(frame->m_wndStatusBar.GetPaneText(1), "Connections: 0; Windows: 0");
    EXPECT_GT(frame->m_nCountsPaneWidth, 0);
    frame->SetStatusText("Searching...");
    EXPECT_EQ(frame->m_wndStatusBar.GetPaneText(0), "Searching...");
    EXPECT_EQ(frame->m_strFindStatusText, "Searching...");
}

TEST_F(MainFrameTest, CommandsWithoutHandlersAreDisabledAndExitIsEnabled)
{
    CMainFrame* frame = MakeFrame();
    QMenu* file = frame->GetFrameMenu("&File");
    QMenu* tools = frame->GetFrameMenu("&Tools");
    ASSERT_NE(file, nullptr);
    ASSERT_NE(tools, nullptr);
    // The menus are never opened here, so their items' states are refreshed by hand.
    frame->Commands().UpdateMenu(file);
    frame->Commands().UpdateMenu(tools);
    EXPECT_TRUE(frame->Commands().GetAction(res::ID_APP_EXIT)->isEnabled());
    // Services has no counterpart here, so nothing handles it.
    EXPECT_FALSE(frame->Commands().GetAction(res::ID_TOOL_SERVICES)->isEnabled());
}

TEST_F(MainFrameTest, PostCloseOnceClosesTheFrameWithOneRequest)
{
    CMainFrame* frame = MakeFrame();
    frame->RestoreWindowPlacement(SW_SHOWNORMAL);
    // The frame must be visible first, or the later wait for it to disappear would succeed at
    // once.
    ASSERT_TRUE(testsupport::PumpUntil([&] { return frame->isVisible(); }));
    PostCloseOnce(frame);
    EXPECT_TRUE(frame->m_bClosePosted);
    // No events run between the two calls, so the first request is still pending when the second
    // is made.
    PostCloseOnce(frame);
    EXPECT_TRUE(testsupport::PumpUntil([&] { return !frame->isVisible(); }));
    // Closing has stored the placement, as the section was empty at the start.
    EXPECT_FALSE(GetProfileString("Settings", "WindowPos", QString()).isEmpty());
}

TEST_F(MainFrameTest, UserInterfaceFontIsTakenOnceAndOnlyWithoutAStoredGridFont)
{
    CMainFrame* frame = MakeFrame();
    QWidget pane;
    QFont font("DejaVu Sans");
    font.setPointSizeF(9);
    pane.setFont(font);
    frame->InitUIFont(&pane);
    EXPECT_EQ(frame->m_strUIFontFace, pane.font().family());
    // The size is kept in ten-thousandths of a point: 9 points give 90000.
    EXPECT_DOUBLE_EQ(frame->m_dUIFontSize, 90000);

    QWidget other;
    other.setFont(QFont("Courier", 20));
    frame->InitUIFont(&other);
    // The 20-point font would have given 200000, so the first font was kept.
    EXPECT_DOUBLE_EQ(frame->m_dUIFontSize, 90000);

    // This frame is not registered with the application, so TearDown would not delete it.
    CMainFrame* withGridFont = new CMainFrame();
    withGridFont->m_nGridFontSize = 100000;
    withGridFont->InitUIFont(&pane);
    EXPECT_TRUE(withGridFont->m_strUIFontFace.isEmpty());
    delete withGridFont;
}
