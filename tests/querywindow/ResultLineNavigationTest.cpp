// Double-clicking a line of the messages text, as the user does: an error
// batch's line leads to the failed batch in the editor, a Find in Files
// result line opens its file at its line in the window; any other line
// selects the word under the pointer.
#include "dialogs/FindInFilesDlg.h"
#include "editor/OVFindReplaceDialog.h"
#include "editor/OrvaneDoc.h"
#include "platform/registry/Profile.h"
#include "platform/ui/OVStatusBar.h"
#include "platform/ui/RichEditCuts.h"
#include "results/ResultView.h"
#include "tests/support/KeyPress.h"
#include "tests/support/QueryWindowHost.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QTemporaryDir>

#include <vector>

namespace
{
using testsupport::SettleEvents;

// The name part of a query window's title: between the caption's " - "
// and " - (", without the "*" of a changed text.
QString QueryNameOf(const QString& title)
{
    QString name = title.section(QStringLiteral(" - "), 1, 1);
    if (name.endsWith(QLatin1Char('*')))
        name.chop(1);
    return name;
}

class ResultLineNavigationTest : public testsupport::QueryWindowHost
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(QueryWindowHost::SetUp());
        window = OpenDisconnectedWindow();
        ASSERT_NE(window, nullptr);
        view = WindowStateOf(*window).m_pResultView;
        editor = WindowStateOf(*window).m_pQryView;
        ASSERT_NE(view, nullptr);
        ASSERT_NE(editor, nullptr);
        frame->m_bDisplayInfoMessages = 0;
    }

    // What the window system sends for a double click on the character at
    // nPos of the output text.
    void DoubleClickAt(long nPos)
    {
        CRichEditCtrl edit = view->GetRichEditCtrl();
        const QPointF point = QPointF(edit.PosFromChar(nPos)) + QPointF(2, 3);
        const QPointF global = view->viewport()->mapToGlobal(point);
        const QEvent::Type types[] = {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                      QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease};
        for (QEvent::Type type : types)
        {
            const bool bUp = type == QEvent::MouseButtonRelease;
            QMouseEvent event(type, point, global, Qt::LeftButton,
                              bUp ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(view->viewport(), &event);
        }
        SettleEvents();
    }

    // A double click on the character at nPos of the output text, scrolled
    // to the top of the pane first as the user scrolls to a line.
    void DoubleClickInView(long nPos)
    {
        CRichEditCtrl edit = view->GetRichEditCtrl();
        edit.SetSel(edit.GetTextLength(), edit.GetTextLength());
        SettleEvents();
        edit.SetSel(nPos, nPos);
        SettleEvents();
        DoubleClickAt(nPos);
    }

    long OutputPosOf(const QString& marker) const
    {
        return static_cast<long>(view->GetRichEditCtrl().GetWindowText().indexOf(marker));
    }

    QString OutputSelection() const { return view->GetRichEditCtrl().GetSelText(); }
    QString EditorSelection() const { return editor->textCursor().selectedText(); }

    CChildFrame* window = nullptr;
    CResultView* view = nullptr;
    CQryView* editor = nullptr;
};

TEST_F(ResultLineNavigationTest, DoubleClickOnAnErrorLineSelectsItAndTheFailedBatch)
{
    editor->setPlainText(QStringLiteral(
        "SELECT 1\nSELECT x FROM nowhere\nSELECT y FROM nothere\nSELECT z\nFROM gone"));
    const struct
    {
        int nEditorPos;
        const char* error;
    } batches[] = {{9, "no such table: nowhere"},
                   {31, "no such table: nothere"},
                   {53, "no such column: z\nsecond line of it"}};
    for (const auto& batch : batches)
    {
        {
            CWindowLock lock(*window);
            COutputText& messages = WindowStateOf(*window).m_strMessages;
            if (!messages.isEmpty())
                messages += QStringLiteral("\n\n");
            messages += QStringLiteral("[1 row(s) affected]");
        }
        WindowStateOf(*window).m_batchParams.m_nEditorPos = batch.nEditorPos;
        window->AppendBatchError(QString::fromUtf8(batch.error));
    }
    window->ShowMessagesPane();
    SettleEvents();

    struct Case
    {
        const char* name;
        const char* marker; // where the user double-clicks
        int nOccurrence;    // which occurrence of the marker
        const char* output; // selected in the output
        const char* batch;  // selected in the editor; empty: the editor is left alone
    };
    const Case cases[] = {
        {"the only line of a batch", "nowhere", 0, "no such table: nowhere",
         "SELECT x FROM nowhere"},
        {"another batch", "nothere", 0, "no such table: nothere", "SELECT y FROM nothere"},
        {"the second line of a batch", "second", 0, "second line of it", "SELECT z"},
        {"a line before every batch", "affected", 0, "affected", ""},
        {"a line after a batch's closing tag", "affected", 1, "affected", ""},
    };
    for (const Case& c : cases)
    {
        QTextCursor none = editor->textCursor();
        none.setPosition(0);
        editor->setTextCursor(none);
        const QString text = view->GetRichEditCtrl().GetWindowText();
        qsizetype nAt = -1;
        for (int k = 0; k <= c.nOccurrence; ++k)
            nAt = text.indexOf(QString::fromUtf8(c.marker), nAt + 1);
        ASSERT_GE(nAt, 0) << c.name;
        DoubleClickAt(static_cast<long>(nAt) + 1);
        EXPECT_EQ(OutputSelection().toStdString(), c.output) << c.name;
        EXPECT_EQ(EditorSelection().toStdString(), c.batch) << c.name;
    }
}

// A line over 1,000 characters is shown cut into display lines; an error
// past such cuts, and an error that is itself such a line, lead to their
// batch from any of their characters.
TEST_F(ResultLineNavigationTest, ErrorLinesPastACutLeadToTheirBatch)
{
    editor->setPlainText(QStringLiteral("SELECT 1\nSELECT x FROM nowhere\nSELECT y FROM nothere"));
    QString words;
    for (int i = 0; words.size() < 2500; ++i)
        words += QStringLiteral("w%1 ").arg(i, 4, 10, QLatin1Char('0'));
    const QString longError =
        QStringLiteral("no such table: nowhere ") + words + QStringLiteral("end");
    const struct
    {
        int nEditorPos;
        QString error;
    } batches[] = {{9, longError}, {31, QStringLiteral("no such table: nothere")}};
    for (const auto& batch : batches)
    {
        {
            CWindowLock lock(*window);
            COutputText& messages = WindowStateOf(*window).m_strMessages;
            if (!messages.isEmpty())
                messages += QStringLiteral("\n\n");
            // A long line of the run's own before each error.
            messages += QString(1500, QLatin1Char('i'));
        }
        WindowStateOf(*window).m_batchParams.m_nEditorPos = batch.nEditorPos;
        window->AppendBatchError(batch.error);
    }
    window->ShowMessagesPane();
    SettleEvents();
    CRichEditCtrl edit = view->GetRichEditCtrl();
    edit.FinishAppend();
    ASSERT_GT(edit.GetTextLength(), edit.GetWindowText().size()) << "long lines are shown cut";

    const struct
    {
        const char* name;
        QString marker; // its second character is double-clicked
        QString output;
        const char* batch;
    } cases[] = {
        {"the long error's last word", QStringLiteral("end</eb"), longError,
         "SELECT x FROM nowhere"},
        {"a word past the long error's second cut", QStringLiteral("w0350 "), longError,
         "SELECT x FROM nowhere"},
        {"the error after both", QStringLiteral("nothere"),
         QStringLiteral("no such table: nothere"), "SELECT y FROM nothere"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        QTextCursor none = editor->textCursor();
        none.setPosition(0);
        editor->setTextCursor(none);
        const qsizetype nAt = edit.GetWindowText().indexOf(c.marker);
        ASSERT_GE(nAt, 0);
        const long nPos = PositionFromTextIndex(edit, static_cast<long>(nAt) + 1);
        edit.SetSel(nPos, nPos);
        edit.ScrollCaret();
        DoubleClickAt(nPos);
        EXPECT_EQ(OutputSelection(), c.output);
        EXPECT_EQ(EditorSelection().toStdString(), c.batch);
    }
}

// The error of a failed grid is selected in the messages when its run
// ends, also past lines over 1,000 characters and when it is one itself.
TEST_F(ResultLineNavigationTest, TheRunsErrorIsSelectedPastALongLine)
{
    QString words;
    for (int i = 0; words.size() < 1800; ++i)
        words += QStringLiteral("w%1 ").arg(i, 4, 10, QLatin1Char('0'));
    const QString error = QStringLiteral("Grid failed: ") + words + QStringLiteral("end");
    {
        CWindowLock lock(*window);
        WindowStateOf(*window).m_strMessages =
            QString(2500, QLatin1Char('i')) + QStringLiteral("\n\n");
    }
    window->AppendBatchError(error + QStringLiteral("\r\n\r\nSave your work."));
    window->ShowMessagesPane();
    SettleEvents();
    CRichEditCtrl edit = view->GetRichEditCtrl();
    edit.FinishAppend();
    ASSERT_GT(edit.GetTextLength(), edit.GetWindowText().size()) << "long lines are shown cut";
    WindowStateOf(*window).m_batchParams.m_strError =
        error + QStringLiteral("\r\n\r\nSave your work.");
    EXPECT_TRUE(window->SelectBatchErrorInMessages());
    EXPECT_EQ(OutputSelection(), error + QStringLiteral("\n\nSave your work."));
}

class FindResultNavigationTest : public ResultLineNavigationTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ResultLineNavigationTest::SetUp());
        ASSERT_TRUE(dir.isValid());
        root = dir.path();
        Write(root + "/my dir/a b.sql", "SELECT 1;\n-- orders first\nSELECT 2 FROM x, orders;\n");
        Write(root + "/gone.sql", "orders\n");
        Write(root + "/c.sql", "ordersarchive\nINSERT INTO orders VALUES (1);\n");
    }

    static void Write(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // A search for "orders" as a whole word, its text typed into Find what
    // when bType says so.
    void Search(bool bNamesOnly, bool bType = false)
    {
        testsupport::ModalAnswererScope answers(
            [&](const ui::ModalRequest& request)
            {
                if (auto* dialog = dynamic_cast<CFindInFilesDlg*>(request.dialog))
                {
                    QLineEdit* findWhat = dialog->FindWhatCombo()->lineEdit();
                    if (bType)
                    {
                        // The dialog as the user has it: shown, its box focused.
                        dialog->show();
                        dialog->activateWindow();
                        findWhat->setFocus();
                        SettleEvents();
                        findWhat->selectAll();
                        testsupport::TypeKeys(findWhat, QStringLiteral("orders"));
                    }
                    else
                    {
                        dialog->FindWhatCombo()->setEditText(QStringLiteral("orders"));
                    }
                    m_strTyped = dialog->FindWhatCombo()->currentText();
                    dialog->FilesOfTypeCombo()->setEditText(QStringLiteral("*.sql"));
                    dialog->LookInCombo()->setEditText(root);
                    dialog->SubfoldersCheck()->setChecked(true);
                    dialog->MatchCaseCheck()->setChecked(false);
                    dialog->WholeWordCheck()->setChecked(true);
                    dialog->FileNamesOnlyCheck()->setChecked(bNamesOnly);
                }
                return IDOK;
            });
        window->OnFindInFiles();
        while (WindowStateOf(*window).m_bFindInFilesMode)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        SettleEvents();
    }

    QString OpenedPath() const { return editor->GetDocument()->GetPathName(); }

    // The editor's selection: its text (cuts left out) and where it starts
    // in the whole text.
    QString EditorSelectedText() const { return editor->GetRichEditCtrl().GetSelText(); }
    long EditorSelectionIndex() const
    {
        CRichEditCtrl edit = editor->GetRichEditCtrl();
        long nStart = 0;
        long nEnd = 0;
        edit.GetSel(nStart, nEnd);
        return TextIndexFromPosition(edit, nStart);
    }

    QTemporaryDir dir;
    QString root;
    QString m_strTyped; // what Find what held when the search began
};

TEST_F(FindResultNavigationTest, DoubleClickOnAResultLineOpensTheFileAtThatLine)
{
    Search(false);
    ASSERT_TRUE(QFile::remove(root + "/gone.sql"));
    struct Case
    {
        const char* name;
        QString line;       // the result line's start, where the user double-clicks
        QString opened;     // the document's file afterwards
        const char* editor; // the editor's selection
        int nEditorLine;    // the editor's caret line (from 1)
        QString output;     // selected in the output
    };
    const Case cases[] = {
        {"a path with blanks", root + "/my dir/a b.sql (3): ", root + "/my dir/a b.sql", "orders",
         3, root + "/my dir/a b.sql (3): SELECT 2 FROM x, orders;"},
        {"the first match from the line on, as a whole word", root + "/c.sql (2): ",
         root + "/c.sql", "orders", 2, root + "/c.sql (2): INSERT INTO orders VALUES (1);"},
        // Only the word under the pointer (the path's first folder) is selected.
        {"a file deleted since the search leads nowhere", root + "/gone.sql (1): ", root + "/c.sql",
         "orders", 2, root.section(QLatin1Char('/'), 1, 1)},
    };
    for (const Case& c : cases)
    {
        const long nAt = OutputPosOf(c.line);
        ASSERT_GE(nAt, 0) << c.name;
        DoubleClickAt(nAt + 1);
        EXPECT_EQ(OpenedPath(), c.opened) << c.name;
        EXPECT_EQ(EditorSelection(), QString::fromUtf8(c.editor)) << c.name;
        EXPECT_EQ(editor->textCursor().blockNumber() + 1, c.nEditorLine) << c.name;
        EXPECT_EQ(OutputSelection(), c.output) << c.name;
    }
    // The picked line is the start of stepping through the tags.
    EXPECT_EQ(WindowStateOf(*window).m_fileTagStart->first, root + "/c.sql (2): ");
    EXPECT_EQ(view->m_strCurrentLine, root + "/c.sql (2): INSERT INTO orders VALUES (1);");
}

// A result line opened over text the user typed asks to save it first;
// Cancel leaves the window's title as it was, however often, so the next
// question names the same window and Yes proposes its own name.
TEST_F(FindResultNavigationTest, CancelOfTheSaveQuestionOfAResultLineLeavesTheTitleAsItWas)
{
    editor->setFocus();
    testsupport::TypeKeys(editor, QStringLiteral("def"));
    COrvaneDoc* document = editor->GetDocument();
    ASSERT_TRUE(document->IsModified());
    Search(false);
    const QString title = document->GetTitle();
    const QString name = QueryNameOf(title);
    ASSERT_TRUE(name.startsWith(QStringLiteral("Untitled_"))) << title.toStdString();
    const long nAt = OutputPosOf(root + "/c.sql (2): ");
    ASSERT_GE(nAt, 0);
    QStringList questions;
    QString proposed;
    for (int nRound = 0; nRound < 3; ++nRound)
    {
        SCOPED_TRACE(nRound);
        // The last round answers Yes, then cancels the Save As dialog.
        const bool bYes = nRound == 2;
        testsupport::ModalAnswererScope answers(
            [&](const ui::ModalRequest& request)
            {
                if (request.kind == QLatin1String("MessageBox"))
                {
                    questions << request.text;
                    return bYes ? IDYES : IDCANCEL;
                }
                if (auto* dialog = qobject_cast<QFileDialog*>(request.dialog))
                    proposed = QFileInfo(dialog->selectedFiles().value(0)).fileName();
                return IDCANCEL;
            });
        DoubleClickAt(nAt + 1);
        EXPECT_EQ(document->GetTitle().toStdString(), title.toStdString());
        EXPECT_EQ(editor->toPlainText(), QStringLiteral("def"));
    }
    ASSERT_EQ(questions.size(), 3);
    for (const QString& question : questions)
        EXPECT_EQ(question.toStdString(),
                  QStringLiteral("Save changes to:\n'%1'?").arg(name).toStdString());
    EXPECT_EQ(proposed, name + QStringLiteral(".sql"));
}

// F4 and Shift+F4 in the focused pane after a search step through its
// result lines, opening each file at its line as a double click does, and
// the round ends where it began.
TEST_F(FindResultNavigationTest, F4AndShiftF4OpenEachResultFileAtItsLineInTurn)
{
    Search(false);
    struct Tag
    {
        QString tag;
        int nLine;
    };
    std::vector<Tag> tags;
    for (const auto& [tag, nLine] : WindowStateOf(*window).m_fileTags)
        tags.push_back({tag, nLine});
    ASSERT_EQ(tags.size(), 4u) << "three files, one with two lines";
    view->setFocus();
    SettleEvents();
    const auto press = [&](Qt::KeyboardModifiers modifiers)
    {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_TRUE(focused == view || focused == view->viewport() || focused == editor);
        testsupport::PressKey(focused, Qt::Key_F4, modifiers);
        SettleEvents();
    };
    // Next through all four and round to the first, then back.
    const std::size_t steps[] = {0, 1, 2, 3, 0, 3, 2};
    for (std::size_t i = 0; i < std::size(steps); ++i)
    {
        const Tag& expected = tags[steps[i]];
        SCOPED_TRACE(expected.tag.toStdString());
        COVStatusBar::SetPaneText(frame->m_wndStatusBar, 0, QString());
        ASSERT_NO_FATAL_FAILURE(press(i < 5 ? Qt::NoModifier : Qt::ShiftModifier));
        EXPECT_EQ(OpenedPath() + QStringLiteral(" (%1): ").arg(expected.nLine), expected.tag);
        EXPECT_EQ(EditorSelection(), QStringLiteral("orders"));
        EXPECT_EQ(editor->textCursor().blockNumber() + 1, expected.nLine);
        EXPECT_TRUE(OutputSelection().startsWith(expected.tag)) << OutputSelection().toStdString();
        EXPECT_EQ(WindowStateOf(*window).m_fileTags.size(), tags.size()) << "a tag was added";
        EXPECT_EQ(frame->m_wndStatusBar.GetPaneText(0),
                  i == 4 ? QStringLiteral("Reached starting point of the tag search") : QString());
    }
}

// A result line longer than a display line holds cuts: opening it selects
// the whole line, also one that follows another such line.
TEST_F(FindResultNavigationTest, OpeningAResultLineThatHoldsCutsSelectsTheWholeLine)
{
    QString words;
    for (int i = 0; words.size() < 2500; ++i)
        words += QStringLiteral("w%1 ").arg(i, 4, 10, QLatin1Char('0'));
    const QString lines[] = {QStringLiteral("-- ") + words + QStringLiteral("orders first"),
                             QStringLiteral("-- ") + words + QStringLiteral("orders again")};
    Write(root + "/long.sql", (lines[0] + "\n" + lines[1] + "\n").toUtf8());
    Search(false);
    CRichEditCtrl edit = view->GetRichEditCtrl();
    edit.FinishAppend();
    ASSERT_GT(edit.GetTextLength(), edit.GetWindowText().size()) << "long lines are shown cut";
    for (int nLine : {1, 2})
    {
        SCOPED_TRACE(nLine);
        const QString tag = root + QStringLiteral("/long.sql (%1): ").arg(nLine);
        const long nAt = OutputPosOf(tag);
        ASSERT_GE(nAt, 0);
        DoubleClickAt(PositionFromTextIndex(edit, nAt + 1));
        EXPECT_EQ(OpenedPath(), root + "/long.sql");
        EXPECT_EQ(OutputSelection(), tag + lines[nLine - 1]);
        EXPECT_EQ(view->m_strCurrentLine, tag + lines[nLine - 1]);
    }
}

TEST_F(FindResultNavigationTest, AfterANamesOnlyRunTheWholeLineIsThePathShownFromItsFirstMatch)
{
    Search(true);
    const long nAt = OutputPosOf(root + "/c.sql");
    ASSERT_GE(nAt, 0);
    DoubleClickAt(nAt + 1);
    EXPECT_EQ(OpenedPath(), root + "/c.sql");
    EXPECT_EQ(EditorSelection(), "orders");
    EXPECT_EQ(editor->textCursor().blockNumber(), 1);
    EXPECT_EQ(OutputSelection(), root + "/c.sql");
}
// Find what holds what the user typed: an earlier search that the typing
// begins, in capitals, does not take its place.
TEST_F(FindResultNavigationTest, FindWhatSearchesForWhatIsTypedIntoItOverItsHistory)
{
    WriteProfileString(QStringLiteral("Find In Files\\Find What"), QStringLiteral("Find_0"),
                       QStringLiteral("ORDERSXX"));
    Search(false, true);
    EXPECT_EQ(m_strTyped, QStringLiteral("orders"));
    EXPECT_EQ(WindowStateOf(*window).m_strFindWhat, QStringLiteral("orders"));
    EXPECT_EQ(WindowStateOf(*window).m_fileTags.size(), 4u) << "three files, one with two lines";
}

// Opening a result line selects its match whole wherever the editor cuts
// the long line it is on (before, over or after a cut), and one the run
// found between its own word delimiters; the search becomes the editor's
// find state, so F3 goes on to the next occurrence. A match gone from the
// file since the search selects nothing and leaves nothing to search.
TEST_F(FindResultNavigationTest, OpeningAResultLineSelectsItsMatchWholeOverTheCutsOfALongLine)
{
    // A line of 2,500 characters with " orders " at nAt; the editor shows
    // a line in pieces of 1,000 characters.
    const auto lineWithMatchAt = [](int nAt)
    {
        QString line(2500, QLatin1Char('x'));
        line.replace(nAt - 1, 8, QStringLiteral(" orders "));
        return line;
    };
    const QString lines[] = {QStringLiteral("-- first"), lineWithMatchAt(994), lineWithMatchAt(997),
                             lineWithMatchAt(1000), QStringLiteral("select * from orders_2024;")};
    QString text;
    for (const QString& line : lines)
        text += line + QLatin1Char('\n');
    Write(root + "/long.sql", text.toUtf8());
    Write(root + "/changed.sql", "select 1 from orders;\n");
    Search(false);
    Write(root + "/changed.sql", "select 1 from sales;\n");

    const auto lineStart = [&](int nLine)
    {
        long nIndex = 0;
        for (int i = 0; i + 1 < nLine; ++i)
            nIndex += lines[i].size() + 1;
        return nIndex;
    };
    const struct
    {
        const char* name;
        int nLine;
        long nIndex; // where the selected match starts in the text; -1 none
    } cases[] = {
        {"a match that ends at a cut", 2, lineStart(2) + 994},
        {"a match over a cut", 3, lineStart(3) + 997},
        {"a match that starts at a cut", 4, lineStart(4) + 1000},
        {"a match the run takes as a whole word", 5, lineStart(5) + 14},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const QString tag = root + QStringLiteral("/long.sql (%1): ").arg(c.nLine);
        CRichEditCtrl output = view->GetRichEditCtrl();
        const long nAt = OutputPosOf(tag);
        ASSERT_GE(nAt, 0);
        DoubleClickInView(PositionFromTextIndex(output, nAt + 1));
        EXPECT_EQ(OpenedPath(), root + "/long.sql");
        EXPECT_EQ(EditorSelectedText(), QStringLiteral("orders"));
        EXPECT_EQ(EditorSelectionIndex(), c.nIndex);
        EXPECT_EQ(editor->GetRichEditCtrl().LineFromChar(-1), c.nLine - 1);
        EXPECT_EQ(window->GetActiveView(), static_cast<CView*>(editor));
    }
    // The search is the editor's own now: F3 finds the next occurrence.
    const RichEditFindState& state = GetRichEditFindState();
    EXPECT_EQ(state.strFind, QStringLiteral("orders"));
    EXPECT_TRUE(state.bWord);
    EXPECT_FALSE(state.bCase);
    EXPECT_EQ(GetProfileInt(QStringLiteral("General\\Find"), "Match Whole Word Only", 0), 1);
    EXPECT_EQ(GetProfileInt(QStringLiteral("General\\Find"), "Match Case", 1), 0);
    {
        const QString tag = root + QStringLiteral("/long.sql (3): ");
        DoubleClickInView(PositionFromTextIndex(view->GetRichEditCtrl(), OutputPosOf(tag) + 1));
        ASSERT_EQ(EditorSelectionIndex(), lineStart(3) + 997);
        testsupport::PressKey(editor, Qt::Key_F3, Qt::NoModifier);
        SettleEvents();
        EXPECT_EQ(EditorSelectedText(), QStringLiteral("orders"));
        EXPECT_EQ(EditorSelectionIndex(), lineStart(4) + 1000);
    }

    // The file no longer holds the text.
    const long nAt = OutputPosOf(root + "/changed.sql (1): ");
    ASSERT_GE(nAt, 0);
    DoubleClickInView(PositionFromTextIndex(view->GetRichEditCtrl(), nAt + 1));
    EXPECT_EQ(OpenedPath(), root + "/changed.sql");
    EXPECT_EQ(EditorSelectedText(), QString());
    EXPECT_EQ(WindowStateOf(*window).m_strFindWhat, QString());
}

// An open find dialog moves off a match that a result line opens, and
// closes after a run that output file names only.
TEST_F(FindResultNavigationTest, AnOpenFindDialogStaysForALineMatchAndClosesForANamesOnlyRun)
{
    for (const bool bNamesOnly : {false, true})
    {
        SCOPED_TRACE(bNamesOnly ? "names only" : "lines");
        Search(bNamesOnly);
        editor->setFocus();
        testsupport::PressKey(editor, Qt::Key_F, Qt::ControlModifier);
        SettleEvents();
        QPointer<COVFindReplaceDialog> dialog = GetRichEditFindState().pFindReplaceDlg;
        ASSERT_FALSE(dialog.isNull());
        const long nAt = OutputPosOf(bNamesOnly ? root + "/c.sql" : root + "/c.sql (2): ");
        ASSERT_GE(nAt, 0);
        DoubleClickAt(nAt + 1);
        EXPECT_EQ(EditorSelectedText(), QStringLiteral("orders"));
        EXPECT_EQ(dialog && dialog->isVisible(), !bNamesOnly);
        if (dialog)
            dialog->close();
        SettleEvents();
    }
}
} // namespace
