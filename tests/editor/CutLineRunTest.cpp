// A script whose statements are lines of thousands of characters, shown
// cut in the editor, run by F5 as the user runs it: the statements reach
// the database as written (sqlite3's own client reads back what they
// stored), and the batch that failed is found and selected whole in the
// editor by Next Error (F4). Against the SQLite data source of the
// execution tests' fixture.
#include "editor/QryView.h"
#include "platform/ui/Document.h"
#include "platform/ui/Modal.h"
#include "platform/ui/RichEditCuts.h"
#include "tests/execution/ExecuteWindowFixture.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/KeyPress.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QTextBlock>

namespace
{
using testsupport::SettleEvents;

class CutLineRunTest : public testsupport::ExecuteWindowTest
{
protected:
    // What sqlite3 prints for sql against the fixture's database.
    QString Sqlite3(const QString& sql) const
    {
        QProcess sqlite;
        sqlite.start(QStringLiteral("sqlite3"), {odbc.DatabasePath(), sql});
        if (!sqlite.waitForFinished(30000) || sqlite.exitCode() != 0)
            return QStringLiteral("<sqlite3 failed: ") +
                   QString::fromUtf8(sqlite.readAllStandardError()) + QLatin1Char('>');
        // The value as stored, less the line end sqlite3 prints after it.
        QString out = QString::fromUtf8(sqlite.readAllStandardOutput());
        if (out.endsWith(QLatin1Char('\n')))
            out.chop(1);
        return out;
    }
};

bool WaitForRunEnd(CChildFrame* window)
{
    QElapsedTimer clock;
    clock.start();
    while (WindowStateOf(*window).m_bRunning || clock.elapsed() < 200)
    {
        if (clock.elapsed() > 60000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    SettleEvents();
    return true;
}

TEST_F(CutLineRunTest, StatementsOverCutsRunAsWrittenAndTheFailedBatchIsSelectedWhole)
{
    frame->m_bDisplayDisconnectPrompt = 0;
    CChildFrame* window = OpenWindow(QStringLiteral("DSN=OvExecute"));
    SettleEvents();
    ASSERT_NE(window, nullptr);
    CQryView* view = WindowStateOf(*window).m_pQryView;
    ASSERT_NE(view, nullptr);

    // Values of 2,600 characters, letters beyond ASCII where the first cut
    // falls; the second batch names a table that is not there.
    QString value;
    while (value.size() < 977)
        value += QStringLiteral("v%1,").arg(value.size() % 10);
    value += QStringLiteral("Grüße");
    while (value.size() < 2600)
        value += QStringLiteral("w%1 ").arg(value.size() % 7);
    const QString first =
        QStringLiteral("INSERT INTO t VALUES (40, '") + value + QStringLiteral("')");
    const QString failing =
        QStringLiteral("INSERT INTO nosuch VALUES ('") + value + QStringLiteral("')");
    const QString last =
        QStringLiteral("INSERT INTO t VALUES (41, '") + value.left(1500) + QStringLiteral("')");
    const QString script = first + QStringLiteral("\nGO\n") + failing + QStringLiteral("\nGO\n") +
                           last + QStringLiteral("\n");
    WindowStateOf(*window).m_strBatchSeparator = QStringLiteral("GO");
    WindowStateOf(*window).m_bStopOnFailedBatch = 0;
    view->SetTextFromProgram(script, false);
    ASSERT_TRUE(HasCutLines(view->GetRichEditCtrl())) << "the long lines are not shown cut";
    view->GetRichEditCtrl().SetSel(0, 0);
    frame->activateWindow();
    view->setFocus();
    SettleEvents();

    testsupport::PressKey(view, Qt::Key_F5, Qt::NoModifier);
    ASSERT_TRUE(WaitForRunEnd(window));
    EXPECT_EQ(Sqlite3(QStringLiteral("SELECT name FROM t WHERE id = 40")), value);
    EXPECT_EQ(Sqlite3(QStringLiteral("SELECT name FROM t WHERE id = 41")), value.left(1500));
    ASSERT_EQ(WindowStateOf(*window).m_errorBatches.size(), 1u)
        << testsupport::WindowMessages(window).left(2000).toStdString();

    // F4 in the editor: the failed batch's line, selected whole.
    view->setFocus();
    testsupport::PressKey(view, Qt::Key_F4, Qt::NoModifier);
    SettleEvents();
    EXPECT_EQ(view->GetRichEditCtrl().GetSelText(), failing);
    window->GetActiveDocument()->SetModifiedFlag(FALSE);
}
} // namespace

namespace
{
// A batch is found in the editor by where it begins in the text the run
// was cut from, never by searching the editor for its text: here the failed
// batch's line holds no-break spaces (pasted from a web page, say), which
// the run reads as spaces, so a search for the batch's text would find
// nothing and leave the error at the wrong place. F4 selects the failed
// batch's line whole, in a one-line script (after blank lines) and as the
// second batch of a script.
TEST_F(CutLineRunTest, TheFailedBatchIsSelectedByItsPlaceNotByItsText)
{
    frame->m_bDisplayDisconnectPrompt = 0;
    CChildFrame* window = OpenWindow(QStringLiteral("DSN=OvExecute"));
    SettleEvents();
    ASSERT_NE(window, nullptr);
    CQryView* view = WindowStateOf(*window).m_pQryView;
    ASSERT_NE(view, nullptr);

    QString value;
    while (value.size() < 3000)
        value += QStringLiteral("x7") + QChar(QChar::Nbsp) + QStringLiteral("y ");
    const QString failing =
        QStringLiteral("INSERT INTO nosuch VALUES ('") + value + QStringLiteral("')");
    // The failed batch's line as F4 selects it: the whole line.
    const struct
    {
        const char* name;
        QString script;
        QString line;
    } cases[] = {
        {"one-line script after blank lines", QStringLiteral("\n\n   ") + failing,
         QStringLiteral("   ") + failing},
        {"second batch",
         QStringLiteral("SELECT 1\nGO\n") + failing + QStringLiteral("\nGO\nSELECT 2\n"), failing},
        {"second batch after a separator line with spaces",
         QStringLiteral("SELECT 1\n   go   \n\n") + failing + QStringLiteral("\n"), failing},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        WindowStateOf(*window).m_strBatchSeparator = QStringLiteral("GO");
        WindowStateOf(*window).m_bStopOnFailedBatch = 0;
        view->SetTextFromProgram(c.script, false);
        ASSERT_TRUE(HasCutLines(view->GetRichEditCtrl())) << "the long line is not shown cut";
        view->GetRichEditCtrl().SetSel(0, 0);
        frame->activateWindow();
        view->setFocus();
        SettleEvents();

        testsupport::PressKey(view, Qt::Key_F5, Qt::NoModifier);
        ASSERT_TRUE(WaitForRunEnd(window));
        ASSERT_EQ(WindowStateOf(*window).m_errorBatches.size(), 1u)
            << testsupport::WindowMessages(window).left(2000).toStdString();

        view->setFocus();
        testsupport::PressKey(view, Qt::Key_F4, Qt::NoModifier);
        SettleEvents();
        // Compared as a flag: a mismatch of 3,000 characters would flood the log.
        const QString selected = view->GetRichEditCtrl().GetSelText();
        EXPECT_TRUE(selected == c.line)
            << "selected " << selected.size() << " characters: " << selected.left(40).toStdString()
            << "...";
        window->GetActiveDocument()->SetModifiedFlag(FALSE);
    }
}
} // namespace
