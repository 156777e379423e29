/*
 * Checks that the status bar keeps quiet where its window is going away or a handler fails. The
 * static SetPaneText is tried on a live bar, on one whose control is being destroyed and on one
 * that was not created, and must answer true or false without throwing. The refresh is then run
 * against a handler that throws. A bar is first created in a frame and then given its indicators,
 * before panes are addressed by index.
 */
#include "platform/ui/OVStatusBar.h"

#include "platform/ui/CmdTarget.h"
#include "platform/ui/CmdUI.h"

#include <gtest/gtest.h>

#include <QMainWindow>
#include <QStatusBar>

#include <memory>
#include <stdexcept>

namespace
{
// Five panes, so the valid indexes run from 0 to 4. Command 108 is the pane at index 1.
const int kIndicators[] = {ID_SEPARATOR, 108, ID_INDICATOR_CAPS, ID_INDICATOR_NUM,
                           ID_INDICATOR_SCRL};

// An update handler that fails, as one can while its window is going away.
class ThrowingTarget : public CCmdTarget
{
public:
    ThrowingTarget()
    {
        // The same command as pane 1, so that refreshing the bar runs into this handler.
        ON_UPDATE_COMMAND_UI(108, [](CCmdUI*) { throw std::runtime_error("window gone"); });
    }
};
} // namespace

TEST(OVStatusBar, SetPaneTextShowsTheTextOrAnswersFalseWithoutThrowing)
{
    QMainWindow frame;
    COVStatusBar bar;
    ASSERT_TRUE(bar.Create(&frame));
    ASSERT_TRUE(bar.SetIndicators(kIndicators, 5));
    const struct
    {
        int index;
        bool result;
    } cases[] = {{0, true}, {4, true}, {-1, false}, {5, false}, {1000, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.index);
        // Starts as the opposite of what is expected, so a call that throws before assigning fails
        // the comparison as well.
        bool result = !c.result;
        EXPECT_NO_THROW(
            result = COVStatusBar::SetPaneText(bar, c.index, QStringLiteral("Please wait...")));
        EXPECT_EQ(result, c.result);
        if (c.result)
        {
            EXPECT_EQ(bar.GetPaneText(c.index), QStringLiteral("Please wait..."));
        }
    }
    // The member form of the base stays reachable beside the static one.
    EXPECT_TRUE(bar.SetPaneText(0, QString()));
    EXPECT_TRUE(bar.GetPaneText(0).isEmpty());
}

TEST(OVStatusBar, SetPaneTextOnABarBeingDestroyedAnswersFalse)
{
    // Held by pointer so that the test can destroy the frame while the bar object lives on.
    auto frame = std::make_unique<QMainWindow>();
    COVStatusBar bar;
    ASSERT_TRUE(bar.Create(frame.get()));
    ASSERT_TRUE(bar.SetIndicators(kIndicators, 5));
    int calls = 0;
    bool resultDuringDestruction = true;
    // A step that ends while its window closes clears the message pane.
    QObject::connect(bar.GetControl(), &QObject::destroyed,
                     [&]
                     {
                         ++calls;
                         resultDuringDestruction = COVStatusBar::SetPaneText(bar, 0, QString());
                     });
    frame.reset();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(resultDuringDestruction);
    EXPECT_FALSE(COVStatusBar::SetPaneText(bar, 0, QStringLiteral("after")));

    COVStatusBar neverCreated;
    EXPECT_FALSE(COVStatusBar::SetPaneText(neverCreated, 0, QStringLiteral("x")));
}

TEST(OVStatusBar, FailingUpdateEndsTheRefreshQuietly)
{
    QMainWindow frame;
    COVStatusBar bar;
    ASSERT_TRUE(bar.Create(&frame));
    ASSERT_TRUE(bar.SetIndicators(kIndicators, 5));
    bar.SetPaneText(1, QStringLiteral("Connections: 1; Windows: 1"));
    ThrowingTarget target;
    EXPECT_NO_THROW(bar.OnUpdateCmdUI(&target, true));
    // The pane whose handler failed keeps the text it had.
    EXPECT_EQ(bar.GetPaneText(1), QStringLiteral("Connections: 1; Windows: 1"));
    // The base lets the failure through; the program's bar is what contains it.
    EXPECT_THROW(bar.CStatusBar::OnUpdateCmdUI(&target, true), std::runtime_error);
}
