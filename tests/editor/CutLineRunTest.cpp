// A script whose statements are lines of thousands of characters, shown
// cut in the editor, run by F5 as the user runs it: the statements reach
// the database as written (sqlite3's own client reads back what they
// stored), and the batch that failed is found and selected whole in the
// editor by Next Error (F4). Against the SQLite data source of the
// execution tests' fixture.
#include "dialogs/GoToLineDlg.h"
#include "editor/QryView.h"
#include "platform/ui/Document.h"
#include "platform/ui/Modal.h"
#include "platform/ui/RichEditCuts.h"
#include "tests/editor/LargeCutScript.h"
#include "tests/execution/ExecuteWindowFixture.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/KeyPress.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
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

// The long line of a script selected by Go To Line and typed over: F5 runs
// what was typed as a statement of its own line, not as part of the
// comment on the line before it.
TEST_F(CutLineRunTest, AStatementTypedOverALongLineSelectedByGoToLineRunsOnItsOwnLine)
{
    frame->m_bDisplayDisconnectPrompt = 0;
    CChildFrame* window = OpenWindow(QStringLiteral("DSN=OvExecute"));
    SettleEvents();
    ASSERT_NE(window, nullptr);
    CQryView* view = WindowStateOf(*window).m_pQryView;
    ASSERT_NE(view, nullptr);
    const QString script = QStringLiteral("-- first line\nINSERT INTO t VALUES (50, '") +
                           QString(5000, QLatin1Char('q')) +
                           QStringLiteral("');\nINSERT INTO t VALUES (53, 'three');\n");
    view->SetTextFromProgram(script, false);
    ASSERT_TRUE(HasCutLines(view->GetRichEditCtrl())) << "the long line is not shown cut";
    frame->activateWindow();
    view->setFocus();
    SettleEvents();

    testsupport::PressKey(view, Qt::Key_G, Qt::ControlModifier);
    SettleEvents();
    auto* dialog = frame->findChild<CGoToLineDlg*>();
    ASSERT_NE(dialog, nullptr);
    dialog->LineEdit()->clear();
    QKeyEvent two(QEvent::KeyPress, Qt::Key_2, Qt::NoModifier, QStringLiteral("2"));
    QApplication::sendEvent(dialog->LineEdit(), &two);
    testsupport::PressKey(dialog->LineEdit(), Qt::Key_Return, Qt::NoModifier);
    testsupport::PressKey(dialog->LineEdit(), Qt::Key_Escape, Qt::NoModifier);
    SettleEvents();
    frame->activateWindow();
    view->setFocus();
    SettleEvents();
    for (const QChar ch : QStringLiteral("INSERT INTO t VALUES (52, 'two');"))
    {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(view, &press);
    }
    testsupport::PressKey(view, Qt::Key_F5, Qt::NoModifier);
    ASSERT_TRUE(WaitForRunEnd(window));
    EXPECT_EQ(Sqlite3(QStringLiteral("SELECT id FROM t WHERE id >= 50 ORDER BY id")),
              QStringLiteral("52\n53"))
        << view->GetRichEditCtrl().GetWindowText().left(200).toStdString() << "\n"
        << testsupport::WindowMessages(window).left(2000).toStdString();
    window->GetActiveDocument()->SetModifiedFlag(FALSE);
}

// A script of more than 4 MiB of long lines, loaded as the program loads a
// text (cut), is read from the editor in slices by F5: every statement
// reaches the database as written.
TEST_F(CutLineRunTest, AScriptOfOverFourMebibytesOfCutLinesRunsAsWritten)
{
    const testsupport::LargeCutScript& big = testsupport::TheLargeCutScript();
    ASSERT_GT(big.text.size(), 4 * 1024 * 1024);
    frame->m_bDisplayDisconnectPrompt = 0;
    CChildFrame* window = OpenWindow(QStringLiteral("DSN=OvExecute"));
    SettleEvents();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(Sqlite3(QStringLiteral("DROP TABLE IF EXISTS big")), QString());
    WindowStateOf(*window).m_strBatchSeparator = QStringLiteral("GO");
    WindowStateOf(*window).m_bStopOnFailedBatch = 1;
    ASSERT_TRUE(Run(window, big.text, 120000));
    CQryView* view = WindowStateOf(*window).m_pQryView;
    ASSERT_TRUE(HasCutLines(view->GetRichEditCtrl())) << "the long lines are not shown cut";
    EXPECT_GT(view->document()->characterCount(), 4 * 1024 * 1024);
    EXPECT_TRUE(WindowStateOf(*window).m_errorBatches.empty())
        << testsupport::WindowMessages(window).left(2000).toStdString();
    EXPECT_EQ(Sqlite3(QStringLiteral("SELECT count(*) FROM big")), QStringLiteral("10"));
    for (std::size_t k = 0; k < big.values.size(); ++k)
        EXPECT_TRUE(Sqlite3(QStringLiteral("SELECT v FROM big WHERE id = %1").arg(k)) ==
                    big.values[k])
            << "value " << k;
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
