// Find in Files as the user runs it in a query window: the command from the
// menu or Ctrl+Shift+F, its dialog and what the dialog refuses, the output
// written while the worker searches, the counters, the status texts and
// Stop by Esc while a search goes on.
#include "common/ErrorText.h"
#include "dialogs/FindInFilesDlg.h"
#include "platform/registry/Profile.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryStore.h"
#include "platform/registry/detail/FileIO.h"
#include "results/ResultView.h"
#include "tests/support/QueryWindowHost.h"
#include "tests/support/SpawnedProcess.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QToolButton>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <new>
#include <random>
#include <thread>
#include <vector>

// Drives a search through a real query window and compares what the user would see and what the
// settings keep. The fixture builds a small folder tree and opens a window without a connection. A
// test installs a scripted answerer for modal requests, often also a replacement file reader, and
// then triggers the command. The answerer must stand first, because the dialog is answered inside
// that call. The test then turns the event loop while a worker searches. Where the reader holds
// the worker back, the test and the reader share atomics, and the worker must be released before
// the test waits for the end.
bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                  const QString& text, bool autorep, ushort count);

namespace
{
using testsupport::SettleEvents;

// The fatal assertion needs a void function, and it returns from this helper alone: the caller
// runs on after a failed open. The file is flushed and closed by its destructor.
void WriteBytes(const QString& path, const QByteArray& bytes)
{
    // QFile does not create folders, so the missing parents are made here; that is how
    // "/sub/b.sql" and "/many/f00.sql" need no step of their own. A failure here shows up as a
    // failed open.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// What the scripted user types into the dialog.
struct DialogInput
{
    // The order of the fields matters, since the tests fill them by position: {"my_table",
    // "*.sql", root, false, true, false} means any case, whole words, full result lines. Flags
    // left out are false.
    QString findWhat;
    QString filesOfType;
    QString lookIn;
    bool bMatchCase = false;
    bool bWholeWord = false;
    bool bNamesOnly = false;
};

// Sets each option, on or off, so nothing the dialog proposed from stored settings stays in these
// controls. Subfolders and skipping of binary files are fixed on, which is why the expected
// headers say Yes for both.
void Fill(CFindInFilesDlg* dialog, const DialogInput& input)
{
    dialog->FindWhatCombo()->setEditText(input.findWhat);
    dialog->FilesOfTypeCombo()->setEditText(input.filesOfType);
    dialog->LookInCombo()->setEditText(input.lookIn);
    dialog->SubfoldersCheck()->setChecked(true);
    dialog->MatchCaseCheck()->setChecked(input.bMatchCase);
    dialog->WholeWordCheck()->setChecked(input.bWholeWord);
    dialog->FileNamesOnlyCheck()->setChecked(input.bNamesOnly);
    dialog->SkipBinaryCheck()->setChecked(true);
}

class FindInFilesWindowTest : public testsupport::QueryWindowHost
{
protected:
    // The order counts: the base class's set-up must have succeeded, root must be known before the
    // tree is written under it, and the stored settings are dealt with before the window opens.
    // Focus goes to the editor last, as a user about to type would have it.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(QueryWindowHost::SetUp());
        ASSERT_TRUE(dir.isValid());
        root = dir.path();
        WriteSqlTree();
        // In the Windows function of this name, a missing entry name means the whole section is
        // removed; with it goes the history an earlier test left.
        WriteProfileString("Find In Files", std::optional<QString>(), std::optional<QString>());
        window = OpenDisconnectedWindow();
        ASSERT_NE(window, nullptr);
        frame->activateWindow();
        WindowStateOf(*window).m_pQryView->setFocus();
        SettleEvents();
    }

    void WriteSqlTree()
    {
        WriteBytes(root + "/a.sql", "CREATE TABLE my_table (id int);\nSELECT 1;\n"
                                    "select * from my_table where x = 'my_table'\n");
        // Holds the word too, so a search that ignored the "*.sql" pattern would give itself away.
        WriteBytes(root + "/notes.txt", "my_table is not searched here\n");
        WriteBytes(root + "/sub/b.sql", "-- nothing\nDROP TABLE MY_TABLE;\n");
        WriteBytes(root + "/sub/secret.sql", "my_table\n");
    }

    // The window's output with the folder written as <root>.
    QString Output() const
    {
        // The temporary folder has another name on each run; replacing it lets the tests compare
        // with fixed text.
        return testsupport::WindowMessages(window).replace(root, QStringLiteral("<root>"));
    }

    // Call it after the search has started, or it returns at once. There is no time limit: a
    // worker still held in a test's reader would keep this loop going for good. The result also
    // tells whether the program-wide running flag was cleared along with the window's own mode.
    bool WaitForSearchEnd()
    {
        while (WindowStateOf(*window).m_bFindInFilesMode)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        SettleEvents();
        return !g_bFindInFilesRunning;
    }

    // The enabled state is brought up to date before it is checked, since it may date from before
    // the last search ended. When trigger() returns, the dialog has been answered, and after an
    // accepted one the window is already in its search mode.
    void TriggerFromMenu()
    {
        QAction* item = frame->Commands().GetAction(ID_FIND_IN_FILES);
        ASSERT_NE(item, nullptr);
        frame->Commands().UpdateIdleActions();
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
    }

    // Delivers a key in the two stages Qt uses for real input: first to the shortcuts, then, if
    // none took it, to the widget as press and release. Sending the key event alone would go past
    // the shortcuts, so Ctrl+Shift+F could not be tested that way.
    static void Press(QWidget* widget, QKeyCombination key)
    {
        // Which shortcuts apply can depend on the focused widget, so the focus has to settle
        // before the key is offered.
        widget->setFocus();
        SettleEvents();
        // True means a shortcut consumed the key; sending the press as well would then handle one
        // keystroke twice.
        if (qt_sendShortcutOverrideEvent(widget, 0, key.key(), key.keyboardModifiers(), QString(),
                                         false, 1))
            return;
        QKeyEvent press(QEvent::KeyPress, key.key(), key.keyboardModifiers());
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, key.key(), key.keyboardModifiers());
        QApplication::sendEvent(widget, &release);
    }

    // Deletes the folder and its content when the fixture object is destroyed, which is after
    // TearDown.
    QTemporaryDir dir;
    QString root;
    CChildFrame* window = nullptr;
};

TEST_F(FindInFilesWindowTest, MenuCommandWritesHeaderResultLinesAndFooterWithTheCounts)
{
    // The reader returns an errno value as its result and hands the open file back through fd.
    // Returning EACCES here stands in for a file the user may not read, without relying on file
    // permissions, which do not hold back a superuser.
    WindowStateOf(*window).m_findInFilesReader = [](const QString& path, int& fd) {
        return path.endsWith(QLatin1String("/secret.sql")) ? EACCES : OpenFindInFilesFile(path, fd);
    };
    // Records every modal request, so the check after the search also proves that no message box
    // appeared beside the dialog.
    std::vector<QString> kinds;
    testsupport::ModalAnswererScope answers(
        [&](const ui::ModalRequest& request)
        {
            kinds.push_back(request.kind);
            if (auto* dialog = dynamic_cast<CFindInFilesDlg*>(request.dialog))
                Fill(dialog, {"my_table", "*.sql", root, false, true, false});
            return IDOK;
        });
    TriggerFromMenu();
    EXPECT_TRUE(WindowStateOf(*window).m_bFindInFilesMode);
    ASSERT_TRUE(WaitForSearchEnd());
    ASSERT_EQ(kinds, std::vector<QString>{QStringLiteral("CFindInFilesDlg")});

    const QString expected =
        "             Find what: 'my_table'\n"
        "         Files of type: *.sql\n"
        "               Look in: <root>\n"
        "            Match case: No\n"
        "      Match whole word: Yes\n"
        "    Look in subfolders: Yes\n"
        "Output file names only: No\n"
        "     Skip binary files: Yes\n"
        "\n"
        "<root>/a.sql (1): CREATE TABLE my_table (id int);\n"
        "<root>/a.sql (3): select * from my_table where x = 'my_table'\n"
        "<root>/sub/b.sql (2): DROP TABLE MY_TABLE;\n"
        "<root>/sub/secret.sql (Error): " +
        GetFileExceptionText(FileExceptionCauseFromErrno(EACCES)) +
        "\n"
        "\n"
        "Total occurrences found: 3; Matching files: 2; Total files searched: 2; Files not read: 1";
    EXPECT_EQ(Output().toStdString(), expected.toStdString());
    // The pane shows what the window wrote.
    EXPECT_EQ(WindowStateOf(*window)
                  .m_pResultView->GetRichEditCtrl()
                  .GetWindowText()
                  .replace(root, "<root>")
                  .toStdString(),
              expected.toStdString());
    EXPECT_EQ(WindowStateOf(*window).m_nFindOccurrences, 3);
    EXPECT_EQ(WindowStateOf(*window).m_nMatchingFiles, 2);
    EXPECT_EQ(WindowStateOf(*window).m_nFilesSearched, 2);
    EXPECT_EQ(WindowStateOf(*window).m_strStatusText, "Find in files completed");
    EXPECT_EQ(WindowStateOf(*window).m_strOutputCaption, "3 occurrence(s) have been found");
    // Each result line's file and line are the window's tags, in order.
    std::vector<QString> tags;
    // The error line for secret.sql gets no tag: four lines name a file, but three tags are
    // expected. The folder is replaced in a copy, so the window's own tags stay as they are.
    for (const auto& [tag, nLine] : WindowStateOf(*window).m_fileTags)
        tags.push_back(QString(tag).replace(root, "<root>"));
    EXPECT_EQ(tags, (std::vector<QString>{
                        "<root>/a.sql (1): ", "<root>/a.sql (3): ", "<root>/sub/b.sql (2): "}));
    // The options are the user's next time.
    EXPECT_EQ(GetProfileInt("Find In Files", "Match Whole Word Only", 0), 1);
    EXPECT_EQ(GetProfileString("Find In Files\\Find What", "Find_0"), "my_table");
    EXPECT_EQ(GetProfileString("Find In Files\\Find In Folder", "Find_0"), root);
}

TEST_F(FindInFilesWindowTest, WithSettingsSavedEachTurnTheHistoryIsWrittenOffTheWindowsThread)
{
    // As the program runs: the window's thread never writes the settings
    // file for the search's history, the store's saver does.
    CRegistryStore::Default().SetSaveAtEndOfTurn(true);
    // The hook below can run on the saver's thread while this one goes on, so the list of writers
    // is guarded.
    std::mutex mutex;
    std::vector<std::thread::id> writers;
    {
        const reg::detail::ScopedFileFault seam(
            [&](reg::detail::FileStep step)
            {
                // Creating the temporary file marks the start of a write to disk, so the thread
                // seen here is the one that does the saving. The hook returns 0 to let the step go
                // ahead.
                if (step == reg::detail::FileStep::CreateTemporary)
                {
                    std::lock_guard lock(mutex);
                    writers.push_back(std::this_thread::get_id());
                }
                return 0;
            });
        testsupport::ModalAnswererScope answers(
            [&](const ui::ModalRequest& request)
            {
                if (auto* dialog = dynamic_cast<CFindInFilesDlg*>(request.dialog))
                    Fill(dialog, {"my_table", "*.sql", root, false, true, false});
                return IDOK;
            });
        TriggerFromMenu();
        ASSERT_TRUE(WaitForSearchEnd());
        // Flushed while the hook is still in place, so a save still pending is carried out and
        // recorded before the scope ends.
        EXPECT_EQ(CRegistryStore::Default().Flush(), ERROR_SUCCESS);
    }
    // The default store is shared by the whole process, so the setting is put back for the tests
    // that follow.
    CRegistryStore::Default().SetSaveAtEndOfTurn(false);
    std::lock_guard lock(mutex);
    // Without this check the count of zero below would also pass if nothing had been saved at all.
    EXPECT_FALSE(writers.empty());
    EXPECT_EQ(std::count(writers.begin(), writers.end(), std::this_thread::get_id()), 0);
    // A second store opened on the same file shows what reached the disk; asking the default store
    // could be answered from its memory.
    CRegistryStore reader(CRegistryStore::Default().UserFile());
    CRegKey key;
    QString found;
    ASSERT_EQ(key.Open(reader.CurrentUser(), GetProfileKeyPath() + "\\Find In Files\\Find What",
                       KEY_READ),
              ERROR_SUCCESS);
    EXPECT_EQ(key.QueryStringValue("Find_0", found), ERROR_SUCCESS);
    EXPECT_EQ(found, "my_table");
}

// For each bad input the scripted user presses OK, dismisses one message, and cancels when the
// dialog comes back. Two dialogs and one message are therefore the exact count: one dialog would
// mean the input was accepted or dropped, more messages that several complaints were made.
TEST_F(FindInFilesWindowTest, DialogKeepsAskingUntilEveryFieldHoldsSomethingUsable)
{
    struct Case
    {
        const char* name;
        DialogInput input;
        QString message;
    };
    // " ; " is not empty but splits into blank pieces, so it must count as no pattern. The last
    // two cases share one message: a path that exists but is a file is treated like a missing
    // folder. With several folders, the message names just the bad one.
    const Case cases[] = {
        {"no text", {"", "*.sql", root}, "Find what is a required field."},
        {"no pattern", {"x", " ; ", root}, "Files of type is a required field."},
        {"no pattern at all", {"x", "  ", root}, "Files of type is a required field."},
        {"no folder", {"x", "*.sql", "  "}, "Look in is a required field."},
        {"a missing folder among good ones",
         {"x", "*.sql", root + ";" + root + "/nowhere"},
         "The folder '" + root + "/nowhere' does not exist."},
        {"a file is no folder",
         {"x", "*.sql", root + "/a.sql"},
         "The folder '" + root + "/a.sql' does not exist."},
    };
    for (const Case& c : cases)
    {
        std::vector<QString> messages;
        int nDialogs = 0;
        QString selected;
        testsupport::ModalAnswererScope answers(
            [&](const ui::ModalRequest& request)
            {
                if (auto* dialog = dynamic_cast<CFindInFilesDlg*>(request.dialog))
                {
                    if (++nDialogs > 1)
                    {
                        // Read when the dialog returns, before it is cancelled: the rejected
                        // folder should be selected there, ready to be typed over.
                        selected = dialog->LookInCombo()->lineEdit()->selectedText();
                        return IDCANCEL;
                    }
                    Fill(dialog, c.input);
                    return IDOK;
                }
                messages.push_back(request.text);
                return IDOK;
            });
        TriggerFromMenu();
        SettleEvents();
        EXPECT_EQ(nDialogs, 2) << c.name;
        EXPECT_EQ(messages, std::vector<QString>{c.message}) << c.name;
        EXPECT_FALSE(WindowStateOf(*window).m_bFindInFilesMode) << c.name;
        EXPECT_FALSE(g_bFindInFilesRunning) << c.name;
        if (c.message.contains(QLatin1String("does not exist")))
        {
            // Takes the path from between the quotes: split at the apostrophes, "The folder
            // '/x/nowhere' does not exist." has "/x/nowhere" as piece 1.
            EXPECT_EQ(selected, c.message.section(QLatin1Char('\''), 1, 1)) << c.name;
        }
    }
}

// Runs the dialog by itself, without a search, to look at the lists it makes from the typed text.
TEST_F(FindInFilesWindowTest, PatternsAndFoldersAreTakenOnceEachWithoutRegardToPatternCase)
{
    CFindInFilesDlg dialog(window, QString());
    testsupport::ModalAnswererScope answers(
        [&](const ui::ModalRequest& request)
        {
            // The input holds one pattern in two cases, an empty piece, stray blanks, and root
            // both with and without a closing slash. Two patterns and two folders must remain, in
            // the order typed and with the first spelling kept.
            if (request.dialog == &dialog)
                Fill(&dialog,
                     {"x", "*.sql;*.SQL;;*.txt ", " " + root + "/;" + root + "; " + root + "/sub"});
            return IDOK;
        });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_patterns, (QStringList{"*.sql", "*.txt"}));
    EXPECT_EQ(dialog.m_folders, (QStringList{root, root + "/sub"}));
    // The text itself only loses its outer blanks; duplicates and the empty piece stay in it,
    // unlike in the parsed list.
    EXPECT_EQ(dialog.m_strFilesOfType, "*.sql;*.SQL;;*.txt");
}

TEST_F(FindInFilesWindowTest, CtrlShiftFInTheEditorProposesItsSelection)
{
    CQryView* editor = WindowStateOf(*window).m_pQryView;
    editor->setPlainText(QStringLiteral("SELECT * FROM orders"));
    QTextCursor cursor = editor->textCursor();
    // "SELECT * FROM " is 14 characters long and "orders" has 6, so positions 14 to 20 select
    // exactly that word.
    cursor.setPosition(14);
    cursor.setPosition(20, QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);
    QString proposed;
    testsupport::ModalAnswererScope answers(
        [&](const ui::ModalRequest& request)
        {
            if (auto* dialog = dynamic_cast<CFindInFilesDlg*>(request.dialog))
                proposed = dialog->FindWhatCombo()->currentText();
            return IDCANCEL;
        });
    Press(editor, QKeyCombination(Qt::CTRL | Qt::SHIFT, Qt::Key_F));
    SettleEvents();
    EXPECT_EQ(proposed, "orders");
}

TEST_F(FindInFilesWindowTest, EscStopsARunningSearchAndTheFooterSaysSo)
{
    for (int i = 0; i < 50; ++i)
        WriteBytes(root + QStringLiteral("/many/f%1.sql").arg(i, 2, 10, QLatin1Char('0')),
                   "my_table\n");
    // The reader holds the second file until the test has pressed Esc.
    std::atomic<int> nRead = 0;
    // Set by the test and read by the worker inside the reader, hence atomic, like the counter.
    std::atomic<bool> bReleased = false;
    // The lambda refers to local variables of this test but is stored in the window, so the search
    // must have ended before the test returns.
    WindowStateOf(*window).m_findInFilesReader = [&](const QString& path, int& fd)
    {
        if (++nRead == 2)
            while (!bReleased)
                std::this_thread::yield();
        return OpenFindInFilesFile(path, fd);
    };
    testsupport::ModalAnswererScope answers(
        [&](const ui::ModalRequest& request)
        {
            if (auto* dialog = dynamic_cast<CFindInFilesDlg*>(request.dialog))
                Fill(dialog, {"my_table", "*.sql", root + "/many"});
            return IDOK;
        });
    TriggerFromMenu();
    // Once the count reaches 2, the first file is finished and the worker is held in the second.
    // That fixes the state in which Esc arrives, whatever the machine's speed.
    while (nRead < 2)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    // The program answers while the worker is busy: another search is refused.
    frame->Commands().UpdateIdleActions();
    EXPECT_FALSE(frame->Commands().GetAction(ID_FIND_IN_FILES)->isEnabled());
    Press(WindowStateOf(*window).m_pQryView, QKeyCombination(Qt::NoModifier, Qt::Key_Escape));
    EXPECT_EQ(WindowStateOf(*window).m_strStatusText, "Attempting to stop find in files...");
    // Must come before the wait below, which would otherwise never end.
    bReleased = true;
    ASSERT_TRUE(WaitForSearchEnd());
    EXPECT_LT(nRead.load(), 50);
    // The first file gave the one occurrence. The second was already being opened when Esc came,
    // so it counts as searched, but its match is not reported.
    EXPECT_TRUE(Output().endsWith(QStringLiteral(
        "\nTotal occurrences found: 1; Matching files: 1; Total files searched: 2\nStopped.")))
        << Output().toStdString();
    EXPECT_EQ(WindowStateOf(*window).m_strStatusText, "Find in files stopped");
    EXPECT_EQ(WindowStateOf(*window).m_bStop, 0);
    frame->Commands().UpdateIdleActions();
    EXPECT_TRUE(frame->Commands().GetAction(ID_FIND_IN_FILES)->isEnabled());
}

// An exception thrown in the reader must end the search cleanly for the user: its text is written,
// the results so far stay, and the command becomes available again.
TEST_F(FindInFilesWindowTest, AFailureEndsTheRunWithItsTextInPlaceOfTheFooter)
{
    const QString header = "             Find what: 'my_table'\n"
                           "         Files of type: *.sql\n"
                           "               Look in: <root>\n"
                           "            Match case: No\n"
                           "      Match whole word: Yes\n"
                           "    Look in subfolders: Yes\n"
                           "Output file names only: No\n"
                           "     Skip binary files: Yes\n"
                           "\n";
    // The wording of this text is left to the standard library, so it is asked for and not written
    // out.
    const QString failure = QString::fromLatin1(std::bad_alloc().what());
    struct Case
    {
        const char* name;
        const char* failingFile; // the reader cannot hold this file in memory
        QString output;
        int nOccurrences;
    };
    // In the first case a.sql has been searched already, so its two lines and their count stay. In
    // the second nothing was found, and since the header ends with an empty line of its own, no
    // further one comes before the text.
    const Case cases[] = {
        // After result lines the text stands apart, as the footer would.
        {"after two result lines", "/sub/b.sql",
         header +
             "<root>/a.sql (1): CREATE TABLE my_table (id int);\n"
             "<root>/a.sql (3): select * from my_table where x = 'my_table'\n"
             "\n" +
             failure,
         2},
        {"on the first file", "/a.sql", header + failure, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const QString failingFile = QString::fromUtf8(c.failingFile);
        // Replaced in each round, because the lambda refers to that round's failingFile. The
        // expected text holds one run alone, so the second search must also start with empty
        // output.
        WindowStateOf(*window).m_findInFilesReader = [&](const QString& path, int& fd)
        {
            if (path.endsWith(failingFile))
                throw std::bad_alloc();
            return OpenFindInFilesFile(path, fd);
        };
        testsupport::ModalAnswererScope answers(
            [&](const ui::ModalRequest& request)
            {
                if (auto* dialog = dynamic_cast<CFindInFilesDlg*>(request.dialog))
                    Fill(dialog, {"my_table", "*.sql", root, false, true, false});
                return IDOK;
            });
        TriggerFromMenu();
        ASSERT_TRUE(WaitForSearchEnd());
        EXPECT_EQ(Output().toStdString(), c.output.toStdString());
        EXPECT_EQ(WindowStateOf(*window).m_strStatusText, "Find in files completed with errors");
        EXPECT_EQ(WindowStateOf(*window).m_strOutputCaption,
                  QStringLiteral("%1 occurrence(s) have been found").arg(c.nOccurrences));
        EXPECT_EQ(WindowStateOf(*window).m_bFindInFilesMode, 0);
        frame->Commands().UpdateIdleActions();
        // The next round depends on this too: TriggerFromMenu insists on an enabled command.
        EXPECT_TRUE(frame->Commands().GetAction(ID_FIND_IN_FILES)->isEnabled());
    }
}

TEST_F(FindInFilesWindowTest, StopOnAnotherWindowsToolbarStopsTheSearchWhereItRuns)
{
    for (int i = 0; i < 50; ++i)
        WriteBytes(root + QStringLiteral("/many/f%1.sql").arg(i, 2, 10, QLatin1Char('0')),
                   "my_table\n");
    // The reader holds the second file until the test has pressed Stop
    // (or failed before it).
    std::atomic<int> nRead = 0;
    std::atomic<bool> bReleased = false;
    // Lets the worker go when the test is left early by a failed assertion; otherwise it would
    // spin in the reader for good. Declared after bReleased, so it is destroyed before the flag it
    // sets.
    struct Release
    {
        std::atomic<bool>& bFlag;
        ~Release() { bFlag = true; }
    } release{bReleased};
    WindowStateOf(*window).m_findInFilesReader = [&](const QString& path, int& fd)
    {
        if (++nRead == 2)
            while (!bReleased)
                std::this_thread::yield();
        return OpenFindInFilesFile(path, fd);
    };
    testsupport::ModalAnswererScope answers(
        [&](const ui::ModalRequest& request)
        {
            if (auto* dialog = dynamic_cast<CFindInFilesDlg*>(request.dialog))
                Fill(dialog, {"my_table", "*.sql", root + "/many"});
            return IDOK;
        });
    TriggerFromMenu();
    while (nRead < 2)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    // The user goes on in another window meanwhile, whose toolbar offers Stop.
    CChildFrame* other = OpenDisconnectedWindow();
    ASSERT_NE(other, nullptr);
    // The new window must be the active one, or the click would not show that Stop reaches a
    // search running elsewhere.
    ASSERT_EQ(frame->GetActiveFrame(), other);
    frame->Commands().UpdateIdleActions();
    QAction* stop = frame->Commands().GetAction(ID_STOP_FIND_IN_FILES);
    ASSERT_NE(stop, nullptr);
    auto* button =
        qobject_cast<QToolButton*>(WindowStateOf(*other).m_wndToolBar.widgetForAction(stop));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEnabled());
    button->click();
    // The message belongs to the window that searches, although the button clicked is on the other
    // one's toolbar.
    EXPECT_EQ(WindowStateOf(*window).m_strStatusText, "Attempting to stop find in files...");
    bReleased = true;
    ASSERT_TRUE(WaitForSearchEnd());
    EXPECT_LT(nRead.load(), 50);
    EXPECT_TRUE(Output().endsWith(QStringLiteral("\nStopped."))) << Output().toStdString();
    EXPECT_EQ(WindowStateOf(*window).m_strStatusText, "Find in files stopped");
    // The request must not stick to the window whose button was clicked, as that window has no
    // search of its own.
    EXPECT_EQ(WindowStateOf(*other).m_bStop, 0);
    frame->Commands().UpdateIdleActions();
    EXPECT_FALSE(button->isEnabled()) << "no search runs any more";
}
// Takes grep's line numbers as the expected result, so the search is measured against an
// independent program and not against its own logic.
TEST_F(FindInFilesWindowTest, TheLinesFoundInALargeFileAreTheLinesGrepFinds)
{
    // Some 6 MB of lines in LF and CR LF, the word in any case here and
    // there, also twice on a line, at a line's start and end, and inside
    // lines far longer than the rest.
    const QString folder = root + "/large";
    QByteArray text;
    // With a fixed seed the standard prescribes the generator's numbers, and plain remainders are
    // used in place of the library's distributions, whose results may differ between libraries.
    // The file is thus the same on each run.
    std::mt19937 random(7);
    const char* const words[] = {"select", "from", "orders", "total", "where", "id", "=", "1"};
    // "orders_totals" matches as well, since neither grep nor the dialog is asked for whole words.
    // The separate words "orders" and "total" above are near misses.
    const char* const forms[] = {"orders_total", "ORDERS_TOTAL", "Orders_Total", "orders_totals"};
    for (int nLine = 1; text.size() < 6 * 1024 * 1024; ++nLine)
    {
        // About one line in 97 gets 3000 words. With at least two bytes a word including its
        // blank, that is 6000 bytes or more, while an ordinary line of at most 12 words stays
        // under 200.
        const int nWords = random() % 97 == 0 ? 3000 : 1 + random() % 12;
        for (int w = 0; w < nWords; ++w)
        {
            if (random() % 400 == 0)
                text += forms[random() % std::size(forms)];
            else
                text += words[random() % std::size(words)];
            text += ' ';
        }
        if (nLine % 1000 == 0)
            text = text + "orders_total";
        text += nLine % 3 == 0 ? "\r\n" : "\n";
    }
    WriteBytes(folder + "/big.sql", text);

    testsupport::SpawnedProcess grep;
    ASSERT_TRUE(grep.Start(QStringLiteral("grep"),
                           {QStringLiteral("-n"), QStringLiteral("-i"), QStringLiteral("-F"),
                            QStringLiteral("orders_total"), folder + "/big.sql"}));
    ASSERT_TRUE(grep.WaitForFinished(120000));
    std::vector<int> expected;
    // With -n, grep writes "12:select from ...", so the digits before the first colon are the line
    // number. The piece after the last line break is empty and skipped. A line with two matches is
    // listed once, as in the window's output.
    for (const QByteArray& line : grep.ReadAllStandardOutput().split('\n'))
        if (!line.isEmpty())
            expected.push_back(line.left(line.indexOf(':')).toInt());
    // Guards against a comparison of two nearly empty lists, which would prove little.
    ASSERT_GT(expected.size(), 500u);

    // Read in one piece, and in small pieces with a small long-line bound.
    for (const qint64 nPieceSize : {qint64{0}, qint64{4093}})
    {
        SCOPED_TRACE(nPieceSize);
        FindInFilesReader reader;
        if (nPieceSize > 0)
        {
            // 4093 is no power of two, so the borders between pieces fall at changing places
            // within lines, words and CR LF pairs. Zero leaves the reader's own sizes in force.
            reader.nPieceSize = nPieceSize;
            // The bound lies between the ordinary lines, under 200 bytes, and the 3000-word ones,
            // so both kinds of line are covered.
            reader.nLongLine = 1000;
        }
        WindowStateOf(*window).m_findInFilesReader = reader;
        testsupport::ModalAnswererScope answers(
            [&](const ui::ModalRequest& request)
            {
                if (auto* dialog = dynamic_cast<CFindInFilesDlg*>(request.dialog))
                    Fill(dialog, {"orders_total", "*.sql", folder, false, false, false});
                return IDOK;
            });
        TriggerFromMenu();
        ASSERT_TRUE(WaitForSearchEnd());
        const QString output = Output();
        std::vector<int> found;
        const QString prefix = QStringLiteral("<root>/large/big.sql (");
        for (const QString& line : output.split(QLatin1Char('\n')))
            if (line.startsWith(prefix))
                found.push_back(line.mid(prefix.size(), line.indexOf(')') - prefix.size()).toInt());
        EXPECT_EQ(found, expected);
        // The total must equal the number of matching lines, not of words: a line that holds the
        // word twice counts once. On failure just the end of the output is printed, as the whole
        // would be very long.
        EXPECT_TRUE(output.contains(
            QStringLiteral(
                "Total occurrences found: %1; Matching files: 1; Total files searched: 1")
                .arg(expected.size())))
            << output.right(300).toStdString();
    }
}

} // namespace
