// The explorer's SELECT and Copy commands reached the way a user does,
// against SQLite: a double click on a table or view, Enter on a table or on
// selected columns, Return Top... and Return All Rows and Copy of the
// context menus. The editor receives the generated statement as its selection, the
// run shows exactly the named object's rows, and names holding quotes, ';'
// and '--' stay inside their quotes. Enter on a folder opens or closes it.
#include "explorer/RowCountDlg.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Modal.h"
#include "results/ExportDialogEx.h"
#include "results/ResultView.h"
#include "tests/explorer/ExplorerTestSupport.h"
#include "tests/explorer/ExplorerWindowTest.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/ClientCsv.h"
#include "tests/support/WindowThreadDriverCalls.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <deque>
#include <memory>

using namespace explorertest;

namespace
{
const QStringList kSetup = {
    QStringLiteral("CREATE TABLE plain (id INTEGER PRIMARY KEY, name TEXT)"),
    QStringLiteral("INSERT INTO plain VALUES (1, 'one'), (2, 'two')"),
    QStringLiteral(
        "CREATE TABLE \"x\"\"; DROP TABLE plain; --\" (\"c\"\"1\" INTEGER, \"d;--\" TEXT)"),
    QStringLiteral("INSERT INTO \"x\"\"; DROP TABLE plain; --\" VALUES (7, 'seven')"),
    QStringLiteral("CREATE TABLE \"x\" (other INTEGER)"),
    QStringLiteral("INSERT INTO \"x\" VALUES (99)"),
    QStringLiteral("CREATE VIEW v_plain AS SELECT name, id FROM plain"),
};

const QString kHostile = QStringLiteral("x\"; DROP TABLE plain; --");

class SchemaViewCommandsTest : public ExplorerWindowTest
{
protected:
    // The default options: column names listed in a SELECT.
    SchemaViewCommandsTest() : ExplorerWindowTest({.clearOptions = true}) {}

    void SetUp() override
    {
        QueryWindowHost::SetUp();
        ASSERT_NO_FATAL_FAILURE(OpenSqliteExplorer("OvExplorerCmd", kSetup));
        // The statements end in the window's separator line.
        ASSERT_EQ(WindowStateOf(*window).m_strBatchSeparator, QStringLiteral("GO"));
        ASSERT_EQ(view->m_bIncludeColNames, 1);
    }

    void DoubleClick(HTREEITEM hItem)
    {
        QRect rect;
        ASSERT_TRUE(view->GetItemRect(hItem, &rect, true));
        // What the window system sends for a double click.
        const QPointF point = rect.center();
        const QPointF global = view->viewport()->mapToGlobal(point);
        const QEvent::Type types[] = {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                      QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease};
        for (QEvent::Type type : types)
        {
            const bool bUp = type == QEvent::MouseButtonRelease;
            QMouseEvent event(type, point, global, Qt::LeftButton,
                              bUp ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(view->viewport(), &event);
        }
        ASSERT_TRUE(WaitForEnd(window, 30000));
    }

    void PressEnter()
    {
        SendKey(view, Qt::Key_Return);
        ASSERT_TRUE(WaitForEnd(window, 30000));
    }
};

TEST_F(SchemaViewCommandsTest, DoubleClickOnTablesAndViewsSelectsTheirColumnsInProviderOrder)
{
    struct Case
    {
        const char* folder;
        QString object;
        QString sql;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"Tables",
         QStringLiteral("plain"),
         QStringLiteral("SELECT \"id\", \"name\" FROM \"plain\"\nGO"),
         {"id|name", "1|one", "2|two"}},
        {"Tables",
         kHostile,
         QStringLiteral("SELECT \"c\"\"1\", \"d;--\" FROM \"x\"\"; DROP TABLE plain; --\"\nGO"),
         {"c\"1|d;--", "7|seven"}},
        {"Views",
         QStringLiteral("v_plain"),
         QStringLiteral("SELECT \"name\", \"id\" FROM \"v_plain\"\nGO"),
         {"name|id", "one|1", "two|2"}},
    };
    for (const Case& test : cases)
    {
        const HTREEITEM folder = OpenFolder(test.folder);
        const HTREEITEM object = FindChild(view, folder, test.object);
        ASSERT_TRUE(object) << test.object.toStdString();
        view->SelectItem(object);
        DoubleClick(object);
        EXPECT_EQ(EditorSelection(), test.sql.toStdString());
        EXPECT_EQ(GridRows(), test.rows) << testsupport::WindowMessages(window).toStdString();
        // A double click on an object opens nothing.
        EXPECT_FALSE(view->GetItemState(object, TVIS_EXPANDED));
    }
    // Each statement was appended after a blank line; the hostile name
    // dropped nothing.
    const QString text = WindowStateOf(*window).m_pQryView->toPlainText();
    EXPECT_EQ(text.count(QStringLiteral("GO\n\nSELECT")), 2) << text.toStdString();
    ASSERT_TRUE(Run(window, QStringLiteral("SELECT count(*) FROM plain")));
    EXPECT_EQ(GridRows(), (std::vector<std::string>{"count(*)", "2"}));
}

TEST_F(SchemaViewCommandsTest, EnterOnSelectedColumnsSelectsThemInTreeOrder)
{
    const HTREEITEM tables = OpenFolder("Tables");
    const HTREEITEM hostile = FindChild(view, tables, kHostile);
    ASSERT_TRUE(OpenByKey(view, hostile));
    const HTREEITEM first = view->GetChildItem(hostile);
    ASSERT_TRUE(first);
    const HTREEITEM second = view->GetNextSiblingItem(first);
    ASSERT_TRUE(second);

    // One column.
    view->SelectItem(second);
    PressEnter();
    EXPECT_EQ(EditorSelection(), "SELECT \"d;--\" FROM \"x\"\"; DROP TABLE plain; --\"\nGO");
    EXPECT_EQ(GridRows(), (std::vector<std::string>{"d;--", "seven"}));

    // Both, the second picked first: the list follows the tree.
    view->SelectItem(hostile);
    SendKey(view, Qt::Key_Down);
    SendKey(view, Qt::Key_Down);
    ASSERT_EQ(view->GetSelectedItem(), second);
    SendKey(view, Qt::Key_Up, Qt::ShiftModifier);
    ASSERT_TRUE(view->GetItemState(first, TVIS_SELECTED));
    ASSERT_TRUE(view->GetItemState(second, TVIS_SELECTED));
    ASSERT_FALSE(view->GetItemState(hostile, TVIS_SELECTED));
    PressEnter();
    EXPECT_EQ(EditorSelection(),
              "SELECT \"c\"\"1\", \"d;--\" FROM \"x\"\"; DROP TABLE plain; --\"\nGO");
    EXPECT_EQ(GridRows(), (std::vector<std::string>{"c\"1|d;--", "7|seven"}));
}

TEST_F(SchemaViewCommandsTest, EnterOnAFolderOpensAndClosesItWithoutRunningUnlessAQueryRuns)
{
    const HTREEITEM tables = OpenFolder("Tables");
    view->SelectItem(tables);
    SendKey(view, Qt::Key_Return);
    EXPECT_FALSE(view->GetItemState(tables, TVIS_EXPANDED));
    SendKey(view, Qt::Key_Return);
    EXPECT_TRUE(view->GetItemState(tables, TVIS_EXPANDED));
    // A Find in Files run leaves the connection alone: Enter still opens
    // and closes; a query run does not let it.
    WindowStateOf(*window).m_bFindInFilesMode = 1;
    SendKey(view, Qt::Key_Return);
    EXPECT_FALSE(view->GetItemState(tables, TVIS_EXPANDED));
    WindowStateOf(*window).m_bFindInFilesMode = 0;
    WindowStateOf(*window).m_bRunning = 1;
    SendKey(view, Qt::Key_Return);
    WindowStateOf(*window).m_bRunning = 0;
    EXPECT_FALSE(view->GetItemState(tables, TVIS_EXPANDED));
    EXPECT_TRUE(WindowStateOf(*window).m_pQryView->toPlainText().isEmpty());
    EXPECT_TRUE(WindowStateOf(*window).m_gridList.empty());
}

TEST_F(SchemaViewCommandsTest, NothingIsAppendedOrRunWhileTheWindowRuns)
{
    const HTREEITEM tables = OpenFolder("Tables");
    const HTREEITEM plain = FindChild(view, tables, QStringLiteral("plain"));
    view->SelectItem(plain);
    WindowStateOf(*window).m_bRunning = 1;
    SendKey(view, Qt::Key_Return);
    WindowStateOf(*window).m_bRunning = 0;
    EXPECT_TRUE(WindowStateOf(*window).m_pQryView->toPlainText().isEmpty());
}

// Answers the "Number of Rows" dialog with the typed texts in turn, and
// message boxes with OK, recording what each showed.
class RowCountScript
{
public:
    explicit RowCountScript(std::deque<QString> typed) : m_typed(std::move(typed))
    {
        m_previous = ui::SetModalAnswerer(
            [this](const ui::ModalRequest& request)
            {
                if (request.kind == QStringLiteral("MessageBox"))
                {
                    m_messages.push_back(request.text);
                    return IDOK;
                }
                auto* dialog = dynamic_cast<CRowCountDlg*>(request.dialog);
                if (!dialog || m_typed.empty())
                {
                    ADD_FAILURE() << "unexpected " << request.kind.toStdString();
                    return IDCANCEL;
                }
                m_initial.push_back(dialog->RowsEdit()->text());
                dialog->RowsEdit()->setText(m_typed.front());
                m_typed.pop_front();
                return IDOK;
            });
    }
    ~RowCountScript() { ui::SetModalAnswerer(std::move(m_previous)); }

    std::deque<QString> m_typed;
    std::vector<QString> m_initial;
    std::vector<QString> m_messages;

private:
    ui::ModalAnswerer m_previous;
};

TEST_F(SchemaViewCommandsTest, ReturnTopLimitsTheRowsAndRemembersTheLimit)
{
    const HTREEITEM tables = OpenFolder("Tables");
    const HTREEITEM plain = FindChild(view, tables, QStringLiteral("plain"));
    {
        // An empty text is refused with the message and asked again.
        RowCountScript script({QString(), QStringLiteral(" 1 ")});
        Choose(plain, ID_EXPLORER_OPEN_TOP_ROWS);
        EXPECT_EQ(script.m_initial,
                  (std::vector<QString>{QStringLiteral("100"), QStringLiteral("")}));
        EXPECT_EQ(script.m_messages, (std::vector<QString>{QStringLiteral(
                                         "Maximum number of rows to fetch is a required field.")}));
    }
    EXPECT_EQ(EditorSelection(), "SELECT \"id\", \"name\" FROM \"plain\"\nGO");
    EXPECT_EQ(GridRows(), (std::vector<std::string>{"id|name", "1|one"}));
    EXPECT_EQ(WindowStateOf(*window).m_nMaxRecords, 1);
    EXPECT_EQ(WindowStateOf(*window).m_bMaxRecords, 0); // the limit held for that run only

    // A column's Return Top... starts from the last limit; a number past
    // 2147483647 is clamped to it instead of wrapping.
    ASSERT_TRUE(OpenByKey(view, plain));
    const HTREEITEM name = FindChild(view, plain, QStringLiteral("name"));
    {
        RowCountScript script({QStringLiteral("9999999999")});
        Choose(name, ID_EXPLORER_SELECT_TOP_ROWS);
        EXPECT_EQ(script.m_initial, std::vector<QString>{QStringLiteral("1")});
    }
    EXPECT_EQ(WindowStateOf(*window).m_nMaxRecords, 2147483647);
    EXPECT_EQ(GridRows(), (std::vector<std::string>{"name", "one", "two"}));
}

TEST_F(SchemaViewCommandsTest, ReturnAllRowsOfTheMenusSelectsEveryRow)
{
    const HTREEITEM tables = OpenFolder("Tables");
    const HTREEITEM hostile = FindChild(view, tables, kHostile);
    // The table's column names are read off the window's thread.
    const testsupport::WindowThreadDriverCalls calls;
    ASSERT_TRUE(calls.Watched());
    Choose(hostile, ID_EXPLORER_OPEN_ALL_ROWS);
    EXPECT_EQ(calls.Take(), "");
    EXPECT_EQ(GridRows(), (std::vector<std::string>{"c\"1|d;--", "7|seven"}));
    ASSERT_TRUE(OpenByKey(view, hostile));
    Choose(view->GetChildItem(hostile), ID_EXPLORER_SELECT_ALL_ROWS);
    EXPECT_EQ(EditorSelection(), "SELECT \"c\"\"1\" FROM \"x\"\"; DROP TABLE plain; --\"\nGO");
    EXPECT_EQ(GridRows(), (std::vector<std::string>{"c\"1", "7"}));
}

// T-SQL's facts on the SQLite window whose batch separator is empty: the
// SET ROWCOUNT line needs a separator before the SELECT, so the window
// splits at "GO" for this run only and has no separator again afterwards;
// a Save As whose file dialog is cancelled keeps none either.
TEST_F(SchemaViewCommandsTest, TSqlReturnAllRowsSplitsAtAGoOfItsOwnWhenTheWindowHasNoSeparator)
{
    // The export dialog of Save As is cancelled.
    testsupport::ScopedModalScript script({IDCANCEL});
    WindowStateOf(*window).m_bTSqlFamily = 1;
    WindowStateOf(*window).m_strBatchSeparator.clear();
    const HTREEITEM tables = OpenFolder("Tables");
    const HTREEITEM plain = FindChild(view, tables, QStringLiteral("plain"));
    // Save As cancelled runs nothing and gives the separator back at once.
    QAction* save = MenuItem(plain, ID_EXPLORER_SAVE_EXPORT);
    ASSERT_NE(save, nullptr);
    save->trigger();
    ASSERT_EQ(script.Requests().size(), 1u);
    EXPECT_FALSE(WindowStateOf(*window).m_bRunning);
    EXPECT_TRUE(WindowStateOf(*window).m_strBatchSeparator.isEmpty());
    EXPECT_TRUE(WindowStateOf(*window).m_pQryView->toPlainText().isEmpty());

    Choose(plain, ID_EXPLORER_OPEN_ALL_ROWS);
    EXPECT_EQ(EditorSelection(), "SET ROWCOUNT 0\nGO\nSELECT \"id\", \"name\" FROM \"plain\"\nGO");
    // The run split there: SQLite refused the first batch, the SET line.
    EXPECT_TRUE(testsupport::WindowMessages(window).contains(QStringLiteral("near \"SET\"")))
        << testsupport::WindowMessages(window).toStdString();
    EXPECT_TRUE(WindowStateOf(*window).m_strBatchSeparator.isEmpty());
}

TEST_F(SchemaViewCommandsTest, RowItemsAreGreyedWhileTheWindowRunsAndCopyStaysEnabled)
{
    const HTREEITEM tables = OpenFolder("Tables");
    const HTREEITEM plain = FindChild(view, tables, QStringLiteral("plain"));
    WindowStateOf(*window).m_bRunning = 1;
    for (UINT nID : {ID_EXPLORER_OPEN_ALL_ROWS, ID_EXPLORER_OPEN_TOP_ROWS})
    {
        QAction* action = MenuItem(plain, nID);
        ASSERT_NE(action, nullptr);
        EXPECT_FALSE(action->isEnabled()) << nID;
    }
    QAction* copy = MenuItem(plain, ID_EDIT_COPY);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isEnabled());
    WindowStateOf(*window).m_bRunning = 0;
    EXPECT_TRUE(MenuItem(plain, ID_EXPLORER_OPEN_ALL_ROWS)->isEnabled());
}

TEST_F(SchemaViewCommandsTest, CopyPutsQuotedNamesOnTheClipboard)
{
    const HTREEITEM tables = OpenFolder("Tables");
    const HTREEITEM hostile = FindChild(view, tables, kHostile);
    ASSERT_TRUE(OpenByKey(view, hostile));
    const HTREEITEM first = view->GetChildItem(hostile);
    const HTREEITEM second = view->GetNextSiblingItem(first);
    const HTREEITEM views = OpenFolder("Views");
    const HTREEITEM vPlain = FindChild(view, views, QStringLiteral("v_plain"));

    const auto copy = [this](HTREEITEM hItem)
    {
        QString errorText;
        EXPECT_TRUE(ui::SetClipboardText(QStringLiteral("before"), errorText));
        QAction* action = MenuItem(hItem, ID_EDIT_COPY);
        EXPECT_NE(action, nullptr);
        if (!action)
            return std::string();
        EXPECT_TRUE(action->isEnabled());
        action->trigger();
        testsupport::SettleEvents();
        return ui::GetClipboardText().toStdString();
    };
    EXPECT_EQ(copy(hostile), "\"x\"\"; DROP TABLE plain; --\"");
    EXPECT_EQ(copy(vPlain), "\"v_plain\"");
    EXPECT_EQ(copy(second), "\"x\"\"; DROP TABLE plain; --\".\"d;--\"");
    // Two columns, with and without their table.
    view->SelectItem(hostile);
    SendKey(view, Qt::Key_Down);
    SendKey(view, Qt::Key_Down, Qt::ShiftModifier);
    ASSERT_EQ(view->GetSelectedCount(), 2);
    const QString both = view->GetCopyText();
    EXPECT_EQ(both.toStdString(), "\"x\"\"; DROP TABLE plain; --\".\"c\"\"1\", "
                                  "\"x\"\"; DROP TABLE plain; --\".\"d;--\"");
    view->m_bIncludeSchemaInCopy = 0;
    EXPECT_EQ(view->GetCopyText().toStdString(), "\"c\"\"1\", \"d;--\"");
    // A folder copies nothing: its menu has no Copy.
    EXPECT_EQ(MenuItem(tables, ID_EDIT_COPY), nullptr);
}

TEST_F(SchemaViewCommandsTest, SaveAsWritesTheObjectsRowsIntoTheChosenFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const HTREEITEM tables = OpenFolder("Tables");
    const HTREEITEM hostile = FindChild(view, tables, kHostile);
    const QString path = folder.filePath(QStringLiteral("saved.csv"));
    QString proposed;
    QString title;
    const ui::ModalAnswerer previous = ui::SetModalAnswerer(
        [&](const ui::ModalRequest& request)
        {
            auto* dialog = dynamic_cast<CExportDialogEx*>(request.dialog);
            if (!dialog)
            {
                ADD_FAILURE() << "unexpected " << request.kind.toStdString();
                return IDCANCEL;
            }
            proposed = dialog->selectedFiles().value(0);
            title = dialog->windowTitle();
            // Publishing a workbook is not what this test is about.
            dialog->ExcelBox()->setChecked(false);
            dialog->selectFile(path);
            return IDOK;
        });
    Choose(hostile, ID_EXPLORER_SAVE_EXPORT);
    ui::SetModalAnswerer(previous);

    // The proposed name is the table's without its quotes, made safe.
    EXPECT_TRUE(title.startsWith(QStringLiteral("Save x"))) << title.toStdString();
    EXPECT_TRUE(title.endsWith(QStringLiteral(" As"))) << title.toStdString();
    EXPECT_FALSE(proposed.contains(QLatin1Char('"'))) << proposed.toStdString();
    EXPECT_EQ(EditorSelection(),
              "SELECT \"c\"\"1\", \"d;--\" FROM \"x\"\"; DROP TABLE plain; --\"\nGO");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly))
        << testsupport::WindowMessages(window).toStdString();
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.contains("seven")) << bytes.toStdString();
    EXPECT_FALSE(bytes.contains("99")) << bytes.toStdString();
    EXPECT_TRUE(WindowStateOf(*window).m_gridList.empty());
}
} // namespace

// A SQLite view's Definition, from its context menu, shows as text the
// CREATE text sqlite3 reads from the database's catalog, and the window
// shows grids again afterwards.
TEST_F(SchemaViewCommandsTest, DefinitionOfAViewShowsTheTextSqliteKeepsForIt)
{
    const std::vector<testsupport::CsvRow> client = testsupport::Sqlite3Csv(
        fixture->DatabasePath(),
        QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'view' AND name = 'v_plain'"));
    ASSERT_EQ(client.size(), 2u) << "a header and the view's line";
    ASSERT_TRUE(client[1][0]);
    const HTREEITEM views = OpenFolder("Views");
    const HTREEITEM plain = FindChild(view, views, QStringLiteral("v_plain"));
    ASSERT_TRUE(plain);
    ASSERT_FALSE(window->IsResultsInText());
    Choose(plain, ID_EXPLORER_VIEW_DEFINITION);
    EXPECT_EQ(EditorSelection(), "v_plain // Using ADOX::Views\nGO");
    // The pane shows the text as text; grid mode is back for the next run.
    EXPECT_EQ(WindowStateOf(*window).m_pResultView->toPlainText().toStdString(),
              client[1][0]->toStdString())
        << testsupport::WindowMessages(window).toStdString();
    EXPECT_TRUE(WindowStateOf(*window).m_gridList.empty());
    EXPECT_FALSE(window->IsResultsInText());
}
