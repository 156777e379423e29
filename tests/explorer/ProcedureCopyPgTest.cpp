// Copy of a procedure from the explorer's context menu, against PostgreSQL's
// functions: the window's DBMS facts are made the T-SQL family's (whose
// drivers list a procedure as "name;n"), so Copy drops a trailing group
// number and nothing else; other DBMSs copy the name whole.
#include "tests/explorer/ExplorerOdbcSupport.h"
#include "tests/explorer/ExplorerTestSupport.h"
#include "tests/support/ExecuteTestSupport.h"
#include "tests/support/PgCluster.h"
#include "tests/support/QueryWindowHost.h"

#include "platform/ui/Clipboard.h"
#include "platform/ui/CommandIds.h"
#include "platform/ui/Commands.h"

#include <QAction>
#include <QMenu>

#include <memory>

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

class ProcedureCopyPgTest : public testsupport::QueryWindowHost
{
protected:
    void SetUp() override
    {
        OV_REQUIRE_PG_CLUSTER();
        QueryWindowHost::SetUp();
        QString error;
        ASSERT_TRUE(
            RunStatements(testsupport::PgCluster::Shared().ConnectionString(), kSetup, error))
            << error.toStdString();
        window = OpenWindowConnectingTo(testsupport::PgAdoConnectionString());
        ASSERT_NE(window, nullptr);
        view = window->m_pSchemaView;
        procedures =
            FindChild(view, view->GetRootItem(), QStringLiteral("Packages/Procedures/Functions"));
        ASSERT_TRUE(OpenByKey(view, procedures));
    }

    void TearDown() override
    {
        menu.reset();
        QueryWindowHost::TearDown();
    }

    // Copy of the node's popup; the clipboard's text after it.
    std::string Copy(const char* node)
    {
        const HTREEITEM hItem = FindChild(view, procedures, QString::fromUtf8(node));
        EXPECT_TRUE(hItem) << node;
        view->SelectItem(hItem);
        window->ActivateExplorerPane();
        menu.reset(view->GetContextMenu());
        EXPECT_NE(menu, nullptr);
        QAction* copy = nullptr;
        for (QAction* action : menu ? menu->actions() : QList<QAction*>())
        {
            if (CCommandManager::GetCommandId(action) == ID_EDIT_COPY)
                copy = action;
        }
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

    std::unique_ptr<QMenu> menu;
    CChildFrame* window = nullptr;
    CSchemaView* view = nullptr;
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
        window->m_bTSqlFamily = 1;
        EXPECT_EQ(Copy(c.node), c.tsql);
        window->m_bTSqlFamily = 0;
        EXPECT_EQ(Copy(c.node), c.other);
    }
}
} // namespace
