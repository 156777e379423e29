#include "app/MainApp.h"
#include "platform/registry/Profile.h"
#include "querywindow/ChildFrame.h"
#include "tests/support/ChildFrameStateAccess.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
class ChildFrameOptionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetRegistryKey("Velkora");
        SetProfileName(QString::fromLatin1(kProductTitle));
        WriteProfileString("Options", std::optional<QString>(), std::optional<QString>());
        WriteProfileString("General", std::optional<QString>(), std::optional<QString>());
    }
};
} // namespace

TEST_F(ChildFrameOptionsTest, OptionsAreReadWithTheirDefaultsAndRanges)
{
    struct Case
    {
        const char* section;
        const char* entry;
        int value; // written as a number, unless text is set
        const char* text;
        std::function<void(const CChildFrame&)> check;
    } cases[] = {
        {"Options\\New Connections", "Login Time-Out", -5, nullptr,
         [](const CChildFrame& w) { EXPECT_EQ(WindowStateOf(w).m_nLoginTimeout, 70); }},
        {"Options\\New Connections", "Login Time-Out", 0, nullptr,
         [](const CChildFrame& w) { EXPECT_EQ(WindowStateOf(w).m_nLoginTimeout, 0); }},
        {"Options\\New Connections", "Login Time-Out", 45, nullptr,
         [](const CChildFrame& w) { EXPECT_EQ(WindowStateOf(w).m_nLoginTimeout, 45); }},
        {"Options\\Results\\Grid", "Check Memory Usage", 0, nullptr,
         [](const CChildFrame& w) { EXPECT_EQ(WindowStateOf(w).m_nPageFileLimit, 93); }},
        {"Options\\Results\\Grid", "Check Memory Usage", 7, nullptr,
         [](const CChildFrame& w) { EXPECT_EQ(WindowStateOf(w).m_nPageFileLimit, 92); }},
        {"Options\\Results\\General", "Ms Accuracy", 0, nullptr,
         [](const CChildFrame& w)
         { EXPECT_EQ(WindowStateOf(w).m_strExecTime, QStringLiteral("Exec time: 00:00:00")); }},
        {"Options\\Results\\General", "Ms Accuracy", 1, nullptr,
         [](const CChildFrame& w)
         { EXPECT_EQ(WindowStateOf(w).m_strExecTime, QStringLiteral("Exec time: 00:00:00.000")); }},
        {"Options\\New Connections\\Transactions", "Auto Commit", 0, nullptr,
         [](const CChildFrame& w)
         {
             EXPECT_EQ(WindowStateOf(w).m_bAutoCommit, 0);
             EXPECT_EQ(WindowStateOf(w).m_bAutoCommitDefault, 0);
         }},
        {"Options\\New Connections", "Cache Size", 100000, nullptr,
         [](const CChildFrame& w)
         { EXPECT_EQ(WindowStateOf(w).m_nCacheSize, 100000) << "no clamp"; }},
        {"Options\\New Connections", "Batch Separator", 0, "go",
         [](const CChildFrame& w)
         { EXPECT_EQ(WindowStateOf(w).m_strBatchSeparator, QStringLiteral("go")); }},
        {"Options\\New Connections", "Do Not Exec Continuosly", 0, nullptr,
         [](const CChildFrame& w) { EXPECT_EQ(WindowStateOf(w).m_bStopOnFailedBatch, 0); }},
        {"General", "Results In Text Warning", 0, nullptr,
         [](const CChildFrame& w) { EXPECT_EQ(WindowStateOf(w).m_bResultsInTextWarning, 0); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.entry) + " = " + (c.text ? c.text : std::to_string(c.value)));
        WriteProfileString(c.section, std::optional<QString>(), std::optional<QString>());
        if (c.text)
            WriteProfileString(c.section, QString::fromLatin1(c.entry),
                               QString::fromLatin1(c.text));
        else
            WriteProfileInt(c.section, c.entry, c.value);
        CChildFrame window;
        c.check(window);
    }
}

TEST_F(ChildFrameOptionsTest, MissingValuesGiveTheDefaults)
{
    CChildFrame window;
    EXPECT_TRUE(WindowStateOf(window).m_strBatchSeparator.isEmpty());
    EXPECT_EQ(WindowStateOf(window).m_nLoginTimeout, 70);
    EXPECT_EQ(WindowStateOf(window).m_nPageFileLimit, 92);
    EXPECT_EQ(WindowStateOf(window).m_nCacheSize, 100);
    EXPECT_EQ(WindowStateOf(window).m_bAutoCommit, 1);
    EXPECT_EQ(WindowStateOf(window).m_bTrimTrailingWhitespace, 1);
    EXPECT_EQ(WindowStateOf(window).m_bUseQuotedIdentifiers, 1);
    EXPECT_EQ(WindowStateOf(window).m_bCacheSizeOverride, 1);
    EXPECT_EQ(WindowStateOf(window).m_nMaxGridRows, 2147483646);
    EXPECT_EQ(WindowStateOf(window).m_strFatalErrorAdvice,
              QStringLiteral("Ignoring pending results and/or unexecuted batches, if any...\r\n\r\n"
                             "Pending rows in the current result set are being discarded...\r\n"
                             "It is recommended that you save your work."));
    EXPECT_EQ(WindowStateOf(window).m_batchParams.m_pFrame, &window);
    EXPECT_EQ(WindowStateOf(window).m_saveParams.m_strQualifier, QStringLiteral("\""));
    EXPECT_EQ(WindowStateOf(window).m_saveParams.m_nLinesWritten, -1);
}

TEST_F(ChildFrameOptionsTest, ResetOfACreatedWindowClearsTheFactsWithoutReadingOptions)
{
    CChildFrame window;
    WindowStateOf(window).m_bCreated = 1;
    WindowStateOf(window).m_bAutoCommit =
        0; // the user switched autocommit off on the old connection
    WindowStateOf(window).m_bDbmsOracle = 1;
    WindowStateOf(window).m_bDbmsPostgreSql = 1;
    WindowStateOf(window).m_bStoredProcedures = 0;
    WindowStateOf(window).m_nConnectionState = 1;
    WindowStateOf(window).m_strDbmsName = QStringLiteral("ORACLE");
    WindowStateOf(window).m_strQuotePrefix = QStringLiteral("\"");
    WindowStateOf(window).m_batchParams.m_nRowsFetched = 12;
    WriteProfileInt("Options\\New Connections", "Login Time-Out", 5);

    window.ResetConnectionState(TRUE);

    EXPECT_EQ(WindowStateOf(window).m_nLoginTimeout, 70) << "options are not read again";
    EXPECT_EQ(WindowStateOf(window).m_bAutoCommit, WindowStateOf(window).m_bAutoCommitDefault);
    EXPECT_EQ(WindowStateOf(window).m_bDbmsOracle, 0);
    EXPECT_EQ(WindowStateOf(window).m_bDbmsPostgreSql, 0);
    EXPECT_EQ(WindowStateOf(window).m_bStoredProcedures, 1);
    EXPECT_EQ(WindowStateOf(window).m_nConnectionState, 0);
    EXPECT_TRUE(WindowStateOf(window).m_strDbmsName.isEmpty());
    EXPECT_TRUE(WindowStateOf(window).m_strQuotePrefix.isEmpty());
    EXPECT_EQ(WindowStateOf(window).m_batchParams.m_nRowsFetched, 0);
}

TEST_F(ChildFrameOptionsTest, WindowStatesFollowTheirMembers)
{
    CChildFrame window;
    WindowStateOf(window).m_nConnectionState = 1;
    WindowStateOf(window).m_bTransactionsSupported = 1;
    WindowStateOf(window).m_bInTransaction = 1;
    WindowStateOf(window).m_bTransactionPending = 1;
    WindowStateOf(window).m_bAutoCommit = 0;
    EXPECT_TRUE(window.HasPendingTransaction());
    WindowStateOf(window).m_bAutoCommit = 1;
    EXPECT_FALSE(window.HasPendingTransaction()) << "autocommit never has a pending transaction";
    WindowStateOf(window).m_bAutoCommit = 0;
    WindowStateOf(window).m_bRunning = 1;
    EXPECT_FALSE(window.HasPendingTransaction()) << "not while the run goes on";
    EXPECT_TRUE(window.CanCancel());
    WindowStateOf(window).m_bPublishing = 1;
    EXPECT_FALSE(window.CanCancel());

    WindowStateOf(window).m_strStatusText = QStringLiteral("QUERY BATCH CANCELED BY USER");
    EXPECT_TRUE(window.IsQueryCanceled());
    WindowStateOf(window).m_strStatusText = QStringLiteral("Find in files completed");
    EXPECT_FALSE(window.IsQueryCanceled());
    EXPECT_TRUE(window.IsFindInFilesWindow());
}
