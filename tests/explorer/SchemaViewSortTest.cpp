// Sorting in the object explorer of a connection to SQLite through ODBC, on
// a fake host (sorting needs no query window), through the commands the
// user picks: a folder sorted before it was
// ever opened, descending by name, ascending again, kept by a refresh and
// reloaded unsorted by Restore Original Order (which shows objects created
// meanwhile); a table's columns sorted both ways and restored to the
// provider's order of the first load.
#include "tests/explorer/ExplorerOdbcSupport.h"
#include "tests/explorer/ExplorerTestSupport.h"
#include "tests/explorer/FakeExplorerHost.h"
#include "tests/support/QueryWindowHost.h"

#include <QAction>
#include <QMenu>

#include <algorithm>
#include <functional>

#include <memory>

using namespace explorertest;

namespace
{
const QStringList kSetup = {
    QStringLiteral("CREATE TABLE Mango (zeta INTEGER, Alpha TEXT, mid REAL, beta INTEGER)"),
    QStringLiteral("CREATE TABLE apple (id INTEGER)"),
    QStringLiteral("CREATE TABLE Zucchini (id INTEGER)"),
    QStringLiteral("CREATE TABLE banana (id INTEGER)"),
    QStringLiteral("CREATE VIEW v_mango AS SELECT zeta, Alpha FROM Mango"),
};

class SchemaViewSortTest : public FakeHostExplorerTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(OpenSqliteExplorer("OvExplorerSort", kSetup));
        tables = FindChild(view, root, QStringLiteral("Tables"));
        ASSERT_TRUE(tables);
    }

    // Picks an item of the selected folder's popup.
    void RunMenuCommand(HTREEITEM hItem, const QString& text)
    {
        view->SelectItem(hItem);
        const std::unique_ptr<QMenu> menu(view->GetContextMenu());
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions())
            if (action->text() == text)
            {
                ASSERT_TRUE(action->isEnabled()) << text.toStdString();
                action->trigger();
                testsupport::SettleEvents();
                return;
            }
        FAIL() << "no menu item " << text.toStdString();
    }

    // Runs a command on the selected node as the window routes it to the
    // explorer: through the view's update handler, then its handler.
    void RunCommand(HTREEITEM hItem, UINT nId)
    {
        view->SelectItem(hItem);
        view->SendMessage(WM_COMMAND, nId);
        testsupport::SettleEvents();
    }

    HTREEITEM tables;
};

TEST_F(SchemaViewSortTest, FolderSortsBothWaysKeepsItsSortOnRefreshAndRestoresByReloading)
{
    ASSERT_FALSE(view->GetItemState(tables, TVIS_EXPANDEDONCE));
    RunMenuCommand(tables, QStringLiteral("Sort D&escending"));
    // Loaded, sorted and opened in one step.
    EXPECT_TRUE(view->GetItemState(tables, TVIS_EXPANDED));
    EXPECT_EQ(ChildTexts(view, tables), Texts({"Zucchini", "Mango", "banana", "apple"}));
    EXPECT_EQ(view->GetItemKind(tables), kindTablesFolderSortedDesc);

    RunMenuCommand(tables, QStringLiteral("Refres&h"));
    EXPECT_EQ(ChildTexts(view, tables), Texts({"Zucchini", "Mango", "banana", "apple"}));
    EXPECT_EQ(view->GetItemKind(tables), kindTablesFolderSortedDesc);

    RunMenuCommand(tables, QStringLiteral("Sor&t Ascending"));
    EXPECT_EQ(ChildTexts(view, tables), Texts({"apple", "banana", "Mango", "Zucchini"}));
    EXPECT_EQ(view->GetItemKind(tables), kindTablesFolderSortedAsc);

    RunMenuCommand(tables, QStringLiteral("Sort D&escending"));
    QString error;
    ASSERT_TRUE(RunStatements(fixture->ConnectionString(),
                              {QStringLiteral("CREATE TABLE cherry (id INTEGER)")}, error))
        << error.toStdString();
    RunMenuCommand(tables, QStringLiteral("Restore Ori&ginal Order"));
    EXPECT_EQ(ChildTexts(view, tables), Texts({"apple", "banana", "cherry", "Mango", "Zucchini"}));
    EXPECT_EQ(view->GetItemKind(tables), kindTablesFolder);
    EXPECT_TRUE(view->GetItemState(tables, TVIS_EXPANDED));
}

TEST_F(SchemaViewSortTest, ColumnsSortedTwiceRestoreToTheFirstLoadsOrder)
{
    ASSERT_TRUE(OpenByKey(view, tables));
    const HTREEITEM mango = FindChild(view, tables, QStringLiteral("Mango"));
    ASSERT_TRUE(mango);
    const std::vector<QString> provider = Texts({"zeta", "Alpha", "mid", "beta"});

    // Never opened: the command loads the columns first.
    RunCommand(mango, ID_EXPLORER_SORT_TABLE_COLUMNS_ASCENDING);
    EXPECT_TRUE(view->GetItemState(mango, TVIS_EXPANDED));
    EXPECT_EQ(ChildTexts(view, mango), Texts({"Alpha", "beta", "mid", "zeta"}));
    EXPECT_EQ(view->GetItemKind(mango), kindTableSortedAsc);

    RunCommand(mango, ID_EXPLORER_SORT_TABLE_COLUMNS_DESCENDING);
    EXPECT_EQ(ChildTexts(view, mango), Texts({"zeta", "mid", "beta", "Alpha"}));
    EXPECT_EQ(view->GetItemKind(mango), kindTableSortedDesc);

    // A refresh of the folder reloads the columns and sorts them again.
    RunMenuCommand(tables, QStringLiteral("Refres&h"));
    const HTREEITEM reloaded = FindChild(view, tables, QStringLiteral("Mango"));
    ASSERT_TRUE(reloaded);
    EXPECT_EQ(ChildTexts(view, reloaded), Texts({"zeta", "mid", "beta", "Alpha"}));
    EXPECT_EQ(view->GetItemKind(reloaded), kindTableSortedDesc);

    RunCommand(reloaded, ID_EXPLORER_RESTORE_TABLE_COLUMN_ORDER);
    EXPECT_EQ(ChildTexts(view, reloaded), provider);
    EXPECT_EQ(view->GetItemKind(reloaded), kindTable);
    const HTREEITEM mangoNow = reloaded;
    for (HTREEITEM h = view->GetChildItem(mangoNow); h; h = view->GetNextSiblingItem(h))
    {
        const CSchemaColumnInfo* column = view->GetColumnInfo(h);
        ASSERT_NE(column, nullptr);
        EXPECT_EQ(column->m_strName, view->GetItemText(h));
    }
    EXPECT_TRUE(view->m_columnOrders.empty());

    // A view's columns take the view kinds.
    const HTREEITEM views = FindChild(view, view->GetRootItem(), QStringLiteral("Views"));
    ASSERT_TRUE(OpenByKey(view, views));
    const HTREEITEM vMango = view->GetChildItem(views);
    RunCommand(vMango, ID_EXPLORER_SORT_VIEW_COLUMNS_DESCENDING);
    EXPECT_EQ(ChildTexts(view, vMango), Texts({"zeta", "Alpha"}));
    EXPECT_EQ(view->GetItemKind(vMango), kindViewSortedDesc);
    RunCommand(vMango, ID_EXPLORER_SORT_VIEW_COLUMNS_ASCENDING);
    EXPECT_EQ(ChildTexts(view, vMango), Texts({"Alpha", "zeta"}));
    RunCommand(vMango, ID_EXPLORER_RESTORE_VIEW_COLUMN_ORDER);
    EXPECT_EQ(ChildTexts(view, vMango), Texts({"zeta", "Alpha"}));
    EXPECT_EQ(view->GetItemKind(vMango), kindView);
}

TEST_F(SchemaViewSortTest, RestoreAfterARefreshThatChangedTheColumnsShowsTheNewProviderOrder)
{
    // Each case changes the table between the sort and the refresh; the
    // restored order is the one the refreshed load gave, every node with
    // its own record.
    struct Case
    {
        const char* table;
        const char* create;
        const char* change;
        std::vector<QString> restored;
    };
    const Case cases[] = {
        {"added", "CREATE TABLE added (a INTEGER, c INTEGER)",
         "ALTER TABLE added ADD COLUMN b INTEGER", Texts({"a", "c", "b"})},
        {"dropped", "CREATE TABLE dropped (a INTEGER, c INTEGER, b INTEGER)",
         "ALTER TABLE dropped DROP COLUMN c", Texts({"a", "b"})},
        {"renamed", "CREATE TABLE renamed (a INTEGER, c INTEGER)",
         "ALTER TABLE renamed RENAME COLUMN a TO z", Texts({"z", "c"})},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.table);
        QString error;
        ASSERT_TRUE(
            RunStatements(fixture->ConnectionString(), {QString::fromLatin1(test.create)}, error))
            << error.toStdString();
        RunMenuCommand(tables, QStringLiteral("Refres&h"));
        ASSERT_TRUE(OpenByKey(view, tables));
        const HTREEITEM table = FindChild(view, tables, QString::fromLatin1(test.table));
        ASSERT_TRUE(table);
        RunMenuCommand(table, QStringLiteral("Sort Columns D&escending"));

        ASSERT_TRUE(
            RunStatements(fixture->ConnectionString(), {QString::fromLatin1(test.change)}, error))
            << error.toStdString();
        RunMenuCommand(tables, QStringLiteral("Refres&h"));
        const HTREEITEM reloaded = FindChild(view, tables, QString::fromLatin1(test.table));
        ASSERT_TRUE(reloaded);
        std::vector<QString> descending = test.restored;
        std::sort(descending.begin(), descending.end(), std::greater<>());
        EXPECT_EQ(ChildTexts(view, reloaded), descending);

        RunMenuCommand(reloaded, QStringLiteral("Restore Ori&ginal Order"));
        EXPECT_EQ(ChildTexts(view, reloaded), test.restored);
        for (HTREEITEM h = view->GetChildItem(reloaded); h; h = view->GetNextSiblingItem(h))
        {
            const CSchemaColumnInfo* column = view->GetColumnInfo(h);
            ASSERT_NE(column, nullptr);
            EXPECT_EQ(column->m_strName, view->GetItemText(h));
        }
    }
}

TEST_F(SchemaViewSortTest, ATableMadeAgainAndOpenedByTheUserRestoresItsNewColumnsOrder)
{
    const auto run = [this](const char* sql)
    {
        QString error;
        ASSERT_TRUE(RunStatements(fixture->ConnectionString(), {QString::fromLatin1(sql)}, error))
            << error.toStdString();
    };
    run("CREATE TABLE remade (a INTEGER, c INTEGER)");
    RunMenuCommand(tables, QStringLiteral("Refres&h"));
    ASSERT_TRUE(OpenByKey(view, tables));
    RunMenuCommand(FindChild(view, tables, QStringLiteral("remade")),
                   QStringLiteral("Sort Columns D&escending"));
    // Gone at one refresh, back with other columns at the next: the node
    // is new and unopened, and the user opens it.
    run("DROP TABLE remade");
    RunMenuCommand(tables, QStringLiteral("Refres&h"));
    ASSERT_FALSE(FindChild(view, tables, QStringLiteral("remade")));
    run("CREATE TABLE remade (a INTEGER, d INTEGER, b INTEGER)");
    RunMenuCommand(tables, QStringLiteral("Refres&h"));
    const HTREEITEM remade = FindChild(view, tables, QStringLiteral("remade"));
    ASSERT_TRUE(remade);
    ASSERT_TRUE(OpenByKey(view, remade));
    RunMenuCommand(remade, QStringLiteral("Sort Columns D&escending"));
    EXPECT_EQ(ChildTexts(view, remade), Texts({"d", "b", "a"}));
    RunMenuCommand(remade, QStringLiteral("Restore Ori&ginal Order"));
    EXPECT_EQ(ChildTexts(view, remade), Texts({"a", "d", "b"}));
}

TEST_F(SchemaViewSortTest, SameNamedTablesOfTwoCatalogsKeepTheirOwnColumnOrders)
{
    ASSERT_TRUE(OpenByKey(view, tables));
    const HTREEITEM mango = FindChild(view, tables, QStringLiteral("Mango"));
    RunCommand(mango, ID_EXPLORER_SORT_TABLE_COLUMNS_ASCENDING);
    ASSERT_EQ(view->m_columnOrders.size(), 1u);
    // The same type, schema and name under another catalog is another
    // table: its first sort remembers its own order.
    CSchemaObjectInfo* record = view->GetObjectInfo(mango);
    ASSERT_NE(record, nullptr);
    const QString catalog = record->m_strCatalog;
    record->m_strCatalog = catalog + QStringLiteral("_other");
    RunCommand(mango, ID_EXPLORER_SORT_TABLE_COLUMNS_DESCENDING);
    EXPECT_EQ(view->m_columnOrders.size(), 2u);
    // Restoring the other one brings back what it saw: the ascending order.
    RunCommand(mango, ID_EXPLORER_RESTORE_TABLE_COLUMN_ORDER);
    EXPECT_EQ(ChildTexts(view, mango), Texts({"Alpha", "beta", "mid", "zeta"}));
    record->m_strCatalog = catalog;
    RunCommand(mango, ID_EXPLORER_RESTORE_TABLE_COLUMN_ORDER);
    EXPECT_EQ(ChildTexts(view, mango), Texts({"zeta", "Alpha", "mid", "beta"}));
    EXPECT_TRUE(view->m_columnOrders.empty());
}
} // namespace
