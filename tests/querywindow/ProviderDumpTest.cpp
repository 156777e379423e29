// The provider-properties dump as the user reaches it (Help > OLE DB Provider
// Information > Properties): the proposed probe, the file's name, folder,
// mode and content against SQLite and PostgreSQL, no password in it at any
// nesting level, the file opened in the text editor, and the failures that
// keep the dialog open and leave no file.
#include "common/CommandIds.h"
#include "dialogs/DumpProviderPropertiesDlg.h"
#include "platform/ado/Ado.h"
#include "tests/querywindow/ConnectTestSupport.h"
#include "tests/support/MenuText.h"
#include "tests/support/PgCluster.h"
#include "tests/support/QueryWindowHost.h"
#include "tests/support/RecordingDesktop.h"
#include "tests/support/WindowThreadDriverCalls.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QRegularExpression>

#include <sys/stat.h>

#include <functional>

namespace
{
using testsupport::SettleEvents;

// Drives the dump through the Help menu with scripted answers to the dialog. What the user would
// have seen gathers in messages and proposed, the programs started in desktop.started, and the
// files in the dump folder; the tests judge a dump by these.
class ProviderDumpTest : public testsupport::QueryWindowHost
{
protected:
    ProviderDumpTest() : QueryWindowHost({QSize(1000, 700), true}) {}

    void SetUp() override
    {
        ASSERT_TRUE(odbc.IsReady()) << odbc.ErrorText().toStdString();
        QueryWindowHost::SetUp();
        // Files left by an earlier test would upset the checks on DumpFiles. Removing the folder
        // as well means that its mode, where checked, is the one the dump gave it.
        QDir(ProviderDumpFolder()).removeRecursively();
    }

    // Uses EXPECT because ASSERT cannot be used in a function that returns a value; callers must
    // therefore check for null themselves.
    CChildFrame* Connected(const QString& connectionString)
    {
        CChildFrame* window = OpenConnectedWindow(connectionString);
        EXPECT_NE(window, nullptr) << connectionString.toStdString();
        return window;
    }

    // Chooses Help > OLE DB Provider Information > Properties; each showing of
    // the dialog is answered by the next of answers (a query to type, or
    // an empty optional for Cancel). Message boxes are noted, answered OK.
    void Dump(const std::vector<std::optional<QString>>& answers)
    {
        size_t nNext = 0;
        // The answerer has to be in place before the item is triggered, since the dialog asks for
        // its answer while the command runs.
        testsupport::ModalAnswererScope answerer(
            [&](const ui::ModalRequest& request)
            {
                // The cast gives null for a request that is not the dump dialog, which is then
                // treated as a message box.
                auto* dialog = dynamic_cast<CDumpProviderPropertiesDlg*>(request.dialog);
                if (!dialog)
                {
                    messages << request.text;
                    return IDOK;
                }
                // Noted at every showing, including one that is then cancelled, so the size of
                // proposed tells how often the dialog came up.
                proposed << dialog->QueryEdit()->toPlainText();
                // Running out of answers cancels as well, or a dialog that asks again after a
                // failure would never end. With one answer whose probe fails, the second showing
                // is cancelled and proposed holds two entries.
                if (nNext >= answers.size() || !answers[nNext])
                {
                    ++nNext;
                    return IDCANCEL;
                }
                dialog->QueryEdit()->setPlainText(*answers[nNext++]);
                return IDOK;
            });
        QMenu* help = frame->GetFrameMenu(QStringLiteral("&Help"));
        ASSERT_NE(help, nullptr);
        frame->Commands().UpdateMenu(help);
        QAction* item = testsupport::FindCommandItem(help, ID_PROVIDER_PROPERTIES);
        ASSERT_NE(item, nullptr);
        // The item may sit in a submenu, whose items are updated separately from those of the Help
        // menu, so the menu that holds it is updated before its state is read.
        frame->Commands().UpdateMenu(testsupport::MenuHolding(help, item));
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
        SettleEvents();
    }

    // A file that cannot be opened reads as empty, so a check that some text is absent proves
    // little alone; the password tests also call ExpectSections on the same text.
    static QString ReadFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Uses lstat so that a link is judged itself and not the file it points to. The mask keeps the
    // permission, set-id and sticky bits and drops the file type; a path that does not exist gives
    // 0.
    static unsigned Mode(const QString& path)
    {
        // The word struct is needed because stat is also the name of a function; the empty braces
        // zero the fields.
        struct stat info
        {
        };
        return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
    }

    // The name the window's facts give: every character but an ASCII letter
    // or digit as '_', the provider's and driver's extensions cut.
    static QString ExpectedName(CChildFrame* window)
    {
        auto& w = WindowStateOf(*window);
        // Cuts from the last dot on: "libsqlite3odbc.so" becomes "libsqlite3odbc", and a name
        // without a dot stays whole.
        auto cut = [](const QString& name)
        { return name.contains('.') ? name.left(name.lastIndexOf('.')) : name; };
        QString stem = cut(w.m_strProviderName.trimmed()) + "_" + w.m_strProviderVersion;
        // Without a driver name the whole driver part is left out, its separators included, so no
        // run of underscores marks the gap.
        if (!w.m_strDriverName.isEmpty())
            stem += "_" + cut(w.m_strDriverName) + "_" + w.m_strDriverVersion;
        stem += "_" + w.m_strDbmsDisplayName + "_" + w.m_strDbmsVersion;
        // Each character is replaced singly and runs are not merged, so "3.40.1" becomes "3_40_1".
        // The brackets and ".txt" are added afterwards because this step would replace them too.
        stem.replace(QRegularExpression("[^A-Za-z0-9]"), "_");
        return "[" + stem + "].txt";
    }

    // Hidden and system entries are listed too, so that a stray hidden file or a dangling link
    // also shows up. A folder that does not exist gives an empty list.
    QStringList DumpFiles() const
    {
        return QDir(ProviderDumpFolder()).entryList(QDir::Files | QDir::System | QDir::Hidden);
    }

    // Creates the table but puts no rows in it. The name must match the DSN=OvDump of the
    // connection strings.
    testsupport::ConnectOdbcFixture odbc{QStringLiteral("OvDump"),
                                         {QStringLiteral("CREATE TABLE t (x INTEGER)")}};
    testsupport::RecordingDesktop desktop;
    QStringList messages;
    QStringList proposed;
};

// The sections every dump has, in order, each title underlined by as many
// hyphens as it has characters.
void ExpectSections(const QString& text)
{
    const QStringList titles = {"OLE DB Provider-Specific Properties",
                                "Properties Collection for the Connection object",
                                "Properties Collection for the Command object",
                                "Properties Collection for the Recordset object"};
    // Each search starts where the last title was found, which enforces the order. After a missing
    // title the position stays put, so the remaining titles are still checked.
    qsizetype at = 0;
    for (const QString& title : titles)
    {
        const qsizetype found = text.indexOf(title + "\n" + QString(title.size(), '-') + "\n", at);
        // The same as found >= at. A miss is -1 and at is never below 0, so a miss always fails,
        // while a title at the very start passes as 0 > -1.
        EXPECT_GT(found, at - 1) << title.toStdString();
        at = found < 0 ? at : found;
    }
    // At least one section must number its properties from 001 and give type, value and attributes
    // in this layout; the value may be empty.
    EXPECT_TRUE(text.contains(QRegularExpression(
        "\nProperty 001: [^\n]+\n\t\t  Type       = \\([a-zA-Z]+\\) [^\n]+\n\t\t  Value      = "
        "[^\n]*\n\t\t  Attributes = ")));
}
} // namespace

// The connection string has a password at two levels: Password= for the provider and PWD= inside
// Extended Properties. Persist Security Info=True lets the provider hand the password back after
// connecting, so the dump itself has to leave it out.
TEST_F(ProviderDumpTest, SqliteDumpIsAPrivateFileOpenedInTheEditorWithoutPasswords)
{
    CChildFrame* window = Connected(
        QStringLiteral("Provider=MSDASQL;Persist Security Info=True;Password=Top-S3cret;"
                       "Extended Properties=\"DSN=OvDump;UID=me;PWD=Sekr3t-Pw;Timeout=1000\""));
    ASSERT_NE(window, nullptr);
    // The properties' reads and the probe reach the driver off the
    // window's thread.
    const testsupport::WindowThreadDriverCalls calls;
    // An empty record of calls means something only if the calls were being watched, so that is
    // asserted first.
    ASSERT_TRUE(calls.Watched());
    // The table has no rows, so this also shows that a result with columns but no records is
    // enough for a dump.
    Dump({QStringLiteral("SELECT x, 'y' AS y FROM t")});
    EXPECT_EQ(calls.Take(), "");

    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(proposed.size(), 1);
    const QString path = ProviderDumpFolder() + "/" + ExpectedName(window);
    EXPECT_EQ(DumpFiles(), QStringList{ExpectedName(window)});
    // ExpectedName is built from the window's own facts; this ties it to the driver really in use,
    // so wrong facts cannot agree with themselves.
    EXPECT_TRUE(ExpectedName(window).contains("sqlite3odbc"));
    EXPECT_EQ(Mode(path), 0600u);
    // SetUp removed the folder, so this is the mode the dump created it with: open to the owner
    // only.
    EXPECT_EQ(Mode(ProviderDumpFolder()), 0700u);
    ASSERT_EQ(desktop.started.size(), 1u);
    EXPECT_EQ(desktop.started[0].program, desktop.editor);
    EXPECT_EQ(desktop.started[0].arguments, QStringList{path});

    const QString text = ReadFile(path);
    ExpectSections(text);
    auto& w = WindowStateOf(*window);
    EXPECT_TRUE(
        text.contains("   Driver Name: " + w.m_strDriverName + " " + w.m_strDriverVersion + "\n"));
    EXPECT_TRUE(text.contains("     DBMS Name: " + w.m_strDbmsDisplayName + " "));
    EXPECT_FALSE(text.contains("Top-S3cret"));
    EXPECT_FALSE(text.contains("Sekr3t-Pw"));
    // The property must still be listed with an empty value; leaving it out altogether would
    // satisfy the checks above but not this one.
    EXPECT_TRUE(text.contains(
        QRegularExpression("Property \\d{3}: Password\n[^\n]*\n\t\t  Value      = \n")))
        << text.toStdString();
    // Inside the nested string the PWD= keyword stays and only its value goes, so a semicolon or
    // the line's end must follow directly.
    EXPECT_TRUE(text.contains(QRegularExpression(
        "Property \\d{3}: Extended Properties\n[^\n]*\n\t\t  Value      = [^\n]*PWD=(;|\n)")))
        << text.toStdString();
}

TEST_F(ProviderDumpTest, PostgresDumpProposesItsProbeAndHidesTheLoginPassword)
{
    OV_REQUIRE_PG_PASSWORD_CLUSTER();
    const testsupport::PgCluster& cluster = testsupport::PgCluster::SharedWithPassword();
    // The last three values go in with a single arg call, which does not search the text it has
    // just inserted, so a percent sign and digit in the role or password is not taken for a
    // marker.
    CChildFrame* window = Connected(
        QStringLiteral("Provider=MSDASQL;Extended Properties=\"Driver={PostgreSQL Unicode};"
                       "Servername=%1;Port=%2;Database=%3;UID=%4;PWD=%5\"")
            .arg(cluster.SocketFolder())
            .arg(cluster.Port())
            .arg(cluster.Database(), cluster.PasswordRole(), cluster.Password()));
    ASSERT_NE(window, nullptr);
    Dump({QStringLiteral("SELECT CURRENT_DATABASE();")});
    // One entry means the dialog came up once, so the probe was accepted at the first try.
    ASSERT_EQ(proposed, QStringList{"SELECT CURRENT_DATABASE();"});
    ASSERT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    const QString path = ProviderDumpFolder() + "/" + ExpectedName(window);
    EXPECT_TRUE(ExpectedName(window).contains("PostgreSQL"));
    EXPECT_EQ(Mode(path), 0600u);
    const QString text = ReadFile(path);
    ExpectSections(text);
    EXPECT_FALSE(text.contains(cluster.Password()));
    // The role name shows that the connection string did reach the dump; otherwise the missing
    // password would prove nothing.
    EXPECT_TRUE(text.contains("UID=" + cluster.PasswordRole())) << text.toStdString();
    ASSERT_EQ(desktop.started.size(), 1u);
    EXPECT_EQ(desktop.started[0].arguments, QStringList{path});
}

// Each of the three failures gives one message and brings the dialog back, and the Cancel gives
// none. Four answers therefore mean three messages and four showings.
TEST_F(ProviderDumpTest, AProbeWithoutRowsOrThatFailsLeavesNoFileAndAsksAgain)
{
    CChildFrame* window = Connected(QStringLiteral("DSN=OvDump"));
    ASSERT_NE(window, nullptr);
    // No rows-set, then a query the driver refuses, then an empty one,
    // then Cancel.
    Dump({QStringLiteral("UPDATE t SET x = 1"), QStringLiteral("SELECT * FROM no_such_table"),
          QStringLiteral("   "), std::nullopt});
    ASSERT_EQ(messages.size(), 3);
    EXPECT_EQ(
        messages[0],
        QStringLiteral("Query returned zero record/column. Cannot dump provider properties."));
    // This error comes from the driver, so only the table's name is looked for and the wording is
    // left open.
    EXPECT_TRUE(messages[1].contains("no_such_table")) << messages[1].toStdString();
    EXPECT_FALSE(messages[2].isEmpty());
    EXPECT_EQ(proposed.size(), 4);
    EXPECT_TRUE(DumpFiles().isEmpty());
    EXPECT_TRUE(desktop.started.empty());
    // The window's connection is still usable.
    EXPECT_TRUE(Run(window, QStringLiteral("SELECT 1")));
}

// Puts a link where the dump will write. Writing through it would overwrite the file it points to,
// so the dump has to replace the link itself.
TEST_F(ProviderDumpTest, AnOldFileOrALinkInItsPlaceIsReplacedNotFollowed)
{
    CChildFrame* window = Connected(QStringLiteral("DSN=OvDump"));
    ASSERT_NE(window, nullptr);
    const QString path = ProviderDumpFolder() + "/" + ExpectedName(window);
    // SetUp removed the folder, and the link cannot be made unless it exists.
    QDir().mkpath(ProviderDumpFolder());
    const QString victim = desktop.root + "/victim.txt";
    {
        // The inner block closes the file, so its text is written out before the link is made and
        // the dump runs.
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep me\n");
    }
    // The first argument is the file pointed to, the second the link's own name.
    ASSERT_TRUE(QFile::link(victim, path));
    Dump({QStringLiteral("SELECT 7")});
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    // Both this and the next check are needed: the file behind the link is untouched, and the path
    // now holds a real file.
    EXPECT_EQ(ReadFile(victim), QStringLiteral("keep me\n"));
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    EXPECT_EQ(Mode(path), 0600u);
    EXPECT_TRUE(ReadFile(path).startsWith("OLE DB Provider-Specific Properties\n"));

    // A second dump of the same connection writes the same file afresh.
    Dump({QStringLiteral("SELECT 8")});
    // Still one file: the name depends on the connection's facts and not on the probe, so the
    // second dump takes the place of the first.
    EXPECT_EQ(DumpFiles(), QStringList{ExpectedName(window)});
    EXPECT_EQ(desktop.started.size(), 2u);
}

// Without a program that can show the dump, the file stays where it was
// written and the message names it (and the program that is missing).
TEST_F(ProviderDumpTest, ADumpNoProgramCanShowIsKeptAndNamed)
{
    CChildFrame* window = Connected(QStringLiteral("DSN=OvDump"));
    ASSERT_NE(window, nullptr);
    const QString path = ProviderDumpFolder() + "/" + ExpectedName(window);
    const QString applications = desktop.root + "/data/applications/";
    // The viewer really exists on disk, so in the first row the terminal is the only thing
    // missing.
    const QString viewer = desktop.WriteProgram(QStringLiteral("textviewer"));
    const struct
    {
        const char* name;
        QString entry; // the only program registered for text, or none
        QString told;
    } cases[] = {
        {"the registered viewer runs in a terminal, and there is none",
         "[Desktop Entry]\nType=Application\nName=Viewer\nExec=\"" + viewer +
             "\" %f\nTerminal=true\nMimeType=text/plain;\n",
         "The program registered to open it, \"" + viewer +
             "\", runs in a terminal, and no terminal program is installed"},
        {"no program is registered for text", QString(),
         "No installed program is registered to open it (text/plain)."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Dump appends to both lists, so they are emptied to make the counts below belong to this
        // row alone.
        messages.clear();
        proposed.clear();
        // Removed in each row: the first then writes its own entry, while the second needs no
        // entry left at all. A file already gone is no error, as the result is ignored.
        QFile::remove(applications + "ovtest-editor.desktop");
        if (!c.entry.isEmpty())
        {
            QFile entry(applications + "ovtest-editor.desktop");
            ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
            entry.write(c.entry.toUtf8());
        }
        Dump({QStringLiteral("SELECT 7")});
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith("The provider-specific properties were written to '" +
                                           path + "'"))
            << messages[0].toStdString();
        EXPECT_TRUE(messages[0].contains("could not be opened.\n\n" + c.told))
            << messages[0].toStdString();
        // A message was shown, yet the dialog did not return: the dump itself succeeded and only
        // the opening failed, unlike a failed probe.
        EXPECT_EQ(proposed.size(), 1) << "the dialog asked again";
        EXPECT_TRUE(ReadFile(path).startsWith("OLE DB Provider-Specific Properties\n"));
        EXPECT_TRUE(desktop.started.empty());
    }
}

TEST_F(ProviderDumpTest, OfferedOnlyWhileConnected)
{
    CChildFrame* window = OpenDisconnectedWindow();
    ASSERT_NE(window, nullptr);
    QMenu* help = frame->GetFrameMenu(QStringLiteral("&Help"));
    ASSERT_NE(help, nullptr);
    QAction* item = testsupport::FindCommandItem(help, ID_PROVIDER_PROPERTIES);
    ASSERT_NE(item, nullptr);
    // The item's state is worked out by this update; without it the check below would read
    // whatever state the item had before.
    frame->Commands().UpdateMenu(testsupport::MenuHolding(help, item));
    EXPECT_FALSE(item->isEnabled());
}

// Calls the function directly, without a window. For "../x" the cut leaves ".", the empty fields
// add three separators, and replacing the dot gives four underscores. The third row shows the
// friendly name standing in for an empty provider name.
TEST(ProviderDumpFileName, CutsExtensionsAndReplacesEveryOtherCharacter)
{
    struct Case
    {
        const char* provider;
        const char* friendly;
        const char* providerVersion;
        const char* driver;
        const char* driverVersion;
        const char* dbms;
        const char* dbmsVersion;
        const char* expected;
    } cases[] = {
        {"SQLOLEDB.DLL", "", "08.10.7430", "", "", "Microsoft SQL Server", "10.50.1600",
         "[SQLOLEDB_08_10_7430_Microsoft_SQL_Server_10_50_1600].txt"},
        {"  MSDASQL  ", "", "10.0", "libsqlite3odbc.so", "0.9998", "SQLite", "3.40.1",
         "[MSDASQL_10_0_libsqlite3odbc_0_9998_SQLite_3_40_1].txt"},
        {"", "OLE DB Provider for ODBC", "1", "psqlodbcw.so", "16.00", "PostgreSQL", "15/é",
         "[OLE_DB_Provider_for_ODBC_1_psqlodbcw_16_00_PostgreSQL_15__].txt"},
        // A name can never leave the folder.
        {"../x", "", "", "", "", "", "", "[____].txt"},
    };
    for (const Case& c : cases)
    {
        // fromUtf8 matters for "15/é": the two bytes of the last letter become one character, so
        // it gives one underscore and the result is "15__".
        ProviderDumpFacts facts;
        facts.providerName = QString::fromUtf8(c.provider);
        facts.providerFriendlyName = QString::fromUtf8(c.friendly);
        facts.providerVersion = QString::fromUtf8(c.providerVersion);
        facts.driverName = QString::fromUtf8(c.driver);
        facts.driverVersion = QString::fromUtf8(c.driverVersion);
        facts.dbmsDisplayName = QString::fromUtf8(c.dbms);
        facts.dbmsVersion = QString::fromUtf8(c.dbmsVersion);
        EXPECT_EQ(ProviderDumpFileName(facts), QString::fromUtf8(c.expected)) << c.expected;
    }
}

// Rows that set two DBMS flags pin the order of the choice: a file database goes before Oracle,
// and DB2 before PostgreSQL.
TEST(ProviderDumpProbe, FollowsTheFirstMatchingDbms)
{
    // Starts from default facts each time, so only the flags a row sets can decide the query.
    auto with = [](std::function<void(ProviderDumpFacts&)> set)
    {
        ProviderDumpFacts facts;
        set(facts);
        return ChooseProbeQuery(facts);
    };
    EXPECT_EQ(with([](ProviderDumpFacts& f) { f.bFileDatabase = f.bOracle = true; }), "SELECT 7");
    EXPECT_EQ(with([](ProviderDumpFacts& f) { f.bOracle = true; }), "SELECT 7 FROM DUAL");
    // For Informix the provider matters too: through MSDASQL the probe asks for the database name,
    // otherwise, as in the next check, for the time.
    EXPECT_EQ(with([](ProviderDumpFacts& f) { f.bInformix = f.bMsdasqlProvider = true; }),
              "SELECT {fn DATABASE()} FROM informix.systables WHERE tabid = 1");
    EXPECT_EQ(with([](ProviderDumpFacts& f) { f.bInformix = true; }),
              "SELECT {fn NOW()} FROM informix.systables WHERE tabid = 1");
    EXPECT_EQ(with([](ProviderDumpFacts& f) { f.bDb2 = f.bPostgreSql = true; }),
              "WITH T (C1) AS (VALUES {fn DATABASE()}) SELECT C1 FROM T");
    EXPECT_EQ(with([](ProviderDumpFacts& f) { f.bPostgreSql = true; }),
              "SELECT CURRENT_DATABASE();");
    // An unrecognised DBMS gets no proposal: the query is empty.
    EXPECT_EQ(with([](ProviderDumpFacts&) {}), QString());
}
