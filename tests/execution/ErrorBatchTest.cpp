// Provider messages and error batches of a query window: how errors are
// tagged and recorded with their batch's editor position, how provider
// messages are cleaned and gathered, and how the user steps through the
// errors of a run in the output pane and the editor.
#include "app/MainApp.h"
#include "app/MainFrame.h"
#include "common/ErrorText.h"
#include "editor/QryView.h"
#include "execution/ProviderMessages.h"
#include "platform/registry/Profile.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/DocTemplate.h"
#include "querywindow/ChildFrame.h"
#include "results/ResultView.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTextCursor>

#include <vector>

namespace
{
const QString kUnknown = QString::fromLatin1(kUnknownErrorText);

void Settle()
{
    for (int i = 0; i < 5; ++i)
    {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

QString Messages(CChildFrame& window)
{
    CSafeLock lock(window.m_lock);
    return window.m_strMessages;
}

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
    ADODB::ErrorsPtr Errors() const override { throw _com_error(E_FAIL); }
};

using EntryList = std::vector<std::pair<QString, int>>;

EntryList Entries(CChildFrame& window)
{
    CSafeLock lock(window.m_lock);
    return EntryList(window.m_errorBatches.begin(), window.m_errorBatches.end());
}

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

TEST_F(ErrorBatchTest, ErrorsAreTaggedWithTheRunsCounterAndRecordedWithTheirBatchPosition)
{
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
        QString output = QStringLiteral("old");
        CSafeLock lock(window.m_lock);
        EXPECT_EQ(TagErrorBatch(c.text, &window, output, c.nEditorPos), c.tagged);
        EXPECT_EQ(output, c.tagged);
        expected.emplace_back(c.tagged, c.nEditorPos);
    }
    EXPECT_EQ(window.m_nErrorBatchCount, 7);
    EXPECT_EQ(Entries(window), expected);

    window.ResetErrorBatches();
    QString output;
    EXPECT_EQ(TagErrorBatch(QStringLiteral("again"), &window, output, 3),
              QStringLiteral("<eb1>again</eb1>"));
}

TEST_F(ErrorBatchTest, WithoutAWindowTheTextIsTrimmedAndNotTagged)
{
    QString output;
    EXPECT_EQ(TagErrorBatch(QStringLiteral("  x\n"), nullptr, output, 1), QStringLiteral("x"));
    EXPECT_EQ(TagErrorBatch(QString(), nullptr, output, 1), kUnknown);
}

TEST_F(ErrorBatchTest, ProviderPrefixesAreRemovedThroughTheOdbcProviderAndForSybase15)
{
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
        window.m_bMsdasqlProvider = 1;
        window.m_bBatchHasMessages = 0;
        window.m_bResultsInText = c.bResultsInText;
        window.m_strMessages = c.bResultsInText ? QString() : c.before;
        window.m_strTextResults = c.bResultsInText ? c.before : QString();
        AppendProviderMessages(ConnectionWithErrors(c.descriptions), &window);
        EXPECT_EQ(c.bResultsInText ? window.m_strTextResults : window.m_strMessages, c.after);
        EXPECT_EQ(c.bResultsInText ? window.m_strMessages : window.m_strTextResults, QString());
        EXPECT_EQ(window.m_bBatchHasMessages, c.bHasMessages);
        EXPECT_EQ(window.m_bBatchFailed, 0);
    }
}

TEST_F(ErrorBatchTest, ProviderMessagesKeepTheirTrailingBlanksWhenTrimmingIsOffAndStopOnCancel)
{
    window.m_bMsdasqlProvider = 0;
    window.m_bTrimTrailingWhitespace = 0;
    AppendProviderMessages(ConnectionWithErrors({QStringLiteral("a  "), QStringLiteral("b")}),
                           &window);
    EXPECT_EQ(window.m_strMessages, QStringLiteral("a  \nb"));

    window.m_strMessages.clear();
    window.m_bCancelRequested = 1;
    AppendProviderMessages(ConnectionWithErrors({QStringLiteral("not read")}), &window);
    EXPECT_EQ(window.m_strMessages, QString());
}

TEST_F(ErrorBatchTest, AnUnreadableErrorsCollectionBecomesAnErrorBatchAndFailsTheBatch)
{
    window.m_strMessages = QStringLiteral("before");
    window.m_batchParams.m_nEditorPos = 33;
    AppendProviderMessages(std::make_shared<BrokenErrorsConnection>(), &window);
    EXPECT_EQ(window.m_bBatchFailed, 1);
    ASSERT_EQ(window.m_errorBatches.size(), 1U);
    EXPECT_EQ(window.m_errorBatches.front().second, 33);
    EXPECT_TRUE(window.m_strMessages.startsWith(QStringLiteral("before\n\n<eb1>")))
        << window.m_strMessages.toStdString();
    EXPECT_TRUE(window.m_strMessages.endsWith(QStringLiteral("</eb1>")));

    // Nothing happens without a window.
    AppendProviderMessages(ConnectionWithErrors({QStringLiteral("x")}), nullptr);
}

TEST_F(ErrorBatchTest, BatchErrorsAndFatalTextsGoToTheTextOfTheModeWithTheModesPosition)
{
    window.m_batchParams.m_nEditorPos = 11;
    window.m_saveParams.m_nEditorPos = 22;
    window.AppendBatchError(QStringLiteral("grid error"));
    window.m_bSaveMode = 1;
    window.m_bResultsInText = 1;
    window.AppendBatchError(QStringLiteral("save error"));
    window.AppendBatchError(QStringLiteral("second save error"));
    window.AppendFatalError(QStringLiteral("fatal text"));
    window.m_bResultsInText = 0;
    window.AppendFatalError(QString());

    EXPECT_EQ(Messages(window), QStringLiteral("<eb1>grid error</eb1>\n\n") + kUnknown);
    EXPECT_EQ(
        window.m_strTextResults,
        QStringLiteral("<eb2>save error</eb2>\n\n<eb3>second save error</eb3>\n\nfatal text"));
    const EntryList expected = {{QStringLiteral("<eb1>grid error</eb1>"), 11},
                                {QStringLiteral("<eb2>save error</eb2>"), 22},
                                {QStringLiteral("<eb3>second save error</eb3>"), 22}};
    EXPECT_EQ(Entries(window), expected);
}

TEST_F(ErrorBatchTest, FindTagPositionAnswersTheBatchPositionAndMakesItTheStart)
{
    window.m_batchParams.m_nEditorPos = 40;
    window.AppendBatchError(QStringLiteral("one"));
    window.m_batchParams.m_nEditorPos = 120;
    window.AppendBatchError(QStringLiteral("two\nlines"));
    window.m_batchParams.m_nEditorPos = -1;
    window.AppendBatchError(QStringLiteral("three"));

    EXPECT_EQ(window.FindTagPosition(QStringLiteral("<eb9>none</eb9>")), -1);
    EXPECT_EQ(window.m_errorBatchPos, window.m_errorBatches.end());
    EXPECT_EQ(window.FindTagPosition(QStringLiteral("<EB1>one</EB1>")), -1) << "case counts";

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
        ASSERT_NE(window.m_errorBatchPos, window.m_errorBatches.end());
        EXPECT_EQ(window.m_errorBatchPos->second, c.position);
        EXPECT_EQ(window.m_errorBatchStart, window.m_errorBatchPos);
    }
    // A batch without a position leaves the marks where they were.
    EXPECT_EQ(window.FindTagPosition(QStringLiteral("<eb3>three</eb3>")), -1);
    EXPECT_EQ(window.m_errorBatchPos->second, 40);
}

TEST_F(ErrorBatchTest, FileTagsNameTheLineUnlessOnlyFileNamesWereListed)
{
    EXPECT_EQ(window.FormatFileTag(QStringLiteral("/sql/a.sql"), 12),
              QStringLiteral("/sql/a.sql (12): "));
    window.AddFileTag(QStringLiteral("/sql/a.sql"), 12);
    window.m_bFindFileNamesOnly = 1;
    EXPECT_EQ(window.FormatFileTag(QStringLiteral("/sql/b.sql"), 3), QStringLiteral("/sql/b.sql"));
    window.AddFileTag(QStringLiteral("/sql/b.sql"), 3);
    ASSERT_EQ(window.m_fileTags.size(), 2U);
    EXPECT_EQ(window.m_fileTags.front().first, QStringLiteral("/sql/a.sql (12): "));
    EXPECT_EQ(window.m_fileTagPos->first, QStringLiteral("/sql/b.sql"));
    window.ResetFileTags();
    EXPECT_TRUE(window.m_fileTags.empty());
    EXPECT_EQ(window.m_fileTagPos, window.m_fileTags.end());
}
} // namespace
