// The explorer's context menus: the items of each node kind in order, which
// items are greyed by the selection, the window's run, its connection, the
// DBMS and the sort in force, Dependencies reached through its item, the
// open connections appended when the option is on, and the menu opened from
// the keyboard at the selected node's text, against SQLite.
#include "common/TreeHelpers.h"
#include "platform/ui/Commands.h"
#include "tests/explorer/ExplorerTestSupport.h"
#include "tests/explorer/ExplorerWindowTest.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/PopupCatcher.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QScrollBar>

#include <deque>
#include <map>
#include <memory>
#include <string>

using namespace explorertest;

namespace
{
// The statements that build the test database, run in this order by OpenSqliteExplorer. The names
// with an apostrophe, it's and c'ol, are there to show how generated SQL quotes them, and v_plain
// gives the view tests a node of their own. Later tests compare editor text with these names, so a
// rename here must be repeated in them.
QStringList SetupSql()
{
    // The loop below pads each number to two digits with zeros, so i = 7 gives t07 and the last
    // table is t59. The scrolling test needs this length: it moves the plain node above the
    // visible area, which a short folder would not allow.
    QStringList sql = {
        QStringLiteral("CREATE TABLE plain (id INTEGER PRIMARY KEY, name TEXT)"),
        QStringLiteral("CREATE TABLE \"it's\" (\"c'ol\" INTEGER, other TEXT)"),
        QStringLiteral("CREATE VIEW v_plain AS SELECT name, id FROM plain"),
    };
    // Enough tables that the folder does not fit the explorer.
    for (int i = 0; i < 60; ++i)
        sql.append(QStringLiteral("CREATE TABLE t%1 (x INTEGER)").arg(i, 2, 10, QLatin1Char('0')));
    return sql;
}

// A menu as texts: "-" for a separator, "text>[a|b]" for a submenu, and a
// leading "~" for a greyed item.
std::vector<std::string> Layout(const QMenu* menu)
{
    // Texts are kept with their & mnemonics, so a moved access key fails a comparison just as a
    // changed word does.
    std::vector<std::string> items;
    for (const QAction* action : menu->actions())
    {
        // The kinds of action are told apart in this order: separator, then submenu, then plain
        // item. A separator is written as "-" whatever text it may carry.
        if (action->isSeparator())
            items.emplace_back("-");
        else if (const QMenu* sub = action->menu())
        {
            // A submenu is laid out by a recursive call and joined into one entry, so the outer
            // list keeps one string per action. Open with its two items becomes "&Open>[Return
            // &Top...|Return &All Rows]", with the bar put before each inner item except the
            // first.
            std::string text = action->text().toStdString() + ">[";
            const std::vector<std::string> inner = Layout(sub);
            for (size_t i = 0; i < inner.size(); ++i)
                text += (i ? "|" : "") + inner[i];
            items.push_back(text + "]");
        }
        else
            items.push_back(action->text().toStdString());
    }
    return items;
}

// Every command item of the menu and its submenus by id (the first one).
std::map<UINT, QAction*> ItemsById(QMenu* menu)
{
    // The map holds plain pointers to actions that belong to the menu, so it can be used only
    // while that menu lives.
    std::map<UINT, QAction*> items;
    // The queue makes the walk breadth first: the items of the top menu are recorded before those
    // of its submenus. Together with emplace, which leaves an existing key alone, this means a
    // top-level item wins over a submenu item with the same id.
    std::deque<QMenu*> menus{menu};
    while (!menus.empty())
    {
        QMenu* current = menus.front();
        menus.pop_front();
        for (QAction* action : current->actions())
        {
            // An action that opens a submenu is not recorded itself; its menu is queued and its
            // items are recorded later. An action whose command id is 0 is left out, so looking up
            // a missing command finds nothing rather than some item without an id.
            if (action->menu())
                menus.push_back(action->menu());
            else if (const UINT nID = CCommandManager::GetCommandId(action))
                items.emplace(nID, action);
        }
    }
    return items;
}

// Command items and whether each should be enabled, in the order checked.
using ItemStates = std::vector<std::pair<UINT, bool>>;

// Whether each item of expected is there and enabled or greyed as expected
// says; a failure lists every item as "id:1", "id:0" or "id:missing".
testing::AssertionResult ItemsHaveStates(const std::map<UINT, QAction*>& items,
                                         const ItemStates& expected)
{
    std::string actualText;
    std::string expectedText;
    // The loop does not stop at the first mismatch, because the failure text is meant to show the
    // state of all the items asked for. Items of the menu that expected does not name are not
    // looked at, so a test lists just the ids it cares about.
    bool bMatch = true;
    for (const auto& [nID, bEnabled] : expected)
    {
        const auto it = items.find(nID);
        const char* state = it == items.end() ? ":missing" : it->second->isEnabled() ? ":1" : ":0";
        // The test against end() has to come before the dereference. A missing item counts as a
        // mismatch even where the expected state is greyed: an expected {id, false} with no such
        // item prints "id:missing" and fails.
        bMatch = bMatch && it != items.end() && it->second->isEnabled() == bEnabled;
        actualText += " " + std::to_string(nID) + state;
        expectedText += " " + std::to_string(nID) + (bEnabled ? ":1" : ":0");
    }
    if (bMatch)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "items:  " << actualText << "\nexpected:" << expectedText;
}

// Gives each test an explorer open on the SetupSql database, with the Tables folder already looked
// up. Tests then either ask HasStates about a node, which builds a new popup through Popup, or
// build the popup themselves when the selection or the window must differ from what Popup sets.
class SchemaViewContextMenuTest : public ExplorerWindowTest
{
protected:
    // The frame is kept small on purpose: the Shift+F10 test asserts that the text of a table node
    // runs past the right edge of the explorer, so a wider frame could break its precondition.
    SchemaViewContextMenuTest()
        : ExplorerWindowTest({.frameSize = {700, 500}, .clearOptions = true})
    {
    }

    void SetUp() override
    {
        // The call names its class, so exactly QueryWindowHost's set-up runs at this point, and
        // the explorer is then opened here with this file's own statements.
        QueryWindowHost::SetUp();
        // A fatal failure inside a helper only returns from that helper. The macro ends SetUp as
        // well, so view and root are not used after a failed open.
        ASSERT_NO_FATAL_FAILURE(OpenSqliteExplorer("OvExplorerMenu", SetupSql()));
        tables = FindChild(view, root, QStringLiteral("Tables"));
        ASSERT_TRUE(tables);
    }

    void TearDown() override
    {
        // GoogleTest calls TearDown even when SetUp or the test body stopped at a failed ASSERT,
        // so window may still be null and the long query of the run test may still be going. The
        // query is cancelled and waited for before the base class takes the window down.
        if (window && WindowStateOf(*window).m_bRunning)
        {
            window->CancelQuery();
            WaitForEnd(window, 60000);
        }
        ExplorerWindowTest::TearDown();
    }

    HTREEITEM Child(HTREEITEM hParent, const char* text) const
    {
        return FindChild(view, hParent, QString::fromUtf8(text));
    }

    // The popup of the node, kept in menu, with its items by id.
    std::map<UINT, QAction*> Popup(HTREEITEM hItem)
    {
        // The node is selected before the menu is built, because GetContextMenu takes no node and
        // works from the view's own state. This call replaces the selection, so a test about
        // several selected nodes cannot go through Popup.
        view->SelectItem(hItem);
        window->ActivateExplorerPane();
        // The reset drops the menu of the previous call, and its actions go with it. A map
        // returned by an earlier Popup must therefore not be used after this line.
        menu.reset(view->GetContextMenu());
        // With no menu the map is empty, so HasStates reports each expected item as missing
        // instead of crashing.
        return menu ? ItemsById(menu.get()) : std::map<UINT, QAction*>();
    }

    // Whether the node's popup has each item of expected enabled or greyed
    // as expected says.
    testing::AssertionResult HasStates(HTREEITEM hItem, const ItemStates& expected)
    {
        return ItemsHaveStates(Popup(hItem), expected);
    }

    // Set in SetUp, which fails the test when the folder is not found, so the test bodies use it
    // without a check of their own.
    HTREEITEM tables;
};

// Compares the whole layout of each popup, order and separators included. Whether items are
// enabled plays no part here; the tests further down cover that.
TEST_F(SchemaViewContextMenuTest, EveryKindHasItsPopupWithItsItemsInOrder)
{
    const std::vector<std::string> noData = {"&Find..."};
    const std::vector<std::string> rootItems = {
        "&Expand All", "C&ollapse All",      "-", "&Find...",   "-", "Refres&h",
        "-",           "&Connection String", "-", "&Properties"};
    const std::vector<std::string> folder = {"F&ilter>[Sett&ings...|&Remove]",
                                             "-",
                                             "&Find...",
                                             "-",
                                             "Sor&t Ascending",
                                             "Sort D&escending",
                                             "Restore Ori&ginal Order",
                                             "-",
                                             "Refres&h",
                                             "-",
                                             "&Properties"};
    // One string for the whole submenu, as Layout writes it. The table, column and view lists
    // share it, so a change to the Save As items is made in this one place.
    const std::string saveAs =
        "Save &As>[&Export Files...|&HTML Files...|&XML Files...|&ADTG Files...]";
    const std::vector<std::string> table = {"&Open>[Return &Top...|Return &All Rows]",
                                            "-",
                                            "&Definition",
                                            "Dependencie&s",
                                            "-",
                                            "&Copy",
                                            "-",
                                            "&Find...",
                                            "-",
                                            "Sor&t Columns Ascending",
                                            "Sort Columns D&escending",
                                            "Restore Ori&ginal Order",
                                            "-",
                                            saveAs,
                                            "-",
                                            "&Relationships",
                                            "&Indexes",
                                            "Co&nstraints",
                                            "Per&missions",
                                            "-",
                                            "&Properties"};
    const std::vector<std::string> column = {"Selec&t>[Return &Top...|Return &All Rows]",
                                             "-",
                                             "Dependencie&s",
                                             "-",
                                             "&Copy",
                                             "-",
                                             "&Find...",
                                             "-",
                                             saveAs,
                                             "-",
                                             "Per&missions",
                                             "-",
                                             "&Properties"};
    const std::vector<std::string> procedureColumn = {"&Copy", "-", "&Find...", "-", "&Properties"};
    const std::vector<std::string> viewItems = {"&Open>[Return &Top...|Return &All Rows]",
                                                "-",
                                                "&Definition",
                                                "Dependencie&s",
                                                "-",
                                                "&Copy",
                                                "-",
                                                "&Find...",
                                                "-",
                                                "Sor&t Columns Ascending",
                                                "Sort Columns D&escending",
                                                "Restore Ori&ginal Order",
                                                "-",
                                                saveAs,
                                                "-",
                                                "&Indexes",
                                                "Per&missions",
                                                "-",
                                                "&Properties"};
    const std::vector<std::string> procedure = {"&Definition", "Dependencie&s", "-", "&Copy",
                                                "-",           "&Find...",      "-", "&Properties"};
    // One row per popup: the node kinds that share it, the title of the menu and its expected
    // layout. The layout is held by pointer to the vectors above, which live until the test ends.
    struct Case
    {
        std::vector<int> kinds;
        const char* name;
        const std::vector<std::string>* items;
    };
    // The rows name the kinds 0 to 34 once each, 35 in all. A new kind belongs in exactly one row,
    // since the count at the end adds up visits and does not look for duplicates.
    const Case cases[] = {
        {{0, 18}, "<No Data>", &noData},
        {{1}, "Root", &rootItems},
        {{2, 5, 7, 23, 24, 25, 26, 27, 28}, "Tables_Views_Procs", &folder},
        {{9, 11, 13, 29, 30, 31, 32, 33, 34}, "Sys_Aliases_Syn_Temp_Tables", &folder},
        {{3, 10, 12, 14, 19, 20}, "Table", &table},
        {{4, 16, 17}, "Table_View_Column", &column},
        {{15}, "Procedure Column", &procedureColumn},
        {{6, 21, 22}, "View", &viewItems},
        {{8}, "Procedure", &procedure},
    };
    // The popup follows the node's kind alone: one node takes each kind in
    // turn.
    const HTREEITEM node = InsertTreeItem(view, QStringLiteral("node"), root, 0, 0, -1, TVI_LAST);
    ASSERT_TRUE(node);
    int nCovered = 0;
    for (const Case& test : cases)
    {
        for (const int nKind : test.kinds)
        {
            // Adds the kind number to any failure below, as many kinds share one title and one
            // layout and could not be told apart by those.
            SCOPED_TRACE(nKind);
            // The image index of a node is its kind, so changing the image is enough to turn the
            // node into another kind. Both images get the same number, and the kind thus does not
            // depend on which of the two is read once Popup selects the node.
            ASSERT_TRUE(view->SetItemImage(node, nKind, nKind));
            // The returned map is not needed; the call is made for the menu it leaves in the
            // member, which is checked before it is used.
            Popup(node);
            ASSERT_NE(menu, nullptr);
            EXPECT_EQ(menu->title().toStdString(), test.name);
            EXPECT_EQ(Layout(menu.get()), *test.items);
            ++nCovered;
        }
    }
    // Ties the table to the number of kinds in the program: raising that count without adding the
    // new kind to a row fails here.
    EXPECT_EQ(nCovered, kSchemaNodeKindCount);
}

TEST_F(SchemaViewContextMenuTest, TwoSelectedColumnsKeepSelectCopyAndSaveAsAndGreyTheRest)
{
    // A DBMS with column dependencies, so only the selection greys them.
    WindowStateOf(*window).m_bCanShowDependenciesEx = 1;
    ASSERT_TRUE(OpenByKey(view, tables));
    const HTREEITEM quoted = Child(tables, "it's");
    ASSERT_TRUE(OpenByKey(view, quoted));
    const HTREEITEM first = view->GetChildItem(quoted);
    const HTREEITEM second = view->GetNextSiblingItem(first);
    // The starting point: with one column selected all these items are enabled. What is greyed in
    // the second check can then only come from the second selected column.
    EXPECT_TRUE(HasStates(second, {{ID_EXPLORER_SELECT_TOP_ROWS, true},
                                   {ID_EXPLORER_SELECT_ALL_ROWS, true},
                                   {ID_EXPLORER_DEPENDENCIES, true},
                                   {ID_EDIT_COPY, true},
                                   {ID_EDIT_FIND, true},
                                   {ID_EXPLORER_SAVE_EXPORT, true},
                                   {ID_EXPLORER_SAVE_HTML, true},
                                   {ID_EXPLORER_SAVE_XML, true},
                                   {ID_EXPLORER_SAVE_ADTG, true},
                                   {ID_EXPLORER_COLUMN_PERMISSIONS, true},
                                   {ID_EXPLORER_PROPERTIES, true}}));

    // Selecting the first column and pressing Shift+Down extends the selection by one node. The
    // two asserts after it make sure that the focus moved and both columns are selected before the
    // menu is built.
    view->SelectItem(first);
    SendKey(view, Qt::Key_Down, Qt::ShiftModifier);
    ASSERT_EQ(view->GetSelectedItem(), second);
    ASSERT_EQ(view->GetSelectedCount(), 2);
    // These are the steps of Popup without its SelectItem call, which would put a single node in
    // place of the pair.
    window->ActivateExplorerPane();
    menu.reset(view->GetContextMenu());
    ASSERT_NE(menu, nullptr);
    // Kept in a variable because one of the actions is triggered afterwards, which needs the menu
    // they belong to still alive.
    const std::map<UINT, QAction*> items = ItemsById(menu.get());
    EXPECT_TRUE(ItemsHaveStates(items, {{ID_EXPLORER_SELECT_TOP_ROWS, true},
                                        {ID_EXPLORER_SELECT_ALL_ROWS, true},
                                        {ID_EXPLORER_DEPENDENCIES, false},
                                        {ID_EDIT_COPY, true},
                                        {ID_EDIT_FIND, false},
                                        {ID_EXPLORER_SAVE_EXPORT, true},
                                        {ID_EXPLORER_SAVE_HTML, true},
                                        {ID_EXPLORER_SAVE_XML, true},
                                        {ID_EXPLORER_SAVE_ADTG, true},
                                        {ID_EXPLORER_COLUMN_PERMISSIONS, false},
                                        {ID_EXPLORER_PROPERTIES, false}}));
    // Both columns are still selected, and Select picks both.
    items.at(ID_EXPLORER_SELECT_ALL_ROWS)->trigger();
    // Triggering the item starts a run, so the test waits for its end before it reads the editor.
    ASSERT_TRUE(WaitForEnd(window, 30000));
    // The columns come in tree order and both are in double quotes, although only c'ol holds a
    // special character. An apostrophe inside double quotes is not doubled.
    EXPECT_EQ(EditorSelection(), "SELECT \"c'ol\", \"other\" FROM \"it's\"\nGO");
}

TEST_F(SchemaViewContextMenuTest, ARunGreysTheItemsThatWouldUseTheConnection)
{
    // These flags make the window claim support for definitions and dependencies. Without them the
    // items could be grey because of the DBMS, and the checks below would say nothing about the
    // run.
    WindowStateOf(*window).m_bCanShowDependencies = 1;
    WindowStateOf(*window).m_bCanShowDependenciesEx = 1;
    WindowStateOf(*window).m_bCanShowTableDefinition = 1;
    WindowStateOf(*window).m_bCanShowViewDefinition = 1;
    // The tables folder and plain are opened before the run starts, so that the checks can set an
    // opened table against one whose columns were not loaded.
    ASSERT_TRUE(OpenByKey(view, tables));
    const HTREEITEM plain = Child(tables, "plain");
    ASSERT_TRUE(OpenByKey(view, plain));
    const HTREEITEM column = view->GetChildItem(plain);
    const HTREEITEM quoted = Child(tables, "it's"); // never opened
    const HTREEITEM views = Child(root, "Views");   // never opened
    // Confirms the precondition of the sort checks: had this table been expanded before, its
    // column sorts would be expected to behave like those of plain.
    ASSERT_FALSE(view->GetItemState(quoted, TVIS_EXPANDEDONCE));

    // The query has SQLite generate and count a hundred million rows, which keeps the run going
    // while the menus are checked. It is not meant to finish; the test cancels it.
    StartRun(window, QStringLiteral("WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 "
                                    "FROM c WHERE n < 100000000) SELECT count(*) FROM c"));
    ASSERT_EQ(WindowStateOf(*window).m_bRunning, 1);

    // The properties of the connection and of folders stay at hand; those
    // of tables, views and columns wait for the run.
    EXPECT_TRUE(HasStates(root, {{ID_EXPLORER_EXPAND_ALL, false},
                                 {ID_EXPLORER_COLLAPSE_ALL, true},
                                 {ID_EDIT_FIND, false},
                                 {ID_EXPLORER_REFRESH, false},
                                 {ID_EXPLORER_CONNECTION_STRING, true},
                                 {ID_EXPLORER_PROPERTIES, true}}));
    // An opened table can still sort its columns; one never opened cannot.
    EXPECT_TRUE(HasStates(plain, {{ID_EXPLORER_RELATIONSHIPS, false},
                                  {ID_EXPLORER_PROPERTIES, false},
                                  {ID_EXPLORER_OPEN_TOP_ROWS, false},
                                  {ID_EXPLORER_OPEN_ALL_ROWS, false},
                                  {ID_EXPLORER_TABLE_DEFINITION, false},
                                  {ID_EXPLORER_DEPENDENCIES, false},
                                  {ID_EDIT_COPY, true},
                                  {ID_EDIT_FIND, false},
                                  {ID_EXPLORER_SORT_TABLE_COLUMNS_ASCENDING, true},
                                  {ID_EXPLORER_SORT_TABLE_COLUMNS_DESCENDING, true},
                                  {ID_EXPLORER_SAVE_EXPORT, false},
                                  {ID_EXPLORER_SAVE_ADTG, false}}));
    // Differs from plain in the two column sorts, which are greyed here. Copy stays enabled for
    // both tables, as it does for the column below.
    EXPECT_TRUE(HasStates(quoted, {{ID_EXPLORER_OPEN_TOP_ROWS, false},
                                   {ID_EXPLORER_OPEN_ALL_ROWS, false},
                                   {ID_EXPLORER_TABLE_DEFINITION, false},
                                   {ID_EXPLORER_DEPENDENCIES, false},
                                   {ID_EDIT_COPY, true},
                                   {ID_EDIT_FIND, false},
                                   {ID_EXPLORER_SORT_TABLE_COLUMNS_ASCENDING, false},
                                   {ID_EXPLORER_SORT_TABLE_COLUMNS_DESCENDING, false},
                                   {ID_EXPLORER_SAVE_EXPORT, false},
                                   {ID_EXPLORER_SAVE_ADTG, false}}));
    EXPECT_TRUE(HasStates(column, {{ID_EXPLORER_SELECT_TOP_ROWS, false},
                                   {ID_EXPLORER_SELECT_ALL_ROWS, false},
                                   {ID_EXPLORER_DEPENDENCIES, false},
                                   {ID_EDIT_COPY, true},
                                   {ID_EXPLORER_SAVE_XML, false},
                                   {ID_EXPLORER_COLUMN_PERMISSIONS, false}}));
    // An opened folder sorts; one never opened does not; neither restores
    // nor filters.
    EXPECT_TRUE(HasStates(views, {{ID_EXPLORER_PROPERTIES, true},
                                  {ID_EXPLORER_FILTER_SETTINGS, false},
                                  {ID_EXPLORER_SORT_ASCENDING, false},
                                  {ID_EXPLORER_SORT_DESCENDING, false},
                                  {ID_EXPLORER_RESTORE_FOLDER_ORDER, false},
                                  {ID_EXPLORER_REFRESH, false}}));

    // Both the cancel and the wait must succeed, as the states checked next are those of an idle
    // window.
    ASSERT_TRUE(window->CancelQuery());
    ASSERT_TRUE(WaitForEnd(window, 60000));
    // The same node with items that were grey a moment ago, now all enabled, which shows that the
    // run alone had greyed them.
    EXPECT_TRUE(HasStates(plain, {{ID_EXPLORER_OPEN_TOP_ROWS, true},
                                  {ID_EXPLORER_OPEN_ALL_ROWS, true},
                                  {ID_EXPLORER_TABLE_DEFINITION, true},
                                  {ID_EXPLORER_DEPENDENCIES, true},
                                  {ID_EDIT_COPY, true},
                                  {ID_EDIT_FIND, true},
                                  {ID_EXPLORER_SORT_TABLE_COLUMNS_ASCENDING, true},
                                  {ID_EXPLORER_SORT_TABLE_COLUMNS_DESCENDING, true},
                                  {ID_EXPLORER_SAVE_EXPORT, true},
                                  {ID_EXPLORER_SAVE_ADTG, true}}));
}

TEST_F(SchemaViewContextMenuTest, AClosedConnectionGreysWhatNeedsItAndKeepsTheTreeCommands)
{
    // Definitions are switched on, so that the greyed Definition item further down is due to the
    // closed connection and not to the DBMS.
    WindowStateOf(*window).m_bCanShowTableDefinition = 1;
    // The folder is opened while there is still a connection to read the tables from; plain could
    // not be found in it otherwise.
    ASSERT_TRUE(OpenByKey(view, tables));
    const HTREEITEM plain = Child(tables, "plain");
    window->CloseConnection();
    ASSERT_EQ(WindowStateOf(*window).m_nConnectionState, 0);

    // Expand All and Find stay enabled here, whereas a run greys both. Refresh is greyed in either
    // case.
    EXPECT_TRUE(HasStates(root, {{ID_EXPLORER_EXPAND_ALL, true},
                                 {ID_EDIT_FIND, true},
                                 {ID_EXPLORER_REFRESH, false},
                                 {ID_EXPLORER_CONNECTION_STRING, false}}));
    // The folder was opened, yet its sort is greyed, while the column sort of plain below stays
    // enabled.
    EXPECT_TRUE(HasStates(tables, {{ID_EXPLORER_FILTER_SETTINGS, false},
                                   {ID_EDIT_FIND, true},
                                   {ID_EXPLORER_SORT_ASCENDING, false},
                                   {ID_EXPLORER_REFRESH, false}}));
    EXPECT_TRUE(HasStates(plain, {{ID_EXPLORER_OPEN_ALL_ROWS, false},
                                  {ID_EXPLORER_TABLE_DEFINITION, false},
                                  {ID_EDIT_COPY, true},
                                  {ID_EDIT_FIND, true},
                                  {ID_EXPLORER_SORT_TABLE_COLUMNS_ASCENDING, true},
                                  {ID_EXPLORER_SAVE_HTML, false}}));
}

TEST_F(SchemaViewContextMenuTest, AFindInFilesRunGreysOnlyWhatWouldRunSql)
{
    WindowStateOf(*window).m_bCanShowTableDefinition = 1;
    WindowStateOf(*window).m_bCanShowDependencies = 1;
    ASSERT_TRUE(OpenByKey(view, tables));
    const HTREEITEM plain = Child(tables, "plain");
    // Only the flag is set and no search is started, so the states checked next depend on this one
    // value.
    WindowStateOf(*window).m_bFindInFilesMode = 1;
    // Unlike during a query run, Expand All, Find and Refresh all remain enabled on the root.
    EXPECT_TRUE(HasStates(
        root, {{ID_EXPLORER_EXPAND_ALL, true}, {ID_EDIT_FIND, true}, {ID_EXPLORER_REFRESH, true}}));
    EXPECT_TRUE(HasStates(plain, {{ID_EXPLORER_OPEN_TOP_ROWS, false},
                                  {ID_EXPLORER_TABLE_DEFINITION, false},
                                  {ID_EXPLORER_DEPENDENCIES, false},
                                  {ID_EDIT_COPY, true},
                                  {ID_EDIT_FIND, true},
                                  {ID_EXPLORER_SORT_TABLE_COLUMNS_ASCENDING, true},
                                  {ID_EXPLORER_SAVE_XML, false}}));
    // Clearing the flag brings back the two items that were grey, so it was the flag and not the
    // DBMS that held them.
    WindowStateOf(*window).m_bFindInFilesMode = 0;
    EXPECT_TRUE(
        HasStates(plain, {{ID_EXPLORER_TABLE_DEFINITION, true}, {ID_EXPLORER_DEPENDENCIES, true}}));
}

TEST_F(SchemaViewContextMenuTest, TheSortInForceAndAnUnchangedOrderAreGreyed)
{
    ASSERT_TRUE(OpenByKey(view, tables));
    const HTREEITEM plain = Child(tables, "plain");
    // Before any sort both directions are offered and Restore is grey, as there is no changed
    // order to undo.
    EXPECT_TRUE(HasStates(plain, {{ID_EXPLORER_SORT_TABLE_COLUMNS_ASCENDING, true},
                                  {ID_EXPLORER_SORT_TABLE_COLUMNS_DESCENDING, true},
                                  {ID_EXPLORER_RESTORE_TABLE_COLUMN_ORDER, false}}));
    Choose(plain, ID_EXPLORER_SORT_TABLE_COLUMNS_ASCENDING);
    // The sort in force is kept as the kind of the node, so this assert checks that the command
    // took effect before the menu is asked about it.
    ASSERT_EQ(view->GetItemKind(plain), kindTableSortedAsc);
    EXPECT_TRUE(HasStates(plain, {{ID_EXPLORER_SORT_TABLE_COLUMNS_ASCENDING, false},
                                  {ID_EXPLORER_SORT_TABLE_COLUMNS_DESCENDING, true},
                                  {ID_EXPLORER_RESTORE_TABLE_COLUMN_ORDER, true}}));
    // Going straight from ascending to descending swaps which sort is grey, while Restore stays
    // enabled because the order still differs from the original.
    Choose(plain, ID_EXPLORER_SORT_TABLE_COLUMNS_DESCENDING);
    ASSERT_EQ(view->GetItemKind(plain), kindTableSortedDesc);
    EXPECT_TRUE(HasStates(plain, {{ID_EXPLORER_SORT_TABLE_COLUMNS_ASCENDING, true},
                                  {ID_EXPLORER_SORT_TABLE_COLUMNS_DESCENDING, false},
                                  {ID_EXPLORER_RESTORE_TABLE_COLUMN_ORDER, true}}));

    // The columns of plain are sorted by now, but the folder around it still counts as unsorted:
    // each node keeps its own sort state.
    EXPECT_TRUE(HasStates(tables, {{ID_EXPLORER_SORT_ASCENDING, true},
                                   {ID_EXPLORER_SORT_DESCENDING, true},
                                   {ID_EXPLORER_RESTORE_FOLDER_ORDER, false}}));
    Choose(tables, ID_EXPLORER_SORT_DESCENDING);
    ASSERT_EQ(view->GetItemKind(tables), kindTablesFolderSortedDesc);
    EXPECT_TRUE(HasStates(tables, {{ID_EXPLORER_SORT_ASCENDING, true},
                                   {ID_EXPLORER_SORT_DESCENDING, false},
                                   {ID_EXPLORER_RESTORE_FOLDER_ORDER, true}}));
    Choose(tables, ID_EXPLORER_SORT_ASCENDING);
    ASSERT_EQ(view->GetItemKind(tables), kindTablesFolderSortedAsc);
    EXPECT_TRUE(HasStates(tables, {{ID_EXPLORER_SORT_ASCENDING, false},
                                   {ID_EXPLORER_SORT_DESCENDING, true},
                                   {ID_EXPLORER_RESTORE_FOLDER_ORDER, true}}));
}

TEST_F(SchemaViewContextMenuTest, DependenciesFollowTheDbmsOfTheWindow)
{
    ASSERT_TRUE(OpenByKey(view, tables));
    const HTREEITEM plain = Child(tables, "plain");
    const HTREEITEM views = Child(root, "Views");
    ASSERT_TRUE(OpenByKey(view, views));
    const HTREEITEM vPlain = Child(views, "v_plain");
    // Procedures come from no SQLite folder: a node of that kind stands in.
    const HTREEITEM procedure =
        InsertTreeItem(view, QStringLiteral("proc"), root, kindProcedure, 0, -1, TVI_LAST);
    // Builds a new popup on each call, so the flags just set are taken into account. The lookup
    // with at() throws when the item is missing, so an absent item fails the test instead of
    // passing as greyed.
    const auto enabled = [this](HTREEITEM hItem)
    { return Popup(hItem).at(ID_EXPLORER_DEPENDENCIES)->isEnabled(); };
    struct Case
    {
        const char* name;
        BYTE bCanShow;
        int bDb2;
        BYTE bInformix;
        bool table;
        bool view;
        bool procedure;
    };
    // Expected results per DBMS: the general flag enables all three node types, the DB2 flag
    // tables and views, and the Informix flag views alone. The first row, with no flag set, shows
    // that Dependencies is grey by default.
    const Case cases[] = {
        {"none", 0, 0, 0, false, false, false},
        {"T-SQL", 1, 0, 0, true, true, true},
        {"DB2", 0, 1, 0, true, true, false},
        {"Informix", 0, 0, 1, false, true, false},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        // All three flags are written for each row, zeros included, so nothing carries over from
        // the row before.
        WindowStateOf(*window).m_bCanShowDependencies = test.bCanShow;
        WindowStateOf(*window).m_bDbmsDb2 = test.bDb2;
        WindowStateOf(*window).m_bDbmsInformix = test.bInformix;
        EXPECT_EQ(enabled(plain), test.table);
        EXPECT_EQ(enabled(vPlain), test.view);
        EXPECT_EQ(enabled(procedure), test.procedure);
    }
}

TEST_F(SchemaViewContextMenuTest, DependenciesAppendsTheDbmsStatementAndRunsIt)
{
    testsupport::ScopedModalScript noDialog({});
    // T-SQL's facts on the SQLite window: the statement is appended and
    // handed to the run, where SQLite refuses it.
    WindowStateOf(*window).m_bTSqlFamily = 1;
    WindowStateOf(*window).m_bCanShowDependencies = 1;
    WindowStateOf(*window).m_bCanShowDependenciesEx = 1;
    ASSERT_TRUE(OpenByKey(view, tables));
    const HTREEITEM quoted = Child(tables, "it's");
    Choose(quoted, ID_EXPLORER_DEPENDENCIES);
    // Two layers of quoting: the name it's first goes into double quotes, giving "it's", and the
    // whole is then written as a string literal, where the apostrophe is doubled, giving
    // '"it''s"'.
    EXPECT_EQ(EditorSelection(), "exec sp_depends '\"it''s\"'\nGO");
    // The messages mentioning the statement's first word show that it reached SQLite and was not
    // just typed into the editor. On failure the full messages are printed.
    EXPECT_TRUE(testsupport::WindowMessages(window).contains(QStringLiteral("exec")))
        << testsupport::WindowMessages(window).toStdString();

    ASSERT_TRUE(OpenByKey(view, quoted));
    Choose(view->GetChildItem(quoted), ID_EXPLORER_DEPENDENCIES);
    // The column is passed as a plain literal, with its apostrophe doubled but without the double
    // quotes that the table name gets.
    EXPECT_EQ(EditorSelection(), "exec sp_depends '\"it''s\"', 'c''ol'\nGO");

    // Informix's catalog query for a view, names as literals.
    WindowStateOf(*window).m_bTSqlFamily = 0;
    WindowStateOf(*window).m_bCanShowDependencies = 0;
    WindowStateOf(*window).m_bCanShowDependenciesEx = 0;
    WindowStateOf(*window).m_bDbmsInformix = 1;
    const HTREEITEM views = Child(root, "Views");
    ASSERT_TRUE(OpenByKey(view, views));
    Choose(Child(views, "v_plain"), ID_EXPLORER_DEPENDENCIES);
    EXPECT_EQ(EditorSelection(),
              "SELECT\n\ta.tabname, a.tabtype, a.owner\nFROM\n\tinformix.sysdepend c, "
              "informix.systables a, systables b\nWHERE\n\tc.btabid = a.tabid AND\n\tc.dtabid "
              "= b.tabid AND\n\tb.tabname = 'v_plain' AND\n\tb.owner = '';\nGO");
    // There is no wait before this check, so it also expects the run to be over by the time Choose
    // returns.
    EXPECT_FALSE(WindowStateOf(*window).m_bRunning);
}

TEST_F(SchemaViewContextMenuTest, OpenConnectionsAreAppendedWhenTheOptionIsOn)
{
    // Returns the last two actions of the popup, where the separator and the connections submenu
    // would stand. The pointers are good until the next Popup call.
    const auto lastItems = [this](HTREEITEM hItem)
    {
        Popup(hItem);
        const QList<QAction*> actions = menu->actions();
        return std::make_pair(actions.value(actions.size() - 2), actions.back());
    };
    ASSERT_EQ(frame->m_bDisplayOpenConnections, 0);
    // With the option off the menu ends in its ordinary last item and nothing is appended.
    EXPECT_EQ(lastItems(root).second->text(), QStringLiteral("&Properties"));

    CChildFrame* other = OpenWindowConnectingTo(fixture->ConnectionString());
    ASSERT_NE(other, nullptr);
    frame->m_bDisplayOpenConnections = 1;
    // The new window must be the active one: the check mark expected below and the switch back to
    // the first window both depend on it.
    ASSERT_EQ(frame->GetActiveFrame(), other);
    // The second window's menu.
    menu.reset(WindowStateOf(*other).m_pSchemaView->GetContextMenu());
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> actions = menu->actions();
    QAction* separator = actions.value(actions.size() - 2);
    QAction* connections = actions.back();
    ASSERT_TRUE(separator->isSeparator());
    ASSERT_NE(connections->menu(), nullptr);
    EXPECT_EQ(connections->text(), QStringLiteral("&Open Connections"));
    const QList<QAction*> windows = connections->menu()->actions();
    // One entry for each of the two open windows, the first window before the second. The second
    // is the active one and carries the check mark.
    ASSERT_EQ(windows.size(), 2);
    EXPECT_TRUE(windows[0]->text().startsWith(QStringLiteral("&1 ")));
    EXPECT_TRUE(windows[1]->isChecked());
    // The first window's item brings it to the front.
    windows[0]->trigger();
    // Pending events are processed first, so that the change of the active window is complete when
    // it is checked.
    testsupport::SettleEvents();
    EXPECT_EQ(frame->GetActiveFrame(), window);
}

using testsupport::PopupCatcher;

TEST_F(SchemaViewContextMenuTest, ShiftF10OpensAtTheCentreOfTheSelectedNodesTextScrolledIntoView)
{
    ASSERT_TRUE(OpenByKey(view, tables));
    const HTREEITEM plain = Child(tables, "plain");
    ASSERT_TRUE(plain);
    view->SelectItem(plain);
    view->setFocus();
    // The node scrolled out of sight.
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    testsupport::SettleEvents();
    QRect text;
    ASSERT_TRUE(view->GetItemRect(plain, &text, true));
    // A negative bottom means the text lies wholly above the visible area. Without this check the
    // test could pass on a node that had been in view all along.
    ASSERT_LT(text.bottom(), 0);

    // The catcher is created before the key is sent, because it has to be in place when the popup
    // appears.
    PopupCatcher catcher;
    SendKey(view, Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_TRUE(catcher.bShown);
    EXPECT_EQ(catcher.title, QStringLiteral("Table"));
    // The rectangle is read again, as opening the menu has scrolled the tree and the earlier
    // position no longer holds.
    ASSERT_TRUE(view->GetItemRect(plain, &text, true));
    const QRect client = view->viewport()->rect();
    EXPECT_TRUE(text.top() >= client.top() && text.bottom() <= client.bottom());
    // The narrow explorer cuts the text; the menu stands at the centre of
    // the part inside the client area.
    ASSERT_GT(text.right(), client.right());
    // Only the visible part counts for the centre. With a client edge at 200 and text from 40 to
    // 260, the right side becomes 200 and the menu is expected at x = 120, not 150.
    text.setRight(client.right());
    EXPECT_EQ(catcher.pos, view->viewport()->mapToGlobal(text.center()));
}

TEST_F(SchemaViewContextMenuTest, AMouseMenuOpensWhereClickedAndNothingOpensOutsideTheTree)
{
    ASSERT_TRUE(OpenByKey(view, tables));
    const HTREEITEM plain = Child(tables, "plain");
    view->SelectItem(plain);
    QRect rect;
    ASSERT_TRUE(view->GetItemRect(plain, &rect, true));
    // The point is a little off the centre of the text, so a menu placed at the centre, as for the
    // keyboard, would not pass for one placed at the click.
    const QPoint point = rect.center() + QPoint(2, 1);
    {
        // Each part has a block of its own, so the first catcher is gone before the second starts
        // and cannot affect its result.
        PopupCatcher catcher;
        QContextMenuEvent event(QContextMenuEvent::Mouse, point,
                                view->viewport()->mapToGlobal(point));
        QApplication::sendEvent(view->viewport(), &event);
        ASSERT_TRUE(catcher.bShown);
        EXPECT_EQ(catcher.title, QStringLiteral("Table"));
        EXPECT_EQ(catcher.pos, view->viewport()->mapToGlobal(point));
    }
    {
        // On the frame around the tree's client area.
        PopupCatcher catcher;
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(0, 0),
                                view->mapToGlobal(QPoint(0, 0)));
        // Sent to the view itself and not to its viewport: the corner point (0, 0) of the view
        // lies on the frame, outside the area that shows nodes.
        QApplication::sendEvent(view, &event);
        // Events are processed before the check, so a popup that opened with a delay would still
        // be noticed.
        testsupport::SettleEvents();
        EXPECT_FALSE(catcher.bShown);
    }
}
} // namespace
