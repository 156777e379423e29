// An Exit the user cancels at the commit question leaves every window as it
// was, its title (and so its Window menu item) whole. File > Exit while a
// window runs a query asks first, for all windows at once, whether to
// cancel the running work: Cancel keeps every window and its text, No
// leaves the run going, Yes cancels it.
#include "tests/display/DisplayTest.h"

#include "app/Resource.h"
#include "platform/registry/Profile.h"
#include "tests/support/PgCluster.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMenuBar>
#include <QMessageBox>

namespace displaytest
{
namespace
{
using ExitTest = DisplayTest;

TEST_F(ExitTest, CancelAtTheCommitQuestionKeepsTheWindowMenuCaptions)
{
    CChildFrame* a = OpenWindowA();
    WriteProfileInt("Options\\New Connections\\Transactions", "Auto Commit", 0);
    CChildFrame* b = OpenSqliteWindowB();
    WriteProfileInt("Options\\New Connections\\Transactions", "Auto Commit", 1);
    ASSERT_TRUE(a && b);

    // Work left pending in B, run by F5 in its editor.
    Editor(b)->setPlainText(QStringLiteral("insert into bravo values (2)"));
    ClickAt(Editor(b));
    ASSERT_TRUE(WaitUntil([&] { return ActiveIn(b, Editor(b)); }));
    x.PressKey(Qt::Key_F5);
    ASSERT_TRUE(WaitUntil([&] { return b->HasPendingTransaction(); })) << RunState(b);
    const QString titleA = a->GetActiveDocument()->GetTitle();
    const QString titleB = b->GetActiveDocument()->GetTitle();
    ASSERT_TRUE(titleA.startsWith(QStringLiteral("OvDisplayA"))) << titleA.toStdString();

    QStringList items;
    UserScript script;
    script
        .Then(
            QStringLiteral("Alt+F4 on the main window"), [] { return true; },
            [&] { x.PressKey(Qt::Key_F4, Qt::AltModifier); })
        .Then(
            QStringLiteral("the commit question"),
            [&]
            {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                return box && XActive(box) && box->text().contains(QStringLiteral("commit"));
            },
            [&] { x.PressKey(Qt::Key_Escape); })
        .Then(
            QStringLiteral("the question gone, the main window active"),
            [&] { return !QApplication::activeModalWidget() && XActive(frame); },
            [&]
            {
                for (QAction* action : frame->menuBar()->actions())
                    if (action->text() == QStringLiteral("&Window"))
                        x.Click(frame->menuBar()->mapToGlobal(
                            frame->menuBar()->actionGeometry(action).center()));
            })
        .Then(
            QStringLiteral("the Window menu open"),
            [&]
            {
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                if (!menu || !menu->isVisible())
                    return false;
                items.clear();
                for (QAction* action : menu->actions())
                    if (action->isCheckable())
                        items << action->text();
                return true;
            },
            [&] { x.PressKey(Qt::Key_Escape); })
        .Then(QStringLiteral("the menu closed"), [] { return !QApplication::activePopupWidget(); });
    ASSERT_TRUE(script.Run()) << script.Failed().toStdString();

    EXPECT_EQ(frame->m_queryWindows.size(), 2U);
    EXPECT_EQ(a->GetActiveDocument()->GetTitle().toStdString(), titleA.toStdString());
    EXPECT_EQ(b->GetActiveDocument()->GetTitle().toStdString(), titleB.toStdString());
    ASSERT_EQ(items.size(), 2) << items.join(u'\n').toStdString();
    EXPECT_TRUE(items[0].endsWith(titleA)) << items[0].toStdString();
    EXPECT_TRUE(items[1].endsWith(titleB)) << items[1].toStdString();
}

TEST_F(ExitTest, ExitWhileAWindowRunsAsksAboutAllWindowsFirstAndCancelsOnlyOnYes)
{
    OV_REQUIRE_PG_CLUSTER();
    const QString runningQuestion = QStringLiteral(
        "The requested operation cannot be completed while a query batch is running and/or a "
        "Find in Files operation is in progress. Do you want to cancel all running query "
        "batches and/or the Find in Files operation?");
    // B first: the close walks the windows in the order they were opened,
    // so B's run is still being cancelled when the walk passes it, however
    // soon the server answers the cancel.
    CChildFrame* b = OpenPgWindowB();
    CChildFrame* a = OpenWindowA();
    ASSERT_TRUE(a && b);

    // B runs a long query, started by F5 in its editor; A, active again,
    // holds text the user typed and has not saved.
    Editor(b)->setPlainText(QStringLiteral("select pg_sleep(600)"));
    b->GetActiveDocument()->SetModifiedFlag(FALSE);
    b->MDIActivate();
    ASSERT_TRUE(WaitUntil([&] { return ActiveQueryWindow() == b; }));
    ClickAt(Editor(b));
    ASSERT_TRUE(WaitUntil([&] { return ActiveIn(b, Editor(b)); }));
    x.PressKey(Qt::Key_F5);
    ASSERT_TRUE(WaitUntil([&] { return WindowStateOf(*b).m_bRunning != 0; })) << RunState(b);
    a->MDIActivate();
    ASSERT_TRUE(WaitUntil([&] { return ActiveQueryWindow() == a; }));
    ClickAt(Editor(a));
    ASSERT_TRUE(WaitUntil([&] { return ActiveIn(a, Editor(a)); })) << RunState(a);
    x.PressKey(Qt::Key_End, Qt::ControlModifier);
    x.PressKey(Qt::Key_Space);
    x.PressKey(Qt::Key_X);
    ASSERT_TRUE(WaitUntil([&] { return a->GetActiveDocument()->IsModified(); }));
    const QString textA = Editor(a)->toPlainText();

    const auto box = [] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); };
    const auto chooseExit = [&](UserScript& script)
    {
        script
            .Then(
                QStringLiteral("a click on File"), [] { return true; },
                [&]
                {
                    QMenuBar* bar = frame->menuBar();
                    for (QAction* action : bar->actions())
                        if (action->isVisible() && action->text() == QStringLiteral("&File"))
                            x.Click(bar->mapToGlobal(bar->actionGeometry(action).center()));
                })
            .Then(QStringLiteral("File > Exit"),
                  [&]
                  {
                      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                      return menu && menu->isVisible() && ClickMenuItem(menu, res::ID_APP_EXIT);
                  });
    };
    const auto clickButton = [&](QMessageBox::StandardButton which)
    {
        if (QAbstractButton* button = box()->button(which))
            ClickAt(button);
    };

    // The first question is about all windows, asked while every window is
    // still open, and offers Cancel.
    int nWindowsAtQuestion = -1;
    UserScript cancelled;
    chooseExit(cancelled);
    cancelled
        .Then(
            QStringLiteral("the first question, active"),
            [&] { return box() && box()->isVisible() && XActive(box()); },
            [&]
            {
                nWindowsAtQuestion = static_cast<int>(frame->m_queryWindows.size());
                EXPECT_EQ(box()->text().toStdString(), runningQuestion.toStdString());
                EXPECT_TRUE(box()->button(QMessageBox::Cancel) != nullptr);
                x.PressKey(Qt::Key_Escape);
            })
        .Then(QStringLiteral("the question gone, the main window active"),
              [&] { return !QApplication::activeModalWidget() && XActive(frame); });
    ASSERT_TRUE(cancelled.Run()) << cancelled.Failed().toStdString();
    EXPECT_EQ(nWindowsAtQuestion, 2);
    ASSERT_EQ(frame->m_queryWindows.size(), 2U);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(WindowStateOf(*b).m_bRunning);
    EXPECT_FALSE(WindowStateOf(*b).m_bCancelRequested);
    EXPECT_EQ(Editor(a)->toPlainText().toStdString(), textA.toStdString());
    EXPECT_TRUE(a->GetActiveDocument()->IsModified());

    // No leaves the run going and closes the idle windows; Cancel at A's
    // save question keeps A, and the program with it.
    QString saveQuestion;
    UserScript no;
    chooseExit(no);
    no.Then(
          QStringLiteral("the running question"),
          [&] {
              return box() && box()->isVisible() && box()->text() == runningQuestion &&
                     XActive(box());
          },
          [&] { clickButton(QMessageBox::No); })
        .Then(
            QStringLiteral("the save question of A"),
            [&] {
                return box() && box()->isVisible() && box()->text() != runningQuestion &&
                       XActive(box());
            },
            [&]
            {
                saveQuestion = box()->text();
                clickButton(QMessageBox::Cancel);
            })
        .Then(QStringLiteral("the questions gone"),
              [] { return !QApplication::activeModalWidget(); });
    ASSERT_TRUE(no.Run()) << no.Failed().toStdString() << "; box "
                          << (box() ? box()->text().toStdString() : std::string("none"))
                          << "; X active \"" << XActiveName().toStdString() << "\"; "
                          << RunState(a);
    EXPECT_TRUE(saveQuestion.startsWith(QStringLiteral("Save changes")))
        << saveQuestion.toStdString();
    ASSERT_EQ(frame->m_queryWindows.size(), 2U);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(WindowStateOf(*b).m_bRunning) << RunState(b);
    EXPECT_FALSE(WindowStateOf(*b).m_bCancelRequested);
    EXPECT_TRUE(a->GetActiveDocument()->IsModified());

    // Yes cancels the run; A's unsaved text is asked about before A goes;
    // B, whose run ends by its cancel, stays and keeps the program open.
    saveQuestion.clear();
    UserScript yes;
    chooseExit(yes);
    yes.Then(
           QStringLiteral("the running question"),
           [&] {
               return box() && box()->isVisible() && box()->text() == runningQuestion &&
                      XActive(box());
           },
           [&] { clickButton(QMessageBox::Yes); })
        .Then(
            QStringLiteral("the save question of A"),
            [&] {
                return box() && box()->isVisible() && box()->text() != runningQuestion &&
                       XActive(box());
            },
            [&]
            {
                saveQuestion = box()->text();
                clickButton(QMessageBox::No);
            })
        .Then(QStringLiteral("the questions gone"),
              [] { return !QApplication::activeModalWidget(); });
    ASSERT_TRUE(yes.Run()) << yes.Failed().toStdString() << "; box "
                           << (box() ? box()->text().toStdString() : std::string("none"))
                           << "; X active \"" << XActiveName().toStdString() << "\"; "
                           << RunState(a);
    EXPECT_TRUE(saveQuestion.startsWith(QStringLiteral("Save changes")))
        << saveQuestion.toStdString();
    // The run ends by the cancel, long before its minutes of sleep are up.
    EXPECT_TRUE(WaitUntil([&] { return !WindowStateOf(*b).m_bRunning; }, kSettleMs)) << RunState(b);
    EXPECT_EQ(WindowStateOf(*b).m_strStatusText.toStdString(), "Query batch canceled");
    ASSERT_EQ(frame->m_queryWindows.size(), 1U);
    EXPECT_EQ(frame->m_queryWindows.front(), b);
    EXPECT_TRUE(frame->isVisible());
}

} // namespace
} // namespace displaytest
