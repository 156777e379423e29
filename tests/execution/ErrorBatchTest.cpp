// Provider messages and error batches of a query window: how errors are
// tagged and recorded with their batch's editor position, how provider
// messages are cleaned and gathered, and how the user steps through the
// errors of a run in the output pane and the editor.
#include "common/ErrorText.h"
#include "execution/ProviderMessages.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/OVStatusBar.h"
#include "results/ResultView.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/QueryWindowHost.h"

#include <QTextCursor>

#include <vector>

namespace
{
using testsupport::SettleEvents;

// The text the tests expect wherever an error description is empty or blank. It is built from the
// same constant the code under test uses, so a change of wording does not break the comparisons.
const QString kUnknown = QString::fromLatin1(kUnknownErrorText);

// Copies the messages under the window lock. The return value is built before the lock object is
// destroyed, so the caller gets a snapshot it can compare without holding the lock.
QString Messages(CChildFrame& window)
{
    CWindowLock lock(window);
    return WindowStateOf(window).m_strMessages;
}

// Builds an error with only its description set; the other fields keep their defaults, so a test
// cannot rely on an error number or source here.
ADODB::ErrorPtr MakeError(const QString& description)
{
    ADODB::Error::Fields fields;
    fields.Description = description;
    return std::make_shared<ADODB::Error>(fields);
}

// A connection whose Errors collection holds the given descriptions.
ADODB::ConnectionPtr ConnectionWithErrors(const QStringList& descriptions)
{
    auto connection = std::make_shared<ADODB::Connection>();
    for (const QString& text : descriptions)
        connection->Errors()->Append(MakeError(text));
    return connection;
}

// A connection whose Errors collection cannot be read.
class BrokenErrorsConnection : public ADODB::Connection
{
public:
    // Throws instead of returning a collection, which drives AppendProviderMessages into its
    // failure path before it has seen a single message.
    ADODB::ErrorsPtr Errors() const override { throw _com_error(E_FAIL); }
};

using EntryList = std::vector<std::pair<QString, int>>;

// Copies the recorded batches, tagged text first and editor position second, into a vector under
// the lock. The copy keeps the list's order, so comparing it with an expected vector also checks
// the order of recording.
EntryList Entries(CChildFrame& window)
{
    CWindowLock lock(window);
    return EntryList(WindowStateOf(window).m_errorBatches.begin(),
                     WindowStateOf(window).m_errorBatches.end());
}

// Works on a window of its own without a main frame. GoogleTest builds a new fixture object for
// each test, so the error counter and the recorded batches start afresh and the first tag in a
// test is eb1.
class ErrorBatchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetRegistryKey("Velkora");
        SetProfileName(QString::fromLatin1(kProductTitle));
    }

    CChildFrame window;
};

// All cases run against one window, so the number in each tag depends on the cases before it.
// Inserting or reordering a case means renumbering the expected tags that follow and the total
// checked after the loop.
TEST_F(ErrorBatchTest, ErrorsAreTaggedWithTheRunsCounterAndRecordedWithTheirBatchPosition)
{
    // The cases pin how line ends are normalised: text is trimmed at both ends, CR LF and a single
    // LF each become one CR, two LFs in a row also give one CR, and three give two. Percent signs
    // and angle brackets inside the text pass through unescaped.
    struct Case
    {
        QString text;
        int nEditorPos;
        QString tagged;
    } cases[] = {
        {QStringLiteral("first line\nsecond line"), 120,
         QStringLiteral("<eb1>first line\rsecond line</eb1>")},
        {QString(), 0, QStringLiteral("<eb2>") + kUnknown + QStringLiteral("</eb2>")},
        {QStringLiteral(" \t\n "), 5,
         QStringLiteral("<eb3>") + kUnknown + QStringLiteral("</eb3>")},
        {QStringLiteral("  a\r\nb \n"), 7, QStringLiteral("<eb4>a\rb</eb4>")},
        {QStringLiteral("a\n\nb"), 8, QStringLiteral("<eb5>a\rb</eb5>")},
        {QStringLiteral("a\n\n\nb"), 9, QStringLiteral("<eb6>a\r\rb</eb6>")},
        {QStringLiteral("50% <done>"), 10, QStringLiteral("<eb7>50% <done></eb7>")},
    };
    EntryList expected;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.tagged.toStdString());
        // Starts with leftover content so that the check below proves the output argument is
        // overwritten with the tagged text, not appended to.
        QString output = QStringLiteral("old");
        CWindowLock lock(window);
        EXPECT_EQ(TagErrorBatch(c.text, &window, output, c.nEditorPos), c.tagged);
        EXPECT_EQ(output, c.tagged);
        expected.emplace_back(c.tagged, c.nEditorPos);
    }
    EXPECT_EQ(WindowStateOf(window).m_nErrorBatchCount, 7);
    EXPECT_EQ(Entries(window), expected);

    // Resetting also restarts the counter: after seven batches the next tag is eb1 again, not eb8.
    window.ResetErrorBatches();
    QString output;
    EXPECT_EQ(TagErrorBatch(QStringLiteral("again"), &window, output, 3),
              QStringLiteral("<eb1>again</eb1>"));
}

// With a null window there is no counter and no list to record in, so the result is the bare
// trimmed text. The replacement of an empty description by the unknown-error text still applies.
TEST_F(ErrorBatchTest, WithoutAWindowTheTextIsTrimmedAndNotTagged)
{
    QString output;
    EXPECT_EQ(TagErrorBatch(QStringLiteral("  x\n"), nullptr, output, 1), QStringLiteral("x"));
    EXPECT_EQ(TagErrorBatch(QString(), nullptr, output, 1), kUnknown);
}

TEST_F(ErrorBatchTest, ProviderPrefixesAreRemovedThroughTheOdbcProviderAndForSybase15)
{
    // Through ODBC, closed bracket groups are taken off the front one after another, each with at
    // most one blank behind it, so "[a]  two blanks" keeps one of its two. An unclosed group ends
    // the stripping: "[a][b" leaves "[b". For Sybase 15 the cut goes through the [ASEOLEDB]
    // marker, and a text that lacks it or does not begin with a bracket stays whole.
    struct Case
    {
        const char* text;
        bool bOdbc;
        bool bSybase15;
        const char* shown;
    } cases[] = {
        {"[unixODBC][PostgreSQL]NOTICE:  hello", true, false, "NOTICE:  hello"},
        {"[unixODBC][Driver Manager] [SQLite] no such table: x", true, false, "no such table: x"},
        {"[a]  two blanks", true, false, " two blanks"},
        {"[a][b", true, false, "[b"},
        {"[unclosed message", true, false, "[unclosed message"},
        {"text [a] inside", true, false, "text [a] inside"},
        {"[a] kept elsewhere", false, false, "[a] kept elsewhere"},
        {"[Sybase][ASEOLEDB]Login failed.", false, true, "Login failed."},
        {"[Sybase] no marker", false, true, "[Sybase] no marker"},
        {"Msg [ASEOLEDB] not leading", false, true, "Msg [ASEOLEDB] not leading"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(
            StripProviderPrefixes(QString::fromUtf8(c.text), c.bOdbc, c.bSybase15).toStdString(),
            c.shown);
    }
}

TEST_F(ErrorBatchTest, ProviderMessagesAreGatheredOneLineEachAfterABlankLine)
{
    // The expected texts show the joining rules. Earlier output loses its trailing line end and is
    // followed by one blank line, but an empty buffer gets no separator. A lone "No more results."
    // is matched without regard to case; it is shown, yet it does not set the has-messages flag. A
    // message that is blank once its prefix is gone adds nothing.
    struct Case
    {
        const char* name;
        QString before;
        QStringList descriptions;
        int bResultsInText;
        QString after;
        BYTE bHasMessages;
    } cases[] = {
        {"first messages of a run",
         QString(),
         {QStringLiteral("[unixODBC][PostgreSQL]NOTICE:  one   "),
          QStringLiteral("[x] NOTICE:  two")},
         0,
         QStringLiteral("NOTICE:  one\nNOTICE:  two"),
         1},
        {"after earlier output",
         QStringLiteral("[1 row(s) affected]"),
         {QStringLiteral("[x] three")},
         0,
         QStringLiteral("[1 row(s) affected]\n\nthree"),
         1},
        {"a lone No more results.",
         QString(),
         {QStringLiteral("[x] no more RESULTS.")},
         0,
         QStringLiteral("no more RESULTS."),
         0},
        {"blank messages only",
         QStringLiteral("kept"),
         {QStringLiteral("[x]   ")},
         0,
         QStringLiteral("kept"),
         0},
        {"no messages", QStringLiteral("kept\n"), {}, 0, QStringLiteral("kept"), 0},
        {"results in text",
         QString(),
         {QStringLiteral("[x] into text")},
         1,
         QStringLiteral("into text"),
         1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Switches on the removal of bracketed prefixes, which the descriptions in the cases rely
        // on.
        WindowStateOf(window).m_bMsdasqlProvider = 1;
        // The window is shared by the cases, so the flag has to be cleared here; otherwise the 1
        // left by an earlier case would hide a wrong result in a case that expects 0.
        WindowStateOf(window).m_bBatchHasMessages = 0;
        WindowStateOf(window).m_bResultsInText = c.bResultsInText;
        // The earlier output goes into the buffer of the mode being tested and the other buffer is
        // emptied, so the second check below can show that nothing was written to the wrong one.
        WindowStateOf(window).m_strMessages = c.bResultsInText ? QString() : c.before;
        WindowStateOf(window).m_strTextResults = c.bResultsInText ? c.before : QString();
        AppendProviderMessages(ConnectionWithErrors(c.descriptions), &window);
        EXPECT_EQ(c.bResultsInText ? WindowStateOf(window).m_strTextResults
                                   : WindowStateOf(window).m_strMessages,
                  c.after);
        EXPECT_EQ(c.bResultsInText ? WindowStateOf(window).m_strMessages
                                   : WindowStateOf(window).m_strTextResults,
                  QString());
        EXPECT_EQ(WindowStateOf(window).m_bBatchHasMessages, c.bHasMessages);
        EXPECT_EQ(WindowStateOf(window).m_bBatchFailed, 0);
    }
}

// Without trimming, the two blanks after "a" stay in front of the line end. With a cancel already
// requested, the collection is left unread and the emptied messages stay empty.
TEST_F(ErrorBatchTest, ProviderMessagesKeepTheirTrailingBlanksWhenTrimmingIsOffAndStopOnCancel)
{
    WindowStateOf(window).m_bMsdasqlProvider = 0;
    WindowStateOf(window).m_bTrimTrailingWhitespace = 0;
    AppendProviderMessages(ConnectionWithErrors({QStringLiteral("a  "), QStringLiteral("b")}),
                           &window);
    EXPECT_EQ(WindowStateOf(window).m_strMessages, QStringLiteral("a  \nb"));

    WindowStateOf(window).m_strMessages.clear();
    WindowStateOf(window).m_bCancelRequested = 1;
    AppendProviderMessages(ConnectionWithErrors({QStringLiteral("not read")}), &window);
    EXPECT_EQ(WindowStateOf(window).m_strMessages, QString());
}

TEST_F(ErrorBatchTest, AnUnreadableErrorsCollectionBecomesAnErrorBatchAndFailsTheBatch)
{
    WindowStateOf(window).m_strMessages = QStringLiteral("before");
    // The position that the recorded batch must carry: a failure while reading messages is
    // attributed to the batch that was running.
    WindowStateOf(window).m_batchParams.m_nEditorPos = 33;
    AppendProviderMessages(std::make_shared<BrokenErrorsConnection>(), &window);
    EXPECT_EQ(WindowStateOf(window).m_bBatchFailed, 1);
    // A fatal assertion, because calling front() on an empty list in the next check would be
    // undefined behaviour.
    ASSERT_EQ(WindowStateOf(window).m_errorBatches.size(), 1U);
    EXPECT_EQ(WindowStateOf(window).m_errorBatches.front().second, 33);
    // Only the text before and after the error is checked, since the wording in between comes from
    // the exception. The earlier output is kept and separated by a blank line.
    EXPECT_TRUE(
        WindowStateOf(window).m_strMessages.Text().startsWith(QStringLiteral("before\n\n<eb1>")))
        << WindowStateOf(window).m_strMessages.Text().toStdString();
    EXPECT_TRUE(WindowStateOf(window).m_strMessages.Text().endsWith(QStringLiteral("</eb1>")));

    // Nothing happens without a window.
    AppendProviderMessages(ConnectionWithErrors({QStringLiteral("x")}), nullptr);
}

// The flags are read anew at each call, so changing them between calls redirects the next text.
// Batch errors are tagged and recorded; fatal texts are appended as they are, which is why five
// calls leave three entries in the list.
TEST_F(ErrorBatchTest, BatchErrorsAndFatalTextsGoToTheTextOfTheModeWithTheModesPosition)
{
    WindowStateOf(window).m_batchParams.m_nEditorPos = 11;
    WindowStateOf(window).m_saveParams.m_nEditorPos = 22;
    window.AppendBatchError(QStringLiteral("grid error"));
    WindowStateOf(window).m_bSaveMode = 1;
    WindowStateOf(window).m_bResultsInText = 1;
    window.AppendBatchError(QStringLiteral("save error"));
    window.AppendBatchError(QStringLiteral("second save error"));
    window.AppendFatalError(QStringLiteral("fatal text"));
    // Save mode is still on here, yet the text lands in the messages: the buffer follows
    // m_bResultsInText. An empty fatal text is replaced by the unknown-error text.
    WindowStateOf(window).m_bResultsInText = 0;
    window.AppendFatalError(QString());

    EXPECT_EQ(Messages(window), QStringLiteral("<eb1>grid error</eb1>\n\n") + kUnknown);
    EXPECT_EQ(
        WindowStateOf(window).m_strTextResults,
        QStringLiteral("<eb2>save error</eb2>\n\n<eb3>second save error</eb3>\n\nfatal text"));
    const EntryList expected = {{QStringLiteral("<eb1>grid error</eb1>"), 11},
                                {QStringLiteral("<eb2>save error</eb2>"), 22},
                                {QStringLiteral("<eb3>second save error</eb3>"), 22}};
    EXPECT_EQ(Entries(window), expected);
}

// Three batches are recorded, the last with position -1. The lookup compares the whole tagged
// text, so a different number or a different letter case in the tag finds nothing.
TEST_F(ErrorBatchTest, FindTagPositionAnswersTheBatchPositionAndMakesItTheStart)
{
    WindowStateOf(window).m_batchParams.m_nEditorPos = 40;
    window.AppendBatchError(QStringLiteral("one"));
    WindowStateOf(window).m_batchParams.m_nEditorPos = 120;
    window.AppendBatchError(QStringLiteral("two\nlines"));
    WindowStateOf(window).m_batchParams.m_nEditorPos = -1;
    window.AppendBatchError(QStringLiteral("three"));

    EXPECT_EQ(window.FindTagPosition(QStringLiteral("<eb9>none</eb9>")), -1);
    // Recording batches leaves the current mark at the end of the list, and a failed lookup does
    // not move it either.
    EXPECT_EQ(WindowStateOf(window).m_errorBatchPos, WindowStateOf(window).m_errorBatches.end());
    EXPECT_EQ(window.FindTagPosition(QStringLiteral("<EB1>one</EB1>")), -1) << "case counts";

    // The second batch is found whether its line end is written as CR, as it is stored, or as LF.
    // The last case must remain eb1 at 40, because the check after the loop expects the marks to
    // be there still.
    struct Case
    {
        QString text;
        int position;
    } cases[] = {
        {QStringLiteral("<eb2>two\rlines</eb2>"), 120},
        {QStringLiteral("<eb2>two\nlines</eb2>"), 120},
        {QStringLiteral("<eb1>one</eb1>"), 40},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(window.FindTagPosition(c.text), c.position);
        // Must be fatal: the mark is dereferenced next, which is not allowed for the end iterator.
        ASSERT_NE(WindowStateOf(window).m_errorBatchPos,
                  WindowStateOf(window).m_errorBatches.end());
        EXPECT_EQ(WindowStateOf(window).m_errorBatchPos->second, c.position);
        EXPECT_EQ(WindowStateOf(window).m_errorBatchStart, WindowStateOf(window).m_errorBatchPos);
    }
    // A batch without a position leaves the marks where they were.
    EXPECT_EQ(window.FindTagPosition(QStringLiteral("<eb3>three</eb3>")), -1);
    EXPECT_EQ(WindowStateOf(window).m_errorBatchPos->second, 40);
}

// A tag is formatted when it is added, so the first keeps its line number although the names-only
// flag is set before the second. Unlike recording an error batch, adding a tag moves the current
// mark onto the new entry.
TEST_F(ErrorBatchTest, FileTagsNameTheLineUnlessOnlyFileNamesWereListed)
{
    EXPECT_EQ(window.FormatFileTag(QStringLiteral("/sql/a.sql"), 12),
              QStringLiteral("/sql/a.sql (12): "));
    window.AddFileTag(QStringLiteral("/sql/a.sql"), 12);
    WindowStateOf(window).m_bFindFileNamesOnly = 1;
    EXPECT_EQ(window.FormatFileTag(QStringLiteral("/sql/b.sql"), 3), QStringLiteral("/sql/b.sql"));
    window.AddFileTag(QStringLiteral("/sql/b.sql"), 3);
    ASSERT_EQ(WindowStateOf(window).m_fileTags.size(), 2U);
    EXPECT_EQ(WindowStateOf(window).m_fileTags.front().first, QStringLiteral("/sql/a.sql (12): "));
    EXPECT_EQ(WindowStateOf(window).m_fileTagPos->first, QStringLiteral("/sql/b.sql"));
    window.ResetFileTags();
    EXPECT_TRUE(WindowStateOf(window).m_fileTags.empty());
    EXPECT_EQ(WindowStateOf(window).m_fileTagPos, WindowStateOf(window).m_fileTags.end());
}
} // namespace

namespace
{
// A main frame with one query window whose output pane shows the messages.
class ErrorNavigationTest : public testsupport::QueryWindowHost
{
protected:
    // A fatal assertion leaves only the function it is in, so the base set-up is wrapped to stop
    // here as well if it failed. Information boxes are turned off so that reaching the starting
    // point is reported in the status bar and no dialog blocks a test.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(QueryWindowHost::SetUp());
        window = OpenDisconnectedWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_NE(WindowStateOf(*window).m_pResultView, nullptr);
        ASSERT_NE(WindowStateOf(*window).m_pQryView, nullptr);
        frame->m_bDisplayInfoMessages = 0;
    }

    // The run's text with three failing batches, their errors in the
    // messages and the messages in the output pane.
    void ThreeFailedBatches()
    {
        // The positions below are character offsets into this text: "SELECT 1" and its line end
        // take 9 characters, the next line takes 22, giving 31, and the third another 22, giving
        // 53. Changing the text means recomputing them. The last batch spans two lines, as does
        // its error, so the tests can tell a selected line from a selected whole.
        WindowStateOf(*window).m_pQryView->setPlainText(QStringLiteral(
            "SELECT 1\nSELECT x FROM nowhere\nSELECT y FROM nothere\nSELECT z\nFROM gone"));
        const struct
        {
            int nEditorPos;
            const char* error;
        } batches[] = {{9, "no such table: nowhere"},
                       {31, "no such table: nothere"},
                       {53, "no such column: z\nsecond line"}};
        for (const auto& batch : batches)
        {
            {
                // The lock covers only the direct change to the messages and is released at the
                // end of this block, before AppendBatchError is called. The separator is left out
                // while the messages are empty.
                CWindowLock lock(*window);
                if (!WindowStateOf(*window).m_strMessages.isEmpty())
                    WindowStateOf(*window).m_strMessages += QStringLiteral("\n\n");
                WindowStateOf(*window).m_strMessages += QStringLiteral("[1 row(s) affected]");
            }
            // Set before the call below, because AppendBatchError records the position found in
            // the batch parameters at that moment.
            WindowStateOf(*window).m_batchParams.m_nEditorPos = batch.nEditorPos;
            window->AppendBatchError(QString::fromUtf8(batch.error));
        }
        window->ShowMessagesPane();
    }

    QString ResultSelection()
    {
        return WindowStateOf(*window).m_pResultView->GetRichEditCtrl().GetSelText();
    }

    // Qt returns paragraph breaks in a selection as U+2029, not as line feeds. The expected
    // batches are single lines, so they can be compared directly.
    QString EditorSelection()
    {
        return WindowStateOf(*window).m_pQryView->textCursor().selectedText();
    }

    // The first pane of the main frame's status bar, where the end of a search round is reported
    // while information boxes are off.
    QString MainStatus() { return frame->m_wndStatusBar.GetPaneText(0); }

    CChildFrame* window = nullptr;
};

// Either list on its own is enough to enable a command: a file tag alone enables Next, an error
// alone enables Previous.
TEST_F(ErrorNavigationTest, NextAndPreviousAreDisabledWhileBothListsAreEmpty)
{
    EXPECT_FALSE(IsCommandEnabled(window, ID_NEXT_ERROR_OR_TAG));
    EXPECT_FALSE(IsCommandEnabled(window, ID_PREVIOUS_ERROR_OR_TAG));
    window->AddFileTag(QStringLiteral("/sql/a.sql"), 4);
    EXPECT_TRUE(IsCommandEnabled(window, ID_NEXT_ERROR_OR_TAG));
    window->ResetFileTags();
    window->AppendBatchError(QStringLiteral("failed"));
    EXPECT_TRUE(IsCommandEnabled(window, ID_PREVIOUS_ERROR_OR_TAG));
    window->ResetErrorBatches();
    EXPECT_FALSE(IsCommandEnabled(window, ID_NEXT_ERROR_OR_TAG));
    // Calls the handler directly, past the disabled state, to check that stepping through two
    // empty lists leaves the mark at the end.
    window->OnNextErrorOrTag();
    EXPECT_EQ(WindowStateOf(*window).m_errorBatchPos, WindowStateOf(*window).m_errorBatches.end());
}

TEST_F(ErrorNavigationTest, NextShowsEachErrorWithItsBatchAndWrapsToTheStartingPoint)
{
    ThreeFailedBatches();
    // The first step makes the first error the starting point. Three more steps forward wrap round
    // to it, hence the report in the fourth row. Stepping back from there wraps to the last error
    // without a report, and the third step back reaches the starting point again.
    struct Step
    {
        bool bNext;
        const char* error;   // the error line selected in the output pane
        const char* batch;   // the batch's first line selected in the editor
        bool bStartReported; // "Reached starting point" shown
    } steps[] = {
        {true, "no such table: nowhere", "SELECT x FROM nowhere", false},
        {true, "no such table: nothere", "SELECT y FROM nothere", false},
        {true, "no such column: z", "SELECT z", false},
        {true, "no such table: nowhere", "SELECT x FROM nowhere", true},
        {false, "no such column: z", "SELECT z", false},
        {false, "no such table: nothere", "SELECT y FROM nothere", false},
        {false, "no such table: nowhere", "SELECT x FROM nowhere", true},
    };
    int nStep = 0;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(nStep++);
        // Cleared before each step; otherwise the report of an earlier step would still stand
        // there and be taken for a new one.
        COVStatusBar::SetPaneText(frame->m_wndStatusBar, 0, QString());
        step.bNext ? window->OnNextErrorOrTag() : window->OnPreviousErrorOrTag();
        EXPECT_EQ(ResultSelection().toStdString(), step.error);
        EXPECT_EQ(EditorSelection().toStdString(), step.batch);
        long nStart = 0;
        long nEnd = 0;
        WindowStateOf(*window).m_pResultView->GetRichEditCtrl().GetSel(nStart, nEnd);
        // The window must remember the same range that is selected in the pane, so both ends are
        // compared after every step.
        EXPECT_EQ(WindowStateOf(*window).m_nMessagesSelStart, nStart);
        EXPECT_EQ(WindowStateOf(*window).m_nMessagesSelEnd, nEnd);
        EXPECT_EQ(MainStatus() ==
                      QStringLiteral("Reached starting point of the error batch search"),
                  step.bStartReported)
            << MainStatus().toStdString();
    }
}

// Before any step the mark stands at the end of the list, so going back one lands on the last
// error instead of wrapping past it. Only the first line of its two-line text is selected.
TEST_F(ErrorNavigationTest, PreviousFromNoCurrentErrorGoesToTheLastOne)
{
    ThreeFailedBatches();
    window->OnPreviousErrorOrTag();
    EXPECT_EQ(ResultSelection(), QStringLiteral("no such column: z"));
    EXPECT_EQ(EditorSelection(), QStringLiteral("SELECT z"));
}

TEST_F(ErrorNavigationTest, StartingPointIsAnInformationBoxWhenInfoMessagesAreOn)
{
    ThreeFailedBatches();
    frame->m_bDisplayInfoMessages = 1;
    window->OnNextErrorOrTag();
    // Supplies the answer for one modal box and records the request. It is created after the first
    // step, which makes the first error the starting point for the moment.
    testsupport::ScopedModalScript script({IDOK});
    // The error picked in the output pane is where stepping starts.
    ASSERT_EQ(window->FindTagPosition(WindowStateOf(*window).m_errorBatches.back().first), 53);
    // With the third error as the new starting point, this step wraps to the first and the next
    // goes to the second, both without a box. The third step returns to the start and opens it.
    window->OnNextErrorOrTag();
    window->OnNextErrorOrTag();
    EXPECT_TRUE(script.Requests().empty());
    window->OnNextErrorOrTag();
    ASSERT_EQ(script.Requests().size(), 1U);
    EXPECT_EQ(script.Requests()[0].text,
              QStringLiteral("Reached starting point of the error batch search."));
    EXPECT_EQ(script.Requests()[0].type & MB_ICONINFORMATION, MB_ICONINFORMATION);
    EXPECT_EQ(ResultSelection(), QStringLiteral("no such column: z"));
}

TEST_F(ErrorNavigationTest, ErrorsTakePrecedenceOverFileTagsWhichStepTheSameWay)
{
    // The pane text has to contain the tags exactly as FormatFileTag builds them, including the
    // colon and blank, because that is the stretch a step selects.
    WindowStateOf(*window).m_pResultView->GetRichEditCtrl().SetWindowText(
        QStringLiteral("/sql/a.sql (3): SELECT 1\n/sql/b.sql (7): SELECT 2\n"));
    window->AddFileTag(QStringLiteral("/sql/a.sql"), 3);
    window->AddFileTag(QStringLiteral("/sql/b.sql"), 7);
    // Added tags leave the current one on the last, so Next wraps first.
    window->OnNextErrorOrTag();
    EXPECT_EQ(WindowStateOf(*window).m_fileTagPos->first, QStringLiteral("/sql/a.sql (3): "));
    EXPECT_EQ(ResultSelection(), QStringLiteral("/sql/a.sql (3): "));
    window->OnNextErrorOrTag();
    window->OnNextErrorOrTag();
    EXPECT_EQ(MainStatus(), QStringLiteral("Reached starting point of the tag search"));

    // From here both lists have entries. The next step moves through the errors, and the file tag
    // mark stays on a.sql, where the three steps above left it.
    ThreeFailedBatches();
    window->OnNextErrorOrTag();
    EXPECT_EQ(ResultSelection(), QStringLiteral("no such table: nowhere"));
    EXPECT_EQ(WindowStateOf(*window).m_fileTagPos->first, QStringLiteral("/sql/a.sql (3): "));
}

TEST_F(ErrorNavigationTest, MessagesPaneGetsOnlyTheNewTailWhileTheTextGrows)
{
    WindowStateOf(*window).m_strOutputCaption = QStringLiteral("Messages");
    CRichEditCtrl edit = WindowStateOf(*window).m_pResultView->GetRichEditCtrl();
    auto setMessages = [this](const QString& text)
    {
        CWindowLock lock(*window);
        WindowStateOf(*window).m_strMessages = text;
    };
    // The final line end is held back: the pane shows "first" until more text follows, because
    // trailing blanks of growing text may still turn out to be the end.
    setMessages(QStringLiteral("first\n"));
    window->ShowMessagesText();
    EXPECT_EQ(edit.GetWindowText(), QStringLiteral("first"));

    // A mark on the shown text survives an append, not a re-set, even of a
    // text that begins with what the pane shows.
    CHARFORMAT bold;
    bold.dwMask = CFM_BOLD;
    bold.dwEffects = CFE_BOLD;
    edit.SetCharFormat(0, 1, bold);
    auto appendMessages = [this](const QString& text)
    {
        CWindowLock lock(*window);
        WindowStateOf(*window).m_strMessages += text;
    };
    // Trailing blanks stay out of the pane until visible text follows them. That is why "third"
    // brings along the two blanks and the line ends that the first two steps added. The fourth
    // step assigns a text that differs from the old one just by a final "!", and the mark must
    // still go: what counts is whether the text was appended or assigned.
    struct Step
    {
        const char* name;
        bool bAppend;
        QString text;
        QString shown;
        bool bMarkKept;
    } steps[] = {
        {"grown by a line", true, QStringLiteral("\nsecond  \n"), QStringLiteral("first\n\nsecond"),
         true},
        {"only blanks added", true, QStringLiteral(" \n"), QStringLiteral("first\n\nsecond"), true},
        {"grown again", true, QStringLiteral("third\rfourth"),
         QStringLiteral("first\n\nsecond  \n \nthird\nfourth"), true},
        {"re-set to a longer text", false, QStringLiteral("first\n\nsecond  \n \nthird\rfourth!"),
         QStringLiteral("first\n\nsecond  \n \nthird\nfourth!"), false},
        {"replaced by a new run", false, QStringLiteral("new run"), QStringLiteral("new run"),
         false},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        // Where the mark is expected to vanish it is first set again, since a preceding
        // replacement has already removed it and the check would otherwise prove nothing.
        if (!step.bMarkKept)
            edit.SetCharFormat(0, 1, bold);
        if (step.bAppend)
            appendMessages(step.text);
        else
            setMessages(step.text);
        window->ShowMessagesText();
        EXPECT_EQ(edit.GetWindowText(), step.shown);
        EXPECT_EQ((edit.GetCharFormat(0).dwEffects & CFE_BOLD) != 0, step.bMarkKept);
    }

    // A pane emptied meanwhile (a grid was shown) gets the whole text again.
    edit.SetWindowText(QString());
    setMessages(QStringLiteral("new run\nmore"));
    window->ShowMessagesText();
    EXPECT_EQ(edit.GetWindowText(), QStringLiteral("new run\nmore"));
}

TEST_F(ErrorNavigationTest, LineEndSplitBetweenTwoTicksStaysOneLineEnd)
{
    // Untrimmed text: a CR at the end of one tick's part and its LF at the
    // start of the next still make one line end, as in the whole text.
    WindowStateOf(*window).m_bTrimTrailingWhitespace = 0;
    CRichEditCtrl edit = WindowStateOf(*window).m_pResultView->GetRichEditCtrl();
    auto append = [this](const QString& text)
    {
        CWindowLock lock(*window);
        WindowStateOf(*window).m_strMessages += text;
    };
    {
        CWindowLock lock(*window);
        WindowStateOf(*window).m_strMessages = QStringLiteral("one\r");
    }
    window->ShowMessagesText();
    append(QStringLiteral("\ntwo\r"));
    window->ShowMessagesText();
    append(QStringLiteral("\nthree"));
    window->ShowMessagesText(true);
    // If the CR and the LF were each taken as a line end, the pane would read "one", a blank line,
    // "two", a blank line, "three", which is five lines instead of three.
    EXPECT_EQ(edit.GetWindowText(), QStringLiteral("one\ntwo\nthree"));
    EXPECT_EQ(edit.GetLineCount(), 3);
}

TEST_F(ErrorNavigationTest, LongTextGoesIntoThePaneInBoundedPartsAndArrivesWhole)
{
    // A tick takes at most 65,536 characters of what the workers wrote; the
    // rest follows a part at a time from the event loop, text still being
    // written meanwhile, and the pane ends with exactly the whole text.
    constexpr qsizetype kPart = 65536;
    CRichEditCtrl edit = WindowStateOf(*window).m_pResultView->GetRichEditCtrl();
    QString text;
    // Stops 80 characters short of the part size. A line here is shorter than that, so the last
    // one cannot overshoot and the padding below gets a positive length.
    for (int i = 0; text.size() < kPart - 80; ++i)
        text += QStringLiteral("[%1 row(s) affected] Gr\u00fc\u00dfe\r\n").arg(i);
    // A character outside the BMP across the first part's end.
    text += QString(kPart - 1 - text.size(), QLatin1Char('x'));
    text += QString::fromUcs4(U"\U0001F600 after the pair\n");
    // The padding ends at index 65534, so the high surrogate sits at 65535 and its low half at
    // 65536. A cut made strictly by length would tear the character apart, and this check keeps
    // the test data on that edge.
    ASSERT_TRUE(text.at(kPart - 1).isHighSurrogate());
    for (int i = 0; text.size() < 3 * kPart; ++i)
        text += QStringLiteral("line %1\tof the second part  \n").arg(i);
    {
        CWindowLock lock(*window);
        WindowStateOf(*window).m_strMessages = text;
    }
    window->ShowMessagesText();
    EXPECT_GT(edit.GetFinalTextLength(), 0);
    EXPECT_LE(edit.GetFinalTextLength(), kPart) << "one tick takes one bounded part";

    QString more;
    for (int i = 0; i < 2000; ++i)
        more += QStringLiteral("late line %1\n").arg(i);
    bool bAppended = false;
    // The expected text mirrors what the pane does while trimming: CR LF counts as one line end
    // and blanks at the very end are dropped, while blanks before inner line ends stay.
    QString expected = text + more;
    expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    while (expected.back().isSpace())
        expected.chop(1);
    // Goes on until the late text has been added, nothing is pending and the full length is
    // reached. The limit on turns makes a stalled transfer fail in the checks below instead of
    // hanging.
    for (int turn = 0; turn < 100000 && (edit.IsAppendPending() || !bAppended ||
                                         edit.GetFinalTextLength() < expected.size());
         ++turn)
    {
        QApplication::processEvents();
        // A length beyond one part shows that the follow-up parts have begun, so the extra text
        // arrives in the middle of the transfer.
        if (!bAppended && edit.GetFinalTextLength() > kPart)
        {
            CWindowLock lock(*window);
            WindowStateOf(*window).m_strMessages += more;
            bAppended = true;
        }
    }
    EXPECT_TRUE(bAppended);
    EXPECT_EQ(edit.GetWindowText(), expected);
    EXPECT_EQ(edit.GetLineCount(), expected.count(QLatin1Char('\n')) + 1);

    // A pane another view has taken over meanwhile gets no further part.
    {
        CWindowLock lock(*window);
        WindowStateOf(*window).m_strMessages = text;
    }
    window->ShowMessagesText();
    // Replaces the text while further parts are still due. Whatever the event loop delivers
    // afterwards must not be added to it.
    edit.SetWindowText(QStringLiteral("a grid's text"));
    SettleEvents();
    for (int turn = 0; turn < 1000 && edit.IsAppendPending(); ++turn)
        QApplication::processEvents();
    EXPECT_EQ(edit.GetWindowText(), QStringLiteral("a grid's text"));
}

TEST_F(ErrorNavigationTest, EndOfATextRunCountsEveryLineAtOnceAndTheRestArrivesWhole)
{
    // While the run went on the pane took a part, holding back its last CR
    // (and, trimming, the blanks before it); at the end of the run the rest
    // goes in from there in slices, and the caption already counts every
    // line of the whole text.
    for (const BOOL bTrim : {FALSE, TRUE})
    {
        SCOPED_TRACE(bTrim);
        WindowStateOf(*window).m_bResultsInText = 1;
        WindowStateOf(*window).m_bTrimTrailingWhitespace = bTrim;
        CRichEditCtrl edit = WindowStateOf(*window).m_pResultView->GetRichEditCtrl();
        edit.SetWindowText(QString());
        // Ends in a lone CR whose LF arrives with the rest. Untrimmed, the pane first shows the
        // last word with its two blanks; trimmed, without them. The CR is missing in both cases.
        QString written = QStringLiteral("customer\r\n--------\r\nGr\u00fc\u00dfe  \r");
        {
            CWindowLock lock(*window);
            WindowStateOf(*window).m_strTextResults = written;
        }
        window->ShowMessagesText();
        ASSERT_EQ(edit.GetWindowText(), QStringLiteral("customer\n--------\nGr\u00fc\u00dfe") +
                                            (bTrim ? QString() : QStringLiteral("  ")));

        QString rest = QStringLiteral("\n");
        for (int i = 0; rest.size() < 40000; ++i)
            rest += QStringLiteral("row %1 \U0001F600\r\n\r\n").arg(i);
        written += rest;
        {
            CWindowLock lock(*window);
            WindowStateOf(*window).m_strTextResults += rest;
        }
        window->ShowTextResultsOfRun();
        // Unlike the growing messages, the finished text is expected with its trailing line ends
        // in both rounds, trimming or not, and the blanks held back earlier must reappear.
        QString expected = written;
        expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        // One more than the line ends, because the text ends with one and the empty line behind it
        // counts too.
        const long nLines = static_cast<long>(expected.count(QLatin1Char('\n'))) + 1;
        // Checked before any event is processed: the caption and the final length must already
        // describe the whole text although part of it is still waiting.
        EXPECT_TRUE(edit.IsAppendPending()) << "the rest goes in slices";
        EXPECT_EQ(WindowStateOf(*window).m_strOutputCaption,
                  QStringLiteral("Number of lines of text: %1").arg(nLines));
        EXPECT_EQ(edit.GetFinalTextLength(), expected.size());
        // The window's buffer is emptied by the call, so the part still waiting no longer depends
        // on it.
        EXPECT_TRUE(WindowStateOf(*window).m_strTextResults.isEmpty());

        for (int turn = 0; turn < 100000 && edit.IsAppendPending(); ++turn)
            QApplication::processEvents();
        EXPECT_EQ(edit.GetWindowText(), expected);
        EXPECT_EQ(edit.GetLineCount(), nLines);
    }
}

TEST_F(ErrorNavigationTest, MessagesPaneAtTheEndOfARunKeepsWhatTheTimerPutAndAddsTheRest)
{
    CRichEditCtrl edit = WindowStateOf(*window).m_pResultView->GetRichEditCtrl();
    {
        CWindowLock lock(*window);
        WindowStateOf(*window).m_strMessages = QStringLiteral("[1 row(s) affected]");
    }
    window->ShowMessagesText();
    CHARFORMAT bold;
    bold.dwMask = CFM_BOLD;
    bold.dwEffects = CFE_BOLD;
    // Marks the text shown so far. Formatting survives an append but not a re-set, so the mark
    // tells the two apart even where the resulting text would be the same.
    edit.SetCharFormat(0, 1, bold);
    {
        CWindowLock lock(*window);
        WindowStateOf(*window).m_strMessages += QStringLiteral("\n\n[2 row(s) affected]\n");
    }
    // No selection of the messages was kept: the caret goes to the end.
    WindowStateOf(*window).m_nMessagesSelStart = WindowStateOf(*window).m_nMessagesSelEnd = -1;
    window->ShowMessagesPane();
    EXPECT_EQ(edit.GetWindowText(), QStringLiteral("[1 row(s) affected]\n\n[2 row(s) affected]"));
    EXPECT_NE(edit.GetCharFormat(0).dwEffects & CFE_BOLD, 0u) << "the pane was set whole again";
    long nStart = 0;
    long nEnd = 0;
    // An empty selection at the end of the text, so both ends equal the text length.
    edit.GetSel(nStart, nEnd);
    EXPECT_EQ(nStart, edit.GetTextLength());
    EXPECT_EQ(nEnd, edit.GetTextLength());

    // Messages re-set since (a new run) replace the pane's text whole.
    {
        CWindowLock lock(*window);
        WindowStateOf(*window).m_strMessages = QStringLiteral("[1 row(s) affected]\n\nmore");
    }
    window->ShowMessagesPane();
    EXPECT_EQ(edit.GetWindowText(), QStringLiteral("[1 row(s) affected]\n\nmore"));
}

TEST_F(ErrorNavigationTest, TimerShowsTheMessagesOfARunOnlyWhileTheyAreWhatThePaneShows)
{
    CRichEditCtrl edit = WindowStateOf(*window).m_pResultView->GetRichEditCtrl();
    // Simulates a run by setting its fields directly; no batch is executed and the timer handler
    // is called by hand.
    WindowStateOf(*window).m_bRunning = 1;
    WindowStateOf(*window).m_nTimer = 1;
    {
        CWindowLock lock(*window);
        WindowStateOf(*window).m_strMessages = QStringLiteral("[3 row(s) affected]");
    }
    WindowStateOf(*window).m_strOutputCaption =
        QStringLiteral("Results grid #1 of 1; 3 row(s); 1 col(s)");
    // The caption describes a grid, so the tick must leave the pane alone even though messages are
    // waiting.
    window->OnTimer(1);
    EXPECT_EQ(edit.GetWindowText(), QString());
    // Written in capitals to show that the caption is recognised without regard to case.
    WindowStateOf(*window).m_strOutputCaption = QStringLiteral("MESSAGES");
    window->OnTimer(2);
    EXPECT_EQ(edit.GetWindowText(), QString()) << "another timer";
    window->OnTimer(1);
    EXPECT_EQ(edit.GetWindowText(), QStringLiteral("[3 row(s) affected]"));
    // Nothing else ends the simulated run, so the fields are put back to idle here.
    WindowStateOf(*window).m_bRunning = 0;
    WindowStateOf(*window).m_nTimer = 0;
}

TEST_F(ErrorNavigationTest, ResultInfoPaneFollowsWhatTheCaptionCounts)
{
    // The wording of the caption decides what is counted: saved result sets come from the window's
    // counter, lines of text from the pane, which holds three. A caption that counts nothing is
    // passed on unchanged.
    struct Case
    {
        QString caption;
        int nSaved;
        QString renewed;
    } cases[] = {
        {QStringLiteral("Number of result sets saved: 0"), 4,
         QStringLiteral("Number of result sets saved: 4")},
        {QStringLiteral("Number of lines of text: 0"), 0,
         QStringLiteral("Number of lines of text: 3")},
        {QStringLiteral("Messages"), 0, QStringLiteral("Messages")},
    };
    WindowStateOf(*window).m_pResultView->GetRichEditCtrl().SetWindowText(
        QStringLiteral("a\nb\nc"));
    // The output may already be visible, and toggling it then would hide it, so the state is
    // tested first.
    if (!WindowStateOf(*window).m_bOutputVisible)
        window->OnToggleOutput();
    ASSERT_TRUE(WindowStateOf(*window).m_bOutputVisible);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.caption.toStdString());
        WindowStateOf(*window).m_strOutputCaption = c.caption;
        WindowStateOf(*window).m_nSavedResultSets = c.nSaved;
        window->RefreshResultInfoPane();
        EXPECT_EQ(WindowStateOf(*window).m_strOutputCaption, c.renewed);
        EXPECT_EQ(WindowStateOf(*window).m_wndStatusBar.GetPaneText(
                      WindowStateOf(*window).m_nResultInfoPane),
                  c.renewed);
    }
    // With the output hidden, the refresh must leave the info pane empty although a caption is
    // still set.
    window->OnToggleOutput();
    ASSERT_FALSE(WindowStateOf(*window).m_bOutputVisible);
    window->RefreshResultInfoPane();
    EXPECT_EQ(
        WindowStateOf(*window).m_wndStatusBar.GetPaneText(WindowStateOf(*window).m_nResultInfoPane),
        QString());
}
} // namespace
