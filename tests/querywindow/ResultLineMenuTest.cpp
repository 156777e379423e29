// The "Result" menu of the output text as the user opens it, with a right
// click on a line: which of Go to Error Batch/Tag and the Open commands the
// line offers, and what each does: a Find in Files result line opens its
// file at its line in this window, in a new window with this window's
// connection, with a connection the user changes first, or disconnected,
// or shows its folder through the desktop's file manager. The window is
// connected to a SQLite database of the test's own.
#include "dialogs/FindInFilesDlg.h"
#include "editor/OrvaneDoc.h"
#include "platform/ado/OdbcPromptDialogs.h"
#include "platform/ui/MessageBox.h"
#include "results/ResultView.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/MenuText.h"
#include "tests/support/QueryWindowHost.h"

#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdlib>
#include <optional>

namespace
{
using testsupport::SettleEvents;

// Each list is a path through the menu, outermost caption first, as RightClick hands it to
// FindItem. Go to Error Batch/Tag sits at the top level; the other four are entries of the Open
// submenu.
const QStringList kGoTo{QStringLiteral("Go to Error Batch/Tag")};
const QStringList kCurrent{QStringLiteral("Open"), QStringLiteral("File with Current Connection")};
const QStringList kChanged{QStringLiteral("Open"),
                           QStringLiteral("File with Changed Connection...")};
const QStringList kDisconnected{QStringLiteral("Open"), QStringLiteral("File Disconnected")};
const QStringList kLocation{QStringLiteral("Open"), QStringLiteral("File Location")};

// The driver and the file are named in the string itself, so no data source has to be set up. The
// quotes keep the inner semicolon part of Extended Properties. As the database path stands in the
// string verbatim, a test can tell connections apart by looking for it.
QString DsnLessString(const QString& database)
{
    return QStringLiteral("Provider=MSDASQL;Extended Properties=\"DRIVER={SQLite3};Database=%1\"")
        .arg(database);
}

// Makes the missing folders first. A failed ASSERT returns from this function only: the test is
// marked failed, but the caller goes on.
void Write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

using testsupport::ScopedEnv;

// Every test gets a fresh folder, database and connected window from SetUp, then fills the output
// with Search, finds a line by OutputPosOf and clicks it with RightClick.
class ResultLineMenuTest : public testsupport::QueryWindowHost
{
protected:
    void SetUp() override
    {
        // An ASSERT that fails inside the base SetUp leaves only that function; the wrapper stops
        // this one too, before it uses a frame that may not be there.
        ASSERT_NO_FATAL_FAILURE(QueryWindowHost::SetUp());
        frame->m_bDisplayInfoMessages = 0;
        ASSERT_TRUE(dir.isValid());
        root = dir.path();
        database = root + "/db/first.sqlite3";
        // SQLite creates a missing database file on connecting, but not the folder it goes in.
        QDir().mkpath(root + "/db");
        Write(root + "/src/my dir/a b.sql", "SELECT 1;\n-- orders first\nSELECT 2 FROM orders;\n");
        Write(root + "/src/gone.sql", "orders\n");
        Write(root + "/src/c.sql", "ordersarchive\nINSERT INTO orders VALUES (1);\n");
        window = OpenWindowConnectingTo(DsnLessString(database));
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(WindowStateOf(*window).m_nConnectionState, 1);
        view = WindowStateOf(*window).m_pResultView;
        ASSERT_NE(view, nullptr);
    }

    // Runs the search through its real dialog. OnFindInFiles asks for the options, which the
    // answerer fills in before accepting, and the results arrive later, while events are
    // processed.
    void Search()
    {
        testsupport::ModalAnswererScope answers(
            [&](const ui::ModalRequest& request)
            {
                if (auto* dialog = dynamic_cast<CFindInFilesDlg*>(request.dialog))
                {
                    dialog->FindWhatCombo()->setEditText(QStringLiteral("orders"));
                    dialog->FilesOfTypeCombo()->setEditText(QStringLiteral("*.sql"));
                    // Only the source folder is searched, with its subfolders, so the database
                    // folder beside it stays out of the results.
                    dialog->LookInCombo()->setEditText(root + "/src");
                    dialog->SubfoldersCheck()->setChecked(true);
                    dialog->MatchCaseCheck()->setChecked(false);
                    dialog->WholeWordCheck()->setChecked(true);
                    dialog->FileNamesOnlyCheck()->setChecked(false);
                }
                return IDOK;
            });
        window->OnFindInFiles();
        // The search goes on after OnFindInFiles returns and needs the event loop to advance.
        // Reading the output before the mode flag drops could miss result lines.
        while (WindowStateOf(*window).m_bFindInFilesMode)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        SettleEvents();
    }

    // Gives the first occurrence, or -1 when the marker is absent, so callers assert that the
    // result is not negative before they click. The index serves directly as a character position
    // in the edit.
    long OutputPosOf(const QString& marker) const
    {
        return static_cast<long>(view->GetRichEditCtrl().GetWindowText().indexOf(marker));
    }

    // Right-clicks the character at nPos of the output, as the user does,
    // and reads the item at path of the menu that opens; the menu is then
    // closed and, when choose is set and the item is enabled, the item
    // chosen. Whether the item was enabled; nullopt when no menu or no
    // such item came up.
    std::optional<bool> RightClick(long nPos, const QStringList& path, bool choose = false)
    {
        CRichEditCtrl edit = view->GetRichEditCtrl();
        // The small offset moves the point from the corner of the character into it, so that the
        // click hits this character and not its neighbour.
        const QPoint point = edit.PosFromChar(nPos) + QPoint(2, 3);
        const QPoint global = view->viewport()->mapToGlobal(point);
        view->setFocus();
        // Events sent straight to the viewport bypass the window system, so Qt derives no context
        // menu from the press and release. All three events of a real right click are therefore
        // sent by hand, in their usual order.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(point), QPointF(global),
                          Qt::RightButton, Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(point), QPointF(global),
                            Qt::RightButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &release);
        std::optional<bool> enabled;
        QAction* item = nullptr;
        bool bMenuSeen = false;
        // Queued before the context menu event is sent, because an open menu holds sendEvent in
        // its own event loop. The timer fires inside that loop, reads the item and closes the
        // menu; otherwise the call would not return.
        QTimer::singleShot(0,
                           [&]
                           {
                               auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                               if (!menu)
                                   return;
                               bMenuSeen = true;
                               // The state is read while the menu is still up, as the user would
                               // see it. A missing item leaves the optional empty, which differs
                               // from an item that is there but greyed out.
                               item = testsupport::FindItem(menu, path);
                               if (item)
                                   enabled = item->isEnabled();
                               menu->close();
                           });
        QContextMenuEvent event(QContextMenuEvent::Mouse, point, global);
        QApplication::sendEvent(view->viewport(), &event);
        EXPECT_TRUE(bMenuSeen) << "no menu came up";
        // Triggered only after the menu's loop has ended, so a prompt opened by the command does
        // not run inside it. A disabled item is left alone, and the caller sees that from the
        // returned false.
        if (choose && item && enabled.value_or(false))
            item->trigger();
        SettleEvents();
        return enabled;
    }

    // The one window made since before, or null.
    CChildFrame* NewWindow(const std::list<CChildFrame*>& before) const
    {
        // Compares by pointer with the list saved earlier. With A before and A, B now, the result
        // is B; with A, B, C now it is null, just as when nothing was added.
        CChildFrame* made = nullptr;
        for (CChildFrame* other : frame->m_queryWindows)
            if (std::find(before.begin(), before.end(), other) == before.end())
            {
                if (made)
                    return nullptr;
                made = other;
            }
        return made;
    }

    // Empty while the window's document has no file, which the tests use to show that a command
    // left this window alone.
    static QString DocumentPath(CChildFrame* other)
    {
        return WindowStateOf(*other).m_pQryView->GetDocument()->GetPathName();
    }
    // Qt separates the lines of a selection with a paragraph separator, not a newline, so the
    // tests compare selections that lie within one line.
    static QString EditorSelection(CChildFrame* other)
    {
        return WindowStateOf(*other).m_pQryView->textCursor().selectedText();
    }
    static int EditorLine(CChildFrame* other)
    {
        return WindowStateOf(*other).m_pQryView->textCursor().blockNumber() + 1;
    }

    // Removes the folder and everything in it when the fixture is destroyed, so root and database
    // are valid for one test only.
    QTemporaryDir dir;
    QString root;
    QString database;
    CChildFrame* window = nullptr;
    CResultView* view = nullptr;
};

// Clicks lines of each kind and compares the state of all five commands, first on search output,
// then on the output of queries.
TEST_F(ResultLineMenuTest, ItemsAreOfferedByTheKindOfLineClicked)
{
    Search();
    // Deleted after the search, so its result line is still in the output while the file is gone.
    // The commands must therefore look at the disk, not just at the form of the line.
    ASSERT_TRUE(QFile::remove(root + "/src/gone.sql"));
    const QString resultLine = root + "/src/c.sql (2): ";
    ASSERT_GE(OutputPosOf(resultLine), 0);
    struct Case
    {
        const char* name;
        QString marker; // the line clicked holds it
        bool bOffered;  // Go to Error Batch/Tag and the four Open commands
    };
    const Case findCases[] = {
        {"a result line of an existing file", resultLine, true},
        {"a result line whose path holds blanks", root + "/src/my dir/a b.sql (3): ", true},
        {"a result line of a file deleted since", root + "/src/gone.sql (1): ", false},
        {"a line of the header", QStringLiteral("Find what:"), false},
        {"the footer", QStringLiteral("Total occurrences found"), false},
    };
    for (const Case& c : findCases)
    {
        const long nAt = OutputPosOf(c.marker);
        ASSERT_GE(nAt, 0) << c.name;
        // A missing menu or item gives nullopt, which equals neither true nor false. An expected
        // false thus demands an item that is shown but disabled. The click lands one character
        // into the marker, clear of the line's edge.
        for (const QStringList& path : {kGoTo, kCurrent, kChanged, kDisconnected, kLocation})
            EXPECT_EQ(RightClick(nAt + 1, path), std::optional<bool>(c.bOffered))
                << c.name << ": " << path.join(" > ").toStdString();
    }

    // A query's text: the Open commands never, Go to Error Batch/Tag while
    // the window has error batches.
    ASSERT_TRUE(Run(window, QStringLiteral("CREATE TABLE t1 (a int)")));
    // The click below goes to position 1, which needs some text to land on. This query succeeds,
    // so there is no error batch to go to.
    ASSERT_FALSE(view->GetRichEditCtrl().GetWindowText().isEmpty());
    EXPECT_EQ(RightClick(1, kGoTo), std::optional<bool>(false))
        << view->GetRichEditCtrl().GetWindowText().toStdString();
    ASSERT_TRUE(Run(window, QStringLiteral("SELECT x FROM nowhere")));
    // The missing table's name is expected in the error message, which gives a spot to click
    // whatever the driver's wording around it.
    const long nError = OutputPosOf(QStringLiteral("nowhere"));
    ASSERT_GE(nError, 0) << testsupport::WindowMessages(window).toStdString();
    EXPECT_EQ(RightClick(nError + 1, kGoTo), std::optional<bool>(true));
    for (const QStringList& path : {kCurrent, kChanged, kDisconnected, kLocation})
        EXPECT_EQ(RightClick(nError + 1, path), std::optional<bool>(false))
            << path.join(" > ").toStdString();
}

// The same command has two targets: the file, when a search result is clicked, and the failed
// batch in the editor, when a query's text is.
TEST_F(ResultLineMenuTest, GoToErrorBatchOpensTheResultLinesFileHereOrSelectsTheFailedBatch)
{
    Search();
    const long nAt = OutputPosOf(root + "/src/c.sql (2): ");
    ASSERT_GE(nAt, 0);
    ASSERT_EQ(RightClick(nAt + 1, kGoTo, true), std::optional<bool>(true));
    EXPECT_EQ(DocumentPath(window), root + "/src/c.sql");
    EXPECT_EQ(EditorSelection(window), "orders");
    EXPECT_EQ(EditorLine(window), 2);
    // The command also selects the whole result line in the output, not just its path.
    EXPECT_EQ(view->GetRichEditCtrl().GetSelText(),
              root + "/src/c.sql (2): INSERT INTO orders VALUES (1);");
    EXPECT_EQ(frame->m_queryWindows.size(), 1u) << "the file opens in this window";

    // In a query's text it leads to the batch that failed.
    ASSERT_TRUE(
        Run(window, QStringLiteral("CREATE TABLE t2 (a int)\nGO\nSELECT x\nFROM nowhere\nGO")));
    // The caret goes to the start with nothing selected, so the selection checked below can only
    // come from the command. textCursor returns a copy, hence the setTextCursor call.
    QTextCursor top = WindowStateOf(*window).m_pQryView->textCursor();
    top.setPosition(0);
    WindowStateOf(*window).m_pQryView->setTextCursor(top);
    const long nError = OutputPosOf(QStringLiteral("nowhere"));
    ASSERT_GE(nError, 0) << testsupport::WindowMessages(window).toStdString();
    ASSERT_EQ(RightClick(nError + 1, kGoTo, true), std::optional<bool>(true));
    // The failed batch is the second one, after the first GO, and spans two lines; only its first
    // line is expected to be selected.
    EXPECT_EQ(EditorSelection(window), "SELECT x");
}

// Runs the three Open commands that make a window through the same steps; what differs between
// them is in the table.
TEST_F(ResultLineMenuTest, OpenCommandsShowTheFileAtItsLineInANewWindowOfTheirKind)
{
    Search();
    const QString second = root + "/db/second.sqlite3";
    struct Case
    {
        const char* name;
        QStringList item;
        QString line; // the result line clicked
        int nLine;    // its line number
        int nState;   // the new window's connection state (1: open)
        bool bDisconnected;
        QString database; // the new window's connection names it; empty: no connection
        int nPrompts;     // the connection prompts the user answered
    };
    const Case cases[] = {
        {"with the current connection", kCurrent, root + "/src/c.sql (2): ", 2, 1, false, database,
         0},
        {"with a changed connection", kChanged, root + "/src/c.sql (2): ", 2, 1, false, second, 1},
        {"disconnected", kDisconnected, root + "/src/my dir/a b.sql (3): ", 3, 0, true, QString(),
         0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The window made by the previous case stays open, so the original one is activated again
        // before its output is clicked.
        window->MDIActivate();
        SettleEvents();
        CRichEditCtrl edit = view->GetRichEditCtrl();
        const long nAt = OutputPosOf(c.line);
        ASSERT_GE(nAt, 0);
        // A copy, not a reference: the frame's list grows when the command runs, and NewWindow
        // would then find nothing new.
        const auto before = frame->m_queryWindows;
        int nPrompts = 0;
        testsupport::ModalAnswererScope answers(
            [&](const ui::ModalRequest& request)
            {
                // Only a connection prompt with a Database field is answered. Any other box fails
                // the test and is cancelled, so that it cannot hang the run.
                auto* dialog = qobject_cast<ADODB::OdbcDriverConnectDialog*>(request.dialog);
                if (!dialog || !dialog->FieldEdit(QStringLiteral("Database")))
                {
                    ADD_FAILURE() << "unexpected " << request.kind.toStdString() << ": "
                                  << request.text.toStdString();
                    return IDCANCEL;
                }
                ++nPrompts;
                dialog->FieldEdit(QStringLiteral("Database"))->setText(second);
                return IDOK;
            });
        // A first click without choosing lets the right click itself have its effect on the
        // selection, which is then recorded. After the second click, which does choose, a
        // difference can be put down to the command.
        ASSERT_EQ(RightClick(nAt + 1, c.item), std::optional<bool>(true));
        long nSelStart = 0;
        long nSelEnd = 0;
        edit.GetSel(nSelStart, nSelEnd);
        const QString selected = edit.GetSelText();
        ASSERT_EQ(RightClick(nAt + 1, c.item, true), std::optional<bool>(true));
        answers.Restore();

        CChildFrame* made = NewWindow(before);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(nPrompts, c.nPrompts);
        // Keeps what stands before the first blank followed by a bracket: "/src/my dir/a b.sql
        // (3): " gives "/src/my dir/a b.sql", its other blanks untouched.
        const QString path = c.line.section(QStringLiteral(" ("), 0, 0);
        EXPECT_EQ(DocumentPath(made), path);
        EXPECT_EQ(EditorSelection(made), "orders");
        EXPECT_EQ(EditorLine(made), c.nLine);
        EXPECT_EQ(WindowStateOf(*made).m_nConnectionState, c.nState);
        EXPECT_EQ(WindowStateOf(*made).m_bDisconnected != 0, c.bDisconnected);
        if (c.database.isEmpty())
            EXPECT_TRUE(WindowStateOf(*made).m_strConnectionString.isEmpty());
        else
            EXPECT_TRUE(WindowStateOf(*made).m_strConnectionString.contains(c.database))
                << WindowStateOf(*made).m_strConnectionString.toStdString();
        // The window the command came from keeps its connection, document
        // and text selection.
        EXPECT_TRUE(WindowStateOf(*window).m_strConnectionString.contains(database));
        EXPECT_TRUE(DocumentPath(window).isEmpty());
        edit.GetSel(nSelStart, nSelEnd);
        EXPECT_EQ(edit.GetSelText(), selected);
        // The new window's own text is left alone.
        EXPECT_TRUE(WindowStateOf(*made).m_pResultView->GetRichEditCtrl().GetSelText().isEmpty());
        EXPECT_EQ(WindowStateOf(*made).m_pResultView->m_bFindInFilesResults, 0)
            << "the new window's own text holds no search results";
    }
}

// The item is enabled and chosen, so RightClick still returns true; the cancelling shows only in
// the unchanged window count and document.
TEST_F(ResultLineMenuTest, ChangedConnectionCancelledInThePromptOpensNoWindow)
{
    Search();
    const long nAt = OutputPosOf(root + "/src/c.sql (2): ");
    ASSERT_GE(nAt, 0);
    const std::size_t nWindows = frame->m_queryWindows.size();
    testsupport::ScopedModalScript cancel({IDCANCEL});
    ASSERT_EQ(RightClick(nAt + 1, kChanged, true), std::optional<bool>(true));
    ASSERT_EQ(cancel.Requests().size(), 1u);
    EXPECT_EQ(cancel.Requests()[0].kind, "OdbcDriverConnect");
    EXPECT_EQ(frame->m_queryWindows.size(), nWindows);
    EXPECT_TRUE(DocumentPath(window).isEmpty());
}

TEST_F(ResultLineMenuTest, FileLocationOpensTheFoldersFileManagerOrSaysWhyNot)
{
    // A desktop of the test's own whose file manager records what it was
    // asked to open.
    const QString desktop = testsupport::MakeTempFolder(QStringLiteral("desktop"));
    for (const char* sub : {"data/applications", "config", "sysdata", "sysconfig", "bin"})
        QDir().mkpath(desktop + "/" + sub);
    // XDG_DATA_DIRS is replaced below, which hides the system's MIME database. The link brings it
    // back, so that a folder can still be recognised as inode/directory.
    QFile::link(QStringLiteral("/usr/share/mime"), desktop + "/sysdata/mime");
    const QString out = desktop + "/files.out";
    const QString recorder = desktop + "/bin/files";
    // Writes each argument on its own line, so a path split at its blank would show as two. The
    // output is written under another name and then renamed, so the wait below never finds a
    // half-written file.
    Write(recorder, ("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + out + ".part'\n/bin/mv '" + out +
                     ".part' '" + out + "'\n")
                        .toUtf8());
    // Without the execute permission the script could not be started from the desktop entry.
    QFile::setPermissions(recorder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    Write(desktop + "/data/applications/files.desktop",
          ("[Desktop Entry]\nType=Application\nName=Files\nExec=" + recorder +
           " %u\nMimeType=inode/directory;\n")
              .toUtf8());
    // Set before the command runs, and held in named objects because a temporary would end with
    // its own statement.
    const ScopedEnv dataHome("XDG_DATA_HOME", desktop + "/data");
    const ScopedEnv configHome("XDG_CONFIG_HOME", desktop + "/config");
    const ScopedEnv dataDirs("XDG_DATA_DIRS", desktop + "/sysdata");
    const ScopedEnv configDirs("XDG_CONFIG_DIRS", desktop + "/sysconfig");

    Search();
    const long nAt = OutputPosOf(root + "/src/my dir/a b.sql (3): ");
    ASSERT_GE(nAt, 0);
    {
        // The script holds no answers, as a successful start shows no box. The block ends it
        // before the second script is set up.
        testsupport::ScopedModalScript noBox({});
        ASSERT_EQ(RightClick(nAt + 1, kLocation, true), std::optional<bool>(true));
    }
    // The file manager is a separate process that may finish after the command returns, so its
    // file is awaited for up to ten seconds.
    QDeadlineTimer deadline(10000);
    while (!QFile::exists(out) && !deadline.hasExpired())
        QThread::msleep(20);
    QFile recorded(out);
    ASSERT_TRUE(recorded.open(QIODevice::ReadOnly)) << "the file manager was not started";
    const QString arguments = QString::fromUtf8(recorded.readAll());
    // One line with the plain folder path: not the file's path, and not a file URL.
    EXPECT_EQ(arguments, root + "/src/my dir\n");

    // A folder gone since the menu opened: the failure in a box with the
    // error icon.
    const long nOther = OutputPosOf(root + "/src/c.sql (2): ");
    ASSERT_GE(nOther, 0);
    // This click is made while the folder exists, so the item is enabled. The folder is removed
    // next and the action triggered directly, since another right click would find the file gone
    // and disable the item.
    ASSERT_EQ(RightClick(nOther + 1, kLocation), std::optional<bool>(true));
    ASSERT_TRUE(QDir(root + "/src").removeRecursively());
    testsupport::ScopedModalScript box({IDOK});
    ASSERT_TRUE(frame->Commands().GetAction(ID_OPEN_FILE_LOCATION));
    frame->Commands().GetAction(ID_OPEN_FILE_LOCATION)->trigger();
    ASSERT_EQ(box.Requests().size(), 1u);
    EXPECT_EQ(box.Requests()[0].text, "The system cannot find the path specified.");
    // The type also carries the box's buttons, so only the icon bits are compared.
    EXPECT_EQ(box.Requests()[0].type & MB_ICONMASK, unsigned(MB_ICONERROR));
}
} // namespace
