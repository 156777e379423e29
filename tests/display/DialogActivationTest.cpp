// Every dialog a key opens from a pane of window B (the explorer, the
// editor, a result grid), closed by Esc, gives the
// activation back to B and the focus to that pane; window A, opened first,
// never comes to the front. The cases run in one test, each from the pane
// clicked anew, and the test names every case whose activation went astray.
#include "tests/display/DisplayTest.h"

#include "platform/ui/Print.h"
#include "results/MSHFlexGrid.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QTableView>

#include <functional>
#include <iostream>

namespace displaytest
{
namespace
{
using DialogActivationTest = DisplayTest;

TEST_F(DialogActivationTest, DialogsOpenedFromEachPaneGiveActivationBackToIt)
{
    CChildFrame* a = OpenWindowA();
    CChildFrame* b = OpenSqliteWindowB();
    ASSERT_TRUE(a && b);
    // A grid in B's output pane.
    ClickAt(Editor(b));
    ASSERT_TRUE(WaitUntil([&] { return ActiveIn(b, Editor(b)); }));
    x.PressKey(Qt::Key_F5);
    ASSERT_TRUE(WaitUntil(
        [&] { return !WindowStateOf(*b).m_gridList.empty() && !WindowStateOf(*b).m_bRunning; }));
    CMSHFlexGridCtrl* grid = WindowStateOf(*b).m_gridList[0]->GetControl();
    ASSERT_TRUE(WaitUntil([&] { return grid->View()->isVisible(); }));
    // Print dialogs need a printer: jobs go to a file.
    ui::SetPrintToFile(testsupport::MakeTempFolder(QStringLiteral("dialogs")) + "/out.pdf");

    CSchemaView* explorer = Explorer(b);
    const std::vector<std::pair<QKeyCombination, const char*>> windowKeys = {
        {Qt::CTRL | Qt::Key_O, "Open (Ctrl+O)"},
        {Qt::CTRL | Qt::Key_P, "Print (Ctrl+P)"},
        {Qt::CTRL | Qt::SHIFT | Qt::Key_G, "Change Attributes (Ctrl+Shift+G)"},
        {Qt::CTRL | Qt::SHIFT | Qt::Key_H, "Connection String (Ctrl+Shift+H)"},
    };
    struct Pane
    {
        const char* name;
        QWidget* widget;
        std::function<void()> focus;
        std::vector<std::pair<QKeyCombination, const char*>> ownKeys;
    };
    const std::vector<Pane> panes = {
        {"explorer",
         explorer,
         [&]
         {
             QRect r;
             explorer->GetItemRect(explorer->GetRootItem(), &r, true);
             ClickAt(explorer->viewport(), r);
         },
         {{Qt::CTRL | Qt::Key_F, "Find (Ctrl+F)"}}},
        {"editor",
         Editor(b),
         [&] { ClickAt(Editor(b)); },
         {{Qt::CTRL | Qt::Key_F, "Find (Ctrl+F)"}, {Qt::CTRL | Qt::Key_H, "Replace (Ctrl+H)"}}},
        {"result grid",
         grid,
         [&]
         {
             QTableView* cells = grid->View();
             ClickAt(cells->viewport(), cells->visualRect(cells->model()->index(1, 1)));
         },
         {{Qt::CTRL | Qt::Key_F, "Find (Ctrl+F)"}}},
    };

    QStringList astray;
    for (const Pane& pane : panes)
    {
        std::vector<std::pair<QKeyCombination, const char*>> keys = windowKeys;
        keys.insert(keys.end(), pane.ownKeys.begin(), pane.ownKeys.end());
        for (const auto& [key, what] : keys)
        {
            const QString name = QStringLiteral("%1: %2").arg(pane.name, what);
            // The pane has the focus still when the last case went well.
            if (!ActiveIn(b, pane.widget))
                pane.focus();
            ASSERT_TRUE(WaitUntil([&] { return ActiveIn(b, pane.widget); }))
                << name.toStdString() << ": the pane never had the focus; it is in "
                << (QApplication::focusWidget()
                        ? QApplication::focusWidget()->metaObject()->className()
                        : "nothing")
                << ", active: " << XActiveName().toStdString();
            QString dialog;
            UserScript script;
            script
                .Then(
                    name, [] { return true; },
                    [&] { x.PressKey(key.key(), key.keyboardModifiers()); })
                .Then(
                    name + QStringLiteral(": its dialog, active"),
                    [&]
                    {
                        QWidget* active = QApplication::activeWindow();
                        if (!active || active == frame || !XActive(active))
                            return false;
                        dialog = active->windowTitle();
                        return true;
                    },
                    [&] { x.PressKey(Qt::Key_Escape); })
                .Then(name + QStringLiteral(": the dialog closed"),
                      [&] { return !QApplication::activeModalWidget() && XActive(frame); });
            ASSERT_TRUE(script.Run()) << script.Failed().toStdString();
            const bool bBack = WaitUntil([&] { return ActiveIn(b, pane.widget); }, kSettleMs);
            std::cout << "  " << name.toStdString() << " [" << dialog.toStdString()
                      << "]: " << (bBack ? "back in B's pane" : "ASTRAY") << std::endl;
            if (!bBack)
            {
                astray << name + QStringLiteral(" -> ") + XActiveName();
                ActiveIn(b, pane.widget);
                b->MDIActivate();
            }
        }
    }
    ui::SetPrintToFile(QString());
    EXPECT_TRUE(astray.isEmpty()) << astray.join(u'\n').toStdString();
}

} // namespace
} // namespace displaytest
