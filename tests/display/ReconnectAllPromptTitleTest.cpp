// Reconnect All reaching a window that must ask for its connection: while
// the Data Link prompt for that window is up, the window shows in front and
// the main window's title names it, not the window reconnected before it.
#include "tests/display/DisplayTest.h"

#include "common/ProductInfo.h"

#include <gtest/gtest.h>

#include <QMdiArea>

namespace displaytest
{
namespace
{
using ReconnectAllPromptTitleTest = DisplayTest;

TEST_F(ReconnectAllPromptTitleTest, TheMainTitleNamesTheWindowThePromptAsksFor)
{
    CChildFrame* a = OpenWindowA();
    ASSERT_NE(a, nullptr);
    CChildFrame* d = OpenDisconnectedWindow();
    ASSERT_NE(d, nullptr);
    Editor(d)->setPlainText(QStringLiteral("select 1;"));
    d->GetActiveDocument()->SetModifiedFlag(FALSE);
    d->MDIActivate();
    ClickAt(Editor(d));
    ASSERT_TRUE(WaitUntil([&] { return ActiveIn(d, Editor(d)); })) << RunState(d);

    QString mainTitle;
    CChildFrame* inFront = nullptr;
    UserScript script;
    script
        .Then(
            QStringLiteral("Ctrl+Shift+F9"), [] { return true; },
            [&] { x.PressKey(Qt::Key_F9, Qt::ControlModifier | Qt::ShiftModifier); })
        .Then(
            QStringLiteral("the Data Link prompt, active"),
            [&]
            {
                QWidget* modal = QApplication::activeModalWidget();
                return modal && XActive(modal);
            },
            [&]
            {
                mainTitle = x.WindowName(frame->winId());
                QMdiSubWindow* sub = frame->m_wndMDIClient->currentSubWindow();
                inFront = sub ? dynamic_cast<CChildFrame*>(sub->widget()) : nullptr;
                x.PressKey(Qt::Key_Escape);
            })
        .Then(QStringLiteral("the prompt gone, the main window active"),
              [&] { return !QApplication::activeModalWidget() && XActive(frame); });
    ASSERT_TRUE(script.Run()) << script.Failed().toStdString();
    EXPECT_EQ(inFront, d) << (inFront == a ? "A" : "no window") << " in front behind the prompt";
    const QString named = d->GetActiveDocument()->GetTitle() + QStringLiteral(" - ") +
                          QString::fromLatin1(kProductTitle);
    EXPECT_EQ(mainTitle, named) << "A is " << a->GetActiveDocument()->GetTitle().toStdString();
    d->GetActiveDocument()->SetModifiedFlag(FALSE);
}

} // namespace
} // namespace displaytest
