// Definition of a table when the window took its DBMS for Oracle 9.2 or
// later: the indexes rowset is read for real from a SQLite table with two
// indexes (one over two columns, one whose name holds a quote) beside
// another table's index, and the statement gets one index statement per
// name, in byte order, each after a line with the batch separator ("GO" for
// that run only when the window has none). A failing index read leaves the
// table's statement alone. Only the DBMS facts are faked, on a fake host
// with a real connection: the rowset is the driver's.
#include "platform/ui/Commands.h"
#include "tests/explorer/ExplorerTestSupport.h"
#include "tests/explorer/FakeExplorerHost.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include <memory>

using namespace explorertest;

namespace
{
const QStringList kSetup = {
    QStringLiteral("CREATE TABLE ot (a INTEGER, b TEXT, c TEXT)"),
    QStringLiteral("CREATE INDEX ix_b ON ot (b, c)"),
    QStringLiteral("CREATE INDEX \"IX'a\" ON ot (a)"),
    QStringLiteral("CREATE TABLE other (z INTEGER)"),
    QStringLiteral("CREATE INDEX ix_other ON other (z)"),
};

const char kTable[] = "SELECT SYS.DBMS_METADATA.GET_DDL('TABLE', 'ot') FROM DUAL";

class TableDefinitionIndexesTest : public FakeHostExplorerTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(OpenSqliteExplorer("OvExplorerIndexes", kSetup));
        // What the window would have found on an Oracle 9.2 server.
        host.facts.bDbmsOracle = true;
        host.facts.bOracle92 = true;
        host.facts.bCanShowTableDefinition = true;
        const HTREEITEM tables = FindChild(view, root, QStringLiteral("Tables"));
        ASSERT_TRUE(OpenByKey(view, tables));
        table = FindChild(view, tables, QStringLiteral("ot"));
        ASSERT_TRUE(table);
    }

    void TearDown() override
    {
        menu.reset(); // a child of the view
        FakeHostExplorerTest::TearDown();
    }

    // "&Definition" of the table's popup; the statement is appended and run
    // through the host, and the run ends as the window ends it, by telling
    // the explorer. The editor's selection at the run.
    std::string ChooseDefinition()
    {
        view->SelectItem(table);
        menu.reset(view->GetContextMenu());
        EXPECT_NE(menu, nullptr);
        if (!menu)
            return std::string();
        QAction* definition = nullptr;
        for (QAction* action : menu->actions())
        {
            if (CCommandManager::GetCommandId(action) == ID_EXPLORER_TABLE_DEFINITION)
                definition = action;
        }
        EXPECT_NE(definition, nullptr);
        if (!definition)
            return std::string();
        EXPECT_TRUE(definition->isEnabled());
        host.runs.clear();
        definition->trigger();
        EXPECT_EQ(host.runs.size(), 1u);
        view->OnRunDone();
        return host.runs.empty() ? std::string() : host.runs.back().toStdString();
    }

    std::unique_ptr<QMenu> menu;
    HTREEITEM table;
};

TEST_F(TableDefinitionIndexesTest, EachIndexFollowsTheTableInNameOrderAfterTheSeparator)
{
    struct Case
    {
        const char* separator;
        const char* line; // the separator the statements are split by
    };
    const Case cases[] = {{"", "GO"}, {"/", "/"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.separator);
        host.facts.strBatchSeparator = QString::fromLatin1(c.separator);
        const std::string line = std::string("\n") + c.line + "\n";
        EXPECT_EQ(ChooseDefinition(),
                  kTable + line + "SELECT SYS.DBMS_METADATA.GET_DDL('INDEX', 'IX''a') FROM DUAL" +
                      line + "SELECT SYS.DBMS_METADATA.GET_DDL('INDEX', 'ix_b') FROM DUAL\n" +
                      c.line);
        // A separator the run borrowed is given back.
        EXPECT_EQ(host.facts.strBatchSeparator, QString::fromLatin1(c.separator));
        EXPECT_EQ(host.bResultsInText, false);
    }
}

TEST_F(TableDefinitionIndexesTest, AFailingIndexReadLeavesTheTablesStatementAlone)
{
    host.facts.strBatchSeparator.clear();
    host.connection->Close();
    EXPECT_EQ(ChooseDefinition(), kTable);
    EXPECT_TRUE(host.facts.strBatchSeparator.isEmpty());
}
} // namespace
