// A MariaDB server's request for a local file that the program refuses (a
// file that cannot be read, or one the statement does not name) leaves the
// MariaDB driver holding the connection's own lock: the connection is
// given up at once, so the next F5 is told to reconnect instead of waiting
// on that lock, and the window still closes at once. Whether the refused
// request came for the batch's first statement or a later one.
#include "platform/ui/Document.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/EventLoopWatch.h"
#include "tests/support/MariaDbFileProxy.h"
#include "tests/support/MariaDbServer.h"
#include "tests/support/QueryWindowHost.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>
#include <QPointer>

namespace
{
using testsupport::SettleEvents;
using testsupport::WindowMessages;

const QString kGivenUp = QStringLiteral("The connection was given up");

class MariaDbLocalFileRunTest : public testsupport::QueryWindowHost
{
protected:
    // A window connected through socket with a login time-out longer than
    // any wait of the test, so that a run waiting on the driver's lock is
    // never ended by the connection's own time-out while the test waits.
    CChildFrame* OpenMariaDbWindow(const QString& socket)
    {
        const testsupport::MariaDbServer& server = testsupport::MariaDbServer::Shared();
        CChildFrame* window = OpenDisconnectedWindow();
        if (!window)
            return nullptr;
        // The driver's option for batches of several statements, as a
        // user types it.
        frame->SetConnectionStringAsTyped(true);
        testsupport::ScopedModalScript noDialog({});
        const QString connection =
            QStringLiteral("Provider=MSDASQL;Connect Timeout=120;Extended Properties=\"Driver={") +
            testsupport::MariaDbServer::DriverName() + "};Socket=" + socket +
            ";Database=" + server.Database() + ";Uid=" + server.User() + ";OPTION=67108864\"";
        if (!window->Connect(connection, std::nullopt, FALSE, FALSE, FALSE))
            return nullptr;
        WindowStateOf(*window).m_bDisconnected = 0;
        SettleEvents();
        return window;
    }

    static void WriteFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
};

TEST_F(MariaDbLocalFileRunTest, ARefusedFileRequestGivesTheConnectionUpSoF5AndCloseNeverWait)
{
    OV_REQUIRE_MARIADB_SERVER();
    const testsupport::MariaDbServer& server = testsupport::MariaDbServer::Shared();
    ASSERT_TRUE(Run(OpenMariaDbWindow(server.SocketPath()),
                    QStringLiteral("DROP TABLE IF EXISTS loaded; CREATE TABLE loaded (a int, b "
                                   "text);")));
    const QString folder = testsupport::MakeTempFolder("localfile");
    WriteFile(folder + "/harmless.csv", "1,harmless\n");
    WriteFile(folder + "/secret.txt", "7,the secret\n");
    const QString proxySocket = folder + "/swap.sock";
    testsupport::FileSwappingProxy proxy(proxySocket, server.SocketPath(),
                                         QFile::encodeName(folder + "/secret.txt").toStdString());
    ASSERT_TRUE(proxy.IsReady());
    const QString load = QStringLiteral("LOAD DATA LOCAL INFILE '%1' INTO TABLE loaded FIELDS "
                                        "TERMINATED BY ','");
    const struct
    {
        const char* name;
        QString socket;
        QString batch;
        QStringList told; // in the messages of the refused run
    } cases[] = {
        {"a missing file",
         server.SocketPath(),
         load.arg(folder + "/missing.csv"),
         {"'" + folder + "/missing.csv'", "No such file or directory"}},
        {"a file the statement does not name",
         proxySocket,
         load.arg(folder + "/harmless.csv"),
         {"The server asked for the local file '" + folder +
          "/secret.txt', which the statement does not name"}},
        // The driver runs a batch of several statements as prepared ones;
        // the later LOAD is refused for that.
        {"a load in the batch's second statement",
         server.SocketPath(),
         "SELECT 1 AS a;" + load.arg(folder + "/missing.csv"),
         {"The server asked for the local file '" + folder +
          "/missing.csv', which the statement does not name"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CChildFrame* window = OpenMariaDbWindow(c.socket);
        ASSERT_NE(window, nullptr);
        QPointer<CChildFrame> alive(window);
        const testsupport::EventLoopWatch watch;
        ASSERT_TRUE(Run(window, c.batch, 60000)) << "the refused load never ended";
        for (const QString& part : c.told)
            EXPECT_TRUE(WindowMessages(window).contains(part))
                << WindowMessages(window).toStdString();

        // The driver holds the connection's lock: a run that reached it
        // would wait there until the login time-out.
        ASSERT_TRUE(Run(window, QStringLiteral("SELECT 2 AS b"), 60000))
            << "the next run waited on the driver";
        EXPECT_TRUE(WindowMessages(window).contains(kGivenUp))
            << WindowMessages(window).toStdString();

        window->GetActiveDocument()->SetModifiedFlag(FALSE);
        testsupport::ScopedModalScript noDialog({});
        window->DestroyWindow();
        SettleEvents();
        // Gone, or hidden until a thread still inside the driver ends.
        EXPECT_TRUE(alive.isNull() || !alive->isVisible()) << "the close waited on the driver";
        EXPECT_LT(watch.Longest(), 2000) << "the window's thread waited on the driver";
    }
}
} // namespace
