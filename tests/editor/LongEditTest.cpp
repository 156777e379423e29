// Paste, Cut, Clear All and Copy of long texts, reached from the Edit menu's
// actions and the editor's keys: the text afterwards is the plain result of
// the same change made on a copy, one Undo restores the text and one Redo
// makes the change again; a change of more than 262,144 characters goes on
// from the event loop with its progress in the status bar, and Esc leaves
// the text and the selection as they were.
#include "app/MainFrame.h"
#include "common/CommandIds.h"
#include "common/RichEditHelpers.h"
#include "editor/OrvaneDoc.h"
#include "editor/QryView.h"
#include "platform/ui/CommandIds.h"
#include "platform/ui/Commands.h"
#include "querywindow/ChildFrame.h"
#include "tests/editor/EditorTestFixtures.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/EventWait.h"
#include "tests/support/KeyPress.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include <csignal>
#include <functional>

#include <sys/resource.h>

namespace
{
using testsupport::PressKey;
using testsupport::Settle;

bool WaitFor(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done())
    {
        if (clock.elapsed() > testsupport::SlowBuildBound(120000))
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// About nChars characters of SQL lines, some not Latin-1.
QString Script(qsizetype nChars, const QString& tag = QStringLiteral("a"))
{
    const QString lines[] = {
        QStringLiteral("SELECT col_%1 FROM tab WHERE x = 1;\n").arg(tag),
        QStringLiteral("UPDATE t SET item = 'Grüße 東京 %1';\n").arg(tag),
        QStringLiteral("-- a comment\n"),
    };
    QString text;
    text.reserve(nChars + 100);
    for (std::size_t i = 0; text.size() < nChars; ++i)
        text += lines[i % std::size(lines)];
    return text;
}

class LongEditTest : public testsupport::EditorWindowTest
{
protected:
    LongEditTest() : testsupport::EditorWindowTest(QStringLiteral("longedit")) {}

    void TearDown() override
    {
        QApplication::clipboard()->clear();
        testsupport::EditorWindowTest::TearDown();
    }

    CQryView* OpenEditor(const QString& text, int nAnchor, int nPosition)
    {
        CChildFrame* window = OpenWindow();
        if (!window)
            return nullptr;
        CQryView* view = WindowStateOf(*window).m_pQryView;
        frame->activateWindow();
        view->setFocus();
        view->SetTextFromProgram(text, false);
        Select(view, nAnchor, nPosition);
        Settle();
        return view;
    }

    static void Select(CQryView* view, int nAnchor, int nPosition)
    {
        QTextCursor cursor(view->document());
        cursor.setPosition(nAnchor);
        cursor.setPosition(nPosition, QTextCursor::KeepAnchor);
        view->setTextCursor(cursor);
    }

    // As the Edit menu refreshes its items before it shows.
    void Trigger(UINT nID)
    {
        frame->Commands().UpdateIdleActions();
        QAction* action = frame->Commands().GetAction(nID);
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isEnabled()) << nID;
        action->trigger();
    }
};

// What a command does to a text with a selection [nStart, nEnd).
struct EditCase
{
    const char* name;
    UINT nID; // the menu's command, or 0 for the key
    int nKey; // the key, when nID is 0
    Qt::KeyboardModifiers mods;
    qsizetype nChars;  // the editor's text
    qsizetype nPasted; // the clipboard's text, 0 for none
    double start, end; // the selection, as shares of the text
    bool bInSteps;     // more than 262,144 characters change
};

const EditCase kCases[] = {
    {"Paste over a selection, from the menu", ID_EDIT_PASTE, 0, {}, 900000, 700000, 0.3, 0.6, true},
    {"Paste into the middle, by Ctrl+V", 0, Qt::Key_V, Qt::ControlModifier, 900000, 700000, 0.5,
     0.5, true},
    {"Paste of 200,000 characters at once", ID_EDIT_PASTE, 0, {}, 40000, 200000, 0.5, 0.5, false},
    {"Cut, from the menu", ID_EDIT_CUT, 0, {}, 900000, 0, 0.1, 0.9, true},
    {"Cut, by Ctrl+X", 0, Qt::Key_X, Qt::ControlModifier, 900000, 0, 0.9, 0.05, true},
    {"Cut of 200,000 characters at once", ID_EDIT_CUT, 0, {}, 900000, 0, 0.2, 0.4, false},
    {"Clear All", ID_EDIT_CLEAR_ALL, 0, {}, 900000, 0, 0.5, 0.5, true},
    {"Clear All by Ctrl+Shift+Del", 0, Qt::Key_Delete, Qt::ControlModifier | Qt::ShiftModifier,
     900000, 0, 0.2, 0.2, true},
    {"Clear All of 200,000 characters at once", ID_EDIT_CLEAR_ALL, 0, {}, 200000, 0, 0, 0, false},
};

} // namespace

TEST_F(LongEditTest, TheTextIsThePlainResultAndOneUndoAndRedoTakeItBackAndAgain)
{
    for (const EditCase& c : kCases)
    {
        SCOPED_TRACE(c.name);
        const QString original = Script(c.nChars);
        const QString pasted = c.nPasted ? Script(c.nPasted, QStringLiteral("b")) : QString();
        if (c.nPasted)
            QApplication::clipboard()->setText(pasted);
        const int nAnchor = static_cast<int>(original.size() * c.start);
        const int nPosition = static_cast<int>(original.size() * c.end);
        const int nStart = std::min(nAnchor, nPosition);
        const int nEnd = std::max(nAnchor, nPosition);
        CQryView* view = OpenEditor(original, nAnchor, nPosition);
        ASSERT_NE(view, nullptr);

        QString expected = original;
        int nCaret = nStart;
        if (c.nID == ID_EDIT_CLEAR_ALL || c.nKey == Qt::Key_Delete)
        {
            expected.clear();
            nCaret = 0;
        }
        else
        {
            expected.replace(nStart, nEnd - nStart, pasted);
            nCaret = nStart + static_cast<int>(pasted.size());
        }
        const qsizetype nChanged = original.size() - expected.size() + 2 * pasted.size();
        ASSERT_EQ(c.bInSteps, nChanged > 262144) << "the case does not fit the limit";

        if (c.nID)
            Trigger(c.nID);
        else
            PressKey(view, c.nKey, c.mods);
        EXPECT_EQ(view->isReadOnly(), c.bInSteps);
        if (c.bInSteps)
        {
            EXPECT_TRUE(frame->m_strFindStatusText.endsWith(QStringLiteral("% (Esc stops)")))
                << frame->m_strFindStatusText.toStdString();
        }
        ASSERT_TRUE(WaitFor([&] { return !view->isReadOnly(); }));
        EXPECT_TRUE(view->toPlainText() == expected) << "not the text of the plain change";
        EXPECT_EQ(view->textCursor().position(), nCaret);
        EXPECT_FALSE(view->textCursor().hasSelection());
        EXPECT_TRUE(frame->m_strFindStatusText.isEmpty());
        if (c.nID == ID_EDIT_CUT || c.nKey == Qt::Key_X)
        {
            EXPECT_TRUE(QApplication::clipboard()->text() == original.mid(nStart, nEnd - nStart))
                << "the clipboard does not hold what was cut";
        }

        view->setFocus();
        PressKey(view, Qt::Key_Z, Qt::ControlModifier);
        ASSERT_TRUE(WaitFor([&] { return !view->isReadOnly(); }));
        EXPECT_TRUE(view->toPlainText() == original) << "one Undo does not restore the text";
        EXPECT_FALSE(view->document()->isUndoAvailable());
        EXPECT_FALSE(view->document()->isModified());
        Trigger(ID_EDIT_REDO);
        ASSERT_TRUE(WaitFor([&] { return !view->isReadOnly(); }));
        EXPECT_TRUE(view->toPlainText() == expected) << "one Redo does not make the change again";
        EXPECT_FALSE(view->document()->isRedoAvailable());
    }
}

// Esc while a long change goes on: what was done is taken back, the text
// and the selection are as they were, and nothing is left to undo or redo.
TEST_F(LongEditTest, EscDuringALongChangeLeavesTheTextAndTheSelectionAsTheyWere)
{
    for (const EditCase& c : kCases)
    {
        if (!c.bInSteps)
            continue;
        SCOPED_TRACE(c.name);
        const QString original = Script(c.nChars);
        if (c.nPasted)
            QApplication::clipboard()->setText(Script(c.nPasted, QStringLiteral("b")));
        const int nAnchor = static_cast<int>(original.size() * c.start);
        const int nPosition = static_cast<int>(original.size() * c.end);
        CQryView* view = OpenEditor(original, nAnchor, nPosition);
        ASSERT_NE(view, nullptr);
        // Esc comes with the first change of the text.
        bool bChanged = false;
        const QMetaObject::Connection first =
            QObject::connect(view->document(), &QTextDocument::contentsChange, view,
                             [&](int, int nRemoved, int nAdded)
                             {
                                 if (!bChanged && (nRemoved || nAdded))
                                 {
                                     bChanged = true;
                                     PressKey(view, Qt::Key_Escape, Qt::NoModifier);
                                 }
                             });
        if (c.nID)
            Trigger(c.nID);
        else
            PressKey(view, c.nKey, c.mods);
        ASSERT_TRUE(view->isReadOnly()) << "the change did not go on in steps";
        ASSERT_TRUE(WaitFor([&] { return !view->isReadOnly(); }));
        QObject::disconnect(first);
        EXPECT_TRUE(bChanged) << "the change had not begun";
        EXPECT_TRUE(view->toPlainText() == original) << "Esc did not leave the text as it was";
        EXPECT_EQ(view->textCursor().anchor(), nAnchor);
        EXPECT_EQ(view->textCursor().position(), nPosition);
        EXPECT_FALSE(view->document()->isUndoAvailable());
        EXPECT_FALSE(view->document()->isRedoAvailable());
        EXPECT_FALSE(view->document()->isModified());
        EXPECT_TRUE(frame->m_strFindStatusText.isEmpty());
    }
}

// Closing the window while a long change goes on in its editor: the window
// goes as any unmodified window goes, the change with it, and the window
// left takes its keys again, Ctrl+Z among them, which a change holds back
// while it runs.
TEST_F(LongEditTest, ClosingTheWindowDuringALongChangeEndsTheChangeWithIt)
{
    CQryView* left = OpenEditor(QStringLiteral("SELECT 1;"), 9, 9);
    ASSERT_NE(left, nullptr);
    CChildFrame* leftWindow = frame->m_queryWindows.back();
    QApplication::clipboard()->setText(Script(700000, QStringLiteral("b")));
    CQryView* view = OpenEditor(Script(900000), 1000, 1000);
    ASSERT_NE(view, nullptr);
    CChildFrame* window = frame->m_queryWindows.back();
    Trigger(ID_EDIT_PASTE);
    ASSERT_TRUE(view->isReadOnly()) << "the change did not go on in steps";
    QPointer<CQryView> watch(view);
    Doc(window)->SetModifiedFlag(FALSE);
    testsupport::ScopedModalScript noPrompt({});
    window->PostMessage(WM_CLOSE);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return watch.isNull(); }));
    ASSERT_TRUE(testsupport::LetQueuedWorkRun());
    EXPECT_EQ(frame->m_queryWindows.size(), 1u);
    EXPECT_TRUE(frame->m_strFindStatusText.isEmpty()) << frame->m_strFindStatusText.toStdString();

    leftWindow->MDIActivate();
    left->setFocus();
    testsupport::Type(left, QStringLiteral("x"));
    Settle();
    EXPECT_EQ(left->toPlainText(), QStringLiteral("SELECT 1;x"));
    PressKey(left, Qt::Key_Z, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(left->toPlainText(), QStringLiteral("SELECT 1;"));
}

// A long pasted text of long lines with CR LF line ends: each CR LF stays
// one line end and every line lands where a paste made at once puts it.
TEST_F(LongEditTest, PasteOfALongTextKeepsEachCrLfOneLineEnd)
{
    {
        const QString piece = QStringLiteral("\r\n");
        QString pasted;
        while (pasted.size() < 700000)
        {
            // Lines of 65,535 characters and their CR LF.
            const qsizetype next = (pasted.size() / 65536 + 1) * 65536 - 1;
            pasted += QString(next - pasted.size(), QLatin1Char('x'));
            pasted += piece;
        }
        QApplication::clipboard()->setText(pasted);
        CQryView* view = OpenEditor(QStringLiteral("ab"), 1, 1);
        ASSERT_NE(view, nullptr);
        Trigger(ID_EDIT_PASTE);
        ASSERT_TRUE(view->isReadOnly()) << "the paste did not go on in steps";
        ASSERT_TRUE(WaitFor([&] { return !view->isReadOnly(); }));
        // The editor keeps CR LF as one line end, as a paste at once does.
        QPlainTextEdit plain;
        plain.setPlainText(QStringLiteral("ab"));
        QTextCursor at(plain.document());
        at.setPosition(1);
        at.insertText(pasted);
        // Read through the control: the long lines are shown cut.
        EXPECT_EQ(view->GetRichEditCtrl().GetLineCount(), plain.document()->blockCount());
        EXPECT_TRUE(view->GetRichEditCtrl().GetWindowText() == plain.toPlainText());
    }
}

// Copy gives the clipboard the selection as plain text with '\n' line ends
// and a no-break space as a blank, as a copy of the text at once gives it;
// a selection of several slices of 1,048,576 characters the same way.
TEST_F(LongEditTest, CopyPutsTheSelectionOnTheClipboardAsPlainText)
{
    QString original = Script(2500000);
    original.replace(QStringLiteral("-- a comment"), QStringLiteral("--\u00A0a comment"));
    for (const auto& [nAnchor, nPosition] :
         {std::pair{10, 2400000}, std::pair{500000, 3}, std::pair{1000, 200000}})
    {
        CQryView* view = OpenEditor(original, nAnchor, nPosition);
        ASSERT_NE(view, nullptr);
        QApplication::clipboard()->clear();
        Trigger(ID_EDIT_COPY);
        const int nStart = std::min(nAnchor, nPosition);
        QString expected = original.mid(nStart, std::abs(nPosition - nAnchor));
        expected.replace(QChar::Nbsp, QLatin1Char(' '));
        EXPECT_TRUE(QApplication::clipboard()->text() == expected);
        EXPECT_EQ(view->textCursor().anchor(), nAnchor);
        EXPECT_EQ(view->textCursor().position(), nPosition);
        EXPECT_FALSE(view->document()->isUndoAvailable());
    }
}

// File > Save of a long text and a short one writes exactly the text, with
// the file's CR LF line ends; a save that fails keeps the old file and the
// changes and says why, whichever way it was written.
TEST_F(LongEditTest, SaveWritesExactlyTheTextOrKeepsTheOldFileAndSaysWhy)
{
    const struct
    {
        const char* name;
        qsizetype nChars; // 262,144 and fewer are written at once
        bool bFail;
    } cases[] = {
        {"200,000 characters", 200000, false},
        {"2,500,000 characters", 2500000, false},
        {"2,500,000 characters, the disk full", 2500000, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const QString path = File(QStringLiteral("long.sql"));
        const QByteArray old("SELECT 'old';\r\nGO\r\n");
        testsupport::WriteBytes(path, old);
        CChildFrame* window = OpenWindow(path);
        ASSERT_NE(window, nullptr);
        COrvaneDoc* document = Doc(window);
        CQryView* view = WindowStateOf(*window).m_pQryView;
        ASSERT_TRUE(WaitFor([&] { return !document->IsLoading() && !view->isReadOnly(); }));
        frame->activateWindow();
        view->setFocus();
        view->moveCursor(QTextCursor::End);
        view->insertPlainText(Script(c.nChars));
        const QString text = view->toPlainText();
        ASSERT_TRUE(document->IsModified());

        testsupport::ScopedModalScript script({IDOK});
        if (c.bFail)
        {
            const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
            rlimit previous{};
            getrlimit(RLIMIT_FSIZE, &previous);
            rlimit limit = previous;
            limit.rlim_cur = 65536;
            setrlimit(RLIMIT_FSIZE, &limit);
            Trigger(ID_FILE_SAVE);
            setrlimit(RLIMIT_FSIZE, &previous);
            std::signal(SIGXFSZ, previousHandler);
            ASSERT_EQ(script.Requests().size(), 1u);
            EXPECT_TRUE(script.Requests()[0].text.startsWith(QLatin1Char('\'') + path +
                                                             QStringLiteral("'\n")))
                << script.Requests()[0].text.toStdString();
            EXPECT_EQ(testsupport::ReadBytes(path), old);
            EXPECT_TRUE(document->IsModified());
        }
        else
        {
            Trigger(ID_FILE_SAVE);
            EXPECT_TRUE(script.Requests().empty());
            QByteArray expected = text.toUtf8();
            expected.replace("\n", "\r\n");
            EXPECT_TRUE(testsupport::ReadBytes(path) == expected) << "not the text";
            EXPECT_FALSE(document->IsModified());
        }
        EXPECT_TRUE(view->toPlainText() == text);
        document->SetModifiedFlag(FALSE);
        window->close();
        Settle();
    }
}

// Match Brace through a long text puts the caret where a search of the
// same text at once does (a text of 262,144 characters or fewer is searched
// at once); Esc while it searches leaves the caret where it was.
TEST_F(LongEditTest, MatchBraceInALongTextGoesWhereASearchAtOnceGoes)
{
    const QString body = Script(900000);
    const QString text = QStringLiteral("SELECT (a, [b], (c)) FROM (\n") + body +
                         QStringLiteral("(x)) AS t WHERE y IN ((1), 2);");
    const qsizetype nOpen = text.indexOf(QLatin1String("FROM (")) + 5;
    const qsizetype nClose = text.indexOf(QLatin1String(") AS t"));
    const struct
    {
        const char* name;
        qsizetype nCaret;
        bool bKey; // Ctrl+] rather than the menu's command
    } cases[] = {
        {"forward, before the brace", nOpen, false},
        {"forward, after the brace", nOpen + 1, true},
        {"backward, before the brace", nClose, false},
        {"backward, after the brace", nClose + 1, true},
        {"a short way inside the first line", 7, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        QPlainTextEdit plain;
        plain.setPlainText(text);
        QTextCursor at(plain.document());
        at.setPosition(static_cast<int>(c.nCaret));
        plain.setTextCursor(at);
        CRichEditCtrl plainEdit(&plain);
        GoToMatchingBrace(&plainEdit);
        const int nExpected = plain.textCursor().position();
        ASSERT_NE(nExpected, static_cast<int>(c.nCaret));

        for (const bool bEsc : {false, true})
        {
            CQryView* view =
                OpenEditor(text, static_cast<int>(c.nCaret), static_cast<int>(c.nCaret));
            ASSERT_NE(view, nullptr);
            if (c.bKey)
                PressKey(view, Qt::Key_BracketRight, Qt::ControlModifier);
            else
                Trigger(ID_MATCH_BRACE);
            ASSERT_TRUE(view->isReadOnly()) << "the search did not go on from the event loop";
            if (bEsc)
                PressKey(view, Qt::Key_Escape, Qt::NoModifier);
            ASSERT_TRUE(WaitFor([&] { return !view->isReadOnly(); }));
            EXPECT_EQ(view->textCursor().position(), bEsc ? c.nCaret : nExpected) << bEsc;
            EXPECT_FALSE(view->textCursor().hasSelection());
            EXPECT_TRUE(frame->m_strFindStatusText.isEmpty());
            EXPECT_TRUE(view->toPlainText() == text);
        }
    }
}

// While a long Cut or Clear All goes on in steps, the lines on screen above
// the end of what goes stay where they are until the change reaches them:
// the text is taken away from its end, so the editor does not scroll line
// after line through the text it takes away (laying out each screenful).
TEST_F(LongEditTest, ALongCutTakesTheTextFromItsEndSoTheLinesShownStayUntilReached)
{
    const struct
    {
        const char* name;
        UINT nID;
        double start;
    } cases[] = {
        {"Cut of the whole text", ID_EDIT_CUT, 0.0},
        {"Cut from the fifth line on", ID_EDIT_CUT, -5},
        {"Clear All", ID_EDIT_CLEAR_ALL, 0.0},
    };
    // Long enough to take many steps, and several turns of the event loop.
    const QString text = Script(3000000);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const int nStart =
            c.start < 0 ? static_cast<int>(text.indexOf(QLatin1Char('\n')) + 1) * 4 : 0;
        CQryView* view = OpenEditor(text, nStart, static_cast<int>(text.size()));
        ASSERT_NE(view, nullptr);
        view->GetRichEditCtrl().SetSel(nStart, static_cast<long>(text.size()));
        view->verticalScrollBar()->setValue(0);
        Settle();
        const QString firstShown = view->cursorForPosition(QPoint(1, 1)).block().text();
        ASSERT_EQ(firstShown, text.section(QLatin1Char('\n'), 0, 0));
        Trigger(c.nID);
        int nTurns = 0;
        bool bMoved = false;
        while (view->IsSlicedEditRunning())
        {
            QCoreApplication::processEvents();
            ++nTurns;
            // The last step may take the first lines too.
            if (view->IsSlicedEditRunning() &&
                view->cursorForPosition(QPoint(1, 1)).block().text() != firstShown &&
                view->document()->characterCount() > 200000)
                bMoved = true;
            ASSERT_LT(nTurns, 100000);
        }
        EXPECT_GT(nTurns, 1) << "the change went on in steps";
        EXPECT_FALSE(bMoved) << "the lines shown moved while the change went on";
        EXPECT_TRUE(view->toPlainText() == text.left(nStart));
        EXPECT_EQ(view->document()->isUndoAvailable(), true);
        CChildFrame* window = frame->m_queryWindows.back();
        Doc(window)->SetModifiedFlag(FALSE);
        window->DestroyWindow();
        Settle();
    }
}
