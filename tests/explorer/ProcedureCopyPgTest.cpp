// Copy of a procedure from the explorer's context menu, against PostgreSQL's
// functions: the window's DBMS facts are made the T-SQL family's (whose
// drivers list a procedure as "name;n"), so Copy drops a trailing group
// number and nothing else; other DBMSs copy the name whole.
#include "tests/explorer/ExplorerOdbcSupport.h"
#include "tests/explorer/ExplorerTestSupport.h"
#include "tests/explorer/ExplorerWindowTest.h"
#include "tests/support/ExecuteTestSupport.h"
#include "tests/support/PgCluster.h"
#include "tests/support/QueryWindowHost.h"

#include "platform/ui/Clipboard.h"
#include "platform/ui/CommandIds.h"
#include "tests/support/ChildFrameStateAccess.h"

#include <QAction>

using namespace explorertest;

namespace
{
const QStringList kSetup = {
    QStringLiteral("DROP SCHEMA IF EXISTS copy_p CASCADE"),
    QStringLiteral("CREATE SCHEMA copy_p"),
    QStringLiteral("CREATE FUNCTION copy_p.\"numbered;1\"() RETURNS integer LANGUAGE sql AS "
                   "$$ SELECT 1 $$"),
    QStringLiteral("CREATE FUNCTION copy_p.\"a;b;12\"() RETURNS integer LANGUAGE sql AS "
                   "$$ SELECT 2 $$"),
    QStringLiteral("CREATE FUNCTION copy_p.\"semi;x\"() RETURNS integer LANGUAGE sql AS "
                   "$$ SELECT 3 $$"),
};

class ProcedureCopyPgTest : public ExplorerWindowTest
{
protected:
    void SetUp() override
    {
        OV_REQUIRE_PG_CLUSTER();
        ExplorerWindowTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(OpenPgExplorer(kSetup));
        procedures = FindChild(view, root, QStringLiteral("Packages/Procedures/Functions"));
        ASSERT_TRUE(OpenByKey(view, procedures));
    }

    // Copy of the node's popup; the clipboard's text after it.
    std::string Copy(const char* node)
    {
        const HTREEITEM hItem = FindChild(view, procedures, QString::fromUtf8(node));
        EXPECT_TRUE(hItem) << node;
        QAction* copy = MenuItem(hItem, ID_EDIT_COPY);
        EXPECT_NE(copy, nullptr);
        if (!copy)
            return std::string();
        QString errorText;
        EXPECT_TRUE(ui::SetClipboardText(QStringLiteral("before"), errorText));
        EXPECT_TRUE(copy->isEnabled());
        copy->trigger();
        testsupport::SettleEvents();
        return ui::GetClipboardText().toStdString();
    }

    HTREEITEM procedures;
};

TEST_F(ProcedureCopyPgTest, TSqlFamilyCopiesTheNameWithoutItsGroupNumberOnly)
{
    struct Case
    {
        const char* node;
        const char* tsql;  // with the T-SQL family's facts
        const char* other; // as the DBMS it is
    };
    const Case cases[] = {
        {"numbered;1 (copy_p)", "numbered", "numbered;1"},
        {"a;b;12 (copy_p)", "a;b", "a;b;12"},
        {"semi;x (copy_p)", "semi;x", "semi;x"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.node);
        WindowStateOf(*window).m_bTSqlFamily = 1;
        EXPECT_EQ(Copy(c.node), c.tsql);
        WindowStateOf(*window).m_bTSqlFamily = 0;
        EXPECT_EQ(Copy(c.node), c.other);
    }
}
} // namespace
