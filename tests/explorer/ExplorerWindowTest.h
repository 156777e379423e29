// A base for fixtures that drive a connected query window's explorer the way
// a user does: open a folder by key, pick an item of a node's context menu by
// its command and wait for the run it starts, then read what the editor
// selected and the rows of the run's grid. The derived fixture opens the
// window, on a SQLite data source of its own by OpenSqliteExplorer() or on
// another connection followed by TakeExplorer(). Test main thread only.
#pragma once

#include "platform/ui/Commands.h"
#include "querywindow/ChildFrame.h"
#include "results/MSHFlexGrid.h"
#include "tests/explorer/ExplorerOdbcSupport.h"
#include "tests/explorer/ExplorerTestSupport.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/ExecuteTestSupport.h"
#include "tests/support/PgCluster.h"
#include "tests/support/QueryWindowHost.h"

#include <QAction>
#include <QMenu>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace explorertest
{
// The command item nID of the menu or of its submenus, or null.
inline QAction* FindMenuItem(QMenu* pMenu, UINT nID)
{
    std::deque<QMenu*> menus;
    if (pMenu)
        menus.push_back(pMenu);
    while (!menus.empty())
    {
        QMenu* current = menus.front();
        menus.pop_front();
        for (QAction* action : current->actions())
        {
            if (action->menu())
                menus.push_back(action->menu());
            else if (CCommandManager::GetCommandId(action) == nID)
                return action;
        }
    }
    return nullptr;
}

class ExplorerWindowTest : public testsupport::QueryWindowHost
{
protected:
    using QueryWindowHost::QueryWindowHost;

    void TearDown() override
    {
        menu.reset(); // a child of the view, which goes with the window
        QueryWindowHost::TearDown();
        fixture.reset(); // after the window, which is connected to it
    }

    // Makes a SQLite data source from the statements of setupSql, opens a
    // window connected to it and takes its explorer. Each data source gets a
    // name of its own, prefix and a number: the driver manager keeps what it
    // read of a data source name for a while.
    void OpenSqliteExplorer(const char* prefix, const QStringList& setupSql)
    {
        static int s_nSource = 0;
        fixture = std::make_unique<SqliteSource>(
            QString::fromLatin1(prefix) + QString::number(++s_nSource), setupSql);
        ASSERT_TRUE(fixture->IsReady()) << fixture->ErrorText().toStdString();
        window = OpenWindowConnectingTo(fixture->ConnectionString());
        ASSERT_NE(window, nullptr);
        ASSERT_NO_FATAL_FAILURE(TakeExplorer());
    }

    // Runs the statements of setupSql (none: nothing) on the shared
    // PostgreSQL cluster, opens a window connected to it and takes its
    // explorer. The caller requires the cluster first (OV_REQUIRE_PG_CLUSTER).
    void OpenPgExplorer(const QStringList& setupSql)
    {
        QString error;
        ASSERT_TRUE(
            setupSql.isEmpty() ||
            RunStatements(testsupport::PgCluster::Shared().ConnectionString(), setupSql, error))
            << error.toStdString();
        window = OpenWindowConnectingTo(testsupport::PgAdoConnectionString());
        ASSERT_NE(window, nullptr);
        ASSERT_NO_FATAL_FAILURE(TakeExplorer());
    }

    // Takes the explorer and its root of the window the fixture opened.
    void TakeExplorer()
    {
        view = WindowStateOf(*window).m_pSchemaView;
        ASSERT_NE(view, nullptr);
        root = view->GetRootItem();
        ASSERT_TRUE(root);
    }

    HTREEITEM OpenFolder(const char* text)
    {
        const HTREEITEM folder = FindChild(view, root, QString::fromLatin1(text));
        EXPECT_TRUE(folder) << text;
        EXPECT_TRUE(OpenByKey(view, folder)) << text;
        return folder;
    }

    // The item nID of the node's popup (or of its submenus), or null; the
    // popup is kept in menu meanwhile.
    QAction* MenuItem(HTREEITEM hItem, UINT nID)
    {
        view->SelectItem(hItem);
        window->ActivateExplorerPane();
        menu.reset(view->GetContextMenu());
        return FindMenuItem(menu.get(), nID);
    }

    // Triggers the enabled item nID of the node's popup and waits for the run.
    void Choose(HTREEITEM hItem, UINT nID)
    {
        QAction* action = MenuItem(hItem, nID);
        ASSERT_NE(action, nullptr) << nID;
        ASSERT_TRUE(action->isEnabled()) << nID;
        action->trigger();
        ASSERT_TRUE(WaitForEnd(window, 30000));
    }

    std::string EditorSelection() const
    {
        return WindowStateOf(*window).m_pQryView->GetRichEditCtrl().GetSelText().toStdString();
    }

    // The rows of the run's one grid, cells joined by '|', captions first.
    std::vector<std::string> GridRows() const
    {
        std::vector<std::string> rows;
        if (WindowStateOf(*window).m_gridList.size() != 1)
            return rows;
        CMSHFlexGridCtrl* grid = WindowStateOf(*window).m_gridList[0]->GetControl();
        for (int row = 0; row < grid->GetRows(); ++row)
        {
            QStringList cells;
            for (int col = 1; col < grid->GetCols(); ++col)
                cells.append(grid->GetTextMatrix(row, col));
            rows.push_back(cells.join(QLatin1Char('|')).toStdString());
        }
        return rows;
    }

    std::unique_ptr<SqliteSource> fixture; // the data source of OpenSqliteExplorer()
    std::unique_ptr<QMenu> menu;
    CChildFrame* window = nullptr;
    CSchemaView* view = nullptr;
    HTREEITEM root;
};
} // namespace explorertest
