// Find and replace in the editor as a user reaches it: Ctrl+F and Ctrl+H
// open the one find dialog, its buttons search and replace, F3 and
// Shift+F3 search again, and the end of a search is reported. Tables of
// searches (case, whole word, direction, wrap-around), Replace and Replace
// All in the document and in a selection with Undo, the undo limit growing
// with the replacements, and the histories written only after a search.
#include "app/MainFrame.h"
#include "common/CommandIds.h"
#include "editor/OVFindReplaceDialog.h"
#include "editor/OrvaneDoc.h"
#include "editor/QryView.h"
#include "platform/registry/Profile.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/Commands.h"
#include "platform/ui/MessageBox.h"
#include "querywindow/ChildFrame.h"
#include "tests/editor/EditorTestFixtures.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/EventWait.h"
#include "tests/support/KeyPress.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTextCursor>

#include <algorithm>
#include <functional>
#include <vector>

namespace
{
using testsupport::PressKey;
using testsupport::Settle;

const QString kFindSectionName = QStringLiteral("General\\Find");

// Runs the event loop until done answers true; false after a generous bound.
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

// A script of about nChars characters: SQL lines in which "tab" comes in
// three spellings and as part of longer names.
QString LongScript(qsizetype nChars)
{
    const QString lines[] = {
        QStringLiteral("SELECT col_a, col_b FROM tab WHERE x = 1;\n"),
        QStringLiteral("UPDATE Tab SET level = level - 1 WHERE item = 'Grüße';\n"),
        QStringLiteral("INSERT INTO TAB_LOG (at) VALUES (CURRENT_TIMESTAMP);\n"),
        QStringLiteral("-- a comment without the word\n"),
    };
    QString text;
    text.reserve(nChars + 100);
    for (std::size_t i = 0; text.size() < nChars; ++i)
        text += lines[i % std::size(lines)];
    return text;
}

class FindReplaceTest : public testsupport::EditorWindowTest
{
protected:
    FindReplaceTest() : testsupport::EditorWindowTest(QStringLiteral("findreplace")) {}

    void SetUp() override
    {
        testsupport::EditorWindowTest::SetUp();
        GetRichEditFindState() = RichEditFindState();
        g_bFindReplaceUsed = 0;
        WriteProfileString(kFindSectionName, std::optional<QString>(), std::optional<QString>());
        frame->m_strEditorFindText.clear();
        frame->m_bDisplayInfoMessages = 1;
        frame->m_bPopulateFindWhat = 1;
    }

    void TearDown() override
    {
        if (COVFindReplaceDialog* dialog = Dialog())
            dialog->close();
        Settle();
        testsupport::EditorWindowTest::TearDown();
    }

    CQryView* OpenEditor(const QString& text, long nStart, long nEnd)
    {
        CChildFrame* window = OpenWindow();
        if (!window)
            return nullptr;
        CQryView* view = WindowStateOf(*window).m_pQryView;
        frame->activateWindow();
        view->setFocus();
        view->SetTextFromProgram(text, false);
        view->GetRichEditCtrl().SetSel(nStart, nEnd);
        Settle();
        return view;
    }

    static COVFindReplaceDialog* Dialog() { return GetRichEditFindState().pFindReplaceDlg; }

    // Opens the dialog by key and fills it in.
    static COVFindReplaceDialog* OpenDialog(CQryView* view, bool bReplace, const QString& find,
                                            bool bCase, bool bWord)
    {
        PressKey(view, bReplace ? Qt::Key_H : Qt::Key_F, Qt::ControlModifier);
        Settle();
        COVFindReplaceDialog* dialog = Dialog();
        if (!dialog)
            return nullptr;
        dialog->FindCombo()->setEditText(find);
        dialog->MatchCaseCheck()->setChecked(bCase);
        dialog->WholeWordCheck()->setChecked(bWord);
        return dialog;
    }

    static long SelStart(CQryView* view)
    {
        long nStart = 0;
        long nEnd = 0;
        view->GetRichEditCtrl().GetSel(nStart, nEnd);
        return nStart;
    }
};

struct SearchCase
{
    const char* name;
    const char* text;
    long nCaret;
    const char* find;
    bool bCase;
    bool bWord;
    bool bUp;
    std::vector<long> matches; // the selections one Find Next after another reaches
};

const SearchCase kSearchCases[] = {
    {"any case", "Table table TABLE", 0, "table", false, false, false, {0, 6, 12}},
    {"match case", "Table table TABLE", 0, "table", true, false, false, {6}},
    {"whole word", "my_table table tables", 0, "table", false, true, false, {9}},
    {"wraps round to where it began", "ab ab ab", 4, "ab", false, false, false, {6, 0, 3}},
    {"upwards from the end", "ab ab ab", 8, "ab", false, false, true, {6, 3, 0}},
    {"upwards wraps round", "ab ab ab", 4, "ab", false, false, true, {0, 6, 3}},
};

TEST_F(FindReplaceTest, FindNextVisitsEachMatchOnceThenReportsTheEndOfTheSearch)
{
    for (const SearchCase& c : kSearchCases)
    {
        SCOPED_TRACE(c.name);
        CQryView* view = OpenEditor(QString::fromUtf8(c.text), c.nCaret, c.nCaret);
        ASSERT_NE(view, nullptr);
        frame->m_bPopulateFindWhat = 0;
        COVFindReplaceDialog* dialog =
            OpenDialog(view, false, QString::fromUtf8(c.find), c.bCase, c.bWord);
        ASSERT_NE(dialog, nullptr);
        (c.bUp ? dialog->UpRadio() : dialog->DownRadio())->setChecked(true);
        for (const long nMatch : c.matches)
        {
            dialog->FindNextButton()->click();
            EXPECT_EQ(SelStart(view), nMatch);
            EXPECT_EQ(view->GetRichEditCtrl().GetSelText().size(), qsizetype(strlen(c.find)));
        }
        testsupport::ScopedModalScript ended({IDOK});
        dialog->FindNextButton()->click();
        ASSERT_EQ(ended.Requests().size(), 1u);
        EXPECT_EQ(ended.Requests()[0].text, QStringLiteral("Finished searching for: \n'") +
                                                QString::fromUtf8(c.find) + QLatin1Char('\''));
        dialog->close();
        Settle();
    }
}

TEST_F(FindReplaceTest, F3AndShiftF3SearchAgainInEitherDirection)
{
    CQryView* view = OpenEditor(QStringLiteral("x ab x ab x ab"), 0, 0);
    ASSERT_NE(view, nullptr);
    COVFindReplaceDialog* dialog = OpenDialog(view, false, QStringLiteral("ab"), false, false);
    ASSERT_NE(dialog, nullptr);
    dialog->FindNextButton()->click();
    ASSERT_EQ(SelStart(view), 2);
    dialog->close();
    Settle();
    view->setFocus();
    PressKey(view, Qt::Key_F3, Qt::NoModifier);
    EXPECT_EQ(SelStart(view), 7);
    PressKey(view, Qt::Key_F3, Qt::NoModifier);
    EXPECT_EQ(SelStart(view), 12);
    PressKey(view, Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(SelStart(view), 7);
    EXPECT_EQ(GetProfileInt(kFindSectionName, "Direction", 1), 0) << "Shift+F3 searches up";
    // The menu's Find Previous goes the same way.
    frame->Commands().UpdateIdleActions();
    frame->Commands().GetAction(ID_FIND_PREVIOUS)->trigger();
    EXPECT_EQ(SelStart(view), 2);
}

TEST_F(FindReplaceTest, F3WithoutASearchYetUsesTheLastFindTextOfTheProgram)
{
    CQryView* view = OpenEditor(QStringLiteral("Abc abc"), 0, 0);
    ASSERT_NE(view, nullptr);
    frame->m_strEditorFindText = QStringLiteral("abc");
    frame->m_bEditorFindMatchCase = 1;
    PressKey(view, Qt::Key_F3, Qt::NoModifier);
    EXPECT_EQ(SelStart(view), 4) << "with the stored match-case option";
    EXPECT_EQ(view->GetRichEditCtrl().GetSelText(), QStringLiteral("abc"));
}

TEST_F(FindReplaceTest, WithInfoMessagesOffTheEndOfASearchOnlyShowsInTheStatusBar)
{
    CQryView* view = OpenEditor(QStringLiteral("abc"), 0, 0);
    ASSERT_NE(view, nullptr);
    frame->m_bDisplayInfoMessages = 0;
    COVFindReplaceDialog* dialog = OpenDialog(view, false, QStringLiteral("zz"), false, false);
    ASSERT_NE(dialog, nullptr);
    testsupport::ScopedModalScript noBox({});
    dialog->FindNextButton()->click();
    EXPECT_TRUE(noBox.Requests().empty());
    EXPECT_EQ(frame->m_strFindStatusText, QStringLiteral("Finished searching for: 'zz'"));
}

TEST_F(FindReplaceTest, FindProposesTheSelectionOrTheWordAtTheCaretButNotSeveralLines)
{
    const struct
    {
        const char* name;
        long nStart;
        long nEnd;
        const char* proposed;
        const char* selectedAfter;
    } cases[] = {
        {"the selection", 0, 3, "sel", "sel"},
        {"the word at the caret", 9, 9, "my_col", "my_col"},
        {"the last find text for two lines", 0, 14, "last", "select my_col\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CQryView* view = OpenEditor(QStringLiteral("select my_col\nfrom t"), c.nStart, c.nEnd);
        ASSERT_NE(view, nullptr);
        frame->m_strEditorFindText = QStringLiteral("last");
        PressKey(view, Qt::Key_F, Qt::ControlModifier);
        Settle();
        ASSERT_NE(Dialog(), nullptr);
        EXPECT_EQ(Dialog()->FindCombo()->currentText(), QString::fromUtf8(c.proposed));
        EXPECT_EQ(view->GetRichEditCtrl().GetSelText(), QString::fromUtf8(c.selectedAfter));
        Dialog()->close();
        Settle();
    }
}

TEST_F(FindReplaceTest, ReplaceReplacesTheMatchSelectedAndGoesOnToTheNext)
{
    CQryView* view = OpenEditor(QStringLiteral("a a a"), 0, 0);
    ASSERT_NE(view, nullptr);
    frame->m_bPopulateFindWhat = 0;
    COVFindReplaceDialog* dialog = OpenDialog(view, true, QStringLiteral("a"), false, false);
    ASSERT_NE(dialog, nullptr);
    dialog->ReplaceCombo()->setEditText(QStringLiteral("bb"));
    dialog->ReplaceButton()->click();
    EXPECT_EQ(view->toPlainText(), QStringLiteral("a a a")) << "the first press finds";
    EXPECT_EQ(SelStart(view), 0);
    dialog->ReplaceButton()->click();
    EXPECT_EQ(view->toPlainText(), QStringLiteral("bb a a"));
    EXPECT_EQ(SelStart(view), 3);
    PressKey(view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(view->toPlainText(), QStringLiteral("a a a"));
}

struct ReplaceAllCase
{
    const char* name;
    const char* text;
    long nStart;
    long nEnd;
    bool bSelectionScope;
    const char* find;
    const char* replacement;
    bool bCase;
    bool bWord;
    const char* expected;
    int nCount;
    int nUndos; // Undo presses that bring the text back: one a replacement
                // in the document, one for a selection's rewrite
};

const ReplaceAllCase kReplaceAllCases[] = {
    {"document from its middle", "a b a b a", 4, 4, false, "a", "xy", false, false, "xy b xy b xy",
     3, 3},
    {"replacement holding the text", "ab ab", 0, 0, false, "ab", "abab", false, false, "abab abab",
     2, 2},
    {"whole word and case", "Tab tab tab_x tab", 0, 0, false, "tab", "T", true, true,
     "Tab T tab_x T", 2, 2},
    // Whole words are judged against the text as it stands: a replacement
    // just made is the character before the next match.
    {"whole word after a replacement", "-- -", 0, 0, false, "-", "a", false, true, "a- a", 2, 2},
    {"whole word after a replacement in the search", "- --", 0, 0, false, "-", "a", false, true,
     "a a-", 2, 2},
    // Round from the caret to the end and on from the start: where the round
    // began moves with each replacement made before it.
    {"round from the last match, longer replacement", "a a a a", 6, 6, false, "a", "xy", false,
     false, "xy xy xy xy", 4, 4},
    {"round from the middle, shorter replacement", "ab abb", 3, 3, false, "ab", "a", false, false,
     "a ab", 2, 2},
    {"selection of lines", "a\na\na\na", 2, 6, true, "a", "b", false, false, "a\nb\nb\na", 2, 1},
    {"selection, whole word", "col\ncol col_a\ncol", 4, 14, true, "COL", "c", false, true,
     "col\nc col_a\ncol", 1, 1},
};

TEST_F(FindReplaceTest, ReplaceAllInTheDocumentOrTheSelectionCountsAndUndoRestores)
{
    for (const ReplaceAllCase& c : kReplaceAllCases)
    {
        SCOPED_TRACE(c.name);
        const QString original = QString::fromUtf8(c.text);
        CQryView* view = OpenEditor(original, c.nStart, c.nEnd);
        ASSERT_NE(view, nullptr);
        frame->m_bPopulateFindWhat = 0;
        COVFindReplaceDialog* dialog =
            OpenDialog(view, true, QString::fromUtf8(c.find), c.bCase, c.bWord);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->SelectionRadio()->isChecked(), c.bSelectionScope)
            << "a selection of several lines makes the scope the selection";
        EXPECT_EQ(dialog->FindNextButton()->isEnabled(), !c.bSelectionScope);
        EXPECT_EQ(dialog->ReplaceButton()->isEnabled(), !c.bSelectionScope);
        dialog->ReplaceCombo()->setEditText(QString::fromUtf8(c.replacement));
        testsupport::ScopedModalScript count({IDOK});
        dialog->ReplaceAllButton()->click();
        EXPECT_EQ(view->toPlainText(), QString::fromUtf8(c.expected));
        ASSERT_EQ(count.Requests().size(), 1u);
        EXPECT_EQ(count.Requests()[0].text,
                  QStringLiteral("%1 occurrence(s) have been replaced.").arg(c.nCount));
        dialog->close();
        Settle();
        view->setFocus();
        // Each Undo takes back one step: the text comes back only with the
        // last press.
        for (int i = 0; i < c.nUndos; ++i)
        {
            EXPECT_NE(view->toPlainText(), original) << "back after " << i << " Undo(s)";
            PressKey(view, Qt::Key_Z, Qt::ControlModifier);
        }
        EXPECT_EQ(view->toPlainText(), original);
    }
}

TEST_F(FindReplaceTest, ReplaceAllBeyondTheUndoLimitRaisesItSoEveryReplacementCanBeUndone)
{
    // The limit stated: 3 undo steps, and 5 replacements to make.
    WriteProfileInt("Options\\Editor", "Max Undo Limit", 3);
    const QString original = QStringLiteral("q q q q q");
    CQryView* view = OpenEditor(original, 0, 0);
    ASSERT_NE(view, nullptr);
    COVFindReplaceDialog* dialog = OpenDialog(view, true, QStringLiteral("q"), false, false);
    ASSERT_NE(dialog, nullptr);
    dialog->ReplaceCombo()->setEditText(QStringLiteral("r"));
    testsupport::ScopedModalScript count({IDOK});
    dialog->ReplaceAllButton()->click();
    EXPECT_EQ(view->toPlainText(), QStringLiteral("r r r r r"));
    EXPECT_EQ(GetProfileInt("Options\\Editor", "Max Undo Limit", 0), 5);
    EXPECT_EQ(view->GetRichEditCtrl().GetUndoLimit(), 5);
    // Each Undo takes back one replacement, the last made first.
    const char* const afterUndo[] = {"r r r r q", "r r r q q", "r r q q q", "r q q q q",
                                     "q q q q q"};
    for (const char* expected : afterUndo)
    {
        PressKey(view, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(view->toPlainText(), QString::fromUtf8(expected));
    }
}

// Up to 2,000 replacements go in at once, each its own undo step; more go
// in while the window stays live, one step for the whole run.
TEST_F(FindReplaceTest, ReplaceAllOfMoreThanTwoThousandRunsInTheBackgroundAsOneUndoStep)
{
    WriteProfileInt("Options\\Editor", "Max Undo Limit", 700);
    for (const int nMatches : {2000, 2001})
    {
        SCOPED_TRACE(nMatches);
        QString original;
        for (int i = 0; i < nMatches; ++i)
            original += QStringLiteral("q ");
        QString expected = original;
        expected.replace(QLatin1Char('q'), QLatin1Char('r'));
        // One line of 4,000 characters, shown cut: read through the control.
        CQryView* view = OpenEditor(original, 0, 0);
        ASSERT_NE(view, nullptr);
        frame->m_bPopulateFindWhat = 0;
        COVFindReplaceDialog* dialog = OpenDialog(view, true, QStringLiteral("q"), false, false);
        ASSERT_NE(dialog, nullptr);
        dialog->ReplaceCombo()->setEditText(QStringLiteral("r"));
        testsupport::ScopedModalScript count({IDOK});
        dialog->ReplaceAllButton()->click();
        const bool bAtOnce = nMatches <= 2000;
        EXPECT_EQ(count.Requests().size(), bAtOnce ? 1u : 0u) << "the count came at once";
        EXPECT_EQ(view->isReadOnly(), !bAtOnce);
        ASSERT_TRUE(WaitFor([&] { return !count.Requests().empty(); }));
        EXPECT_TRUE(view->GetRichEditCtrl().GetWindowText() == expected);
        dialog->close();
        Settle();
        view->setFocus();
        PressKey(view, Qt::Key_Z, Qt::ControlModifier);
        ASSERT_TRUE(WaitFor([&] { return !view->isReadOnly(); }));
        if (bAtOnce)
        {
            EXPECT_TRUE(view->GetRichEditCtrl().GetWindowText() ==
                        expected.left(expected.size() - 2) + "q ")
                << "one Undo takes back the last replacement only";
        }
        else
        {
            EXPECT_TRUE(view->GetRichEditCtrl().GetWindowText() == original)
                << "one Undo takes back the whole run";
        }
    }
}

// What a plain loop makes of the text: find the first match at or after
// the caret, replace it, search on from the end of the replacement to the
// end of the text, then from the start, taking matches that begin before
// the first replacement (they may reach into it). Whole words are judged
// against the text as it stands at each step.
QString PlainReplaceAll(QString text, const QString& find, const QString& replacement, bool bWord,
                        qsizetype nCaret, int* pCount)
{
    const auto isWord = [](QChar ch) { return ch.isLetterOrNumber() || ch.isMark() || ch == u'_'; };
    const auto next = [&](qsizetype from)
    {
        for (qsizetype at = text.indexOf(find, from, Qt::CaseInsensitive); at >= 0;
             at = text.indexOf(find, at + 1, Qt::CaseInsensitive))
        {
            const bool bBefore = at > 0 && isWord(text[at - 1]);
            const bool bAfter = at + find.size() < text.size() && isWord(text[at + find.size()]);
            if (!bWord || (!bBefore && !bAfter))
                return at;
        }
        return qsizetype(-1);
    };
    *pCount = 0;
    qsizetype first = next(nCaret);
    if (first < 0)
        return text;
    for (qsizetype at = first; at >= 0; at = next(at + replacement.size()))
    {
        text.replace(at, find.size(), replacement);
        ++*pCount;
    }
    for (qsizetype at = next(0); at >= 0 && at < first; at = next(at + replacement.size()))
    {
        text.replace(at, find.size(), replacement);
        first += replacement.size() - find.size();
        ++*pCount;
    }
    return text;
}

// Replace All from the caret, in the middle of texts whose matches touch
// and overlap, with replacements shorter than, as long as and longer than
// the text found, whole word on and off: the text a plain loop makes.
TEST_F(FindReplaceTest, ReplaceAllFromTheCaretMakesTheTextOfAPlainReplaceAndSearchLoop)
{
    const char* const texts[] = {"aaaa aa aaa", "baaa", "xaa aax aaxaa", "ab_aab aa-aa", "aaaaaaa"};
    const char* const finds[] = {"aa", "aaa"};
    const char* const replacements[] = {"", "a", "b", "aa", "bb", "aab", "baaa"};
    CQryView* view = OpenEditor(QString(), 0, 0);
    ASSERT_NE(view, nullptr);
    frame->m_bPopulateFindWhat = 0;
    COVFindReplaceDialog* dialog = OpenDialog(view, true, QString(), false, false);
    ASSERT_NE(dialog, nullptr);
    int nCases = 0;
    for (const char* textUtf8 : texts)
        for (const char* findUtf8 : finds)
            for (const char* replacementUtf8 : replacements)
                for (const bool bWord : {false, true})
                {
                    const QString text = QString::fromUtf8(textUtf8);
                    const QString find = QString::fromUtf8(findUtf8);
                    const QString replacement = QString::fromUtf8(replacementUtf8);
                    for (qsizetype nCaret = 1; nCaret < text.size(); ++nCaret)
                    {
                        int nCount = 0;
                        const QString expected =
                            PlainReplaceAll(text, find, replacement, bWord, nCaret, &nCount);
                        if (nCount == 0)
                            continue;
                        SCOPED_TRACE(QStringLiteral("'%1', '%2' -> '%3', whole word %4, caret %5")
                                         .arg(text, find, replacement)
                                         .arg(bWord)
                                         .arg(nCaret)
                                         .toStdString());
                        ++nCases;
                        view->SetTextFromProgram(text, false);
                        view->GetRichEditCtrl().SetSel(static_cast<long>(nCaret),
                                                       static_cast<long>(nCaret));
                        dialog->FindCombo()->setEditText(find);
                        dialog->ReplaceCombo()->setEditText(replacement);
                        dialog->WholeWordCheck()->setChecked(bWord);
                        testsupport::ScopedModalScript count({IDOK});
                        dialog->ReplaceAllButton()->click();
                        EXPECT_EQ(view->toPlainText(), expected);
                        ASSERT_EQ(count.Requests().size(), 1u);
                        EXPECT_EQ(
                            count.Requests()[0].text,
                            QStringLiteral("%1 occurrence(s) have been replaced.").arg(nCount));
                    }
                }
    EXPECT_GT(nCases, 200);
}

TEST_F(FindReplaceTest, HistoriesAndOptionsAreWrittenOnlyAfterASearch)
{
    CQryView* view = OpenEditor(QStringLiteral("abc"), 0, 0);
    ASSERT_NE(view, nullptr);
    COVFindReplaceDialog* dialog = OpenDialog(view, true, QStringLiteral("abc"), true, false);
    ASSERT_NE(dialog, nullptr);
    dialog->CloseButton()->click();
    Settle();
    EXPECT_EQ(Dialog(), nullptr);
    EXPECT_EQ(GetProfileString(kFindSectionName, "Find_0", "<none>"), QStringLiteral("<none>"));
    EXPECT_EQ(GetProfileInt(kFindSectionName, "Match Case", -1), -1);

    for (const char* text : {"first", "abc"})
    {
        dialog = OpenDialog(view, true, QString::fromUtf8(text), true, false);
        ASSERT_NE(dialog, nullptr);
        dialog->ReplaceCombo()->setEditText(QStringLiteral("with"));
        testsupport::ScopedModalScript ended({IDOK});
        dialog->FindNextButton()->click();
        QPointer<COVFindReplaceDialog> open(dialog);
        PressKey(dialog, Qt::Key_Escape, Qt::NoModifier);
        EXPECT_FALSE(dialog->isVisible()) << "Esc closes the dialog";
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(open.isNull());
        EXPECT_EQ(Dialog(), nullptr);
    }
    EXPECT_EQ(GetProfileString(kFindSectionName, "Find_0", QString()), QStringLiteral("abc"));
    EXPECT_EQ(GetProfileString(kFindSectionName, "Find_1", QString()), QStringLiteral("first"));
    EXPECT_EQ(GetProfileString(kFindSectionName, "Replace_0", QString()), QStringLiteral("with"));
    EXPECT_EQ(GetProfileInt(kFindSectionName, "Match Case", 0), 1);

    dialog = OpenDialog(view, false, QString(), false, false);
    ASSERT_NE(dialog, nullptr);
    ASSERT_GE(dialog->FindCombo()->count(), 2);
    EXPECT_EQ(dialog->FindCombo()->itemText(0), QStringLiteral("abc"));
    EXPECT_EQ(dialog->FindCombo()->itemText(1), QStringLiteral("first"));
}

// The boxes hold what the user typed: an earlier search that the typing
// begins (in another case) is not put in its place, and the search or
// replacement is made with the typed text.
TEST_F(FindReplaceTest, FindWhatAndReplaceWithHoldWhatIsTypedIntoThemOverTheirHistories)
{
    const QString text = QStringLiteral("needle NEEDLEYY needle");
    const struct
    {
        const char* name;
        bool bReplaceAll; // Replace All with "pin" typed, else Find Next
        long nSelStart;   // the selection afterwards
        long nSelEnd;
        const char* after; // the text afterwards
    } cases[] = {
        {"Find Next", false, 7, 13, "needle NEEDLEYY needle"},
        {"Replace All", true, 0, 0, "pin pinYY pin"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Earlier searches for a text the typing begins, in capitals.
        WriteProfileString(kFindSectionName, std::optional<QString>(), std::optional<QString>());
        WriteProfileString(kFindSectionName, QStringLiteral("Find_0"), QStringLiteral("NEEDLEYY"));
        WriteProfileString(kFindSectionName, QStringLiteral("Replace_0"), QStringLiteral("PINXX"));
        CQryView* view = OpenEditor(text, 1, 1);
        ASSERT_NE(view, nullptr);
        PressKey(view, c.bReplaceAll ? Qt::Key_H : Qt::Key_F, Qt::ControlModifier);
        Settle();
        COVFindReplaceDialog* dialog = Dialog();
        ASSERT_NE(dialog, nullptr);
        dialog->MatchCaseCheck()->setChecked(false);
        dialog->WholeWordCheck()->setChecked(false);
        const auto type = [](QComboBox* box, const QString& typed)
        {
            box->lineEdit()->setFocus();
            box->lineEdit()->selectAll();
            testsupport::TypeKeys(box->lineEdit(), typed);
            EXPECT_EQ(box->currentText(), typed);
        };
        type(dialog->FindCombo(), QStringLiteral("needle"));
        {
            testsupport::ScopedModalScript answers({IDOK});
            if (c.bReplaceAll)
            {
                type(dialog->ReplaceCombo(), QStringLiteral("pin"));
                dialog->ReplaceAllButton()->click();
            }
            else
            {
                dialog->FindNextButton()->click();
            }
            WaitFor([&] { return !view->IsReplaceAllRunning(); });
            Settle();
        }
        EXPECT_EQ(view->GetRichEditCtrl().GetWindowText(), QString::fromUtf8(c.after));
        if (!c.bReplaceAll)
        {
            long nStart = -1;
            long nEnd = -1;
            view->GetRichEditCtrl().GetSel(nStart, nEnd);
            EXPECT_EQ(nStart, c.nSelStart);
            EXPECT_EQ(nEnd, c.nSelEnd);
        }
        // The history takes the text as typed.
        dialog->close();
        Settle();
        EXPECT_EQ(GetProfileString(kFindSectionName, "Find_0", QString()),
                  QStringLiteral("needle"));
        EXPECT_EQ(GetProfileString(kFindSectionName, "Find_1", QString()),
                  QStringLiteral("NEEDLEYY"));
    }
}

TEST_F(FindReplaceTest, TheEditMenuOffersFindAndReplaceAndFindNextOnceThereIsATextToFind)
{
    CQryView* view = OpenEditor(QStringLiteral("abc"), 0, 0);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(IsCommandEnabled(frame, ID_EDIT_FIND));
    EXPECT_TRUE(IsCommandEnabled(frame, ID_EDIT_REPLACE));
    EXPECT_FALSE(IsCommandEnabled(frame, ID_EDIT_REPEAT)) << "nothing to find again yet";
    ASSERT_TRUE(frame->Commands().Execute(ID_EDIT_FIND));
    Settle();
    ASSERT_NE(Dialog(), nullptr);
    EXPECT_TRUE(Dialog()->m_bFindOnly);
    ASSERT_TRUE(frame->Commands().Execute(ID_EDIT_REPLACE));
    Settle();
    ASSERT_NE(Dialog(), nullptr);
    EXPECT_FALSE(Dialog()->m_bFindOnly) << "Replace takes the place of Find";
    Dialog()->FindCombo()->setEditText(QStringLiteral("b"));
    Dialog()->FindNextButton()->click();
    EXPECT_TRUE(IsCommandEnabled(frame, ID_EDIT_REPEAT));
}

// Ctrl+F and Ctrl+H open the dialog with the program's own texts on its
// controls, each with its access key.
TEST_F(FindReplaceTest, TheFindAndReplaceDialogsShowTheProgramsTexts)
{
    CQryView* view = OpenEditor(QStringLiteral("abc"), 0, 0);
    ASSERT_NE(view, nullptr);
    for (const bool bReplace : {false, true})
    {
        PressKey(view, bReplace ? Qt::Key_H : Qt::Key_F, Qt::ControlModifier);
        Settle();
        COVFindReplaceDialog* dialog = Dialog();
        ASSERT_NE(dialog, nullptr);
        const std::pair<QAbstractButton*, const char*> controls[] = {
            {dialog->WholeWordCheck(), "Match &whole word"},
            {dialog->MatchCaseCheck(), "Match &case"},
            {dialog->UpRadio(), "&Up"},
            {dialog->DownRadio(), "&Down"},
            {dialog->FindNextButton(), "&Find Next"},
        };
        for (const auto& [control, text] : controls)
            EXPECT_EQ(control->text(), QString::fromUtf8(text)) << (bReplace ? "Replace" : "Find");
        EXPECT_EQ(dialog->windowTitle(),
                  bReplace ? QStringLiteral("Replace") : QStringLiteral("Find"));
        dialog->close();
        Settle();
    }
}
} // namespace

namespace
{
// Where the found text is on the screen: the selection's rectangle.
QRect SelectionOnScreen(CQryView* view)
{
    const QTextCursor selection = view->textCursor();
    QTextCursor first(selection);
    first.setPosition(selection.selectionStart());
    QTextCursor last(selection);
    last.setPosition(selection.selectionEnd());
    const QRect area = view->cursorRect(first).united(view->cursorRect(last));
    return QRect(view->viewport()->mapToGlobal(area.topLeft()), area.size());
}

TEST_F(FindReplaceTest, FindNextMovesTheDialogOffTheMatchItSelects)
{
    CQryView* view = OpenEditor(QString(), 0, 0);
    ASSERT_NE(view, nullptr);
    COVFindReplaceDialog* dialog = OpenDialog(view, false, QStringLiteral("needle"), false, false);
    ASSERT_NE(dialog, nullptr);
    const QRect screen = dialog->screen()->availableGeometry();
    const int nHeight = dialog->frameGeometry().height();
    // The editor's line nearest to a point of its viewport, as text lines
    // of the same height lie.
    QStringList lines;
    for (int i = 0; i < 200; ++i)
        lines << QStringLiteral("line %1").arg(i);
    view->SetTextFromProgram(lines.join(QLatin1Char('\n')), false);
    Settle();
    const int nBottomY = std::min(view->viewport()->height(),
                                  view->viewport()->mapFromGlobal(screen.bottomLeft()).y()) -
                         3 * view->cursorRect().height();
    const int nLowLine = view->cursorForPosition(QPoint(5, nBottomY)).blockNumber();

    enum class Where
    {
        Below,
        Above,
        Unmoved
    };
    struct Case
    {
        const char* name;
        int nLine;      // the line holding the text found
        bool bCovering; // the dialog stands over the match before the search
        Where expected;
    };
    const Case cases[] = {
        {"no room above a match at the top: below it", 0, true, Where::Below},
        {"room above a match further down: above it", nLowLine, true, Where::Above},
        {"a dialog clear of the match stays", nLowLine, false, Where::Unmoved},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        QStringList text = lines;
        text[c.nLine] = QStringLiteral("xx needle");
        view->SetTextFromProgram(text.join(QLatin1Char('\n')), false);
        long nLineStart = 0;
        for (int i = 0; i < c.nLine; ++i)
            nLineStart += static_cast<long>(text[i].size()) + 1;
        view->GetRichEditCtrl().SetSel(nLineStart, nLineStart);
        view->ensureCursorVisible();
        Settle();
        // Where the match will be selected, before the search.
        view->GetRichEditCtrl().SetSel(nLineStart + 3, nLineStart + 9);
        const QRect match = SelectionOnScreen(view);
        view->GetRichEditCtrl().SetSel(nLineStart, nLineStart);
        if (c.expected == Where::Below)
        {
            ASSERT_LT(match.top() - screen.top(), nHeight) << "the case needs a match near the top";
        }
        if (c.expected == Where::Above)
        {
            ASSERT_GT(match.top() - screen.top(), 2 * nHeight) << "the case needs room above";
        }
        const int nLeft = std::max(screen.left(), match.left() - 10);
        dialog->move(c.bCovering ? QPoint(nLeft, match.center().y() - nHeight / 2)
                                 : QPoint(nLeft, match.bottom() + nHeight));
        Settle();
        const QPoint placed = dialog->frameGeometry().topLeft();
        ASSERT_EQ(dialog->frameGeometry().intersects(match), c.bCovering);

        dialog->FindNextButton()->click();
        Settle();
        ASSERT_EQ(view->GetRichEditCtrl().GetSelText(), QStringLiteral("needle"));
        ASSERT_EQ(SelectionOnScreen(view), match) << "the editor did not scroll";
        const QRect after = dialog->frameGeometry();
        EXPECT_FALSE(after.intersects(match));
        switch (c.expected)
        {
        case Where::Below:
            EXPECT_GT(after.top(), match.bottom());
            EXPECT_LE(after.bottom(), screen.bottom());
            EXPECT_EQ(after.left(), placed.x());
            break;
        case Where::Above:
            EXPECT_LT(after.bottom(), match.top());
            EXPECT_GE(after.top(), screen.top());
            EXPECT_EQ(after.left(), placed.x());
            break;
        case Where::Unmoved:
            EXPECT_EQ(after.topLeft(), placed);
            break;
        }
    }
}

struct LongReplaceCase
{
    const char* name;
    const char* find;
    const char* replacement;
    bool bCase;
    long nCaret;       // where the search starts, as a share of the text in thousandths
    const char* dense; // a text repeated to make the script instead, matches close together
};

// A long script, Replace All from the caret: the same text as a plain
// replace of every match on a copy, the count of those matches, progress in
// the status bar while the editor takes no input, and one Undo bringing the
// whole text back.
TEST_F(FindReplaceTest, ReplaceAllInALongScriptMakesThePlainReplacementsInOneUndoStep)
{
    const LongReplaceCase cases[] = {
        {"any case, longer, from the start", "tab", "table_name", false, 0, nullptr},
        {"match case, shorter, round from the middle", "Tab", "T", true, 500, nullptr},
        {"any case, removed, round from near the end", "TAB", "", false, 990, nullptr},
        {"matches close together, from the start", "tab", "tables", false, 0, "Tab tab,TAB\n"},
    };
    for (const LongReplaceCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        QString original;
        if (c.dense)
        {
            while (original.size() < 700000)
                original += QString::fromUtf8(c.dense);
        }
        else
            original = LongScript(700000);
        const QString find = QString::fromUtf8(c.find);
        const QString replacement = QString::fromUtf8(c.replacement);
        const Qt::CaseSensitivity cs = c.bCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
        QString expected = original;
        expected.replace(find, replacement, cs);
        const long nMatches = original.count(find, cs);
        ASSERT_GT(nMatches, 1000);

        // The caret at the start of a line near the chosen share.
        const long nCaret =
            c.nCaret == 0
                ? 0
                : original.indexOf(QLatin1Char('\n'), original.size() * c.nCaret / 1000) + 1;
        CQryView* view = OpenEditor(original, nCaret, nCaret);
        ASSERT_NE(view, nullptr);
        const QString titleBefore = view->GetDocument()->GetTitle();
        ASSERT_FALSE(titleBefore.contains(QLatin1Char('*')));
        frame->m_bPopulateFindWhat = 0;
        COVFindReplaceDialog* dialog = OpenDialog(view, true, find, c.bCase, false);
        ASSERT_NE(dialog, nullptr);
        dialog->ReplaceCombo()->setEditText(replacement);
        testsupport::ScopedModalScript count({IDOK});
        dialog->ReplaceAllButton()->click();
        EXPECT_TRUE(view->isReadOnly()) << "the editor takes no input while the text is searched";
        EXPECT_TRUE(frame->m_strFindStatusText.startsWith(QStringLiteral("Replace All: ")))
            << frame->m_strFindStatusText.toStdString();
        ASSERT_TRUE(WaitFor([&] { return !count.Requests().empty(); }));
        EXPECT_EQ(count.Requests()[0].text,
                  QStringLiteral("%1 occurrence(s) have been replaced.").arg(nMatches));
        EXPECT_TRUE(view->toPlainText() == expected) << "not the text of a plain replace";
        EXPECT_FALSE(view->isReadOnly());
        EXPECT_TRUE(frame->m_strFindStatusText.isEmpty());
        dialog->close();
        Settle();
        const QString titleReplaced = view->GetDocument()->GetTitle();
        EXPECT_TRUE(titleReplaced.contains(QLatin1Char('*'))) << titleReplaced.toStdString();
        view->setFocus();
        PressKey(view, Qt::Key_Z, Qt::ControlModifier);
        ASSERT_TRUE(WaitFor([&] { return !view->isReadOnly(); }));
        EXPECT_TRUE(view->toPlainText() == original) << "one Undo does not restore the text";
        EXPECT_FALSE(view->document()->isUndoAvailable());
        // Only a load or a save takes the marker of a changed text off the
        // title; the Undo leaves it (the excerpt follows the text).
        Settle();
        EXPECT_EQ(
            view->GetDocument()->GetTitle().section(QStringLiteral(" - ("), 0, 0).toStdString(),
            titleReplaced.section(QStringLiteral(" - ("), 0, 0).toStdString());
        // One Redo makes every replacement again, and the Edit menu's Undo
        // takes them all back once more.
        PressKey(view, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_TRUE(WaitFor([&] { return !view->isReadOnly(); }));
        EXPECT_TRUE(view->toPlainText() == expected) << "one Redo does not replace again";
        EXPECT_FALSE(view->document()->isRedoAvailable());
        EXPECT_TRUE(frame->m_strFindStatusText.isEmpty());
        frame->Commands().GetAction(ID_EDIT_UNDO)->trigger();
        ASSERT_TRUE(WaitFor([&] { return !view->isReadOnly(); }));
        EXPECT_TRUE(view->toPlainText() == original) << "the menu's Undo does not restore the text";
        EXPECT_FALSE(view->document()->isUndoAvailable());
    }
}

// Undo and Redo of a Replace All through a long script go on while the
// window stays live, the status bar showing how far; Esc turns either back,
// leaving the text as it was and still one step to undo or redo.
TEST_F(FindReplaceTest, EscStopsTheUndoOrRedoOfAReplaceAllInALongScriptAndLeavesTheText)
{
    QString original;
    while (original.size() < 3000000)
        original += QStringLiteral("tab tab,TAB\n");
    QString expected = original;
    expected.replace(QStringLiteral("tab"), QStringLiteral("t"), Qt::CaseInsensitive);
    CQryView* view = OpenEditor(original, 0, 0);
    ASSERT_NE(view, nullptr);
    frame->m_bPopulateFindWhat = 0;
    COVFindReplaceDialog* dialog = OpenDialog(view, true, QStringLiteral("tab"), false, false);
    ASSERT_NE(dialog, nullptr);
    dialog->ReplaceCombo()->setEditText(QStringLiteral("t"));
    testsupport::ScopedModalScript count({IDOK});
    dialog->ReplaceAllButton()->click();
    ASSERT_TRUE(WaitFor([&] { return !count.Requests().empty(); }));
    ASSERT_TRUE(view->toPlainText() == expected);
    dialog->close();
    Settle();
    view->setFocus();

    PressKey(view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(view->isReadOnly()) << "the editor takes no input while the Undo goes on";
    EXPECT_TRUE(frame->m_strFindStatusText.startsWith(QStringLiteral("Undo: ")))
        << frame->m_strFindStatusText.toStdString();
    ASSERT_TRUE(WaitFor(
        [&] {
            return view->document()->characterCount() - 1 != expected.size() || !view->isReadOnly();
        }));
    ASSERT_TRUE(view->isReadOnly()) << "the Undo ended before Esc could be pressed";
    PressKey(view, Qt::Key_Escape, Qt::NoModifier);
    ASSERT_TRUE(WaitFor([&] { return !view->isReadOnly(); }));
    EXPECT_TRUE(view->toPlainText() == expected) << "Esc did not leave the replacements in place";
    EXPECT_FALSE(view->document()->isRedoAvailable());
    EXPECT_TRUE(frame->m_strFindStatusText.isEmpty());

    PressKey(view, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(WaitFor([&] { return !view->isReadOnly(); }));
    EXPECT_TRUE(view->toPlainText() == original) << "one Undo does not restore the text";
    EXPECT_FALSE(view->document()->isUndoAvailable());

    // Esc during the Redo: the text as it was before it, still one step to
    // redo.
    PressKey(view, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(frame->m_strFindStatusText.startsWith(QStringLiteral("Redo: ")))
        << frame->m_strFindStatusText.toStdString();
    ASSERT_TRUE(WaitFor(
        [&] {
            return view->document()->characterCount() - 1 != original.size() || !view->isReadOnly();
        }));
    ASSERT_TRUE(view->isReadOnly()) << "the Redo ended before Esc could be pressed";
    PressKey(view, Qt::Key_Escape, Qt::NoModifier);
    ASSERT_TRUE(WaitFor([&] { return !view->isReadOnly(); }));
    EXPECT_TRUE(view->toPlainText() == original) << "Esc did not turn the Redo back";
    EXPECT_FALSE(view->document()->isUndoAvailable());
    PressKey(view, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(WaitFor([&] { return !view->isReadOnly(); }));
    EXPECT_TRUE(view->toPlainText() == expected) << "one Redo does not replace again";
}

// Esc, in the editor or in the dialog, stops a Replace All going through a
// long script, while it searches or while it replaces: nothing replaced,
// no count, nothing to undo or redo, and the editor takes input again.
TEST_F(FindReplaceTest, EscStopsAReplaceAllInALongScriptAndLeavesTheTextAsItWas)
{
    const struct
    {
        const char* name;
        bool bInDialog;
        bool bWhileReplacing; // Esc once the first replacements are made
    } cases[] = {
        {"Esc in the editor while it searches", false, false},
        {"Esc in the dialog while it searches", true, false},
        {"Esc in the editor while it replaces", false, true},
    };
    QString dense;
    while (dense.size() < 3000000)
        dense += QStringLiteral("tab tab,TAB\n");
    const QString script = LongScript(3000000);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Close matches make many replacements, so replacing takes a while.
        const QString& original = c.bWhileReplacing ? dense : script;
        CQryView* view = OpenEditor(original, 0, 0);
        ASSERT_NE(view, nullptr);
        frame->m_bPopulateFindWhat = 0;
        COVFindReplaceDialog* dialog = OpenDialog(view, true, QStringLiteral("tab"), false, false);
        ASSERT_NE(dialog, nullptr);
        dialog->ReplaceCombo()->setEditText(QStringLiteral("t"));
        testsupport::ScopedModalScript none({});
        dialog->ReplaceAllButton()->click();
        ASSERT_TRUE(view->isReadOnly()) << "the search did not go on in the background";
        if (c.bWhileReplacing)
        {
            ASSERT_TRUE(WaitFor(
                [&] { return view->document()->isUndoAvailable() || !view->isReadOnly(); }));
            ASSERT_TRUE(view->isReadOnly()) << "the replacing ended before Esc could be pressed";
            ASSERT_FALSE(view->toPlainText() == original) << "nothing replaced yet";
        }
        QWidget* target = c.bInDialog ? static_cast<QWidget*>(dialog) : view;
        PressKey(target, Qt::Key_Escape, Qt::NoModifier);
        ASSERT_TRUE(WaitFor([&] { return !view->isReadOnly(); }));
        Settle();
        EXPECT_TRUE(none.Requests().empty()) << "a stopped Replace All reports no count";
        EXPECT_TRUE(view->toPlainText() == original);
        EXPECT_FALSE(view->document()->isUndoAvailable());
        EXPECT_FALSE(view->document()->isRedoAvailable());
        EXPECT_TRUE(frame->m_strFindStatusText.isEmpty());
        EXPECT_EQ(Dialog(), dialog) << "Esc stopped the search rather than closing the dialog";
        if (Dialog())
            dialog->close();
        Settle();
    }
}

// Find Next and Find Previous through a long script stop where a plain
// search of a copy of the text finds the whole word, wherever the matches
// lie, and the round ends with the message.
TEST_F(FindReplaceTest, FindNextAndPreviousInALongScriptStopAtThePlacesOfAPlainSearch)
{
    QString text = LongScript(2300000);
    // Matches and near-misses spread at uneven distances over the text.
    const QString words[] = {QStringLiteral(" needle "), QStringLiteral("(Needle)"),
                             QStringLiteral(" needles "), QStringLiteral(" _needle ")};
    for (qsizetype at = 17, i = 0; at + 10 < text.size(); at += 65521 + 4099 * (i % 5), ++i)
        text.replace(at, words[i % 4].size(), words[i % 4]);
    // And across each power of two a reader of the text in pieces might
    // cut at.
    for (qsizetype edge = 1 << 12; edge < text.size(); edge *= 2)
        text.replace(edge - 4, 8, QStringLiteral(" needle "));
    const QString tail = QStringLiteral(" needle");
    text.replace(text.size() - tail.size(), tail.size(), tail);
    std::vector<long> expected;
    for (qsizetype at = text.indexOf(QStringLiteral("needle"), 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(QStringLiteral("needle"), at + 1, Qt::CaseInsensitive))
    {
        const auto isWord = [](QChar ch) { return ch.isLetterOrNumber() || ch == u'_'; };
        const bool bBefore = at > 0 && isWord(text[at - 1]);
        const bool bAfter = at + 6 < text.size() && isWord(text[at + 6]);
        if (!bBefore && !bAfter)
            expected.push_back(static_cast<long>(at));
    }
    ASSERT_GT(expected.size(), 10u);

    for (const bool bUp : {false, true})
    {
        SCOPED_TRACE(bUp ? "Find Previous" : "Find Next");
        CQryView* view = OpenEditor(text, bUp ? static_cast<long>(text.size()) : 0,
                                    bUp ? static_cast<long>(text.size()) : 0);
        ASSERT_NE(view, nullptr);
        frame->m_bPopulateFindWhat = 0;
        COVFindReplaceDialog* dialog =
            OpenDialog(view, false, QStringLiteral("NEEDLE"), false, true);
        ASSERT_NE(dialog, nullptr);
        (bUp ? dialog->UpRadio() : dialog->DownRadio())->setChecked(true);
        std::vector<long> found;
        {
            testsupport::ScopedModalScript ended({IDOK});
            for (std::size_t i = 0; i <= expected.size() && ended.Requests().empty(); ++i)
            {
                dialog->FindNextButton()->click();
                // A search of a long text goes on from the event loop.
                while (view->IsFindRunning())
                    QCoreApplication::processEvents();
                if (ended.Requests().empty())
                    found.push_back(SelStart(view));
            }
            EXPECT_EQ(ended.Requests().size(), 1u) << "the round did not end";
        }
        std::vector<long> wanted = expected;
        if (bUp)
            std::reverse(wanted.begin(), wanted.end());
        EXPECT_EQ(found, wanted);
        dialog->close();
        Settle();
    }
}
} // namespace

// F3 and Shift+F3 in a long script search from the event loop with their
// progress in the status bar and the editor taking no input; Esc stops the
// search with the selection as it was and no message, and the next F3
// searches as the first would have. Without Esc the search ends where a
// search at once ends.
TEST_F(FindReplaceTest, AFindInALongScriptShowsItsProgressAndEscLeavesTheSelection)
{
    QString text = LongScript(6000000);
    const long nMatch = static_cast<long>(text.size() / 3);
    text.replace(nMatch, 8, QStringLiteral(" needle "));
    for (const bool bUp : {false, true})
    {
        SCOPED_TRACE(bUp ? "Shift+F3" : "F3");
        // Down from the middle comes round to the match; up from the end
        // reaches it after two thirds of the text.
        const long nCaret =
            bUp ? static_cast<long>(text.size()) : static_cast<long>(text.size() / 2);
        CQryView* view = OpenEditor(text, nCaret, nCaret);
        ASSERT_NE(view, nullptr);
        frame->m_strEditorFindText = QStringLiteral("NEEDLE");
        frame->m_bEditorFindMatchCase = 0;
        GetRichEditFindState().strFind.clear();
        testsupport::ScopedModalScript noBox({});
        PressKey(view, Qt::Key_F3, bUp ? Qt::ShiftModifier : Qt::NoModifier);
        ASSERT_TRUE(view->IsFindRunning()) << "a long search goes on from the event loop";
        EXPECT_TRUE(view->isReadOnly());
        QElapsedTimer clock;
        clock.start();
        while (view->IsFindRunning() &&
               !frame->m_strFindStatusText.endsWith(QStringLiteral("% (Esc stops)")) &&
               clock.elapsed() < 60000)
            QCoreApplication::processEvents();
        ASSERT_TRUE(view->IsFindRunning());
        EXPECT_TRUE(frame->m_strFindStatusText.startsWith(QStringLiteral("Find: ")))
            << frame->m_strFindStatusText.toStdString();
        PressKey(view, Qt::Key_Escape, Qt::NoModifier);
        Settle();
        EXPECT_FALSE(view->IsFindRunning());
        EXPECT_EQ(SelStart(view), nCaret) << "Esc leaves the selection";
        EXPECT_EQ(view->GetRichEditCtrl().GetSelText(), QString());
        EXPECT_FALSE(view->isReadOnly());
        EXPECT_TRUE(noBox.Requests().empty());
        EXPECT_FALSE(frame->m_strFindStatusText.contains(QStringLiteral("Esc stops")));

        PressKey(view, Qt::Key_F3, bUp ? Qt::ShiftModifier : Qt::NoModifier);
        while (view->IsFindRunning())
            QCoreApplication::processEvents();
        EXPECT_EQ(SelStart(view), nMatch + 1);
        EXPECT_EQ(view->GetRichEditCtrl().GetSelText(), QStringLiteral("needle"));
        EXPECT_TRUE(noBox.Requests().empty());
        CChildFrame* window = frame->m_queryWindows.back();
        Doc(window)->SetModifiedFlag(FALSE);
        window->DestroyWindow();
        Settle();
    }
}

// Closing a window while a long search goes on in its editor: the window
// goes as any unmodified window goes, the search with it, and the window
// left takes its keys again: a typed character and Ctrl+Z, which a search
// holds back while it runs.
TEST_F(FindReplaceTest, ClosingTheWindowWhileALongSearchGoesOnEndsTheSearchWithIt)
{
    CQryView* left = OpenEditor(QStringLiteral("SELECT 1;"), 9, 9);
    ASSERT_NE(left, nullptr);
    CChildFrame* leftWindow = frame->m_queryWindows.back();
    CQryView* view = OpenEditor(LongScript(6000000), 0, 0);
    ASSERT_NE(view, nullptr);
    CChildFrame* window = frame->m_queryWindows.back();
    frame->m_strEditorFindText = QStringLiteral("NEEDLE");
    GetRichEditFindState().strFind.clear();
    testsupport::ScopedModalScript noBox({});
    PressKey(view, Qt::Key_F3, Qt::NoModifier);
    ASSERT_TRUE(view->IsFindRunning()) << "a long search goes on from the event loop";
    QPointer<CQryView> watch(view);
    Doc(window)->SetModifiedFlag(FALSE);
    window->PostMessage(WM_CLOSE);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return watch.isNull(); }));
    ASSERT_TRUE(testsupport::LetQueuedWorkRun());
    EXPECT_EQ(frame->m_queryWindows.size(), 1u);
    EXPECT_TRUE(noBox.Requests().empty());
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

// Replace in a long script replaces the selected match at once and looks
// for the next one from the event loop, as Find Next does: two matches, the
// second far on; each click of Replace ends on the next match, then on the
// message.
TEST_F(FindReplaceTest, ReplaceInALongScriptLooksForTheNextMatchFromTheEventLoop)
{
    QString text = LongScript(4000000);
    const long nFirst = 1000;
    const long nSecond = static_cast<long>(text.size()) - 1000;
    text.replace(nFirst, 8, QStringLiteral(" needle "));
    text.replace(nSecond, 8, QStringLiteral(" needle "));
    CQryView* view = OpenEditor(text, 0, 0);
    ASSERT_NE(view, nullptr);
    frame->m_bPopulateFindWhat = 0;
    COVFindReplaceDialog* dialog = OpenDialog(view, true, QStringLiteral("needle"), false, true);
    ASSERT_NE(dialog, nullptr);
    dialog->ReplaceCombo()->setEditText(QStringLiteral("pin"));
    testsupport::ScopedModalScript ended({IDOK});
    const auto click = [&]
    {
        dialog->ReplaceButton()->click();
        const bool bRunning = view->IsFindRunning();
        while (view->IsFindRunning())
            QCoreApplication::processEvents();
        return bRunning;
    };
    EXPECT_TRUE(click()) << "the search goes on from the event loop";
    EXPECT_EQ(SelStart(view), nFirst + 1);
    EXPECT_TRUE(click());
    EXPECT_EQ(SelStart(view), nSecond + 1 - 3) << "after the first replacement";
    EXPECT_EQ(view->GetRichEditCtrl().GetSelText(), QStringLiteral("needle"));
    EXPECT_TRUE(click());
    EXPECT_EQ(ended.Requests().size(), 1u) << "the round ended with its message";
    QString expected = text;
    expected.replace(nSecond + 1, 6, QStringLiteral("pin"));
    expected.replace(nFirst + 1, 6, QStringLiteral("pin"));
    EXPECT_TRUE(view->toPlainText() == expected);
    dialog->close();
    Settle();
}
