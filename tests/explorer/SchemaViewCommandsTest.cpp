// The explorer's SELECT commands reached the way a user does, against SQLite:
// a double click on a table or view, Enter on a table or on selected
// columns. The editor receives the generated statement as its selection, the
// run shows exactly the named object's rows, and names holding quotes, ';'
// and '--' stay inside their quotes. Enter on a folder opens or closes it.
#include "results/MSHFlexGrid.h"
#include "tests/explorer/ExplorerOdbcSupport.h"
#include "tests/explorer/ExplorerTestSupport.h"
#include "tests/support/QueryWindowHost.h"

#include <QApplication>
#include <QMouseEvent>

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

class SchemaViewCommandsTest : public testsupport::QueryWindowHost
{
protected:
    // The default options: column names listed in a SELECT.
    SchemaViewCommandsTest() : QueryWindowHost({.clearOptions = true}) {}

    void SetUp() override
    {
        QueryWindowHost::SetUp();
        static int s_nSource = 0;
        fixture = std::make_unique<SqliteSource>(QStringLiteral("OvExplorerCmd%1").arg(++s_nSource),
                                                 kSetup);
        ASSERT_TRUE(fixture->IsReady()) << fixture->ErrorText().toStdString();
        window = OpenWindowConnectingTo(fixture->ConnectionString());
        ASSERT_NE(window, nullptr);
        // The statements end in the window's separator line.
        ASSERT_EQ(window->m_strBatchSeparator, QStringLiteral("GO"));
        view = window->m_pSchemaView;
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view->m_bIncludeColNames, 1);
        root = view->GetRootItem();
        ASSERT_TRUE(root);
    }

    void TearDown() override
    {
        QueryWindowHost::TearDown();
        fixture.reset();
    }

    HTREEITEM OpenFolder(const char* text)
    {
        const HTREEITEM folder = FindChild(view, root, QString::fromLatin1(text));
        EXPECT_TRUE(folder) << text;
        EXPECT_TRUE(OpenByKey(view, folder)) << text;
        return folder;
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

    std::string EditorSelection() const
    {
        return window->m_pQryView->GetRichEditCtrl().GetSelText().toStdString();
    }

    // The rows of the run's one grid, cells joined by '|', captions first.
    std::vector<std::string> GridRows() const
    {
        std::vector<std::string> rows;
        if (window->m_gridList.size() != 1)
            return rows;
        CMSHFlexGridCtrl* grid = window->m_gridList[0]->GetControl();
        for (int row = 0; row < grid->GetRows(); ++row)
        {
            QStringList cells;
            for (int col = 1; col < grid->GetCols(); ++col)
                cells.append(grid->GetTextMatrix(row, col));
            rows.push_back(cells.join(QLatin1Char('|')).toStdString());
        }
        return rows;
    }

    std::unique_ptr<SqliteSource> fixture;
    CChildFrame* window = nullptr;
    CSchemaView* view = nullptr;
    HTREEITEM root;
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
    const QString text = window->m_pQryView->toPlainText();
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

TEST_F(SchemaViewCommandsTest, EnterOnAFolderOpensAndClosesItWithoutRunning)
{
    const HTREEITEM tables = OpenFolder("Tables");
    view->SelectItem(tables);
    SendKey(view, Qt::Key_Return);
    EXPECT_FALSE(view->GetItemState(tables, TVIS_EXPANDED));
    SendKey(view, Qt::Key_Return);
    EXPECT_TRUE(view->GetItemState(tables, TVIS_EXPANDED));
    EXPECT_TRUE(window->m_pQryView->toPlainText().isEmpty());
    EXPECT_TRUE(window->m_gridList.empty());
}

TEST_F(SchemaViewCommandsTest, NothingIsAppendedOrRunWhileTheWindowRuns)
{
    const HTREEITEM tables = OpenFolder("Tables");
    const HTREEITEM plain = FindChild(view, tables, QStringLiteral("plain"));
    view->SelectItem(plain);
    window->m_bRunning = 1;
    SendKey(view, Qt::Key_Return);
    window->m_bRunning = 0;
    EXPECT_TRUE(window->m_pQryView->toPlainText().isEmpty());
}
} // namespace
