// The main window's title names the active query window's document before
// the program's name, as the window manager shows it, whichever way the
// user makes a window active: a click on its title bar, Ctrl+Tab, a
// maximised window and one restored again. A maximised window shows no
// caption of its own (the main window's title names it, once), and a
// window in its place shows its document's title.
#include "tests/display/DisplayTest.h"

#include "common/ProductInfo.h"
#include "platform/ui/WinApp.h"

#include <gtest/gtest.h>

#include <QMdiArea>
#include <QStyle>

namespace displaytest
{
namespace
{
class WindowTitleTest : public DisplayTest
{
protected:
    static QString Document(CChildFrame* window) { return window->GetActiveDocument()->GetTitle(); }

    static QString TitleNaming(CChildFrame* window)
    {
        return Document(window) + QStringLiteral(" - ") + QString::fromLatin1(kProductTitle);
    }

    QPoint TitleBarPoint(CChildFrame* window) const
    {
        QMdiSubWindow* sub = window->GetMDISubWindow();
        const int titleHeight = sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub);
        return sub->mapToGlobal(QPoint(sub->width() / 3, titleHeight / 2));
    }
};

TEST_F(WindowTitleTest, TheMainWindowsTitleNamesTheActiveWindowsDocumentThenTheProgram)
{
    CChildFrame* a = OpenWindowA();
    CChildFrame* b = OpenSqliteWindowB();
    ASSERT_TRUE(a && b);
    ASSERT_NE(Document(a), Document(b));
    for (CChildFrame* window : {a, b})
        window->GetMDISubWindow()->showNormal();
    MDICascade(frame->m_wndMDIClient);

    // Where a step of the user leaves the titles: the one the window
    // manager shows for the main window, and each window's own caption.
    struct Seen
    {
        QString main;
        QString captionA;
        QString captionB;
    };
    const auto seen = [&]
    {
        return Seen{XActiveName(), a->GetMDISubWindow()->windowTitle(),
                    b->GetMDISubWindow()->windowTitle()};
    };
    const auto settledOn = [&](CChildFrame* window, bool bMaximised)
    {
        return [=, this]
        {
            return ActiveQueryWindow() == window && XActive(frame) &&
                   bool(window->IsZoomed()) == bMaximised && XActiveName() == TitleNaming(window);
        };
    };
    Seen afterClickA;
    Seen afterMaximiseA;
    Seen afterNextToB;
    Seen afterRestoreB;
    UserScript script;
    script
        .Then(
            QStringLiteral("a click on A's title"), [] { return true; },
            [&] { x.Click(TitleBarPoint(a)); })
        .Then(QStringLiteral("A active, named in the title"), settledOn(a, false),
              [&]
              {
                  afterClickA = seen();
                  x.DoubleClick(TitleBarPoint(a));
              })
        .Then(QStringLiteral("A maximised, named in the title"), settledOn(a, true),
              [&]
              {
                  afterMaximiseA = seen();
                  x.PressKey(Qt::Key_Tab, Qt::ControlModifier);
              })
        .Then(QStringLiteral("Ctrl+Tab: B active and maximised, named in the title"),
              settledOn(b, true),
              [&]
              {
                  afterNextToB = seen();
                  b->GetMDISubWindow()->showNormal();
              })
        .Then(QStringLiteral("B restored, named in the title"), settledOn(b, false));
    const bool bRan = script.Run();
    const Seen settled = seen();
    ASSERT_TRUE(bRan) << script.Failed().toStdString() << "; the title is \""
                      << settled.main.toStdString() << "\"";
    afterRestoreB = settled;

    EXPECT_EQ(afterClickA.main, TitleNaming(a));
    EXPECT_EQ(afterClickA.captionA, Document(a));
    EXPECT_EQ(afterClickA.captionB, Document(b));
    // Maximised: the title names the document once, in the program's
    // form, with no caption added by the window area.
    EXPECT_EQ(afterMaximiseA.main, TitleNaming(a));
    EXPECT_EQ(afterMaximiseA.captionA, QString());
    EXPECT_EQ(afterNextToB.main, TitleNaming(b));
    EXPECT_EQ(afterNextToB.captionB, QString());
    EXPECT_EQ(afterNextToB.captionA, Document(a));
    EXPECT_EQ(afterRestoreB.main, TitleNaming(b));
    EXPECT_EQ(afterRestoreB.captionB, Document(b));
    EXPECT_EQ(afterRestoreB.captionA, Document(a));
}

// Another program active (its window chosen in a window switcher): the
// main window's title, as a taskbar shows it, still names the document of
// the window that was active, maximised or not.
TEST_F(WindowTitleTest, TheMainTitleKeepsNamingTheDocumentWhileAnotherProgramIsActive)
{
    CChildFrame* a = OpenWindowA();
    CChildFrame* b = OpenSqliteWindowB();
    ASSERT_TRUE(a && b);
    // Idle passes of the program, counted from when the other program is
    // active: the title is brought up to date in every one.
    QObject idleOwner;
    int nIdlePasses = 0;
    AfxGetApp()->AddIdleUpdate(&idleOwner, [&] { ++nIdlePasses; });

    struct Case
    {
        const char* name;
        CChildFrame* window;
        bool bMaximised;
    };
    const Case cases[] = {
        {"a window in its place", a, false},
        {"a maximised window", b, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (CChildFrame* window : {a, b})
            window->GetMDISubWindow()->showNormal();
        c.window->MDIActivate();
        if (c.bMaximised)
            c.window->GetMDISubWindow()->showMaximized();
        frame->activateWindow();
        ASSERT_TRUE(WaitUntil(
            [&]
            {
                return ActiveQueryWindow() == c.window && XActive(frame) &&
                       bool(c.window->IsZoomed()) == c.bMaximised &&
                       x.WindowName(frame->winId()) == TitleNaming(c.window);
            }))
            << "the title is \"" << x.WindowName(frame->winId()).toStdString() << "\"; "
            << RunState(c.window);

        const unsigned long other =
            x.OpenOwnWindow(QStringLiteral("Another program"), QPoint(40, 40), QSize(300, 200));
        ASSERT_NE(other, 0UL);
        UserScript script;
        script
            .Then(
                QStringLiteral("the other program's window on the screen"),
                [&] { return x.IsMapped(other); }, [&] { x.RequestActivation(other); })
            .Then(
                QStringLiteral("the other program active, the program told"),
                [&] { return x.ActiveWindow() == other && !QApplication::activeWindow(); },
                [&] { nIdlePasses = 0; })
            .Then(QStringLiteral("the program idle since, its title on the server"),
                  [&] {
                      return nIdlePasses >= 2 &&
                             x.WindowName(frame->winId()) == frame->windowTitle();
                  });
        const bool bRan = script.Run();
        const QString title = x.WindowName(frame->winId());
        x.CloseOwnWindow(other);
        ASSERT_TRUE(bRan) << script.Failed().toStdString() << "; X active \""
                          << XActiveName().toStdString() << "\"";
        EXPECT_EQ(title.toStdString(), TitleNaming(c.window).toStdString());

        frame->activateWindow();
        ASSERT_TRUE(
            WaitUntil([&] { return XActive(frame) && QApplication::activeWindow() == frame; }));
        EXPECT_EQ(ActiveQueryWindow(), c.window) << "the window that was active is active again";
    }
}

} // namespace
} // namespace displaytest
