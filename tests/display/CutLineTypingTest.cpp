// A long line of a script, shown cut into display lines, selected whole by
// Go To Line and typed over with the keyboard: what was typed stays a line
// of its own on the screen, in the file Ctrl+S writes and in what F5 runs
// (read back with sqlite3).
#include "tests/display/DisplayTest.h"

#include "dialogs/GoToLineDlg.h"
#include "platform/ui/RichEditCuts.h"
#include "tests/support/ExecuteTestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>

namespace displaytest
{
namespace
{
using CutLineTypingTest = DisplayTest;

// Asks the database through the sqlite3 command line program, a process of its own, so the answer
// holds what the run committed and not what the application believes. A program that cannot start,
// takes over 30 seconds or exits with an error gives the marker text instead of an empty string,
// so a failure is not taken for a query without rows.
QString Sqlite3(const QString& database, const QString& sql)
{
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"), {database, sql});
    if (!sqlite.waitForFinished(30000) || sqlite.exitCode() != 0)
        return QStringLiteral("<sqlite3 failed>");
    // Only the line break after the last row is trimmed; those between rows stay, so three rows
    // read "1\n2\n3".
    return QString::fromUtf8(sqlite.readAllStandardOutput()).trimmed();
}

TEST_F(CutLineTypingTest, AStatementTypedOverALongLineSelectedByGoToLineStaysALineOfItsOwn)
{
    // The table starts with the one row 1, so a count other than "1" shows later that the run has
    // inserted something.
    testsupport::ExecuteOdbcFixture source(QStringLiteral("OvDisplayCut"),
                                           {QStringLiteral("create table alpha(n integer)"),
                                            QStringLiteral("insert into alpha values (1)")});
    ASSERT_TRUE(source.IsReady()) << source.ErrorText().toStdString();
    CChildFrame* window = OpenWindowConnectingTo(QStringLiteral("DSN=OvDisplayCut"));
    ASSERT_NE(window, nullptr);
    window->MDIActivate();
    ASSERT_TRUE(WaitUntil([&] { return ActiveQueryWindow() == window; }));
    CQryView* editor = Editor(window);
    // The separator is set for this window, so that the GO line parts the text into two batches.
    WindowStateOf(*window).m_strBatchSeparator = QStringLiteral("GO");

    // The second line, 5,000 characters, is shown in five display lines.
    const QString longLine = QStringLiteral("insert into alpha select length('") +
                             QString(4965, QLatin1Char('q')) + QStringLiteral("')");
    // 33 characters before the q's, 4,965 q's and 2 after them make 5,000.
    ASSERT_EQ(longLine.size(), 5000);
    const QString text = QStringLiteral("-- first line\n") + longLine +
                         QStringLiteral("\nGO\ninsert into alpha select 3\n");
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("cut.sql"));
    editor->SetTextFromProgram(text, false);
    // Without cuts the rest would pass without touching the case under test, so this is a
    // precondition.
    ASSERT_TRUE(HasCutLines(editor->GetRichEditCtrl())) << "the long line is not shown cut";
    window->GetActiveDocument()->SetPathName(path, FALSE);
    window->GetActiveDocument()->SetModifiedFlag(FALSE);
    ClickAt(editor);
    ASSERT_TRUE(WaitUntil([&] { return ActiveIn(window, editor); }));

    // Lower-case letters, digits and spaces only: the loop that types it knows no other keys.
    const QString typed = QStringLiteral("insert into alpha select 2");
    QPointer<CGoToLineDlg> dialog;
    UserScript script;
    script
        .Then(
            QStringLiteral("Ctrl+G in the editor"), [] { return true; },
            [&] { x.PressKey(Qt::Key_G, Qt::ControlModifier); })
        .Then(
            QStringLiteral("the Go To Line dialog, active"),
            [&]
            {
                // Looked up anew at each poll until it is there. The QPointer turns null if the
                // dialog is deleted, which the later step accepts as gone.
                dialog = frame->findChild<CGoToLineDlg*>();
                return dialog && dialog->isVisible() && XActive(dialog) &&
                       dialog->LineEdit()->hasFocus();
            },
            [&]
            {
                // Ctrl+A first, so that the 2 replaces whatever number the field holds instead of
                // joining it.
                x.PressKey(Qt::Key_A, Qt::ControlModifier);
                x.PressKey(Qt::Key_2);
                x.PressKey(Qt::Key_Return);
            })
        .Then(
            QStringLiteral("the long line selected"),
            [&] { return editor->GetRichEditCtrl().GetSelText() == longLine; },
            [&] { x.PressKey(Qt::Key_Escape); })
        .Then(
            QStringLiteral("the editor active again, the dialog gone"),
            [&] { return (!dialog || !dialog->isVisible()) && ActiveIn(window, editor); },
            [&]
            {
                // The first key replaces the whole selection. Keys are counted from the start of
                // their range: 'i' is Key_A + 8, '2' is Key_0 + 2.
                for (const QChar ch : typed)
                    x.PressKey(ch == QLatin1Char(' ') ? int(Qt::Key_Space)
                               : ch.isDigit()         ? Qt::Key_0 + (ch.unicode() - u'0')
                                                      : Qt::Key_A + (ch.unicode() - u'a'));
            })
        .Then(
            QStringLiteral("the statement typed"),
            [&] { return editor->GetRichEditCtrl().GetWindowText().contains(typed); },
            [&] { x.PressKey(Qt::Key_S, Qt::ControlModifier); })
        .Then(
            QStringLiteral("the script saved"),
            [&] { return !window->GetActiveDocument()->IsModified(); },
            [&] { x.PressKey(Qt::Key_F5); })
        .Then(QStringLiteral("the run ended"),
              [&]
              {
                  // Just after F5 the running flag may not be set yet, so the changed row count is
                  // needed too. The flag is tested first, which spares starting sqlite3 while the
                  // batch runs.
                  return !WindowStateOf(*window).m_bRunning &&
                         Sqlite3(source.DatabasePath(),
                                 QStringLiteral("select count(*) from alpha")) != "1";
              });
    ASSERT_TRUE(script.Run()) << script.Failed().toStdString() << "; X active \""
                              << XActiveName().toStdString() << "\"";
    const QString after = QStringLiteral("-- first line\n") + typed +
                          QStringLiteral("\nGO\ninsert into alpha select 3\n");
    EXPECT_EQ(editor->GetRichEditCtrl().GetWindowText(), after);
    // The comment, the typed statement, GO, the last insert and the empty line after the final
    // line break make five.
    EXPECT_EQ(editor->GetRichEditCtrl().GetLineCount(), 5);
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), after.toUtf8());
    ASSERT_TRUE(WaitUntil([&] { return !WindowStateOf(*window).m_bRunning; }));
    // 1 comes from the fixture, 2 from the typed statement and 3 from the batch after GO. Had the
    // long line run instead, its length, 4965, would stand here in place of the 2.
    EXPECT_EQ(Sqlite3(source.DatabasePath(), QStringLiteral("select n from alpha order by n")),
              QStringLiteral("1\n2\n3"));
    window->GetActiveDocument()->SetModifiedFlag(FALSE);
}

} // namespace
} // namespace displaytest
