// A password given for a connection, in every spelling the MariaDB driver
// takes and typed into its login prompt, reaches nothing the program keeps or
// shows: the recent lists as the settings keep them, the state file, a
// settings export, the window's and the frame's titles and the messages.
// The driver hands its completed string back with "Driver=" in its own case
// and, with Persist Security Info, the password in it.
#include "app/ConnRecentList.h"
#include "common/CommandIds.h"
#include "platform/ado/OdbcPromptDialogs.h"
#include "platform/registry/RegistryStore.h"
#include "tests/support/MariaDbServer.h"
#include "tests/support/MenuText.h"
#include "tests/support/QueryWindowHost.h"

#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>

namespace
{
using testsupport::SettleEvents;
using testsupport::WindowMessages;

// Not a word any caption, list or message holds by itself.
const QString kSecret = QStringLiteral("Ov7Sesame41");

// A file that can't be opened reads as "<missing>", which also lacks the password. A check that
// the password is absent therefore proves something only beside one that finds expected text in
// the same bytes.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The rows the server's own client gives for query, as root.
QString MariaDbRows(const QString& query)
{
    const testsupport::MariaDbServer& server = testsupport::MariaDbServer::Shared();
    QProcess client;
    // With -N and -B the client prints bare rows without column names or a frame, so a statement
    // that returns no rows gives an empty string.
    client.start(QStringLiteral("mariadb"),
                 {"--no-defaults", "-S", server.SocketPath(), "-u", server.User(), "-N", "-B", "-e",
                  query, server.Database()});
    // A timeout or a non-zero exit comes back as text instead of rows, so a caller comparing the
    // result with expected rows fails and shows the client's own error.
    if (!client.waitForFinished(30000) || client.exitCode() != 0)
        return QStringLiteral("<mariadb failed: %1>")
            .arg(QString::fromLocal8Bit(client.readAllStandardError()));
    return QString::fromUtf8(client.readAllStandardOutput()).trimmed();
}

// Gives each test a query window host whose state file lies in a fresh temporary folder and whose
// recent lists start empty, so whatever is found in them later was put there by the test itself.
class PasswordWritersTest : public testsupport::QueryWindowHost
{
protected:
    void SetUp() override
    {
        QueryWindowHost::SetUp();
        folder = testsupport::MakeTempFolder("passwordwriters");
        app.m_strStateFilePath = folder + "/aoefs.dat";
        app.m_bStateFileRead = 1;
        app.m_bSuppressSaving = false;
        // Sixteen leaves room for all six connections of the test, so no entry is pushed out of a
        // list before it has been searched for the password.
        WriteProfileInt("Recently Used Lists", "Max Items", 16);
        for (const char* list :
             {"Recent File List", "Recent OLE DB Data Links", "Recent Data Link Files",
              "Recent ODBC Data Sources", "Recent ODBC \"DSN-less\" Logins"})
            WriteProfileString(QStringLiteral("Recently Used Lists\\") + list, std::nullopt,
                               std::nullopt);
        // Has to follow the writes above, so that the lists are set up with the new maximum and
        // without entries left in the settings.
        app.SetUpRecentLists();
    }

    // Exports the settings through Tools > Settings > Export to path.
    void ExportSettings(const QString& path)
    {
        // The answerer must be in place before the command is triggered, because the file dialog
        // is answered while trigger() is still running. Any other dialog is cancelled.
        testsupport::ModalAnswererScope scope(
            [&](const ui::ModalRequest& request)
            {
                auto* dialog = qobject_cast<QFileDialog*>(request.dialog);
                if (!dialog)
                    return IDCANCEL;
                dialog->selectFile(path);
                return IDOK;
            });
        QMenu* tools = frame->GetFrameMenu(QStringLiteral("&Tools"));
        QMenu* settings =
            tools ? testsupport::SubMenu(tools, QStringLiteral("&Settings")) : nullptr;
        QAction* item =
            settings ? testsupport::FindCommandItem(settings, res::ID_SETTINGS_EXPORT) : nullptr;
        // A failed assertion here leaves only this helper, and the calling test goes on. The
        // export is then not written, and the caller's search for the login in it fails as well.
        ASSERT_TRUE(item);
        // QAction ignores trigger() while it is disabled, so the menu's state is brought up to
        // date first.
        frame->Commands().UpdateMenu(settings);
        item->trigger();
        SettleEvents();
    }

    QString folder;
};
} // namespace

TEST_F(PasswordWritersTest, APasswordInAnySpellingOrTypedAtTheLoginPromptIsInNothingKeptOrShown)
{
    OV_REQUIRE_MARIADB_SERVER();
    const testsupport::MariaDbServer& server = testsupport::MariaDbServer::Shared();
    // Neither statement returns rows, so an empty result means both succeeded. IF NOT EXISTS lets
    // the test run again on a server that still has the user.
    ASSERT_EQ(MariaDbRows("CREATE USER IF NOT EXISTS 'ovkept'@'localhost' IDENTIFIED BY '" +
                          kSecret + "'; GRANT ALL ON " + server.Database() +
                          ".* TO 'ovkept'@'localhost'"),
              QString());
    // The user name is part of every case and is no secret. Finding "Uid=ovkept" in the state file
    // and the export later shows that the login did reach them.
    const QString odbc = "Driver={" + testsupport::MariaDbServer::DriverName() +
                         "};Socket=" + server.SocketPath() + ";Database=" + server.Database() +
                         ";Uid=ovkept";
    const QString head = QStringLiteral("Provider=MSDASQL;Persist Security Info=True;");
    // The tail lands inside the quoted value: ";PWD=x" gives Extended
    // Properties="Driver={...};...;Uid=ovkept;PWD=x". An empty tail leaves the password out
    // altogether, which is the prompt case.
    const auto extended = [&](const QString& tail)
    { return head + "Extended Properties=\"" + odbc + tail + "\""; };
    const struct
    {
        const char* name;
        QString connection;
        bool prompt; // the password is typed into the login prompt
    } cases[] = {
        {"PWD", extended(";PWD=" + kSecret), false},
        {"pwd, braced", extended(";pwd={" + kSecret + "}"), false},
        {"Password", extended(";Password=" + kSecret), false},
        {"PASSWORD, braced", extended(";PASSWORD={" + kSecret + "}"), false},
        {"the provider's Password",
         head + "Password=" + kSecret + ";Extended Properties=\"" + odbc + "\"", false},
        {"typed at the login prompt", extended(QString()), true},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        int prompts = 0;
        CChildFrame* window = nullptr;
        {
            testsupport::ModalAnswererScope scope(
                [&](const ui::ModalRequest& request)
                {
                    auto* dialog = qobject_cast<ADODB::OdbcLoginDialog*>(request.dialog);
                    if (!dialog)
                        return IDCANCEL;
                    // Counted so that a prompt in a case that already carries its password, or a
                    // second prompt after a refused one, is noticed below.
                    ++prompts;
                    dialog->PasswordEdit()->setText(kSecret);
                    return IDOK;
                });
            window = frame->CreateQueryWindow(c.connection);
            SettleEvents();
        }
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(prompts, c.prompt ? 1 : 0);
        ASSERT_EQ(WindowStateOf(*window).m_nConnectionState, 1)
            << WindowMessages(window).toStdString();
        // A precondition for the searches that follow: if the window's own string lacked the
        // password, its absence elsewhere would prove nothing.
        ASSERT_TRUE(WindowStateOf(*window).m_strConnectionString.contains(kSecret))
            << "the completed string holds the password, as the driver gives it";
        window->RememberFile(folder + QStringLiteral("/q%1.sql").arg(++n));

        // The login is listed under the driver's name, not its whole string.
        const QString listed = app.m_recentDsnLessLogins.GetList()->Entry(0);
        // Entry 0 is expected to be the login just made, so it is read before the next case adds
        // another.
        EXPECT_TRUE(listed.contains(" | " + testsupport::MariaDbServer::DriverName() + " | ..."))
            << listed.toStdString();
        for (CMruFileManager* manager :
             {&app.m_recentFiles, &app.m_recentDataLinks, &app.m_recentDataLinkFiles,
              &app.m_recentOdbcDataSources, &app.m_recentDsnLessLogins})
            for (int i = 0; i < manager->GetList()->GetSize(); ++i)
                EXPECT_FALSE(manager->GetList()->Entry(i).contains(kSecret))
                    << manager->GetList()->Entry(i).toStdString();
        QMenu* file = frame->GetFrameMenu(QStringLiteral("&File"));
        QMenu* logins =
            file ? testsupport::SubMenu(file, QStringLiteral("Recent ODBC \"DSN-less\" Lo&gins"))
                 : nullptr;
        ASSERT_NE(logins, nullptr);
        // Updated first, so that the item texts read below reflect the connection just made.
        frame->Commands().UpdateMenu(logins);
        for (const QAction* item : logins->actions())
            EXPECT_FALSE(item->text().contains(kSecret)) << item->text().toStdString();
        for (const QString& shown :
             {window->windowTitle(), frame->windowTitle(), WindowMessages(window)})
            EXPECT_FALSE(shown.contains(kSecret)) << shown.toStdString();
        // Closed before the next case, so that the frame's title and menus are then checked with
        // that case's window alone.
        window->DestroyWindow();
        SettleEvents();
    }

    app.SaveRecentLists();
    // The lists go to the settings store first and the store to its file second. The check below
    // reads the file from disk, so it needs both steps in this order.
    ASSERT_EQ(CRegistryStore::Default().Flush(), ERROR_SUCCESS);
    const QByteArray settings = ReadAll(CRegistryStore::DefaultUserFile());
    EXPECT_TRUE(settings.contains(testsupport::MariaDbServer::DriverName().toUtf8()))
        << "the logins are in the settings";
    EXPECT_FALSE(settings.contains(kSecret.toUtf8()));

    QString error;
    ASSERT_TRUE(app.WriteStateFile(error)) << error.toStdString();
    const QByteArray state = ReadAll(app.m_strStateFilePath);
    EXPECT_TRUE(state.contains("Uid=ovkept")) << state.toStdString();
    EXPECT_FALSE(state.contains(kSecret.toUtf8()));

    const QString exported = folder + "/all.ovado61s";
    ExportSettings(exported);
    const QByteArray written = ReadAll(exported);
    EXPECT_TRUE(written.contains("Uid=ovkept")) << written.left(400).toStdString();
    EXPECT_FALSE(written.contains(kSecret.toUtf8()));
}
