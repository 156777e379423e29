// A window nobody sees (a run without a display) holds its file's text in
// its document, not in its editor, and its run reads the batches from that
// one text: the run sends the same batches, finds the same editor positions
// for its errors and writes the same record into the batch log as the run
// of the same file from an editor, and it copies the text neither for the
// run nor for a script that is one batch.
#include "editor/OrvaneDoc.h"
#include "editor/QryView.h"
#include "tests/execution/ExecuteWindowFixture.h"
#include "tests/support/ChildFrameStateAccess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace
{
// What a run leaves to compare: the errors with their editor positions, and
// the run's record in the batch log (its text results: every batch's values
// as the driver got them), its file's folder and the times left out.
struct RunOutcome
{
    std::list<std::pair<QString, int>> errors;
    QString record;
};

class HeldScriptTest : public testsupport::ExecuteWindowTest
{
protected:
    void TearDown() override
    {
        CQryView::SetNobodySees(false);
        ExecuteWindowTest::TearDown();
    }

    // Opens script (written to a file of its own in a folder named after
    // the run) in a window connected to the test's SQLite source, seen or
    // not, and runs it whole with results in text, the batches after a
    // failed one run too, the window's record going to a batch log.
    RunOutcome RunFile(const QByteArray& script, bool bNobodySees)
    {
        CQryView::SetNobodySees(bNobodySees);
        const QString folder =
            dir.filePath(bNobodySees ? QStringLiteral("unseen") : QStringLiteral("seen"));
        QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/script.sql");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(script);
        file.close();
        CChildFrame* window = frame->CreateQueryWindow(QStringLiteral("DSN=OvExecute"), path);
        EXPECT_NE(window, nullptr);
        if (!window)
            return {};
        COrvaneDoc* pDoc = WindowStateOf(*window).m_pQryView->GetDocument();
        QElapsedTimer waited;
        waited.start();
        while (pDoc->IsLoading() && waited.elapsed() < 60000)
            testsupport::SettleEvents();
        EXPECT_EQ(pDoc->HoldsText(), bNobodySees);
        WindowStateOf(*window).m_bResultsInText = 1;
        WindowStateOf(*window).m_bStopOnFailedBatch = 0;
        window->SetBatchModes(FALSE, TRUE);
        const QString logPath = folder + QStringLiteral("/run.log");
        app.m_fileBatchLog.setFileName(logPath);
        EXPECT_TRUE(app.m_fileBatchLog.open(QIODevice::WriteOnly | QIODevice::Truncate));
        app.m_bBatchLogOpen = 1;
        // The window of a command-line run closes after it, unless its
        // document has changes: it is kept to be read.
        pDoc->SetModifiedFlag(TRUE);
        window->OnExecuteQuery();
        EXPECT_TRUE(WaitForEnd(window, 60000));
        pDoc->SetModifiedFlag(FALSE);
        app.m_fileBatchLog.close();
        app.m_bBatchLogOpen = 0;
        RunOutcome outcome;
        outcome.errors = WindowStateOf(*window).m_errorBatches;
        QFile log(logPath);
        EXPECT_TRUE(log.open(QIODevice::ReadOnly));
        outcome.record =
            QString::fromUtf8(log.readAll())
                .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                .replace(folder, QStringLiteral("<folder>"))
                .replace(QRegularExpression(QStringLiteral("\\d\\d:\\d\\d:\\d\\d(\\.\\d+)?")),
                         QStringLiteral("<time>"));
        return outcome;
    }

    QTemporaryDir dir;
};

// Batches cut at GO lines: a no-break space and a line separator in
// literals (a run reads them as a blank and a line end), a batch after
// blank lines, one failing at its second statement that begins with the
// same line as the batch before it (its position is searched for after
// that one), one of white space only, and the file's end in white space.
QByteArray Script(const char* lineEnd)
{
    QString text = QStringLiteral("-- first\n"
                                  "SELECT 'one\u00A0two' AS a;\n"
                                  "SELECT 'up\u2028down' AS b\n"
                                  "GO\n"
                                  "\n"
                                  "  SELECT 3 AS c;\n"
                                  "SELECT 'Köln' AS d\n"
                                  "go  \n"
                                  "  SELECT 3 AS c;\n"
                                  "SELECT * FROM no_such_table;\n"
                                  "GO\n"
                                  "   \n"
                                  "GO\n"
                                  "SELECT 5 AS e; SELECT * FROM no_such_table_either\n"
                                  "\n"
                                  "  \n");
    text.replace(QStringLiteral("\n"), QString::fromLatin1(lineEnd));
    return text.toUtf8();
}

TEST_F(HeldScriptTest, ARunOfAWindowNobodySeesGivesWhatTheEditorsRunGives)
{
    ASSERT_TRUE(dir.isValid());
    for (const char* lineEnd : {"\n", "\r\n"})
    {
        SCOPED_TRACE(lineEnd[0] == '\r' ? "CR LF" : "LF");
        const QByteArray script = Script(lineEnd);
        const RunOutcome seen = RunFile(script, false);
        const RunOutcome unseen = RunFile(script, true);
        // The editor's run is the reference; it must have run every batch.
        for (const QString& value :
             {QStringLiteral("one two"), QStringLiteral("up\ndown"), QStringLiteral("Köln"),
              QStringLiteral("no_such_table_either")})
            ASSERT_TRUE(seen.record.contains(value)) << seen.record.toStdString();
        ASSERT_EQ(seen.errors.size(), 2u) << seen.record.toStdString();
        EXPECT_EQ(unseen.errors, seen.errors);
        EXPECT_EQ(unseen.record, seen.record);
    }
}

TEST_F(HeldScriptTest, AWindowNobodySeesRunsTheTextItHoldsWithoutACopy)
{
    ASSERT_TRUE(dir.isValid());
    // One batch (no GO line) of 1.2 MB, loaded in slices on a thread: a
    // statement that takes a while, behind comment lines, and blank lines
    // at the end.
    QByteArray script;
    for (int i = 0; script.size() < 1200000; ++i)
        script += "-- comment line " + QByteArray::number(i) + "\n";
    script +=
        testsupport::CountTo(2000000)
            .replace(QStringLiteral("SELECT n FROM c"), QStringLiteral("SELECT count(*) FROM c"))
            .toUtf8() +
        ";\n\n";
    CQryView::SetNobodySees(true);
    const QString path = dir.filePath(QStringLiteral("one.sql"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(script);
    file.close();
    CChildFrame* window = frame->CreateQueryWindow(QStringLiteral("DSN=OvExecute"), path);
    ASSERT_NE(window, nullptr);
    CChildFrameState& state = WindowStateOf(*window);
    const COrvaneDoc* pDoc = state.m_pQryView->GetDocument();
    QElapsedTimer waited;
    waited.start();
    while (pDoc->IsLoading() && waited.elapsed() < 60000)
        testsupport::SettleEvents();
    ASSERT_TRUE(pDoc->HoldsText());
    const QString& held = pDoc->HeldText();
    // The file's text as a run reads it, without the blank lines it ends in.
    EXPECT_TRUE(held == QString::fromUtf8(script).trimmed());
    // The editor holds none of it.
    EXPECT_TRUE(state.m_pQryView->document()->isEmpty());
    window->OnExecuteQuery();
    // While the statement runs, the run and its one batch read the text
    // the document holds.
    const QChar* pBatch = nullptr;
    while (state.m_bRunning && !pBatch)
    {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        for (const QString* batch : {&state.m_strBatchText, &state.m_batchParams.m_strBatch})
            if (!batch->isEmpty())
                pBatch = batch->constData();
    }
    EXPECT_EQ(pBatch, held.constData());
    EXPECT_EQ(state.m_strQueryText.constData(), held.constData());
    ASSERT_TRUE(WaitForEnd(window, 60000));
    EXPECT_EQ(state.m_strStatusText, QStringLiteral("Query batch completed"));
}

} // namespace
