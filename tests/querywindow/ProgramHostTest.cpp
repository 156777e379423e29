// What a query window made without the program asks of its program host:
// the window list it leaves, the resource guard that stops the batches
// left, the memory guard's stop of saving, and the typed-string fact that
// keeps a DB2 string as the user wrote it.
#include "common/ProductInfo.h"
#include "platform/registry/Profile.h"
#include "querywindow/ChildFrame.h"
#include "tests/querywindow/FakeProgramHost.h"
#include "tests/support/ChildFrameStateAccess.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Windows are made here on a fake host and without a main frame. A test sets the fake's fields to
// what the program would answer, calls the window, and reads the result from the window's state or
// from what the fake recorded.
class ProgramHostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetRegistryKey("Velkora");
        SetProfileName(QString::fromLatin1(kProductTitle));
    }

    // GoogleTest builds a new fixture for each test, so a refusal or a pending connection set in
    // one does not reach the next. The windows are locals of the test body and so are destroyed
    // before the host they point to.
    testsupport::FakeProgramHost program;
};

// The window's messages, read under its lock.
QString Messages(CChildFrame& window)
{
    // The returned string is made before the lock is released at the end of the scope.
    CWindowLock lock(window);
    return WindowStateOf(window).m_strMessages;
}
} // namespace

TEST_F(ProgramHostTest, WindowDeletedWithoutItsDestructionLeavesTheProgramsList)
{
    auto first = std::make_unique<CChildFrame>(&program);
    auto second = std::make_unique<CChildFrame>(&program);
    // The list is written by hand, so the check does not depend on whether making a window adds
    // it.
    program.windows = {first.get(), second.get()};
    // Kept because the pointer in first is null after the reset; from then on the address is only
    // compared, never dereferenced.
    CChildFrame* gone = first.get();
    first.reset();
    ASSERT_EQ(program.removed.size(), 1u);
    EXPECT_EQ(program.removed.front(), gone);
    EXPECT_EQ(program.windows, std::vector<CChildFrame*>{second.get()});
}

TEST_F(ProgramHostTest, WindowWithoutAHostAsksNothingOfAProgram)
{
    CChildFrame window;
    EXPECT_EQ(WindowStateOf(window).m_pProgramHost, nullptr);
    WindowStateOf(window).m_strBatchSeparator = QStringLiteral("GO");
    // The queue is filled directly, so PopNextBatch is tested without executing anything.
    WindowStateOf(window).m_pendingBatches = {QStringLiteral("SELECT 1")};
    QString batch;
    EXPECT_TRUE(window.PopNextBatch(batch)) << "no program: no resource guard to refuse";
    EXPECT_EQ(batch, QStringLiteral("SELECT 1"));
}

// A refusal makes PopNextBatch return false, empty the whole queue, set the failed flag and put
// the refusal in the messages. Without one it takes just the first batch, leaving one of the two.
TEST_F(ProgramHostTest, ProgramsResourceRefusalStopsTheBatchesLeftAndSaysWhy)
{
    const struct
    {
        const char* refusal; // empty: the guard passes
        bool bPopped;
    } cases[] = {
        {"", true},
        {"Page file usage exceeds 99%.\r\nIt is recommended that you save your work.", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.refusal);
        // A new window for each row keeps the queue, failed flag and messages of one row out of
        // the next.
        CChildFrame window(&program);
        program.resourceRefusal = QString::fromUtf8(c.refusal);
        WindowStateOf(window).m_strBatchSeparator = QStringLiteral("GO");
        WindowStateOf(window).m_pendingBatches = {QStringLiteral("SELECT 1"),
                                                  QStringLiteral("SELECT 2")};
        QString batch;
        // The comparison with FALSE turns the BOOL into a bool that can be compared with bPopped.
        EXPECT_EQ(window.PopNextBatch(batch) != FALSE, c.bPopped);
        if (c.bPopped)
        {
            EXPECT_EQ(batch, QStringLiteral("SELECT 1"));
            EXPECT_EQ(WindowStateOf(window).m_pendingBatches.size(), 1u);
            EXPECT_EQ(WindowStateOf(window).m_bBatchFailed, 0);
            EXPECT_TRUE(Messages(window).isEmpty());
        }
        else
        {
            EXPECT_TRUE(batch.isEmpty());
            EXPECT_TRUE(WindowStateOf(window).m_pendingBatches.empty());
            EXPECT_EQ(WindowStateOf(window).m_bBatchFailed, 1);
            // Equality, not containment: the refusal must arrive with its line break kept and
            // nothing added.
            EXPECT_EQ(Messages(window), QString::fromUtf8(c.refusal));
        }
    }
}

// The function edits its argument in place and returns whether it did. For the DB2 driver with a
// DBALIAS=, the values of DSN= and DBALIAS= are emptied but the keywords stay; another driver, or
// AUTHENTICATION=SERVER, leaves the string alone.
TEST_F(ProgramHostTest, Db2AliasIsBlankedOnlyWhenNamedAndNeverInAStringTheUserTyped)
{
    CChildFrame window(&program);
    const QString prefix = QStringLiteral("Provider=MSDASQL;Extended Properties=\"");
    const struct
    {
        QString text;
        BOOL changed;
        QString expected;
    } cases[] = {
        {prefix + "DRIVER={IBM DB2 ODBC DRIVER};DSN=SAMPLE;DBALIAS=SAMPLE;UID=a\"", TRUE,
         prefix + "DRIVER={IBM DB2 ODBC DRIVER};DSN=;DBALIAS=;UID=a\""},
        // A DSN= without DBALIAS= keeps the string as it was.
        {prefix + "DRIVER={IBM DB2 ODBC DRIVER};DSN=SAMPLE;UID=a\"", FALSE,
         prefix + "DRIVER={IBM DB2 ODBC DRIVER};DSN=SAMPLE;UID=a\""},
        {prefix + "DRIVER=IBM DB2 ODBC DRIVER;DBALIAS=X\"", TRUE,
         prefix + "DRIVER=IBM DB2 ODBC DRIVER;DBALIAS=\""},
        {prefix + "DRIVER={IBM DB2 ODBC DRIVER};DBALIAS=X;AUTHENTICATION=SERVER\"", FALSE,
         prefix + "DRIVER={IBM DB2 ODBC DRIVER};DBALIAS=X;AUTHENTICATION=SERVER\""},
        {prefix + "DRIVER={SQLite3};DBALIAS=X\"", FALSE, prefix + "DRIVER={SQLite3};DBALIAS=X\""},
    };
    for (const auto& c : cases)
    {
        // A copy, because the call changes its argument and the original is needed for the failure
        // text.
        QString text = c.text;
        EXPECT_EQ(window.AdjustDb2ConnectionString(text), c.changed) << c.text.toStdString();
        EXPECT_EQ(text.toStdString(), c.expected.toStdString());
    }

    // This is the string the first row saw blanked, so the flag alone makes the difference. The
    // window was made before the flag was set, which shows that it asks the host at the time of
    // the call.
    program.pending.bStringAsTyped = true;
    QString typed = cases[0].text;
    EXPECT_FALSE(window.AdjustDb2ConnectionString(typed)) << "a typed string is used as typed";
    EXPECT_EQ(typed, cases[0].text);
}
