// Ctrl+F4 on a maximised window whose predecessor was minimised: the window
// that becomes active is one the user sees, and the next key typed lands in
// its editor, not in a minimised window's hidden pane.
#include "tests/display/DisplayTest.h"

#include "platform/ui/MDIChildWnd.h"

#include <gtest/gtest.h>

#include <QMdiArea>
#include <QPointer>
#include <QStyle>

#include <algorithm>
#include <list>
#include <vector>

namespace displaytest
{
namespace
{
using CloseMaximisedTest = DisplayTest;

TEST_F(CloseMaximisedTest, CtrlF4OnAMaximisedWindowLeavesAShownWindowActiveThatTakesTheKeys)
{
    struct Case
    {
        const char* name;
        int nShown;     // windows shown in their places, activated first
        int nMinimised; // windows minimised, activated after them
    };
    const Case cases[] = {
        {"one shown, one minimised", 1, 1},
        {"two shown, two minimised", 2, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<CChildFrame*> shown;
        std::vector<CChildFrame*> minimised;
        for (int i = 0; i < c.nShown; ++i)
            shown.push_back(OpenDisconnectedWindow());
        for (int i = 0; i < c.nMinimised; ++i)
            minimised.push_back(OpenDisconnectedWindow());
        CChildFrame* mine = OpenDisconnectedWindow();
        ASSERT_NE(mine, nullptr);
        for (CChildFrame* window : shown)
            window->GetMDISubWindow()->showNormal();
        MDICascade(frame->m_wndMDIClient);
        // Activated in this order, the minimised ones last before the user's.
        for (CChildFrame* window : shown)
            window->MDIActivate();
        for (CChildFrame* window : minimised)
        {
            window->MDIActivate();
            window->GetMDISubWindow()->showMinimized();
        }
        mine->MDIActivate();

        UserScript setUp;
        setUp
            .Then(
                QStringLiteral("a double-click on the window's title"),
                [&] {
                    return ActiveQueryWindow() == mine && XActive(frame) &&
                           mine->GetMDISubWindow()->isVisible();
                },
                [&]
                {
                    QMdiSubWindow* sub = mine->GetMDISubWindow();
                    const int titleHeight =
                        sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub);
                    x.DoubleClick(sub->mapToGlobal(QPoint(sub->width() / 3, titleHeight / 2)));
                })
            .Then(
                QStringLiteral("the window maximised and active"),
                [&] { return ActiveQueryWindow() == mine && mine->IsZoomed() && XActive(frame); },
                [&] { ClickAt(Editor(mine)); })
            .Then(QStringLiteral("its editor focused"),
                  [&] { return ActiveIn(mine, Editor(mine)); });
        ASSERT_TRUE(setUp.Run()) << setUp.Failed().toStdString() << "; " << RunState(mine);
        for (CChildFrame* window : minimised)
            ASSERT_TRUE(window->IsIconic());

        KeyReceiver typed(Qt::Key_V);
        CChildFrame* activeAfter = nullptr;
        // Deleted a moment after it is closed: watched, not read.
        const QPointer<CChildFrame> closed = mine;
        UserScript script;
        script
            .Then(
                QStringLiteral("Ctrl+F4"), [] { return true; },
                [&] { x.PressKey(Qt::Key_F4, Qt::ControlModifier); })
            .Then(
                QStringLiteral("the window closed, another active"),
                [&]
                {
                    activeAfter = ActiveQueryWindow();
                    return (!closed || closed->IsDestroyed()) && activeAfter && XActive(frame) &&
                           QApplication::focusWidget();
                },
                [&] { x.PressKey(Qt::Key_V); })
            .Then(QStringLiteral("the V arrived"), [&] { return typed.Receiver() != nullptr; });
        ASSERT_TRUE(script.Run()) << script.Failed().toStdString();

        ASSERT_NE(activeAfter, nullptr);
        EXPECT_FALSE(activeAfter->IsIconic()) << "a minimised window is active";
        EXPECT_TRUE(activeAfter->GetMDISubWindow()->isVisible());
        QWidget* got = typed.Receiver();
        EXPECT_TRUE(got == Editor(activeAfter) || Editor(activeAfter)->isAncestorOf(got))
            << "the V went to " << got->metaObject()->className()
            << (activeAfter->isAncestorOf(got) ? " of the active window" : " outside it");
        EXPECT_TRUE(Editor(activeAfter)->toPlainText().contains(u'v'));

        // The next case begins with no window.
        for (CChildFrame* window : std::list<CChildFrame*>(frame->m_queryWindows))
        {
            window->GetActiveDocument()->SetModifiedFlag(FALSE);
            window->DestroyWindow();
        }
        testsupport::SettleEvents();
        ASSERT_TRUE(frame->m_queryWindows.empty());
    }
}

// Ctrl+F4 on the maximised active window of four, activated in another
// order than they were made: the window used before it comes back, still
// maximised, and so on at the next Ctrl+F4; the first one made does not.
TEST_F(CloseMaximisedTest, CtrlF4OnAMaximisedWindowBringsBackTheOneUsedBeforeItMaximised)
{
    std::vector<CChildFrame*> made;
    for (int i = 0; i < 4; ++i)
        made.push_back(OpenDisconnectedWindow());
    for (CChildFrame* window : made)
        ASSERT_NE(window, nullptr);
    // Used in this order: the second made, the fourth, the first, the third.
    const std::vector<CChildFrame*> used = {made[1], made[3], made[0], made[2]};
    for (CChildFrame* window : used)
    {
        window->MDIActivate();
        ASSERT_TRUE(WaitUntil([&] { return ActiveQueryWindow() == window; }));
    }
    used.back()->GetMDISubWindow()->showMaximized();
    ClickAt(Editor(used.back()));
    ASSERT_TRUE(WaitUntil(
        [&] { return ActiveIn(used.back(), Editor(used.back())) && used.back()->IsZoomed(); }))
        << RunState(used.back());

    for (int n = int(used.size()) - 1; n >= 2; --n)
    {
        SCOPED_TRACE(n);
        const QPointer<CChildFrame> closing = used[std::size_t(n)];
        CChildFrame* previous = used[std::size_t(n) - 1];
        x.PressKey(Qt::Key_F4, Qt::ControlModifier);
        ASSERT_TRUE(WaitUntil(
            [&] {
                return (!closing || closing->IsDestroyed()) && ActiveQueryWindow() &&
                       XActive(frame);
            },
            kSettleMs));
        testsupport::SettleEvents();
        EXPECT_EQ(ActiveQueryWindow(), previous)
            << "the window made "
            << std::find(made.begin(), made.end(), ActiveQueryWindow()) - made.begin() + 1
            << " is active";
        EXPECT_TRUE(previous->IsZoomed()) << "the window that came back is not maximised";
        KeyReceiver typed(Qt::Key_V);
        x.PressKey(Qt::Key_V);
        ASSERT_TRUE(WaitUntil([&] { return typed.Receiver() != nullptr; }, kSettleMs));
        EXPECT_EQ(typed.Receiver(), Editor(previous));
        // Closing it next asks no save question.
        ASSERT_TRUE(WaitUntil([&] { return Editor(previous)->toPlainText().contains(u'v'); }));
        Editor(previous)->document()->setModified(false);
        previous->GetActiveDocument()->SetModifiedFlag(FALSE);
    }
    for (CChildFrame* window : std::list<CChildFrame*>(frame->m_queryWindows))
    {
        window->GetActiveDocument()->SetModifiedFlag(FALSE);
        window->DestroyWindow();
    }
    testsupport::SettleEvents();
}

} // namespace
} // namespace displaytest
