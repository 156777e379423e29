// Close All (Ctrl+Shift+F4) closes the windows one by one from the active
// one, each with its own questions: the first window that refuses (Cancel
// in its save question) ends it, and it stays with the windows not reached,
// while the windows closed before it are gone.
#include "tests/display/DisplayTest.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QPointer>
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

// Close All while a window runs a batch, No to the question about it: the
// walk over the idle windows asks each changed one whether to save it, and
// the main window's title under each question names the window asked
// about, not the active one nor the one closed before.
TEST_F(CloseAllTest, UnderEachSaveQuestionOfTheIdleWalkTheTitleNamesTheWindowAskedAbout)
{
    CChildFrame* running = OpenWindowA();
    ASSERT_NE(running, nullptr);
    std::vector<CChildFrame*> changed;
    for (int i = 0; i < 3; ++i)
    {
        changed.push_back(OpenDisconnectedWindow());
        ASSERT_NE(changed.back(), nullptr);
        Editor(changed.back())->insertPlainText(QStringLiteral("changed %1").arg(i));
        ASSERT_TRUE(changed.back()->GetActiveDocument()->IsModified());
    }
    // A batch that runs until it is cancelled.
    Editor(running)->setPlainText(QStringLiteral(
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c"));
    running->GetActiveDocument()->SetModifiedFlag(FALSE);
    running->MDIActivate();
    ClickAt(Editor(running));
    ASSERT_TRUE(WaitUntil([&] { return ActiveIn(running, Editor(running)); }));
    x.PressKey(Qt::Key_F5);
    ASSERT_TRUE(WaitUntil([&] { return running->IsRunning(); }, kSettleMs)) << RunState(running);

    struct Asked
    {
        QString question;
        QString title; // the main window's, as the window manager has it
        QString name;  // the window asked about
    };
    std::vector<Asked> asked;
    // The question answered last, which may still be up a moment after.
    QPointer<QMessageBox> answered;
    // Up for the user: active, and shown where its No is clicked (a click
    // before the window manager has it there goes to nothing).
    const auto questionUp = [&]
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        return box && box->isVisible() && box != answered.data() && XActive(box) &&
               ClickLands(box->button(QMessageBox::No));
    };
    const auto clickNo = [&]
    {
        answered = static_cast<QMessageBox*>(QApplication::activeModalWidget());
        ClickAt(answered->button(QMessageBox::No));
    };
    UserScript script;
    script
        .Then(
            QStringLiteral("Ctrl+Shift+F4"), [] { return true; },
            [&] { x.PressKey(Qt::Key_F4, Qt::ControlModifier | Qt::ShiftModifier); })
        .Then(
            QStringLiteral("the question about the running batch"),
            [&]
            {
                return questionUp() && static_cast<QMessageBox*>(QApplication::activeModalWidget())
                                           ->text()
                                           .contains(QStringLiteral("query batch is running"));
            },
            clickNo);
    for (std::size_t n = 0; n < changed.size(); ++n)
        script.Then(
            QStringLiteral("save question %1").arg(n + 1),
            [&, n]
            {
                if (!questionUp() || asked.size() != n)
                    return false;
                const QString question =
                    static_cast<QMessageBox*>(QApplication::activeModalWidget())->text();
                if (!question.startsWith(QStringLiteral("Save changes")))
                    return false;
                // The window asked, by the name the question gives.
                const QString name = QRegularExpression(QStringLiteral("'(Untitled_\\d+)'"))
                                         .match(question)
                                         .captured(1);
                if (name.isEmpty())
                    return false;
                asked.push_back({question, frame->windowTitle(), name});
                return true;
            },
            clickNo);
    script.Then(QStringLiteral("the questions gone"),
                [&] { return !QApplication::activeModalWidget(); });
    // A window the walk closes is deleted a moment later: it is watched, not
    // read.
    std::vector<QPointer<CChildFrame>> watched(changed.begin(), changed.end());
    const bool bRan = script.Run();
    running->OnCancelQuery();
    EXPECT_TRUE(WaitForEnd(running, 30000));
    ASSERT_TRUE(bRan) << script.Failed().toStdString();

    ASSERT_EQ(asked.size(), changed.size());
    // Each title names the window asked about, and no other window.
    for (const Asked& a : asked)
        for (const Asked& other : asked)
            EXPECT_EQ(a.title.contains(QRegularExpression(other.name + QStringLiteral("\\b"))),
                      &other == &a)
                << "under the question about " << a.name.toStdString() << " the title is \""
                << a.title.toStdString() << "\"";
    for (const QPointer<CChildFrame>& window : watched)
        EXPECT_TRUE(!window || window->IsDestroyed());
}

} // namespace
} // namespace displaytest
