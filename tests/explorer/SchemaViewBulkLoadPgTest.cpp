// A large Tables folder on PostgreSQL, loaded on a worker and put into the
// tree in one insertion: its nodes against psql's list of the same tables
// (names with quotes, dots, spaces, non-ASCII letters and mixed case),
// their icons, records and expand buttons, closing and opening it again,
// stopping its load, and refreshing it.
#include "tests/explorer/ExplorerTestSupport.h"
#include "tests/explorer/ExplorerWindowTest.h"
#include "tests/support/ClientCsv.h"

#include <QAbstractItemModel>

#include <algorithm>
#include <set>

using namespace explorertest;

namespace
{
// Six shapes of odd name, 200 of each: more nodes than one slice makes.
const QStringList kSetup = {
    QStringLiteral("DROP SCHEMA IF EXISTS exp_bulk CASCADE"),
    QStringLiteral("CREATE SCHEMA exp_bulk"),
    QStringLiteral("DO $$ DECLARE shape text; BEGIN FOR i IN 1..200 LOOP FOREACH shape IN ARRAY "
                   "ARRAY['q\"%s''x', 'ü%s', 'a.b%s', 'Zed%s', 'x y %s', '表%s'] LOOP EXECUTE "
                   "format('CREATE TABLE exp_bulk.%I (id integer)', format(shape, i)); END LOOP; "
                   "IF i % 50 = 0 THEN COMMIT; END IF; END LOOP; END $$"),
};

// A node's text is the table's name followed by its schema in brackets. This suffix turns psql's
// bare names into node texts and tells the test's tables from others in the same folder.
const QString kSuffix = QStringLiteral(" (exp_bulk)");

// Each test gets a new fixture object and so finds the Tables folder anew, while the schema on the
// server is shared through a static flag. That works because no test here changes the schema; one
// that did would have to reset the flag or make its own tables.
class SchemaViewBulkLoadPgTest : public ExplorerWindowTest
{
protected:
    void SetUp() override
    {
        OV_REQUIRE_PG_CLUSTER();
        ExplorerWindowTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(OpenPgExplorer(s_bSchemaMade ? QStringList() : kSetup));
        // Reached only when the setup raised no fatal failure. After a failed one the flag stays
        // false and the next test runs kSetup again, whose DROP ... IF EXISTS clears a half-made
        // schema first.
        s_bSchemaMade = true;
        tables = FindChild(view, root, QStringLiteral("Tables"));
        ASSERT_TRUE(tables);
    }

    // psql's names of the schema's tables, as node texts in the tree's
    // order: by text ignoring case.
    static std::vector<QString> PsqlTexts()
    {
        const std::vector<testsupport::CsvRow> rows =
            testsupport::PsqlCsv(QStringLiteral("SELECT c.relname FROM pg_class c JOIN "
                                                "pg_namespace n ON n.oid = c.relnamespace WHERE "
                                                "n.nspname = 'exp_bulk' AND c.relkind = 'r'"));
        std::vector<QString> texts;
        // Row 0 is the header line, so the names start at 1.
        for (size_t i = 1; i < rows.size(); ++i)
            texts.push_back(rows[i].at(0).value_or(QString()) + kSuffix);
        // Sorting here instead of with ORDER BY keeps the server's collation out of the expected
        // order. Ignoring case puts "Zed1" after "x y 1"; a case-sensitive compare would put it
        // before "a.b1". No two names differ only in case, so the order is unique.
        std::sort(texts.begin(), texts.end(),
                  [](const QString& a, const QString& b)
                  { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
        return texts;
    }

    // The folder's nodes of the test's schema.
    std::vector<QString> OwnTexts() const
    {
        std::vector<QString> texts;
        for (const QString& text : ChildTexts(view, tables))
        {
            // Filtering keeps the tree's order, so comparing the result with PsqlTexts() checks
            // the order as well as the names.
            if (text.endsWith(kSuffix))
                texts.push_back(text);
        }
        return texts;
    }

    static bool s_bSchemaMade;
    HTREEITEM tables;
};

bool SchemaViewBulkLoadPgTest::s_bSchemaMade = false;

TEST_F(SchemaViewBulkLoadPgTest, NodesMatchPsqlsTablesInOrderWithIconRecordAndExpandButton)
{
    const std::vector<QString> expected = PsqlTexts();
    // Six shapes times 200 numbers. The fixed count also keeps the comparison below from passing
    // on two empty lists.
    ASSERT_EQ(expected.size(), 1200u);
    ASSERT_TRUE(OpenByKey(view, tables));
    EXPECT_EQ(OwnTexts(), expected);

    // Every node of the folder, not only the test's: a table node with the
    // table's icon, an expand button before its columns are read, and the
    // record of the table its text names.
    size_t nNodes = 0;
    for (HTREEITEM h = view->GetChildItem(tables); h; h = view->GetNextSiblingItem(h), ++nNodes)
    {
        const QString text = view->GetItemText(h);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(view->GetItemKind(h), kindTable);
        int nImage = -1;
        int nSelectedImage = -1;
        ASSERT_TRUE(view->GetItemImage(h, nImage, nSelectedImage));
        EXPECT_EQ(nImage, kindTable);
        EXPECT_EQ(nSelectedImage, kindTable);
        EXPECT_TRUE(view->ItemHasChildren(h));
        // The node has an expand button but no child yet: the button can't depend on the columns
        // having been loaded.
        EXPECT_EQ(view->GetChildItem(h), HTREEITEM());
        EXPECT_EQ(view->GetItemState(h, TVIS_EXPANDED | TVIS_EXPANDEDONCE), 0u);
        const CSchemaObjectInfo* record = view->GetObjectInfo(h);
        ASSERT_NE(record, nullptr);
        // Rebuilding the text from the record shows that node and record belong together; records
        // shifted by one against the nodes would fail here although both counts agree.
        EXPECT_EQ(record->m_strName + QStringLiteral(" (") + record->m_strSchema + QLatin1Char(')'),
                  text);
    }
    // With the loop's count this rules out a record left without a node.
    EXPECT_EQ(nNodes, view->m_tables.size());
}

TEST_F(SchemaViewBulkLoadPgTest, TheWholeFolderGoesInWithOneInsertionOfRows)
{
    int nInsertions = 0;
    int nRowsInserted = 0;
    const QMetaObject::Connection connection =
        QObject::connect(view->model(), &QAbstractItemModel::rowsInserted,
                         [&](const QModelIndex& parent, int first, int last)
                         {
                             // Rows can also be inserted under other parents. The depth test lets
                             // through only a top-level item or a direct child of one, and the
                             // text then picks the Tables folder.
                             if (parent.isValid() && !parent.parent().parent().isValid() &&
                                 parent.data().toString() == view->GetItemText(tables))
                             {
                                 ++nInsertions;
                                 // Both ends are inclusive: rows 0 to 1199 are 1200 rows.
                                 nRowsInserted += last - first + 1;
                             }
                         });
    ASSERT_TRUE(OpenByKey(view, tables));
    QObject::disconnect(connection);
    EXPECT_EQ(nInsertions, 1);
    EXPECT_EQ(static_cast<size_t>(nRowsInserted), view->m_tables.size());
    // At least, not exactly: the folder also lists tables of other schemas.
    EXPECT_GE(view->m_tables.size(), 1200u);
}

TEST_F(SchemaViewBulkLoadPgTest, ClosingAndOpeningKeepsTheNodesAndATableStillOpens)
{
    ASSERT_TRUE(OpenByKey(view, tables));
    const std::vector<QString> loaded = ChildTexts(view, tables);
    const unsigned nCount = view->GetCount();

    struct Step
    {
        const char* what;
        unsigned nCode;
        unsigned nExpanded;
    };
    // The order matters, since each step starts from the state the one before left: the first
    // toggle finds the folder open and closes it, the second opens it again.
    const Step steps[] = {{"collapse", TVE_COLLAPSE, 0u},
                          {"expand", TVE_EXPAND, TVIS_EXPANDED},
                          {"toggle closed", TVE_TOGGLE, 0u},
                          {"toggle open", TVE_TOGGLE, TVIS_EXPANDED}};
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        ASSERT_TRUE(view->Expand(tables, step.nCode));
        QApplication::processEvents();
        EXPECT_FALSE(view->IsLoading());
        // TVIS_EXPANDEDONCE has to survive a collapse, so a closed folder shows that bit alone and
        // an open one shows both.
        EXPECT_EQ(view->GetItemState(tables, TVIS_EXPANDED | TVIS_EXPANDEDONCE),
                  step.nExpanded | TVIS_EXPANDEDONCE);
        EXPECT_EQ(ChildTexts(view, tables), loaded);
        EXPECT_EQ(view->GetCount(), nCount);
    }

    // A node of the bulk-loaded folder opens to its columns.
    const HTREEITEM quoted = FindChild(view, tables, QStringLiteral("q\"7'x") + kSuffix);
    // The doubled quote in the setup's SQL string stands for one, so i = 7 made the table q"7'x.
    ASSERT_TRUE(quoted);
    ASSERT_TRUE(OpenByKey(view, quoted));
    EXPECT_EQ(ChildTexts(view, quoted), Texts({"id"}));
}

TEST_F(SchemaViewBulkLoadPgTest, StoppedLoadLeavesNoNodeOrHandleAndTheNextOpenLoadsWhole)
{
    const unsigned nCountBefore = view->GetCount();
    struct Case
    {
        const char* when;
        bool bWhileMaking; // else before the rows are read
    };
    const Case cases[] = {{"before the rows are read", false}, {"while the nodes are made", true}};
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.when);
        bool bEscPosted = false;
        view->m_onLoadProgress = [&](size_t nIn, size_t nOf)
        {
            if (bEscPosted || !test.bWhileMaking)
                return;
            bEscPosted = nIn > 0 && nIn < nOf;
            EXPECT_EQ(view->GetChildItem(tables), HTREEITEM()); // nothing in the tree yet
            // Posted, not sent: the key waits in the event queue until the load lets events
            // through, instead of being handled inside this callback. Qt deletes the posted event.
            QApplication::postEvent(
                view, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        };
        view->SelectItem(tables);
        // The key is sent without waiting for the load, which must still be under way when Esc
        // arrives.
        SendKey(view, Qt::Key_Right);
        if (!test.bWhileMaking)
        {
            ASSERT_TRUE(view->IsLoading());
            SendKey(view, Qt::Key_Escape);
        }
        ASSERT_TRUE(WaitForLoad(view));
        // The callback refers to this pass's bEscPosted, which no longer exists when the full load
        // after the loop runs.
        view->m_onLoadProgress = nullptr;
        // Proves that the second case really was stopped between the first node and the last, and
        // not before or after.
        EXPECT_EQ(bEscPosted, test.bWhileMaking);
        // TVIS_EXPANDEDONCE must be clear too: the folder counts as never opened.
        EXPECT_EQ(view->GetItemState(tables, TVIS_EXPANDED | TVIS_EXPANDEDONCE), 0u);
        EXPECT_EQ(view->GetChildItem(tables), HTREEITEM());
        EXPECT_TRUE(view->m_tables.empty());
        EXPECT_EQ(view->GetCount(), nCountBefore);
    }

    ASSERT_TRUE(OpenByKey(view, tables));
    EXPECT_EQ(OwnTexts(), PsqlTexts());
    // Only the folder's own nodes are added, one for each record; a leftover from a stopped load
    // would make the count too high.
    EXPECT_EQ(view->GetCount(), nCountBefore + view->m_tables.size());
}

TEST_F(SchemaViewBulkLoadPgTest, RefreshReloadsWithoutDuplicateNodes)
{
    ASSERT_TRUE(OpenByKey(view, tables));
    const std::vector<QString> loaded = ChildTexts(view, tables);
    const unsigned nCount = view->GetCount();
    // The second round refreshes a folder that was itself filled by a refresh.
    for (int nRound = 0; nRound < 2; ++nRound)
    {
        SCOPED_TRACE(nRound);
        view->SelectItem(tables);
        ASSERT_NE(view->RefreshItem(), 0);
        WaitForLoad(view);
        const std::vector<QString> reloaded = ChildTexts(view, tables);
        EXPECT_EQ(reloaded, loaded);
        // A set drops repeats, so nodes added beside the old ones would leave it smaller than the
        // list.
        EXPECT_EQ(std::set<QString>(reloaded.begin(), reloaded.end()).size(), reloaded.size());
        // The records must be replaced along with the nodes, not appended to.
        EXPECT_EQ(view->m_tables.size(), reloaded.size());
        EXPECT_EQ(view->GetCount(), nCount);
    }
    EXPECT_EQ(OwnTexts(), PsqlTexts());
}
} // namespace
