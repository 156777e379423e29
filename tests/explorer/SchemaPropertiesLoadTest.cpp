// When the schema properties sheet asks the provider: a page reads its
// rowsets only when its tab is opened in a showing, never for a tab left
// closed, and again in every new showing. The explorer runs on a small host
// whose connection counts the schema rowsets asked of it.
#include "explorer/SchemaPropertiesSheet.h"
#include "explorer/SchemaViewProperties.h"
#include "platform/ui/Commands.h"
#include "platform/ui/MessageBox.h"
#include "tests/explorer/ExplorerTestSupport.h"
#include "tests/explorer/FakeExplorerHost.h"
#include "tests/explorer/SchemaPropertiesTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <QAction>
#include <QMenu>

#include <mutex>
#include <utility>

using namespace explorertest;

namespace
{
// A connection that notes every schema rowset asked of it.
class CountingConnection : public ADODB::Connection
{
public:
    ADODB::RecordsetPtr OpenSchema(int schema, const std::vector<_variant_t>& restrictions,
                                   const _variant_t& schemaId) override
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_schemas.push_back(schema);
        }
        return ADODB::Connection::OpenSchema(schema, restrictions, schemaId);
    }

    std::vector<int> TakeSchemas()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return std::exchange(m_schemas, {});
    }

private:
    std::mutex m_mutex; // the explorer's loader asks from its worker
    std::vector<int> m_schemas;
};

class SchemaPropertiesLoadTest : public FakeHostExplorerTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(OpenSqliteExplorer(
            "PropsLoad", {QStringLiteral("CREATE TABLE parent (id INTEGER PRIMARY KEY)"),
                          QStringLiteral("CREATE TABLE child (id INTEGER PRIMARY KEY, p INTEGER "
                                         "REFERENCES parent(id))"),
                          QStringLiteral("CREATE INDEX ix_child_p ON child (p)")}));
        host.connection->Close();
        counting = std::make_shared<CountingConnection>();
        ASSERT_NO_THROW(counting->Open(fixture->ConnectionString()));
        host.connection = counting;
        ASSERT_NO_FATAL_FAILURE(MakeExplorer());
        const HTREEITEM tables = FindChild(view, root, QStringLiteral("Tables"));
        ASSERT_TRUE(OpenByKey(view, tables));
        child = FindChild(view, tables, QStringLiteral("child"));
        ASSERT_TRUE(child);
        counting->TakeSchemas();
    }

    void TearDown() override
    {
        // The sheet is a window of the explorer's own top-level widget here.
        if (CSchemaPropertiesSheet* sheet = FindSchemaPropertiesSheet(explorer->parent.get()))
            delete sheet;
        FakeHostExplorerTest::TearDown();
    }

    CSchemaPropertiesSheet* OpenSheet(UINT nID)
    {
        view->SelectItem(child);
        const std::unique_ptr<QMenu> popup(view->GetContextMenu());
        for (QAction* action : popup->actions())
        {
            if (CCommandManager::GetCommandId(action) == nID)
            {
                EXPECT_TRUE(action->isEnabled());
                action->trigger();
            }
        }
        return FindSchemaPropertiesSheet(explorer->parent.get());
    }

    std::shared_ptr<CountingConnection> counting;
    HTREEITEM child;
};

TEST_F(SchemaPropertiesLoadTest, APageReadsItsRowsetsOnlyWhenItsTabIsOpened)
{
    testsupport::ScopedModalScript noBox({});
    CSchemaPropertiesSheet* sheet = OpenSheet(ID_EXPLORER_PROPERTIES);
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->isVisible());
    EXPECT_EQ(TabCaptions(*sheet), (std::vector<std::string>{"General", "Relationships", "Indexes",
                                                             "Constraints", "Permissions"}));
    // General in front: no page with a rowset was opened.
    EXPECT_TRUE(counting->TakeSchemas().empty());

    ClickTab(sheet, sheet->m_pageIndexes);
    EXPECT_EQ(counting->TakeSchemas(), std::vector<int>{ADODB::adSchemaIndexes});
    EXPECT_EQ(ComboItems(sheet->m_pageIndexes.GetCombo()).front(), "ix_child_p");
    // Back to a page already opened: nothing is read again.
    ClickTab(sheet, sheet->m_pageGeneral);
    ClickTab(sheet, sheet->m_pageIndexes);
    EXPECT_TRUE(counting->TakeSchemas().empty());
    ClickTab(sheet, sheet->m_pageRelationships);
    EXPECT_EQ(counting->TakeSchemas(),
              (std::vector<int>{ADODB::adSchemaForeignKeys, ADODB::adSchemaForeignKeys}));

    // A new showing brings the page in front and reads it afresh; the
    // others stay unread.
    SendKey(sheet, Qt::Key_Escape);
    EXPECT_FALSE(sheet->isVisible());
    {
        // SQLite's driver names no grantee: the page reports it.
        testsupport::ScopedModalScript oneBox({IDOK});
        sheet = OpenSheet(ID_EXPLORER_TABLE_PERMISSIONS);
        EXPECT_EQ(oneBox.Requests().size(), 1u);
    }
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(counting->TakeSchemas(), std::vector<int>{ADODB::adSchemaTablePrivileges});
    EXPECT_EQ(sheet->GetActivePage(), &sheet->m_pageTablePerm);
    // A second request while the sheet is shown does nothing.
    OpenSheet(ID_EXPLORER_INDEXES);
    EXPECT_TRUE(counting->TakeSchemas().empty());
    EXPECT_EQ(sheet->GetActivePage(), &sheet->m_pageTablePerm);
}
} // namespace
