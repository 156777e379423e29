// The explorer of a window connected to a MariaDB server through MariaDB's
// own ODBC driver, which the window takes for MySQL: the folders list the
// current database's objects only (the driver would answer with every
// database's), Definition of a table, a view, a procedure and a function
// writes the SHOW CREATE statement with the name in backticks and shows the
// CREATE text alone, and Return All Rows and Return Top... read exactly the
// named table's rows. The names hold ', ", `, ], ;, -- and non-ASCII
// letters, one of them spelling a DROP of a sibling table, which keeps its
// row; a same-named table and procedure in another database never answer.
// A table whose name holds dots lists its own columns and key. With quoted
// identifiers off the statements still name their objects in backticks.
#include "explorer/RowCountDlg.h"
#include "platform/ui/Modal.h"
#include "results/ExportDialogEx.h"
#include "results/ResultView.h"
#include "tests/explorer/ExplorerOdbcSupport.h"
#include "tests/explorer/ExplorerTestSupport.h"
#include "tests/explorer/ExplorerWindowTest.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/MariaDbServer.h"
#include "tests/support/TestEnvironment.h"

#include <QAction>
#include <QFileInfo>
#include <QLineEdit>

using namespace explorertest;

namespace
{
const QString kTable = QStringLiteral("t'\"`]; DROP TABLE victim; --ü表");
const QString kView = QStringLiteral("v'\"`];--ü表");
const QString kProcedure = QStringLiteral("p'\"`];--ü表");
const QString kFunction = QStringLiteral("f'\"`];--ü表");

// The window's database, made afresh for each test, and its objects: the
// same names in backticks, every backtick doubled, as MySQL reads them.
const QString kDatabase = QStringLiteral("ovwindow");
const QStringList kSetup = {
    QStringLiteral("DROP DATABASE IF EXISTS other"),
    QStringLiteral("DROP DATABASE IF EXISTS ovwindow"),
    QStringLiteral("CREATE DATABASE ovwindow"),
    QStringLiteral("USE ovwindow"),
    QStringLiteral("CREATE TABLE victim (v VARCHAR(20))"),
    QStringLiteral("INSERT INTO victim VALUES ('kept')"),
    QStringLiteral("CREATE TABLE `t'\"``]; DROP TABLE victim; --ü表` (`c'1` INT, `d\"``;--` "
                   "VARCHAR(20))"),
    QStringLiteral("INSERT INTO `t'\"``]; DROP TABLE victim; --ü表` VALUES (1, 'one'), "
                   "(2, 'two'), (3, 'three')"),
    QStringLiteral("CREATE VIEW `v'\"``];--ü表` AS SELECT `d\"``;--` AS w FROM "
                   "`t'\"``]; DROP TABLE victim; --ü表` WHERE `c'1` = 2"),
    QStringLiteral("CREATE PROCEDURE `p'\"``];--ü表`() SELECT 4242 AS answer"),
    QStringLiteral("CREATE FUNCTION `f'\"``];--ü表`() RETURNS INT RETURN 5151"),
    // Another database with objects of the same names.
    QStringLiteral("CREATE DATABASE other"),
    QStringLiteral("CREATE TABLE other.`t'\"``]; DROP TABLE victim; --ü表` (`c'1` INT, "
                   "`d\"``;--` VARCHAR(20))"),
    QStringLiteral(
        "INSERT INTO other.`t'\"``]; DROP TABLE victim; --ü表` VALUES (99, 'elsewhere')"),
    QStringLiteral("CREATE TABLE other.stranger (s INT)"),
    QStringLiteral("CREATE PROCEDURE other.`p'\"``];--ü表`() SELECT 7777 AS answer"),
};

// Answers the "Number of Rows" dialog with one typed text.
class RowCountAnswer
{
public:
    explicit RowCountAnswer(QString typed) : m_typed(std::move(typed))
    {
        m_previous = ui::SetModalAnswerer(
            [this](const ui::ModalRequest& request)
            {
                auto* dialog = dynamic_cast<CRowCountDlg*>(request.dialog);
                if (!dialog || m_bAnswered)
                {
                    ADD_FAILURE() << "unexpected " << request.kind.toStdString() << ": "
                                  << request.text.toStdString();
                    return IDCANCEL;
                }
                m_bAnswered = true;
                dialog->RowsEdit()->setText(m_typed);
                return IDOK;
            });
    }
    ~RowCountAnswer() { ui::SetModalAnswerer(std::move(m_previous)); }

private:
    QString m_typed;
    bool m_bAnswered = false;
    ui::ModalAnswerer m_previous;
};

class MySqlGeneratedSqlTest : public ExplorerWindowTest
{
protected:
    // The default options: column names listed in a SELECT.
    MySqlGeneratedSqlTest() : ExplorerWindowTest({.clearOptions = true}) {}

    void SetUp() override
    {
        OV_REQUIRE_MARIADB_SERVER();
        QueryWindowHost::SetUp();
        const testsupport::MariaDbServer& server = testsupport::MariaDbServer::Shared();
        QString error;
        ASSERT_TRUE(RunStatements(server.ConnectionString(), kSetup, error)) << error.toStdString();
        window = OpenWindowConnectingTo(server.AdoConnectionString(kDatabase));
        ASSERT_NE(window, nullptr);
        // MariaDB's driver names its DBMS "MariaDB": it is MySQL to the window.
        ASSERT_EQ(WindowStateOf(*window).m_bDbmsMySql, 1)
            << WindowStateOf(*window).m_strDbmsName.toStdString();
        ASSERT_EQ(WindowStateOf(*window).m_strQuotePrefix, QStringLiteral("`"));
        ASSERT_EQ(WindowStateOf(*window).m_strBatchSeparator, QStringLiteral("GO"));
        ASSERT_NO_FATAL_FAILURE(TakeExplorer());
    }

    HTREEITEM Node(const char* folderText, const QString& text)
    {
        const HTREEITEM node = FindChild(view, OpenFolder(folderText), text);
        EXPECT_TRUE(node) << text.toStdString();
        return node;
    }

    // The rows the statement gives when the user runs it in the editor.
    std::vector<std::string> RunRows(const QString& sql)
    {
        EXPECT_TRUE(Run(window, sql)) << sql.toStdString();
        return GridRows();
    }
};

// The node texts of a folder, one a line, so a failure shows them readably.
std::string FolderText(const CSchemaView* view, HTREEITEM hFolder)
{
    QStringList texts;
    for (const QString& text : ChildTexts(view, hFolder))
        texts << text;
    return texts.join(QLatin1Char('\n')).toStdString();
}

TEST_F(MySqlGeneratedSqlTest, FoldersListTheCurrentDatabasesObjectsOnly)
{
    const HTREEITEM tables = OpenFolder("Tables");
    EXPECT_EQ(FolderText(view, tables), (kTable + QStringLiteral("\nvictim")).toStdString());
    const CSchemaObjectInfo* record = view->GetObjectInfo(FindChild(view, tables, kTable));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->m_strName, kTable);
    EXPECT_EQ(record->m_strCatalog, kDatabase);
    EXPECT_TRUE(record->m_strSchema.isEmpty());
    EXPECT_EQ(FolderText(view, OpenFolder("Views")), kView.toStdString());
    EXPECT_EQ(FolderText(view, OpenFolder("Packages/Procedures/Functions")),
              (kFunction + QLatin1Char('\n') + kProcedure).toStdString());
}

TEST_F(MySqlGeneratedSqlTest, DefinitionShowsTheNamedObjectsCreateStatementAsText)
{
    struct Case
    {
        const char* folder;
        QString node;
        UINT nID;
        const char* sql;
        const char* column; // the one column shown
        const char* shown;
        const char* notShown;
    };
    const Case cases[] = {
        {"Tables", kTable, ID_EXPLORER_TABLE_DEFINITION,
         "SHOW CREATE TABLE `t'\"``]; DROP TABLE victim; --ü表`;\nGO", "Create Table",
         "CREATE TABLE `t'\"``]; DROP TABLE victim; --ü表` (\n  `c'1` int(11) DEFAULT NULL,\n"
         "  `d\"``;--` varchar(20) DEFAULT NULL\n)",
         "elsewhere"},
        {"Views", kView, ID_EXPLORER_VIEW_DEFINITION, "SHOW CREATE VIEW `v'\"``];--ü表`;\nGO",
         "Create View", "VIEW `v'\"``];--ü表` AS select", "character_set_client"},
        {"Packages/Procedures/Functions", kProcedure, ID_EXPLORER_VIEW_DEFINITION,
         "SHOW CREATE PROCEDURE `p'\"``];--ü表`;\nGO", "Create Procedure",
         "PROCEDURE `p'\"``];--ü表`()\nSELECT 4242 AS answer", "7777"},
        {"Packages/Procedures/Functions", kFunction, ID_EXPLORER_VIEW_DEFINITION,
         "SHOW CREATE FUNCTION `f'\"``];--ü表`;\nGO", "Create Function",
         "FUNCTION `f'\"``];--ü表`() RETURNS int(11)\nRETURN 5151", "sql_mode"},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.sql);
        const HTREEITEM node = Node(test.folder, test.node);
        ASSERT_EQ(WindowStateOf(*window).m_bResultsInText, 0);
        Choose(node, test.nID);
        EXPECT_EQ(EditorSelection(), test.sql);
        const QString text = WindowStateOf(*window).m_pResultView->toPlainText();
        EXPECT_TRUE(text.startsWith(QString::fromLatin1(test.column) + QLatin1Char('\n')))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(test.shown))) << text.toStdString();
        EXPECT_FALSE(text.contains(QString::fromUtf8(test.notShown))) << text.toStdString();
        EXPECT_TRUE(WindowStateOf(*window).m_gridList.empty());
        // Grid mode is back for the next run, and the column choice is gone.
        EXPECT_EQ(WindowStateOf(*window).m_bResultsInText, 0);
        EXPECT_TRUE(WindowStateOf(*window).m_strDefinitionColumn.isEmpty());
    }
    EXPECT_EQ(RunRows(QStringLiteral("SELECT v FROM victim")),
              (std::vector<std::string>{"v", "kept"}));
}

TEST_F(MySqlGeneratedSqlTest, EnterOnAProcedureShowsItsDefinition)
{
    const HTREEITEM node = Node("Packages/Procedures/Functions", kProcedure);
    view->SelectItem(node);
    SendKey(view, Qt::Key_Return);
    ASSERT_TRUE(WaitForEnd(window, 30000));
    EXPECT_EQ(EditorSelection(), "SHOW CREATE PROCEDURE `p'\"``];--ü表`;\nGO");
    const QString text = WindowStateOf(*window).m_pResultView->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("SELECT 4242 AS answer"))) << text.toStdString();
}

TEST_F(MySqlGeneratedSqlTest, ReturnAllRowsAndReturnTopReadOnlyTheNamedTable)
{
    const HTREEITEM table = Node("Tables", kTable);
    Choose(table, ID_EXPLORER_OPEN_ALL_ROWS);
    EXPECT_EQ(EditorSelection(),
              "SELECT `c'1`, `d\"``;--` FROM `t'\"``]; DROP TABLE victim; --ü表`;\nGO");
    EXPECT_EQ(GridRows(), (std::vector<std::string>{"c'1|d\"`;--", "1|one", "2|two", "3|three"}))
        << testsupport::WindowMessages(window).toStdString();

    {
        RowCountAnswer answer(QStringLiteral("2"));
        Choose(table, ID_EXPLORER_OPEN_TOP_ROWS);
    }
    EXPECT_EQ(EditorSelection(),
              "SELECT `c'1`, `d\"``;--` FROM `t'\"``]; DROP TABLE victim; --ü表` LIMIT 2;\nGO");
    EXPECT_EQ(GridRows(), (std::vector<std::string>{"c'1|d\"`;--", "1|one", "2|two"}));

    // One column of the table under "Selec&t", and the view by Enter.
    ASSERT_TRUE(OpenByKey(view, table));
    const HTREEITEM column = FindChild(view, table, QStringLiteral("d\"`;--"));
    ASSERT_TRUE(column);
    {
        RowCountAnswer answer(QStringLiteral("1"));
        Choose(column, ID_EXPLORER_SELECT_TOP_ROWS);
    }
    EXPECT_EQ(EditorSelection(),
              "SELECT `d\"``;--` FROM `t'\"``]; DROP TABLE victim; --ü表` LIMIT 1;\nGO");
    EXPECT_EQ(GridRows(), (std::vector<std::string>{"d\"`;--", "one"}));
    view->SelectItem(Node("Views", kView));
    SendKey(view, Qt::Key_Return);
    ASSERT_TRUE(WaitForEnd(window, 30000));
    EXPECT_EQ(EditorSelection(), "SELECT `w` FROM `v'\"``];--ü表`;\nGO");
    EXPECT_EQ(GridRows(), (std::vector<std::string>{"w", "two"}));

    // The name that spells a DROP dropped nothing, and the other database's
    // same-named table kept its row.
    EXPECT_EQ(RunRows(QStringLiteral("SELECT v FROM victim")),
              (std::vector<std::string>{"v", "kept"}));
    EXPECT_EQ(
        RunRows(QStringLiteral("SELECT `c'1` FROM other.`t'\"``]; DROP TABLE victim; --ü表`")),
        (std::vector<std::string>{"c'1", "99"}));
}

TEST_F(MySqlGeneratedSqlTest, ATableWhoseNameHoldsADotListsItsOwnColumnsAndKeys)
{
    // Tables named by the parts behind each dot exist too, so a name cut at
    // a dot would show their columns.
    QString error;
    ASSERT_TRUE(RunStatements(testsupport::MariaDbServer::Shared().ConnectionString(),
                              {QStringLiteral("USE ovwindow"),
                               QStringLiteral("CREATE TABLE `a.b` (x INT PRIMARY KEY, y INT)"),
                               QStringLiteral("CREATE TABLE b (other INT PRIMARY KEY)"),
                               QStringLiteral("CREATE TABLE `a.b.c` (z INT)"),
                               QStringLiteral("CREATE TABLE `b.c` (wrong INT)"),
                               QStringLiteral("CREATE TABLE c (w INT)"),
                               QStringLiteral("CREATE TABLE `.c` (dot INT)")},
                              error))
        << error.toStdString();
    struct Case
    {
        const char* table;
        std::vector<std::string> columns;
        const char* key; // the column marked as the primary key, if any
    };
    const Case cases[] = {
        {"a.b", {"x", "y"}, "x"},
        {"a.b.c", {"z"}, nullptr},
        {".c", {"dot"}, nullptr},
        {"b", {"other"}, "other"},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.table);
        const HTREEITEM table = Node("Tables", QString::fromUtf8(test.table));
        ASSERT_TRUE(table);
        ASSERT_TRUE(OpenByKey(view, table));
        std::vector<std::string> columns;
        for (const QString& text : ChildTexts(view, table))
            columns.push_back(text.toStdString());
        EXPECT_EQ(columns, test.columns);
        for (HTREEITEM h = view->GetChildItem(table); h; h = view->GetNextSiblingItem(h))
            EXPECT_EQ(view->GetItemKind(h) == kindPrimaryKeyColumn,
                      test.key && view->GetItemText(h) == QString::fromUtf8(test.key))
                << view->GetItemText(h).toStdString();
    }
}

TEST_F(MySqlGeneratedSqlTest, WithQuotedIdentifiersOffReturnAllRowsAndSaveAsStillNameTheTable)
{
    window->SetQuoteCharacters(0);
    ASSERT_TRUE(WindowStateOf(*window).m_strQuotePrefix.isEmpty());
    const HTREEITEM table = Node("Tables", kTable);
    Choose(table, ID_EXPLORER_OPEN_ALL_ROWS);
    EXPECT_EQ(EditorSelection(),
              "SELECT `c'1`, `d\"``;--` FROM `t'\"``]; DROP TABLE victim; --ü表`;\nGO");
    EXPECT_EQ(GridRows(), (std::vector<std::string>{"c'1|d\"`;--", "1|one", "2|two", "3|three"}))
        << testsupport::WindowMessages(window).toStdString();

    // Save As proposes the table's name without the quotes it was written in.
    QString proposed;
    {
        testsupport::ModalAnswererScope answer(
            [&proposed](const ui::ModalRequest& request)
            {
                if (auto* dialog = dynamic_cast<CExportDialogEx*>(request.dialog))
                    proposed = QFileInfo(dialog->selectedFiles().value(0)).completeBaseName();
                else
                    ADD_FAILURE() << "unexpected " << request.kind.toStdString();
                return IDCANCEL;
            });
        QAction* save = MenuItem(table, ID_EXPLORER_SAVE_EXPORT);
        ASSERT_NE(save, nullptr);
        save->trigger();
    }
    EXPECT_FALSE(proposed.contains(QLatin1Char('`'))) << proposed.toStdString();
    EXPECT_TRUE(proposed.startsWith(QLatin1Char('t'))) << proposed.toStdString();
}
} // namespace
