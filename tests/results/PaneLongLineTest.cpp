// A line of more than 1,000 characters in the messages text, which the pane
// shows cut into display lines: what the user does there sees the text as
// it is. Ctrl+] lands on the matching brace, a double click and Ctrl+F take
// the word under the caret, Ctrl+C copies the line without a break, F3 and
// Shift+F3 step through every match in order, a selection or caret right
// after a cut shows at the start of the next display line, a word of a
// short line after a long one is the word clicked, and a character outside
// the Basic Multilingual Plane is never split between two display lines.
#include "editor/OVFindReplaceDialog.h"
#include "platform/registry/Profile.h"
#include "platform/ui/Modal.h"
#include "tests/results/ResultWindowFixture.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/KeyPress.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <functional>
#include <vector>

namespace
{
using testsupport::SettleEvents;

// Words w0000, w0001, ... each followed by a blank, to nChars characters.
QString Words(int nChars)
{
    QString line;
    for (int i = 0; line.size() < nChars; ++i)
        line += QStringLiteral("w%1 ").arg(i, 4, 10, QLatin1Char('0'));
    line.truncate(nChars);
    return line;
}

class PaneLongLineTest : public resultstest::ResultWindowTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ResultWindowTest::SetUp());
        ForgetFindSettings();
    }

    void TearDown() override
    {
        ForgetFindSettings();
        ResultWindowTest::TearDown();
    }

    void ForgetFindSettings()
    {
        WriteProfileString(QStringLiteral("General\\Find"), std::optional<QString>(),
                           std::optional<QString>());
        frame->CloseTextFindDialog();
        frame->SetTextFindState(TextFindRequest());
        frame->m_bDisplayInfoMessages = 1;
        SettleEvents();
    }

    // The messages text, all of it in the pane.
    void ShowMessages(const QString& text)
    {
        WindowStateOf(*window).m_lock.Lock();
        WindowStateOf(*window).m_strMessages = text;
        WindowStateOf(*window).m_lock.Unlock();
        window->ShowMessagesPane();
        CRichEditCtrl edit = View()->GetRichEditCtrl();
        edit.FinishAppend();
        SettleEvents();
        ASSERT_EQ(edit.GetWindowText(), text);
        ASSERT_GT(edit.GetTextLength(), text.size()) << "the long line is shown cut";
    }

    CRichEditCtrl Edit() const { return View()->GetRichEditCtrl(); }

    // The caret, or the selection's start and end, as indexes of the text.
    long Index(long nPos) const { return static_cast<long>(Edit().GetTextRange(0, nPos).size()); }
    std::pair<long, long> SelectedIndexes() const
    {
        long nStart = 0;
        long nEnd = 0;
        Edit().GetSel(nStart, nEnd);
        return {Index(nStart), Index(nEnd)};
    }

    // Puts the caret before the character at index nIndex of the text.
    void CaretBefore(long nIndex)
    {
        CRichEditCtrl edit = Edit();
        for (long nPos = nIndex; nPos <= edit.GetTextLength(); ++nPos)
        {
            if (Index(nPos) == nIndex && edit.GetTextRange(nPos, nPos + 1).size() == 1)
            {
                edit.SetSel(nPos, nPos);
                edit.ScrollCaret();
                return;
            }
        }
        ADD_FAILURE() << "no position for index " << nIndex;
    }

    void Press(int nKey, Qt::KeyboardModifiers modifiers = {})
    {
        View()->setFocus();
        SettleEvents();
        testsupport::PressKey(View(), nKey, modifiers);
        SettleEvents();
    }

    // A cut ends a display line where a paragraph of the document ends, so
    // a position right after a cut is the first of a paragraph, and one at
    // the cut is the last of the paragraph before.
    bool StartsDisplayLine(long nPos) const
    {
        return View()->document()->findBlock(static_cast<int>(nPos)).position() == nPos;
    }
    bool OnOneDisplayLine(long nFirst, long nLast) const
    {
        const QTextDocument* document = View()->document();
        return document->findBlock(static_cast<int>(nFirst)) ==
               document->findBlock(static_cast<int>(nLast));
    }
    std::pair<long, long> SelectedPositions() const
    {
        long nStart = 0;
        long nEnd = 0;
        Edit().GetSel(nStart, nEnd);
        return {nStart, nEnd};
    }

    // What the window system sends for a double click on the character at
    // index nIndex of the text.
    void DoubleClickAt(long nIndex)
    {
        CaretBefore(nIndex);
        long nPos = 0;
        long nEnd = 0;
        Edit().GetSel(nPos, nEnd);
        QWidget* viewport = View()->viewport();
        const QPointF point = QPointF(Edit().PosFromChar(nPos)) + QPointF(2, 3);
        const QPointF global = viewport->mapToGlobal(point);
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                  QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease})
        {
            const bool bUp = type == QEvent::MouseButtonRelease;
            QMouseEvent event(type, point, global, Qt::LeftButton,
                              bUp ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(viewport, &event);
        }
        SettleEvents();
    }
};

TEST_F(PaneLongLineTest, BraceAndWordPastACutAreThoseOfTheText)
{
    // One line of 2,500 characters: '(' at 1201 and ')' at 2402 of it.
    QString line = Words(2500);
    line[1201] = QLatin1Char('(');
    line[2402] = QLatin1Char(')');
    const QString head = QStringLiteral("first line\n");
    const long n = static_cast<long>(head.size());
    ASSERT_NO_FATAL_FAILURE(ShowMessages(head + line + QStringLiteral("\nlast")));
    ASSERT_EQ(line.mid(1500, 5), QStringLiteral("w0250"));

    // Ctrl+] from each side of each brace.
    const struct
    {
        const char* name;
        long nCaret;
        long nLands;
    } braces[] = {
        {"before the opening brace: before its match", n + 1201, n + 2402},
        {"after the opening brace: after its match", n + 1202, n + 2403},
        {"before the closing brace: before its match", n + 2402, n + 1201},
    };
    for (const auto& c : braces)
    {
        SCOPED_TRACE(c.name);
        CaretBefore(c.nCaret);
        Press(Qt::Key_BracketRight, Qt::ControlModifier);
        EXPECT_EQ(SelectedIndexes(), std::make_pair(c.nLands, c.nLands));
    }

    // A double click inside "w0250" selects that word.
    DoubleClickAt(n + 1502);
    EXPECT_EQ(Edit().GetSelText(), QStringLiteral("w0250"));
    EXPECT_EQ(SelectedIndexes(), std::make_pair(n + 1500, n + 1505));

    // Ctrl+F with the caret inside it proposes it.
    CaretBefore(n + 1503);
    Press(Qt::Key_F, Qt::ControlModifier);
    COVFindReplaceDialog* dialog = GetRichEditFindState().pFindReplaceDlg;
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->FindCombo()->currentText(), QStringLiteral("w0250"));
    EXPECT_EQ(Edit().GetSelText(), QStringLiteral("w0250"));
}

// Where a selection or the caret lands right after a cut, the pane shows it
// at the start of the next display line, never at the end of the line
// before (the text read back cannot tell the two apart: only the pane's
// positions can); a selection that ends at a cut ends on the display line
// of its last character.
TEST_F(PaneLongLineTest, ASelectionOrCaretRightAfterACutStartsTheNextDisplayLine)
{
    QString line = Words(3500);
    line.replace(999, 8, QStringLiteral(" needle "));  // begins right after the cut at 1,000
    line.replace(1993, 8, QStringLiteral(" needle ")); // ends right at the cut at 2,000
    line[2500] = QLatin1Char('(');
    line[3000] = QLatin1Char(')'); // right after the cut at 3,000
    const QString head = QStringLiteral("x\n");
    const long n = static_cast<long>(head.size());
    ASSERT_NO_FATAL_FAILURE(ShowMessages(head + line + QStringLiteral("\nend")));
    testsupport::ModalAnswererScope noMessage(
        [](const ui::ModalRequest& request)
        {
            ADD_FAILURE() << "unexpected " << request.text.toStdString();
            return IDOK;
        });

    // F3 from the start to each match, and Shift+F3 back to the first.
    frame->SetTextFindState(TextFindRequest{QStringLiteral("needle"), true, false, false});
    Edit().SetSel(0, 0);
    const struct
    {
        const char* name;
        Qt::KeyboardModifiers modifiers;
        long nStart;
    } finds[] = {
        {"F3 to the match after the cut", Qt::NoModifier, n + 1000},
        {"F3 to the match up to the cut", Qt::NoModifier, n + 1994},
        {"Shift+F3 back", Qt::ShiftModifier, n + 1000},
    };
    for (const auto& c : finds)
    {
        SCOPED_TRACE(c.name);
        Press(Qt::Key_F3, c.modifiers);
        ASSERT_EQ(SelectedIndexes(), std::make_pair(c.nStart, c.nStart + 6));
        const auto [nStart, nEnd] = SelectedPositions();
        EXPECT_EQ(Edit().GetTextRange(nStart, nEnd), QStringLiteral("needle"));
        EXPECT_EQ(StartsDisplayLine(nStart), c.nStart == n + 1000)
            << "the match starts on the display line after the cut";
        EXPECT_TRUE(OnOneDisplayLine(nStart, nEnd))
            << "the match ends on the display line of its last character";
    }

    // Ctrl+] from before '(' puts the caret before ')', at the start of
    // the display line the cut began.
    CaretBefore(n + 2500);
    Press(Qt::Key_BracketRight, Qt::ControlModifier);
    EXPECT_EQ(SelectedIndexes(), std::make_pair(n + 3000, n + 3000));
    EXPECT_TRUE(StartsDisplayLine(SelectedPositions().first));

    // A double click selects the word right after the cut from the start
    // of its display line.
    DoubleClickAt(n + 1002);
    EXPECT_EQ(Edit().GetSelText(), QStringLiteral("needle"));
    EXPECT_EQ(SelectedIndexes(), std::make_pair(n + 1000, n + 1006));
    EXPECT_TRUE(StartsDisplayLine(SelectedPositions().first));
    // And the word up to the next cut without that cut.
    DoubleClickAt(n + 1996);
    EXPECT_EQ(Edit().GetSelText(), QStringLiteral("needle"));
    EXPECT_EQ(SelectedIndexes(), std::make_pair(n + 1994, n + 2000));
    EXPECT_TRUE(OnOneDisplayLine(SelectedPositions().first, SelectedPositions().second));
}

// A word of a short line after a long one: the positions of the line lie
// past the long line's cuts, the word's place in it does not.
TEST_F(PaneLongLineTest, DoubleClickOnAWordOfAShortLineAfterALongOneSelectsThatWord)
{
    const QString head = QStringLiteral("x\n") + Words(2500) + QStringLiteral("\n");
    const long n = static_cast<long>(head.size());
    ASSERT_NO_FATAL_FAILURE(ShowMessages(head + QStringLiteral("short alpha beta\nend")));
    const struct
    {
        long nAt; // in the short line
        QString word;
    } cases[] = {
        {1, QStringLiteral("short")}, {8, QStringLiteral("alpha")}, {12, QStringLiteral("beta")}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.word.toStdString());
        DoubleClickAt(n + c.nAt);
        EXPECT_EQ(Edit().GetSelText(), c.word);
        const long nFirst = static_cast<long>(QStringLiteral("short alpha beta").indexOf(c.word));
        const long nSize = static_cast<long>(c.word.size());
        EXPECT_EQ(SelectedIndexes(), std::make_pair(n + nFirst, n + nFirst + nSize));
    }
}

TEST_F(PaneLongLineTest, CtrlCCopiesALongLineWithoutABreak)
{
    // 1,001 to 2,000 characters make one cut, more make more.
    for (const int nChars : {1001, 1500, 2000, 2001, 12500})
    {
        SCOPED_TRACE(nChars);
        const QString line = Words(nChars);
        const QString text = QStringLiteral("before\n") + line + QStringLiteral("\nafter");
        ASSERT_NO_FATAL_FAILURE(ShowMessages(text));
        QGuiApplication::clipboard()->setText(QStringLiteral("nothing yet"));
        Press(Qt::Key_A, Qt::ControlModifier);
        Press(Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), text);

        // Part of the line, from its first display line into the next.
        QGuiApplication::clipboard()->setText(QStringLiteral("nothing yet"));
        CaretBefore(7 + 990);
        long nStart = 0;
        long nEnd = 0;
        Edit().GetSel(nStart, nEnd);
        Edit().SetSel(nStart, nStart + 15);
        Press(Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), text.mid(7 + 990, 14))
            << "15 positions over the cut hold 14 characters";
    }
}

TEST_F(PaneLongLineTest, F3AndShiftF3StepThroughEveryMatchAcrossTheCuts)
{
    // Matches before, over and after the cuts at 1,000 and 2,000.
    QString line = Words(3000);
    const std::vector<qsizetype> places = {10, 990, 996, 1003, 1020, 1992, 1998, 2500};
    for (qsizetype at : places)
        line.replace(at, 6, QStringLiteral("needle"));
    const QString head = QStringLiteral("x\n");
    const QString text = head + line + QStringLiteral("\nneedle");
    ASSERT_NO_FATAL_FAILURE(ShowMessages(text));
    std::vector<long> all;
    for (qsizetype at = text.indexOf(QStringLiteral("needle")); at >= 0;
         at = text.indexOf(QStringLiteral("needle"), at + 1))
        all.push_back(static_cast<long>(at));
    ASSERT_EQ(all.size(), places.size() + 1);

    std::vector<QString> messages;
    testsupport::ModalAnswererScope answers(
        [&](const ui::ModalRequest& request)
        {
            messages.push_back(request.text);
            return IDOK;
        });
    for (const bool bUp : {false, true})
    {
        SCOPED_TRACE(bUp ? "Shift+F3 from the end" : "F3 from the start");
        messages.clear();
        frame->SetTextFindState(TextFindRequest{QStringLiteral("needle"), true, false, false});
        Edit().SetSel(bUp ? Edit().GetTextLength() : 0, bUp ? Edit().GetTextLength() : 0);
        std::vector<long> found;
        for (std::size_t i = 0; i <= all.size() && messages.empty(); ++i)
        {
            Press(Qt::Key_F3, bUp ? Qt::ShiftModifier : Qt::NoModifier);
            if (!messages.empty())
                break;
            EXPECT_EQ(Edit().GetSelText(), QStringLiteral("needle"));
            found.push_back(SelectedIndexes().first);
        }
        std::vector<long> wanted = all;
        if (bUp)
            std::reverse(wanted.begin(), wanted.end());
        EXPECT_EQ(found, wanted);
        ASSERT_EQ(messages.size(), 1u) << "the round did not end";
        EXPECT_EQ(messages.front(), QStringLiteral("Finished searching for: \n'needle'"));
    }
}

// How the round of a search goes: the ways a user asks for the next match.
enum class FindBy
{
    F3,
    ShiftF3,
    DialogDown,
    DialogUp
};

bool SearchesDown(FindBy by)
{
    return by == FindBy::F3 || by == FindBy::DialogDown;
}

// The starts of the matches a round from the caret at nCaret gives, in
// order: down, those from the caret on, then round from the start to the
// caret; up, those that end by the caret, then round from the end to it.
std::vector<long> RoundOrder(const std::vector<long>& starts, long nSize, long nCaret, bool bDown)
{
    std::vector<long> first;
    std::vector<long> round;
    for (long at : starts)
    {
        const bool bFirst = bDown ? at >= nCaret : at + nSize <= nCaret;
        (bFirst ? first : round).push_back(at);
    }
    if (!bDown)
    {
        std::reverse(first.begin(), first.end());
        std::reverse(round.begin(), round.end());
    }
    first.insert(first.end(), round.begin(), round.end());
    return first;
}

class PaneFindRoundTest : public PaneLongLineTest
{
protected:
    // Goes through a round of "needle" from the caret at text index
    // nCaret, a match at a time, as the user does, to the message that
    // the round has ended; the starts of the matches selected.
    std::vector<long> FindRound(FindBy by, long nCaret, std::size_t nMatches)
    {
        return FindRound(
            by, [&] { CaretBefore(nCaret); }, nMatches);
    }

    std::vector<long> FindRound(FindBy by, const std::function<void()>& placeCaret,
                                std::size_t nMatches)
    {
        std::vector<QString> messages;
        testsupport::ModalAnswererScope answers(
            [&](const ui::ModalRequest& request)
            {
                messages.push_back(request.text);
                return IDOK;
            });
        const bool bDown = SearchesDown(by);
        COVFindReplaceDialog* dialog = nullptr;
        if (by == FindBy::DialogDown || by == FindBy::DialogUp)
        {
            Press(Qt::Key_F, Qt::ControlModifier);
            dialog = GetRichEditFindState().pFindReplaceDlg;
            if (!dialog)
            {
                ADD_FAILURE() << "no Find dialog";
                return {};
            }
            dialog->FindCombo()->setCurrentText(QStringLiteral("needle"));
            dialog->MatchCaseCheck()->setChecked(true);
            (bDown ? dialog->DownRadio() : dialog->UpRadio())->setChecked(true);
        }
        else
        {
            frame->SetTextFindState(TextFindRequest{QStringLiteral("needle"), true, false, false});
        }
        placeCaret();
        std::vector<long> found;
        for (std::size_t i = 0; i <= nMatches && messages.empty(); ++i)
        {
            const auto before = SelectedIndexes();
            if (dialog)
                dialog->FindNextButton()->click();
            else
                Press(Qt::Key_F3, bDown ? Qt::NoModifier : Qt::ShiftModifier);
            // A long text is searched from the event loop a stretch at a time.
            QElapsedTimer waited;
            waited.start();
            while (messages.empty() && SelectedIndexes() == before && waited.elapsed() < 120000)
                SettleEvents();
            if (!messages.empty())
                break;
            EXPECT_EQ(Edit().GetSelText(), QStringLiteral("needle"));
            found.push_back(SelectedIndexes().first);
        }
        EXPECT_EQ(messages.size(), 1u) << "the round did not end";
        if (!messages.empty())
        {
            EXPECT_EQ(messages.front(), QStringLiteral("Finished searching for: \n'needle'"));
        }
        if (dialog)
            frame->CloseTextFindDialog();
        return found;
    }
};

TEST_F(PaneFindRoundTest, ARoundThatBeginsInsideAMatchOverACutEndsWithIt)
{
    // The round begins with the caret inside a match that goes over the
    // cut at 1,000: one character into it down (the search comes round to
    // it last, it begins before the caret), one character before its end
    // up (it ends after the caret). With a match near the start of the
    // text and without one, so that the match over the cut is the first
    // the search finds once it has come round and a later one.
    const QString head = QStringLiteral("x\n");
    const long nOver = static_cast<long>(head.size()) + 997;
    struct Case
    {
        const char* name;
        FindBy by;
        long nCaret;
    };
    const Case cases[] = {
        {"F3 from one character into it", FindBy::F3, nOver + 1},
        {"Shift+F3 from one character before its end", FindBy::ShiftF3, nOver + 5},
        {"Find Next down from one character into it", FindBy::DialogDown, nOver + 1},
        {"Find Next up from one character before its end", FindBy::DialogUp, nOver + 5},
        {"F3 from its start", FindBy::F3, nOver},
        {"Shift+F3 from its end", FindBy::ShiftF3, nOver + 6},
    };
    for (const bool bEarly : {false, true})
    {
        SCOPED_TRACE(bEarly ? "a match near the start" : "none near the start");
        QString line = Words(3000);
        for (qsizetype at : {10, 997, 2500})
        {
            if (at != 10 || bEarly)
                line.replace(at, 6, QStringLiteral("needle"));
        }
        const QString text = head + line + QStringLiteral("\nneedle");
        ASSERT_NO_FATAL_FAILURE(ShowMessages(text));
        std::vector<long> all;
        for (qsizetype at = text.indexOf(QStringLiteral("needle")); at >= 0;
             at = text.indexOf(QStringLiteral("needle"), at + 1))
            all.push_back(static_cast<long>(at));
        ASSERT_EQ(all.size(), bEarly ? 4u : 3u);
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            const std::vector<long> wanted = RoundOrder(all, 6, c.nCaret, SearchesDown(c.by));
            EXPECT_EQ(wanted.back() == nOver, c.nCaret != nOver && c.nCaret != nOver + 6);
            EXPECT_EQ(FindRound(c.by, c.nCaret, all.size()), wanted);
        }
    }
}

TEST_F(PaneFindRoundTest, AMatchOverACutAtTheEdgeOfAStepOfALongSearchIsFound)
{
    // A text of over 1,048,576 positions is searched a stretch of 262,144
    // starting places at a time, from the caret. The match over the cut at
    // 301,000 of the long line begins on the last starting place of a step:
    // down from a caret 262,143 positions before it, up from one 262,150
    // after it (the step ends where a match could still end by the caret).
    // The round begun inside that match comes round to it too.
    const QString head = QStringLiteral("x\n");
    const long nHead = static_cast<long>(head.size());
    QString line = Words(1100000);
    const long nOver = 300997; // in the line; a cut stands before 301,000
    for (long at : {nOver, 700000L})
        line.replace(at, 6, QStringLiteral("needle"));
    const QString text = head + line + QStringLiteral("\nneedle");
    ASSERT_NO_FATAL_FAILURE(ShowMessages(text));
    ASSERT_GT(Edit().GetTextLength(), 1048576);
    // Each 1,000 characters of the line end a display line there, which
    // takes a position: the position of the line's character j.
    auto position = [&](long j) { return nHead + j + j / 1000; };
    const long nMatch = position(nOver);
    ASSERT_EQ(Edit().GetTextRange(nMatch, nMatch + 7), QStringLiteral("needle"))
        << "seven positions over the cut hold the match";
    std::vector<long> all;
    for (qsizetype at = text.indexOf(QStringLiteral("needle")); at >= 0;
         at = text.indexOf(QStringLiteral("needle"), at + 1))
        all.push_back(static_cast<long>(at));
    ASSERT_EQ(all.size(), 3u);

    struct Case
    {
        const char* name;
        FindBy by;
        long nCaretPos; // a position before a character, not at a cut
    };
    const Case cases[] = {
        {"F3 to the last starting place of the first step", FindBy::F3, nMatch + 1 - 262144},
        {"Find Next down to it", FindBy::DialogDown, nMatch + 1 - 262144},
        {"Shift+F3 to the last starting place of the second step", FindBy::ShiftF3,
         nMatch + 6 + 262144},
        {"F3 from one character into it", FindBy::F3, position(nOver + 1)},
        {"Shift+F3 from one character before its end", FindBy::ShiftF3, position(nOver + 5)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const long nCaret = static_cast<long>(Edit().GetTextRange(0, c.nCaretPos).size());
        ASSERT_EQ(Edit().GetTextRange(c.nCaretPos, c.nCaretPos + 1), text.mid(nCaret, 1));
        const std::vector<long> wanted = RoundOrder(all, 6, nCaret, SearchesDown(c.by));
        EXPECT_EQ(FindRound(
                      c.by, [&] { Edit().SetSel(c.nCaretPos, c.nCaretPos); }, all.size()),
                  wanted);
    }
}

TEST_F(PaneLongLineTest, ACharacterBeyondTheBasicPlaneIsNeverSplitByACut)
{
    // Pairs whose halves would fall on either side of each cut, shown at
    // once and as a run appends them.
    QString line = Words(3500);
    const QString face = QStringLiteral("\U0001F600");
    for (qsizetype at : {999, 1999, 2998})
        line.replace(at, 2, face);
    const QString text = QStringLiteral("a\n") + line + QStringLiteral("\nz");
    for (const bool bAppended : {false, true})
    {
        SCOPED_TRACE(bAppended ? "appended" : "shown at once");
        CRichEditCtrl edit = Edit();
        if (bAppended)
        {
            edit.SetWindowText(QString());
            qsizetype at = 0;
            while (at < text.size())
            {
                // A run hands a character over whole.
                qsizetype size = std::min<qsizetype>(700, text.size() - at);
                if (at + size < text.size() && text.at(at + size - 1).isHighSurrogate())
                    ++size;
                edit.AppendTextInSlices(text.mid(at, size));
                at += size;
            }
            edit.FinishAppend();
            SettleEvents();
        }
        else
            ASSERT_NO_FATAL_FAILURE(ShowMessages(text));
        EXPECT_EQ(edit.GetWindowText(), text);
        int nPieces = 0;
        for (QTextBlock block = View()->document()->begin(); block.isValid(); block = block.next())
        {
            const QString shown = block.text();
            ++nPieces;
            if (shown.isEmpty())
                continue;
            EXPECT_FALSE(shown.front().isLowSurrogate()) << "display line " << nPieces;
            EXPECT_FALSE(shown.back().isHighSurrogate()) << "display line " << nPieces;
        }
        EXPECT_GE(nPieces, 4);
        // Copy takes the characters whole too.
        Press(Qt::Key_A, Qt::ControlModifier);
        Press(Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), text);
    }
}
} // namespace
