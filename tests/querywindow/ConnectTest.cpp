// A query window opening, keeping and releasing its own connection, against
// the SQLite data source of the ODBC fixture and the throwaway PostgreSQL
// server.
#include "platform/ado/Ado.h"
#include "platform/ado/DataLinkDialog.h"
#include "platform/ui/MessageBox.h"
#include "tests/querywindow/ConnectTestSupport.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/PgCluster.h"
#include "tests/support/QueryWindowHost.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>

namespace
{
using testsupport::SettleEvents;

// The ADO string of a DSN-less login to the test server.
QString PgDsnLess(const QString& extra = QString())
{
    // extra goes in before the closing quote, so it reaches the ODBC driver as part of Extended
    // Properties and is not read as a key of the ADO string around it.
    return QStringLiteral("Provider=MSDASQL;Extended Properties=\"") +
           testsupport::PgCluster::Shared().ConnectionString() + extra + u'"';
}

using testsupport::PgSessionCount;

// googletest builds a new fixture object for each test, so every test has its own main frame and
// its own OvConnect data source.
class ConnectTest : public testsupport::QueryWindowHost
{
protected:
    ConnectTest() : QueryWindowHost({QSize(1000, 700), true}) {}

    void SetUp() override
    {
        // A fatal failure here returns before the base class sets up, and googletest then skips
        // the test body, so no test runs against a missing data source.
        ASSERT_TRUE(odbc.IsReady()) << odbc.ErrorText().toStdString();
        QueryWindowHost::SetUp();
    }

    // The name is the one the tests write after DSN=. The statement list is empty because these
    // tests look at the connection and read no table.
    testsupport::ConnectOdbcFixture odbc{QStringLiteral("OvConnect"), {}};
};

// Runs two spellings of the same data source, each as a new connection and as a reconnect, and
// expects the same window state from all four. A route that skipped a step of Connect would show
// up as one differing field.
TEST_F(ConnectTest, DisconnectedWindowConnectsToTheSqliteDataSourceByEveryRouteOfAString)
{
    struct Case
    {
        const char* name;
        QString connectionString;
        BOOL bReconnect;
    };
    const Case cases[] = {
        {"bare DSN, new", QStringLiteral("DSN=OvConnect"), FALSE},
        {"bare DSN, reconnect", QStringLiteral("DSN=OvConnect"), TRUE},
        {"MSDASQL data source, new",
         QStringLiteral("Provider=MSDASQL;Extended Properties=\"DSN=OvConnect\""), FALSE},
        {"MSDASQL data source, reconnect",
         QStringLiteral("Provider=MSDASQL;Extended Properties=\"DSN=OvConnect\""), TRUE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CChildFrame* window = OpenDisconnectedWindow();
        ASSERT_NE(window, nullptr);
        // With no answers scripted, a dialog would be unexpected; the empty request list checked
        // after Connect proves that none was asked for.
        testsupport::ScopedModalScript noDialog({});
        ASSERT_TRUE(window->Connect(c.connectionString, std::nullopt, c.bReconnect, FALSE, FALSE));
        EXPECT_TRUE(noDialog.Requests().empty());
        EXPECT_EQ(WindowStateOf(*window).m_nConnectionState, 1);
        ASSERT_NE(WindowStateOf(*window).m_pConnection, nullptr);
        EXPECT_EQ(WindowStateOf(*window).m_pConnection->State(), ADODB::adStateOpen);
        ASSERT_NE(WindowStateOf(*window).m_pCommand, nullptr);
        // The command has to run on the window's own connection object, not on a second one opened
        // from the same string.
        EXPECT_EQ(WindowStateOf(*window).m_pCommand->ActiveConnection(),
                  WindowStateOf(*window).m_pConnection);
        EXPECT_NE(WindowStateOf(*window).m_pRecordset, nullptr);
        // The bare DSN names no provider, so this check and the next show that it too ends up at
        // the ODBC provider.
        EXPECT_EQ(WindowStateOf(*window).m_bMsdasqlProvider, 1);
        EXPECT_EQ(WindowStateOf(*window).m_strProviderName, QStringLiteral("MSDASQL.DLL"));
        // The DBMS name is the display name in capitals, which is why the next check can look for
        // SQLITE without ignoring case.
        EXPECT_EQ(WindowStateOf(*window).m_strDbmsName,
                  WindowStateOf(*window).m_strDbmsDisplayName.toUpper());
        EXPECT_TRUE(WindowStateOf(*window).m_strDbmsName.contains(QStringLiteral("SQLITE")))
            << WindowStateOf(*window).m_strDbmsName.toStdString();
        EXPECT_FALSE(WindowStateOf(*window).m_strDbmsVersion.isEmpty());
        EXPECT_EQ(WindowStateOf(*window).m_strDataSource, QStringLiteral("OvConnect"));
        EXPECT_TRUE(
            WindowStateOf(*window).m_strConnectionString.contains(QStringLiteral("DSN=OvConnect")))
            << WindowStateOf(*window).m_strConnectionString.toStdString();
        EXPECT_EQ(WindowStateOf(*window).m_strBatchSeparator, QStringLiteral("GO"));
        EXPECT_FALSE(WindowStateOf(*window).m_strSchemaSeparator.isEmpty());
        EXPECT_EQ(WindowStateOf(*window).m_wndStatusBar.m_strTransactionInfo,
                  QStringLiteral("Connection was established with autocommit mode on."));
        // The application's count is refreshed by this call before it is read. The check sets only
        // a lower bound, so a further connected window would not fail it.
        frame->UpdateConnectionCount();
        EXPECT_GE(app.m_nOpenConnections, 1);

        // The window goes away, and its pending events run, before the next case opens another
        // one.
        window->DestroyWindow();
        SettleEvents();
    }
}

// Follows one password through Connect: it has to survive in the completed string and in its own
// field, and be gone from the two copies made without it.
TEST_F(ConnectTest, PostgresConnectionKeepsTheCompletedStringAndItsPasswordFreeCopies)
{
    OV_REQUIRE_PG_CLUSTER();
    CChildFrame* window = OpenDisconnectedWindow();
    ASSERT_NE(window, nullptr);
    // The server trusts local connections, so the password only travels.
    const QString connectionString =
        QStringLiteral("Provider=MSDASQL;Persist Security Info=True;Extended Properties=\"") +
        testsupport::PgCluster::Shared().ConnectionString() + QStringLiteral(";PWD=s3cret\"");
    testsupport::ScopedModalScript noDialog({});
    ASSERT_TRUE(window->Connect(connectionString, std::nullopt, FALSE, FALSE, FALSE));

    EXPECT_TRUE(WindowStateOf(*window).m_strDbmsName.contains(QStringLiteral("POSTGRESQL")));
    // The string given to Connect sets Persist Security Info=True, which asks for the password to
    // stay in the connection string after the open.
    EXPECT_TRUE(WindowStateOf(*window).m_strConnectionString.contains(QStringLiteral("PWD=s3cret")))
        << WindowStateOf(*window).m_strConnectionString.toStdString();
    EXPECT_EQ(WindowStateOf(*window).m_strPassword, QStringLiteral("s3cret"));
    // Both copies must still name the database, so an empty string would not pass as
    // password-free. Ignoring case there allows for a completed string that spells the key
    // DATABASE.
    for (const QString* copy : {&WindowStateOf(*window).m_strConnStringBlankPassword,
                                &WindowStateOf(*window).m_strConnStringNoPassword})
    {
        EXPECT_FALSE(copy->contains(QStringLiteral("s3cret"))) << copy->toStdString();
        EXPECT_TRUE(copy->contains(QStringLiteral("Database=ovtest"), Qt::CaseInsensitive))
            << copy->toStdString();
    }
    // The copies differ in the key: PWD=s3cret becomes PWD= in the first, while the second loses
    // the key together with its value.
    EXPECT_TRUE(
        WindowStateOf(*window).m_strConnStringBlankPassword.contains(QStringLiteral("PWD=")));
    EXPECT_FALSE(WindowStateOf(*window).m_strConnStringNoPassword.contains(QStringLiteral("PWD=")));
    // A DSN-less login names no data source.
    EXPECT_TRUE(WindowStateOf(*window).m_strDataSource.isEmpty());
    // PostgreSQL encloses identifiers in double quotes, and all three quote fields are expected to
    // hold that character after the connection.
    EXPECT_EQ(WindowStateOf(*window).m_strLiteralQuote, QStringLiteral("\""));
    EXPECT_EQ(WindowStateOf(*window).m_strQuotePrefix, QStringLiteral("\""));
    EXPECT_EQ(WindowStateOf(*window).m_strQuoteSuffix, QStringLiteral("\""));
    EXPECT_EQ(WindowStateOf(*window).m_bTransactionsSupported, 1);
}

// Drives the retry loop of Connect with a database that does not exist, so each open fails and
// only the scripted answers decide how many follow.
TEST_F(ConnectTest, FailedOpenOffersRetryAndCancelLeavesTheWindowUnconnected)
{
    OV_REQUIRE_PG_CLUSTER();
    struct Case
    {
        const char* name;
        std::vector<int> answers;
    };
    // Each IDRETRY leads to one more failed open and each failed open to one message, so the
    // number of answers is also the number of messages: {IDRETRY, IDCANCEL} means two opens and
    // two messages.
    const Case cases[] = {
        {"cancel at once", {IDCANCEL}},
        {"retry, then cancel", {IDRETRY, IDCANCEL}},
        {"retry twice, then cancel", {IDRETRY, IDRETRY, IDCANCEL}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CChildFrame* window = OpenDisconnectedWindow();
        ASSERT_NE(window, nullptr);
        QString badString = PgDsnLess();
        badString.replace(QStringLiteral("Database=ovtest"), QStringLiteral("Database=nosuchdb"));
        // If the replacement found nothing to replace, the string would still name the real
        // database and Connect would succeed; this stops the test with the true reason.
        ASSERT_NE(badString, PgDsnLess());
        // The mark belongs to the application and outlives the window, so it is cleared for each
        // case. One answer must leave it false, two or three must set it.
        app.m_bConnectRetried = false;
        {
            testsupport::ScopedModalScript script(c.answers);
            EXPECT_FALSE(window->Connect(badString, std::nullopt, FALSE, FALSE, FALSE));
            // Every open, the retries included, reports with Retry and Cancel;
            // nothing more is shown after Cancel.
            ASSERT_EQ(script.Requests().size(), c.answers.size());
            for (const ui::ModalRequest& request : script.Requests())
            {
                EXPECT_EQ(request.kind, QStringLiteral("MessageBox"));
                // The masks keep just the button set and the icon, so other bits of the type, such
                // as a default button, do not matter to the comparison.
                EXPECT_EQ(request.type & (MB_TYPEMASK | MB_ICONMASK),
                          MB_RETRYCANCEL | MB_ICONQUESTION);
                EXPECT_TRUE(request.text.contains(QStringLiteral("nosuchdb")))
                    << request.text.toStdString();
            }
        }
        EXPECT_EQ(WindowStateOf(*window).m_nConnectionState, 0);
        // Either no connection object or a closed one counts as unconnected; testing the pointer
        // first keeps State() from being called on null.
        EXPECT_TRUE(!WindowStateOf(*window).m_pConnection ||
                    WindowStateOf(*window).m_pConnection->State() == ADODB::adStateClosed);
        // A retry that failed too leaves the mark the recent lists test.
        EXPECT_EQ(app.m_bConnectRetried, c.answers.size() > 1);
        window->DestroyWindow();
        SettleEvents();
    }
}

// The string carries a user but no password, so the login can succeed only if the prompt appears
// and what is typed there reaches the open.
TEST_F(ConnectTest, PostgresLoginWithoutItsPasswordAsksForItAndConnects)
{
    OV_REQUIRE_PG_PASSWORD_CLUSTER();
    const testsupport::PgCluster& cluster = testsupport::PgCluster::SharedWithPassword();
    CChildFrame* window = OpenDisconnectedWindow();
    ASSERT_NE(window, nullptr);
    // Database and role are filled in by a single arg() call, so a percent marker inside the first
    // value would not be replaced by the second.
    const QString connectionString =
        QStringLiteral("Provider=MSDASQL;Extended Properties=\"Driver={PostgreSQL Unicode};"
                       "Servername=%1;Port=%2;Database=%3;UID=%4\"")
            .arg(cluster.SocketFolder())
            .arg(cluster.Port())
            .arg(cluster.Database(), cluster.PasswordRole());
    std::vector<QString> kinds;
    // A list of scripted answers cannot fill in a field, so this test installs its own answerer
    // and keeps the earlier one to put back.
    ui::ModalAnswerer previous = ui::SetModalAnswerer(
        [&](const ui::ModalRequest& request)
        {
            kinds.push_back(request.kind);
            // A request without a dialog is answered with Cancel, so a failed open ends there
            // instead of being retried without end.
            if (!request.dialog)
                return IDCANCEL;
            // The field is found by its echo mode, which ties the test to no object name or
            // position in the dialog.
            for (QLineEdit* edit : request.dialog->findChildren<QLineEdit*>())
                if (edit->echoMode() == QLineEdit::Password)
                    edit->setText(cluster.Password());
            return IDOK;
        });
    // The result is stored first, so that the answerer, which refers to locals of this test, is
    // replaced before the checks run.
    const BOOL connected = window->Connect(connectionString, std::nullopt, FALSE, FALSE, FALSE);
    ui::SetModalAnswerer(std::move(previous));

    EXPECT_TRUE(connected);
    // Comparing the whole list also rules out a second prompt or an error message before or after
    // the login.
    EXPECT_EQ(kinds, std::vector<QString>{QStringLiteral("OdbcLogin")});
    EXPECT_EQ(WindowStateOf(*window).m_nConnectionState, 1);
    EXPECT_TRUE(WindowStateOf(*window).m_strDbmsName.contains(QStringLiteral("POSTGRESQL")));
}

// Puts the application in the state of a run with an open batch log, lets an open fail, and reads
// the file back to check where the error text went.
TEST_F(ConnectTest, FailedOpenOfACommandLineRunGoesToTheBatchLogWithoutAMessage)
{
    OV_REQUIRE_PG_CLUSTER();
    CChildFrame* window = OpenDisconnectedWindow();
    ASSERT_NE(window, nullptr);
    app.m_fileBatchLog.setFileName(testsupport::MakeTempFolder(QStringLiteral("log")) +
                                   QStringLiteral("/batch.log"));
    ASSERT_TRUE(app.m_fileBatchLog.open(QIODevice::WriteOnly));
    // The flag is set by hand beside the open file, and both are in place before Connect, which
    // has to find the log when its open fails.
    app.m_bBatchLogOpen = 1;
    // A disabled main frame is not closed, so the test keeps its window.
    frame->setEnabled(false);
    QString badString = PgDsnLess();
    badString.replace(QStringLiteral("Database=ovtest"), QStringLiteral("Database=nosuchdb"));
    {
        testsupport::ScopedModalScript noDialog({});
        EXPECT_FALSE(window->Connect(badString, std::nullopt, FALSE, FALSE, FALSE));
    }
    // The flag is cleared before the file is closed, so it does not claim an open log afterwards.
    // Closing also writes out buffered text, which must happen before the file is read below.
    app.m_bBatchLogOpen = 0;
    app.m_fileBatchLog.close();
    frame->setEnabled(true);

    QFile log(app.m_fileBatchLog.fileName());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    // The log's lines end in CR LF.
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Exception(s)]\r\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("nosuchdb"))) << text.toStdString();
    // Together with the next check this demands exactly one blank line after the entry: two line
    // ends close it, a third would be one too many.
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n\r\n")));
    EXPECT_FALSE(text.endsWith(QStringLiteral("\r\n\r\n\r\n")));
    // Since no message is shown, the failure also has to be visible in the exit status of the
    // process.
    EXPECT_EQ(app.m_nExitStatus, 1);
}

// Passing no string at all sends Connect to the dialog, which the answerer fills in as a user
// would before it answers OK.
TEST_F(ConnectTest, WithoutAStringTheDataLinkDialogChoosesTheConnection)
{
    CChildFrame* window = OpenDisconnectedWindow();
    ASSERT_NE(window, nullptr);
    std::vector<QString> kinds;
    ui::ModalAnswerer previous = ui::SetModalAnswerer(
        [&kinds](const ui::ModalRequest& request)
        {
            kinds.push_back(request.kind);
            // The cast gives null for a dialog of another class and for a request without one, so
            // anything but the data link dialog is cancelled and then shows up in kinds.
            auto* dialog = qobject_cast<ADODB::DataLinkDialog*>(request.dialog);
            if (!dialog)
                return IDCANCEL;
            // The button selects the route by data source name, and the name is entered as text,
            // so the test does not depend on where it stands in the list.
            dialog->UseDataSourceNameButton()->setChecked(true);
            dialog->DataSourceCombo()->setEditText(QStringLiteral("OvConnect"));
            dialog->PasswordEdit()->setText(QStringLiteral("typed"));
            return IDOK;
        });
    const BOOL connected = window->Connect(std::nullopt, std::nullopt, FALSE, FALSE, FALSE);
    ui::SetModalAnswerer(std::move(previous));

    EXPECT_TRUE(connected);
    EXPECT_EQ(kinds, std::vector<QString>{QStringLiteral("DataLinkProperties")});
    EXPECT_EQ(WindowStateOf(*window).m_strDataSource, QStringLiteral("OvConnect"));
    // The typed password went to that Open only; the string keeps none.
    EXPECT_TRUE(WindowStateOf(*window).m_strPendingPassword.isEmpty());
    EXPECT_FALSE(WindowStateOf(*window).m_strConnectionString.contains(QStringLiteral("typed")));
}

// Cancel here is a choice and not a failed open: Connect answers false, but the dialog stays the
// only request and no connection object is left behind.
TEST_F(ConnectTest, CancelInTheDataLinkDialogFailsWithoutAMessage)
{
    CChildFrame* window = OpenDisconnectedWindow();
    ASSERT_NE(window, nullptr);
    testsupport::ScopedModalScript script({IDCANCEL});
    EXPECT_FALSE(window->Connect(std::nullopt, std::nullopt, FALSE, FALSE, FALSE));
    ASSERT_EQ(script.Requests().size(), 1u);
    EXPECT_EQ(script.Requests()[0].kind, QStringLiteral("DataLinkProperties"));
    EXPECT_EQ(WindowStateOf(*window).m_pConnection, nullptr);
    EXPECT_EQ(WindowStateOf(*window).m_nConnectionState, 0);
}

// Counts sessions on the server itself, since null pointers in the window would not prove that the
// connection was really closed.
TEST_F(ConnectTest, ReleasingTheConnectionEndsTheServerSession)
{
    OV_REQUIRE_PG_CLUSTER();
    enum class Release
    {
        Cleanup,
        CloseWindow
    };
    for (const Release how : {Release::Cleanup, Release::CloseWindow})
    {
        SCOPED_TRACE(how == Release::Cleanup ? "cleanup for a reconnect" : "window closed");
        // Taken anew in each round and used as the base for comparison, so sessions that exist
        // already do not disturb the result.
        const int before = PgSessionCount();
        CChildFrame* window = OpenDisconnectedWindow();
        ASSERT_NE(window, nullptr);
        {
            testsupport::ScopedModalScript noDialog({});
            ASSERT_TRUE(window->Connect(PgDsnLess(), std::nullopt, FALSE, FALSE, FALSE));
        }
        // The window's own recordset holds the connection too.
        WindowStateOf(*window).m_pRecordset->Open(QStringLiteral("SELECT 1"),
                                                  WindowStateOf(*window).m_pConnection);
        // The open recordset works on the window's connection, so the server sees one session
        // more, not two.
        EXPECT_EQ(PgSessionCount(), before + 1);

        if (how == Release::Cleanup)
        {
            // Cleanup leaves the window alive and has to end the session before it returns: the
            // count is compared before any events are allowed to run.
            window->Cleanup(TRUE);
            EXPECT_EQ(WindowStateOf(*window).m_pConnection, nullptr);
            EXPECT_EQ(WindowStateOf(*window).m_pCommand, nullptr);
            EXPECT_EQ(WindowStateOf(*window).m_pRecordset, nullptr);
            EXPECT_EQ(WindowStateOf(*window).m_nConnectionState, 0);
            EXPECT_EQ(PgSessionCount(), before);
            window->DestroyWindow();
        }
        else
        {
            // The pointer turns null when the window is deleted, so the test can ask about the
            // deletion without touching the window again.
            QPointer<QWidget> alive(window);
            window->DestroyWindow();
            // The deletion may wait for the event loop, so events run before the session count is
            // compared.
            SettleEvents();
            ASSERT_TRUE(alive.isNull()) << "the window was deleted";
            EXPECT_EQ(PgSessionCount(), before);
        }
        SettleEvents();
    }
}

TEST_F(ConnectTest, WithoutAutocommitTheConnectionHoldsATransactionUntilReleased)
{
    OV_REQUIRE_PG_CLUSTER();
    // The option is written before the window is opened, so both the window and its connection
    // start out with autocommit off.
    WriteProfileInt("Options\\New Connections\\Transactions", "Auto Commit", 0);
    CChildFrame* window = OpenDisconnectedWindow();
    ASSERT_NE(window, nullptr);
    {
        testsupport::ScopedModalScript noDialog({});
        ASSERT_TRUE(window->Connect(PgDsnLess(), std::nullopt, FALSE, FALSE, FALSE));
    }
    EXPECT_EQ(WindowStateOf(*window).m_bAutoCommit, 0);
    EXPECT_EQ(WindowStateOf(*window).m_bAutoCommitDefault, 0);
    // With autocommit off the connection counts as being in a transaction from the start, although
    // no statement has been sent by the test.
    EXPECT_EQ(WindowStateOf(*window).m_bInTransaction, 1);
    EXPECT_EQ(WindowStateOf(*window).m_wndStatusBar.m_strTransactionInfo,
              QStringLiteral("Connection was established with autocommit mode off."));

    // Releasing has to clear the transaction mark as well, or the window would report a
    // transaction without a connection to hold it.
    window->Cleanup(TRUE);
    EXPECT_EQ(WindowStateOf(*window).m_bInTransaction, 0);
    EXPECT_EQ(WindowStateOf(*window).m_pConnection, nullptr);
}

TEST_F(ConnectTest, ReleaseOperationsAreSafeOnAWindowWithoutObjects)
{
    CChildFrame* window = OpenDisconnectedWindow();
    ASSERT_NE(window, nullptr);
    // The state claims a connection although the window never made one. The final check for 0
    // therefore shows that the release calls reset it even with no object to close.
    WindowStateOf(*window).m_nConnectionState = 1;
    window->CloseConnection();
    window->CloseRecordset();
    window->ReleaseConnection();
    // The second call repeats the first on purpose of the rule that releasing what is already
    // released changes nothing.
    window->ReleaseConnection();
    window->ReleaseCommand();
    window->ReleaseRecordset();
    EXPECT_EQ(WindowStateOf(*window).m_nConnectionState, 0);
    EXPECT_EQ(WindowStateOf(*window).m_pConnection, nullptr);
}

TEST_F(ConnectTest, ServerNoticesReachTheWindowsMessages)
{
    OV_REQUIRE_PG_CLUSTER();
    CChildFrame* window = OpenDisconnectedWindow();
    ASSERT_NE(window, nullptr);
    {
        testsupport::ScopedModalScript noDialog({});
        ASSERT_TRUE(window->Connect(PgDsnLess(), std::nullopt, FALSE, FALSE, FALSE));
    }
    // Without async support there would be no sink to carry a notice, so the test stops here
    // rather than fail later on missing text.
    ASSERT_EQ(WindowStateOf(*window).m_bAsyncSupported, 1)
        << "the events sink is advised with async support";
    ASSERT_NE(WindowStateOf(*window).m_pEventsSink, nullptr);
    // Provider messages belong to a run: the sink adds them only while one goes on.
    WindowStateOf(*window).m_bRunning = 1;
    // RAISE puts 42 in place of the percent sign, so the text looked for below, window notice 42,
    // does not occur in the statement and can come only from the server's notice.
    WindowStateOf(*window).m_pConnection->Execute(
        QStringLiteral("DO $$BEGIN RAISE NOTICE 'window notice %', 42; END$$"));
    // The messages are copied under the window's lock and checked after it is released, so the
    // lock is held for the copy alone.
    WindowStateOf(*window).m_lock.Lock();
    const QString messages = WindowStateOf(*window).m_strMessages;
    WindowStateOf(*window).m_lock.Unlock();
    EXPECT_TRUE(messages.contains(QStringLiteral("window notice 42"))) << messages.toStdString();

    // A window that no longer collects provider messages keeps its text.
    WindowStateOf(*window).m_bCollectInfoMessages = 0;
    // The window still counts as running here, so only the cleared collect flag can keep this
    // notice out.
    WindowStateOf(*window).m_pConnection->Execute(
        QStringLiteral("DO $$BEGIN RAISE NOTICE 'ignored'; END$$"));
    EXPECT_FALSE(WindowStateOf(*window).m_strMessages.Text().contains(QStringLiteral("ignored")));
    // No real run exists that would end and reset the mark, so the test does it before the window
    // is torn down.
    WindowStateOf(*window).m_bRunning = 0;
}

TEST(ConnectionStringRules, RetryRewriteAsksToKeepThePasswordTypedAtThePrompt)
{
    // The rewrite turns False into True and appends the pair where the key is missing. In the last
    // row the key in small letters still counts as present, so no second one is appended.
    const struct
    {
        QString input;
        QString expected;
    } cases[] = {
        {QStringLiteral("Provider=MSDASQL;DSN=x;Persist Security Info=False"),
         QStringLiteral("Provider=MSDASQL;DSN=x;Persist Security Info=True")},
        {QStringLiteral("Provider=MSDASQL;DSN=x"),
         QStringLiteral("Provider=MSDASQL;DSN=x;Persist Security Info=True")},
        // A key in other letters is left as the user wrote it.
        {QStringLiteral("Provider=MSDASQL;persist security info=false"),
         QStringLiteral("Provider=MSDASQL;persist security info=false")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CChildFrame::ApplyRetryRewrite(c.input), c.expected) << c.input.toStdString();
}

TEST(ConnectionStringRules, ProviderTestsOfTheConnectRoutes)
{
    // MSOLAP is exempt in any version and letter case, IBMDADB2 only with a Location. The DB2
    // editor is needed with a Location or a User ID, but not with a Data Source alone. The last
    // row shows that a Location inside another provider's Extended Properties counts for neither.
    const struct
    {
        QString input;
        BOOL exempt;
        BOOL db2Editor;
    } cases[] = {
        {QStringLiteral("Provider=MSOLAP.2;Data Source=cube"), TRUE, FALSE},
        {QStringLiteral("provider=msolap.1"), TRUE, FALSE},
        {QStringLiteral("Provider=IBMDADB2;Location=host:50000"), TRUE, TRUE},
        {QStringLiteral("Provider=IBMDADB2;User ID=db2admin"), FALSE, TRUE},
        {QStringLiteral("Provider=IBMDADB2;Data Source=SAMPLE"), FALSE, FALSE},
        {QStringLiteral("Provider=MSDASQL;Extended Properties=\"DSN=x;Location=y\""), FALSE, FALSE},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(CChildFrame::IsRetryPromptExempt(c.input), c.exempt) << c.input.toStdString();
        EXPECT_EQ(CChildFrame::NeedsIbmDb2Editor(c.input), c.db2Editor) << c.input.toStdString();
    }
    // The ODBC string is wrapped whole in quotes, and Data Source is written out empty before it.
    EXPECT_EQ(CChildFrame::MakeMsdasqlDataSourceString(QStringLiteral("DSN=Sales")),
              QStringLiteral("Provider=MSDASQL;Data Source=;Extended Properties=\"DSN=Sales\""));
}

// Calls the rewriting rules directly on a window whose remembered state is set by hand, so neither
// a DB2 server nor a real file data source is needed.
TEST_F(ConnectTest, DataSourceRulesRewriteTheStringToOpen)
{
    CChildFrame* window = OpenDisconnectedWindow();
    ASSERT_NE(window, nullptr);

    // DB2 through MSDASQL, as the last connection was.
    WindowStateOf(*window).m_bDbmsDb2 = 1;
    WindowStateOf(*window).m_bMsdasqlProvider = 1;
    WindowStateOf(*window).m_strDataSource = QStringLiteral("SAMPLE");
    const QString withoutAlias =
        QStringLiteral("Provider=MSDASQL;Extended Properties=\"DSN=SAMPLE;UID=db2\"");
    const QString withAlias =
        QStringLiteral("Provider=MSDASQL;Extended Properties=\"DSN=SAMPLE;DBALIAS=S1\"");
    // The string names the remembered data source SAMPLE and has no DBALIAS, so the rule applies;
    // adding DBALIAS=S1 or passing no string turns it off.
    EXPECT_TRUE(window->IsDb2DsnWithoutAlias(withoutAlias));
    EXPECT_FALSE(window->IsDb2DsnWithoutAlias(withAlias));
    EXPECT_FALSE(window->IsDb2DsnWithoutAlias(std::nullopt));
    // The same string now gives the opposite answer, which shows that the remembered DBMS takes
    // part in the decision.
    WindowStateOf(*window).m_bDbmsDb2 = 0;
    EXPECT_FALSE(window->IsDb2DsnWithoutAlias(withoutAlias));

    // A file data source keeps its path alone; the user id is dropped.
    WindowStateOf(*window).m_strDataSource.clear();
    // The rewrite also stores its result in the connection, so an object has to exist, but it need
    // not be open.
    WindowStateOf(*window).m_pConnection = std::make_shared<ADODB::Connection>();
    QString output;
    window->BuildMsdasqlDataSourceString(
        QStringLiteral("Provider=MSDASQL;Extended Properties=\"FILEDSN=/srv/a.dsn;UID=sa\""),
        output);
    const QString expected =
        QStringLiteral("Provider=MSDASQL;Data Source=;Extended Properties=\"FILEDSN=/srv/a.dsn\"");
    EXPECT_EQ(output, expected);
    EXPECT_EQ(WindowStateOf(*window).m_pConnection->ConnectionString(), expected);
    // No Extended Properties: nothing to rewrite, the connection untouched.
    window->BuildMsdasqlDataSourceString(QStringLiteral("Provider=MSDASQL"), output);
    // output still held the previous result, so finding it empty shows that the call clears it
    // when there is nothing to rewrite.
    EXPECT_TRUE(output.isEmpty());
    EXPECT_EQ(WindowStateOf(*window).m_pConnection->ConnectionString(), expected);

    // A file data source that names its driver opens DSN-less.
    BOOL bDsnLess = FALSE;
    // Because DRIVER is present, the FILEDSN entry goes and the driver and database stay. bDsnLess
    // starts as FALSE, so the TRUE checked at the end must have been set by this call.
    const QString rewritten = window->ApplyFileDataSourceRule(
        QStringLiteral("Provider=MSDASQL;Extended Properties=\"FILEDSN=/srv/a.dsn;"
                       "DRIVER={SQLite3};Database=/srv/a.db\""),
        bDsnLess);
    EXPECT_FALSE(rewritten.contains(QStringLiteral("FILEDSN=/srv/a.dsn")))
        << rewritten.toStdString();
    EXPECT_TRUE(rewritten.contains(QStringLiteral("DRIVER={SQLite3}"))) << rewritten.toStdString();
    EXPECT_TRUE(rewritten.contains(QStringLiteral("Database=/srv/a.db")));
    EXPECT_TRUE(bDsnLess);
}
} // namespace
