// What the editor and its document ask of their window and of the program
// goes through their host and nowhere else: status texts, recent files and
// the state file after loads and saves, the Save As folder, the batch log,
// the shared editor font, dropped files, the window's run state behind Esc
// and the context menu, and the window commands the menu starts. Each test
// runs on a fake host with no query window or program behind it.
#include "common/LogFontProfile.h"
#include "editor/OrvaneDoc.h"
#include "editor/QryView.h"
#include "platform/registry/Profile.h"
#include "platform/ui/MessageBox.h"
#include "tests/editor/EditorTestFixtures.h"
#include "tests/support/MenuText.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

#include <memory>
#include <vector>

namespace
{
using testsupport::FakeEditorHost;
using testsupport::FakeHostedEditor;
using testsupport::Settle;
using testsupport::WriteBytes;
using ScopedAnswerer = testsupport::ModalAnswererScope;

using testsupport::FindItem;

// Each test puts a fresh document and editor on the fixture's FakeEditorHost, sets the facts the
// host answers with, drives the editor or document directly, and compares what the host recorded.
// The host lives for the whole test while editors come and go, so its lists and counters add up
// across loop passes unless a test clears them. Dialogs are answered by scoped objects that must
// be alive when the call that opens the dialog is made. Stored settings are written through the
// profile before the editor that reads them is opened.
const QString kFontSection = QStringLiteral("Options\\Editor\\Font");

class EditorHostTest : public testsupport::HostedEditorTest
{
protected:
    EditorHostTest()
        : HostedEditorTest(QStringLiteral("editorhost"), QStringLiteral("EditorHostTest"))
    {
    }

    // The base step must come first: it selects the profile, makes the folder and points the
    // host's documents folder at it, which is then replaced here.
    void SetUp() override
    {
        HostedEditorTest::SetUp();
        // The base clears only the Options section. A null key removes the whole section, so a
        // File Open Initial Dir stored by another test cannot decide a Save As folder here.
        WriteProfileString("General", std::optional<QString>(), std::optional<QString>());
        // A subfolder of its own, so a proposal in the documents folder can be told from one in
        // the test's folder, where the other candidates lie.
        host.documentsFolder = folder + QStringLiteral("/documents");
        ASSERT_TRUE(QDir().mkpath(host.documentsFolder));
    }

    // A new untitled document with its editor on the fake host.
    void Open()
    {
        // The base Open closes any earlier editor before it makes the new one, and its false
        // return becomes a test failure here.
        ASSERT_TRUE(HostedEditorTest::Open());
        Settle();
    }

    // Both accessors return plain pointers owned by the fixture's current editor. The next Open or
    // Close ends them, so tests that reopen in a loop ask again instead of keeping one.
    COrvaneDoc* Doc() const { return doc; }
    CQryView* View() const { return view; }
};
} // namespace

TEST_F(EditorHostTest, LoadsAndSavesReachTheStatusBarRecentFilesAndStateFileThroughTheHost)
{
    Open();
    const QString path = File(QStringLiteral("load.sql"));
    WriteBytes(path, QByteArray("SELECT 1\n"));
    // Drops whatever opening the untitled document showed, so the list compared below holds the
    // load's texts alone.
    host.statusTexts.clear();

    ASSERT_TRUE(COrvaneDoc::LoadFile(path, Doc(), TRUE));
    // Two texts in order: the announcement, then an empty one that takes it off the status bar
    // once the load is done.
    EXPECT_EQ(host.statusTexts,
              QStringList({QStringLiteral("Opening ") + path + QStringLiteral("..."), QString()}));
    EXPECT_EQ(host.rememberedFiles, QStringList({path}));
    EXPECT_TRUE(host.recentFiles.isEmpty()) << "a load alone is no recent file";

    const QString target = File(QStringLiteral("saved.sql"));
    {
        // Answers the dialog from inside OnFileSaveAs. Any request other than a file dialog is
        // cancelled, so an unexpected prompt makes the save fail and not pass unnoticed.
        ScopedAnswerer answerer(
            [&](const ui::ModalRequest& request)
            {
                auto* dialog = qobject_cast<QFileDialog*>(request.dialog);
                if (request.kind != QStringLiteral("FileDialog") || !dialog)
                    return IDCANCEL;
                // The choice has to be made before IDOK is returned, because the document takes
                // the path from the dialog after it ends.
                dialog->selectFile(target);
                return IDOK;
            });
        Doc()->OnFileSaveAs();
    }
    EXPECT_EQ(Doc()->GetPathName(), target);
    EXPECT_EQ(host.recentFiles, QStringList({target}));
    // The list was not cleared after the load, so it shows both steps: the load and the save each
    // remember their file, but only the save added a recent one.
    EXPECT_EQ(host.rememberedFiles, QStringList({path, target}));
    EXPECT_EQ(host.nRestores, 1) << "a minimized window comes back before it asks";
}

TEST_F(EditorHostTest, SaveAsStartsInTheConnectionsFolderThenTheInitialFolderThenTheDocuments)
{
    const QString connectionFolder = folder + QStringLiteral("/connection");
    const QString initialFolder = folder + QStringLiteral("/initial");
    ASSERT_TRUE(QDir().mkpath(connectionFolder));
    ASSERT_TRUE(QDir().mkpath(initialFolder));
    // One row per step of the search. The rows drop the sources one after another, so each
    // expected folder shows which source is asked next.
    struct Case
    {
        const char* name;
        QString connectionFolder; // what the host's state file keeps
        QString initialFolder;    // General\File Open Initial Dir
        QString expectedFolder;
    };
    // The third row names a folder that is never created. Its expected result is the documents
    // folder, so a stored path counts only when the folder exists.
    const Case cases[] = {
        {"the connection's folder first", connectionFolder, initialFolder, connectionFolder},
        {"then the stored initial folder", QString(), initialFolder, initialFolder},
        {"a missing initial folder is passed over", QString(), folder + QStringLiteral("/gone"),
         host.documentsFolder},
        {"else the documents folder", QString(), QString(), host.documentsFolder},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both sources are written on each pass, also when empty, so nothing from the row before
        // can answer for this one.
        host.connectionFileFolder = c.connectionFolder;
        WriteProfileString(QStringLiteral("General"), QStringLiteral("File Open Initial Dir"),
                           c.initialFolder);
        Open();
        // Stays empty if no file dialog appears, and the comparison below then fails.
        QString proposed;
        {
            // Reads the path the dialog proposes, then cancels, so no file is written and the
            // document stays untitled.
            ScopedAnswerer answerer(
                [&](const ui::ModalRequest& request)
                {
                    if (auto* dialog = qobject_cast<QFileDialog*>(request.dialog))
                        proposed = dialog->selectedFiles().value(0);
                    return IDCANCEL;
                });
            Doc()->OnFileSaveAs();
        }
        // The fixture titles the document "Untitled_1 - (New Query)". The proposed name keeps only
        // the part before the dash and gains the .sql extension.
        EXPECT_EQ(proposed, c.expectedFolder + QStringLiteral("/Untitled_1.sql"));
        EXPECT_TRUE(host.recentFiles.isEmpty()) << "a cancelled save adds nothing";
    }
}

TEST_F(EditorHostTest, ALoadFailureGoesToTheHostsBatchLogWhenItHasOneElseToAMessageBox)
{
    Open();
    const QString missing = File(QStringLiteral("absent.sql"));
    const QString message = QStringLiteral("'%1'\nCannot open file. File not found.").arg(missing);
    // With the log open the fake records the message and returns true, which ends the report. With
    // it closed it returns false, and the same text must appear in a message box.
    for (const bool bBatchLog : {true, false})
    {
        SCOPED_TRACE(bBatchLog ? "batch log open" : "no batch log");
        host.bBatchLogOpen = bBatchLog;
        host.batchLog.clear();
        // Installed in both passes: with the batch log open it proves that no box was shown, since
        // its request count must be 0.
        testsupport::ScopedModalScript script({IDOK});
        EXPECT_FALSE(COrvaneDoc::LoadFile(missing, Doc(), TRUE));
        EXPECT_EQ(host.batchLog, bBatchLog ? QStringList({message}) : QStringList());
        // An assertion that ends the test on a mismatch, because the first request is indexed just
        // below.
        ASSERT_EQ(script.Requests().size(), bBatchLog ? 0u : 1u);
        if (!bBatchLog)
        {
            EXPECT_EQ(script.Requests()[0].text, message);
        }
    }
}

TEST_F(EditorHostTest, TheFirstEditorFixesTheSharedFontAndLaterEditorsShowIt)
{
    // Goes through LOGFONT as the stored setting does. The expected font is converted back from
    // the same structure, so rounding in the conversion affects both sides alike.
    LOGFONT stored = QFontToLogFont(QFont(QStringLiteral("Liberation Mono"), 13));
    struct Case
    {
        const char* name;
        bool bStored;        // a font is stored under Options\Editor\Font
        QString fixedFace;   // the face the host found at start
        QFont expectedFirst; // what the first editor fixes
    };
    QFont builtIn(QStringLiteral("DejaVu Sans Mono"));
    builtIn.setPointSize(10);
    QFont courier(QStringLiteral("Courier New"));
    courier.setPointSize(10);
    const Case cases[] = {
        {"the stored font", true, QStringLiteral("DejaVu Sans Mono"), LogFontToQFont(stored)},
        {"else 10 points of the host's fixed face", false, QStringLiteral("DejaVu Sans Mono"),
         builtIn},
        {"else 10 points of Courier New", false, QString(), courier},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Removes the font the pass before may have stored. Without this the second and third rows
        // would find the first row's font and never reach their fallback.
        WriteProfileString(kFontSection, std::optional<QString>(), std::optional<QString>());
        if (c.bStored)
        {
            ASSERT_TRUE(WriteLogFont(&stored, kFontSection, false, nullptr, nullptr));
        }
        // A default font puts the host back to the state before any editor was made, so the editor
        // opened below is again the first one.
        host.editorFont = QFont();
        host.fixedFontFace = c.fixedFace;
        Open();
        EXPECT_EQ(host.editorFont.family(), c.expectedFirst.family());
        EXPECT_EQ(host.editorFont.pointSize(), c.expectedFirst.pointSize());
        EXPECT_EQ(View()->font().family(), host.editorFont.family());
        EXPECT_EQ(View()->font().pointSize(), host.editorFont.pointSize());

        // A later editor takes the shared font as it stands, whatever is stored.
        QFont shared(QStringLiteral("Courier New"));
        shared.setPointSize(17);
        // 17 points matches neither the stored 13 nor the built-in 10, so the later editor can
        // only have it from the host.
        host.editorFont = shared;
        // Built directly because Open would close the first editor, and this case needs a second
        // one on the same host.
        FakeHostedEditor later(host);
        EXPECT_EQ(later.View()->font().pointSize(), 17);
        EXPECT_EQ(host.editorFont.pointSize(), 17) << "the shared font stays";
        // Closes the first editor before the next pass resets the host's font, so the reset
        // happens with no editor left on the host.
        Close();
    }
}

// The files are never written to disk: the fake only records the paths it is asked to open.
TEST_F(EditorHostTest, DroppedFilesOpenThroughTheHostAndStopAtTheFirstWindowNotMade)
{
    Open();
    QMimeData data;
    const QStringList files = {File(QStringLiteral("a.sql")), File(QStringLiteral("b.sql"))};
    data.setUrls({QUrl::fromLocalFile(files[0]), QUrl::fromLocalFile(files[1])});
    for (const bool bOpens : {true, false})
    {
        SCOPED_TRACE(bOpens ? "windows made" : "no window made");
        host.bOpensWindows = bOpens;
        host.openedFiles.clear();
        EXPECT_TRUE(View()->QueryAcceptData(&data, QPoint(5, 5)));
        // When the host refuses, a.sql is recorded and b.sql is never asked for. The drop still
        // counts as accepted, as the check above shows for both passes.
        EXPECT_EQ(host.openedFiles, bOpens ? files : QStringList({files[0]}));
        EXPECT_TRUE(View()->toPlainText().isEmpty()) << "files are never pasted as text";
    }
}

TEST_F(EditorHostTest, EscCancelsThroughTheHostByItsRunFacts)
{
    Open();
    struct Case
    {
        const char* name;
        EditorWindowFacts facts;
        BOOL bHandled; // the editor keeps the key from the control
        int nCancels;
    };
    // Each set of facts is a copy of an earlier one plus one flag, so neighbouring cases differ in
    // just the fact that changes the outcome.
    EditorWindowFacts idle;
    idle.bConnected = true;
    EditorWindowFacts running = idle;
    running.bRunning = true;
    EditorWindowFacts cancelling = running;
    cancelling.bCancelRequested = true;
    EditorWindowFacts finding = running;
    finding.bFindInFilesMode = true;
    // The return value and the cancel count are separate results: in Find in Files the key is kept
    // from the control although nothing is cancelled.
    const Case cases[] = {
        {"idle: left to the control", idle, FALSE, 0},
        {"running: cancelled once", running, TRUE, 1},
        {"cancel already asked: left to the control", cancelling, FALSE, 0},
        {"Find in Files: swallowed, never cancelled", finding, TRUE, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        host.facts = c.facts;
        host.nCancels = 0;
        // Called directly and not through a sent event, since the return value that tells whether
        // the key was taken would be lost otherwise.
        EXPECT_EQ(View()->PreTranslateKey(Qt::Key_Escape, Qt::NoModifier), c.bHandled);
        EXPECT_EQ(host.nCancels, c.nCancels);
    }
}

TEST_F(EditorHostTest, ContextMenuGreysTheWindowItemsByTheHostsFacts)
{
    Open();
    struct State
    {
        const char* name;
        bool bConnected;
        bool bRunning;
        bool bCancelRequested;
        bool bPending;
        bool bFindInFiles;
        const char* text;
    };
    // The flags are matched to the states by position and read without a bounds check, so a new
    // state needs one more entry in every row.
    struct Item
    {
        QStringList path;
        // Enabled in the states below, in order.
        std::vector<bool> enabled;
    };
    const State states[] = {
        {"connected idle", true, false, false, false, false, "SELECT 1"},
        {"running", true, true, false, false, false, "SELECT 1"},
        {"running, cancel requested", true, true, true, false, false, "SELECT 1"},
        {"disconnected", false, false, false, false, false, "SELECT 1"},
        {"pending transaction", true, false, false, true, false, "SELECT 1"},
        {"find in files running", true, true, false, false, true, "SELECT 1"},
        {"empty editor", true, false, false, false, false, ""},
        {"find in files idle", true, false, false, false, true, "SELECT 1"},
    };
    // Reconnect, for example, is off at positions 1, 2 and 5, the three running states. Disconnect
    // is also off at 3, where there is no connection. Execute stays on at 3 but goes off at 6 for
    // the empty editor and at 7 for Find in Files.
    const Item items[] = {
        {{"Connection", "Reconnect"}, {true, false, false, true, true, false, true, true}},
        {{"Connection", "Disconnect"}, {true, false, false, false, true, false, true, true}},
        {{"Connection", "Change Connection", "(Default)..."},
         {true, false, false, true, true, false, true, true}},
        {{"Connection", "Change Connection", "Connection String..."},
         {true, false, false, true, true, false, true, true}},
        {{"Execute"}, {true, false, false, true, true, false, false, false}},
        {{"Execute and Save As", "Export Files..."},
         {true, false, false, true, true, false, false, false}},
        {{"Execute and Save As", "HTML Files..."},
         {true, false, false, true, true, false, false, false}},
        {{"Execute and Save As", "XML Files..."},
         {true, false, false, true, true, false, false, false}},
        {{"Execute and Save As", "ADTG Files..."},
         {true, false, false, true, true, false, false, false}},
        {{"Cancel Executing Query"}, {false, true, false, false, false, true, false, false}},
        {{"Transactions", "Commit"}, {false, false, false, false, true, false, false, false}},
        {{"Transactions", "Rollback"}, {false, false, false, false, true, false, false, false}},
        {{"Current Connection Options..."}, {true, false, false, false, true, false, true, true}},
    };
    for (std::size_t i = 0; i < std::size(states); ++i)
    {
        const State& s = states[i];
        SCOPED_TRACE(s.name);
        // Text and facts are set before the menu is made, because the items get their enabled
        // state while it is built.
        View()->setPlainText(QString::fromLatin1(s.text));
        host.facts.bConnected = s.bConnected;
        host.facts.bRunning = s.bRunning;
        host.facts.bCancelRequested = s.bCancelRequested;
        host.facts.bPendingTransaction = s.bPending;
        host.facts.bFindInFilesMode = s.bFindInFiles;
        // A new menu for each state, owned here; the actions found in it are valid only until the
        // end of the pass.
        std::unique_ptr<QMenu> menu(View()->GetContextMenu());
        for (const Item& item : items)
        {
            QAction* action = FindItem(menu.get(), item.path);
            ASSERT_NE(action, nullptr) << item.path.join(QLatin1Char('/')).toStdString();
            EXPECT_EQ(action->isEnabled(), item.enabled[i])
                << item.path.join(QLatin1Char('/')).toStdString();
        }
    }
}

TEST_F(EditorHostTest, TheEditorsWindowCommandsAndTransactionsGoToTheHost)
{
    Open();
    View()->setPlainText(QStringLiteral("SELECT 1"));
    // A connection, an open transaction and some text together enable the four items below.
    // QAction::trigger does nothing on a disabled action, so a missing fact would show up as a
    // missing command.
    host.facts.bConnected = true;
    host.facts.bPendingTransaction = true;
    struct Case
    {
        QStringList path;
        UINT nID;
    };
    const Case cases[] = {
        {{"Execute"}, ID_EXECUTE_QUERY},
        {{"Connection", "Disconnect"}, ID_DISCONNECT},
        {{"Execute and Save As", "HTML Files..."}, ID_EXECUTE_AND_SAVE_HTML},
        {{"Transactions", "Rollback"}, ID_ROLLBACK_TRANSACTION},
    };
    std::vector<std::pair<CView*, UINT>> expected;
    for (const Case& c : cases)
    {
        std::unique_ptr<QMenu> menu(View()->GetContextMenu());
        QAction* action = FindItem(menu.get(), c.path);
        ASSERT_NE(action, nullptr) << c.path.join(QLatin1Char('/')).toStdString();
        action->trigger();
        expected.emplace_back(View(), c.nID);
    }
    EXPECT_EQ(host.commands, expected) << "each from the editor, once";

    // These handlers are called directly because the fake only records the menu's Rollback command
    // and does not send it back to the editor. The two entries below therefore come from these
    // calls alone: true for commit, false for rollback.
    View()->OnCommitTransaction();
    View()->OnRollbackTransaction();
    EXPECT_EQ(host.transactionEnds, std::vector<bool>({true, false}));

    // The selection counts from 0 and the status text from 1, so a caret at offset 3 of the single
    // line reads as column 4.
    View()->GetRichEditCtrl().SetSel(3, 3);
    ASSERT_FALSE(host.lineColumns.isEmpty());
    EXPECT_EQ(host.lineColumns.back(), QStringLiteral("Ln 1, Col 4"));

    // Also checks that the editor reports the key as handled, so the control does not get it as
    // well.
    EXPECT_TRUE(View()->PreTranslateKey(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_EQ(host.nSaveAlls, 1) << "Ctrl+Shift+S saves every window through the host";
}
