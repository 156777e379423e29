// Definition of a table when the window took its DBMS for Oracle 9.2 or
// later: the indexes rowset is read for real from a SQLite table with two
// indexes (one over two columns, one whose name holds a quote) beside
// another table's index, and the statement gets one index statement per
// name, in byte order, each after a line with the batch separator ("GO" for
// that run only when the window has none). A failing index read leaves the
// table's statement alone. Only the DBMS facts are faked; the rowset is the
// driver's.
#include "tests/explorer/ExplorerTestSupport.h"
#include "tests/explorer/ExplorerWindowTest.h"

#include "platform/ui/Commands.h"

#include <QAction>
#include <QMenu>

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

class TableDefinitionIndexesTest : public ExplorerWindowTest
{
protected:
    TableDefinitionIndexesTest() : ExplorerWindowTest({.clearOptions = true}) {}

    void SetUp() override
    {
        QueryWindowHost::SetUp();
        ASSERT_NO_FATAL_FAILURE(OpenSqliteExplorer("OvExplorerIndexes", kSetup));
        // What the window would have found on an Oracle 9.2 server.
        window->m_bDbmsOracle = 1;
        window->m_bOracle92 = 1;
        window->m_bCanShowTableDefinition = 1;
        const HTREEITEM tables = FindChild(view, root, QStringLiteral("Tables"));
        ASSERT_TRUE(OpenByKey(view, tables));
        table = FindChild(view, tables, QStringLiteral("ot"));
        ASSERT_TRUE(table);
    }

    // "&Definition" of the table's popup; the statement is appended and run
    // (SQLite refuses it, which is no matter here). The editor's selection.
    std::string ChooseDefinition()
    {
        view->SelectItem(table);
        window->ActivateExplorerPane();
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
        testsupport::ScopedModalScript answers({IDOK, IDOK, IDOK});
        definition->trigger();
        EXPECT_TRUE(WaitForEnd(window, 30000));
        return window->m_pQryView->GetRichEditCtrl().GetSelText().toStdString();
    }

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
        window->m_strBatchSeparator = QString::fromLatin1(c.separator);
        const std::string line = std::string("\n") + c.line + "\n";
        EXPECT_EQ(ChooseDefinition(),
                  kTable + line + "SELECT SYS.DBMS_METADATA.GET_DDL('INDEX', 'IX''a') FROM DUAL" +
                      line + "SELECT SYS.DBMS_METADATA.GET_DDL('INDEX', 'ix_b') FROM DUAL\n" +
                      c.line);
        // A separator the run borrowed is given back.
        EXPECT_EQ(window->m_strBatchSeparator, QString::fromLatin1(c.separator));
        EXPECT_EQ(window->m_bResultsInText, 0);
    }
}

TEST_F(TableDefinitionIndexesTest, AFailingIndexReadLeavesTheTablesStatementAlone)
{
    window->m_strBatchSeparator.clear();
    window->m_pConnection->Close();
    EXPECT_EQ(ChooseDefinition(), kTable);
    EXPECT_TRUE(window->m_strBatchSeparator.isEmpty());
}
} // namespace
