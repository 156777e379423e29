// Definition of a PostgreSQL view and function reached through the
// explorer's context menu: the statement goes into the editor, the run shows
// the named schema's object only (a same-named one in another schema never
// answers), as text, and grid mode comes back after the run. Names hold a
// quote, ';' and '--'.
#include "tests/explorer/ExplorerOdbcSupport.h"
#include "tests/explorer/ExplorerTestSupport.h"
#include "tests/explorer/ExplorerWindowTest.h"
#include "tests/support/ExecuteTestSupport.h"
#include "tests/support/PgCluster.h"
#include "tests/support/QueryWindowHost.h"

#include "results/ResultView.h"
#include "tests/support/ChildFrameStateAccess.h"

#include <QAction>

using namespace explorertest;

namespace
{
// The drops come first, so schemas left by an earlier run cannot make a CREATE fail. Both schemas
// hold a view v'1 and a function f'1 that differ only in their constant and the view's column
// name, so a number in the result tells which schema answered: 4242 and 5151 belong to "def;--a",
// 7777 and 8888 to def_b.
const QStringList kSetup = {
    QStringLiteral("DROP SCHEMA IF EXISTS \"def;--a\" CASCADE"),
    QStringLiteral("DROP SCHEMA IF EXISTS def_b CASCADE"),
    QStringLiteral("CREATE SCHEMA \"def;--a\""),
    QStringLiteral("CREATE SCHEMA def_b"),
    QStringLiteral("CREATE VIEW \"def;--a\".\"v'1\" AS SELECT 4242 AS answer"),
    QStringLiteral("CREATE VIEW def_b.\"v'1\" AS SELECT 7777 AS other"),
    QStringLiteral("CREATE FUNCTION \"def;--a\".\"f'1\"() RETURNS integer LANGUAGE sql AS "
                   "$$ SELECT 5151 $$"),
    QStringLiteral("CREATE FUNCTION def_b.\"f'1\"() RETURNS integer LANGUAGE sql AS "
                   "$$ SELECT 8888 $$"),
};

class SchemaViewDefinitionPgTest : public ExplorerWindowTest
{
protected:
    void SetUp() override
    {
        OV_REQUIRE_PG_CLUSTER();
        ExplorerWindowTest::SetUp();
        // A fatal assertion leaves only the function it stands in; the wrapper makes a failed open
        // end SetUp here as well.
        ASSERT_NO_FATAL_FAILURE(OpenPgExplorer(kSetup));
    }

    // Picks "&Definition" of the node's popup and waits for the run.
    void ChooseDefinition(HTREEITEM hItem)
    {
        // GetContextMenu takes no item, so the node has to be selected before the popup is asked
        // for.
        view->SelectItem(hItem);
        window->ActivateExplorerPane();
        // The fixture's member owns the popup, which keeps its actions alive while the triggered
        // run is waited for.
        menu.reset(view->GetContextMenu());
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions())
        {
            if (action->text() == QStringLiteral("&Definition"))
            {
                ASSERT_TRUE(action->isEnabled());
                action->trigger();
                ASSERT_TRUE(WaitForEnd(window, 30000));
                return;
            }
        }
        FAIL() << "no Definition item";
    }
};

TEST_F(SchemaViewDefinitionPgTest, DefinitionShowsTheNamedSchemasObjectAsText)
{
    struct Case
    {
        const char* folder;
        const char* node;
        const char* sql;
        const char* shown;
        const char* notShown;
    };
    // In the SQL a quote inside a name is doubled, so v'1 becomes 'v''1', while ';' and '--' stay
    // as they are inside the literal. The tree shows the same object as "v'1 (def;--a)".
    const Case cases[] = {
        {"Views", "v'1 (def;--a)",
         "SELECT definition FROM pg_catalog.pg_views WHERE viewname = 'v''1' AND schemaname = "
         "'def;--a';\nGO",
         "4242", "7777"},
        {"Packages/Procedures/Functions", "f'1 (def;--a)",
         "SELECT p.prosrc FROM pg_catalog.pg_proc p JOIN pg_catalog.pg_namespace n ON n.oid = "
         "p.pronamespace WHERE p.proname = 'f''1' AND n.nspname = 'def;--a';\nGO",
         "5151", "8888"},
    };
    for (const Case& test : cases)
    {
        const HTREEITEM folder = FindChild(view, root, QString::fromLatin1(test.folder));
        ASSERT_TRUE(OpenByKey(view, folder)) << test.folder;
        const HTREEITEM node = FindChild(view, folder, QString::fromUtf8(test.node));
        ASSERT_TRUE(node) << test.node;
        // Checked on each turn, so the second case also proves that the first one left grid mode
        // on.
        ASSERT_EQ(WindowStateOf(*window).m_bResultsInText, 0);
        ChooseDefinition(node);
        // The selected text is compared, so the statement must be left selected in the editor and
        // nothing else with it.
        EXPECT_EQ(WindowStateOf(*window).m_pQryView->GetRichEditCtrl().GetSelText().toStdString(),
                  test.sql);
        const QString text = WindowStateOf(*window).m_pResultView->toPlainText();
        EXPECT_TRUE(text.contains(QLatin1String(test.shown))) << text.toStdString();
        EXPECT_FALSE(text.contains(QLatin1String(test.notShown))) << text.toStdString();
        // An empty grid list shows that the rows went to the text view and not to a grid as well.
        EXPECT_TRUE(WindowStateOf(*window).m_gridList.empty());
        // Grid mode is back for the next run.
        EXPECT_EQ(WindowStateOf(*window).m_bResultsInText, 0);
    }
}
} // namespace
