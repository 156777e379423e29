/*
 * Opens documents, programs, web addresses, folders and terminals on a throwaway desktop and
 * checks what was really started. The fixture points the XDG variables at new folders; a test then
 * writes desktop entries and recorder scripts there, calls the launcher, and reads the file the
 * recorder leaves behind. The started process is detached, so that file is the only channel back
 * and has to be waited for. Order matters: the desktop is set up first, then entries and scripts
 * are written, and only then is something opened. One test replaces the program starter with a
 * function that just notes what would have run.
 */
#include "platform/shell/Launch.h"
#include "platform/com/LastError.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QUrl>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <optional>
#include <unistd.h>
#include <vector>

namespace
{
// Changes one environment variable for as long as the object lives and puts the earlier state back
// in the destructor. Two objects for the same variable must end in reverse order of creation, or
// the later one brings back the value the earlier one had set.
class ScopedEnv
{
public:
    // A null value unsets the variable, while an empty string leaves it set but empty.
    ScopedEnv(const char* name, const QString* value) : m_name(name)
    {
        // The old value is copied before the change, since setenv and unsetenv may invalidate the
        // pointer getenv returned.
        if (const char* old = std::getenv(name))
            m_old = QByteArray(old);
        if (value)
            ::setenv(name, value->toUtf8().constData(), 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv()
    {
        // A variable that was not set before is unset again rather than left empty, as programs
        // can tell the two apart.
        if (m_old)
            ::setenv(m_name, m_old->constData(), 1);
        else
            ::unsetenv(m_name);
    }
    // A copy would restore the same variable a second time, possibly after someone else had
    // changed it.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; the callers here pass string
    // literals.
    const char* m_name;
    // No value means the variable was not set; an empty array means it was set to nothing.
    std::optional<QByteArray> m_old;
};

// A private desktop: its own XDG data and config folders holding nothing but
// what a test writes, and recording programs that write their arguments
// (and working folder) to a file, so what was started can be checked.
class LaunchTest : public ::testing::Test
{
protected:
    void SetUp() override { UseFreshDesktop(); }

    // Destroying the guards gives the next test the original environment. They cover different
    // variables, so the order in which they go does not matter.
    void TearDown() override { m_env.clear(); }

    // Points every XDG folder at new empty folders, so only what the test
    // writes is registered.
    void UseFreshDesktop()
    {
        // The former guards must go before new ones are made. Otherwise the new ones would save
        // the previous desktop's folders as the old values and bring those back at the end.
        m_env.clear();
        // Paths taken from m_root before this call still name the former desktop, so a test that
        // calls this again has to write its files anew.
        m_root = testsupport::MakeTempFolder("launch");
        for (const char* sub : {"data/applications", "config", "sysdata", "sysconfig", "bin"})
            QDir().mkpath(m_root + "/" + sub);
        // The system's MIME type database, without the system's applications.
        QFile::link("/usr/share/mime", m_root + "/sysdata/mime");
        // The guards read these strings only while they are constructed, so locals are enough.
        const QString data = m_root + "/data", config = m_root + "/config";
        const QString sysData = m_root + "/sysdata", sysConfig = m_root + "/sysconfig";
        m_env.emplace_back(std::make_unique<ScopedEnv>("XDG_DATA_HOME", &data));
        m_env.emplace_back(std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", &config));
        m_env.emplace_back(std::make_unique<ScopedEnv>("XDG_DATA_DIRS", &sysData));
        m_env.emplace_back(std::make_unique<ScopedEnv>("XDG_CONFIG_DIRS", &sysConfig));
        // A null pointer unsets the variable: neither the desktop the tests run under nor the
        // user's preferred terminal may influence the choice of program.
        m_env.emplace_back(std::make_unique<ScopedEnv>("XDG_CURRENT_DESKTOP", nullptr));
        m_env.emplace_back(std::make_unique<ScopedEnv>("TERMINAL", nullptr));
    }

    // Writes an executable script that records its arguments, one a line,
    // then its working folder, into <name>.out next to it.
    QString WriteRecorder(const QString& name, const QString& folder = QString())
    {
        const QString dir = folder.isEmpty() ? m_root + "/bin" : folder;
        QDir().mkpath(dir);
        const QString path = dir + "/" + name;
        // The output is named after the script alone and lies in m_root, so recorders of the same
        // name in different folders would write to the same file.
        const QString out = m_root + "/" + QFileInfo(name).fileName() + ".out";
        // The script writes to a .part file and renames it at the end, so whoever waits for the
        // .out file never reads half of it. mv is called by its full path because one test reduces
        // PATH to the bin folder; printf and pwd are normally built into the shell. The single
        // quotes keep blanks in the paths intact.
        WriteText(path, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + out + ".part'\npwd >> '" + out +
                            ".part'\n/bin/mv '" + out + ".part' '" + out + "'\n");
        // A newly written file has no execute bit, and without it the script could not be started
        // directly.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    // Registers a program for the given types. The exec text goes in as it is, so the caller does
    // the quoting; mimeTypes is a list with a semicolon after the entries, and extra holds whole
    // lines, line end included, that join the same group.
    void WriteEntry(const QString& id, const QString& exec, const QString& mimeTypes,
                    const QString& extra = QString())
    {
        WriteText(m_root + "/data/applications/" + id,
                  "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" + exec +
                      "\nMimeType=" + mimeTypes + "\n" + extra);
    }

    // Writes the user's own associations, in the folder XDG_CONFIG_HOME points at. An empty text
    // gives an empty file and so changes no association.
    void WriteMimeApps(const QString& text) { WriteText(m_root + "/config/mimeapps.list", text); }

    QString WriteDocument(const QString& name, const QByteArray& contents = "some text\n")
    {
        const QString path = m_root + "/docs/" + name;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(contents);
        return path;
    }

    // The lines a recorder wrote, waiting for the detached process; empty
    // when it did not run within the time limit.
    QStringList Recorded(const QString& name, int milliseconds = 10000)
    {
        // The name is the script's bare file name, without a folder, to match what WriteRecorder
        // uses for its output.
        const QString out = m_root + "/" + name + ".out";
        QDeadlineTimer deadline(milliseconds);
        // Polling is needed since the launcher does not wait for the program. An existing file
        // ends the wait at once, so output from an earlier run must be removed first.
        while (!QFile::exists(out) && !deadline.hasExpired())
            QThread::msleep(20);
        QFile file(out);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // Skipping empty parts drops the piece after the last line end, and also the blank line
        // printf writes when there are no arguments. The last line left is the working folder: one
        // argument gives two lines.
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    // ASSERT_TRUE needs a function returning void. When it fails it leaves only this helper; the
    // test is marked failed but carries on.
    static void WriteText(const QString& path, const QString& text)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    }

    QString m_root;
    // Held by pointer because a ScopedEnv can be neither copied nor moved, which a growing vector
    // would require.
    std::vector<std::unique_ptr<ScopedEnv>> m_env;
};

// One desktop entry to be registered for a case, together with the recorder script it runs.
struct EntrySpec
{
    const char* recorder; // the entry is <recorder>.desktop running that recorder
    const char* mimeTypes;
    const char* extra;
};

// A small desktop, a document to open on it, and the recorder that should receive the document.
struct DocumentCase
{
    const char* label;
    std::vector<EntrySpec> entries;
    // Text for mimeapps.list; empty when the entries alone decide.
    const char* mimeApps;
    const char* document;
    const char* expectedRecorder; // nullptr: nothing is registered
};

// Builds a desktop for each case, opens the document and checks which recorder ran. Where none is
// expected, the call must fail with ERROR_NO_ASSOCIATION.
TEST_F(LaunchTest, DocumentsOpenWithTheProgramRegisteredForTheirType)
{
    // In the case with a default, missing.desktop is never written, so the lookup has to go on to
    // second.desktop in the list, although first.desktop handles the type too.
    const DocumentCase cases[] = {
        {"the only entry listing the type",
         {{"first", "text/plain;", ""}},
         "",
         "report.txt",
         "first"},
        {"a parent type's program opens a subtype (SQL is text)",
         {{"first", "text/plain;", ""}},
         "",
         "query.sql",
         "first"},
        {"the default in mimeapps.list wins over other entries",
         {{"first", "text/plain;", ""}, {"second", "text/plain;", ""}},
         "[Default Applications]\ntext/plain=missing.desktop;second.desktop;\n",
         "report.txt",
         "second"},
        {"an added association counts",
         {{"second", "", ""}},
         "[Added Associations]\ntext/plain=second.desktop;\n",
         "report.txt",
         "second"},
        {"a removed association is not used",
         {{"first", "text/plain;", ""}},
         "[Removed Associations]\ntext/plain=first.desktop;\n",
         "report.txt",
         nullptr},
        {"a hidden entry is not used",
         {{"first", "text/plain;", "Hidden=true\n"}},
         "",
         "report.txt",
         nullptr},
        {"an entry whose TryExec is not installed is not used",
         {{"first", "text/plain;", "TryExec=no-such-program-ov\n"}},
         "",
         "report.txt",
         nullptr},
        {"a type nobody handles", {{"first", "text/plain;", ""}}, "", "data.ovbin", nullptr},
    };
    for (const DocumentCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Without a new desktop, entries of the previous case would still be registered and could
        // take the document.
        UseFreshDesktop();
        for (const EntrySpec& entry : c.entries)
            WriteEntry(QString(entry.recorder) + ".desktop",
                       WriteRecorder(entry.recorder) + " --open %f", entry.mimeTypes, entry.extra);
        WriteMimeApps(c.mimeApps);
        // The type nobody handles needs contents that do not look like text, or the text program
        // could claim the file.
        const bool binary = QString(c.document).endsWith(".ovbin");
        // The length is given because the bytes contain a zero, at which a plain C string would
        // end after two bytes.
        const QString document = WriteDocument(c.document, binary ? QByteArray("\x01\x02\0\xff", 4)
                                                                  : QByteArray("select 1;\n"));
        unsigned error = 0;
        // The extra argument is meant for programs; a document's handler must not receive it,
        // which the line count below shows.
        const bool opened = shell::ShellExecuteOpen(document, {"ignored"}, error);
        if (!c.expectedRecorder)
        {
            EXPECT_FALSE(opened);
            EXPECT_EQ(error, ERROR_NO_ASSOCIATION);
            continue;
        }
        ASSERT_TRUE(opened) << error;
        const QStringList lines = Recorded(c.expectedRecorder);
        // Three lines are the option from the Exec line, the document and the working folder. Had
        // "ignored" been passed on, there would be four.
        ASSERT_EQ(lines.size(), 3) << lines.join('|').toStdString();
        EXPECT_EQ(lines[0], "--open");
        EXPECT_EQ(lines[1], document);
    }
}

// Covers quoted arguments and the field codes of an Exec line: %c becomes the entry's name, %% a
// single percent sign, %i the two arguments --icon and the icon's name, and %U the document.
TEST_F(LaunchTest, ExecLineQuotingAndFieldCodes)
{
    // Both the folder and the script have a blank in their name, so the program is found only if
    // the quotes around it are honoured.
    const QString recorder = WriteRecorder("view er", m_root + "/bin dir");
    WriteEntry("viewer.desktop",
               "\"" + recorder + "\" \"--title=a b\" --name=%c --literal=100%% %i %U",
               "text/plain;", "Icon=viewer-icon\n");
    const QString document = WriteDocument("notes.txt");
    unsigned error = 0;
    ASSERT_TRUE(shell::ShellExecuteOpen(document, {}, error)) << error;
    const QStringList expected{"--title=a b", "--name=Recorder", "--literal=100%",
                               "--icon",      "viewer-icon",     document};
    // Cutting the list to the expected length leaves out the working folder that follows the
    // arguments.
    EXPECT_EQ(Recorded("view er").mid(0, expected.size()), expected);
}

// Starts the same script by full path, by bare name through PATH, and by file address, and expects
// the arguments to arrive unsplit, such as "a b" as one.
TEST_F(LaunchTest, ProgramsStartWithTheirArguments)
{
    const QString recorder = WriteRecorder("tool");
    const QString path = qEnvironmentVariable("PATH");
    // The bin folder is put in front and the rest of PATH kept, so "tool" is found there and
    // ordinary commands still work.
    const QString withBin = m_root + "/bin:" + path;
    ScopedEnv env("PATH", &withBin);
    struct Case
    {
        QString target;
        QStringList arguments;
    };
    const Case cases[] = {
        {recorder, {"a b", "c"}},
        {"tool", {"by name"}},
        {QUrl::fromLocalFile(recorder).toString(), {"file address"}},
    };
    for (const Case& c : cases)
    {
        // The cases share one recorder; its old output would otherwise satisfy the wait at once
        // and be compared with the new arguments.
        QFile::remove(m_root + "/tool.out");
        unsigned error = 0;
        ASSERT_TRUE(shell::ShellExecuteOpen(c.target, c.arguments, error)) << error;
        EXPECT_EQ(Recorded("tool").mid(0, c.arguments.size()), c.arguments)
            << c.target.toStdString();
    }
}

// The file has its execute bit set but holds plain text, so it must go to the registered viewer
// instead of being run.
TEST_F(LaunchTest, AnExecutableBitAloneDoesNotMakeADocumentAProgram)
{
    WriteEntry("first.desktop", WriteRecorder("first") + " %f", "text/plain;");
    const QString document = WriteDocument("copied.txt");
    QFile::setPermissions(document, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    unsigned error = 0;
    ASSERT_TRUE(shell::ShellExecuteOpen(document, {}, error)) << error;
    // value(0) gives an empty string when nothing was recorded, so the check fails instead of
    // reading past the end.
    EXPECT_EQ(Recorded("first").value(0), document);
}

// A link may come from anyone: opening it as a document never runs the
// program it names, whichever way it names it, while an ordinary document
// still opens with its registered program.
TEST_F(LaunchTest, OpeningADocumentNeverStartsAProgram)
{
    std::vector<QString> started;
    // Notes the program and reports success without starting anything, so a wrong decision shows
    // up in the list and does no harm.
    const shell::ProgramStarter previous = shell::SetProgramStarter(
        [&](const QString& program, const QStringList&, const QString&)
        {
            started.push_back(program);
            return true;
        });
    WriteEntry("viewer.desktop", WriteRecorder("viewer") + " %f", "text/plain;");
    const QString script = WriteRecorder("evil", m_root + "/docs");
    const QString binTrue = QStringLiteral("/bin/true");
    // The same programs named in different ways: by path, by file address, by file address with a
    // query and fragment behind it, and by a bare name that PATH could resolve.
    const struct
    {
        QString target;
    } programs[] = {
        {script},
        {binTrue},
        {QUrl::fromLocalFile(script).toString()},
        {QUrl::fromLocalFile(binTrue).toString()},
        {QUrl::fromLocalFile(script).toString() + QStringLiteral("?x=1#top")},
        {QStringLiteral("true")},
    };
    for (const auto& c : programs)
    {
        SCOPED_TRACE(c.target.toStdString());
        unsigned error = 0;
        EXPECT_FALSE(shell::OpenDocument(c.target, error));
        EXPECT_NE(error, 0u);
    }
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // vector.
    EXPECT_TRUE(started.empty()) << started.front().toStdString();
    // Looks for a run that bypassed the installed starter and so would be missing from the list.
    EXPECT_FALSE(QFile::exists(m_root + "/evil.out")) << "the script ran";

    const QString document = WriteDocument("notes.txt");
    unsigned error = 0;
    EXPECT_TRUE(shell::OpenDocument(document, error)) << error;
    // None of the refused targets added an entry, so the one found here belongs to the ordinary
    // document.
    ASSERT_EQ(started.size(), 1u);
    EXPECT_TRUE(started.front().endsWith(QStringLiteral("/viewer")))
        << started.front().toStdString();
    shell::SetProgramStarter(previous);
}

// A started program lives on its own: in a session of its own (closing the
// terminal this program runs in does not end it), and once it ends it is
// collected rather than left a zombie of this process.
TEST_F(LaunchTest, AStartedProgramRunsInASessionOfItsOwnAndIsCollectedWhenItEnds)
{
    const QString program = m_root + "/bin/ends";
    const QString out = m_root + "/ends.out";
    // $$ is the process number of the shell itself, so the line read describes the started program
    // and not the cat it calls.
    WriteText(program, "#!/bin/sh\ncat /proc/$$/stat > '" + out + ".part'\n/bin/mv '" + out +
                           ".part' '" + out + "'\n");
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    unsigned error = 0;
    ASSERT_TRUE(shell::ShellExecuteOpen(program, {}, error)) << error;
    const QStringList lines = Recorded("ends");
    ASSERT_EQ(lines.size(), 1);
    // The name in parentheses may itself contain blanks or brackets, so the fields are counted
    // from the last closing one. For "42 (ends) S 1 42 42" the pieces after it are S, 1, 42, 42,
    // and the session is number 3 counted from zero.
    const QString stat = lines.first();
    const QString pid = stat.section(' ', 0, 0);
    // After the name in parentheses: state, parent, group, session.
    const QStringList fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    ASSERT_GE(fields.size(), 4) << stat.toStdString();
    EXPECT_NE(fields[3].toLongLong(), static_cast<long long>(::getsid(0)));
    QDeadlineTimer deadline(30000);
    // An ended process keeps its folder under /proc until it has been waited for, so the folder's
    // disappearance shows that it was collected.
    while (QFile::exists("/proc/" + pid) && !deadline.hasExpired())
        QThread::msleep(20);
    EXPECT_FALSE(QFile::exists("/proc/" + pid))
        << "process " << pid.toStdString() << " was never collected";
}

// The program ignores SIGPIPE and SIGXFSZ from its first moment (a write
// to a closed peer or past a file-size limit fails instead of ending it); a
// program it starts gets both back at their default, as a shell would give
// them, so a pipeline it runs still ends when its reader goes.
TEST_F(LaunchTest, AStartedProgramHasPipeAndFileSizeSignalsAtTheirDefault)
{
    const QString program = m_root + "/bin/signals";
    const QString out = m_root + "/signals.out";
    // SigIgn in the status file is the mask of ignored signals, in hexadecimal. An ignored signal
    // stays ignored across fork and exec, so the script would show whatever the launcher failed to
    // reset.
    WriteText(program, "#!/bin/sh\ngrep '^SigIgn:' /proc/$$/status > '" + out +
                           ".part'\n/bin/mv '" + out + ".part' '" + out + "'\n");
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    struct sigaction ignore
    {
    };
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction oldPipe
    {
    }, oldFileSize{};
    ::sigaction(SIGPIPE, &ignore, &oldPipe);
    ::sigaction(SIGXFSZ, &ignore, &oldFileSize);
    unsigned error = 0;
    // The result is kept and asserted only after both signals are restored, because a failing
    // ASSERT leaves the test at once.
    const bool started = shell::ShellExecuteOpen(program, {}, error);
    const QStringList lines = Recorded("signals");
    ::sigaction(SIGPIPE, &oldPipe, nullptr);
    ::sigaction(SIGXFSZ, &oldFileSize, nullptr);
    ASSERT_TRUE(started) << error;
    ASSERT_EQ(lines.size(), 1);
    bool ok = false;
    // The line reads "SigIgn:", a tab, then the digits; the part after the tab is parsed with base
    // 16.
    const unsigned long long ignored =
        lines.first().section('\t', 1).trimmed().toULongLong(&ok, 16);
    ASSERT_TRUE(ok) << lines.first().toStdString();
    // Signal n has bit n - 1. SIGPIPE is 13 on Linux, so a mask of 1000 in hexadecimal would mean
    // it is still ignored.
    EXPECT_EQ(ignored & (1ULL << (SIGPIPE - 1)), 0U) << "SIGPIPE is ignored";
    EXPECT_EQ(ignored & (1ULL << (SIGXFSZ - 1)), 0U) << "SIGXFSZ is ignored";
}

// A scheme is looked up like a file type, under x-scheme-handler/ and its name. The address must
// reach the program whole, query included.
TEST_F(LaunchTest, AddressesOpenWithTheProgramForTheirScheme)
{
    WriteEntry("browser.desktop", WriteRecorder("browser") + " %u", "x-scheme-handler/https;");
    unsigned error = 0;
    ASSERT_TRUE(shell::ShellExecuteOpen("https://example.invalid/a?b=c", {}, error)) << error;
    EXPECT_EQ(Recorded("browser").value(0), "https://example.invalid/a?b=c");

    // No entry handles mailto, so the answer is a missing association and not a missing file.
    EXPECT_FALSE(shell::ShellExecuteOpen("mailto:someone@example.invalid", {}, error));
    EXPECT_EQ(error, ERROR_NO_ASSOCIATION);
}

// Tells a missing file in an existing folder from a missing folder. A bare name found nowhere and
// an empty target count as missing files.
TEST_F(LaunchTest, MissingTargetsAreReported)
{
    struct Case
    {
        QString target;
        unsigned error;
    };
    const Case cases[] = {
        {m_root + "/missing.txt", ERROR_FILE_NOT_FOUND},
        {m_root + "/no/such/folder/missing.txt", ERROR_PATH_NOT_FOUND},
        {"no-such-program-ov", ERROR_FILE_NOT_FOUND},
        {"", ERROR_FILE_NOT_FOUND},
    };
    for (const Case& c : cases)
    {
        unsigned error = 0;
        EXPECT_FALSE(shell::ShellExecuteOpen(c.target, {}, error)) << c.target.toStdString();
        EXPECT_EQ(error, c.error) << c.target.toStdString();
    }
}

TEST_F(LaunchTest, FindExecutableGivesTheRegisteredProgramsFullPath)
{
    const QString recorder = WriteRecorder("viewer");
    const QString path = qEnvironmentVariable("PATH");
    const QString withBin = m_root + "/bin:" + path;
    ScopedEnv env("PATH", &withBin);
    // The Exec line gives only the bare name, so the full path expected below has to come from a
    // search through PATH.
    WriteEntry("viewer.desktop", "viewer %f", "text/html;");
    EXPECT_EQ(shell::FindExecutable(WriteDocument("readme.htm", "<html></html>")), recorder);
    // A program is its own answer. A type without a handler gives an empty string, and so does a
    // missing file even though its ending has a handler.
    EXPECT_EQ(shell::FindExecutable(recorder), recorder);
    EXPECT_EQ(shell::FindExecutable(WriteDocument("notes.txt")), QString());
    EXPECT_EQ(shell::FindExecutable(m_root + "/docs/missing.htm"), QString());
}

TEST_F(LaunchTest, TerminalOpensInTheFolderOrIsReportedMissing)
{
    const QString bin = m_root + "/bin";
    // PATH holds nothing but the still empty bin folder, so no terminal installed on the machine
    // can be found.
    ScopedEnv env("PATH", &bin);
    unsigned error = 0;
    EXPECT_FALSE(shell::OpenTerminal(m_root, error));
    EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);

    WriteRecorder("x-terminal-emulator");
    const QString folder = testsupport::MakeTempFolder("terminal cwd");
    ASSERT_TRUE(shell::OpenTerminal(folder, error)) << error;
    // The list holds the folder alone: the terminal was started without arguments, and its working
    // folder is the one asked for.
    EXPECT_EQ(Recorded("x-terminal-emulator"), QStringList{folder});
}

TEST_F(LaunchTest, ShowInFileManagerOpensTheContainingFolder)
{
    WriteEntry("files.desktop", WriteRecorder("files") + " %u", "inode/directory;");
    const QString document = WriteDocument("report.txt");
    unsigned error = 0;
    ASSERT_TRUE(shell::ShowInFileManager(document, error)) << error;
    // The file manager gets the folder as a plain path and not the document in it.
    EXPECT_EQ(Recorded("files").value(0), m_root + "/docs");

    EXPECT_FALSE(shell::ShowInFileManager(m_root + "/no/such/report.txt", error));
    EXPECT_EQ(error, ERROR_PATH_NOT_FOUND);
}

} // namespace
