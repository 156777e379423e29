// Execute and Save As run from window B, with window A open beside it,
// leaves B the active window with the keys in its editor once the file is
// written: A never comes to the front during the run nor after it. The run
// is started the ways a user starts it (Ctrl+F5 in the editor, the Query
// menu by mouse), with the windows cascaded and tiled, and the file is
// named in the real dialog.
#include "tests/display/DisplayTest.h"

#include "app/Resource.h"
#include "common/CommandIds.h"
#include "platform/ui/Commands.h"
#include "results/ExportDialogEx.h"
#include "results/MSHFlexGrid.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QMdiArea>
#include <QMenuBar>
#include <QTableView>

#include <functional>

namespace displaytest
{
namespace
{
class ExecuteAndSaveActivationTest : public DisplayTest
{
protected:
    // The submenu of menu (or menu itself) that holds command nID.
    static QMenu* MenuHolding(QMenu* menu, UINT nID)
    {
        for (QAction* action : menu->actions())
        {
            if (QMenu* sub = action->menu())
            {
                if (MenuHolding(sub, nID))
                    return sub;
            }
            else if (CCommandManager::GetCommandId(action) == nID)
                return menu;
        }
        return nullptr;
    }

    // Adds to script a click on the menu bar's menu that holds nID, then on
    // its submenus' titles, then on its item.
    void ByMenu(UserScript& script, UINT nID)
    {
        script.Then(
            QStringLiteral("the menu bar"), [] { return true; },
            [this, nID]
            {
                QMenuBar* bar = frame->menuBar();
                for (QAction* action : bar->actions())
                    if (action->menu() && MenuHolding(action->menu(), nID))
                    {
                        x.Click(bar->mapToGlobal(bar->actionGeometry(action).center()));
                        return;
                    }
            });
        auto opened = std::make_shared<QMenu*>(nullptr);
        script.Then(QStringLiteral("the item in the menu"),
                    [this, nID, opened]
                    {
                        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                        if (!menu || !menu->isVisible() || !MenuHolding(menu, nID))
                            return false;
                        for (QAction* action : menu->actions())
                        {
                            QMenu* sub = action->menu();
                            if (!sub && CCommandManager::GetCommandId(action) == nID)
                            {
                                x.Click(menu->mapToGlobal(menu->actionGeometry(action).center()));
                                return true;
                            }
                            if (sub && MenuHolding(sub, nID) && *opened != sub)
                            {
                                *opened = sub;
                                x.Click(menu->mapToGlobal(menu->actionGeometry(action).center()));
                            }
                        }
                        return false;
                    });
    }
};

TEST_F(ExecuteAndSaveActivationTest, TheWindowThatSavedStaysActiveWithTheKeysInItsEditor)
{
    CChildFrame* a = OpenWindowA();
    CChildFrame* b = OpenSqliteWindowB();
    ASSERT_TRUE(a && b);

    // Every window the area makes active, in order, while a case runs.
    QList<CChildFrame*> activated;
    QObject::connect(frame->m_wndMDIClient, &QMdiArea::subWindowActivated, frame,
                     [&activated](QMdiSubWindow* sub)
                     {
                         if (sub)
                             activated << dynamic_cast<CChildFrame*>(sub->widget());
                     });

    struct Case
    {
        const char* name;
        UINT nArrange; // 0: the windows as they are
        std::function<void(UserScript&)> start;
    };
    const std::vector<Case> cases = {
        {"Ctrl+F5, cascaded", res::ID_WINDOW_CASCADE,
         [this](UserScript& script)
         {
             script.Then(
                 QStringLiteral("Ctrl+F5"), [] { return true; },
                 [this] { x.PressKey(Qt::Key_F5, Qt::ControlModifier); });
         }},
        {"Query > Execute and Save As > Export Files..., cascaded", 0,
         [this](UserScript& script) { ByMenu(script, ID_EXECUTE_AND_SAVE_CSV); }},
        {"Ctrl+F5, tiled vertically", res::ID_WINDOW_TILE_VERT,
         [this](UserScript& script)
         {
             script.Then(
                 QStringLiteral("Ctrl+F5"), [] { return true; },
                 [this] { x.PressKey(Qt::Key_F5, Qt::ControlModifier); });
         }},
        {"Query > Execute and Save As > HTML Files..., tiled vertically", 0,
         [this](UserScript& script) { ByMenu(script, ID_EXECUTE_AND_SAVE_HTML); }},
        {"Ctrl+F5, tiled horizontally", res::ID_WINDOW_TILE_HORZ,
         [this](UserScript& script)
         {
             script.Then(
                 QStringLiteral("Ctrl+F5"), [] { return true; },
                 [this] { x.PressKey(Qt::Key_F5, Qt::ControlModifier); });
         }},
    };

    QStringList astray;
    int nCase = 0;
    for (const Case& c : cases)
    {
        const QString name = QString::fromUtf8(c.name);
        if (c.nArrange)
            frame->GetCommandManager().Execute(c.nArrange);
        ClickAt(Editor(b));
        ASSERT_TRUE(WaitUntil([&] { return ActiveIn(b, Editor(b)); }, kSettleMs))
            << name.toStdString() << ": " << RunState(b);
        const QString folder =
            testsupport::MakeTempFolder(QStringLiteral("execsave%1").arg(++nCase));
        activated.clear();
        UserScript script;
        c.start(script);
        script
            .Then(
                name + QStringLiteral(": the save dialog, active"),
                [&]
                {
                    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                    return dialog && QApplication::activeWindow() == dialog && XActive(dialog);
                },
                [&]
                {
                    auto* dialog =
                        dynamic_cast<CExportDialogEx*>(QApplication::activeModalWidget());
                    ASSERT_TRUE(dialog);
                    // Saved where the test looks, opened by no other program.
                    dialog->setDirectory(folder);
                    for (QCheckBox* box :
                         {dialog->ExcelBox(), dialog->OpenHtmlBox(), dialog->XmlBox()})
                        box->setChecked(false);
                    x.PressKey(Qt::Key_Return);
                })
            .Then(name + QStringLiteral(": the dialog closed"),
                  [] { return !QApplication::activeModalWidget(); });
        ASSERT_TRUE(script.Run()) << script.Failed().toStdString();
        ASSERT_TRUE(WaitUntil(
            [&]
            {
                return !WindowStateOf(*b).m_bRunning &&
                       WindowStateOf(*b).m_strStatusText.startsWith(QStringLiteral("Query batch"));
            },
            kSettleMs))
            << name.toStdString() << ": " << RunState(b);
        EXPECT_FALSE(QDir(folder).entryList(QDir::Files).isEmpty())
            << name.toStdString() << ": nothing saved in " << folder.toStdString();
        // What the run's end posted has been handled before the check.
        QApplication::processEvents();
        const bool bBack = WaitUntil([&] { return ActiveIn(b, Editor(b)); }, kSettleMs);
        if (!bBack || activated.contains(a))
            astray << name + QStringLiteral(" -> ") + QString::fromStdString(RunState(b)) +
                          (activated.contains(a) ? QStringLiteral(" (A was made active)")
                                                 : QString());
        if (!bBack)
            b->MDIActivate();
    }
    EXPECT_TRUE(astray.isEmpty()) << astray.join(u'\n').toStdString();
}

} // namespace
} // namespace displaytest

namespace displaytest
{
namespace
{
// Save As from a result grid (Ctrl+S in its cells) leaves the keys in the
// grid once the file is written.
TEST_F(ExecuteAndSaveActivationTest, GridSaveAsLeavesTheKeysInTheGrid)
{
    CChildFrame* a = OpenWindowA();
    CChildFrame* b = OpenSqliteWindowB();
    ASSERT_TRUE(a && b);
    // Two columns: a key has somewhere to move the current cell to.
    Editor(b)->setPlainText(QStringLiteral("select 1 as p, 2 as q"));
    ClickAt(Editor(b));
    ASSERT_TRUE(WaitUntil([&] { return ActiveIn(b, Editor(b)); }));
    x.PressKey(Qt::Key_F5);
    ASSERT_TRUE(WaitUntil(
        [&] { return !WindowStateOf(*b).m_gridList.empty() && !WindowStateOf(*b).m_bRunning; }))
        << RunState(b);
    CMSHFlexGridCtrl* grid = WindowStateOf(*b).m_gridList[0]->GetControl();
    QTableView* cells = grid->View();
    ASSERT_TRUE(WaitUntil([&] { return cells->isVisible(); }));
    ClickAt(cells->viewport(), cells->visualRect(cells->model()->index(1, 1)));
    ASSERT_TRUE(WaitUntil([&] { return ActiveIn(b, cells); })) << RunState(b);
    const QString folder = testsupport::MakeTempFolder(QStringLiteral("gridsave"));
    UserScript script;
    script
        .Then(
            QStringLiteral("Ctrl+S"), [] { return true; },
            [this] { x.PressKey(Qt::Key_S, Qt::ControlModifier); })
        .Then(
            QStringLiteral("the save dialog, active"),
            [&]
            {
                auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                return dialog && QApplication::activeWindow() == dialog && XActive(dialog);
            },
            [&]
            {
                auto* dialog = dynamic_cast<CExportDialogEx*>(QApplication::activeModalWidget());
                ASSERT_TRUE(dialog);
                dialog->setDirectory(folder);
                // The grid's dialog has no XML option.
                for (QCheckBox* box : {dialog->ExcelBox(), dialog->OpenHtmlBox(), dialog->XmlBox()})
                    if (box)
                        box->setChecked(false);
                x.PressKey(Qt::Key_Return);
            })
        .Then(QStringLiteral("the dialog closed"), [] { return !QApplication::activeModalWidget(); });
    ASSERT_TRUE(script.Run()) << script.Failed().toStdString();
    ASSERT_TRUE(WaitUntil([&] { return !QDir(folder).entryList(QDir::Files).isEmpty(); }))
        << "nothing saved in " << folder.toStdString();
    QApplication::processEvents();
    ASSERT_TRUE(WaitUntil([&] { return ActiveIn(b, grid); }, kSettleMs)) << RunState(b);
    // The keys move about the cells again.
    const QModelIndex before = cells->currentIndex();
    x.PressKey(Qt::Key_Right);
    EXPECT_TRUE(WaitUntil([&] { return cells->currentIndex() != before; }, kSettleMs))
        << RunState(b);
}

} // namespace
} // namespace displaytest
