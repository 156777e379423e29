// Results in text: the text worker writes one column of each result set
// under its name and a dash underline, counts of statements without rows,
// and definitions read from the database's catalog or the procedures
// rowset; the toggle command warns once and can be told to stop warning.
// The worker runs here on a thread of the test's own, with a handle that
// records its done message, against the SQLite data source of the ODBC
// fixture and the throwaway PostgreSQL server.
#include "execution/ExecutionMessages.h"
#include "execution/TextBatchWorker.h"
#include "platform/ado/Ado.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/Modal.h"
#include "platform/ui/TaskDialog.h"
#include "results/ResultView.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/ExecuteTestSupport.h"
#include "tests/support/PgCluster.h"
#include "tests/support/QueryWindowHost.h"

#include <QAction>
#include <QKeyEvent>
#include <QThread>

#include <cstring>
#include <optional>
#include <thread>

namespace
{
using testsupport::SettleEvents;

// Copies a text the worker may be appending to. The parameter is a reference so that the field
// itself is read only once the lock is held; an argument copied by the caller would have been read
// before it. The returned copy can then be examined at leisure while the worker goes on writing.
QString Locked(CChildFrame* window, const QString& text)
{
    WindowStateOf(*window).m_lock.Lock();
    const QString copy = text;
    WindowStateOf(*window).m_lock.Unlock();
    return copy;
}

// A batch for the worker: its text, kind and definition request.
struct Batch
{
    QString sql;
    int kind = BatchKindSql;
    // Nonzero makes sql a request such as "v // Using ADOX::Views", which names an object to look
    // up in the catalog, instead of a statement to run.
    BYTE fileDbDefinition = 0;
    // Schema and name of the object for a batch of kind BatchKindDefinition; the other kinds used
    // here leave it empty.
    CSchemaObjectInfo object{};
};

// Runs the text worker without the window's own dispatch. Start fills the window's parameters and
// starts the thread, WaitForDone pumps events until the done message is in and then joins, and Run
// does both. One worker runs at a time, and the text results and messages are read through Locked.
class TextResultsTest : public testsupport::QueryWindowHost
{
protected:
    TextResultsTest() : QueryWindowHost({QSize(1000, 700)}) {}

    void SetUp() override
    {
        // GoogleTest calls TearDown even when an assertion here fails, so TearDown has to cope
        // with a fixture that was only partly set up; the joinable check there covers a worker
        // that never started.
        ASSERT_TRUE(odbc.IsReady()) << odbc.ErrorText().toStdString();
        // A fatal failure inside the base class returns only from the base's SetUp; the macro
        // carries it on so that this function stops too.
        ASSERT_NO_FATAL_FAILURE(QueryWindowHost::SetUp());
        doneHandle = CWndHandle::Create(&doneTarget,
                                        [this](const MSG& msg) -> LRESULT
                                        {
                                            // Other messages are swallowed. The whole message is
                                            // kept because WaitForDone reads the error flag from
                                            // wParam and also checks lParam.
                                            if (msg.message == UWM_TEXT_BATCH_DONE)
                                                done = msg;
                                            return 0;
                                        });
    }

    void TearDown() override
    {
        doneHandle.Destroy();
        // A worker that a failed wait left running ends before its window
        // goes; it writes into the window to its last step.
        if (worker.joinable())
            worker.join();
        QueryWindowHost::TearDown();
    }

    // Returns null when the connection fails, so each test asserts the pointer before using it.
    // Text mode is set here for the tests that go through the window's own commands; Start calls
    // the worker directly.
    CChildFrame* OpenWindow(const QString& connectionString)
    {
        CChildFrame* window = OpenConnectedWindow(connectionString);
        if (window)
            WindowStateOf(*window).m_bResultsInText = 1;
        return window;
    }

    // Starts the worker on batch as the window's dispatch would; the text
    // results start as before.
    void Start(CChildFrame* window, const Batch& batch, const QString& before = QString(),
               bool bStopped = false)
    {
        // Both texts are shared with the worker, so they are reset under the same lock that Locked
        // takes.
        WindowStateOf(*window).m_lock.Lock();
        WindowStateOf(*window).m_strTextResults = before;
        WindowStateOf(*window).m_strMessages.clear();
        WindowStateOf(*window).m_lock.Unlock();
        // Set before the thread exists, so a run that is to be stopped from the outset finds the
        // flag at its first look.
        WindowStateOf(*window).m_bStop = bStopped ? 1 : 0;
        // Tests that run several failing batches in one window expect the error of each run as
        // <eb1>, so no count may carry over from the run before.
        window->ResetErrorBatches();
        // These parameters live in the window and the worker reads them by reference. Start may
        // therefore follow only a finished WaitForDone: the fields below are overwritten before
        // the assignment to worker would join an earlier thread.
        BatchWorkerParams& params = WindowStateOf(*window).m_batchParams;
        params.m_pFrame = window;
        params.m_strBatch = batch.sql;
        params.m_nBatchKind = batch.kind;
        params.m_bFileDbDefinition = batch.fileDbDefinition;
        params.m_objectInfo = batch.object;
        params.m_pConnectionStream = WindowStateOf(*window).m_pConnection;
        params.m_pRecordsetStream.reset();
        // No statement affects -1 rows, so a count left by the previous run cannot pass for one of
        // this run.
        params.m_vRecordsAffected = _variant_t(static_cast<LONG>(-1));
        // Cleared before the thread starts. Later, the reset could wipe out this run's own
        // message; left out, WaitForDone would return at once with the previous run's result.
        done.reset();
        // The reference capture names the window's member, not a local, and so stays valid after
        // Start returns. The handle is captured by value and belongs to the thread's own closure.
        worker = std::jthread([&params, handle = doneHandle]
                              { ExecuteBatchToTextThreadProc(&params, handle); });
    }

    // The done message's error flag, or -1 when none came in time.
    int WaitForDone(int timeoutMs = 30000)
    {
        QElapsedTimer timer;
        timer.start();
        // The done message reaches the handler through the event loop of this thread, so the wait
        // has to pump events; a plain sleep or join would never see it.
        while (!done && timer.elapsed() < timeoutMs)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        // On a timeout the thread is left running rather than joined, since a join could hang the
        // test; TearDown joins it later.
        if (!done)
            return -1;
        // The message can arrive while the thread procedure is still returning. After the join the
        // worker touches nothing any more, and the next Start may reuse the parameters.
        worker.join();
        EXPECT_EQ(done->lParam, 0);
        // 0 for a run without errors, a stopped or cancelled one included, and 1 for a run that
        // wrote an error batch.
        return static_cast<int>(done->wParam);
    }

    // Returns what WaitForDone returns: 0, 1, or -1 when the run did not end in time.
    int Run(CChildFrame* window, const Batch& batch, const QString& before = QString())
    {
        Start(window, batch, before);
        return WaitForDone();
    }

    // The statements drop before they create, so they work on a database that already holds the
    // objects. The data covers the special cases: t has a NULL in its third row, and bin holds the
    // bytes of ABC, a value with a zero byte in the middle, and a NULL.
    testsupport::ExecuteOdbcFixture odbc{
        QStringLiteral("OvTextResults"),
        {QStringLiteral("DROP VIEW IF EXISTS v"), QStringLiteral("DROP TABLE IF EXISTS t"),
         QStringLiteral("CREATE TABLE t (a TEXT, b INTEGER)"),
         QStringLiteral("INSERT INTO t VALUES ('x', 1), ('y', 2), (NULL, 3), ('z', 4)"),
         QStringLiteral("CREATE VIEW v AS SELECT a FROM t WHERE b > 1"),
         QStringLiteral("DROP TABLE IF EXISTS bin"), QStringLiteral("CREATE TABLE bin (data BLOB)"),
         QStringLiteral("INSERT INTO bin VALUES (x'414243'), (x'410042'), (NULL)")}};
    // Members are destroyed in reverse order, so this object outlives the handle made for it.
    QObject doneTarget;
    CWndHandle doneHandle;
    // Empty until the done message arrives, which is how a wait tells a finished run from a
    // running one.
    std::optional<MSG> done;
    // Declared last and so destroyed first: the destructor of a jthread joins, and the members
    // above still exist while it does.
    std::jthread worker;
};

TEST_F(TextResultsTest, EachResultSetShowsItsFirstColumnUnderAnUnderline)
{
    CChildFrame* window = OpenWindow(QStringLiteral("DSN=OvTextResults"));
    ASSERT_NE(window, nullptr);
    struct Case
    {
        const char* sql;
        const char* before;
        const char* text;
    };
    // The underline has one dash for each character of the column name. In the binary case the
    // second value is refused for its zero byte, and the NULL shows the same placeholder, whereas
    // a NULL in a text column adds nothing. The updates set b to itself, so the rows stay the same
    // for whatever case comes later; b <= 3 matches the rows 1, 2 and 3.
    const Case cases[] = {
        // One column: the values follow each other with nothing between
        // them, and NULL adds nothing.
        {"SELECT a FROM t ORDER BY b", "", "a\n-\nxyz"},
        // Two columns: only the first shows, one value per line; NULL is an
        // empty line.
        {"SELECT a, b FROM t ORDER BY b", "", "a\n-\nx\ny\n\nz\n"},
        {"SELECT b AS number, a FROM t ORDER BY b", "", "number\n------\n1\n2\n3\n4\n"},
        // No rows: the name and its underline only.
        {"SELECT a AS empty FROM t WHERE b > 9", "", "empty\n-----"},
        // Earlier text is kept and set apart by an empty line.
        {"SELECT a FROM t WHERE b = 1", "earlier", "earlier\n\na\n-\nx"},
        // Binary values as text when they hold no zero byte.
        {"SELECT data FROM bin ORDER BY rowid", "", "data\n----\nABC<Binary/Raw><Binary/Raw>"},
        {"UPDATE t SET b = b WHERE b <= 3", "", "[3 row(s) affected]"},
        {"UPDATE t SET b = b WHERE b > 9", "earlier", "earlier\n\n[0 row(s) affected]"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.sql);
        // The messages are printed on failure, and must be empty on success: results and row
        // counts go to the text results alone.
        ASSERT_EQ(Run(window, {QString::fromUtf8(c.sql)}, QString::fromUtf8(c.before)), 0)
            << Locked(window, WindowStateOf(*window).m_strMessages).toStdString();
        EXPECT_EQ(Locked(window, WindowStateOf(*window).m_strTextResults).toStdString(), c.text);
        EXPECT_TRUE(Locked(window, WindowStateOf(*window).m_strMessages).isEmpty());
    }
}

TEST_F(TextResultsTest, ExecuteInTextModeRunsTheTextWorkerAndMakesNoGrid)
{
    CChildFrame* window = OpenWindow(QStringLiteral("DSN=OvTextResults"));
    ASSERT_NE(window, nullptr);
    struct Case
    {
        const char* sql;
        const char* text;
        const char* status;
    };
    const Case cases[] = {
        {"SELECT a, b FROM t ORDER BY b", "a\n-\nx\ny\n\nz\n", "Query batch completed"},
        {"UPDATE t SET b = b WHERE b = 4", "[1 row(s) affected]", "Query batch completed"},
        {"SELECT nope FROM t", "<eb1>", "Query batch completed with errors"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.sql);
        WindowStateOf(*window).m_pQryView->setPlainText(QString::fromUtf8(c.sql));
        // Takes the real route, with the window starting the worker and receiving its done
        // message; Start and doneHandle play no part. The wait below relies on m_bRunning being
        // set by the time this call returns.
        window->OnExecuteQuery();
        QElapsedTimer timer;
        timer.start();
        while (WindowStateOf(*window).m_bRunning && timer.elapsed() < 30000)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        // The pane may still have queued work once the run is marked as ended, so events are
        // settled before its text is read.
        SettleEvents();
        ASSERT_FALSE(WindowStateOf(*window).m_bRunning);
        // The run's text results end up in the output pane.
        const QString shown = WindowStateOf(*window).m_pResultView->toPlainText();
        // Only the beginning is compared, because for the failing statement the table gives just
        // the opening <eb1> and not the provider's message after it.
        EXPECT_TRUE(shown.startsWith(QString::fromUtf8(c.text))) << shown.toStdString();
        EXPECT_EQ(WindowStateOf(*window).m_strStatusText.toStdString(), c.status);
        // Text mode must not leave a grid behind, not even for the statement that returns rows.
        EXPECT_TRUE(WindowStateOf(*window).m_gridList.empty());
    }
}

TEST_F(TextResultsTest, ProviderDumpsReadTheirSchemaRowsetInsteadOfRunningSql)
{
    CChildFrame* window = OpenWindow(QStringLiteral("DSN=OvTextResults"));
    ASSERT_NE(window, nullptr);
    struct Case
    {
        int kind;
        const char* batch;
        const char* heading;
    };
    // The batch texts are plain words, not SQL. Sent to SQLite they would fail and the run would
    // return 1, so the expected 0 shows that the kind, not the text, decides what is read.
    const Case cases[] = {
        {BatchKindProviderKeywords, "OLE DB Provider-specific keywords", "Keyword\n-------\n"},
        {BatchKindProviderLiterals, "OLE DB Provider-specific literals",
         "LiteralName\n-----------\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        Batch batch{QString::fromUtf8(c.batch)};
        batch.kind = c.kind;
        ASSERT_EQ(Run(window, batch), 0)
            << Locked(window, WindowStateOf(*window).m_strTextResults).toStdString();
        const QString text = Locked(window, WindowStateOf(*window).m_strTextResults);
        // The heading comes from the first column of the rowset and is underlined just like that
        // of a query.
        EXPECT_TRUE(text.startsWith(QString::fromUtf8(c.heading))) << text.toStdString();
        // The rowset's rows follow the heading.
        EXPECT_GT(text.size(), static_cast<qsizetype>(std::strlen(c.heading)) + 2)
            << text.toStdString();
    }
}

TEST_F(TextResultsTest, DefinitionFlagReadsAViewFromTheDatabaseCatalog)
{
    CChildFrame* window = OpenWindow(QStringLiteral("DSN=OvTextResults"));
    ASSERT_NE(window, nullptr);
    // The second request differs in case both in the view's name and in the marker, and must still
    // find v.
    const char* const requests[] = {"v // Using ADOX::Views", "V // using adox::VIEWS"};
    for (const char* request : requests)
    {
        SCOPED_TRACE(request);
        Batch batch{QString::fromUtf8(request)};
        batch.fileDbDefinition = 1;
        // The definition replaces whatever the text results held.
        ASSERT_EQ(Run(window, batch, QStringLiteral("earlier")), 0)
            << Locked(window, WindowStateOf(*window).m_strMessages).toStdString();
        // SQLite keeps the statement that created a view, so the result is the fixture's own
        // CREATE VIEW text, with no heading, underline or earlier text around it.
        EXPECT_EQ(Locked(window, WindowStateOf(*window).m_strTextResults),
                  QStringLiteral("CREATE VIEW v AS SELECT a FROM t WHERE b > 1"));
    }
}

TEST_F(TextResultsTest, ErrorsBecomeErrorBatchesInTheTextResults)
{
    CChildFrame* window = OpenWindow(QStringLiteral("DSN=OvTextResults"));
    ASSERT_NE(window, nullptr);
    const QString notFound = QStringLiteral("Item cannot be found in the collection corresponding "
                                            "to the requested name or ordinal.");
    struct Case
    {
        const char* batch;
        BYTE fileDbDefinition;
        QString error;
    };
    // The first case fails as a statement, the others in the catalog lookup that the flag selects.
    // Both routes must report in the same form.
    const Case cases[] = {
        {"SELECT * FROM no_such_table", 0, QStringLiteral("no such table: no_such_table")},
        // A name the catalog does not hold, a table asked for as a view, and
        // a procedure, which SQLite does not have.
        {"no_such_view // Using ADOX::Views", 1, notFound},
        {"t // Using ADOX::Views", 1, notFound},
        {"v // Using ADOX::Procedures", 1, notFound},
        // A name is compared, never run: a quote in it is no SQL.
        {"v' OR '1'='1 // Using ADOX::Views", 1, notFound},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.batch);
        Batch batch{QString::fromUtf8(c.batch)};
        batch.fileDbDefinition = c.fileDbDefinition;
        // Unlike a definition that is found, a failed lookup keeps the earlier text and appends
        // its error after an empty line.
        ASSERT_EQ(Run(window, batch, QStringLiteral("earlier")), 1);
        const QString text = Locked(window, WindowStateOf(*window).m_strTextResults);
        EXPECT_TRUE(text.startsWith(QStringLiteral("earlier\n\n<eb1>"))) << text.toStdString();
        EXPECT_TRUE(text.endsWith(QStringLiteral("</eb1>"))) << text.toStdString();
        EXPECT_TRUE(text.contains(c.error)) << text.toStdString();
        // The error markup belongs in the text results only; a second copy among the messages
        // would report the error twice.
        EXPECT_FALSE(
            Locked(window, WindowStateOf(*window).m_strMessages).contains(QStringLiteral("<eb")));
    }
}

// Checks the parser alone, without a window or a worker. The name ends at the first " // ", and
// the view marker may come in any later part.
TEST_F(TextResultsTest, DefinitionRequestsNameTheirObjectBeforeTheFirstComment)
{
    struct Case
    {
        const char* batch;
        const char* name;
        bool view;
    };
    // In "a // b // using adox::views" the name is a, and the marker is found although b stands
    // between. "ADOX:: Views" with its inner space is no marker. In "x//Using ADOX::Views" the
    // slashes have no spaces around them, so the whole text is the name and no view is asked for.
    const Case cases[] = {
        {"main.v // Using ADOX::Views", "main.v", true},
        {"p // Using ADOX::Procedures", "p", false},
        {"a // b // using adox::views", "a", true},
        {"v // Using ADOX:: Views", "v", false},
        {"v // Views", "v", false},
        {"plain", "plain", false},
        {"x//Using ADOX::Views", "x//Using ADOX::Views", false},
    };
    for (const Case& c : cases)
    {
        const DefinitionRequest request = ParseDefinitionRequest(QString::fromUtf8(c.batch));
        EXPECT_EQ(request.strName.toStdString(), c.name) << c.batch;
        EXPECT_EQ(request.bView, c.view) << c.batch;
    }
}

TEST_F(TextResultsTest, StoppedRunWritesNothingAndReportsNoError)
{
    CChildFrame* window = OpenWindow(QStringLiteral("DSN=OvTextResults"));
    ASSERT_NE(window, nullptr);

    // A stop before the start: nothing runs.
    Start(window, {QStringLiteral("SELECT a FROM t")}, QStringLiteral("earlier"), true);
    // A stop is not an error, so the flag is 0, and the text keeps just what it held, without even
    // a separating empty line.
    ASSERT_EQ(WaitForDone(), 0);
    EXPECT_EQ(Locked(window, WindowStateOf(*window).m_strTextResults), QStringLiteral("earlier"));

    // A stop while the rows stream in ends the run quietly. The first rows
    // may take long to come on a slow, busy machine: the stop waits for
    // them, then the run must end long before its 5,000,000 rows would.
    Start(window, {QStringLiteral("WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c "
                                  "WHERE n < 5000000) SELECT n FROM c")});
    QElapsedTimer timer;
    timer.start();
    // The run started with empty text results, so 1000 characters prove that its own rows are
    // coming in. The check for done ends the wait early if the run finishes or fails first.
    while (Locked(window, WindowStateOf(*window).m_strTextResults).size() < 1000 && !done &&
           timer.elapsed() < 600000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    // Without this check a run that ended by itself would pass for one that the stop had ended.
    ASSERT_FALSE(done) << "the run ended before the stop";
    ASSERT_GE(Locked(window, WindowStateOf(*window).m_strTextResults).size(), 1000);
    // Set while the worker is busy with its rows, so it has to look at the flag between them, not
    // just at the start.
    WindowStateOf(*window).m_bStop = 1;
    ASSERT_EQ(WaitForDone(600000), 0);
    const QString text = Locked(window, WindowStateOf(*window).m_strTextResults);
    // A query of one column writes its values without separators, so the numbers 1 to 9 read as
    // one string.
    EXPECT_TRUE(text.startsWith(QStringLiteral("n\n-\n123456789"))) << text.left(40).toStdString();
    // The full result would be longer than this limit. The numbers below 1,000,000 have 5,888,889
    // digits together, and the 4,000,001 numbers from there to 5,000,000 have 7 each, which makes
    // 33,888,896, plus 4 characters of heading. Staying under 30,000,000 therefore proves that the
    // run was cut short.
    EXPECT_LT(text.size(), 30000000);
    EXPECT_FALSE(text.contains(QStringLiteral("<eb")));
    EXPECT_FALSE(
        Locked(window, WindowStateOf(*window).m_strMessages).contains(QStringLiteral("<eb")));
    WindowStateOf(*window).m_bStop = 0;
}

TEST_F(TextResultsTest, PostgreSqlFunctionDefinitionComesFromTheProceduresRowset)
{
    OV_REQUIRE_PG_CLUSTER();
    CChildFrame* window = OpenWindow(testsupport::PgAdoConnectionString());
    ASSERT_NE(window, nullptr);
    // Runs on the test's own thread before any worker uses the connection. OR REPLACE lets it
    // succeed when the function is already there from an earlier run.
    WindowStateOf(*window).m_pConnection->Execute(
        QStringLiteral("CREATE OR REPLACE FUNCTION ov_text_fn(i integer) RETURNS integer "
                       "LANGUAGE sql AS 'SELECT i + 1'"),
        nullptr, ADODB::adCmdText);

    // The procedures rowset of the ODBC catalog lists the function; the
    // definition it carries replaces the text results (the ODBC catalog
    // has none to give, so they end up empty). An unlisted name leaves
    // them as they were, without an error.
    struct Case
    {
        const char* name;
        const char* schema;
        const char* text;
    };
    // The starting text tells the outcomes apart: an empty result means the function was found and
    // its empty definition replaced "earlier", while "earlier" means nothing was found. An empty
    // schema does not restrict the search, but a wrong one does.
    const Case cases[] = {
        {"ov_text_fn", "public", ""},
        {"ov_text_fn", "", ""},
        {"ov_no_such_fn", "public", "earlier"},
        {"ov_text_fn", "no_such_schema", "earlier"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.schema) + "." + c.name);
        // The batch text names the existing function in every case, even where the object does
        // not. The case of ov_no_such_fn therefore passes only if the lookup uses the object's
        // name and not this text.
        Batch batch{QStringLiteral("ov_text_fn")};
        batch.kind = BatchKindDefinition;
        batch.object.m_strSchema = QString::fromUtf8(c.schema);
        batch.object.m_strName = QString::fromUtf8(c.name);
        ASSERT_EQ(Run(window, batch, QStringLiteral("earlier")), 0)
            << Locked(window, WindowStateOf(*window).m_strMessages).toStdString();
        EXPECT_EQ(Locked(window, WindowStateOf(*window).m_strTextResults).toStdString(), c.text);
    }
}

TEST_F(TextResultsTest, DefinitionFlagWithoutAReadableCatalogGivesAnErrorBatch)
{
    OV_REQUIRE_PG_CLUSTER();
    CChildFrame* window = OpenWindow(testsupport::PgAdoConnectionString());
    ASSERT_NE(window, nullptr);
    // pg_views is a view that PostgreSQL itself provides, so the failure comes from the way of
    // reading and not from an unknown name.
    Batch batch{QStringLiteral("pg_views // Using ADOX::Views")};
    batch.fileDbDefinition = 1;
    ASSERT_EQ(Run(window, batch), 1);
    // There was no earlier text, so the error batch starts at once, without the empty line that
    // otherwise sets it apart.
    EXPECT_EQ(Locked(window, WindowStateOf(*window).m_strTextResults),
              QStringLiteral("<eb1>The definition of \"pg_views\" cannot be read: this database "
                             "keeps no catalog of views that can be read here.</eb1>"));
}

TEST_F(TextResultsTest, CancelOfARunningStatementEndsWithoutAnErrorBatch)
{
    OV_REQUIRE_PG_CLUSTER();
    CChildFrame* window = OpenWindow(testsupport::PgAdoConnectionString());
    ASSERT_NE(window, nullptr);
    Start(window, {QStringLiteral("SELECT pg_sleep(30) AS slept")}, QStringLiteral("earlier"));
    // The server must already be executing the statement; a cancel sent sooner could find nothing
    // to interrupt, and the run would then sleep its full time.
    ASSERT_TRUE(testsupport::WaitForPgStatement(QStringLiteral("pg_sleep(30) AS slept")));
    // Start goes around the window's dispatch, so the state of a running query is set by hand
    // before the window is asked to cancel.
    WindowStateOf(*window).m_bRunning = 1;
    ASSERT_TRUE(window->CancelQuery());
    // Far less than the statement's own 30 seconds: the cancel reached it.
    ASSERT_EQ(WaitForDone(20000), 0);
    const QString text = Locked(window, WindowStateOf(*window).m_strTextResults);
    // The cancelled statement delivered no result set, so not even the heading "slept" was added.
    EXPECT_EQ(text, QStringLiteral("earlier"));
    EXPECT_FALSE(
        Locked(window, WindowStateOf(*window).m_strMessages).contains(QStringLiteral("<eb")));
    // Work queued by the cancel runs while the flags still describe a running query; they are put
    // back only after it.
    SettleEvents();
    WindowStateOf(*window).m_bRunning = 0;
    WindowStateOf(*window).m_bCancelRequested = 0;
    WindowStateOf(*window).m_bStop = 0;
}

TEST_F(TextResultsTest, PostgreSqlBatchWritesEveryResultSet)
{
    OV_REQUIRE_PG_CLUSTER();
    CChildFrame* window = OpenWindow(testsupport::PgAdoConnectionString());
    ASSERT_NE(window, nullptr);
    // The expected text needs all three result sets of the batch, so a connection that gives only
    // the first is ruled out beforehand.
    ASSERT_TRUE(WindowStateOf(*window).m_bMultipleResults);
    // The sets are set apart by two line ends, whatever comes before them. After "abcd", which has
    // no line end of its own, that makes one empty line; after "1", which has one, it makes two.
    // The boolean true is written as 1. The last set has a row, so a line end follows its
    // underline even though the NULL adds no text; a set without rows stops right at the dashes.
    ASSERT_EQ(Run(window, {QStringLiteral("SELECT 'ab' AS first UNION ALL SELECT 'cd'; "
                                          "SELECT true AS yes, 2 AS two; "
                                          "SELECT NULL::text AS nothing")}),
              0)
        << Locked(window, WindowStateOf(*window).m_strMessages).toStdString();
    // A value of a two-column set ends its line, and the next set still
    // begins after an empty line; the NULL of the last set adds nothing.
    EXPECT_EQ(Locked(window, WindowStateOf(*window).m_strTextResults).toStdString(),
              "first\n-----\nabcd\n\nyes\n---\n1\n\n\nnothing\n-------\n");
}

// Answers the results-in-text warning: the button, and whether the
// do-not-show box is ticked first.
class ScopedWarningAnswer
{
public:
    // The installed function captures this object, so it must stay where it was built until its
    // destructor has taken the function out again.
    ScopedWarningAnswer(int answer, bool tick)
    {
        m_previous = ui::SetModalAnswerer(
            [this, answer, tick](const ui::ModalRequest& request)
            {
                // A copy for the test to examine after the dialog has closed. Its kind and text
                // stay usable; its dialog pointer should not be followed by then.
                m_requests.push_back(request);
                // The cast gives null for a message box, which has no box to tick, so tick matters
                // only to the task dialog.
                if (auto* dialog = qobject_cast<CTaskDialogWnd*>(request.dialog))
                    dialog->ClickVerification(tick);
                return answer;
            });
    }
    // Puts back whatever answerer was active before, so these objects can be nested as long as the
    // inner one ends first.
    ~ScopedWarningAnswer() { ui::SetModalAnswerer(std::move(m_previous)); }
    std::vector<ui::ModalRequest> m_requests;

private:
    ui::ModalAnswerer m_previous;
};

TEST_F(TextResultsTest, ToggleWarnsUntilTheUserTurnsTheWarningOff)
{
    struct Case
    {
        const char* name;
        bool taskDialogs;
        int answer;
        bool tick;
        bool warningOff;
    };
    // The two dialogs turn the warning off in different ways: in the task dialog the tick decides
    // and the button is OK either way, while in the message box No turns it off and Yes keeps it.
    const Case cases[] = {
        {"task dialog, box ticked", true, IDOK, true, true},
        {"task dialog, box clear", true, IDOK, false, false},
        {"message box, no", false, IDNO, false, true},
        {"message box, yes", false, IDYES, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Some cases store 0, so each starts again from 1. This has to come before the windows are
        // created, which are then checked to have started with the warning on.
        WriteProfileInt(QStringLiteral("General"), QStringLiteral("Results In Text Warning"), 1);
        // These two settings together choose between the task dialog and the message box, so both
        // are set to the same side.
        app.m_bVistaOrLater = c.taskDialogs;
        app.m_nTaskDialogSupport = c.taskDialogs ? 1 : 0;
        CChildFrame* window = frame->CreateQueryWindow(QString(), QString(), QString(), TRUE);
        // A second open window, to show that the answer given in one window reaches the others at
        // once.
        CChildFrame* other = frame->CreateQueryWindow(QString(), QString(), QString(), TRUE);
        ASSERT_NE(window, nullptr);
        ASSERT_NE(other, nullptr);
        SettleEvents();
        ASSERT_EQ(WindowStateOf(*window).m_bResultsInTextWarning, 1);
        {
            ScopedWarningAnswer answer(c.answer, c.tick);
            window->OnToggleResultsInText();
            // Exactly one question is asked, and the size check also guards the access to the
            // first element.
            ASSERT_EQ(answer.m_requests.size(), 1U);
            const ui::ModalRequest& request = answer.m_requests[0];
            EXPECT_EQ(request.kind,
                      c.taskDialogs ? QStringLiteral("TaskDialog") : QStringLiteral("MessageBox"));
            EXPECT_TRUE(request.text.startsWith(
                QStringLiteral("The Results in Text option is good only for retrieving "
                               "Table/View/Package/Procedure/Function definitions.")))
                << request.text.toStdString();
            // The task dialog points to the readme with a link, whereas the message box can only
            // name the file and its section.
            EXPECT_TRUE(request.text.contains(c.taskDialogs
                                                  ? QStringLiteral("/readme.htm#KLimitations")
                                                  : QStringLiteral("Readme.htm (Known Limitations "
                                                                   "and Workarounds section).")))
                << request.text.toStdString();
        }
        // The mode switches whatever was answered.
        EXPECT_EQ(WindowStateOf(*window).m_bResultsInText, 1);
        const int expected = c.warningOff ? 0 : 1;
        EXPECT_EQ(WindowStateOf(*window).m_bResultsInTextWarning, expected);
        EXPECT_EQ(WindowStateOf(*other).m_bResultsInTextWarning, expected);
        // The default passed here is 1, so reading 0 proves that the choice was really stored.
        EXPECT_EQ(
            GetProfileInt(QStringLiteral("General"), QStringLiteral("Results In Text Warning"), 1),
            expected);

        // Switching off, and on again without the warning, asks nothing.
        testsupport::ScopedModalScript noDialog({});
        window->OnToggleResultsInText();
        EXPECT_EQ(WindowStateOf(*window).m_bResultsInText, 0);
        // Cleared by hand because half of the cases left the warning on, and switching on would
        // then ask again.
        WindowStateOf(*window).m_bResultsInTextWarning = 0;
        window->OnToggleResultsInText();
        EXPECT_EQ(WindowStateOf(*window).m_bResultsInText, 1);
        EXPECT_TRUE(noDialog.Requests().empty());
        // Both windows go before the next case, which changes the dialog settings and opens a
        // fresh pair.
        window->DestroyWindow();
        other->DestroyWindow();
        SettleEvents();
    }
}

TEST_F(TextResultsTest, ToggleCommandIsCheckedInTextModeAndIdleOnly)
{
    CChildFrame* window = frame->CreateQueryWindow(QString(), QString(), QString(), TRUE);
    ASSERT_NE(window, nullptr);
    SettleEvents();
    struct Case
    {
        int resultsInText;
        int running;
        bool enabled;
        bool checked;
    };
    // The two properties are independent: enabled follows the running state alone, and checked
    // follows the mode alone, so a run in text mode shows a disabled item that is still checked.
    const Case cases[] = {
        {0, 0, true, false}, {1, 0, true, true}, {1, 1, false, true}, {0, 1, false, false}};
    for (const Case& c : cases)
    {
        WindowStateOf(*window).m_bResultsInText = c.resultsInText;
        WindowStateOf(*window).m_bRunning = c.running;
        QAction action;
        // A QAction that is not checkable ignores setChecked, and the checked cases would then
        // fail whatever the window did.
        action.setCheckable(true);
        CCmdUI item;
        item.m_nID = ID_TOGGLE_RESULTS_IN_TEXT;
        item.m_pAction = &action;
        EXPECT_TRUE(item.DoUpdate(window, TRUE));
        EXPECT_EQ(action.isEnabled(), c.enabled) << c.resultsInText << c.running;
        EXPECT_EQ(action.isChecked(), c.checked) << c.resultsInText << c.running;
    }
    // The last case leaves the window marked as running, which would disable the command sent
    // next.
    WindowStateOf(*window).m_bRunning = 0;

    // The command itself reaches the window through its id.
    WindowStateOf(*window).m_bResultsInText = 0;
    // With the warning on, the command would open a modal dialog, and nothing here answers one.
    WindowStateOf(*window).m_bResultsInTextWarning = 0;
    EXPECT_TRUE(window->OnCmdMsg(ID_TOGGLE_RESULTS_IN_TEXT, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(WindowStateOf(*window).m_bResultsInText, 1);

    // Ctrl+R in the editor toggles while idle; during a run, and with Shift
    // or Alt, it does not.
    window->activateWindow();
    WindowStateOf(*window).m_pQryView->setFocus();
    SettleEvents();
    // The keys below go to whichever widget has the focus, so it has to be inside this window, or
    // the checks would say nothing about it.
    ASSERT_TRUE(window->isAncestorOf(QApplication::focusWidget()));
    struct Key
    {
        Qt::KeyboardModifiers modifiers;
        int running;
        int after;
    };
    // The rows build on each other, starting from the 1 that the command left. The first press
    // gives 0 and the second gives 1 again; the remaining three must change nothing, so the mode
    // stays 1.
    const Key keys[] = {{Qt::ControlModifier, 0, 0},
                        {Qt::ControlModifier, 0, 1},
                        {Qt::ControlModifier, 1, 1},
                        {Qt::ControlModifier | Qt::ShiftModifier, 0, 1},
                        {Qt::ControlModifier | Qt::AltModifier, 0, 1}};
    for (const Key& k : keys)
    {
        WindowStateOf(*window).m_bRunning = k.running;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_R, k.modifiers);
        // sendEvent delivers directly and does not depend on the window system. The focus widget
        // is asked for again before the release, in case the press has moved the focus.
        QApplication::sendEvent(QApplication::focusWidget(), &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_R, k.modifiers);
        QApplication::sendEvent(QApplication::focusWidget(), &release);
        SettleEvents();
        EXPECT_EQ(WindowStateOf(*window).m_bResultsInText, k.after)
            << k.modifiers.toInt() << k.running;
        WindowStateOf(*window).m_bRunning = 0;
    }
}
} // namespace
