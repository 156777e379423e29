// Find in the object explorer of a window connected to SQLite through ODBC,
// reached through the main window's Find and Find Next commands with the
// explorer active, the find dialog answered by a script: names with quotes,
// non-ASCII letters and the catalog pattern characters '_' and '%' (each
// next to a name its pattern would match), columns on and off, match case
// and whole word, the cycle of Find Next, the start node that never counts,
// and Stop, before the walk, during the load of a large folder and while
// the driver holds the read of names. Columns off never match a column,
// even of a table the user opened; columns on loads only the objects whose
// names read in bulk can match, and finds on PostgreSQL what loading every
// object finds and what psql lists, in the
// tree's order, through Ctrl+F and F3; Esc in the progress window stops a
// search. The progress window opens on the screen.
#include "app/MainFrame.h"
#include "explorer/EditDatabaseObjFindDlg.h"
#include "explorer/ObjectFilter.h"
#include "explorer/SearchProgressDlg.h"
#include "platform/ado/ValueText.h"
#include "platform/ui/CommandIds.h"
#include "platform/ui/Commands.h"
#include "platform/ui/Modal.h"
#include "tests/explorer/ExplorerTestSupport.h"
#include "tests/explorer/ExplorerWindowTest.h"
#include "tests/support/ClientCsv.h"
#include "tests/support/MariaDbServer.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <set>

using namespace explorertest;

namespace
{
const QStringList kSetup = {
    QStringLiteral("CREATE TABLE parent (id INTEGER PRIMARY KEY, name TEXT NOT NULL)"),
    QStringLiteral("CREATE TABLE a_b (id INTEGER PRIMARY KEY, note TEXT)"),
    QStringLiteral("CREATE TABLE aXb (other INTEGER)"),
    QStringLiteral("CREATE TABLE \"p%q\" (percent_col INTEGER)"),
    QStringLiteral("CREATE TABLE pzq (zed INTEGER)"),
    QStringLiteral("CREATE TABLE \"quote\"\"d\" (\"col\"\"q\" INTEGER)"),
    QStringLiteral("CREATE TABLE \"semi;colon\" (\"a;b\" INTEGER)"),
    QStringLiteral("CREATE TABLE \"qqzz zz\" (k INTEGER)"),
    QStringLiteral("CREATE TABLE \"Ünïcødé 表\" (\"列\" INTEGER)"),
    QStringLiteral("CREATE VIEW v_a_b AS SELECT id, note FROM a_b"),
};

struct FindOptions
{
    QString text;
    bool bColumns = false;
    bool bWholeWord = false;
    bool bMatchCase = false;
};

class SchemaFindTest : public ExplorerWindowTest
{
protected:
    void SetUp() override { Open(kSetup); }

    void Open(const QStringList& setup)
    {
        QueryWindowHost::SetUp();
        ASSERT_NO_FATAL_FAILURE(OpenSqliteExplorer("OvExplorerFind", setup));
        previous = ui::SetModalAnswerer([this](const ui::ModalRequest& request)
                                        { return Answer(request); });
    }

    void TearDown() override
    {
        ui::SetModalAnswerer(previous);
        ExplorerWindowTest::TearDown();
    }

    int Answer(const ui::ModalRequest& request)
    {
        if (request.kind == QLatin1String("CEditDatabaseObjFindDlg"))
        {
            ++nFindDialogs;
            auto* dialog = dynamic_cast<CEditDatabaseObjFindDlg*>(request.dialog);
            if (!dialog)
                return IDCANCEL;
            populated = dialog->m_comboFind->currentText();
            dialog->m_comboFind->setEditText(options.text);
            dialog->m_checkColumns->setChecked(options.bColumns);
            dialog->m_checkWholeWord->setChecked(options.bWholeWord);
            dialog->m_checkMatchCase->setChecked(options.bMatchCase);
            if (bRecordProgress)
            {
                QTimer::singleShot(0, view,
                                   [this]
                                   {
                                       if (CSearchProgressDlg* progress = view->SearchProgress())
                                       {
                                           progressFrame = progress->frameGeometry();
                                           availableArea = progress->screen()->availableGeometry();
                                       }
                                   });
            }
            if (bStopAtOnce)
            {
                // The search pumps events before it walks: Stop is pressed then.
                QTimer::singleShot(0, view,
                                   [this]
                                   {
                                       if (CSearchProgressDlg* progress = view->SearchProgress())
                                           progress->m_buttonStop->click();
                                   });
            }
            return IDOK;
        }
        messages.push_back(request.text);
        return IDOK;
    }

    // Runs a command of the main window with the explorer active, as its
    // menu item or key does.
    void RunCommand(UINT nID)
    {
        window->ActivateExplorerPane();
        QAction* action = frame->Commands().GetAction(nID);
        ASSERT_NE(action, nullptr);
        frame->Commands().UpdateIdleActions();
        ASSERT_TRUE(action->isEnabled());
        action->trigger();
        testsupport::SettleEvents();
    }

    // Find from the selected node; the text of the node selected after it.
    QString Find(const FindOptions& find)
    {
        options = find;
        RunCommand(ID_EDIT_FIND);
        return view->GetItemText(view->GetSelectedItem());
    }

    QString FindNext()
    {
        RunCommand(ID_EDIT_REPEAT);
        return view->GetItemText(view->GetSelectedItem());
    }

    HTREEITEM Folder(const char* text) const
    {
        return FindChild(view, root, QString::fromLatin1(text));
    }

    static QString Finished(const QString& text)
    {
        return QStringLiteral("Finished searching for: \n'") + text + QStringLiteral("'");
    }

    // The object nodes of a folder that have been loaded.
    std::vector<QString> LoadedObjects(HTREEITEM hFolder) const
    {
        std::vector<QString> texts;
        for (HTREEITEM h = view->GetChildItem(hFolder); h; h = view->GetNextSiblingItem(h))
        {
            if (view->GetItemState(h, TVIS_EXPANDEDONCE))
                texts.push_back(view->GetItemText(h));
        }
        return texts;
    }

    // Each folder's nodes as opening it shows them, then as a search that
    // walks the whole tree loads them: the same nodes in the same order.
    void ExpectASearchLoadsWhatOpeningShows()
    {
        const auto children = [this](HTREEITEM hFolder)
        {
            std::vector<std::string> texts;
            for (const QString& text : ChildTexts(view, hFolder))
                texts.push_back(text.toStdString());
            return texts;
        };
        view->ResetTree();
        root = view->GetRootItem();
        std::vector<std::pair<QString, std::vector<std::string>>> opened;
        size_t nNodes = 0;
        for (HTREEITEM h = view->GetChildItem(root); h; h = view->GetNextSiblingItem(h))
        {
            EXPECT_TRUE(OpenByKey(view, h)) << view->GetItemText(h).toStdString();
            opened.emplace_back(view->GetItemText(h), children(h));
            nNodes += opened.back().second.size();
        }
        EXPECT_GE(opened.size(), 6u);
        EXPECT_GT(nNodes, opened.size());
        view->ResetTree();
        root = view->GetRootItem();
        view->ClearSelection();
        view->SelectItem(root);
        messages.clear();
        const QString nowhere = QStringLiteral("no node holds this");
        EXPECT_EQ(Find({nowhere}), view->GetItemText(root));
        EXPECT_EQ(messages, std::vector<QString>{Finished(nowhere)});
        size_t i = 0;
        for (HTREEITEM h = view->GetChildItem(root); h; h = view->GetNextSiblingItem(h), ++i)
        {
            ASSERT_LT(i, opened.size());
            EXPECT_EQ(view->GetItemText(h), opened[i].first);
            EXPECT_TRUE(view->GetItemState(h, TVIS_EXPANDEDONCE)) << opened[i].first.toStdString();
            EXPECT_EQ(children(h), opened[i].second) << opened[i].first.toStdString();
        }
        EXPECT_EQ(i, opened.size());
    }

    ui::ModalAnswerer previous;
    FindOptions options;
    bool bStopAtOnce = false;
    // Where the progress window was while the search ran, and the screen's
    // available area.
    bool bRecordProgress = false;
    QRect progressFrame;
    QRect availableArea;
    int nFindDialogs = 0;
    QString populated;
    std::vector<QString> messages;
};

struct FindCase
{
    const char* text;
    bool bColumns;
    bool bWholeWord;
    bool bMatchCase;
    const char* found;  // the node text selected, or null when nothing is found
    const char* parent; // the found node's parent text
};

TEST_F(SchemaFindTest, FindsTheFirstNodeContainingTheTextAsPlainTextFromTheRoot)
{
    const FindCase cases[] = {
        {"a_b", false, false, false, "a_b", "Tables"},
        {"A_B", false, false, false, "a_b", "Tables"},
        {"A_B", false, false, true, nullptr, nullptr},
        {"p%q", false, false, false, "p%q", "Tables"},
        {"quote\"d", false, false, false, "quote\"d", "Tables"},
        {"表", false, false, false, "Ünïcødé 表", "Tables"},
        {"ÜNÏCØDÉ", false, false, false, "Ünïcødé 表", "Tables"},
        {"ÜNÏCØDÉ", false, false, true, nullptr, nullptr},
        {"brack", false, false, false, nullptr, nullptr},
        {"semi", false, true, false, "semi;colon", "Tables"},
        // "_" separates words: "a" stands alone in "a_b", not in "aXb".
        {"a", false, true, false, "a_b", "Tables"},
        {"zz", false, false, false, "qqzz zz", "Tables"},
        // The first occurrence is inside "qqzz"; the later whole word does not count.
        {"zz", false, true, false, nullptr, nullptr},
        {"note", false, false, false, nullptr, nullptr},
        {"percent_col", true, false, false, "percent_col", "p%q"},
        {"列", true, false, false, "列", "Ünïcødé 表"},
        {"col\"q", true, false, false, "col\"q", "quote\"d"},
    };
    for (const FindCase& findCase : cases)
    {
        SCOPED_TRACE(findCase.text);
        view->ClearSelection();
        view->SelectItem(root);
        messages.clear();
        const QString text = QString::fromUtf8(findCase.text);
        const QString selected =
            Find({text, findCase.bColumns, findCase.bWholeWord, findCase.bMatchCase});
        EXPECT_EQ(frame->m_strSchemaFind, text);
        EXPECT_EQ(frame->m_bSchemaFindColumns, findCase.bColumns ? 1 : 0);
        if (findCase.found)
        {
            EXPECT_TRUE(messages.empty());
            EXPECT_TRUE(selected.startsWith(QString::fromUtf8(findCase.found)))
                << selected.toStdString();
            EXPECT_EQ(view->GetItemText(view->GetParentItem(view->GetSelectedItem())),
                      QString::fromUtf8(findCase.parent));
            EXPECT_EQ(view->GetSelectedCount(), 1);
        }
        else
        {
            EXPECT_EQ(messages, std::vector<QString>{Finished(text)});
            EXPECT_EQ(view->GetSelectedItem(), root);
        }
        EXPECT_EQ(view->SearchProgress(), nullptr);
        EXPECT_TRUE(frame->isEnabled());
    }
}

TEST_F(SchemaFindTest, ColumnsOffLoadsEveryFolderButNoTableAndSkipsColumns)
{
    EXPECT_EQ(Find({QStringLiteral("note")}), view->GetItemText(root));
    EXPECT_EQ(messages, std::vector<QString>{Finished(QStringLiteral("note"))});
    for (HTREEITEM hFolder = view->GetChildItem(root); hFolder;
         hFolder = view->GetNextSiblingItem(hFolder))
    {
        SCOPED_TRACE(view->GetItemText(hFolder).toStdString());
        EXPECT_TRUE(view->GetItemState(hFolder, TVIS_EXPANDEDONCE));
        // What the search loads stays closed.
        EXPECT_FALSE(view->GetItemState(hFolder, TVIS_EXPANDED));
    }
    const HTREEITEM hTable = FindChild(view, Folder("Tables"), QStringLiteral("a_b"));
    ASSERT_TRUE(hTable);
    EXPECT_FALSE(view->GetItemState(hTable, TVIS_EXPANDEDONCE));
    EXPECT_TRUE(view->m_columns.empty());

    messages.clear();
    view->SelectItem(root);
    const QString selected = Find({QStringLiteral("note"), true});
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(selected.startsWith(QStringLiteral("note"))) << selected.toStdString();
    EXPECT_EQ(view->GetParentItem(view->GetSelectedItem()), hTable);
    EXPECT_TRUE(view->GetItemState(hTable, TVIS_EXPANDEDONCE));
}

TEST_F(SchemaFindTest, ColumnsOnLoadsOnlyTheTablesWhoseColumnNamesCanMatch)
{
    // "zed" is a column of pzq alone; loading every table passed on the way
    // loads all the tables before it too.
    const struct
    {
        bool bInBulk;
        std::vector<QString> loaded;
    } cases[] = {
        {true, Texts({"pzq"})},
        {false, Texts({"a_b", "aXb", "p%q", "parent", "pzq"})},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.bInBulk);
        view->ResetTree();
        root = view->GetRootItem();
        view->m_bFindNamesInBulk = c.bInBulk;
        view->SelectItem(root);
        const QString selected = Find({QStringLiteral("zed"), true});
        EXPECT_TRUE(selected.startsWith(QStringLiteral("zed"))) << selected.toStdString();
        EXPECT_EQ(view->GetItemText(view->GetParentItem(view->GetSelectedItem())),
                  QStringLiteral("pzq"));
        EXPECT_EQ(LoadedObjects(Folder("Tables")), c.loaded);
        EXPECT_TRUE(messages.empty());
    }
}

TEST_F(SchemaFindTest, StopDuringTheReadOfNamesEndsTheSearchWithoutLoadingAnObject)
{
    int nReads = 0;
    view->m_onFindNamesReading = [&]
    {
        if (++nReads == 1)
            view->SearchProgress()->m_buttonStop->click();
    };
    EXPECT_EQ(Find({QStringLiteral("zed"), true}), view->GetItemText(root));
    EXPECT_EQ(nReads, 1);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(LoadedObjects(Folder("Tables")).empty());
    EXPECT_EQ(view->SearchProgress(), nullptr);
    EXPECT_TRUE(frame->isEnabled());

    // Unhindered, the same search reads the names again and finds the column.
    view->m_onFindNamesReading = nullptr;
    EXPECT_TRUE(Find({QStringLiteral("zed"), true}).startsWith(QStringLiteral("zed")));
    EXPECT_EQ(LoadedObjects(Folder("Tables")), Texts({"pzq"}));
}

// Stop while the names are read and the driver waits on a database another
// program holds locked (as a server that stopped answering would hold it):
// the search ends at once, not when the driver gives the read back, and the
// window goes on with its connection once the lock is gone.
TEST_F(SchemaFindTest, StopWhileTheDriverHoldsTheReadOfNamesEndsTheSearchAtOnce)
{
    // True once done answers true, trying until milliseconds have passed.
    const auto within = [](const std::function<bool()>& done, int milliseconds)
    {
        QElapsedTimer waited;
        waited.start();
        while (!done())
        {
            if (waited.elapsed() > milliseconds)
                return false;
            testsupport::SettleEvents();
            QThread::msleep(50);
        }
        return true;
    };
    // The folders loaded first: the read of the names is the search's
    // first call into the driver.
    for (HTREEITEM h = view->GetChildItem(root); h; h = view->GetNextSiblingItem(h))
        ASSERT_TRUE(OpenByKey(view, h)) << view->GetItemText(h).toStdString();
    view->SelectItem(root);
    QProcess holder;
    holder.start(QStringLiteral("sqlite3"), {fixture->DatabasePath()});
    ASSERT_TRUE(holder.waitForStarted(5000));
    holder.write("BEGIN EXCLUSIVE;\n");
    const auto locked = [this]
    {
        QProcess reader;
        reader.start(QStringLiteral("sqlite3"),
                     {QStringLiteral("-cmd"), QStringLiteral(".timeout 0"), fixture->DatabasePath(),
                      QStringLiteral("SELECT count(*) FROM sqlite_master")});
        return reader.waitForFinished(5000) && reader.exitCode() != 0;
    };
    ASSERT_TRUE(within(locked, 5000)) << "the database was never locked";

    QElapsedTimer clock;
    view->m_onFindNamesReading = [&]
    {
        QTimer::singleShot(300, view,
                           [&]
                           {
                               clock.start();
                               if (CSearchProgressDlg* progress = view->SearchProgress())
                                   progress->m_buttonStop->click();
                           });
    };
    EXPECT_EQ(Find({QStringLiteral("zed"), true}), view->GetItemText(root));
    ASSERT_TRUE(clock.isValid()) << "Stop was never pressed";
    // The driver would wait out its busy time-out, 100 seconds.
    EXPECT_LT(clock.elapsed(), 3000) << "the search waited for the driver";
    EXPECT_TRUE(LoadedObjects(Folder("Tables")).empty());
    EXPECT_EQ(view->SearchProgress(), nullptr);
    EXPECT_TRUE(frame->isEnabled());

    holder.write("COMMIT;\n");
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(5000));
    // The read given back within the bound of a cancel: the connection stays.
    view->m_onFindNamesReading = nullptr;
    EXPECT_TRUE(within(
        [&]
        {
            return Find({QStringLiteral("zed"), true}).startsWith(QStringLiteral("zed"));
        },
        10000));
    EXPECT_FALSE(window->IsDisconnected());
}

TEST_F(SchemaFindTest, TheProgressWindowOpensOnTheScreenOverANarrowExplorerAtItsEdge)
{
    // The main window in the screen's top left corner, the explorer a narrow
    // pane at its left edge: centred over the pane by its size alone, the
    // window would stick out to the left and above.
    frame->move(0, 0);
    frame->resize(700, 500);
    view->setFixedWidth(120);
    testsupport::SettleEvents();
    bRecordProgress = true;
    Find({QStringLiteral("nowhere")});
    ASSERT_FALSE(progressFrame.isNull());
    ASSERT_FALSE(availableArea.isEmpty());
    EXPECT_TRUE(availableArea.contains(progressFrame))
        << progressFrame.x() << "," << progressFrame.y() << " " << progressFrame.width() << "x"
        << progressFrame.height();
}

TEST(SchemaFindTexts, TheProgressWindowIsCentredOverItsOwnerAndKeptWithinTheScreen)
{
    const QRect screen(0, 0, 800, 600);
    const QSize size(200, 100);
    const struct
    {
        QRect over;
        QPoint at;
    } cases[] = {
        {QRect(100, 100, 400, 300), QPoint(200, 200)}, // fits: centred
        {QRect(0, 0, 100, 600), QPoint(0, 250)},       // would stick out to the left
        {QRect(700, 550, 100, 50), QPoint(600, 500)},  // to the right and below
        {QRect(-300, -200, 100, 100), QPoint(0, 0)},   // an owner off the screen
    };
    for (const auto& c : cases)
        EXPECT_EQ(CSearchProgressDlg::PlaceWithin(screen, c.over, size), c.at)
            << c.over.x() << "," << c.over.y();
    // Larger than the screen: the top left corner stays on it.
    EXPECT_EQ(CSearchProgressDlg::PlaceWithin(screen, QRect(0, 0, 800, 600), QSize(900, 700)),
              QPoint(0, 0));
    // No screen known: centred.
    EXPECT_EQ(CSearchProgressDlg::PlaceWithin(QRect(), QRect(0, 0, 100, 100), size),
              QPoint(-50, 0));
}

// Tables whose columns are plain, primary-key and foreign-key columns.
class SchemaFindKeysTest : public SchemaFindTest
{
protected:
    void SetUp() override
    {
        Open({QStringLiteral("CREATE TABLE owner_t (pk_c INTEGER PRIMARY KEY, plain_c TEXT)"),
              QStringLiteral("CREATE TABLE ref_t (fk_c INTEGER REFERENCES owner_t(pk_c))")});
    }
};

TEST_F(SchemaFindKeysTest, ColumnsOffNeverMatchesAColumnOfAnOpenedTable)
{
    const HTREEITEM tables = Folder("Tables");
    ASSERT_TRUE(OpenByKey(view, tables));
    for (const char* table : {"owner_t", "ref_t"})
        ASSERT_TRUE(OpenByKey(view, FindChild(view, tables, QString::fromLatin1(table)))) << table;
    const struct
    {
        const char* column;
        int nKind;
    } cases[] = {
        {"plain_c", kindColumn},
        {"pk_c", kindPrimaryKeyColumn},
        {"fk_c", kindForeignKeyColumn},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.column);
        const QString text = QString::fromLatin1(c.column);
        view->ClearSelection();
        view->SelectItem(root);
        messages.clear();
        EXPECT_EQ(Find({text}), view->GetItemText(root));
        EXPECT_EQ(messages, std::vector<QString>{Finished(text)});

        // The same column is found when columns are looked at.
        view->ClearSelection();
        view->SelectItem(root);
        messages.clear();
        EXPECT_TRUE(Find({text, true}).startsWith(text));
        EXPECT_EQ(view->GetItemKind(view->GetSelectedItem()), c.nKind);
        EXPECT_TRUE(messages.empty());
    }
}

TEST_F(SchemaFindTest, FindNextVisitsEveryHitInTreeOrderThenReportsTheEndAndStartsAgain)
{
    EXPECT_EQ(Find({QStringLiteral("a_b")}), QStringLiteral("a_b"));
    EXPECT_EQ(frame->m_strFindStatusText,
              QStringLiteral("Press F3 to find the subsequent occurrence(s)"));
    EXPECT_EQ(FindNext(), QStringLiteral("v_a_b"));
    EXPECT_TRUE(messages.empty());
    // Back at the first hit: the cycle is complete.
    EXPECT_EQ(FindNext(), QStringLiteral("v_a_b"));
    EXPECT_EQ(messages, std::vector<QString>{Finished(QStringLiteral("a_b"))});
    // A new cycle from the selected node wraps to the top.
    messages.clear();
    EXPECT_EQ(FindNext(), QStringLiteral("a_b"));
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(nFindDialogs, 1);
}

TEST_F(SchemaFindTest, CtrlFAndF3InTheTreeFindAndAnotherKeyBeginsANewCycle)
{
    options = {QStringLiteral("a_b")};
    window->ActivateExplorerPane();
    SendKey(view, Qt::Key_F, Qt::ControlModifier);
    testsupport::SettleEvents();
    EXPECT_EQ(nFindDialogs, 1);
    EXPECT_EQ(view->GetItemText(view->GetSelectedItem()), QStringLiteral("a_b"));
    SendKey(view, Qt::Key_F3);
    testsupport::SettleEvents();
    EXPECT_EQ(view->GetItemText(view->GetSelectedItem()), QStringLiteral("v_a_b"));
    EXPECT_EQ(nFindDialogs, 1);
    // Home moves to the root and begins a new cycle from there, so the
    // hit "a_b" counts again instead of ending the cycle.
    const HTREEITEM hTables = Folder("Tables");
    view->ClearSelection();
    view->SelectItem(hTables);
    SendKey(view, Qt::Key_Home);
    testsupport::SettleEvents();
    ASSERT_EQ(view->GetSelectedItem(), root);
    SendKey(view, Qt::Key_F3);
    testsupport::SettleEvents();
    EXPECT_EQ(view->GetItemText(view->GetSelectedItem()), QStringLiteral("a_b"));
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(nFindDialogs, 1);
}

TEST_F(SchemaFindTest, TheNodeTheSearchStartsFromIsNeverAHit)
{
    ASSERT_TRUE(OpenByKey(view, Folder("Tables")));
    const HTREEITEM hSemi = FindChild(view, Folder("Tables"), QStringLiteral("semi;colon"));
    ASSERT_TRUE(hSemi);
    view->ClearSelection();
    view->SelectItem(hSemi);
    frame->m_bPopulateFindWhat = 1;
    EXPECT_EQ(Find({QStringLiteral("semi")}), QStringLiteral("semi;colon"));
    EXPECT_EQ(populated, QStringLiteral("semi")); // the text before ";" was offered
    EXPECT_EQ(messages, std::vector<QString>{Finished(QStringLiteral("semi"))});
    EXPECT_EQ(view->GetSelectedItem(), hSemi);
}

TEST_F(SchemaFindTest, WithInfoMessagesOffTheEndIsTheStatusText)
{
    frame->m_bDisplayInfoMessages = 0;
    Find({QStringLiteral("nowhere")});
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(frame->m_strFindStatusText, QStringLiteral("Finished searching for: 'nowhere'"));
}

TEST_F(SchemaFindTest, StopEndsTheSearchWithoutMessageOrLoad)
{
    bStopAtOnce = true;
    EXPECT_EQ(Find({QStringLiteral("a_b")}), view->GetItemText(root));
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(view->GetItemState(Folder("Tables"), TVIS_EXPANDEDONCE));
    EXPECT_EQ(view->SearchProgress(), nullptr);
    EXPECT_TRUE(frame->isEnabled());
}

TEST_F(SchemaFindTest, ASearchLoadsEachFolderWithTheNodesOpeningItShows)
{
    ExpectASearchLoadsWhatOpeningShows();
}

// A provider that refuses a list of table types naming more than one
// folder's: the search asks it for each folder's own list, as opening the
// folders does.
class TypeListRefusingConnection : public ADODB::Connection
{
public:
    ADODB::RecordsetPtr OpenSchema(int schema, const std::vector<_variant_t>& restrictions,
                                   const _variant_t& schemaId) override
    {
        if (schema == ADODB::adSchemaTables && restrictions.size() > 3 &&
            ADODB::ValueToText(restrictions[3]).count(u',') > 2)
        {
            ++nRefused;
            throw _com_error(E_FAIL);
        }
        return ADODB::Connection::OpenSchema(schema, restrictions, schemaId);
    }

    int nRefused = 0;
};

TEST_F(SchemaFindTest, AProviderRefusingTheTypesOfAllFoldersStillHasEachFolderLoaded)
{
    auto connection = std::make_shared<TypeListRefusingConnection>();
    ASSERT_NO_THROW(connection->Open(fixture->ConnectionString()));
    WindowStateOf(*window).m_pConnection = connection;
    ExpectASearchLoadsWhatOpeningShows();
    EXPECT_EQ(connection->nRefused, 1);
}

TEST(SchemaFindTexts, PopulatedNameIsTheNodeTextBeforeItsDetails)
{
    const std::pair<const char*, const char*> cases[] = {
        {"proc;1", "proc"}, {"col (INTEGER, null)", "col"}, {"@param [in]", "param"},
        {"a;b (x)", "a"},   {"  plain  ", "plain"},
    };
    for (const auto& [text, name] : cases)
        EXPECT_EQ(CEditDatabaseObjFindDlg::NameFromNodeText(QString::fromUtf8(text)),
                  QString::fromUtf8(name))
            << text;
}

TEST(SchemaFindTexts, WholeWordNeedsADelimiterOrTheEndOnEitherSide)
{
    const struct
    {
        const char* text;
        int nAt;
        int nLength;
        bool bWhole;
    } cases[] = {
        {"ab", 0, 2, true},    {"xab ab", 1, 2, false},    {"xab ab", 4, 2, true},
        {"a_b", 0, 1, true},   {"a_b", 2, 1, true},        {"x$a.b", 2, 1, true},
        {"aXb", 0, 1, false},  {"semi;colon", 0, 4, true}, {"[brack]et", 1, 5, true},
        {"é表 x", 0, 2, true}, {"表x", 0, 1, false},       {"ab", 1, 2, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsWholeWordAt(QString::fromUtf8(c.text), c.nAt, c.nLength), c.bWhole) << c.text;
}

TEST(SchemaFindTexts, ElapsedTimeShowsWholeSecondsWithHoursWithinADay)
{
    EXPECT_EQ(CSearchProgressDlg::ElapsedText(999), QStringLiteral("Elapsed time: 00:00:00"));
    EXPECT_EQ(CSearchProgressDlg::ElapsedText(3723999), QStringLiteral("Elapsed time: 01:02:03"));
    EXPECT_EQ(CSearchProgressDlg::ElapsedText(86401000), QStringLiteral("Elapsed time: 00:00:01"));
}

// A Tables folder of 1,500 tables loads in several slices; Stop pressed
// while it loads ends the search and leaves the folder unloaded.
class SchemaFindLargeTest : public SchemaFindTest
{
protected:
    void SetUp() override
    {
        QStringList setup;
        for (int i = 0; i < 1500; ++i)
            setup.push_back(
                QStringLiteral("CREATE TABLE t%1 (c INTEGER)").arg(i, 4, 10, QChar('0')));
        Open(setup);
    }
};

TEST_F(SchemaFindLargeTest, StopDuringTheLoadOfALargeFolderEndsTheSearchAndTakesTheLoadBack)
{
    ASSERT_FALSE(view->GetItemState(Folder("Tables"), TVIS_EXPANDEDONCE));
    size_t nProgress = 0;
    view->m_onLoadProgress = [&](size_t, size_t)
    {
        if (++nProgress == 1)
            view->SearchProgress()->m_buttonStop->click();
    };
    EXPECT_EQ(Find({QStringLiteral("t1499")}), view->GetItemText(root));
    EXPECT_EQ(nProgress, 1u);
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(view->GetItemState(Folder("Tables"), TVIS_EXPANDEDONCE));
    EXPECT_TRUE(view->m_tables.empty());
    EXPECT_FALSE(view->IsLoading());

    // Unhindered, the same search loads the folder and finds the last table.
    view->m_onLoadProgress = nullptr;
    EXPECT_EQ(Find({QStringLiteral("t1499")}), QStringLiteral("t1499"));
    EXPECT_EQ(view->m_tables.size(), 1500u);
}
// Two tables whose names hold the text, as do three folders' names.
class SchemaFindRefreshTest : public SchemaFindTest
{
protected:
    void SetUp() override
    {
        Open({QStringLiteral("CREATE TABLE tab_x (c INTEGER)"),
              QStringLiteral("CREATE TABLE tab_y (c INTEGER)")});
    }
};

TEST_F(SchemaFindRefreshTest, ARefreshThatDeletesNodesDuringACycleStartsANewOne)
{
    const HTREEITEM tables = Folder("Tables");
    ASSERT_TRUE(OpenByKey(view, tables));
    view->SelectItem(FindChild(view, tables, QStringLiteral("tab_x")));
    // The cycle begins at tab_x, and wraps around to the Tables folder.
    EXPECT_EQ(Find({QStringLiteral("tab")}), QStringLiteral("tab_y"));
    EXPECT_EQ(FindNext(), QStringLiteral("System Tables"));
    EXPECT_EQ(FindNext(), QStringLiteral("Temporary Tables"));
    EXPECT_EQ(FindNext(), QStringLiteral("Tables"));
    ASSERT_EQ(view->GetSelectedItem(), tables);
    ASSERT_TRUE(messages.empty());

    // Refresh of the found folder from its menu, with no click or key that
    // would begin a new cycle: the node the cycle began at and its first hit
    // are deleted with the folder's old nodes.
    window->ActivateExplorerPane();
    const std::unique_ptr<QMenu> menu(view->GetContextMenu());
    ASSERT_NE(menu, nullptr);
    QAction* refresh = nullptr;
    for (QAction* action : menu->actions())
    {
        if (CCommandManager::GetCommandId(action) == ID_EXPLORER_REFRESH)
            refresh = action;
    }
    ASSERT_NE(refresh, nullptr);
    ASSERT_TRUE(refresh->isEnabled());
    refresh->trigger();
    testsupport::SettleEvents();
    ASSERT_EQ(view->GetSelectedItem(), tables);

    // A new cycle from the Tables folder: every hit once, then the end.
    EXPECT_EQ(FindNext(), QStringLiteral("tab_x"));
    EXPECT_EQ(FindNext(), QStringLiteral("tab_y"));
    EXPECT_EQ(FindNext(), QStringLiteral("System Tables"));
    EXPECT_EQ(FindNext(), QStringLiteral("Temporary Tables"));
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(FindNext(), QStringLiteral("Temporary Tables"));
    EXPECT_EQ(messages, std::vector<QString>{Finished(QStringLiteral("tab"))});
}
} // namespace

namespace
{
// Two schemas the folders are filtered to (the server's own objects, and
// those of other tests, stay out of the tree); names and parameters that hold
// "hit" in tables, a view, overloaded functions, a function's result column
// and a procedure's parameter, next to objects that hold none, one of them
// named as a table of the other schema that holds one, another as a table
// that holds one but in other case.
const QStringList kPgSetup = {
    QStringLiteral("DROP SCHEMA IF EXISTS find_sch CASCADE"),
    QStringLiteral("DROP SCHEMA IF EXISTS find_two CASCADE"),
    QStringLiteral("CREATE SCHEMA find_sch"),
    QStringLiteral("CREATE SCHEMA find_two"),
    QStringLiteral("CREATE TABLE find_sch.t_plain (a integer, b text)"),
    QStringLiteral("CREATE TABLE find_two.t_plain (hit_two integer)"),
    QStringLiteral("CREATE TABLE find_sch.t_hit (id integer PRIMARY KEY, hit_col text)"),
    QStringLiteral("CREATE TABLE find_sch.\"T_Hit\" (other integer)"),
    QStringLiteral("CREATE TABLE find_sch.t_ref (ref_hit integer REFERENCES find_sch.t_hit(id))"),
    QStringLiteral("CREATE TABLE find_sch.\"HIT_table\" (x integer)"),
    QStringLiteral("CREATE VIEW find_sch.v_hit AS SELECT hit_col AS \"Hit_View\" FROM "
                   "find_sch.t_hit"),
    QStringLiteral("CREATE FUNCTION find_sch.f_over(hit_arg integer) RETURNS integer LANGUAGE "
                   "sql AS $$ SELECT 1 $$"),
    QStringLiteral("CREATE FUNCTION find_sch.f_over(x text) RETURNS integer LANGUAGE sql AS $$ "
                   "SELECT 2 $$"),
    QStringLiteral("CREATE FUNCTION find_sch.f_rows(n integer) RETURNS TABLE(hit_out integer) "
                   "LANGUAGE sql AS $$ SELECT n $$"),
    QStringLiteral("CREATE FUNCTION find_sch.f_none() RETURNS integer LANGUAGE sql AS $$ SELECT "
                   "3 $$"),
    QStringLiteral("CREATE PROCEDURE find_two.p_inout(INOUT hitx integer) LANGUAGE sql AS $$ "
                   "SELECT 1 $$"),
};

constexpr int kFolderKinds[] = {kindTablesFolder,   kindViewsFolder,      kindSystemTablesFolder,
                                kindSynonymsFolder, kindTempTablesFolder, kindProceduresFolder};

class SchemaFindPgTest : public SchemaFindTest
{
protected:
    void SetUp() override
    {
        OV_REQUIRE_PG_CLUSTER();
        QueryWindowHost::SetUp();
        ASSERT_NO_FATAL_FAILURE(OpenPgExplorer(s_bSchemaMade ? QStringList() : kPgSetup));
        s_bSchemaMade = true;
        previous = ui::SetModalAnswerer([this](const ui::ModalRequest& request)
                                        { return Answer(request); });
        for (const int nKind : kFolderKinds)
            view->StoreObjectFilter(
                nKind, ObjectFilterString{},
                {filterEquals, false, false, QStringLiteral("find_sch;find_two")});
    }

    void TearDown() override
    {
        // The filters live on in the program's state, where other tests
        // would meet them.
        if (view)
        {
            for (const int nKind : kFolderKinds)
                view->StoreObjectFilter(nKind, ObjectFilterString{}, ObjectFilterString{});
        }
        SchemaFindTest::TearDown();
    }

    // The hits of one cycle from the root, as "parent/node", and the
    // objects loaded meanwhile, on a tree loaded afresh.
    void Cycle(const FindOptions& find, bool bInBulk, std::vector<QString>& hits,
               std::set<QString>& loaded)
    {
        view->ResetTree();
        root = view->GetRootItem();
        view->m_bFindNamesInBulk = bInBulk;
        view->SelectItem(root);
        messages.clear();
        Find(find);
        for (int i = 0; i < 100 && messages.empty(); ++i)
        {
            const HTREEITEM hHit = view->GetSelectedItem();
            hits.push_back(view->GetItemText(view->GetParentItem(hHit)) + QLatin1Char('/') +
                           view->GetItemText(hHit));
            FindNext();
        }
        EXPECT_EQ(messages, std::vector<QString>{Finished(find.text)});
        for (HTREEITEM hFolder = view->GetChildItem(root); hFolder;
             hFolder = view->GetNextSiblingItem(hFolder))
        {
            for (const QString& text : LoadedObjects(hFolder))
                loaded.insert(text);
        }
    }

    static bool s_bSchemaMade;
};

bool SchemaFindPgTest::s_bSchemaMade = false;

TEST_F(SchemaFindPgTest, NamesReadInBulkFindWhatLoadingEveryObjectFinds)
{
    const FindOptions finds[] = {
        {QStringLiteral("hit"), true},
        {QStringLiteral("HIT"), true, false, true},
        {QStringLiteral("hit"), true, true},
        {QStringLiteral("Hit_View"), true, true, true},
    };
    for (const FindOptions& find : finds)
    {
        SCOPED_TRACE(find.text.toStdString() + (find.bWholeWord ? " word" : "") +
                     (find.bMatchCase ? " case" : ""));
        std::vector<QString> bulkHits;
        std::set<QString> bulkLoaded;
        ASSERT_NO_FATAL_FAILURE(Cycle(find, true, bulkHits, bulkLoaded));
        std::vector<QString> eachHits;
        std::set<QString> eachLoaded;
        ASSERT_NO_FATAL_FAILURE(Cycle(find, false, eachHits, eachLoaded));
        EXPECT_FALSE(bulkHits.empty());
        EXPECT_EQ(bulkHits, eachHits);
        // Loaded one by one, every object of the two schemas is loaded; in
        // bulk, the ones whose names cannot match stay unloaded.
        EXPECT_TRUE(eachLoaded.count(QStringLiteral("t_plain (find_sch)")));
        EXPECT_TRUE(eachLoaded.count(QStringLiteral("f_none (find_sch)")));
        EXPECT_FALSE(bulkLoaded.count(QStringLiteral("t_plain (find_sch)")));
        EXPECT_FALSE(bulkLoaded.count(QStringLiteral("f_none (find_sch)")));
        for (const QString& object : bulkLoaded)
            EXPECT_TRUE(eachLoaded.count(object)) << object.toStdString();
    }
}

// The hits of a whole cycle as PostgreSQL's own client lists the objects:
// Ctrl+F in the tree from the root, then F3 until the search says it has
// finished; each hit as "folder/object" or "folder/object/column". The
// folders are filtered to the two test schemas and information_schema,
// whose tables and views are system tables; the server's own functions of
// information_schema are in the procedures folder. Columns are taken for
// tables and views only, so the texts match no parameter.
class SchemaFindCatalogPgTest : public SchemaFindPgTest
{
protected:
    void SetUp() override
    {
        SchemaFindPgTest::SetUp();
        if (!view)
            return;
        for (const int nKind : kFolderKinds)
            view->StoreObjectFilter(nKind, ObjectFilterString{},
                                    {filterEquals, false, false,
                                     QStringLiteral("find_sch;find_two;information_schema")});
    }

    // The hits of one cycle through the keys, on a tree loaded afresh.
    std::vector<std::string> CycleByKeys(const FindOptions& find)
    {
        view->ResetTree();
        root = view->GetRootItem();
        view->ClearSelection();
        view->SelectItem(root);
        messages.clear();
        options = find;
        window->ActivateExplorerPane();
        std::vector<std::string> hits;
        SendKey(view, Qt::Key_F, Qt::ControlModifier);
        testsupport::SettleEvents();
        for (int i = 0; i < 2000 && messages.empty(); ++i)
        {
            QString path;
            for (HTREEITEM h = view->GetSelectedItem(); h && h != root; h = view->GetParentItem(h))
                path = view->GetItemText(h) + (path.isEmpty() ? QString() : u'/' + path);
            hits.push_back(path.toStdString());
            SendKey(view, Qt::Key_F3);
            testsupport::SettleEvents();
        }
        EXPECT_EQ(messages, std::vector<QString>{Finished(find.text)});
        return hits;
    }

    // The same hits from what psql reads from the catalog, in the tree's
    // order: the folders as the tree shows them, the objects of a folder by
    // their text ignoring case, the columns of an object in their order.
    std::vector<std::string> ExpectedHits(const FindOptions& find)
    {
        const auto holds = [&](const QString& text)
        {
            return find.bMatchCase ? text.contains(find.text)
                                   : text.contains(find.text, Qt::CaseInsensitive);
        };
        // By folder kind: object text, columns (tables and views only).
        std::map<int, std::vector<std::pair<QString, QStringList>>> objects;
        for (const testsupport::CsvRow& row : testsupport::PsqlCsv(
                 QStringLiteral(
                     "SELECT CASE WHEN n.nspname = 'information_schema' THEN %1 WHEN c.relkind = "
                     "'v' THEN %2 ELSE %3 END, c.relname || ' (' || "
                     "n.nspname || ')', (SELECT string_agg(a.attname, '/' ORDER BY a.attnum) FROM "
                     "pg_attribute a WHERE a.attrelid = c.oid AND a.attnum > 0 AND NOT "
                     "a.attisdropped) FROM pg_class c JOIN pg_namespace n ON n.oid = "
                     "c.relnamespace WHERE n.nspname IN ('find_sch', 'find_two', "
                     "'information_schema') AND c.relkind IN ('r', 'p', 'v') UNION ALL SELECT "
                     "%4, p.proname || ' (' || n.nspname || ')', '' "
                     "FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace WHERE n.nspname "
                     "IN ('find_sch', 'find_two', 'information_schema')")
                     .arg(kindSystemTablesFolder)
                     .arg(kindViewsFolder)
                     .arg(kindTablesFolder)
                     .arg(kindProceduresFolder)))
        {
            if (row.size() != 3 || !row[0] || !row[1] || *row[1] == QLatin1String("?column?"))
                continue; // the header
            objects[row[0]->toInt()].emplace_back(
                *row[1], row[2] ? row[2]->split(u'/', Qt::SkipEmptyParts) : QStringList());
        }
        view->ResetTree(); // the folders' texts as the search meets them
        root = view->GetRootItem();
        std::vector<std::string> hits;
        for (HTREEITEM hFolder = view->GetChildItem(root); hFolder;
             hFolder = view->GetNextSiblingItem(hFolder))
        {
            const QString folder = view->GetItemText(hFolder);
            if (holds(folder))
                hits.push_back(folder.toStdString());
            auto& list = objects[view->GetItemKind(hFolder)];
            std::stable_sort(list.begin(), list.end(),
                             [](const auto& a, const auto& b)
                             { return a.first.compare(b.first, Qt::CaseInsensitive) < 0; });
            for (const auto& [object, columns] : list)
            {
                if (holds(object))
                    hits.push_back((folder + u'/' + object).toStdString());
                for (const QString& column : columns)
                {
                    if (find.bColumns && holds(column))
                        hits.push_back((folder + u'/' + object + u'/' + column).toStdString());
                }
            }
        }
        return hits;
    }
};

TEST_F(SchemaFindCatalogPgTest, CtrlFAndF3VisitWhatPsqlListsInTheTreesOrder)
{
    const FindOptions finds[] = {
        {QStringLiteral("hit")},
        {QStringLiteral("sql_")},
        {QStringLiteral("hit_c"), true},
        {QStringLiteral("grantee"), true},
        {QStringLiteral("Hit"), true, false, true},
    };
    for (const FindOptions& find : finds)
    {
        SCOPED_TRACE(find.text.toStdString() + (find.bColumns ? " columns" : "") +
                     (find.bMatchCase ? " case" : ""));
        const std::vector<std::string> expected = ExpectedHits(find);
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(CycleByKeys(find), expected);
    }
}

TEST_F(SchemaFindCatalogPgTest, ASearchLoadsEachFolderWithTheNodesOpeningItShows)
{
    ExpectASearchLoadsWhatOpeningShows();
}

// Esc in the progress window stops a search while the names of columns
// are read, as its Stop does: no object is loaded and no message shows; the
// same search unhindered then finds the first hit psql lists.
TEST_F(SchemaFindCatalogPgTest, EscInTheProgressWindowStopsTheSearch)
{
    const FindOptions find{QStringLiteral("grantee"), true};
    const std::vector<std::string> expected = ExpectedHits(find);
    ASSERT_FALSE(expected.empty());
    int nReads = 0;
    view->m_onFindNamesReading = [&]
    {
        if (++nReads == 1)
            SendKey(view->SearchProgress(), Qt::Key_Escape);
    };
    options = find;
    window->ActivateExplorerPane();
    SendKey(view, Qt::Key_F, Qt::ControlModifier);
    testsupport::SettleEvents();
    EXPECT_EQ(nReads, 1);
    EXPECT_EQ(view->GetSelectedItem(), root);
    EXPECT_TRUE(messages.empty());
    for (HTREEITEM hFolder = view->GetChildItem(root); hFolder;
         hFolder = view->GetNextSiblingItem(hFolder))
        EXPECT_TRUE(LoadedObjects(hFolder).empty()) << view->GetItemText(hFolder).toStdString();
    EXPECT_EQ(view->SearchProgress(), nullptr);
    EXPECT_TRUE(frame->isEnabled());

    view->m_onFindNamesReading = nullptr;
    EXPECT_EQ(CycleByKeys(find), expected);
}

TEST_F(SchemaFindPgTest, ColumnsOffNeverMatchesAParameterOfAnOpenedFunction)
{
    HTREEITEM hProcedures = HTREEITEM();
    for (HTREEITEM h = view->GetChildItem(root); h; h = view->GetNextSiblingItem(h))
    {
        if (view->GetItemKind(h) == kindProceduresFolder)
            hProcedures = h;
    }
    ASSERT_TRUE(hProcedures);
    ASSERT_TRUE(OpenByKey(view, hProcedures));
    for (HTREEITEM h = view->GetChildItem(hProcedures); h; h = view->GetNextSiblingItem(h))
        ASSERT_TRUE(OpenByKey(view, h)) << view->GetItemText(h).toStdString();
    for (const char* parameter : {"hit_arg", "hit_out", "hitx"})
    {
        SCOPED_TRACE(parameter);
        const QString text = QString::fromLatin1(parameter);
        view->ClearSelection();
        view->SelectItem(root);
        messages.clear();
        EXPECT_EQ(Find({text}), view->GetItemText(root));
        EXPECT_EQ(messages, std::vector<QString>{Finished(text)});

        view->ClearSelection();
        view->SelectItem(root);
        messages.clear();
        EXPECT_TRUE(Find({text, true}).startsWith(text));
        EXPECT_EQ(view->GetItemKind(view->GetSelectedItem()), kindProcedureColumn);
        EXPECT_TRUE(messages.empty());
    }
}
} // namespace

namespace
{
// A MariaDB database of tables and views, the window's current one.
class SchemaFindMariaDbTest : public SchemaFindTest
{
protected:
    void SetUp() override
    {
        OV_REQUIRE_MARIADB_SERVER();
        QueryWindowHost::SetUp();
        QString error;
        ASSERT_TRUE(RunStatements(
            testsupport::MariaDbServer::Shared().ConnectionString(),
            {QStringLiteral("DROP DATABASE IF EXISTS ovfind"),
             QStringLiteral("CREATE DATABASE ovfind"),
             QStringLiteral("CREATE TABLE ovfind.t_one (id integer, hit_col text)"),
             QStringLiteral("CREATE TABLE ovfind.T_two (other integer)"),
             QStringLiteral("CREATE VIEW ovfind.v_hit AS SELECT id FROM ovfind.t_one")},
            error))
            << error.toStdString();
        window = OpenWindowConnectingTo(
            testsupport::MariaDbServer::Shared().AdoConnectionString(QStringLiteral("ovfind")));
        ASSERT_NE(window, nullptr);
        ASSERT_NO_FATAL_FAILURE(TakeExplorer());
        previous = ui::SetModalAnswerer([this](const ui::ModalRequest& request)
                                        { return Answer(request); });
    }
};

TEST_F(SchemaFindMariaDbTest, ASearchLoadsEachFolderWithTheNodesOpeningItShows)
{
    ExpectASearchLoadsWhatOpeningShows();
}
} // namespace
