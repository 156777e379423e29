// The Messages pane after a grid run of many statements against the
// throwaway PostgreSQL server: it shows every statement's line in order,
// exactly as the window gathered them, whether it showed part of them
// while the run went on or none; with the error that ended the run, after
// a cancel halfway, and again for a second run in the same window.
#include "app/MainFrame.h"
#include "common/CommandIds.h"
#include "platform/ado/Ado.h"
#include "results/ResultView.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/ExecuteTestSupport.h"
#include "tests/support/MenuText.h"
#include "tests/support/PgCluster.h"
#include "tests/support/QueryWindowHost.h"

#include <QMenuBar>

#include <memory>

namespace
{
using testsupport::SettleEvents;
using testsupport::WindowMessages;

// The advisory lock a run waits for while the test holds it.
constexpr int kLockKey = 4713;

QString Affected(long count)
{
    return QStringLiteral("[%1 row(s) affected]").arg(count);
}

// n statements that insert one row each, one a line.
QString SingleInserts(int n, int value)
{
    QString text;
    for (int i = 0; i < n; ++i)
        text += QStringLiteral("INSERT INTO rm VALUES (%1);\n").arg(value);
    return text;
}

// n lines of one affected row, as the messages join them.
QStringList SingleLines(int n)
{
    return QStringList(n, Affected(1));
}

class RunEndMessagesTest : public testsupport::QueryWindowHost
{
protected:
    void TearDown() override
    {
        if (m_holder)
            m_holder->Execute(QStringLiteral("SELECT pg_advisory_unlock_all()"));
        m_holder.reset();
        QueryWindowHost::TearDown();
    }

    // A grid-mode window on the server with an empty table rm of its own
    // session; one batch whatever the separator.
    CChildFrame* OpenPgWindow()
    {
        CChildFrame* window = OpenConnectedWindow(testsupport::PgAdoConnectionString());
        if (!window)
            return nullptr;
        WindowStateOf(*window).m_strBatchSeparator.clear();
        ADODB::ThreadScope adoThread;
        WindowStateOf(*window).m_pConnection->Execute(
            QStringLiteral("CREATE TEMP TABLE rm (id integer)"));
        return window;
    }

    // Another session takes the lock, so a run's statement that asks for it
    // waits until ReleaseLock.
    void HoldLock()
    {
        m_holder = std::make_shared<ADODB::Connection>();
        m_holder->Open(testsupport::PgAdoConnectionString());
        m_holder->Execute(QStringLiteral("SELECT pg_advisory_lock(%1)").arg(kLockKey));
    }

    void ReleaseLock()
    {
        m_holder->Execute(QStringLiteral("SELECT pg_advisory_unlock(%1)").arg(kLockKey));
    }

    static QString PaneText(CChildFrame* window)
    {
        return WindowStateOf(*window).m_pResultView->GetRichEditCtrl().GetWindowText();
    }

    // Lets events run until the window has gathered gathered while the run
    // still waits; false when it did not within 30 seconds.
    static bool WaitForMessages(CChildFrame* window, const QString& gathered)
    {
        QElapsedTimer waited;
        waited.start();
        while (WindowStateOf(*window).m_bRunning && WindowMessages(window) != gathered &&
               waited.elapsed() < 30000)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        return WindowStateOf(*window).m_bRunning && WindowMessages(window) == gathered;
    }

    // Messages or Results Grid from the Query menu, as the user picks it.
    void ToggleMessagesOrGrid()
    {
        for (QAction* top : frame->menuBar()->actions())
            if (top->menu())
                if (QAction* item =
                        testsupport::FindCommandItem(top->menu(), ID_TOGGLE_MESSAGES_OR_GRID))
                {
                    frame->Commands().UpdateMenu(top->menu());
                    ASSERT_TRUE(item->isEnabled());
                    item->trigger();
                    SettleEvents();
                    return;
                }
        FAIL() << "no Messages or Results Grid item";
    }

    std::shared_ptr<ADODB::Connection> m_holder;
};

TEST_F(RunEndMessagesTest, AGridRunEndsWithEveryLineInOrderWhetherThePaneShowedPartOrNone)
{
    OV_REQUIRE_PG_CLUSTER();
    // Counts of one, several and four digits; the run waits for the lock
    // after the first part and ends with an error.
    const QString script =
        QStringLiteral("INSERT INTO rm SELECT generate_series(1, 1000);\n") +
        SingleInserts(150, 1) +
        QStringLiteral("INSERT INTO rm SELECT 0 FROM pg_advisory_xact_lock(%1);\n").arg(kLockKey) +
        SingleInserts(150, 2) +
        QStringLiteral("UPDATE rm SET id = id WHERE id BETWEEN 10 AND 21;\n"
                       "DELETE FROM rm WHERE id < 0;\n"
                       "SELECT 1/0 AS never;\n");
    const QString firstPart =
        (QStringList{Affected(1000)} + SingleLines(150) + QStringList{Affected(1)}).join(u"\n\n");
    const QString rowLines =
        firstPart + QStringLiteral("\n\n") +
        (SingleLines(150) + QStringList{Affected(12), Affected(0)}).join(u"\n\n");

    for (const bool bShownDuringRun : {true, false})
    {
        SCOPED_TRACE(bShownDuringRun ? "Messages shown while the run waits" : "Messages not shown");
        CChildFrame* window = OpenPgWindow();
        ASSERT_NE(window, nullptr);
        HoldLock();
        StartRun(window, script);
        ASSERT_TRUE(WindowStateOf(*window).m_bRunning);
        // The lines up to the statement that waits.
        const QString waiting = firstPart.left(firstPart.lastIndexOf(u'[') - 2);
        ASSERT_TRUE(WaitForMessages(window, waiting))
            << WindowMessages(window).right(200).toStdString();
        if (bShownDuringRun)
        {
            ToggleMessagesOrGrid();
            ASSERT_EQ(PaneText(window), waiting);
        }
        else
            ASSERT_EQ(PaneText(window), QString());
        ReleaseLock();
        ASSERT_TRUE(WaitForEnd(window, 60000));

        const QString error = QStringLiteral(
            "<eb1>ERROR: division by zero;\rError while executing the query\r"
            "State: 22012; Native: 1; Source: Microsoft OLE DB Provider for ODBC Drivers</eb1>");
        EXPECT_EQ(WindowMessages(window).toStdString(),
                  (rowLines + QStringLiteral("\n\n") + error).toStdString());
        EXPECT_EQ(WindowStateOf(*window).m_strOutputCaption, QStringLiteral("Messages"));
        // The pane shows them all, not a line twice or missing; each CR of
        // the error's lines ends a line there.
        EXPECT_EQ(PaneText(window).toStdString(),
                  (rowLines + QStringLiteral("\n\n") + QString(error).replace(u'\r', u'\n'))
                      .toStdString());
        EXPECT_EQ(WindowStateOf(*window).m_strStatusText,
                  QStringLiteral("Query batch completed with errors"));
        m_holder.reset();
    }
}

TEST_F(RunEndMessagesTest, ACancelHalfwayAndASecondRunShowTheirOwnLinesExactly)
{
    OV_REQUIRE_PG_CLUSTER();
    CChildFrame* window = OpenPgWindow();
    ASSERT_NE(window, nullptr);
    HoldLock();
    StartRun(window, SingleInserts(120, 1) +
                         QStringLiteral("INSERT INTO rm SELECT 0 FROM pg_advisory_xact_lock(%1);\n")
                             .arg(kLockKey) +
                         SingleInserts(80, 2));
    ASSERT_TRUE(WindowStateOf(*window).m_bRunning);
    const QString before = SingleLines(120).join(u"\n\n");
    ASSERT_TRUE(WaitForMessages(window, before)) << WindowMessages(window).right(200).toStdString();
    ToggleMessagesOrGrid();
    ASSERT_EQ(PaneText(window), before);
    ASSERT_TRUE(window->CancelQuery());
    ASSERT_TRUE(WaitForEnd(window, 30000));
    ReleaseLock();

    EXPECT_EQ(WindowStateOf(*window).m_strStatusText, QStringLiteral("Query batch canceled"));
    const QString cancelled = before + QStringLiteral("\n\nQuery canceled by user.");
    EXPECT_EQ(WindowMessages(window), cancelled);
    EXPECT_EQ(PaneText(window), cancelled);

    // The second run's pane holds its own lines alone.
    ASSERT_TRUE(Run(window, QStringLiteral("DELETE FROM rm WHERE id = 1;\n") +
                                SingleInserts(40, 3) +
                                QStringLiteral("UPDATE rm SET id = 4 WHERE id = 3;")));
    const QString second =
        (QStringList{Affected(120)} + SingleLines(40) + QStringList{Affected(40)}).join(u"\n\n");
    EXPECT_EQ(WindowMessages(window), second);
    EXPECT_EQ(PaneText(window), second);
    EXPECT_EQ(WindowStateOf(*window).m_strStatusText, QStringLiteral("Query batch completed"));
}

} // namespace
