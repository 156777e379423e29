// The object explorer of a window connected to SQLite through ODBC, with
// tables whose names hold quotes, brackets, semicolons, non-ASCII letters and
// the catalog pattern characters '_' and '%' (each next to a table its
// pattern would also match): the root and its folders, folder contents with
// node texts and kinds, columns with their key marks, refresh that keeps
// open nodes open, Collapse All, Expand All, and a failed load.
#include "platform/ado/Ado.h"
#include "platform/registry/Profile.h"
#include "platform/ui/Modal.h"
#include "querywindow/ConnectionCaption.h"
#include "tests/explorer/ExplorerOdbcSupport.h"
#include "tests/explorer/ExplorerTestSupport.h"
#include "tests/explorer/ExplorerWindowTest.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/ClientCsv.h"
#include "tests/support/WindowThreadDriverCalls.h"

#include <QAction>
#include <QFontDialog>
#include <QMenu>

#include <memory>

using namespace explorertest;

namespace
{
// Ten tables and one view; SetUp adds an eleventh table, which is where the count of 11 in the
// tests comes from. aXb and pzq are the decoys: read as patterns, "a_b" also matches aXb and "p%q"
// also matches pzq. Their columns have names of their own, so a lookup that took the name as a
// pattern would show a foreign column such as "other" under a_b.
const QStringList kSetup = {
    QStringLiteral("CREATE TABLE parent (id INTEGER PRIMARY KEY, name TEXT NOT NULL)"),
    QStringLiteral("CREATE TABLE a_b (id INTEGER PRIMARY KEY, parent_id INTEGER REFERENCES "
                   "parent(id), note TEXT)"),
    QStringLiteral("CREATE TABLE aXb (other INTEGER)"),
    QStringLiteral("CREATE TABLE \"p%q\" (percent_col INTEGER)"),
    QStringLiteral("CREATE TABLE pzq (zed INTEGER)"),
    QStringLiteral("CREATE TABLE link (parent_id INTEGER PRIMARY KEY REFERENCES parent(id))"),
    QStringLiteral("CREATE TABLE \"quote\"\"d\" (\"col\"\"q\" INTEGER)"),
    QStringLiteral("CREATE TABLE \"[brack]et\" (\"[c]\" INTEGER)"),
    QStringLiteral("CREATE TABLE \"semi;colon\" (\"a;b\" INTEGER)"),
    QStringLiteral("CREATE TABLE \"Ünïcødé 表\" (\"列\" INTEGER)"),
    QStringLiteral("CREATE VIEW v_a_b AS SELECT id, note FROM a_b"),
};

// Each test drives the tree of a real query window by keyboard opening or by popup commands, then
// compares nodes with the records behind them. The handle in root outlives a refresh, but Collapse
// All and a reconnect rebuild the tree, so those tests read root again before they use Folder.
class SchemaViewSqliteTest : public ExplorerWindowTest
{
protected:
    void SetUp() override
    {
        QueryWindowHost::SetUp();
        // A fatal failure inside the helper returns from the helper alone; the macro makes SetUp
        // return too, before fixture is used below.
        ASSERT_NO_FATAL_FAILURE(OpenSqliteExplorer("OvExplorerLite", kSetup));
        // Names beyond the BMP, made by SQLite's own client (the set-up
        // above reaches the driver through the driver manager's wide calls,
        // which garble them); the folders load only when opened.
        testsupport::RunSqlite3Script(
            fixture->DatabasePath(),
            QStringLiteral("CREATE TABLE \"face 😀\" (\"key 😀\" INTEGER PRIMARY KEY, "
                           "\"note 𝄞\" TEXT);"));
    }

    // Looks the folder up under the current root at each call, so calling it again after a reload
    // gives the new node, where a handle kept from before may be gone. The folder names are plain
    // ASCII, hence Latin-1 is enough.
    HTREEITEM Folder(const char* text) const
    {
        return FindChild(view, root, QString::fromLatin1(text));
    }

    // Runs a command of the selected node's popup, as the user picks it.
    void RunMenuCommand(HTREEITEM hItem, const QString& text)
    {
        // GetContextMenu takes no item and works from the selection, so the node has to be
        // selected first.
        view->SelectItem(hItem);
        window->ActivateExplorerPane();
        // The menu is owned here and its actions go with it, so the action is triggered and the
        // events settled before this goes out of scope.
        const std::unique_ptr<QMenu> menu(view->GetContextMenu());
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions())
        {
            // The text is compared with its mnemonic, so callers pass "Refres&h" and not
            // "Refresh".
            if (action->text() == text)
            {
                ASSERT_TRUE(action->isEnabled())
                    << text.toStdString() << " state " << WindowStateOf(*window).m_nConnectionState
                    << " shown " << WindowStateOf(*window).m_bObjectExplorerVisible << " active "
                    << (window->GetActiveView() == static_cast<CView*>(view));
                action->trigger();
                testsupport::SettleEvents();
                return;
            }
        }
        // Reached when no action matched. Like the assertions above, it ends this helper but not
        // the test that called it.
        FAIL() << "no menu item " << text.toStdString();
    }
};

TEST_F(SchemaViewSqliteTest, RootShowsTheCaptionAndTheSixFoldersInOrder)
{
    EXPECT_EQ(view->GetItemText(root), FormatConnectionCaption(window, TRUE, FALSE));
    EXPECT_EQ(view->GetItemKind(root), kindRoot);
    EXPECT_TRUE(view->GetItemState(root, TVIS_BOLD));
    EXPECT_EQ(ChildTexts(view, root), Texts({"Tables", "Views", "System Tables", "Aliases/Synonyms",
                                             "Temporary Tables", "Packages/Procedures/Functions"}));
    // The kinds are written as numbers, so renumbering them fails here. Display order is not
    // numeric order: the procedures folder has kind 7 but stands last, after 9, 11 and 13.
    EXPECT_EQ(ChildKinds(view, root), (std::vector<int>{2, 5, 9, 11, 13, 7}));
    for (HTREEITEM h = view->GetChildItem(root); h; h = view->GetNextSiblingItem(h))
    {
        EXPECT_TRUE(view->ItemHasChildren(h)); // a button before anything is loaded
        EXPECT_EQ(view->GetItemData(h), -1);
        EXPECT_FALSE(view->GetItemState(h, TVIS_EXPANDEDONCE));
    }
    // Opening the root again adds nothing.
    view->Expand(root, TVE_COLLAPSE);
    // The root was filled when the explorer opened; a second fill on expanding would give twelve
    // children instead of six.
    ASSERT_TRUE(OpenByKey(view, root));
    EXPECT_EQ(ChildTexts(view, root).size(), 6u);
}

TEST_F(SchemaViewSqliteTest, TablesFolderListsEveryTableByItsExactNameInSortedOrder)
{
    const HTREEITEM tables = Folder("Tables");
    ASSERT_TRUE(OpenByKey(view, tables));
    // The order is not that of the character codes: 'X' (0x58) is below '_' (0x5F), which would
    // put aXb before a_b.
    EXPECT_EQ(ChildTexts(view, tables),
              Texts({"[brack]et", "a_b", "aXb", "face 😀", "link", "p%q", "parent", "pzq",
                     "quote\"d", "semi;colon", "Ünïcødé 表"}));
    for (HTREEITEM h = view->GetChildItem(tables); h; h = view->GetNextSiblingItem(h))
    {
        EXPECT_EQ(view->GetItemKind(h), kindTable);
        const CSchemaObjectInfo* record = view->GetObjectInfo(h);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->m_strName, view->GetItemText(h)); // no schema here
        EXPECT_EQ(record->m_strType, QStringLiteral("TABLE"));
        EXPECT_EQ(record->m_nKind, kindTable);
        EXPECT_TRUE(view->ItemHasChildren(h));
        EXPECT_EQ(view->GetColumnInfo(h), nullptr);
    }
    // One record for each table node. The count is taken before Views is opened; the folder
    // refresh test shows that a loaded view does not add to it.
    EXPECT_EQ(view->m_tables.size(), 11u);

    const HTREEITEM views = Folder("Views");
    ASSERT_TRUE(OpenByKey(view, views));
    EXPECT_EQ(ChildTexts(view, views), Texts({"v_a_b"}));
    EXPECT_EQ(ChildKinds(view, views), std::vector<int>{kindView});

    // A folder with nothing in it holds one placeholder without a record.
    const HTREEITEM synonyms = Folder("Aliases/Synonyms");
    // An empty folder counts as opened, unlike a failed load, which leaves the folder closed and
    // without a placeholder.
    ASSERT_TRUE(OpenByKey(view, synonyms));
    EXPECT_EQ(ChildTexts(view, synonyms), Texts({"<No Data>"}));
    EXPECT_EQ(ChildKinds(view, synonyms), std::vector<int>{kindNoData});
    const HTREEITEM leaf = view->GetChildItem(synonyms);
    EXPECT_EQ(view->GetItemData(leaf), -1);
    EXPECT_EQ(view->GetObjectInfo(leaf), nullptr);
    EXPECT_FALSE(view->ItemHasChildren(leaf));
}

TEST_F(SchemaViewSqliteTest, ColumnsCarryTheirKeyMarksAndMatchOnlyTheirOwnTable)
{
    const HTREEITEM tables = Folder("Tables");
    ASSERT_TRUE(OpenByKey(view, tables));
    // The two lists run in parallel, in the order the provider gives the columns: for a_b, id is
    // 16 (primary key), parent_id is 17 (foreign key) and note is 4 (neither).
    struct Case
    {
        const char* table;
        std::vector<QString> columns;
        std::vector<int> kinds;
    };
    const Case cases[] = {
        {"a_b", Texts({"id", "parent_id", "note"}), {16, 17, 4}},
        {"aXb", Texts({"other"}), {4}},
        {"p%q", Texts({"percent_col"}), {4}},
        {"pzq", Texts({"zed"}), {4}},
        {"link", Texts({"parent_id"}), {16}}, // in both keys: a primary-key column
        {"parent", Texts({"id", "name"}), {16, 4}},
        {"quote\"d", Texts({"col\"q"}), {4}},
        {"[brack]et", Texts({"[c]"}), {4}},
        {"semi;colon", Texts({"a;b"}), {4}},
        {"Ünïcødé 表", Texts({"列"}), {4}},
        // Beyond the BMP: the table's name reaches the driver whole.
        {"face 😀", Texts({"key 😀", "note 𝄞"}), {16, 4}},
    };
    for (const Case& test : cases)
    {
        // The names in the cases are UTF-8; reading them as Latin-1 would break "Ünïcødé 表" and
        // "face 😀", and the node would not be found.
        const HTREEITEM table = FindChild(view, tables, QString::fromUtf8(test.table));
        ASSERT_TRUE(table) << test.table;
        ASSERT_TRUE(OpenByKey(view, table)) << test.table;
        EXPECT_EQ(ChildTexts(view, table), test.columns) << test.table;
        EXPECT_EQ(ChildKinds(view, table), test.kinds) << test.table;
        for (HTREEITEM h = view->GetChildItem(table); h; h = view->GetNextSiblingItem(h))
        {
            const CSchemaColumnInfo* column = view->GetColumnInfo(h);
            ASSERT_NE(column, nullptr) << test.table;
            EXPECT_EQ(column->m_strName, view->GetItemText(h));
            EXPECT_EQ(column->m_nKind, view->GetItemKind(h));
            EXPECT_FALSE(column->m_strDataType.isEmpty()) << test.table;
            // Here the text is exactly "Yes" or "No"; the capitals a Sybase server sends for a
            // procedure's columns are a different path.
            EXPECT_TRUE(column->m_strIsNullable == QLatin1String("Yes") ||
                        column->m_strIsNullable == QLatin1String("No"))
                << column->m_strIsNullable.toStdString();
            EXPECT_FALSE(view->ItemHasChildren(h));
            EXPECT_EQ(view->GetObjectInfo(h), nullptr);
        }
    }
    // The table is already open from the loop above, so its column nodes exist and can be
    // searched.
    const HTREEITEM parent = FindChild(view, tables, QStringLiteral("parent"));
    const CSchemaColumnInfo* name = view->GetColumnInfo(FindChild(view, parent, "name"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->m_strIsNullable, QStringLiteral("No"));
    // Which ADO type a TEXT column gets depends on how the driver reports it, so the wide and
    // narrow, plain and long forms are all accepted. Only the start is compared, which leaves room
    // for whatever follows the type name.
    EXPECT_TRUE(name->m_strDataType.startsWith(QStringLiteral("(adVarWChar)")) ||
                name->m_strDataType.startsWith(QStringLiteral("(adLongVarWChar)")) ||
                name->m_strDataType.startsWith(QStringLiteral("(adVarChar)")) ||
                name->m_strDataType.startsWith(QStringLiteral("(adLongVarChar)")))
        << name->m_strDataType.toStdString();
}

TEST_F(SchemaViewSqliteTest, RefreshOfTheRootReloadsAndReopensWhatWasOpen)
{
    const HTREEITEM tables = Folder("Tables");
    ASSERT_TRUE(OpenByKey(view, tables));
    ASSERT_TRUE(OpenByKey(view, FindChild(view, tables, QStringLiteral("a_b"))));
    // Collapsing clears TVIS_EXPANDED but keeps TVIS_EXPANDEDONCE, which marks a node as loaded.
    // This gives the refresh three states to bring back: open (a_b), loaded but closed (parent)
    // and never opened (aXb).
    const HTREEITEM closedAgain = FindChild(view, tables, QStringLiteral("parent"));
    ASSERT_TRUE(OpenByKey(view, closedAgain));
    view->Expand(closedAgain, TVE_COLLAPSE);
    QString error;
    // The table is made behind the explorer's back, so nothing but the reload can bring it into
    // the tree.
    ASSERT_TRUE(RunStatements(fixture->ConnectionString(),
                              {QStringLiteral("CREATE TABLE zeta (z INTEGER)")}, error))
        << error.toStdString();

    RunMenuCommand(root, QStringLiteral("Refres&h"));

    // The folder is looked up again because the refresh of the root reloads what is below it; the
    // old handle is not used after this point.
    const HTREEITEM newTables = Folder("Tables");
    EXPECT_TRUE(view->GetItemState(newTables, TVIS_EXPANDED));
    EXPECT_NE(FindChild(view, newTables, QStringLiteral("zeta")), HTREEITEM());
    EXPECT_EQ(ChildTexts(view, newTables).size(), 12u);
    const HTREEITEM ab = FindChild(view, newTables, QStringLiteral("a_b"));
    // The mask returns both bits, so comparing with both demands open and loaded; a plain truth
    // test would pass with either one.
    EXPECT_EQ(view->GetItemState(ab, TVIS_EXPANDED | TVIS_EXPANDEDONCE),
              TVIS_EXPANDED | TVIS_EXPANDEDONCE);
    EXPECT_EQ(ChildTexts(view, ab), Texts({"id", "parent_id", "note"}));
    // Loaded but closed before: loaded again, still closed.
    const HTREEITEM parent = FindChild(view, newTables, QStringLiteral("parent"));
    EXPECT_EQ(view->GetItemState(parent, TVIS_EXPANDED | TVIS_EXPANDEDONCE), TVIS_EXPANDEDONCE);
    // Never opened: still unloaded.
    EXPECT_FALSE(
        view->GetItemState(FindChild(view, newTables, QStringLiteral("aXb")), TVIS_EXPANDEDONCE));
    EXPECT_FALSE(view->GetItemState(Folder("Views"), TVIS_EXPANDEDONCE));
    // The tables' records are those of the new load only.
    EXPECT_EQ(view->m_tables.size(), 12u);
}

TEST_F(SchemaViewSqliteTest, RefreshOfAFolderReloadsOnlyThatFolder)
{
    const HTREEITEM tables = Folder("Tables");
    const HTREEITEM views = Folder("Views");
    ASSERT_TRUE(OpenByKey(view, tables));
    ASSERT_TRUE(OpenByKey(view, views));
    const HTREEITEM viewNode = view->GetChildItem(views);
    ASSERT_TRUE(OpenByKey(view, FindChild(view, tables, QStringLiteral("link"))));
    // Only link has been opened among the tables and its view node stays closed, so these are the
    // records of link's single column, parent_id.
    const size_t nColumns = view->m_columns.size();

    RunMenuCommand(tables, QStringLiteral("Refres&h"));

    EXPECT_EQ(view->GetChildItem(views), viewNode); // the other folder kept its nodes
    // The reload replaces the table records: 11, not 22. The loaded view is not counted among them
    // either, or this would be 12.
    EXPECT_EQ(view->m_tables.size(), 11u);
    const HTREEITEM link = FindChild(view, tables, QStringLiteral("link"));
    EXPECT_TRUE(view->GetItemState(link, TVIS_EXPANDED));
    // The column records of a reloaded table are added beside the old ones.
    EXPECT_EQ(view->m_columns.size(), nColumns + 1);
}

TEST_F(SchemaViewSqliteTest, RefreshIsGreyedForTheProceduresFolderOfAProviderWithoutProcedures)
{
    // Builds a new popup at each call, so the answer reflects the window's state at that moment.
    // It returns a value, which rules out the ASSERT macros; a missing menu is therefore recorded
    // as a failure and replaced by an empty action list instead of being dereferenced.
    const auto refreshEnabled = [this](HTREEITEM hItem)
    {
        view->SelectItem(hItem);
        window->ActivateExplorerPane();
        const std::unique_ptr<QMenu> menu(view->GetContextMenu());
        EXPECT_NE(menu, nullptr);
        for (QAction* action : menu ? menu->actions() : QList<QAction*>())
        {
            if (action->text() == QStringLiteral("Refres&h"))
                return action->isEnabled();
        }
        ADD_FAILURE() << "no Refresh item";
        return false;
    };
    const HTREEITEM procedures = Folder("Packages/Procedures/Functions");
    // Opening the folder works even though the provider has no procedures: it gets a single child
    // that says so.
    ASSERT_TRUE(OpenByKey(view, procedures));
    ASSERT_EQ(view->GetItemText(view->GetChildItem(procedures)),
              QString::fromLatin1(kNotCapableItemText));
    ASSERT_EQ(WindowStateOf(*window).m_bStoredProcedures, 0);
    EXPECT_FALSE(refreshEnabled(procedures));
    EXPECT_TRUE(refreshEnabled(Folder("Tables")));
    EXPECT_TRUE(refreshEnabled(root));
    // A provider with procedures refreshes the folder.
    WindowStateOf(*window).m_bStoredProcedures = 1;
    // Nothing is reloaded between the two checks, so the item follows the window's flag and not
    // the children the folder already shows.
    EXPECT_TRUE(refreshEnabled(procedures));
}

TEST_F(SchemaViewSqliteTest, CollapseAllRebuildsTheRootAndUnloadsEverything)
{
    const HTREEITEM tables = Folder("Tables");
    ASSERT_TRUE(OpenByKey(view, tables));
    ASSERT_TRUE(OpenByKey(view, FindChild(view, tables, QStringLiteral("a_b"))));
    RunMenuCommand(root, QStringLiteral("C&ollapse All"));
    // The command builds a new root, and Folder searches below this member, so it must be read
    // again first.
    root = view->GetRootItem();
    EXPECT_EQ(ChildTexts(view, root).size(), 6u);
    EXPECT_FALSE(view->GetItemState(Folder("Tables"), TVIS_EXPANDEDONCE));
    EXPECT_EQ(view->GetChildItem(Folder("Tables")), HTREEITEM());
    // The records go together with the nodes. A folder refresh differs: there the old column
    // records stay beside the new ones.
    EXPECT_TRUE(view->m_tables.empty());
    EXPECT_TRUE(view->m_columns.empty());
}

TEST_F(SchemaViewSqliteTest, ExpandAllLoadsAndOpensEveryNode)
{
    // Every folder and table is read off the window's thread.
    const testsupport::WindowThreadDriverCalls calls;
    // Without this an empty list of calls would prove nothing, since a watch that was not in place
    // would report the same.
    ASSERT_TRUE(calls.Watched());
    RunMenuCommand(root, QStringLiteral("&Expand All"));
    // RunMenuCommand has already let the events settle, so the loading is over when the calls are
    // taken.
    EXPECT_EQ(calls.Take(), "");
    const HTREEITEM tables = Folder("Tables");
    // Fatal on purpose: with no children the loop below would run zero times and pass.
    ASSERT_EQ(ChildTexts(view, tables).size(), 11u);
    for (HTREEITEM h = view->GetChildItem(tables); h; h = view->GetNextSiblingItem(h))
        EXPECT_EQ(view->GetItemState(h, TVIS_EXPANDED | TVIS_EXPANDEDONCE),
                  TVIS_EXPANDED | TVIS_EXPANDEDONCE)
            << view->GetItemText(h).toStdString();
    EXPECT_EQ(ChildTexts(view, FindChild(view, tables, QStringLiteral("a_b"))),
              Texts({"id", "parent_id", "note"}));
    EXPECT_TRUE(view->GetItemState(Folder("Views"), TVIS_EXPANDED));
}

// A folder sorted before it was ever opened is read off the window's
// thread, and opens sorted.
TEST_F(SchemaViewSqliteTest, SortingAFolderNeverOpenedReadsItOffTheWindowsThread)
{
    const HTREEITEM tables = Folder("Tables");
    // The folder must still be unloaded, or the command would have nothing to read and the check
    // on driver calls would be empty.
    ASSERT_FALSE(view->GetItemState(tables, TVIS_EXPANDEDONCE));
    const testsupport::WindowThreadDriverCalls calls;
    ASSERT_TRUE(calls.Watched());
    RunMenuCommand(tables, QStringLiteral("Sort D&escending"));
    EXPECT_EQ(calls.Take(), "");
    EXPECT_TRUE(view->GetItemState(tables, TVIS_EXPANDED));
    EXPECT_EQ(ChildTexts(view, tables).size(), 11u);
}

TEST_F(SchemaViewSqliteTest, ReconnectRebuildsTheTreeUnderTheConnectedCaption)
{
    const HTREEITEM tables = Folder("Tables");
    ASSERT_TRUE(OpenByKey(view, tables));
    {
        // Supplies Yes to the message boxes that disconnecting and reconnecting may raise, so that
        // no modal loop waits for a user.
        testsupport::ScopedModalScript script({IDYES, IDYES, IDYES});
        frame->Commands().GetAction(ID_DISCONNECT)->trigger();
        testsupport::SettleEvents();
        // Makes sure the window really was disconnected; otherwise the tree checked below could be
        // the one from before.
        ASSERT_TRUE(WindowStateOf(*window).m_bDisconnected);
        frame->Commands().GetAction(ID_RECONNECT)->trigger();
        testsupport::SettleEvents();
    }
    ASSERT_FALSE(WindowStateOf(*window).m_bDisconnected);
    root = view->GetRootItem();
    EXPECT_EQ(view->GetItemText(root), FormatConnectionCaption(window, TRUE, FALSE));
    // The expected caption above comes from the same formatter, so a bracketed caption would pass
    // there; this check does not depend on it.
    EXPECT_FALSE(view->GetItemText(root).startsWith(QLatin1Char('[')));
    EXPECT_FALSE(view->GetItemState(Folder("Tables"), TVIS_EXPANDEDONCE));
    EXPECT_TRUE(view->m_tables.empty());
}

TEST_F(SchemaViewSqliteTest, FontCommandGivesEveryExplorerTheFontAndStoresIt)
{
    // A second window shows that the font reaches every explorer and not just the active one.
    CChildFrame* second = OpenWindowConnectingTo(fixture->ConnectionString());
    ASSERT_NE(second, nullptr);
    window->ActivateExplorerPane();
    QFont chosen(QStringLiteral("Monospace"));
    chosen.setPointSize(17);
    QString caption;
    // The answerer refers to locals of this test, so the previous one is put back as soon as the
    // command has run. It sets the font in the dialog itself before answering OK, as a user would.
    const ui::ModalAnswerer previous = ui::SetModalAnswerer(
        [&](const ui::ModalRequest& request)
        {
            caption = request.caption;
            if (auto* dialog = qobject_cast<QFontDialog*>(request.dialog))
                dialog->setCurrentFont(chosen);
            return IDOK;
        });
    frame->Commands().AddCommand(ID_EXPLORER_FONT, QStringLiteral("&Font..."))->trigger();
    ui::SetModalAnswerer(previous);
    EXPECT_EQ(caption, QStringLiteral("Object Explorer Font"));
    EXPECT_EQ(frame->m_fontExplorer.pointSize(), 17);
    for (CChildFrame* each : {window, second})
        EXPECT_EQ(WindowStateOf(*each).m_pSchemaView->font(), frame->m_fontExplorer);
    // The default is 0, so a missing entry and a stored zero both fail; the height's sign and size
    // are left open.
    EXPECT_NE(GetProfileInt(QStringLiteral("Options\\Object Explorer\\Font"),
                            QStringLiteral("Height"), 0),
              0);
}

TEST_F(SchemaViewSqliteTest, FailedLoadReportsAndLeavesTheFolderClosedAndUnloaded)
{
    const HTREEITEM tables = Folder("Tables");
    // Closes the connection under a tree that is already built, so the next folder load is the
    // first thing to fail.
    WindowStateOf(*window).m_pConnection->Close();
    {
        testsupport::ScopedModalScript script({IDOK});
        EXPECT_FALSE(OpenByKey(view, tables));
        // Exactly one box is expected, and the check is fatal because front() on an empty list is
        // undefined.
        ASSERT_EQ(script.Requests().size(), 1u);
        EXPECT_EQ(script.Requests().front().kind, QStringLiteral("MessageBox"));
        EXPECT_FALSE(script.Requests().front().text.isEmpty());
    }
    EXPECT_FALSE(view->GetItemState(tables, TVIS_EXPANDED));
    // Were this bit set, the folder would count as loaded although nothing had been read.
    EXPECT_FALSE(view->GetItemState(tables, TVIS_EXPANDEDONCE));
    EXPECT_EQ(view->GetChildItem(tables), HTREEITEM());
}
} // namespace
