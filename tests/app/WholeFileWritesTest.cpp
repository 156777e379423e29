// Every writer of the program, made to fail by the system itself part-way
// through a small file: a file size limit (RLIMIT_FSIZE, SIGXFSZ ignored)
// makes write() fail with EFBIG past the limit, as a full disk fails it with
// ENOSPC, and binds root too. The new bytes are more than the limit and
// fewer than a library's write buffer holds, so a writer that trusts a
// buffered write and renames anyway is caught. Each writer must leave the
// old file byte for byte, no temporary file beside it, and say so in the
// program's words; a script window stays modified and its close still
// asks; an unattended run ends with status 1 and says why on standard
// error.
#include "app/StateFile.h"
#include "common/CommandIds.h"
#include "common/FileHelpers.h"
#include "common/WindowLock.h"
#include "dialogs/EditorOptionsDlg.h"
#include "dialogs/SettingsFile.h"
#include "platform/ado/Udl.h"
#include "platform/registry/Profile.h"
#include "platform/registry/RegistryStore.h"
#include "platform/ui/CommandIds.h"
#include "platform/ui/Commands.h"
#include "platform/ui/Document.h"
#include "platform/ui/Modal.h"
#include "results/ResultView.h"
#include "tests/dialogs/OptionsDialogScript.h"
#include "tests/results/MenuCommand.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/MenuText.h"
#include "tests/support/QueryWindowHost.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/UnattendedRun.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QPointer>

#include <functional>

namespace
{
using testsupport::ReadWholeFile;
using testsupport::SettleEvents;
using testsupport::WriteWholeFile;

// The limit the writers run under, and the size of what they are to write:
// past the limit, well inside the 16 KB a library's file buffer holds.
constexpr qint64 kLimit = 4096;
constexpr int kNewSize = 8000;

const QString kDiskFull = QStringLiteral("The disk is full.");

// What a writer told the user, and how an unattended run ended.
struct Told
{
    QStringList texts;
    int status = -1; // the exit status of a run; -1 for a writer in this process
};

class WholeFileWritesTest : public testsupport::QueryWindowHost
{
public:
    void TearDown() override
    {
        for (CChildFrame* window : frame->m_queryWindows)
            if (CDocument* doc = window->GetActiveDocument())
                doc->SetModifiedFlag(FALSE);
        QueryWindowHost::TearDown();
    }

    CMainFrame* Frame() const { return frame; }

    // Chooses the command nID from the main window's menu named menu, as
    // the user does; false when it is missing or greyed.
    bool Choose(const QString& menu, UINT nID)
    {
        QMenu* top = frame->GetFrameMenu(menu);
        QAction* item = top ? testsupport::FindCommandItem(top, nID) : nullptr;
        if (!item)
            return false;
        frame->Commands().UpdateMenu(top);
        frame->Commands().UpdateMenu(testsupport::MenuHolding(top, item));
        if (!item->isEnabled())
            return false;
        item->trigger();
        SettleEvents();
        return true;
    }

    // Every modal request while act runs, answered: message boxes with
    // IDOK (or answer when given), file dialogs with path.
    QStringList Answering(const std::function<void()>& act, const QString& path = QString(),
                          int answer = IDOK)
    {
        QStringList texts;
        testsupport::ModalAnswererScope answerer(
            [&](const ui::ModalRequest& request)
            {
                if (auto* dialog = qobject_cast<QFileDialog*>(request.dialog))
                {
                    dialog->selectFile(path);
                    return IDOK;
                }
                texts << request.text;
                return answer;
            });
        act();
        return texts;
    }

    // A query window showing the script at path, its text then changed by
    // typing, as the user changes it.
    CChildFrame* OpenChangedScript(const QString& path)
    {
        CChildFrame* window = frame->CreateQueryWindow(QString(), path, QString(), TRUE);
        SettleEvents();
        if (!window)
            return nullptr;
        CQryView* view = WindowStateOf(*window).m_pQryView;
        view->moveCursor(QTextCursor::End);
        view->setFocus();
        for (const QChar c : QStringLiteral("--"))
        {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(view, &press);
        }
        view->insertPlainText(QString(kNewSize, QLatin1Char('x')));
        SettleEvents();
        return window;
    }

    // A script window whose save (File > Save, or File > Save As onto the
    // same file) fails: what was said, and that the window still shows "*"
    // and its File > Close asks about the text.
    Told SaveScript(const QString& path, UINT nSaveCommand)
    {
        Told told;
        CChildFrame* window = OpenChangedScript(path);
        if (!window)
        {
            told.texts << "no window";
            return told;
        }
        CDocument* doc = window->GetActiveDocument();
        {
            testsupport::ScopedFileSizeLimit limit(kLimit);
            if (!limit.Active())
                told.texts << "no limit";
            told.texts << Answering(
                [&]
                {
                    if (!Choose(QStringLiteral("&File"), nSaveCommand))
                        told.texts << "the save command is missing or greyed";
                },
                path, IDYES);
        }
        if (!doc->GetTitle().contains(QLatin1Char('*')))
            told.texts << "no * in the title: " + doc->GetTitle();
        QPointer<CChildFrame> alive(window);
        const QStringList asked =
            Answering([&] { Choose(QStringLiteral("&File"), res::ID_CLOSE_WINDOW_AND_CONNECTION); },
                      QString(), IDCANCEL);
        if (asked.size() != 1 || !asked.front().startsWith(QStringLiteral("Save changes to:")))
            told.texts << "the close asked: " + asked.join(u'|');
        if (alive)
            doc->SetModifiedFlag(FALSE);
        return told;
    }

    // An unattended run of the program under the limit, after a first run
    // without it made the settings, so the run's own output is what fails.
    static Told Run(const QString& home, const QStringList& arguments, qint64 limit)
    {
        Told told;
        const testsupport::UnattendedResult first = testsupport::RunUnattended(
            home, {"-c", Sqlite(home), "-e", "small.sql", "-g", home + "/work/first.log"});
        if (first.exitCode != 0)
            told.texts << "the first run failed: " + QString::fromUtf8(first.standardError);
        testsupport::SpawnedProcess program;
        program.SetFileSizeLimit(limit);
        if (!testsupport::StartUnattended(program, home,
                                          QStringList{"-c", Sqlite(home)} + arguments))
            return told;
        const testsupport::UnattendedResult run = testsupport::FinishUnattended(program, 60000);
        told.texts << QString::fromUtf8(run.standardError);
        told.status = run.finished && run.exitedNormally ? run.exitCode : -2;
        return told;
    }

    static QString Sqlite(const QString& home)
    {
        return "Provider=MSDASQL;Extended Properties=\"DRIVER={SQLite3};Database=" + home +
               "/run.db\"";
    }
};

// Some 8,000 bytes of result in every output format.
const QByteArray kSmallQuery =
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 120)\n"
    "SELECT i, printf('%050d', i) AS padding FROM n\nGO\n";

TEST_F(WholeFileWritesTest, AWriteThatFailsLeavesTheOldFileAndIsSaid)
{
    struct Case
    {
        const char* name;
        const char* file;    // the written file, in the case's folder
        QByteArray oldBytes; // what it held before
        // Writes the file at path in the folder home; what was told.
        std::function<Told(WholeFileWritesTest&, const QString& home, const QString& path)> write;
        bool bKeepsOld = true; // a log is made anew by every run
    };
    const QByteArray oldScript = "SELECT 'old';\n";
    // Other programs' defaults, a little less than the limit.
    QByteArray oldList = "[Default Applications]\n";
    for (int i = 0;; ++i)
    {
        const QByteArray line = "text/x-other" + QByteArray::number(i) + "=other.desktop;\n";
        if (oldList.size() + line.size() > kLimit)
            break;
        oldList += line;
    }
    const auto run = [](const QStringList& output, qint64 limit = kLimit)
    {
        return [output, limit](WholeFileWritesTest&, const QString& home, const QString& path)
        {
            QStringList arguments = output;
            arguments.replaceInStrings(QStringLiteral("%path"), path);
            return Run(home, arguments, limit);
        };
    };
    const Case cases[] = {
        {"a script's File > Save", "script.sql", oldScript,
         [](WholeFileWritesTest& test, const QString&, const QString& path)
         { return test.SaveScript(path, ID_FILE_SAVE); }},
        {"a script's File > Save As onto its file", "script.sql", oldScript,
         [](WholeFileWritesTest& test, const QString&, const QString& path)
         { return test.SaveScript(path, ID_FILE_SAVE_AS); }},
        {"-o of a small result as delimited text", "out.csv", "\"old\"\r\n",
         run({"-i", "small.sql", "-o", "%path"})},
        {"-o of a small result as text", "out.txt", "old\r\n",
         run({"-i", "small.sql", "-o", "%path"})},
        {"-o of a small result as a web page", "out.htm", "<p>old</p>",
         run({"-i", "small.sql", "-o", "%path"})},
        {"-o of a small result as XML", "out.xml", "<old/>",
         run({"-i", "small.sql", "-o", "%path"})},
        {"-o of a small result as a TableGram", "out.adtg", "old",
         run({"-i", "small.sql", "-o", "%path"})},
        // The log's header alone passes a limit of 100 bytes.
        {"the -g log of a run", "run.log", "old log", run({"-e", "small.sql", "-g", "%path"}, 100),
         false},
        {"the results pane's Save", "results.txt", "old results",
         [](WholeFileWritesTest& test, const QString&, const QString& path)
         {
             Told told;
             CChildFrame* window =
                 test.Frame()->CreateQueryWindow(QString(), QString(), QString(), TRUE);
             SettleEvents();
             {
                 CWindowLock lock(*window);
                 WindowStateOf(*window).m_strMessages = QString(kNewSize, QLatin1Char('m'));
             }
             window->ShowMessagesPane();
             SettleEvents();
             testsupport::ScopedFileSizeLimit limit(kLimit);
             told.texts << test.Answering(
                 [&] { WindowStateOf(*window).m_pResultView->OnFileSaveAs(); }, path);
             return told;
         }},
        {"Tools > Options > Editor, the default editor (mimeapps.list)", "mimeapps.list", oldList,
         [](WholeFileWritesTest& test, const QString& home, const QString&)
         {
             testsupport::ScopedEnv config("XDG_CONFIG_HOME", home + "/case");
             testsupport::ScopedEnv data("XDG_DATA_HOME", home + "/data");
             WriteProfileInt(QStringLiteral("Options\\Editor"), QStringLiteral("Default Editor"),
                             0);
             Told told;
             optionstest::DialogScript<CEditorOptionsDlg> script(
                 {[](CEditorOptionsDlg& dialog)
                  {
                      qobject_cast<QCheckBox*>(dialog.Control(1041))->setChecked(true);
                      return optionstest::ClickButton(dialog, QDialogButtonBox::Ok);
                  }});
             {
                 testsupport::ScopedFileSizeLimit limit(kLimit);
                 if (!resultstest::ChooseMenuItem(test.Frame(), {"Tools", "Options", "Editor..."}))
                     told.texts << "no Tools > Options > Editor...";
                 SettleEvents();
             }
             told.texts << script.m_messages;
             return told;
         }},
        {"the state file", "state.txt", "Old|1\n",
         [](WholeFileWritesTest&, const QString&, const QString& path)
         {
             statefile::StateFileData data;
             for (int i = 0; i < 200; ++i)
                 data.folderLocations << QStringLiteral("Key%1%2/some/folder/%1")
                                             .arg(i)
                                             .arg(QLatin1String(statefile::kFolderLocationMarker));
             Told told;
             QString error;
             testsupport::ScopedFileSizeLimit limit(kLimit);
             if (statefile::WriteStateFile(path, data, true, true, error))
                 told.texts << "written";
             told.texts << error;
             return told;
         }},
        {"the settings export", "export.ovado61s", "old settings",
         [](WholeFileWritesTest&, const QString& home, const QString& path)
         {
             WriteProfileString(QStringLiteral("WholeFile"), QStringLiteral("Padding"),
                                QString(kNewSize, QLatin1Char('p')));
             SettingsFileHost host;
             host.stateFilePath = home + "/state.txt";
             WriteWholeFile(host.stateFilePath, "Key|1\n");
             Told told;
             QString error;
             {
                 testsupport::ScopedFileSizeLimit limit(kLimit);
                 if (WriteSettingsFile(error, path, host))
                     told.texts << "written";
             }
             WriteProfileString(QStringLiteral("WholeFile"), std::optional<QString>(),
                                std::optional<QString>());
             told.texts << error;
             return told;
         }},
        {"a report of the driver or provider information", "report.txt", "old report",
         [](WholeFileWritesTest&, const QString&, const QString& path)
         {
             Told told;
             QString error;
             testsupport::ScopedFileSizeLimit limit(kLimit);
             if (WriteFileWhole(path, QByteArray(kNewSize, 'r'), error))
                 told.texts << "written";
             told.texts << error;
             return told;
         }},
        {"a data link file", "link.udl", "old link",
         [](WholeFileWritesTest&, const QString&, const QString& path)
         {
             Told told;
             QString error;
             testsupport::ScopedFileSizeLimit limit(kLimit);
             if (ADODB::WriteUdlFile(path,
                                     "Provider=MSDASQL.1;Data Source=" +
                                         QString(kNewSize / 2, QLatin1Char('d')),
                                     error))
                 told.texts << "written";
             // The data link layer says the system's own words.
             told.texts << error.replace(QStringLiteral("File too large"), kDiskFull);
             return told;
         }},
    };

    const QString home = testsupport::MakeUnattendedHome(QStringLiteral("wholefile"));
    WriteWholeFile(home + "/work/small.sql", kSmallQuery);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const QString folder = home + "/case";
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = folder + '/' + QLatin1String(c.file);
        WriteWholeFile(path, c.oldBytes);

        // Settings the program saves meanwhile (the results pane's Save
        // remembers its folder) pass the limit too; the program says so in
        // its idle time, which this answers.
        QStringList idle;
        testsupport::ModalAnswererScope idleAnswerer(
            [&](const ui::ModalRequest& request)
            {
                idle << request.text;
                return IDOK;
            });
        const Told told = c.write(*this, home, path);
        SettleEvents();
        // A save of settings under way when the limit ended is waited for,
        // and its failure taken here rather than at a later test's idle time.
        CRegistryStore::Default().Flush();
        if (const QString problem = CRegistryStore::Default().TakeSaveProblem(); !problem.isEmpty())
            idle << problem;
        for (const QString& text : idle)
            EXPECT_TRUE(text.startsWith(QStringLiteral("The settings could not be saved")))
                << text.toStdString();

        const QString said = told.texts.join(u'|');
        EXPECT_TRUE(said.contains(QLatin1Char('\'') + path + QLatin1Char('\'')) &&
                    said.contains(kDiskFull))
            << said.toStdString();
        if (told.status != -1)
        {
            EXPECT_EQ(told.status, 1) << said.toStdString();
        }
        if (c.bKeepsOld)
        {
            EXPECT_EQ(ReadWholeFile(path), c.oldBytes);
        }
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System),
                  QStringList{QLatin1String(c.file)});
    }
}

} // namespace
