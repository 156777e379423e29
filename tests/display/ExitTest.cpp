// An Exit the user cancels at the commit question leaves every window as it
// was, its title (and so its Window menu item) whole.
#include "tests/display/DisplayTest.h"

#include "platform/registry/Profile.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace displaytest
