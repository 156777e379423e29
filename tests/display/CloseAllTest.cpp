// Close All (Ctrl+Shift+F4) closes the windows one by one from the active
// one, each with its own questions: the first window that refuses (Cancel
// in its save question) ends it, and it stays with the windows not reached,
// while the windows closed before it are gone.
#include "tests/display/DisplayTest.h"

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QRegularExpression>

#include <algorithm>
#include <list>
#include <vector>

namespace displaytest
{
namespace
{
using CloseAllTest = DisplayTest;

TEST_F(CloseAllTest, CancelInASaveQuestionKeepsThatWindowAndClosesTheActiveIdleOneBeforeIt)
{
    struct Case
    {
        const char* name;
        int nIdleAfter;  // idle windows opened after the changed one (the last is active)
        int nIdleBefore; // idle windows opened before it, not reached
        size_t nWindowsAtQuestion;
        size_t nWindowsLeft;
    };
    const Case cases[] = {
        {"an active idle window after the changed one", 1, 0, 1, 1},
        {"two idle windows after it, one before it", 2, 1, 2, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<CChildFrame*> before;
        for (int i = 0; i < c.nIdleBefore; ++i)
            before.push_back(OpenDisconnectedWindow());
        CChildFrame* changed = OpenDisconnectedWindow();
        ASSERT_NE(changed, nullptr);
        ASSERT_TRUE(WaitUntil([&] { return ActiveQueryWindow() == changed && XActive(frame); }));

        // The user types in the changed window's editor.
        UserScript type;
        type.Then(
                QStringLiteral("a click in the editor"), [] { return true; },
                [&] { ClickAt(Editor(changed)); })
            .Then(
                QStringLiteral("the editor focused"),
                [&] { return ActiveIn(changed, Editor(changed)); }, [&] { x.PressKey(Qt::Key_X); })
            .Then(QStringLiteral("the text changed"),
                  [&] { return changed->GetActiveDocument()->IsModified(); });
        ASSERT_TRUE(type.Run()) << type.Failed().toStdString();
        const QString text = Editor(changed)->toPlainText();

        std::vector<CChildFrame*> after;
        for (int i = 0; i < c.nIdleAfter; ++i)
            after.push_back(OpenDisconnectedWindow());
        ASSERT_TRUE(
            WaitUntil([&] { return ActiveQueryWindow() == after.back() && XActive(frame); }));
        for (CChildFrame* window : before)
            ASSERT_FALSE(window->GetActiveDocument()->IsModified());

        // The untitled names of the changed window and of the active one,
        // which closes before the question.
        const auto untitledName = [](CChildFrame* window)
        {
            return QRegularExpression(QStringLiteral("Untitled_\\d+"))
                .match(window->GetActiveDocument()->GetTitle())
                .captured();
        };
        const QString changedName = untitledName(changed);
        const QString closedName = untitledName(after.back());
        ASSERT_FALSE(changedName.isEmpty());
        ASSERT_NE(changedName, closedName);

        size_t nWindowsAtQuestion = 0;
        QString question;
        QString mainTitle;
        UserScript script;
        script
            .Then(
                QStringLiteral("Ctrl+Shift+F4"), [] { return true; },
                [&] { x.PressKey(Qt::Key_F4, Qt::ControlModifier | Qt::ShiftModifier); })
            .Then(
                QStringLiteral("the save question, active"),
                [&]
                {
                    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                    return box && box->isVisible() && XActive(box);
                },
                [&]
                {
                    question = static_cast<QMessageBox*>(QApplication::activeModalWidget())->text();
                    nWindowsAtQuestion = frame->m_queryWindows.size();
                    mainTitle = x.WindowName(frame->winId());
                    x.PressKey(Qt::Key_Escape);
                })
            .Then(QStringLiteral("the question gone, the main window active"),
                  [&] { return !QApplication::activeModalWidget() && XActive(frame); });
        ASSERT_TRUE(script.Run()) << script.Failed().toStdString();
        testsupport::SettleEvents();

        EXPECT_TRUE(question.startsWith(QStringLiteral("Save changes"))) << question.toStdString();
        EXPECT_EQ(nWindowsAtQuestion, c.nWindowsAtQuestion)
            << "the idle windows active before it close before its question";
        // The main window's title names the window asked about.
        EXPECT_TRUE(mainTitle.contains(QRegularExpression(changedName + QStringLiteral("\\b"))))
            << mainTitle.toStdString();
        EXPECT_FALSE(mainTitle.contains(QRegularExpression(closedName + QStringLiteral("\\b"))))
            << mainTitle.toStdString();
        ASSERT_EQ(frame->m_queryWindows.size(), c.nWindowsLeft);
        EXPECT_TRUE(std::find(frame->m_queryWindows.begin(), frame->m_queryWindows.end(),
                              changed) != frame->m_queryWindows.end());
        for (CChildFrame* window : before)
            EXPECT_TRUE(std::find(frame->m_queryWindows.begin(), frame->m_queryWindows.end(),
                                  window) != frame->m_queryWindows.end())
                << "a window not reached closed";
        EXPECT_EQ(Editor(changed)->toPlainText().toStdString(), text.toStdString());
        EXPECT_TRUE(changed->GetActiveDocument()->IsModified());
        EXPECT_EQ(ActiveQueryWindow(), changed);

        // The next case begins with no window.
        changed->GetActiveDocument()->SetModifiedFlag(FALSE);
        for (CChildFrame* window : std::list<CChildFrame*>(frame->m_queryWindows))
            window->DestroyWindow();
        testsupport::SettleEvents();
        ASSERT_TRUE(frame->m_queryWindows.empty());
    }
}

} // namespace
} // namespace displaytest
