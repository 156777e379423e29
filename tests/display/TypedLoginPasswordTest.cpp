// A password the user types into the login prompt of a connection given on
// the command line (the MariaDB driver asks for it when the connection names
// a user but no password) reaches nothing the program keeps or shows: not
// the window titles while connected, and, after File > Exit, no file the
// program wrote in its home (the settings with the recent logins, the state
// file). The real program on the lane's X server, in a home of its own; the
// keys are the user's.
#include "tests/display/XSession.h"
#include "tests/support/ClientCsv.h"
#include "tests/support/MariaDbServer.h"
#include "tests/support/SpawnedProcess.h"
#include "tests/support/UnattendedRun.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>

namespace displaytest
{
namespace
{
// Not a word any caption, list or message holds by itself.
const QString kSecret = QStringLiteral("Ov7Sesame41");

// Types text of letters and digits as the user does, key by key.
void TypeText(XSession& x, const QString& text)
{
    for (const QChar c : text)
    {
        if (c.isDigit())
            x.PressKey(Qt::Key_0 + c.digitValue());
        else
            x.PressKey(Qt::Key_A + (c.toUpper().unicode() - u'A'),
                       c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier);
    }
}

// Every regular file under folder with its contents (not the instance
// socket or any other special file, which an open could wait on).
std::vector<std::pair<QString, QByteArray>> FilesUnder(const QString& folder)
{
    std::vector<std::pair<QString, QByteArray>> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
    {
        QFile file(it.next());
        files.emplace_back(file.fileName(),
                           file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }
    return files;
}

TEST(TypedLoginPasswordTest, APasswordTypedAtTheLoginPromptIsInNoTitleAndNoFileAfterExit)
{
    OV_REQUIRE_MARIADB_SERVER();
    XSession x;
    ASSERT_TRUE(x.IsOpen()) << "no X server here: the lane runs under tests/scripts/display-lane";
    ASSERT_FALSE(testsupport::UnattendedProgramFolder().isEmpty()) << "OV_PROGRAM_DIR is not set";
    const testsupport::MariaDbServer& server = testsupport::MariaDbServer::Shared();
    testsupport::RunMariaDbScript(
        "CREATE USER IF NOT EXISTS 'ovtyped'@'localhost' IDENTIFIED BY '" + kSecret +
        "'; GRANT ALL ON " + server.Database() + ".* TO 'ovtyped'@'localhost';");
    ASSERT_FALSE(HasFailure());

    const QString home = testsupport::MakeUnattendedHome("typedlogin");
    testsupport::SpawnedProcess program;
    program.SetEnvironment(testsupport::HomeEnvironment(home));
    program.SetWorkingFolder(home + "/work");
    program.SetMergedChannels(true);
    // The driver writes its key as "Driver=" in the string it completes.
    const QString connection = "Driver={" + testsupport::MariaDbServer::DriverName() +
                               "};SOCKET=" + server.SocketPath() +
                               ";UID=ovtyped;DATABASE=" + server.Database();
    ASSERT_TRUE(
        program.Start(testsupport::UnattendedProgramFolder() + "/OVADO61", {"-c", connection}));
    const auto activeName = [&] { return x.WindowName(x.ActiveWindow()); };

    ASSERT_TRUE(WaitUntil([&] { return activeName() == QStringLiteral("Login"); }))
        << "no login prompt; active: " << activeName().toStdString() << "\n"
        << program.ReadAll().toStdString();
    x.PressKey(Qt::Key_P, Qt::AltModifier);
    TypeText(x, kSecret);
    x.PressKey(Qt::Key_Return);

    // Connected: the main window, titled with its query window.
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            const QString name = activeName();
            return name.contains(QStringLiteral("Orvane")) && name.contains(QStringLiteral("["));
        }))
        << "not connected; active: " << activeName().toStdString() << "\n"
        << program.ReadAll().toStdString();
    EXPECT_FALSE(activeName().contains(kSecret)) << activeName().toStdString();

    // File > Exit.
    x.PressKey(Qt::Key_F, Qt::AltModifier);
    x.PressKey(Qt::Key_X);
    const bool bEnded = WaitUntil([&] { return program.WaitForFinished(20); }, 60000);
    if (!bEnded)
        program.Kill();
    ASSERT_TRUE(bEnded) << "File > Exit did not end the program; active: "
                        << activeName().toStdString();
    EXPECT_TRUE(program.ExitedNormally());
    EXPECT_EQ(program.ExitCode(), 0);

    bool bLoginKept = false;
    for (const auto& [path, bytes] : FilesUnder(home))
    {
        EXPECT_FALSE(bytes.contains(kSecret.toUtf8())) << path.toStdString();
        if (bytes.contains("DSNLessLogin") &&
            bytes.contains(testsupport::MariaDbServer::DriverName().toUtf8()))
            bLoginKept = true;
    }
    EXPECT_TRUE(bLoginKept) << "the login is not among the recent logins kept";
    EXPECT_FALSE(program.ReadAll().contains(kSecret.toUtf8()));
}

} // namespace
} // namespace displaytest
