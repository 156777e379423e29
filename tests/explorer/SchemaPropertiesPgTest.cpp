// The schema properties sheet of a window connected to PostgreSQL, opened
// from the explorer's popups: a table whose name holds quotes, its named
// foreign key with its rules, a composite index with its sort orders and
// unique indexes, grants to a role and to PUBLIC for all users or the
// connected user (the choice kept in the registry), a column's grants as the
// database itself lists them (grantees differing only in case on one row),
// the table's constraints with their deferrability and check expressions
// (never those of the same-named table of another schema), and the
// connection string shown without its passwords.
#include "app/MainFrame.h"
#include "explorer/SchemaViewProperties.h"
#include "platform/registry/Profile.h"
#include "tests/explorer/ExplorerOdbcSupport.h"
#include "tests/explorer/ExplorerTestSupport.h"
#include "tests/explorer/ExplorerWindowTest.h"
#include "tests/explorer/SchemaPropertiesTestSupport.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/ExecuteTestSupport.h"
#include "tests/support/PgCluster.h"
#include "tests/support/QueryWindowHost.h"
#include "tests/support/TestEnvironment.h"

#include <QPlainTextEdit>
#include <QRadioButton>

#include <algorithm>

using namespace explorertest;

namespace
{
const QStringList kSetup = {
    QStringLiteral("DROP SCHEMA IF EXISTS props_sch CASCADE"),
    QStringLiteral("DO $$ BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = "
                   "'props_reader') THEN CREATE ROLE props_reader; END IF; END $$"),
    // The driver lists the privileges of roles that can log in (and none
    // granted to PUBLIC).
    QStringLiteral("ALTER ROLE props_reader LOGIN"),
    QStringLiteral("CREATE SCHEMA props_sch"),
    QStringLiteral("CREATE TABLE props_sch.cust (id integer PRIMARY KEY, name text)"),
    QStringLiteral("CREATE TABLE props_sch.\"Ord \"\"x\"\"\" (oid integer PRIMARY KEY, cust_id "
                   "integer DEFAULT 0 CONSTRAINT fk_ord_cust REFERENCES props_sch.cust(id) ON "
                   "UPDATE CASCADE ON DELETE SET DEFAULT, qty integer)"),
    QStringLiteral("CREATE INDEX ix_ord ON props_sch.\"Ord \"\"x\"\"\" (cust_id ASC, qty DESC)"),
    QStringLiteral("CREATE UNIQUE INDEX ux_ord_qty ON props_sch.\"Ord \"\"x\"\"\" (qty)"),
    QStringLiteral("GRANT SELECT, UPDATE ON props_sch.\"Ord \"\"x\"\"\" TO props_reader"),
    QStringLiteral("GRANT INSERT ON props_sch.\"Ord \"\"x\"\"\" TO PUBLIC"),
    QStringLiteral("GRANT REFERENCES (qty) ON props_sch.\"Ord \"\"x\"\"\" TO props_reader"),
    // Constraints of every kind, one of them deferrable.
    QStringLiteral("ALTER TABLE props_sch.cust ADD CONSTRAINT ck_name CHECK (name <> ''), ADD "
                   "CONSTRAINT uq_name UNIQUE (name) DEFERRABLE INITIALLY DEFERRED"),
    // Grantees whose names differ only in case, granted a column (roles
    // that cannot log in, which the database lists there).
    QStringLiteral("DO $$ BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = "
                   "'Props_Mixed') THEN CREATE ROLE \"Props_Mixed\"; END IF; IF NOT EXISTS "
                   "(SELECT FROM pg_roles WHERE rolname = 'props_mixed') THEN CREATE ROLE "
                   "props_mixed; END IF; END $$"),
    QStringLiteral("GRANT SELECT (name) ON props_sch.cust TO \"Props_Mixed\""),
    QStringLiteral("GRANT UPDATE (name) ON props_sch.cust TO props_mixed"),
    // The same table names in another schema, with their own index,
    // constraints and grants.
    QStringLiteral("DROP SCHEMA IF EXISTS props_other CASCADE"),
    QStringLiteral("CREATE SCHEMA props_other"),
    QStringLiteral("CREATE TABLE props_other.\"Ord \"\"x\"\"\" (oid integer CONSTRAINT other_pk "
                   "PRIMARY KEY, qty integer CONSTRAINT other_ck CHECK (qty < 0))"),
    QStringLiteral("CREATE INDEX ix_other ON props_other.\"Ord \"\"x\"\"\" (qty DESC)"),
    QStringLiteral("CREATE TABLE props_other.cust (id integer CONSTRAINT ck_name CHECK (id > 7), "
                   "name text CONSTRAINT uq_name UNIQUE)"),
    QStringLiteral("GRANT INSERT (name) ON props_other.cust TO props_mixed"),
};

const char* const kSection = "Options\\Object Explorer";

class SchemaPropertiesPgTest : public ExplorerWindowTest
{
protected:
    void SetUp() override
    {
        OV_REQUIRE_PG_CLUSTER();
        ExplorerWindowTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(OpenPgExplorer(s_bMade ? QStringList() : kSetup));
        s_bMade = true;
        const HTREEITEM tables = OpenFolder("Tables");
        ASSERT_TRUE(tables);
        orders = FindChild(view, tables, QStringLiteral("Ord \"x\" (props_sch)"));
        ASSERT_TRUE(orders);
    }

    void TearDown() override
    {
        if (CSchemaPropertiesSheet* open = FindSchemaPropertiesSheet(frame);
            open && open->isVisible())
            open->OnClose();
        ExplorerWindowTest::TearDown();
    }

    CSchemaPropertiesSheet* OpenSheet(HTREEITEM hItem, UINT nID)
    {
        QAction* action = MenuItem(hItem, nID);
        EXPECT_NE(action, nullptr) << nID;
        if (!action || !action->isEnabled())
            return nullptr;
        testsupport::ScopedModalScript noBox({});
        action->trigger();
        testsupport::SettleEvents();
        return FindSchemaPropertiesSheet(frame);
    }

    static inline bool s_bMade = false;
    HTREEITEM orders;
};

TEST_F(SchemaPropertiesPgTest, ATableWithQuotesInItsNameShowsItsKeysIndexesAndCaption)
{
    CSchemaPropertiesSheet* sheet = OpenSheet(orders, ID_EXPLORER_RELATIONSHIPS);
    ASSERT_NE(sheet, nullptr);
    const QString table = QStringLiteral("\"props_sch\".\"Ord \"\"x\"\"\"");
    EXPECT_EQ(sheet->windowTitle(), table + QStringLiteral(" - Object Properties"));
    EXPECT_EQ(sheet->m_pageGeneral.GetValueText(0), table);
    EXPECT_EQ(sheet->m_pageGeneral.GetValueText(3), QStringLiteral("props_sch"));

    EXPECT_EQ(ComboItems(sheet->m_pageRelationships.GetCombo()),
              std::vector<std::string>{"fk_ord_cust"});
    EXPECT_EQ(
        ListRows(sheet->m_pageRelationships.GetList()),
        (std::vector<std::string>{"FK column name |" + table.toStdString() + ".\"cust_id\"",
                                  "PK column name |\"props_sch\".\"cust\".\"id\"",
                                  "PK constraint name |cust_pkey", "Update rule |CASCADE",
                                  "Delete rule |SET DEFAULT", "FK constraint name |fk_ord_cust"}));

    // The other page of the same showing loads when its tab is opened.
    ClickTab(sheet, sheet->m_pageIndexes);
    EXPECT_EQ(ComboItems(sheet->m_pageIndexes.GetCombo()),
              (std::vector<std::string>{"Ord \"x\"_pkey", "ix_ord", "ux_ord_qty"}));
    EXPECT_EQ(sheet->m_pageIndexes.m_strIsPrimaryKey, QStringLiteral("Yes"));
    EXPECT_EQ(sheet->m_pageIndexes.m_strIsUnique, QStringLiteral("Yes"));
    ChooseItem(sheet->m_pageIndexes.GetCombo(), 1);
    EXPECT_EQ(ListRows(sheet->m_pageIndexes.GetList()),
              (std::vector<std::string>{"cust_id|Asc", "qty|Desc"}));
    EXPECT_EQ(sheet->m_pageIndexes.m_strIsPrimaryKey, QStringLiteral("No"));
    EXPECT_EQ(sheet->m_pageIndexes.m_strIsUnique, QStringLiteral("No"));
    ChooseItem(sheet->m_pageIndexes.GetCombo(), 2);
    EXPECT_EQ(ListRows(sheet->m_pageIndexes.GetList()), std::vector<std::string>{"qty|Asc"});
    EXPECT_EQ(sheet->m_pageIndexes.m_strIsUnique, QStringLiteral("Yes"));

    // The referred table sees the same key from the other side.
    SendKey(sheet, Qt::Key_Escape);
    const HTREEITEM cust =
        FindChild(view, view->GetParentItem(orders), QStringLiteral("cust (props_sch)"));
    ASSERT_TRUE(cust);
    sheet = OpenSheet(cust, ID_EXPLORER_RELATIONSHIPS);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(ComboItems(sheet->m_pageRelationships.GetCombo()),
              std::vector<std::string>{"fk_ord_cust"});
    EXPECT_EQ(sheet->m_pageRelationships.GetCombo()->itemIcon(0).cacheKey(),
              sheet->m_imageList[sheetImageReferringKey].cacheKey());
}

TEST_F(SchemaPropertiesPgTest, PermissionsListGranteesForAllUsersOrThisUserAndKeepTheChoice)
{
    WriteProfileInt(QString::fromLatin1(kSection), QStringLiteral("Table Perm All Users"), 1);
    CSchemaPropertiesSheet* sheet = OpenSheet(orders, ID_EXPLORER_TABLE_PERMISSIONS);
    ASSERT_NE(sheet, nullptr);
    CTablePermPage& page = sheet->m_pageTablePerm;
    ASSERT_EQ(sheet->GetActivePage(), &page);
    const QString user = WindowStateOf(*window).m_strUserId;
    ASSERT_EQ(user, QStringLiteral("postgres"));
    EXPECT_TRUE(page.GetAllUsersButton()->isChecked());
    EXPECT_EQ(page.GetThisUserButton()->text(), QStringLiteral("&This user (postgres)"));
    // The owner holds every privilege, the role its own two; rows in the
    // order of their grantees.
    EXPECT_EQ(ListRows(page.GetList()),
              (std::vector<std::string>{"postgres|YES|YES|YES|YES|YES",
                                        "props_reader|YES|NO|YES|NO|NO"}));
    EXPECT_EQ(page.GetList()->GetItemImage(1), sheetImageUser);

    page.GetThisUserButton()->click();
    EXPECT_EQ(ListRows(page.GetList()), std::vector<std::string>{"postgres|YES|YES|YES|YES|YES"});
    EXPECT_EQ(
        GetProfileInt(QString::fromLatin1(kSection), QStringLiteral("Table Perm All Users"), -1),
        0);

    // The next showing starts with the stored choice.
    SendKey(sheet, Qt::Key_Escape);
    sheet = OpenSheet(orders, ID_EXPLORER_TABLE_PERMISSIONS);
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->m_pageTablePerm.GetThisUserButton()->isChecked());
    EXPECT_EQ(ListRows(sheet->m_pageTablePerm.GetList()).size(), 1u);
    SendKey(sheet, Qt::Key_Escape);
}

TEST_F(SchemaPropertiesPgTest, AColumnsPermissionsShowItsGrantsAsTheDatabaseListsThem)
{
    WriteProfileInt(QString::fromLatin1(kSection), QStringLiteral("Col Perm All Users"), 1);
    ASSERT_TRUE(OpenByKey(view, orders));
    const HTREEITEM qty = FindChild(view, orders, QStringLiteral("qty"));
    ASSERT_TRUE(qty);
    CSchemaPropertiesSheet* sheet = OpenSheet(qty, ID_EXPLORER_COLUMN_PERMISSIONS);
    ASSERT_NE(sheet, nullptr);
    CColumnPermPage& page = sheet->m_pageColumnPerm;
    ASSERT_EQ(sheet->GetActivePage(), &page);
    EXPECT_TRUE(page.GetAllUsersButton()->isChecked());

    // The database's own list of the column's grants, one row per grantee
    // with the page's privileges in its order.
    QString sql = QStringLiteral("SELECT grantee");
    for (const char* privilege : {"SELECT", "INSERT", "UPDATE", "DELETE", "REFERENCES"})
        sql += QStringLiteral(" || '|' || CASE WHEN bool_or(privilege_type = '%1') THEN 'YES' "
                              "ELSE 'NO' END")
                   .arg(QString::fromLatin1(privilege));
    sql += QStringLiteral(" FROM information_schema.column_privileges WHERE table_schema = "
                          "'props_sch' AND table_name = 'Ord \"x\"' AND column_name = 'qty' "
                          "GROUP BY grantee");
    QStringList granted;
    QString error;
    ASSERT_TRUE(RunRows(testsupport::PgCluster::Shared().ConnectionString(), sql, granted, error))
        << error.toStdString();
    std::vector<std::string> expected;
    for (const QString& row : granted)
        expected.push_back(row.toStdString());
    std::vector<std::string> shown = ListRows(page.GetList());
    std::sort(expected.begin(), expected.end());
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, expected);

    // Among them the table's grant to PUBLIC, shown as PUBLIC, and the
    // role's grant on this column alone beside its table grants.
    EXPECT_NE(std::find(shown.begin(), shown.end(), "PUBLIC|NO|YES|NO|NO|NO"), shown.end());
    EXPECT_NE(std::find(shown.begin(), shown.end(), "props_reader|YES|NO|YES|NO|YES"), shown.end());
    for (int row = 0; row < page.GetList()->GetItemCount(); ++row)
        EXPECT_EQ(page.GetList()->GetItemImage(row),
                  page.GetList()->GetItemText(row, 0) == QStringLiteral("PUBLIC") ? sheetImagePublic
                                                                                  : sheetImageUser)
            << row;
    SendKey(sheet, Qt::Key_Escape);
}

TEST_F(SchemaPropertiesPgTest, ConstraintsListTheTablesOwnWithDeferrabilityAndCheckExpressions)
{
    const HTREEITEM cust =
        FindChild(view, view->GetParentItem(orders), QStringLiteral("cust (props_sch)"));
    ASSERT_TRUE(cust);
    testsupport::ScopedModalScript noBox({});
    CSchemaPropertiesSheet* sheet = OpenSheet(cust, ID_EXPLORER_CONSTRAINTS);
    ASSERT_NE(sheet, nullptr);
    CConstraintsPage& page = sheet->m_pageConstraints;
    ASSERT_EQ(sheet->GetActivePage(), &page);
    EXPECT_TRUE(page.GetCombo()->isEnabled());

    // What the server itself lists for the table, each name with its
    // deferrability; never the same-named table's of the other schema.
    QStringList listed;
    QString error;
    ASSERT_TRUE(RunRows(testsupport::PgCluster::Shared().ConnectionString(),
                        QStringLiteral("SELECT c.conname || CASE WHEN c.condeferrable THEN ' "
                                       "(deferrable)' ELSE ' (not deferrable)' END FROM "
                                       "pg_catalog.pg_constraint c WHERE c.conrelid = "
                                       "'props_sch.cust'::regclass ORDER BY 1"),
                        listed, error))
        << error.toStdString();
    std::vector<std::string> items = ComboItems(page.GetCombo());
    for (const QString& name : listed)
        EXPECT_NE(std::find(items.begin(), items.end(), name.toStdString()), items.end())
            << name.toStdString();
    for (const char* name :
         {"ck_name (not deferrable)", "cust_pkey (not deferrable)", "uq_name (deferrable)"})
        EXPECT_NE(std::find(items.begin(), items.end(), name), items.end()) << name;
    EXPECT_EQ(std::find(items.begin(), items.end(), "uq_name (not deferrable)"), items.end());

    // Each shows its type, and a check constraint its expression as the
    // server keeps it.
    const auto choose = [&](const char* item)
    {
        const auto found = std::find(items.begin(), items.end(), item);
        ASSERT_NE(found, items.end()) << item;
        ChooseItem(page.GetCombo(), static_cast<int>(found - items.begin()));
    };
    choose("ck_name (not deferrable)");
    EXPECT_EQ(page.GetTypeText(), QStringLiteral("CHECK"));
    EXPECT_EQ(page.GetExpressionText(), QStringLiteral("((name <> ''::text))"));
    choose("uq_name (deferrable)");
    EXPECT_EQ(page.GetTypeText(), QStringLiteral("UNIQUE"));
    EXPECT_TRUE(page.GetExpressionText().isEmpty());
    choose("cust_pkey (not deferrable)");
    EXPECT_EQ(page.GetTypeText(), QStringLiteral("PRIMARY KEY"));
    SendKey(sheet, Qt::Key_Escape);

    // The table whose name holds quotes lists its key and foreign key.
    sheet = OpenSheet(orders, ID_EXPLORER_CONSTRAINTS);
    ASSERT_NE(sheet, nullptr);
    items = ComboItems(sheet->m_pageConstraints.GetCombo());
    for (const char* name : {"Ord \"x\"_pkey (not deferrable)", "fk_ord_cust (not deferrable)"})
        EXPECT_NE(std::find(items.begin(), items.end(), name), items.end()) << name;
    for (const std::string& item : items)
        EXPECT_EQ(item.find("other_"), std::string::npos) << item;
}

TEST_F(SchemaPropertiesPgTest, IndexesAndGranteesOfTheTableAloneWithNamesJoinedIgnoringCase)
{
    CSchemaPropertiesSheet* sheet = OpenSheet(orders, ID_EXPLORER_INDEXES);
    ASSERT_NE(sheet, nullptr);
    // The same-named table of the other schema keeps its index to itself.
    EXPECT_EQ(ComboItems(sheet->m_pageIndexes.GetCombo()),
              (std::vector<std::string>{"Ord \"x\"_pkey", "ix_ord", "ux_ord_qty"}));
    SendKey(sheet, Qt::Key_Escape);

    // "Props_Mixed" and "props_mixed" share one row; the grant on the other
    // schema's table is not this one's.
    WriteProfileInt(QString::fromLatin1(kSection), QStringLiteral("Col Perm All Users"), 1);
    const HTREEITEM cust =
        FindChild(view, view->GetParentItem(orders), QStringLiteral("cust (props_sch)"));
    ASSERT_TRUE(cust);
    ASSERT_TRUE(OpenByKey(view, cust));
    const HTREEITEM name = FindChild(view, cust, QStringLiteral("name"));
    ASSERT_TRUE(name);
    sheet = OpenSheet(name, ID_EXPLORER_COLUMN_PERMISSIONS);
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->GetActivePage(), &sheet->m_pageColumnPerm);
    std::vector<std::string> mixed;
    for (const std::string& row : ListRows(sheet->m_pageColumnPerm.GetList()))
        if (QString::fromStdString(row).startsWith(QStringLiteral("props_mixed|"),
                                                   Qt::CaseInsensitive))
            mixed.push_back(row.substr(row.find('|')));
    EXPECT_EQ(mixed, std::vector<std::string>{"|YES|NO|YES|NO|NO"});
    SendKey(sheet, Qt::Key_Escape);
}

TEST_F(SchemaPropertiesPgTest, TheConnectionStringPageShowsNoPassword)
{
    // The server trusts local connections, so the passwords only travel.
    CChildFrame* secretWindow = OpenWindowConnectingTo(
        QStringLiteral("Provider=MSDASQL;Persist Security Info=True;Password=top-s3cret;"
                       "Extended Properties=\"") +
        testsupport::PgCluster::Shared().ConnectionString() + QStringLiteral(";PWD=in-s3cret\""));
    ASSERT_NE(secretWindow, nullptr);
    window = secretWindow;
    ASSERT_NO_FATAL_FAILURE(TakeExplorer());
    ASSERT_TRUE(WindowStateOf(*window).m_strConnectionString.contains(QStringLiteral("s3cret")));

    CSchemaPropertiesSheet* sheet = OpenSheet(root, ID_EXPLORER_CONNECTION_STRING);
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->GetActivePage(), &sheet->m_pageConnectString);
    const QString text = sheet->m_pageConnectString.GetEdit()->toPlainText();
    EXPECT_FALSE(text.contains(QStringLiteral("s3cret"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("PWD="))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Database=ovtest"), Qt::CaseInsensitive))
        << text.toStdString();
    EXPECT_TRUE(sheet->m_pageConnectString.GetEdit()->isReadOnly());
    EXPECT_EQ(sheet->m_pageGeneral.GetValueText(0), QStringLiteral("postgres"));
    EXPECT_TRUE(sheet->m_pageGeneral.GetValueText(3).startsWith(QStringLiteral("PostgreSQL")))
        << sheet->m_pageGeneral.GetValueText(3).toStdString();
}
} // namespace
