// The active query window after dialogs: a dialog that closes gives
// activation back to the window and pane it came from, never to another
// query window, so the next key runs what the user was looking at.
#include "tests/display/DisplayTest.h"

#include "explorer/SchemaPropertiesSheet.h"
#include "results/MSHFlexGrid.h"
#include "tests/support/PgCluster.h"

#include "tests/display/DisplayOdbc.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QMessageBox>

namespace displaytest
{
namespace
{
class ActivationTest : public DisplayTest
{
protected:
    // The first child of hParent whose text begins with prefix, or null.
    static HTREEITEM FindChildStarting(CSchemaView* view, HTREEITEM hParent, const QString& prefix)
    {
        for (HTREEITEM h = view->GetChildItem(hParent); h; h = view->GetNextSiblingItem(h))
            if (view->GetItemText(h).startsWith(prefix))
                return h;
        return HTREEITEM();
    }

    // Opens the explorer's Tables folder by a click and the Right key, and
    // answers the item of table.
    HTREEITEM OpenTable(CSchemaView* view, const QString& table)
    {
        const HTREEITEM tables =
            FindChildStarting(view, view->GetRootItem(), QStringLiteral("Tables"));
        EXPECT_TRUE(tables);
        if (!tables)
            return HTREEITEM();
        QRect r;
        view->EnsureVisible(tables);
        view->GetItemRect(tables, &r, true);
        ClickAt(view->viewport(), r);
        EXPECT_TRUE(WaitUntil([view, tables] { return view->GetSelectedItem() == tables; }));
        x.PressKey(Qt::Key_Right);
        HTREEITEM item{};
        EXPECT_TRUE(WaitUntil(
            [&]
            {
                item = view->IsLoading() ? HTREEITEM() : FindChildStarting(view, tables, table);
                return bool(item);
            }));
        return item;
    }

    // Presses F5 and answers the window that ran its query.
    CChildFrame* RunByF5(const std::vector<CChildFrame*>& windows)
    {
        x.PressKey(Qt::Key_F5);
        CChildFrame* ran = nullptr;
        WaitUntil(
            [&]
            {
                for (CChildFrame* window : windows)
                    if (!WindowStateOf(*window).m_gridList.empty() &&
                        !WindowStateOf(*window).m_bRunning)
                        ran = window;
                return ran != nullptr;
            },
            15000);
        return ran;
    }
};

TEST_F(ActivationTest, ExplorerPropertiesClosedByEscLeaveTheExplorersWindowActive)
{
    OV_REQUIRE_PG_CLUSTER();
    CChildFrame* a = OpenWindowA();
    CChildFrame* b = OpenPgWindowB();
    ASSERT_TRUE(a && b);
    CSchemaView* view = Explorer(b);
    const HTREEITEM table = OpenTable(view, QStringLiteral("bravo"));
    ASSERT_TRUE(table);

    QRect r;
    view->EnsureVisible(table);
    view->GetItemRect(table, &r, true);
    CSchemaPropertiesSheet* sheet = nullptr;
    UserScript script;
    script
        .Then(
            QStringLiteral("right-click on the table"), [] { return true; },
            [&] { ClickAt(view->viewport(), r, 3); })
        .Then(
            QStringLiteral("the table's popup menu"),
            [] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; },
            [&] {
                ClickMenuItem(qobject_cast<QMenu*>(QApplication::activePopupWidget()),
                              ID_EXPLORER_PROPERTIES);
            })
        .Then(
            QStringLiteral("the property sheet, active"),
            [&]
            {
                sheet = frame->findChild<CSchemaPropertiesSheet*>();
                return sheet && sheet->isVisible() && XActive(sheet);
            },
            [&] { x.PressKey(Qt::Key_Escape); })
        .Then(QStringLiteral("the sheet closed and the main window active"),
              [&] { return !sheet->isVisible() && XActive(frame); });
    ASSERT_TRUE(script.Run()) << script.Failed().toStdString();

    EXPECT_TRUE(WaitUntil([&] { return ActiveIn(b, view); }, kSettleMs))
        << "active: " << XActiveName().toStdString();
    EXPECT_EQ(RunByF5({a, b}), b) << "active: " << XActiveName().toStdString();
}

TEST_F(ActivationTest, DatabaseSwitchAnsweredYesLeavesTheSwitchingWindowActive)
{
    OV_REQUIRE_PG_CLUSTER();
    QString error;
    // A database to switch to; one left by an earlier run of the process is as good.
    if (!RunOnPgCluster(QStringLiteral("create database ovdisplay_other"), error))
    {
        ASSERT_TRUE(error.contains(QStringLiteral("already exists"))) << error.toStdString();
    }
    CChildFrame* a = OpenWindowA();
    CChildFrame* b = OpenPgWindowB();
    ASSERT_TRUE(a && b);
    QComboBox* combo = &WindowStateOf(*b).m_wndCatalogCombo;
    ASSERT_TRUE(combo->isVisible());

    QMessageBox* question = nullptr;
    UserScript script;
    script
        .Then(
            QStringLiteral("a click on the catalog selector"), [] { return true; },
            [&] { ClickAt(combo); })
        .Then(
            QStringLiteral("the selector's list, with the other database"),
            [&] {
                return combo->view()->isVisible() &&
                       combo->findText(QStringLiteral("ovdisplay_other")) >= 0;
            },
            [&]
            {
                QAbstractItemView* list = combo->view();
                const QModelIndex item =
                    list->model()->index(combo->findText(QStringLiteral("ovdisplay_other")), 0);
                list->scrollTo(item);
                ClickAt(list->viewport(), list->visualRect(item));
            })
        .Then(
            QStringLiteral("the question whether to disconnect, active"),
            [&]
            {
                question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                return question && XActive(question);
            },
            [&] { x.PressKey(Qt::Key_Return); })
        .Then(QStringLiteral("the window on the other database"),
              [&]
              {
                  return !QApplication::activeModalWidget() &&
                         WindowStateOf(*b).m_strCurrentCatalog == QStringLiteral("ovdisplay_other");
              });
    ASSERT_TRUE(script.Run()) << script.Failed().toStdString();

    EXPECT_TRUE(WaitUntil([&] { return ActiveIn(b, combo); }, kSettleMs))
        << "active: " << XActiveName().toStdString();
    EXPECT_EQ(RunByF5({a, b}), b) << "active: " << XActiveName().toStdString();
}

} // namespace
} // namespace displaytest
