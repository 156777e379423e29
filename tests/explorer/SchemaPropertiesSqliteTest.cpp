// The schema properties sheet of a window connected to SQLite, opened from
// the explorer's popups as a user opens it: the pages of each node kind and
// the caption, the sheet holding the main window disabled until Esc or
// Close, the sheet following the selection from one showing to the next,
// the relationships, indexes and constraints of a table, privileges listed
// without a grantee, and the sheet letting go of a window that closes.
#include "app/MainFrame.h"
#include "explorer/SchemaViewProperties.h"
#include "platform/registry/Profile.h"
#include "platform/ui/Clipboard.h"
#include "tests/explorer/ExplorerTestSupport.h"
#include "tests/explorer/ExplorerWindowTest.h"
#include "tests/explorer/SchemaPropertiesTestSupport.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/PopupCatcher.h"
#include "tests/support/QueryWindowHost.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace explorertest;

namespace
{
const QStringList kSetup = {
    QStringLiteral("CREATE TABLE \"Cust[1]\" (id INTEGER PRIMARY KEY, name TEXT NOT NULL)"),
    QStringLiteral("CREATE TABLE orders (oid INTEGER PRIMARY KEY, cust_id INTEGER REFERENCES "
                   "\"Cust[1]\"(id) ON UPDATE CASCADE ON DELETE SET NULL, qty INTEGER, placed "
                   "TEXT)"),
    QStringLiteral("CREATE INDEX ix_orders_cust_qty ON orders (cust_id, qty)"),
    QStringLiteral("CREATE UNIQUE INDEX UX_orders_placed ON orders (placed)"),
    QStringLiteral("CREATE TABLE emp (id INTEGER PRIMARY KEY, boss INTEGER REFERENCES emp(id))"),
    QStringLiteral("CREATE TABLE lonely (x INTEGER)"),
    QStringLiteral("CREATE TABLE codes (region TEXT, code TEXT, up TEXT REFERENCES codes(code), "
                   "PRIMARY KEY (region, code), UNIQUE (code))"),
    QStringLiteral("CREATE VIEW v_orders AS SELECT oid, qty FROM orders"),
};

class SchemaPropertiesSqliteTest : public ExplorerWindowTest
{
protected:
    void SetUp() override
    {
        ExplorerWindowTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(OpenSqliteExplorer("PropsSqlite", kSetup));
        tables = OpenFolder("Tables");
        ASSERT_TRUE(tables);
    }

    void TearDown() override
    {
        if (CSchemaPropertiesSheet* open = Sheet(); open && open->isVisible())
            open->OnClose();
        ExplorerWindowTest::TearDown();
    }

    CSchemaPropertiesSheet* Sheet() const { return FindSchemaPropertiesSheet(frame); }

    HTREEITEM Table(const char* name) const
    {
        return FindChild(view, tables, QString::fromUtf8(name));
    }

    // Picks the node's popup item nID, which must be enabled, and answers
    // the message boxes that come up with OK.
    CSchemaPropertiesSheet* OpenSheet(HTREEITEM hItem, UINT nID, int nExpectedBoxes = 0)
    {
        QAction* action = MenuItem(hItem, nID);
        EXPECT_NE(action, nullptr) << nID;
        if (!action)
            return nullptr;
        EXPECT_TRUE(action->isEnabled()) << nID;
        testsupport::ScopedModalScript boxes(std::vector<int>(nExpectedBoxes, IDOK));
        action->trigger();
        testsupport::SettleEvents();
        boxRequests = boxes.Requests();
        CSchemaPropertiesSheet* sheet = Sheet();
        EXPECT_NE(sheet, nullptr);
        return sheet;
    }

    // The quoted name as the window's identifier quotes give it.
    QString Quoted(const QString& name) const
    {
        return WindowStateOf(*window).m_strQuotePrefix + name +
               WindowStateOf(*window).m_strQuoteSuffix;
    }

    HTREEITEM tables;
    std::vector<ui::ModalRequest> boxRequests;
};

TEST_F(SchemaPropertiesSqliteTest, EachNodeKindGetsItsPagesAndCaptionAndEscClosesTheSheet)
{
    ASSERT_TRUE(OpenByKey(view, Table("orders")));
    const HTREEITEM column = FindChild(view, Table("orders"), QStringLiteral("qty"));
    ASSERT_TRUE(column);
    const HTREEITEM viewsFolder = FindChild(view, root, QStringLiteral("Views"));
    ASSERT_TRUE(OpenByKey(view, viewsFolder));
    const HTREEITEM ordersView = FindChild(view, viewsFolder, QStringLiteral("v_orders"));
    ASSERT_TRUE(ordersView);

    struct Case
    {
        HTREEITEM hItem;
        std::vector<std::string> tabs;
        QString caption;
        QString name; // the General page's first value
    };
    const QString qualifiedTable = Quoted(QStringLiteral("orders"));
    const Case cases[] = {
        {root,
         {"General", "Connection String"},
         QStringLiteral("Connection Properties"),
         WindowStateOf(*window).m_strUserId},
        {tables, {"General"}, QStringLiteral("Tables - Properties"), QStringLiteral("Tables")},
        {Table("orders"),
         {"General", "Relationships", "Indexes", "Constraints", "Permissions"},
         qualifiedTable + QStringLiteral(" - Object Properties"),
         qualifiedTable},
        {ordersView,
         {"General", "Indexes", "Permissions"},
         Quoted(QStringLiteral("v_orders")) + QStringLiteral(" - Object Properties"),
         Quoted(QStringLiteral("v_orders"))},
        {column,
         {"General", "Permissions"},
         qualifiedTable + QStringLiteral(".") + Quoted(QStringLiteral("qty")) +
             QStringLiteral(" - Object Properties"),
         qualifiedTable + QStringLiteral(".") + Quoted(QStringLiteral("qty"))},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.caption.toStdString());
        CSchemaPropertiesSheet* sheet = OpenSheet(c.hItem, ID_EXPLORER_PROPERTIES);
        ASSERT_NE(sheet, nullptr);
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_FALSE(frame->isEnabled()); // the main window takes no input meanwhile
        EXPECT_TRUE(sheet->isEnabled());
        EXPECT_EQ(TabCaptions(*sheet), c.tabs);
        EXPECT_EQ(sheet->windowTitle(), c.caption);
        EXPECT_EQ(sheet->m_pageGeneral.GetValueText(0), c.name);
        EXPECT_EQ(sheet->GetActivePage(), &sheet->m_pageGeneral);

        SendKey(sheet, Qt::Key_Escape);
        EXPECT_FALSE(sheet->isVisible());
        EXPECT_TRUE(frame->isEnabled());
        EXPECT_EQ(TabCaptions(*sheet), std::vector<std::string>{"General"});
    }

    // The folder shows its name and type only.
    CSchemaPropertiesSheet* sheet = OpenSheet(tables, ID_EXPLORER_PROPERTIES);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->m_pageGeneral.GetLabelText(1), QStringLiteral("Type:"));
    EXPECT_EQ(sheet->m_pageGeneral.GetValueText(1), QStringLiteral("All Tables"));
    for (int row = 2; row < kGeneralPageRows; ++row)
        EXPECT_FALSE(sheet->m_pageGeneral.IsRowShown(row)) << row;
    // The Close button closes it as Esc does, and the sheet is made once.
    sheet->GetCancelButton()->click();
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_TRUE(frame->isEnabled());
    EXPECT_EQ(frame->findChildren<CSchemaPropertiesSheet*>().size(), 1);
}

TEST_F(SchemaPropertiesSqliteTest, PageItemsBringTheirPageToTheFrontAndAFreshShowingLoadsAgain)
{
    CSchemaPropertiesSheet* sheet = OpenSheet(Table("orders"), ID_EXPLORER_INDEXES);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->GetActivePage(), &sheet->m_pageIndexes);
    // Indexes in byte order of their names (the driver adds its own for
    // the key), the unique one first.
    EXPECT_EQ(
        ComboItems(sheet->m_pageIndexes.GetCombo()),
        (std::vector<std::string>{"UX_orders_placed", "ix_orders_cust_qty", "sqlite_autoindex_0"}));
    EXPECT_EQ(ListRows(sheet->m_pageIndexes.GetList()), std::vector<std::string>{"placed|Asc"});
    EXPECT_EQ(sheet->m_pageIndexes.m_strIsUnique, QStringLiteral("Yes"));
    EXPECT_EQ(sheet->m_pageIndexes.m_strIsPrimaryKey, QStringLiteral("No"));

    // The composite index: its columns in key order (this driver reports
    // every column ascending).
    ChooseItem(sheet->m_pageIndexes.GetCombo(), 1);
    EXPECT_EQ(ListRows(sheet->m_pageIndexes.GetList()),
              (std::vector<std::string>{"cust_id|Asc", "qty|Asc"}));
    EXPECT_EQ(sheet->m_pageIndexes.m_strIsUnique, QStringLiteral("No"));
    // A letter typed in the name selector selects the next index beginning
    // with it, whatever its case.
    SendKey(sheet->m_pageIndexes.GetCombo(), Qt::Key_U);
    EXPECT_EQ(sheet->m_pageIndexes.GetCombo()->GetCurSel(), 0);
    EXPECT_EQ(ListRows(sheet->m_pageIndexes.GetList()), std::vector<std::string>{"placed|Asc"});

    SendKey(sheet, Qt::Key_Escape);
    // A view has no Constraints page: its item is not in the view's popup,
    // and a fresh showing of the table's Indexes loads the page anew.
    sheet = OpenSheet(Table("orders"), ID_EXPLORER_INDEXES);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->m_pageIndexes.GetCombo()->GetCurSel(), 0);
    EXPECT_EQ(ComboItems(sheet->m_pageIndexes.GetCombo()).size(), 3u);
}

TEST_F(SchemaPropertiesSqliteTest, RelationshipsListBothDirectionsWithTheirRules)
{
    CSchemaPropertiesSheet* sheet = OpenSheet(Table("orders"), ID_EXPLORER_RELATIONSHIPS);
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->GetActivePage(), &sheet->m_pageRelationships);
    CImageComboBoxEx* combo = sheet->m_pageRelationships.GetCombo();
    // SQLite names no foreign key: the item is the qualified column.
    const std::string ownKey =
        (Quoted(QStringLiteral("orders")) + QStringLiteral(".") + Quoted(QStringLiteral("cust_id")))
            .toStdString();
    ASSERT_EQ(ComboItems(combo), std::vector<std::string>{ownKey});
    EXPECT_EQ(combo->itemIcon(0).cacheKey(), sheet->m_imageList[sheetImageForeignKey].cacheKey());
    const std::string referred =
        (Quoted(QStringLiteral("Cust[1]")) + QStringLiteral(".") + Quoted(QStringLiteral("id")))
            .toStdString();
    const std::vector<std::string> rows = ListRows(sheet->m_pageRelationships.GetList());
    ASSERT_EQ(rows.size(), 6u);
    // The columns share the list as the sheet shows it: a quarter and ten
    // pixels for the labels, the rest for the values.
    {
        const CListCtrl* shown = sheet->m_pageRelationships.GetList();
        ASSERT_TRUE(shown->isVisible());
        const int width = shown->viewport()->width();
        EXPECT_GT(width, 200);
        EXPECT_EQ(shown->GetColumnWidth(0), width / 4 + 10);
        EXPECT_EQ(shown->GetColumnWidth(0) + shown->GetColumnWidth(1), width);
    }
    EXPECT_EQ(rows[0], "FK column name |" + ownKey);
    EXPECT_EQ(rows[1], "PK column name |" + referred);
    EXPECT_EQ(rows[3], "Update rule |CASCADE");
    EXPECT_EQ(rows[4], "Delete rule |SET NULL");

    // Ctrl+C copies the selected row, its cells joined by a tab.
    CListCtrl* list = sheet->m_pageRelationships.GetList();
    list->SetItemState(3, LVIS_SELECTED, LVIS_SELECTED);
    list->SetItemState(0, 0, LVIS_SELECTED);
    SendKey(list, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(ui::GetClipboardText(), QStringLiteral("Update rule \tCASCADE"));
    // A right click offers the same copy of the selected row.
    list->SetItemState(3, 0, LVIS_SELECTED);
    list->SetItemState(4, LVIS_SELECTED, LVIS_SELECTED);
    {
        testsupport::PopupCatcher catcher(QStringLiteral("Copy"));
        const QPoint at = list->visualItemRect(list->topLevelItem(4)).center();
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &click);
        EXPECT_EQ(catcher.items, QStringList{QStringLiteral("Copy")});
        EXPECT_TRUE(catcher.bChosen);
    }
    EXPECT_EQ(ui::GetClipboardText(), QStringLiteral("Delete rule \tSET NULL"));
    // The first click on a heading sorts descending, the next ascending.
    ClickHeader(list, 0);
    EXPECT_EQ(list->GetItemText(0, 0), QStringLiteral("Update rule "));
    ClickHeader(list, 0);
    EXPECT_EQ(list->GetItemText(0, 0), QStringLiteral("Delete rule "));
    SendKey(sheet, Qt::Key_Escape);

    // The referred table lists the key with the other image; a table that
    // refers to itself lists its key in both directions; a table without
    // keys shows "<No data>".
    sheet = OpenSheet(Table("Cust[1]"), ID_EXPLORER_RELATIONSHIPS);
    ASSERT_NE(sheet, nullptr);
    combo = sheet->m_pageRelationships.GetCombo();
    ASSERT_EQ(ComboItems(combo), std::vector<std::string>{ownKey});
    EXPECT_EQ(combo->itemIcon(0).cacheKey(), sheet->m_imageList[sheetImageReferringKey].cacheKey());
    SendKey(sheet, Qt::Key_Escape);
    sheet = OpenSheet(Table("emp"), ID_EXPLORER_RELATIONSHIPS);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(ComboItems(sheet->m_pageRelationships.GetCombo()).size(), 2u);
    SendKey(sheet, Qt::Key_Escape);
    sheet = OpenSheet(Table("lonely"), ID_EXPLORER_RELATIONSHIPS);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(ComboItems(sheet->m_pageRelationships.GetCombo()),
              std::vector<std::string>{"<No data>"});
    EXPECT_TRUE(sheet->m_pageRelationships.GetCombo()->isEnabled());
    EXPECT_TRUE(ListRows(sheet->m_pageRelationships.GetList()).empty());
}

TEST_F(SchemaPropertiesSqliteTest, ConstraintsListTheKeysAndForeignKeysSqliteDescribes)
{
    CSchemaPropertiesSheet* sheet = OpenSheet(Table("codes"), ID_EXPLORER_CONSTRAINTS);
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(boxRequests.empty());
    CConstraintsPage& page = sheet->m_pageConstraints;
    ASSERT_EQ(sheet->GetActivePage(), &page);
    // The key and the unique constraint by the names of their indexes,
    // never deferred; SQLite names no foreign key.
    EXPECT_EQ(ComboItems(page.GetCombo()),
              (std::vector<std::string>{"sqlite_autoindex_codes_1 (not deferrable)",
                                        "sqlite_autoindex_codes_2 (not deferrable)", ""}));
    EXPECT_TRUE(page.GetCombo()->isEnabled());
    EXPECT_EQ(page.GetTypeText(), QStringLiteral("PRIMARY KEY"));
    EXPECT_TRUE(page.GetExpressionText().isEmpty());
    ChooseItem(page.GetCombo(), 1);
    EXPECT_EQ(page.GetTypeText(), QStringLiteral("UNIQUE"));
    ChooseItem(page.GetCombo(), 2);
    EXPECT_EQ(page.GetTypeText(), QStringLiteral("FOREIGN KEY"));
    EXPECT_TRUE(page.GetExpressionText().isEmpty());
    SendKey(sheet, Qt::Key_Escape);

    // A table without constraints shows the enabled "<No data>".
    sheet = OpenSheet(Table("lonely"), ID_EXPLORER_CONSTRAINTS);
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(boxRequests.empty());
    EXPECT_EQ(ComboItems(sheet->m_pageConstraints.GetCombo()),
              std::vector<std::string>{"<No data>"});
    EXPECT_TRUE(sheet->m_pageConstraints.GetCombo()->isEnabled());
    EXPECT_TRUE(sheet->m_pageConstraints.GetTypeText().isEmpty());
}

TEST_F(SchemaPropertiesSqliteTest, TheSheetLetsGoOfAWindowThatClosesWhileItIsShown)
{
    CSchemaPropertiesSheet* sheet = OpenSheet(Table("orders"), ID_EXPLORER_RELATIONSHIPS);
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->isVisible());
    EXPECT_NE(sheet->m_pageRelationships.m_pConnection, nullptr);

    menu.reset();
    window->DestroyWindow();
    window = nullptr;
    testsupport::SettleEvents();

    EXPECT_FALSE(sheet->isVisible());
    EXPECT_TRUE(frame->isEnabled());
    EXPECT_EQ(TabCaptions(*sheet), std::vector<std::string>{"General"});
    EXPECT_EQ(sheet->m_pageRelationships.m_pConnection, nullptr);
    EXPECT_EQ(sheet->m_pageRelationships.m_pSchemaView, nullptr);
}
} // namespace

namespace
{
TEST_F(SchemaPropertiesSqliteTest,
       PermissionsOfARowWithoutGranteeAndOfAColumnTheDriverRefusesShowAnError)
{
    WriteProfileInt(QStringLiteral("Options\\Object Explorer"),
                    QStringLiteral("Table Perm All Users"), 1);
    // SQLite has no users: its driver lists the table's privileges under
    // no grantee, which ends the load with the unknown error.
    CSchemaPropertiesSheet* sheet = OpenSheet(Table("orders"), ID_EXPLORER_TABLE_PERMISSIONS, 1);
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(boxRequests.size(), 1u);
    EXPECT_EQ(boxRequests[0].text, QStringLiteral("An unknown error has occurred."));
    CTablePermPage& page = sheet->m_pageTablePerm;
    EXPECT_EQ(ListRows(page.GetList()), std::vector<std::string>{"<Exception occurred> |||||"});
    EXPECT_FALSE(page.GetAllUsersButton()->isEnabled());
    EXPECT_TRUE(page.GetList()->isHeaderHidden());
    EXPECT_EQ(GetProfileInt(QStringLiteral("Options\\Object Explorer"),
                            QStringLiteral("Table Perm All Users"), -1),
              1);
    SendKey(sheet, Qt::Key_Escape);

    // Without a user id "This user" keeps no row: the load that asks for
    // the connection's own grants lists nothing, without an error.
    WriteProfileInt(QStringLiteral("Options\\Object Explorer"),
                    QStringLiteral("Table Perm All Users"), 0);
    sheet = OpenSheet(Table("orders"), ID_EXPLORER_TABLE_PERMISSIONS, 1);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->m_pageTablePerm.GetThisUserButton()->text(), QStringLiteral("&This user"));
    SendKey(sheet, Qt::Key_Escape);

    // This driver has no column privileges: the column's page shows the
    // provider's error, then one error row without headings, and the
    // choice can no longer be changed in this showing.
    ASSERT_TRUE(OpenByKey(view, Table("orders")));
    const HTREEITEM qty = FindChild(view, Table("orders"), QStringLiteral("qty"));
    ASSERT_TRUE(qty);
    sheet = OpenSheet(qty, ID_EXPLORER_COLUMN_PERMISSIONS, 1);
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(boxRequests.size(), 1u);
    EXPECT_TRUE(boxRequests[0].text.contains(QStringLiteral("COLUMN_PRIVILEGES")))
        << boxRequests[0].text.toStdString();
    EXPECT_TRUE(boxRequests[0].type & MB_ICONERROR);
    CColumnPermPage& column = sheet->m_pageColumnPerm;
    ASSERT_EQ(sheet->GetActivePage(), &column);
    EXPECT_EQ(ListRows(column.GetList()), std::vector<std::string>{"<Exception occurred> |||||"});
    EXPECT_EQ(column.GetList()->GetItemImage(0), sheetImageError);
    EXPECT_TRUE(column.GetList()->isHeaderHidden());
    EXPECT_FALSE(column.GetAllUsersButton()->isEnabled());
    EXPECT_FALSE(column.GetThisUserButton()->isEnabled());
}
} // namespace
