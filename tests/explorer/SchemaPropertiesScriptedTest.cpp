// The loading pages of the schema properties sheet against a provider whose
// rowsets the test writes: rows of another schema, of a name differing only
// in case, sort orders the page does not know, constraints deferrable or not
// or without the column that tells, a provider without check expressions,
// grantees whose names differ only in case and a row that names no grantee.
// The explorer runs on a small host over a SQLite source; its connection
// answers the scripted rowsets itself and leaves the rest to the driver. The
// sheet is opened from the node's popup as a user opens it.
#include "explorer/SchemaPropertiesSheet.h"
#include "explorer/SchemaViewProperties.h"
#include "platform/ui/Commands.h"
#include "platform/ui/MessageBox.h"
#include "tests/explorer/ExplorerTestSupport.h"
#include "tests/explorer/FakeExplorerHost.h"
#include "tests/explorer/SchemaPropertiesTestSupport.h"
#include "tests/explorer/ScriptedRowsets.h"
#include "tests/support/TestEnvironment.h"

#include <QAction>
#include <QMenu>

using namespace explorertest;
using scripted::Null;
using scripted::Rows;
using scripted::ScriptedRowsetsConnection;
using scripted::T;

namespace
{
using ADODB::detail::RowsetData;

class SchemaPropertiesScriptedTest : public FakeHostExplorerTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(OpenSqliteExplorer(
            "PropsScripted", {QStringLiteral("CREATE TABLE orders (id INTEGER, qty INTEGER)")}));
        host.connection->Close();
        connection = std::make_shared<ScriptedRowsetsConnection>();
        ASSERT_NO_THROW(connection->Open(fixture->ConnectionString()));
        host.connection = connection;
        host.facts.caption.user = QStringLiteral("bob");
        ASSERT_NO_FATAL_FAILURE(MakeExplorer());
        const HTREEITEM tables = FindChild(view, root, QStringLiteral("Tables"));
        ASSERT_TRUE(OpenByKey(view, tables));
        orders = FindChild(view, tables, QStringLiteral("orders"));
        ASSERT_TRUE(orders);
        const CSchemaObjectInfo* record = view->GetObjectInfo(orders);
        ASSERT_NE(record, nullptr);
        catalog = record->m_strCatalog;
        schema = record->m_strSchema;
    }

    void TearDown() override
    {
        // The sheet is a window of the explorer's own top-level widget here.
        if (CSchemaPropertiesSheet* sheet = FindSchemaPropertiesSheet(explorer->parent.get()))
            delete sheet;
        FakeHostExplorerTest::TearDown();
    }

    // Picks the node's popup item, answering the message boxes with OK.
    CSchemaPropertiesSheet* OpenSheet(UINT nID, int nBoxes = 0)
    {
        view->SelectItem(orders);
        const std::unique_ptr<QMenu> popup(view->GetContextMenu());
        testsupport::ScopedModalScript boxes(std::vector<int>(nBoxes, IDOK));
        for (QAction* action : popup->actions())
        {
            if (CCommandManager::GetCommandId(action) == nID)
            {
                EXPECT_TRUE(action->isEnabled());
                action->trigger();
            }
        }
        boxRequests = boxes.Requests();
        return FindSchemaPropertiesSheet(explorer->parent.get());
    }

    void CloseSheet(CSchemaPropertiesSheet* sheet) { SendKey(sheet, Qt::Key_Escape); }

    // The object's own catalog and schema, as rows of it carry them.
    _variant_t Catalog() const { return catalog.isEmpty() ? Null() : _variant_t(catalog); }
    _variant_t Schema() const { return schema.isEmpty() ? Null() : _variant_t(schema); }

    std::shared_ptr<ScriptedRowsetsConnection> connection;
    HTREEITEM orders;
    QString catalog;
    QString schema;
    std::vector<ui::ModalRequest> boxRequests;
};

TEST_F(SchemaPropertiesScriptedTest, IndexesShowOnlyTheObjectsRowsAndOnlyTheSortOrdersTheyKnow)
{
    const std::vector<const char*> columns = {"INDEX_CATALOG", "INDEX_SCHEMA", "TABLE_NAME",
                                              "INDEX_NAME",    "COLUMN_NAME",  "COLLATION"};
    connection->m_answers[ADODB::adSchemaIndexes] =
        Rows(columns,
             {{Catalog(), Schema(), T("orders"), T("ix_orders"), T("a"), _variant_t(short(1))},
              {Catalog(), Schema(), T("orders"), T("ix_orders"), T("b"), _variant_t(short(2))},
              // An order the page does not know, and none.
              {Catalog(), Schema(), T("orders"), T("ix_orders"), T("c"), _variant_t(short(3))},
              {Catalog(), Schema(), T("orders"), T("ix_orders"), T("d"), Null()},
              // The same table name in another schema, and a name differing only
              // in case.
              {Catalog(), T("other"), T("orders"), T("ix_elsewhere"), T("x"), _variant_t(short(1))},
              {Catalog(), Schema(), T("ORDERS"), T("ix_upper"), T("y"), _variant_t(short(1))}});

    CSchemaPropertiesSheet* sheet = OpenSheet(ID_EXPLORER_INDEXES);
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->GetActivePage(), &sheet->m_pageIndexes);
    EXPECT_EQ(ComboItems(sheet->m_pageIndexes.GetCombo()), std::vector<std::string>{"ix_orders"});
    EXPECT_EQ(ListRows(sheet->m_pageIndexes.GetList()),
              (std::vector<std::string>{"a|Asc", "b|Desc", "c|", "d|"}));
    CloseSheet(sheet);
}

TEST_F(SchemaPropertiesScriptedTest, ConstraintsTellDeferrabilityAndShowCheckExpressions)
{
    const std::vector<const char*> columns = {
        "CONSTRAINT_CATALOG", "CONSTRAINT_SCHEMA", "CONSTRAINT_NAME", "TABLE_CATALOG",
        "TABLE_SCHEMA",       "TABLE_NAME",        "CONSTRAINT_TYPE", "IS_DEFERRABLE"};
    connection->m_answers[ADODB::adSchemaTableConstraints] = Rows(
        columns,
        {{Catalog(), Schema(), T("pk_orders"), Catalog(), Schema(), T("orders"), T("PRIMARY KEY"),
          _variant_t(false)},
         {Catalog(), Schema(), T("ck_qty"), Catalog(), Schema(), T("orders"), T("CHECK"),
          _variant_t(true)},
         {Catalog(), Schema(), T("ck_bare"), Catalog(), Schema(), T("orders"), T("CHECK"), Null()},
         {Catalog(), Schema(), Null(), Catalog(), Schema(), T("orders"), T("UNIQUE"),
          _variant_t(false)},
         // Another schema's table of the same name, and another case.
         {Catalog(), T("other"), T("ck_elsewhere"), Catalog(), T("other"), T("orders"), T("CHECK"),
          _variant_t(true)},
         {Catalog(), Schema(), T("ck_upper"), Catalog(), Schema(), T("Orders"), T("CHECK"),
          _variant_t(true)}});
    connection->m_answers[ADODB::adSchemaCheckConstraints] =
        Rows({"CONSTRAINT_CATALOG", "CONSTRAINT_SCHEMA", "CONSTRAINT_NAME", "CHECK_CLAUSE"},
             {{Catalog(), Schema(), T("ck_qty"), T("(qty > 0)")},
              {Catalog(), T("other"), T("ck_bare"), T("(elsewhere)")}});

    CSchemaPropertiesSheet* sheet = OpenSheet(ID_EXPLORER_CONSTRAINTS);
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(boxRequests.empty());
    CConstraintsPage& page = sheet->m_pageConstraints;
    ASSERT_EQ(sheet->GetActivePage(), &page);
    // In the rowset's order; a NULL deferrability reads as not deferrable;
    // a constraint without a name has an empty item.
    EXPECT_EQ(ComboItems(page.GetCombo()),
              (std::vector<std::string>{"pk_orders (not deferrable)", "ck_qty (deferrable)",
                                        "ck_bare (not deferrable)", ""}));
    EXPECT_TRUE(page.GetCombo()->isEnabled());
    EXPECT_EQ(page.GetTypeText(), QStringLiteral("PRIMARY KEY"));
    EXPECT_TRUE(page.GetExpressionText().isEmpty());
    const struct
    {
        int item;
        const char* type;
        const char* expression;
    } shown[] = {{1, "CHECK", "(qty > 0)"},
                 // Its only clause is another schema's.
                 {2, "CHECK", "<Provider not capable>"},
                 {3, "UNIQUE", ""},
                 {0, "PRIMARY KEY", ""}};
    for (const auto& s : shown)
    {
        ChooseItem(page.GetCombo(), s.item);
        EXPECT_EQ(page.GetTypeText(), QString::fromLatin1(s.type)) << s.item;
        EXPECT_EQ(page.GetExpressionText(), QString::fromLatin1(s.expression)) << s.item;
    }
    CloseSheet(sheet);

    // A provider without check expressions: no message, and every check
    // constraint says the provider cannot tell.
    connection->m_answers[ADODB::adSchemaCheckConstraints] = std::nullopt;
    sheet = OpenSheet(ID_EXPLORER_CONSTRAINTS);
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(boxRequests.empty());
    ChooseItem(page.GetCombo(), 1);
    EXPECT_EQ(page.GetExpressionText(), QStringLiteral("<Provider not capable>"));
    CloseSheet(sheet);

    // A rowset without the deferrability column lists the bare names.
    connection->m_answers[ADODB::adSchemaTableConstraints] =
        Rows({"CONSTRAINT_CATALOG", "CONSTRAINT_SCHEMA", "CONSTRAINT_NAME", "TABLE_NAME",
              "CONSTRAINT_TYPE"},
             {{Catalog(), Schema(), T("pk_orders"), T("orders"), T("PRIMARY KEY")}});
    sheet = OpenSheet(ID_EXPLORER_CONSTRAINTS);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(ComboItems(page.GetCombo()), std::vector<std::string>{"pk_orders"});
    CloseSheet(sheet);

    // A provider without table constraints: its error, and the selector
    // disabled.
    connection->m_answers[ADODB::adSchemaTableConstraints] = std::nullopt;
    sheet = OpenSheet(ID_EXPLORER_CONSTRAINTS, 1);
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(boxRequests.size(), 1u);
    EXPECT_TRUE(boxRequests[0].type & MB_ICONERROR);
    EXPECT_EQ(ComboItems(page.GetCombo()), std::vector<std::string>{"<Exception occurred>"});
    EXPECT_FALSE(page.GetCombo()->isEnabled());
}

TEST_F(SchemaPropertiesScriptedTest, PermissionsJoinGranteesIgnoringCaseAndRefuseANamelessOne)
{
    const std::vector<const char*> columns = {"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME",
                                              "GRANTEE", "PRIVILEGE_TYPE"};
    connection->m_answers[ADODB::adSchemaTablePrivileges] =
        Rows(columns, {{Catalog(), Schema(), T("orders"), T("Bob"), T("SELECT")},
                       {Catalog(), Schema(), T("orders"), T("BOB"), T("update")},
                       {Catalog(), Schema(), T("orders"), T("public"), T("INSERT")},
                       {Catalog(), Schema(), T("orders"), T("carol"), T("EXECUTE")}});

    CSchemaPropertiesSheet* sheet = OpenSheet(ID_EXPLORER_TABLE_PERMISSIONS);
    ASSERT_NE(sheet, nullptr);
    CTablePermPage& page = sheet->m_pageTablePerm;
    ASSERT_EQ(sheet->GetActivePage(), &page);
    page.GetAllUsersButton()->click();
    EXPECT_EQ(ListRows(page.GetList()),
              (std::vector<std::string>{"Bob|YES|NO|YES|NO|NO", "carol|NO|NO|NO|NO|NO",
                                        "public|NO|YES|NO|NO|NO"}));
    EXPECT_EQ(page.GetList()->GetItemImage(2), sheetImagePublic);
    // The connected user "bob" keeps the row of Bob and BOB.
    page.GetThisUserButton()->click();
    EXPECT_EQ(ListRows(page.GetList()), std::vector<std::string>{"Bob|YES|NO|YES|NO|NO"});
    CloseSheet(sheet);

    // A row that names no grantee ends the load: nothing listed but the
    // error row, the unknown error shown, the choice no longer offered.
    for (const _variant_t& nameless : {Null(), T("")})
    {
        connection->m_answers[ADODB::adSchemaTablePrivileges] =
            Rows(columns, {{Catalog(), Schema(), T("orders"), T("Bob"), T("SELECT")},
                           {Catalog(), Schema(), T("orders"), nameless, T("SELECT")},
                           {Catalog(), Schema(), T("orders"), T("carol"), T("SELECT")}});
        sheet = OpenSheet(ID_EXPLORER_TABLE_PERMISSIONS, 1);
        ASSERT_NE(sheet, nullptr);
        ASSERT_EQ(boxRequests.size(), 1u);
        EXPECT_EQ(boxRequests[0].text, QStringLiteral("An unknown error has occurred."));
        EXPECT_TRUE(boxRequests[0].type & MB_ICONERROR);
        EXPECT_EQ(ListRows(page.GetList()), std::vector<std::string>{"<Exception occurred> |||||"});
        EXPECT_TRUE(page.GetList()->isHeaderHidden());
        EXPECT_FALSE(page.GetAllUsersButton()->isEnabled());
        EXPECT_FALSE(page.GetThisUserButton()->isEnabled());
        CloseSheet(sheet);
    }
}
} // namespace
