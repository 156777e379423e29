// Opening SQL files: every Open command of the File menu on the ODBC
// fixture's SQLite data source, the shell's open (a lone file on the command
// line, and the open request a later start hands over), with the dialogs
// answered through the modal seam.
#include "app/MainApp.h"
#include "app/MainFrame.h"
#include "app/SingleInstance.h"
#include "app/StateFile.h"
#include "common/CommandIds.h"
#include "dialogs/ConnectConnectionStringDlg.h"
#include "platform/ado/Connection.h"
#include "platform/ado/DataLinkDialog.h"
#include "platform/ado/Udl.h"
#include "platform/registry/Profile.h"
#include "platform/ui/Document.h"
#include "querywindow/ConnectionCaption.h"
#include "tests/ado/DataLinkTestSupport.h"
#include "tests/app/NewQueryTestSupport.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/QueryWindowHost.h"

#include <QFile>
#include <QFileDialog>
#include <QPlainTextEdit>

#include <functional>
#include <map>

namespace
{
using testsupport::ScopedDialogAnswerer;
using testsupport::SettleEvents;
using Answer = std::function<int(const ui::ModalRequest&)>;

// The data source name shared by the fixture, the connection strings, the UDL file and the Data
// Link dialog; they must all agree for a connection to open.
const char kDsn[] = "OvOpenFiles";

// A null window or one without a connection counts as not open, so callers need no check of their
// own.
bool IsOpen(const CChildFrame* window)
{
    return window && WindowStateOf(*window).m_pConnection &&
           WindowStateOf(*window).m_pConnection->State() == ADODB::adStateOpen;
}

// Answers by kind (a file dialog also by its title); anything else is a
// failure of the test.
class Answers
{
public:
    // Returns the object so that calls can be chained. A second answer under the same key replaces
    // the first.
    Answers& On(const QString& kind, Answer answer)
    {
        m_answers[kind] = std::move(answer);
        return *this;
    }
    int operator()(const ui::ModalRequest& request) const
    {
        // The key with the text goes first: a file dialog titled "Open File" looks for
        // "FileDialog:Open File" and then for "FileDialog". This lets one case answer two file
        // dialogs differently.
        auto found = m_answers.find(request.kind + QLatin1Char(':') + request.text);
        if (found == m_answers.end())
            found = m_answers.find(request.kind);
        if (found != m_answers.end())
            return found->second(request);
        // Records the failure without stopping the test; the cancel below lets the command that
        // asked run to its end.
        ADD_FAILURE() << "unexpected modal " << request.kind.toStdString() << ": "
                      << request.text.toStdString();
        return IDCANCEL;
    }

private:
    std::map<QString, Answer> m_answers;
};

// Keeps its own copy of the path, because the answer runs later, when the dialog is up. A request
// without a QFileDialog is cancelled.
Answer ChooseFile(const QString& path)
{
    return [path](const ui::ModalRequest& request)
    {
        auto* dialog = qobject_cast<QFileDialog*>(request.dialog);
        if (!dialog)
            return IDCANCEL;
        dialog->selectFile(path);
        return IDOK;
    };
}

// Fills in the data source name alone; the other fields of the input keep their defaults.
Answer DataLinkByName()
{
    return [](const ui::ModalRequest& request)
    {
        auto* dialog = qobject_cast<ADODB::DataLinkDialog*>(request.dialog);
        if (!dialog)
            return IDCANCEL;
        testsupport::ConnectionInput input;
        input.dsn = QString::fromLatin1(kDsn);
        testsupport::Fill(*dialog, input);
        return IDOK;
    };
}

// Gives the answer without touching the dialog, so IDOK accepts it with whatever it already holds.
Answer Reply(int answer)
{
    return [answer](const ui::ModalRequest&) { return answer; };
}

class OpenFilesTest : public testsupport::QueryWindowHost
{
protected:
    void SetUp() override
    {
        // A fatal failure here ends SetUp, and GoogleTest then skips the test body, so no test
        // runs without its data source.
        ASSERT_TRUE(odbc.IsReady()) << odbc.ErrorText().toStdString();
        QueryWindowHost::SetUp();
        app.SetUpRecentLists();
        folder = testsupport::MakeTempFolder("openfiles");
        sqlFile = folder + "/chosen.sql";
        // Closed when SetUp returns, which writes the text to disk before a test opens the file.
        QFile file(sqlFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("SELECT 7;\n");
    }

    static QString Text(CChildFrame* window)
    {
        return WindowStateOf(*window).m_pQryView->toPlainText();
    }
    // Gives an empty path for a window without a document, so isEmpty() can stand for "no file was
    // opened here".
    static QString PathOf(CChildFrame* window)
    {
        return window->GetActiveDocument() ? window->GetActiveDocument()->GetPathName() : QString();
    }

    // Built together with the test object, so it exists before SetUp runs. GoogleTest makes a new
    // object for each test, and the data source is set up anew with it.
    testsupport::NewQueryOdbcFixture odbc{QString::fromLatin1(kDsn),
                                          {QStringLiteral("CREATE TABLE t(a INTEGER)")}};
    QString folder;
    QString sqlFile;
};
} // namespace

// Each Open command opens the chosen file in a window connected its own way.
TEST_F(OpenFilesTest, EachOpenCommandOpensTheChosenFileInItsKindOfWindow)
{
    const QString udl = folder + "/link.udl";
    QString error;
    ASSERT_TRUE(ADODB::WriteUdlFile(udl, "Provider=MSDASQL.1;Data Source=" + QString(kDsn), error))
        << error.toStdString();
    const QString dsnString = "Provider=MSDASQL;DSN=" + QString(kDsn);
    const struct
    {
        UINT nID;
        const char* name;
        Answers answers;
        bool newWindow; // else the active window takes the file
        // Whether the window that took the file must have an open connection afterwards.
        bool connected;
    } cases[] = {
        {res::ID_FILE_OPEN, "File", Answers().On("FileDialog", ChooseFile(sqlFile)), false, true},
        {ID_FILE_OPEN_CURRENT_CONNECTION, "File with Current Connection",
         Answers().On("FileDialog", ChooseFile(sqlFile)), true, true},
        {ID_FILE_OPEN_CHANGED_CONNECTION, "File with Changed Connection Attributes",
         Answers()
             .On("FileDialog", ChooseFile(sqlFile))
             .On("DataLinkProperties", Reply(IDOK))
             .On("OdbcDriverConnect", Reply(IDOK)),
         true, true},
        {ID_FILE_OPEN_DATALINK, "File with New Connection > Data Link Properties",
         Answers().On("FileDialog", ChooseFile(sqlFile)).On("DataLinkProperties", DataLinkByName()),
         true, true},
        {ID_FILE_OPEN_DATALINK_FILE, "File with New Connection > From Data Link File",
         Answers()
             .On("FileDialog:Open File", ChooseFile(sqlFile))
             .On("FileDialog:Open Microsoft Universal Data Link (UDL) File", ChooseFile(udl)),
         true, true},
        {ID_FILE_OPEN_CONNECTION_STRING, "File with New Connection > Connection String",
         Answers()
             .On("FileDialog", ChooseFile(sqlFile))
             .On("CConnectConnectionStringDlg",
                 [&](const ui::ModalRequest& request)
                 {
                     auto* dialog = qobject_cast<CConnectConnectionStringDlg*>(request.dialog);
                     if (!dialog)
                         return IDCANCEL;
                     dialog->ConnectionStringEdit()->setPlainText(dsnString);
                     return IDOK;
                 }),
         true, true},
        {ID_FILE_OPEN_DISCONNECTED, "File Disconnected",
         Answers().On("FileDialog", ChooseFile(sqlFile)), true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each command starts with a connected active window that holds no file. The plain File
        // command puts the file there, and the commands for the current or changed connection have
        // a connection to start from.
        CChildFrame* active = OpenWindowConnectingTo(dsnString);
        ASSERT_NE(active, nullptr);
        const size_t before = frame->m_queryWindows.size();
        {
            ScopedDialogAnswerer answerer(c.answers);
            EXPECT_TRUE(frame->Commands().Execute(c.nID));
            // Runs pending events while the answerer is still installed, so a dialog that comes up
            // late is answered too.
            SettleEvents();
            ASSERT_FALSE(answerer.Requests().empty());
            // The file is asked for first; the connection dialogs, where a command has them, come
            // after it.
            EXPECT_EQ(answerer.Requests()[0].text, "Open File");
        }
        // With one window before, a command that opens a new window must leave two, and the plain
        // File command must leave one.
        ASSERT_EQ(frame->m_queryWindows.size(), before + (c.newWindow ? 1 : 0));
        // New windows are added at the back of the list, so back() is the one just opened.
        CChildFrame* target = c.newWindow ? frame->m_queryWindows.back() : active;
        EXPECT_EQ(PathOf(target), sqlFile);
        EXPECT_EQ(Text(target), "SELECT 7;\n");
        EXPECT_EQ(IsOpen(target), c.connected);
        if (c.newWindow)
        {
            // The window that was active must not have taken the file as well.
            EXPECT_TRUE(PathOf(active).isEmpty());
        }
        EXPECT_EQ(app.m_recentFiles.GetList()->Entry(0), sqlFile);
        // Walks over a copy, because destroying a window takes it out of m_queryWindows and would
        // invalidate an iterator into that list.
        for (CChildFrame* window : std::list<CChildFrame*>(frame->m_queryWindows))
            window->DestroyWindow();
        SettleEvents();
    }
}

// The ODBC data sources command opens nothing when its prompt is cancelled;
// Data Link Properties cancelled opens nothing either.
TEST_F(OpenFilesTest, ACancelledConnectionOpensNothing)
{
    for (const UINT nID : {33207u, 33203u})
    {
        CChildFrame* active = OpenWindowConnectingTo("Provider=MSDASQL;DSN=" + QString(kDsn));
        ASSERT_NE(active, nullptr);
        const size_t before = frame->m_queryWindows.size();
        {
            ScopedDialogAnswerer answerer(
                [&](const ui::ModalRequest& request)
                {
                    // The file is chosen and all other dialogs are cancelled, so the command stops
                    // at the connection and not at the file.
                    if (request.kind == "FileDialog")
                        return ChooseFile(sqlFile)(request);
                    return IDCANCEL;
                });
            EXPECT_TRUE(frame->Commands().Execute(nID));
            SettleEvents();
            // At least the file dialog and one connection prompt. A single request would mean that
            // the command ended before it reached the cancel under test.
            EXPECT_GE(answerer.Requests().size(), 2u) << nID;
        }
        EXPECT_EQ(frame->m_queryWindows.size(), before) << nID;
        // The file that was already chosen must not end up in the active window either.
        EXPECT_TRUE(PathOf(active).isEmpty());
        active->DestroyWindow();
        SettleEvents();
    }
}

// Open File on the window that holds the same file: nothing happens while it
// is unmodified; modified, the save prompt comes first and the file is read
// again.
TEST_F(OpenFilesTest, OpeningTheActiveWindowsOwnFileReloadsItOnlyWhenModified)
{
    CChildFrame* window = OpenDisconnectedWindow();
    ASSERT_NE(window, nullptr);
    // Loads the file into the window just opened, as the text check below confirms, so that window
    // is now the one holding it.
    ASSERT_NE(app.OpenDocumentFile(sqlFile), nullptr);
    ASSERT_EQ(Text(window), "SELECT 7;\n");
    {
        ScopedDialogAnswerer answerer(Answers().On("FileDialog", ChooseFile(sqlFile)));
        EXPECT_TRUE(frame->Commands().Execute(res::ID_FILE_OPEN));
        SettleEvents();
        // The file dialog is the sole request: an unmodified document brings no save prompt.
        EXPECT_EQ(answerer.Requests().size(), 1u);
    }
    WindowStateOf(*window).m_pQryView->setPlainText("SELECT 8;");
    // Marks the document as changed explicitly, so the test does not depend on the edit above
    // doing so.
    window->GetActiveDocument()->SetModifiedFlag(TRUE);
    {
        // IDNO declines to save, so "SELECT 8;" is dropped and the text on disk, "SELECT 7;", has
        // to come back.
        ScopedDialogAnswerer answerer(
            Answers().On("FileDialog", ChooseFile(sqlFile)).On("MessageBox", Reply(IDNO)));
        EXPECT_TRUE(frame->Commands().Execute(res::ID_FILE_OPEN));
        SettleEvents();
        ASSERT_EQ(answerer.Requests().size(), 2u);
        // The prompt is the second request: it appears after the file has been chosen, and names
        // the document about to be replaced.
        EXPECT_EQ(answerer.Requests()[1].text, "Save changes to:\n'" + sqlFile + "'?");
    }
    EXPECT_EQ(Text(window), "SELECT 7;\n");
    EXPECT_FALSE(window->GetActiveDocument()->IsModified());
}

// A lone file on the command line opens in a window connected through the
// Data Link Properties dialog; cancelled, nothing opens.
TEST_F(OpenFilesTest, ALoneFileOnTheCommandLineOpensThroughTheDataLinkDialog)
{
    {
        ScopedDialogAnswerer answerer(Answers().On("DataLinkProperties", Reply(IDCANCEL)));
        // True even though the dialog is cancelled, so the return value does not tell whether a
        // file was opened; the window list does.
        EXPECT_TRUE(app.ProcessCommandLine({sqlFile}));
        SettleEvents();
        EXPECT_TRUE(frame->m_queryWindows.empty());
    }
    {
        ScopedDialogAnswerer answerer(Answers().On("DataLinkProperties", DataLinkByName()));
        EXPECT_TRUE(app.ProcessCommandLine({sqlFile}));
        SettleEvents();
    }
    // The cancelled first run left nothing behind, so the second run alone accounts for this
    // window.
    ASSERT_EQ(frame->m_queryWindows.size(), 1u);
    EXPECT_EQ(PathOf(frame->m_queryWindows.back()), sqlFile);
    EXPECT_TRUE(IsOpen(frame->m_queryWindows.back()));
    // The cancelled run earlier in this test does not count as an error either.
    EXPECT_EQ(app.m_nExitStatus, 0);
}

// The shell's open request: a new window connected like the active one, or
// disconnected like it; other commands show the usage text.
TEST_F(OpenFilesTest, TheShellsOpenRequestFollowsTheActiveWindow)
{
    CChildFrame* connected = OpenWindowConnectingTo("Provider=MSDASQL;DSN=" + QString(kDsn));
    ASSERT_NE(connected, nullptr);
    {
        // An empty set of answers turns any dialog into a failure, so the new window has to
        // connect without asking. The braces matter: with parentheses the line would declare a
        // function.
        ScopedDialogAnswerer answerer{Answers()};
        EXPECT_TRUE(app.OnDDECommand(CSingleInstance::MakeOpenCommand(sqlFile)));
        SettleEvents();
    }
    ASSERT_EQ(frame->m_queryWindows.size(), 2u);
    EXPECT_EQ(PathOf(frame->m_queryWindows.back()), sqlFile);
    EXPECT_TRUE(IsOpen(frame->m_queryWindows.back()));

    // This third window is now the active one, so the next request must follow it and not the
    // connected windows opened before.
    CChildFrame* disconnected = OpenDisconnectedWindow();
    ASSERT_NE(disconnected, nullptr);
    {
        ScopedDialogAnswerer answerer{Answers()};
        EXPECT_TRUE(app.OnDDECommand(CSingleInstance::MakeOpenCommand(sqlFile)));
        SettleEvents();
    }
    // Two windows from the first part, the disconnected one, and the one opened by the request.
    ASSERT_EQ(frame->m_queryWindows.size(), 4u);
    EXPECT_EQ(PathOf(frame->m_queryWindows.back()), sqlFile);
    EXPECT_TRUE(WindowStateOf(*frame->m_queryWindows.back()).m_bDisconnected);

    {
        ScopedDialogAnswerer answerer(Answers().On("MessageBox", Reply(IDOK)));
        // Neither string is a usable request: the first has a verb other than open, the second
        // lacks its closing quote, parenthesis and bracket. Both return false, yet the two
        // together bring up just one message.
        EXPECT_FALSE(app.OnDDECommand("[print(\"" + sqlFile + "\")]"));
        EXPECT_FALSE(app.OnDDECommand("[open(\"" + sqlFile));
        ASSERT_EQ(answerer.Requests().size(), 1u);
        EXPECT_TRUE(answerer.Requests()[0].text.startsWith(
            "An unsupported DDE command received.\n\nUsage: OVADO61"));
    }
    // Unchanged from before, so neither refused command opened its file.
    EXPECT_EQ(frame->m_queryWindows.size(), 4u);
}

// -f opens each listed file in a window of its own, all connected alike,
// and runs nothing; -c alone opens one connected window.
TEST_F(OpenFilesTest, TheCommandLineOpensListedFilesWithoutRunningThem)
{
    const QString second = folder + "/second.sql";
    {
        // The block closes the file, so its text is on disk before the command line is processed.
        QFile file(second);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("SELECT 8;\n");
    }
    const QString connection = "Provider=MSDASQL;DSN=" + QString(kDsn);
    {
        ScopedDialogAnswerer answerer{Answers()};
        // The list is split at the bar, and the blank after it must not become part of the second
        // path, as the PathOf check on the last window shows. No dialog may appear, since the
        // connection string is given.
        EXPECT_TRUE(app.ProcessCommandLine({"-c", connection, "-f", sqlFile + "| " + second}));
        SettleEvents();
    }
    ASSERT_EQ(frame->m_queryWindows.size(), 2u);
    // The windows keep the order of the list: the first file in front, the second at the back.
    EXPECT_EQ(PathOf(frame->m_queryWindows.front()), sqlFile);
    EXPECT_EQ(PathOf(frame->m_queryWindows.back()), second);
    for (CChildFrame* window : frame->m_queryWindows)
    {
        EXPECT_TRUE(IsOpen(window));
        // The files are loaded but their SQL is not started, and below, the batch settings of the
        // windows and the application stay at 0.
        EXPECT_FALSE(WindowStateOf(*window).m_bRunning);
        EXPECT_EQ(WindowStateOf(*window).m_bBatchCloseMode, 0);
    }
    EXPECT_EQ(app.m_bBatchExecute, 0);
    EXPECT_EQ(app.m_bBatchLogOpen, 0);
    EXPECT_EQ(app.m_nExitStatus, 0);
    // Closes both windows through a copy of the list, so the next part can expect exactly one
    // window.
    for (CChildFrame* window : std::list<CChildFrame*>(frame->m_queryWindows))
        window->DestroyWindow();
    SettleEvents();

    {
        ScopedDialogAnswerer answerer{Answers()};
        // The switch is given in upper case here and must work like the -c above.
        EXPECT_TRUE(app.ProcessCommandLine({"-C", connection}));
        SettleEvents();
    }
    ASSERT_EQ(frame->m_queryWindows.size(), 1u);
    EXPECT_TRUE(IsOpen(frame->m_queryWindows.back()));
    EXPECT_TRUE(PathOf(frame->m_queryWindows.back()).isEmpty());
}

// The Open dialog starts in the document's folder, else the folder last used
// with the window's connection, else "File Open Initial Dir", else the
// documents folder.
TEST_F(OpenFilesTest, TheOpenDialogStartsInTheFolderOfTheDocumentOrTheConnection)
{
    CChildFrame* window = OpenWindowConnectingTo("Provider=MSDASQL;DSN=" + QString(kDsn));
    ASSERT_NE(window, nullptr);
    const QString remembered = testsupport::MakeTempFolder("remembered");
    // Stores the folder under the caption of the window's connection, where the Open command must
    // find it again. Only the folder matters: x.sql is never created.
    statefile::RememberFileFolder(app.m_state, remembered + "/x.sql",
                                  FormatConnectionCaption(window, TRUE, FALSE));
    const QString initial = testsupport::MakeTempFolder("initialdir");
    WriteProfileString("General", QStringLiteral("File Open Initial Dir"), initial);

    // Runs the Open command, notes the folder its dialog starts in, and cancels, so no file is
    // opened and the next call finds the window unchanged. The result is empty if no file dialog
    // appeared.
    auto startFolder = [&]
    {
        QString shown;
        ScopedDialogAnswerer answerer{
            Answers().On("FileDialog",
                         [&](const ui::ModalRequest& request)
                         {
                             auto* dialog = qobject_cast<QFileDialog*>(request.dialog);
                             if (dialog)
                                 shown = dialog->directory().absolutePath();
                             return IDCANCEL;
                         })};
        EXPECT_TRUE(frame->Commands().Execute(res::ID_FILE_OPEN));
        SettleEvents();
        return shown;
    };
    // Both the remembered and the initial folder are set here, and the remembered one wins. The
    // steps below take away one source at a time, so each call must fall through to the next.
    EXPECT_EQ(startFolder(), remembered);
    // The stored entry stays but its folder is gone; a folder that no longer exists has to be
    // passed over.
    ASSERT_TRUE(QDir(remembered).removeRecursively());
    EXPECT_EQ(startFolder(), initial);
    WriteProfileString("General", QStringLiteral("File Open Initial Dir"), QString());
    EXPECT_EQ(startFolder(), app.GetDocumentsFolder());
    // Gives the window a document with a path, so the document's own folder now goes before the
    // other sources.
    ASSERT_NE(app.OpenDocumentFile(sqlFile), nullptr);
    EXPECT_EQ(startFolder(), folder);
}
