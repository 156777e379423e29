// The object explorer of a window connected to PostgreSQL: objects shown
// with their schema, two schemas and several tables whose names the catalog
// patterns '_' and '%' would confuse, key marks, functions and procedures
// with their parameter directions and result columns, and a folder opened
// while a query runs.
#include "app/MainFrame.h"
#include "platform/ado/Ado.h"
#include "tests/explorer/ExplorerOdbcSupport.h"
#include "tests/explorer/ExplorerTestSupport.h"
#include "tests/explorer/ExplorerWindowTest.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/ExecuteTestSupport.h"
#include "tests/support/PgCluster.h"
#include "tests/support/QueryWindowHost.h"

using namespace explorertest;

namespace
{
// In a catalog pattern '_' stands for any one character and '%' for any run of them, so exp_sch
// also fits expXsch, t_1 fits tX1 and 100% fits 100x. These look-alikes have differently named
// columns, so a name wrongly used as a pattern shows up as a foreign column. The drops before each
// CREATE SCHEMA let the list run again on a cluster that already holds the objects.
const QStringList kSetup = {
    QStringLiteral("DROP SCHEMA IF EXISTS exp_sch CASCADE"),
    QStringLiteral("DROP SCHEMA IF EXISTS \"expXsch\" CASCADE"),
    QStringLiteral("CREATE SCHEMA exp_sch"),
    QStringLiteral("CREATE SCHEMA \"expXsch\""),
    QStringLiteral("CREATE TABLE exp_sch.t_1 (id integer PRIMARY KEY, \"we\"\"ird\" text NOT "
                   "NULL, stamp timestamp(3))"),
    QStringLiteral("CREATE TABLE \"expXsch\".t_1 (other integer)"),
    QStringLiteral("CREATE TABLE exp_sch.\"tX1\" (x integer)"),
    QStringLiteral("CREATE TABLE exp_sch.\"100%\" (p integer)"),
    QStringLiteral("CREATE TABLE exp_sch.\"100x\" (q integer)"),
    QStringLiteral("CREATE TABLE exp_sch.\"[br];x\" (\"a;b\" integer)"),
    QStringLiteral("CREATE TABLE exp_sch.\"Ünï 表\" (\"列\" integer)"),
    QStringLiteral("CREATE TABLE exp_sch.child (id integer PRIMARY KEY, t_id integer REFERENCES "
                   "exp_sch.t_1(id))"),
    QStringLiteral("CREATE TABLE exp_sch.link (t_id integer PRIMARY KEY REFERENCES "
                   "exp_sch.t_1(id))"),
    QStringLiteral("CREATE VIEW exp_sch.v_1 AS SELECT id FROM exp_sch.t_1"),
    QStringLiteral("CREATE FUNCTION exp_sch.f_dirs(a integer, INOUT b integer, OUT c integer) "
                   "LANGUAGE sql AS $$ SELECT b + a, a $$"),
    QStringLiteral("CREATE FUNCTION exp_sch.f_tab(n integer) RETURNS TABLE(x integer, y text) "
                   "LANGUAGE sql AS $$ SELECT n, 'y' $$"),
    QStringLiteral("CREATE PROCEDURE exp_sch.p_none() LANGUAGE sql AS $$ SELECT 1 $$"),
    // Enough tables that their nodes go into the tree over several slices.
    QStringLiteral("DROP SCHEMA IF EXISTS exp_many CASCADE"),
    QStringLiteral("CREATE SCHEMA exp_many"),
    QStringLiteral("DO $$ BEGIN FOR i IN 1..4000 LOOP EXECUTE format('CREATE TABLE exp_many.m%s "
                   "(id integer)', i); IF i % 500 = 0 THEN COMMIT; END IF; END LOOP; END $$"),
    QStringLiteral("DO $$ BEGIN EXECUTE 'CREATE TABLE exp_many.wide (' || (SELECT "
                   "string_agg(format('c%s integer', i), ', ') FROM generate_series(1, 1500) i) "
                   "|| ')'; END $$"),
};

class SchemaViewPgTest : public ExplorerWindowTest
{
protected:
    void SetUp() override
    {
        OV_REQUIRE_PG_CLUSTER();
        ExplorerWindowTest::SetUp();
        // The statements run for the first test only, as creating thousands of tables is slow;
        // later tests open the explorer on the same schemas. The flag is set after the assertion,
        // so a failed setup is tried again by the next test. Tests therefore must not change these
        // objects.
        ASSERT_NO_FATAL_FAILURE(OpenPgExplorer(s_bSchemaMade ? QStringList() : kSetup));
        s_bSchemaMade = true;
    }

    HTREEITEM Folder(const char* text) const
    {
        return FindChild(view, root, QString::fromLatin1(text));
    }

    // The children of a folder that belong to the test's two schemas.
    std::vector<QString> OwnChildren(HTREEITEM hFolder) const
    {
        std::vector<QString> texts;
        // The Tables folder also shows the 4001 tables of exp_many, so only texts ending in one of
        // the two schema names are compared. The order of the tree is kept.
        for (const QString& text : ChildTexts(view, hFolder))
        {
            if (text.endsWith(QStringLiteral(" (exp_sch)")) ||
                text.endsWith(QStringLiteral(" (expXsch)")))
                texts.push_back(text);
        }
        return texts;
    }

    // Static because googletest makes a new fixture object for each test; an ordinary member would
    // be false every time.
    static bool s_bSchemaMade;
};

bool SchemaViewPgTest::s_bSchemaMade = false;

TEST_F(SchemaViewPgTest, FoldersShowObjectsWithTheirSchemaInSortedOrder)
{
    const HTREEITEM tables = Folder("Tables");
    ASSERT_TRUE(OpenByKey(view, tables));
    // The order ignores case: by plain character codes 'X' (88) would come before '_' (95) and put
    // tX1 ahead of t_1. Tables of the same name are told apart by the schema in the text.
    EXPECT_EQ(OwnChildren(tables), Texts({"100% (exp_sch)", "100x (exp_sch)", "[br];x (exp_sch)",
                                          "child (exp_sch)", "link (exp_sch)", "t_1 (exp_sch)",
                                          "t_1 (expXsch)", "tX1 (exp_sch)", "Ünï 表 (exp_sch)"}));
    // The node's text joins name and schema; the record must hold them apart, and its schema must
    // be expXsch although exp_sch has a t_1 too.
    const CSchemaObjectInfo* record =
        view->GetObjectInfo(FindChild(view, tables, QStringLiteral("t_1 (expXsch)")));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->m_strName, QStringLiteral("t_1"));
    EXPECT_EQ(record->m_strSchema, QStringLiteral("expXsch"));
    EXPECT_EQ(record->m_strType, QStringLiteral("TABLE"));
    EXPECT_EQ(record->m_strCatalog, QStringLiteral("ovtest"));

    const HTREEITEM views = Folder("Views");
    ASSERT_TRUE(OpenByKey(view, views));
    EXPECT_EQ(OwnChildren(views), Texts({"v_1 (exp_sch)"}));
    EXPECT_EQ(view->GetItemKind(FindChild(view, views, QStringLiteral("v_1 (exp_sch)"))), kindView);
}

TEST_F(SchemaViewPgTest, ColumnsOfSameNamedTablesNeverMixAndCarryKeyMarks)
{
    const HTREEITEM tables = Folder("Tables");
    ASSERT_TRUE(OpenByKey(view, tables));
    struct Case
    {
        const char* table;
        std::vector<QString> columns;
        std::vector<int> kinds;
    };
    // The kinds follow from the table definitions: 16 is a primary key column, 17 a foreign key
    // column and 4 one without a key. child.t_id only refers to t_1 and gets 17, while link.t_id
    // is both primary and foreign key and gets 16, so the primary key wins.
    const Case cases[] = {
        {"t_1 (exp_sch)", Texts({"id", "we\"ird", "stamp"}), {16, 4, 4}},
        {"t_1 (expXsch)", Texts({"other"}), {4}},
        {"tX1 (exp_sch)", Texts({"x"}), {4}},
        {"100% (exp_sch)", Texts({"p"}), {4}},
        {"100x (exp_sch)", Texts({"q"}), {4}},
        {"[br];x (exp_sch)", Texts({"a;b"}), {4}},
        {"Ünï 表 (exp_sch)", Texts({"列"}), {4}},
        {"child (exp_sch)", Texts({"id", "t_id"}), {16, 17}},
        {"link (exp_sch)", Texts({"t_id"}), {16}},
    };
    // The tables stay open side by side, so columns loaded for one would show if they landed under
    // another.
    for (const Case& test : cases)
    {
        const HTREEITEM table = FindChild(view, tables, QString::fromUtf8(test.table));
        ASSERT_TRUE(table) << test.table;
        ASSERT_TRUE(OpenByKey(view, table)) << test.table;
        EXPECT_EQ(ChildTexts(view, table), test.columns) << test.table;
        EXPECT_EQ(ChildKinds(view, table), test.kinds) << test.table;
    }
    const HTREEITEM t1 = FindChild(view, tables, QStringLiteral("t_1 (exp_sch)"));
    // The doubled quote in the CREATE TABLE statement is one quote in the real name, and the node
    // shows that name.
    const CSchemaColumnInfo* weird = view->GetColumnInfo(FindChild(view, t1, "we\"ird"));
    ASSERT_NE(weird, nullptr);
    EXPECT_EQ(weird->m_strIsNullable, QStringLiteral("No"));
    const CSchemaColumnInfo* stamp = view->GetColumnInfo(FindChild(view, t1, "stamp"));
    ASSERT_NE(stamp, nullptr);
    EXPECT_EQ(stamp->m_strIsNullable, QStringLiteral("Yes"));
    // Only the start of the type and the end of the scale are compared; the text between is left
    // open.
    EXPECT_TRUE(stamp->m_strDataType.startsWith(QStringLiteral("(adDBTimeStamp)")))
        << stamp->m_strDataType.toStdString();
    EXPECT_TRUE(stamp->m_strScale.endsWith(
        QStringLiteral(" (number of digits in the fractional seconds portion)")))
        << stamp->m_strScale.toStdString();
}

TEST_F(SchemaViewPgTest, ProceduresShowTheirParametersWithDirectionsAndResultColumns)
{
    const HTREEITEM procedures = Folder("Packages/Procedures/Functions");
    ASSERT_TRUE(OpenByKey(view, procedures));
    // Functions and procedures share this folder, in one sorted list.
    EXPECT_EQ(OwnChildren(procedures),
              Texts({"f_dirs (exp_sch)", "f_tab (exp_sch)", "p_none (exp_sch)"}));
    const HTREEITEM dirs = FindChild(view, procedures, QStringLiteral("f_dirs (exp_sch)"));
    EXPECT_EQ(view->GetItemKind(dirs), kindProcedure);
    const CSchemaObjectInfo* record = view->GetObjectInfo(dirs);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->m_nKind, kindProcedure);
    // The node kind is the same for both; the record's type text is what tells a function from a
    // procedure.
    EXPECT_EQ(record->m_strType, QStringLiteral("Function"));

    ASSERT_TRUE(OpenByKey(view, dirs));
    std::vector<QString> names;
    // Walks the siblings in tree order, so the names gathered here can be compared position by
    // position with the node texts.
    for (HTREEITEM h = view->GetChildItem(dirs); h; h = view->GetNextSiblingItem(h))
    {
        EXPECT_EQ(view->GetItemKind(h), kindProcedureColumn);
        const CSchemaColumnInfo* column = view->GetColumnInfo(h);
        ASSERT_NE(column, nullptr);
        names.push_back(column->m_strName);
    }
    // The record's name carries the direction; the node shows the bare name.
    EXPECT_EQ(ChildTexts(view, dirs), Texts({"a", "b", "c"}));
    // The directions follow the declaration of f_dirs: a has no keyword and is an input, INOUT b
    // goes both ways and OUT c is an output.
    EXPECT_EQ(names, Texts({"a (adParamInput)", "b (adParamInputOutput)", "c (adParamOutput)"}));

    const HTREEITEM tab = FindChild(view, procedures, QStringLiteral("f_tab (exp_sch)"));
    ASSERT_TRUE(OpenByKey(view, tab));
    std::vector<QString> tabNames;
    for (HTREEITEM h = view->GetChildItem(tab); h; h = view->GetNextSiblingItem(h))
        tabNames.push_back(view->GetColumnInfo(h)->m_strName);
    // Result columns follow the parameters.
    EXPECT_EQ(tabNames, Texts({"n (adParamInput)", "x (Result Column)", "y (Result Column)"}));
    EXPECT_EQ(ChildTexts(view, tab), Texts({"n", "x", "y"}));

    const HTREEITEM none = FindChild(view, procedures, QStringLiteral("p_none (exp_sch)"));
    ASSERT_TRUE(OpenByKey(view, none));
    // A procedure without parameters still opens; a leaf that stands for no object takes the place
    // of the children.
    EXPECT_EQ(ChildTexts(view, none), Texts({"<No Data>"}));
    EXPECT_EQ(ChildKinds(view, none), std::vector<int>{kindNoData});
}

TEST_F(SchemaViewPgTest, FolderOpenedWhileAQueryRunsIsRefusedAndLoadsAfterwards)
{
    const HTREEITEM tables = Folder("Tables");
    // StartRun does not wait for the end, and pg_sleep keeps the query busy for 1.5 seconds. The
    // assertion on m_bRunning makes sure that the expansion below really falls into the run.
    StartRun(window, QStringLiteral("SELECT pg_sleep(1.5)"));
    ASSERT_TRUE(WindowStateOf(*window).m_bRunning);
    EXPECT_FALSE(OpenByKey(view, tables));
    EXPECT_FALSE(view->GetItemState(tables, TVIS_EXPANDED));
    // The folder must not count as opened once either: it has to look untouched, so that the same
    // key loads it after the run.
    EXPECT_FALSE(view->GetItemState(tables, TVIS_EXPANDEDONCE));
    EXPECT_EQ(view->GetChildItem(tables), HTREEITEM());
    EXPECT_EQ(frame->m_wndStatusBar.GetPaneText(0),
              QStringLiteral("Objects cannot be loaded while a query is executing."));
    // The connection is free for the folder only when the run has ended.
    ASSERT_TRUE(WaitForEnd(window, 30000));
    EXPECT_TRUE(OpenByKey(view, tables));
    EXPECT_FALSE(OwnChildren(tables).empty());
}
TEST_F(SchemaViewPgTest, FolderOpensOnlyWhenWholeAndEscStopsItLeavingNothingBehind)
{
    const HTREEITEM tables = Folder("Tables");
    view->SelectItem(tables);
    SendKey(view, Qt::Key_Right);
    // The key only starts the load: it is still going on when SendKey returns, and the folder
    // opens later.
    ASSERT_TRUE(view->IsLoading());
    // Stopped while the worker reads.
    SendKey(view, Qt::Key_Escape);
    // The load is over as soon as the Esc key has been handled; nothing is waited for here.
    EXPECT_FALSE(view->IsLoading());
    EXPECT_EQ(view->GetItemState(tables, TVIS_EXPANDED | TVIS_EXPANDEDONCE), 0u);
    EXPECT_EQ(view->GetChildItem(tables), HTREEITEM());
    EXPECT_EQ(frame->m_wndStatusBar.GetPaneText(0),
              QStringLiteral("Loading of \"Tables\" stopped."));
    // Events still pending from the stopped load are handled before the next one starts, so they
    // cannot be taken for part of it.
    testsupport::SettleEvents();

    // Stopped while its nodes go in: the folder is closed while it fills
    // and is emptied again.
    // Esc comes while the folder is part filled: it is posted after the
    // first slice, so it arrives before the next one.
    bool bEscPosted = false;
    size_t nInAtEsc = 0;
    size_t nTotal = 0;
    QString progressText;
    // Called as nodes go in, with the number already in and the total. Only the first call counts,
    // so the numbers and the status text belong to the moment Esc was posted.
    view->m_onLoadProgress = [&](size_t nIn, size_t nOf)
    {
        if (bEscPosted)
            return;
        bEscPosted = true;
        nInAtEsc = nIn;
        nTotal = nOf;
        progressText = frame->m_wndStatusBar.GetPaneText(0);
        EXPECT_FALSE(view->GetItemState(tables, TVIS_EXPANDED)); // closed while it fills
        // A posted event waits in the queue until the callback has returned, so the load is
        // stopped between two slices and not from inside one. Qt takes ownership of the event and
        // deletes it.
        QApplication::postEvent(view,
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    };
    SendKey(view, Qt::Key_Right);
    ASSERT_TRUE(WaitForLoad(view));
    // The callback refers to locals of this test and would also be called by the next load, so it
    // is taken off at once.
    view->m_onLoadProgress = nullptr;
    // Both limits are needed: with no node in, or with all of them in, Esc would not have met a
    // part-filled folder and the checks below would prove nothing.
    ASSERT_GT(nInAtEsc, 0u);
    ASSERT_LT(nInAtEsc, nTotal);
    EXPECT_TRUE(progressText.startsWith(QStringLiteral("Loading \"Tables\": ")))
        << progressText.toStdString();
    EXPECT_FALSE(view->IsLoading());
    EXPECT_EQ(view->GetItemState(tables, TVIS_EXPANDED | TVIS_EXPANDEDONCE), 0u);
    EXPECT_EQ(view->GetChildItem(tables), HTREEITEM());
    // The records go along with the nodes; left behind, they would be counted twice after the next
    // load.
    EXPECT_TRUE(view->m_tables.empty());

    // The next expansion loads it whole and opens it.
    ASSERT_TRUE(OpenByKey(view, tables));
    // One record for each node shows that neither of the two stopped loads left anything over.
    EXPECT_EQ(view->m_tables.size(), ChildTexts(view, tables).size());
    // exp_many alone gives 4000 numbered tables and "wide"; the bound is a minimum because the
    // folder shows other schemas as well.
    EXPECT_GE(view->m_tables.size(), 4000u);
    EXPECT_TRUE(frame->m_wndStatusBar.GetPaneText(0).isEmpty());
}

TEST_F(SchemaViewPgTest, OneFolderLoadsAtATimeAndARunStopsTheLoad)
{
    const HTREEITEM tables = Folder("Tables");
    const HTREEITEM views = Folder("Views");
    view->SelectItem(tables);
    SendKey(view, Qt::Key_Right);
    ASSERT_TRUE(view->IsLoading());
    // No wait in between: the second folder is asked for while the first is still loading. It is
    // refused, not queued, and the status bar names the folder that holds things up.
    view->SelectItem(views);
    SendKey(view, Qt::Key_Right);
    EXPECT_FALSE(view->GetItemState(views, TVIS_EXPANDED | TVIS_EXPANDEDONCE));
    EXPECT_EQ(frame->m_wndStatusBar.GetPaneText(0),
              QStringLiteral("Please wait: \"Tables\" is still loading."));

    // Executing takes the connection back from the loading folder.
    ASSERT_TRUE(Run(window, QStringLiteral("SELECT 1")));
    EXPECT_FALSE(view->IsLoading());
    EXPECT_EQ(view->GetItemState(tables, TVIS_EXPANDED | TVIS_EXPANDEDONCE), 0u);
    EXPECT_EQ(view->GetChildItem(tables), HTREEITEM());
    // The statement itself must succeed, which shows that the connection was usable right after
    // the load was broken off.
    EXPECT_FALSE(WindowStateOf(*window).m_bBatchFailed);
    // The folder refused above opens now, so the refusal left no mark on it.
    EXPECT_TRUE(OpenByKey(view, views));
}
TEST_F(SchemaViewPgTest, TableStoppedWhilePartFilledKeepsNoColumnsOrRecords)
{
    const HTREEITEM tables = Folder("Tables");
    ASSERT_TRUE(OpenByKey(view, tables));
    const HTREEITEM wide = FindChild(view, tables, QStringLiteral("wide (exp_many)"));
    ASSERT_TRUE(wide);
    // Taken after the Tables folder has loaded, so that later differences come from the columns of
    // "wide" alone.
    const size_t nColumnsBefore = view->m_columns.size();
    bool bEscPosted = false;
    view->m_onLoadProgress = [&](size_t nIn, size_t nOf)
    {
        if (bEscPosted)
            return;
        bEscPosted = nIn > 0 && nIn < nOf;
        // Records are added in step with the nodes: with 500 of the 1500 columns in, m_columns
        // would be 500 above the starting count.
        EXPECT_EQ(view->m_columns.size(), nColumnsBefore + nIn);
        QApplication::postEvent(view,
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    };
    view->SelectItem(wide);
    SendKey(view, Qt::Key_Right);
    ASSERT_TRUE(WaitForLoad(view));
    view->m_onLoadProgress = nullptr;
    // Makes sure that a progress call came with the table part filled; without it the checks below
    // would say nothing about cleaning up.
    ASSERT_TRUE(bEscPosted);
    EXPECT_EQ(view->GetItemState(wide, TVIS_EXPANDED | TVIS_EXPANDEDONCE), 0u);
    EXPECT_EQ(view->GetChildItem(wide), HTREEITEM());
    // Exactly the records of the stopped table are gone; those that were there before stay.
    EXPECT_EQ(view->m_columns.size(), nColumnsBefore);

    ASSERT_TRUE(OpenByKey(view, wide));
    const std::vector<QString> columns = ChildTexts(view, wide);
    ASSERT_EQ(columns.size(), 1500u);
    // Columns keep the order of the table and are not sorted by text, which would put c10 before
    // c2 and end with c999.
    EXPECT_EQ(columns.front(), QStringLiteral("c1"));
    EXPECT_EQ(columns.back(), QStringLiteral("c1500"));
    // The count rises by 1500 and no more, so the stopped attempt added nothing that lasted.
    EXPECT_EQ(view->m_columns.size(), nColumnsBefore + 1500);
}
} // namespace
