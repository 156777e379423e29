// Find in the results pane: the grid search cycle through the Find in Grid
// dialog and F3 (case, entire cell, rows or columns, the round back to the
// start, a long cell found by its whole text, NULL cells), its end message,
// the dialog's history and options, the messages text searched through the
// shared find dialog, F3 and Shift+F3, and F3 going on with the last search
// in another query window.
#include "dialogs/EditGridFindDlg.h"
#include "editor/OVFindReplaceDialog.h"
#include "platform/registry/Profile.h"
#include "platform/ui/Modal.h"
#include "results/LongCellText.h"
#include "tests/results/ResultWindowFixture.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/KeyPress.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QCheckBox>
#include <QComboBox>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace
{
using resultstest::ResultSet;
using testsupport::SettleEvents;

const QString kGridFindSection = QStringLiteral("Options\\Results\\Grid\\Find");
const QString kLongKey = QStringLiteral("0f3c8a10-5b2e-4c4d-9e7a-1a2b3c4d5e6f");
// A long value whose end the grid does not show.
const QString kLongValue = QString(400, QLatin1Char('x')) + QStringLiteral(" needle");

// Captions a, b, c; NULL values show as empty cells.
ResultSet Fruit()
{
    return ResultSet{{"a", "b", "c"},
                     {{"apple", "Banana", ""},
                      {"APPLE pie", "cherry", "apple"},
                      {kLongTextPrefix + kLongKey, "pineapple", ""}}};
}

// What the Find in Grid dialog is to be given.
struct GridFindChoice
{
    QString text;
    bool matchCase = false;
    bool entireCell = false;
    bool byRows = true;
};

using Cell = std::pair<long, long>;

// Answers the Find in Grid dialog with a choice and every message box with
// OK, keeping what the boxes said and what the dialog proposed.
class FindScript
{
public:
    explicit FindScript(std::optional<GridFindChoice> choice = std::nullopt)
        : m_choice(std::move(choice)),
          m_scope(
              [this](const ui::ModalRequest& request)
              {
                  if (request.kind == QStringLiteral("MessageBox"))
                  {
                      messages.push_back(request.text);
                      return IDOK;
                  }
                  auto* dialog = dynamic_cast<CEditGridFindDlg*>(request.dialog);
                  if (!dialog || !m_choice)
                  {
                      ADD_FAILURE() << "unexpected " << request.kind.toStdString();
                      return IDCANCEL;
                  }
                  ++dialogs;
                  proposed = dialog->FindCombo()->currentText();
                  proposedByRows = dialog->RowsRadio()->isChecked();
                  // A null text takes what the dialog proposes.
                  if (!m_choice->text.isNull())
                      dialog->FindCombo()->setEditText(m_choice->text);
                  dialog->MatchCaseCheck()->setChecked(m_choice->matchCase);
                  dialog->EntireCellCheck()->setChecked(m_choice->entireCell);
                  (m_choice->byRows ? dialog->RowsRadio() : dialog->ColumnsRadio())
                      ->setChecked(true);
                  return IDOK;
              })
    {
    }

    std::vector<QString> messages;
    int dialogs = 0;
    QString proposed;
    bool proposedByRows = false;

private:
    std::optional<GridFindChoice> m_choice;
    testsupport::ModalAnswererScope m_scope;
};

class ResultFindTest : public resultstest::ResultWindowTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ResultWindowTest::SetUp());
        ForgetFindSettings();
    }

    void TearDown() override
    {
        // Later tests of this program start without this one's searches.
        ForgetFindSettings();
        ResultWindowTest::TearDown();
    }

    void ForgetFindSettings()
    {
        WriteProfileString(kGridFindSection, std::optional<QString>(), std::optional<QString>());
        WriteProfileString(QStringLiteral("General\\Find"), std::optional<QString>(),
                           std::optional<QString>());
        frame->SetGridFindSettings(GridFindSettings());
        frame->CloseTextFindDialog();
        frame->SetTextFindState(TextFindRequest());
        frame->m_strEditorFindText.clear();
        frame->m_bDisplayInfoMessages = 1;
        SettleEvents();
    }

    void ShowFruit() { ShowGrid(Fruit(), kLongKey, kLongValue); }

    // A key pressed on the grid shown, as the user presses it.
    void PressOnGrid(CChildFrame* target, int key, Qt::KeyboardModifiers modifiers = {})
    {
        QTableView* view = WindowStateOf(*target).m_pResultView->m_pGrid->GetControl()->View();
        view->setFocus();
        SettleEvents();
        testsupport::PressKey(view, key, modifiers);
        SettleEvents();
    }

    // A key pressed on the messages text.
    void PressOnText(CChildFrame* target, int key, Qt::KeyboardModifiers modifiers = {})
    {
        CResultView* pane = WindowStateOf(*target).m_pResultView;
        pane->setFocus();
        SettleEvents();
        testsupport::PressKey(pane, key, modifiers);
        SettleEvents();
    }

    // The main window comes to the front (from the find dialog) and widget
    // takes the focus, as after a click on it.
    void Focus(QWidget* widget)
    {
        frame->activateWindow();
        SettleEvents();
        widget->setFocus();
        SettleEvents();
    }

    Cell Current() const { return {Control()->GetRow(), Control()->GetCol()}; }
    Cell SelectionEnd() const { return {Control()->GetRowSel(), Control()->GetColSel()}; }

    void ShowText(CChildFrame* target, const QString& text)
    {
        WindowStateOf(*target).m_lock.Lock();
        WindowStateOf(*target).m_strMessages = text;
        WindowStateOf(*target).m_lock.Unlock();
        target->ShowMessagesPane();
        SettleEvents();
    }

    // The item of command nID in the main window's menus, brought up to date
    // as when its menu opens.
    QAction* MenuItem(UINT nID) const
    {
        for (QAction* top : frame->menuBar()->actions())
        {
            if (!top->menu())
                continue;
            if (QAction* item = testsupport::FindCommandItem(top->menu(), nID))
            {
                frame->Commands().UpdateMenu(top->menu());
                for (QMenu* sub : top->menu()->findChildren<QMenu*>())
                    frame->Commands().UpdateMenu(sub);
                return item;
            }
        }
        return nullptr;
    }

    static COVFindReplaceDialog* OpenFindDialog() { return GetRichEditFindState().pFindReplaceDlg; }

    static std::pair<long, long> TextSelection(CChildFrame* target)
    {
        long nStart = 0;
        long nEnd = 0;
        WindowStateOf(*target).m_pResultView->GetRichEditCtrl().GetSel(nStart, nEnd);
        return {nStart, nEnd};
    }
};

TEST_F(ResultFindTest, GridSearchVisitsEachMatchOnceAndEndsWhereItBegan)
{
    ShowFruit();
    const QString finished = QStringLiteral("Finished searching for: \n'%1'");
    struct Case
    {
        const char* name;
        GridFindChoice choice;
        Cell start;
        std::vector<Cell> visits;
    };
    const Case cases[] = {
        {"a substring in any case, by rows; the start cell is never reported",
         {"apple"},
         {1, 1},
         {{2, 1}, {2, 3}, {3, 2}}},
        {"match case leaves out the upper-case cell", {"apple", true}, {1, 1}, {{2, 3}, {3, 2}}},
        {"entire cell in any case finds an upper-case cell",
         {"apple pie", false, true},
         {1, 1},
         {{2, 1}}},
        {"a substring with match case misses it", {"apple pie", true}, {1, 1}, {}},
        {"entire cell with match case misses a cell in another case",
         {"apple pie", true, true},
         {1, 1},
         {}},
        {"entire cell with match case finds the cell in its own case",
         {"APPLE pie", true, true},
         {1, 1},
         {{2, 1}}},
        {"entire cell skips cells that only hold the text",
         {"apple", false, true},
         {1, 2},
         {{2, 3}, {1, 1}}},
        {"by columns, down each column and over the NULL cells",
         {"apple", false, false, false},
         {1, 1},
         {{2, 1}, {3, 2}, {2, 3}}},
        {"rows above the current cell come after the round, in row order",
         {"apple"},
         {2, 2},
         {{2, 3}, {3, 2}, {1, 1}, {2, 1}}},
        {"a long cell is found by its whole text", {"needle"}, {1, 1}, {{3, 1}}},
        {"a text held nowhere", {"zebra"}, {2, 2}, {}},
        // Only the row numbers hold digits: they are not data.
        {"the row numbers are not searched by rows", {"2"}, {1, 1}, {}},
        {"the row numbers are not searched by columns", {"3", false, false, false}, {1, 1}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Select(c.start.first, c.start.second, c.start.first, c.start.second);
        FindScript script(c.choice);
        // The grid menu's Find... asks for the text and finds the first.
        ASSERT_TRUE(ChooseFromMenu(ID_EDIT_FIND));
        EXPECT_EQ(script.dialogs, 1);
        std::vector<Cell> visited;
        for (std::size_t i = 0; i < c.visits.size() + 3 && script.messages.empty(); ++i)
        {
            if (i > 0)
                PressOnGrid(window, Qt::Key_F3);
            if (script.messages.empty())
            {
                visited.push_back(Current());
                EXPECT_EQ(SelectionEnd(), Current()) << "one cell is selected";
            }
        }
        EXPECT_EQ(visited, c.visits);
        ASSERT_EQ(script.messages.size(), 1u);
        EXPECT_EQ(script.messages.front(), finished.arg(c.choice.text));
        // The cycle ends on its last match, or where it began.
        EXPECT_EQ(Current(), c.visits.empty() ? c.start : c.visits.back());
    }
}

TEST_F(ResultFindTest, GridSearchStartsAgainAfterItsEndAndAfterOtherKeys)
{
    ShowFruit();
    Select(1, 1, 1, 1);
    FindScript script(GridFindChoice{QStringLiteral("apple"), true});
    ASSERT_TRUE(ChooseFromMenu(ID_EDIT_FIND));
    EXPECT_EQ(Current(), Cell(2, 3));
    EXPECT_EQ(frame->m_strFindStatusText,
              QStringLiteral("Press F3 to find the subsequent occurrence(s)"));
    PressOnGrid(window, Qt::Key_F3);
    EXPECT_EQ(Current(), Cell(3, 2));
    // Shift+F3 does nothing in a grid.
    PressOnGrid(window, Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(Current(), Cell(3, 2));
    PressOnGrid(window, Qt::Key_F3);
    ASSERT_EQ(script.messages.size(), 1u);
    // The next F3 begins a new round from where the last one stopped, and
    // finds the cell where the last one began.
    PressOnGrid(window, Qt::Key_F3);
    EXPECT_EQ(Current(), Cell(1, 1));
    // Another key begins a new round too: its anchor is the cell then current.
    PressOnGrid(window, Qt::Key_Down);
    ASSERT_EQ(Current(), Cell(2, 1));
    const Cell visits[] = {{2, 3}, {3, 2}, {1, 1}};
    for (const Cell& cell : visits)
    {
        PressOnGrid(window, Qt::Key_F3);
        EXPECT_EQ(Current(), cell);
    }
    EXPECT_EQ(script.messages.size(), 1u);
    PressOnGrid(window, Qt::Key_F3);
    EXPECT_EQ(script.messages.size(), 2u);
    EXPECT_EQ(script.dialogs, 1) << "F3 searches without the dialog";
}

TEST_F(ResultFindTest, EndOfGridSearchIsToldAsTheOptionsSay)
{
    ShowFruit();
    const QString longText = QString(701, QLatin1Char('q'));
    struct Case
    {
        const char* name;
        QString text;
        int displayInfo;
        QString message;
    };
    const Case cases[] = {
        {"in a box", QStringLiteral("zebra"), 1,
         QStringLiteral("Finished searching for: \n'zebra'")},
        {"a long text is cut to 700 characters", longText, 1,
         QStringLiteral("Finished searching for: \n'") + longText.left(700) +
             QStringLiteral("...'")},
        {"in the status bar without the box", QStringLiteral("zebra"), 0,
         QStringLiteral("Finished searching for: 'zebra'")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        frame->m_bDisplayInfoMessages = c.displayInfo;
        FindScript script(GridFindChoice{c.text});
        ASSERT_TRUE(ChooseFromMenu(ID_EDIT_FIND));
        if (c.displayInfo)
        {
            ASSERT_EQ(script.messages.size(), 1u);
            EXPECT_EQ(script.messages.front(), c.message);
        }
        else
        {
            EXPECT_TRUE(script.messages.empty());
            EXPECT_EQ(frame->m_strFindStatusText, c.message);
        }
    }
}

TEST_F(ResultFindTest, FindInGridDialogKeepsItsHistoryAndOptions)
{
    ShowFruit();
    Select(2, 2, 2, 2);
    {
        FindScript script(GridFindChoice{QStringLiteral("cherry"), true, true, true});
        PressOnGrid(window, Qt::Key_F, Qt::ControlModifier);
        EXPECT_EQ(script.dialogs, 1);
        // The current cell is proposed; with nothing stored the dialog
        // starts on columns.
        EXPECT_EQ(script.proposed, QStringLiteral("cherry"));
        EXPECT_FALSE(script.proposedByRows);
        // The only match is the current cell: nothing else is found.
        ASSERT_EQ(script.messages.size(), 1u);
        EXPECT_EQ(Current(), Cell(2, 2));
    }
    EXPECT_EQ(GetProfileString(kGridFindSection, QStringLiteral("Find_0"), QString()),
              QStringLiteral("cherry"));
    EXPECT_EQ(GetProfileInt(kGridFindSection, "Match Case", -1), 1);
    EXPECT_EQ(GetProfileInt(kGridFindSection, "Match Entire Cell Contents", -1), 1);
    EXPECT_EQ(GetProfileInt(kGridFindSection, "Search by Rows", -1), 1);

    // Without Populate Find What the most recent text is proposed, and the
    // stored options are preset.
    frame->m_bPopulateFindWhat = 0;
    FindScript again(GridFindChoice{QStringLiteral("banana")});
    PressOnGrid(window, Qt::Key_F, Qt::ControlModifier);
    frame->m_bPopulateFindWhat = 1;
    EXPECT_EQ(again.proposed, QStringLiteral("cherry"));
    EXPECT_TRUE(again.proposedByRows);
    EXPECT_EQ(Current(), Cell(1, 2));
    EXPECT_EQ(GetProfileString(kGridFindSection, QStringLiteral("Find_1"), QString()),
              QStringLiteral("cherry"));
    EXPECT_EQ(frame->GetGridFindSettings().strFind, QStringLiteral("banana"));
}

TEST_F(ResultFindTest, ALongCellProposesNoKeyOfItsOwn)
{
    ShowFruit();
    Select(2, 2, 2, 2);
    {
        FindScript script(GridFindChoice{QStringLiteral("cherry")});
        PressOnGrid(window, Qt::Key_F, Qt::ControlModifier);
        ASSERT_EQ(script.dialogs, 1);
    }
    // The long cell's own text is the program's key: the dialog proposes
    // the most recent search instead, as for an empty cell.
    Select(3, 1, 3, 1);
    FindScript script(GridFindChoice{QString()});
    PressOnGrid(window, Qt::Key_F, Qt::ControlModifier);
    ASSERT_EQ(script.dialogs, 1);
    EXPECT_EQ(script.proposed, QStringLiteral("cherry"));
    EXPECT_EQ(frame->GetGridFindSettings().strFind, QStringLiteral("cherry"));
    EXPECT_EQ(Current(), Cell(2, 2));
    for (int i = 0; i <= 20; ++i)
        EXPECT_FALSE(GetProfileString(kGridFindSection, QStringLiteral("Find_%1").arg(i), QString())
                         .contains(kLongKey))
            << "history entry " << i;
}

TEST_F(ResultFindTest, TextIsSearchedWithTheSharedFindDialog)
{
    //                       0         1         2         3
    //                       0123456789012345678901234567890123456
    ShowText(window, QStringLiteral("alpha beta Alpha gamma alpha_x alpha"));
    View()->GetRichEditCtrl().SetSel(0, 0);
    FindScript script;
    // Edit > Find on the text opens the program's find dialog, find-only.
    View()->setFocus();
    SettleEvents();
    QAction* find = MenuItem(ID_EDIT_FIND);
    ASSERT_NE(find, nullptr);
    ASSERT_TRUE(find->isEnabled());
    find->trigger();
    SettleEvents();
    COVFindReplaceDialog* dialog = OpenFindDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->m_bFindOnly, 1);
    EXPECT_FALSE(dialog->ReplaceButton()->isVisible());
    // The word at the caret is proposed.
    EXPECT_EQ(dialog->FindCombo()->currentText(), QStringLiteral("alpha"));

    dialog->WholeWordCheck()->setChecked(true);
    dialog->MatchCaseCheck()->setChecked(false);
    dialog->DownRadio()->setChecked(true);
    dialog->FindNextButton()->click();
    SettleEvents();
    using Sel = std::pair<long, long>;
    // Whole word passes over alpha_x; the search went on from the selected word.
    EXPECT_EQ(TextSelection(window), Sel(11, 16));
    PressOnText(window, Qt::Key_F3);
    EXPECT_EQ(TextSelection(window), Sel(31, 36));
    EXPECT_TRUE(script.messages.empty());
    // The round came back to where it began.
    PressOnText(window, Qt::Key_F3);
    ASSERT_EQ(script.messages.size(), 1u);
    EXPECT_EQ(script.messages.front(), QStringLiteral("Finished searching for: \n'alpha'"));
    EXPECT_EQ(TextSelection(window), Sel(31, 36));
    // Shift+F3 begins a new round upwards.
    PressOnText(window, Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(TextSelection(window), Sel(11, 16));
    EXPECT_TRUE(dialog->UpRadio()->isChecked()) << "the dialog shows the direction";
    EXPECT_EQ(GetRichEditFindState().strFind, QStringLiteral("alpha"));
    EXPECT_TRUE(GetRichEditFindState().bWord);

    // Ctrl+F again brings back the same dialog.
    PressOnText(window, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(OpenFindDialog(), dialog);
    dialog->close();
    SettleEvents();
    EXPECT_EQ(OpenFindDialog(), nullptr);
    EXPECT_EQ(
        GetProfileString(QStringLiteral("General\\Find"), QStringLiteral("Find_0"), QString()),
        QStringLiteral("alpha"));
}

TEST_F(ResultFindTest, FindDialogStaysWithThePaneOnlyOverItsText)
{
    ShowFruit();
    struct Case
    {
        const char* name;
        std::function<void()> step;
        bool stays;
    };
    const Case cases[] = {
        {"the pane gets the focus back over its text",
         [&]
         {
             Focus(WindowStateOf(*window).m_pQryView);
             Focus(View());
         },
         true},
        {"the pane shows a grid when it gets the focus",
         [&]
         {
             Focus(WindowStateOf(*window).m_pQryView);
             window->GoToGrid(1);
             SettleEvents();
             Focus(View());
         },
         false},
        {"Messages or Results Grid while the pane has the focus",
         [&]
         {
             Focus(View());
             QAction* toggle = MenuItem(ID_TOGGLE_MESSAGES_OR_GRID);
             ASSERT_NE(toggle, nullptr);
             toggle->trigger();
         },
         false},
        {"the editor's Replace dialog when the pane gets the focus",
         [&]
         {
             frame->CloseTextFindDialog();
             SettleEvents();
             Focus(WindowStateOf(*window).m_pQryView);
             QAction* replace = MenuItem(ID_EDIT_REPLACE);
             ASSERT_NE(replace, nullptr);
             replace->trigger();
             SettleEvents();
             ASSERT_NE(OpenFindDialog(), nullptr);
             ASSERT_EQ(OpenFindDialog()->m_bFindOnly, 0);
             Focus(View());
         },
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ShowText(window, QStringLiteral("one two"));
        PressOnText(window, Qt::Key_F, Qt::ControlModifier);
        ASSERT_NE(OpenFindDialog(), nullptr);
        c.step();
        SettleEvents();
        EXPECT_EQ(OpenFindDialog() != nullptr, c.stays);
        frame->CloseTextFindDialog();
        SettleEvents();
    }
}

TEST_F(ResultFindTest, FindNextGoesOnWithTheLastSearchInAnotherWindow)
{
    ShowFruit();
    Select(1, 1, 1, 1);
    {
        FindScript script(GridFindChoice{QStringLiteral("cherry")});
        ASSERT_TRUE(ChooseFromMenu(ID_EDIT_FIND));
        EXPECT_EQ(Current(), Cell(2, 2));
    }
    CChildFrame* first = window;
    CChildFrame* second = OpenDisconnectedWindow();
    ASSERT_NE(second, nullptr);
    second->OnToggleOutput();
    SettleEvents();
    window = second;
    ShowFruit();
    Select(1, 1, 1, 1);
    {
        // F3 in the other window's grid searches at once for the same text.
        FindScript script;
        PressOnGrid(second, Qt::Key_F3);
        EXPECT_EQ(Current(), Cell(2, 2));
        EXPECT_TRUE(script.messages.empty());
    }

    // The same holds for the text: a search in one window's messages, then
    // F3 in the other's.
    ShowText(first, QStringLiteral("one two three two"));
    WindowStateOf(*first).m_pResultView->GetRichEditCtrl().SetSel(0, 0);
    {
        FindScript script;
        window = first;
        PressOnText(first, Qt::Key_F, Qt::ControlModifier);
        COVFindReplaceDialog* dialog = OpenFindDialog();
        ASSERT_NE(dialog, nullptr);
        dialog->FindCombo()->setEditText(QStringLiteral("two"));
        dialog->FindNextButton()->click();
        SettleEvents();
        EXPECT_EQ(TextSelection(first), std::make_pair(4L, 7L));
        dialog->close();
        SettleEvents();
    }
    ShowText(second, QStringLiteral("zero two"));
    WindowStateOf(*second).m_pResultView->GetRichEditCtrl().SetSel(0, 0);
    window = second;
    PressOnText(second, Qt::Key_F3);
    EXPECT_EQ(TextSelection(second), std::make_pair(5L, 8L));
    window = first;
}

TEST_F(ResultFindTest, FindCommandsAreOfferedAsThePaneAllows)
{
    ShowFruit();
    struct Case
    {
        const char* name;
        std::function<void()> setUp;
        bool find;
        bool findNext;
        bool findPrevious;
    };
    const Case cases[] = {
        {"grid, no text to find yet", [] {}, true, false, false},
        {"grid with a text to find",
         [&] { frame->SetGridFindSettings(GridFindSettings{QStringLiteral("x")}); }, true, true,
         false},
        {"grid after a fatal grid error",
         [&]
         {
             frame->SetGridFindSettings(GridFindSettings{QStringLiteral("x")});
             WindowStateOf(*window).m_batchParams.m_bGridFatalError = 1;
         },
         false, false, false},
        {"text, nothing to find yet", [&] { ShowText(window, QStringLiteral("abc")); }, true, false,
         false},
        {"text with a text to find",
         [&]
         {
             ShowText(window, QStringLiteral("abc"));
             frame->SetTextFindState(TextFindRequest{QStringLiteral("b")});
         },
         true, true, true},
        {"text with the last run's find text",
         [&]
         {
             ShowText(window, QStringLiteral("abc"));
             frame->m_strEditorFindText = QStringLiteral("c");
         },
         true, true, true},
        {"empty text", [&] { ShowText(window, QString()); }, true, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        window->GoToGrid(1);
        SettleEvents();
        WindowStateOf(*window).m_batchParams.m_bGridFatalError = 0;
        frame->SetGridFindSettings(GridFindSettings());
        frame->SetTextFindState(TextFindRequest());
        frame->m_strEditorFindText.clear();
        c.setUp();
        // The pane has the focus, as after a click on it.
        View()->setFocus();
        SettleEvents();
        const std::pair<UINT, bool> expected[] = {{ID_EDIT_FIND, c.find},
                                                  {ID_EDIT_REPEAT, c.findNext},
                                                  {ID_FIND_PREVIOUS, c.findPrevious}};
        for (const auto& [nID, enabled] : expected)
        {
            QAction* item = MenuItem(nID);
            ASSERT_NE(item, nullptr) << nID;
            EXPECT_EQ(item->isEnabled(), enabled) << nID;
        }
        WindowStateOf(*window).m_batchParams.m_bGridFatalError = 0;
    }
}
} // namespace

namespace
{
const QString kSearching = QStringLiteral("Find: 0% (Esc stops)");

// Lines of text output, about nChars characters, none holding "needle".
QString LongOutput(qsizetype nChars)
{
    const QString lines[] = {
        QStringLiteral("42          Grüße aus Köln            2024-01-01 00:00:00\n"),
        QStringLiteral("7           needl_e, Needl, eedle      NULL\n"),
        QStringLiteral("(3 rows affected)\n"),
    };
    QString text;
    text.reserve(nChars + 100);
    for (std::size_t i = 0; text.size() < nChars; ++i)
        text += lines[i % std::size(lines)];
    // The pane keeps no line end after the last line.
    text.chop(1);
    return text;
}

// Where a plain search finds needle in text (whole word: not after or
// before a letter, a digit or '_').
std::vector<long> PlainMatches(const QString& text, bool bCase, bool bWord)
{
    const QString word = QStringLiteral("needle");
    const Qt::CaseSensitivity cs = bCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const auto isWord = [](QChar ch) { return ch.isLetterOrNumber() || ch == u'_'; };
    std::vector<long> found;
    for (qsizetype at = text.indexOf(word, 0, cs); at >= 0; at = text.indexOf(word, at + 1, cs))
    {
        const bool bBefore = at > 0 && isWord(text[at - 1]);
        const bool bAfter = at + word.size() < text.size() && isWord(text[at + word.size()]);
        if (!bWord || (!bBefore && !bAfter))
            found.push_back(static_cast<long>(at));
    }
    return found;
}
} // namespace

class ResultLongTextFindTest : public ResultFindTest
{
protected:
    // The pane shows text, all of it in, with the caret at nCaret.
    void ShowLongText(const QString& text, long nCaret)
    {
        ShowText(window, text);
        CRichEditCtrl edit = View()->GetRichEditCtrl();
        ASSERT_TRUE(WaitFor([&] { return !edit.IsAppendPending(); }));
        ASSERT_EQ(edit.GetTextLength(), text.size());
        edit.SetSel(nCaret, nCaret);
    }

    // F3 (or Shift+F3) pressed on the text; answers whether the search
    // went on from the event loop, showing its progress at once.
    bool PressFindKey(bool bUp)
    {
        CResultView* pane = View();
        pane->setFocus();
        testsupport::PressKey(pane, Qt::Key_F3, bUp ? Qt::ShiftModifier : Qt::NoModifier);
        return frame->m_strFindStatusText == kSearching;
    }

    bool Searching() const { return frame->m_strFindStatusText.endsWith("% (Esc stops)"); }

    // Runs the event loop until done answers true; false after a generous
    // bound.
    static bool WaitFor(const std::function<bool()>& done)
    {
        QElapsedTimer clock;
        clock.start();
        while (!done())
        {
            if (clock.elapsed() > 120000)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }
};

// F3 and Shift+F3 in a text of over a million characters stop where a
// search at once stops: each match in turn from the caret, round from the
// other end to where the round began, then the end message; matches that
// cross where the text is cut into steps are found too.
TEST_F(ResultLongTextFindTest, FindNextAndPreviousInALongTextStopAtThePlacesOfAPlainSearch)
{
    QString text = LongOutput(2400000);
    // Matches and near-misses at uneven distances.
    const QString words[] = {QStringLiteral(" needle "), QStringLiteral("(NEEDLE)"),
                             QStringLiteral(" needles "), QStringLiteral(" _Needle ")};
    for (qsizetype at = 17, i = 0; at + 10 < text.size(); at += 65521 + 4099 * (i % 5), ++i)
        text.replace(at, words[i % 4].size(), words[i % 4]);
    // Across each multiple of 65,536 from the start, and from either side
    // of the middle and of the end, where a search in pieces might cut.
    const qsizetype nMiddle = text.size() / 2;
    for (const qsizetype base : {qsizetype(0), nMiddle % 65536, (nMiddle - 5) % 65536,
                                 (text.size() - 5) % 65536})
        for (qsizetype edge = base + 65536; edge + 4 < text.size(); edge += 65536)
            text.replace(edge - 3, 8, QStringLiteral(" needle "));
    text.replace(text.size() - 7, 7, QStringLiteral(" needle"));
    text.replace(0, 7, QStringLiteral("needle "));

    struct Case
    {
        bool bUp;
        bool bCase;
        bool bWord;
    };
    const Case cases[] = {{false, false, true}, {true, false, true}, {false, true, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "up " << c.bUp << " case " << c.bCase << " word "
                                        << c.bWord);
        ASSERT_NO_FATAL_FAILURE(ShowLongText(text, static_cast<long>(nMiddle)));
        const std::vector<long> all = PlainMatches(text, c.bCase, c.bWord);
        ASSERT_GT(all.size(), 40u);
        // The round: from the caret on, then round from the other end.
        std::vector<long> wanted;
        if (!c.bUp)
        {
            for (long at : all)
                if (at >= nMiddle)
                    wanted.push_back(at);
            for (long at : all)
                if (at < nMiddle)
                    wanted.push_back(at);
        }
        else
        {
            for (auto it = all.rbegin(); it != all.rend(); ++it)
                if (*it + 6 <= nMiddle)
                    wanted.push_back(*it);
            for (auto it = all.rbegin(); it != all.rend(); ++it)
                if (*it + 6 > nMiddle)
                    wanted.push_back(*it);
        }
        frame->SetTextFindState(
            TextFindRequest{QStringLiteral("needle"), true, c.bCase, c.bWord});
        FindScript script;
        std::vector<long> found;
        for (std::size_t i = 0; i <= wanted.size() && script.messages.empty(); ++i)
        {
            ASSERT_TRUE(PressFindKey(c.bUp)) << "a long search goes on from the event loop";
            ASSERT_TRUE(WaitFor([&] { return !Searching(); }));
            if (script.messages.empty())
            {
                const auto sel = TextSelection(window);
                EXPECT_EQ(sel.second - sel.first, 6);
                found.push_back(sel.first);
            }
        }
        EXPECT_EQ(found, wanted);
        ASSERT_EQ(script.messages.size(), 1u) << "the round did not end";
        EXPECT_EQ(script.messages.front(), QStringLiteral("Finished searching for: \n'needle'"));
    }
}

// A long search shows its progress; Esc stops it with the selection as it
// was and no message, and the next F3 searches as the first would have.
TEST_F(ResultLongTextFindTest, ALongSearchShowsItsProgressAndEscLeavesTheSelection)
{
    QString text = LongOutput(6000000);
    const long nMatch = static_cast<long>(text.size() / 3);
    text.replace(nMatch, 8, QStringLiteral(" needle "));
    for (const bool bUp : {false, true})
    {
        SCOPED_TRACE(bUp ? "Shift+F3" : "F3");
        // Down from the middle comes round to the match; up from the end
        // reaches it after two thirds of the text.
        const long nCaret = bUp ? static_cast<long>(text.size()) : static_cast<long>(text.size() / 2);
        ASSERT_NO_FATAL_FAILURE(ShowLongText(text, nCaret));
        frame->SetTextFindState(TextFindRequest{QStringLiteral("NEEDLE"), true, false, true});
        FindScript script;
        ASSERT_TRUE(PressFindKey(bUp)) << "a long search goes on from the event loop";
        // A turn of the event loop later the search still goes on.
        QCoreApplication::processEvents();
        ASSERT_TRUE(Searching());
        testsupport::PressKey(View(), Qt::Key_Escape, Qt::NoModifier);
        SettleEvents();
        EXPECT_FALSE(Searching()) << frame->m_strFindStatusText.toStdString();
        EXPECT_EQ(TextSelection(window), std::make_pair(nCaret, nCaret)) << "Esc leaves the selection";
        EXPECT_TRUE(script.messages.empty());

        ASSERT_TRUE(PressFindKey(bUp));
        ASSERT_TRUE(WaitFor([&] { return !Searching(); }));
        EXPECT_EQ(TextSelection(window), std::make_pair(nMatch + 1, nMatch + 7));
        EXPECT_TRUE(script.messages.empty());
        // The round has come round: the next press ends it.
        ASSERT_TRUE(PressFindKey(bUp));
        ASSERT_TRUE(WaitFor([&] { return !Searching(); }));
        ASSERT_EQ(script.messages.size(), 1u);
        EXPECT_EQ(script.messages.front(), QStringLiteral("Finished searching for: \n'NEEDLE'"));
        EXPECT_EQ(TextSelection(window), std::make_pair(nMatch + 1, nMatch + 7));
    }
}

// The find dialog's Find Next searches a long text the same way, and Esc in
// the dialog stops it (the dialog staying open); a new text in the pane ends
// a search with nothing selected and no message.
TEST_F(ResultLongTextFindTest, EscInTheDialogOrANewTextEndsALongSearch)
{
    QString text = LongOutput(6000000);
    const long nMatch = static_cast<long>(text.size() / 3);
    text.replace(nMatch, 8, QStringLiteral(" needle "));
    const long nCaret = static_cast<long>(text.size() / 2);
    ASSERT_NO_FATAL_FAILURE(ShowLongText(text, nCaret));
    FindScript script;
    View()->setFocus();
    SettleEvents();
    QAction* find = MenuItem(ID_EDIT_FIND);
    ASSERT_NE(find, nullptr);
    find->trigger();
    SettleEvents();
    const QPointer<COVFindReplaceDialog> dialog = OpenFindDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->FindCombo()->setEditText(QStringLiteral("needle"));
    dialog->DownRadio()->setChecked(true);
    dialog->FindNextButton()->click();
    ASSERT_EQ(frame->m_strFindStatusText, kSearching) << "a long search goes on from the event loop";
    testsupport::PressKey(dialog->FindCombo(), Qt::Key_Escape, Qt::NoModifier);
    SettleEvents();
    EXPECT_FALSE(Searching());
    EXPECT_EQ(TextSelection(window), std::make_pair(nCaret, nCaret));
    ASSERT_TRUE(dialog && dialog->isVisible()) << "Esc stopped the search, not the dialog";
    EXPECT_TRUE(script.messages.empty());

    dialog->FindNextButton()->click();
    ASSERT_TRUE(WaitFor([&] { return !Searching(); }));
    EXPECT_EQ(TextSelection(window), std::make_pair(nMatch + 1, nMatch + 7));

    // A search under way when the pane's text is replaced ends with it.
    ASSERT_TRUE(PressFindKey(false));
    ShowText(window, QStringLiteral("needle in a short text"));
    EXPECT_FALSE(Searching());
    ASSERT_TRUE(WaitFor([&] { return !View()->GetRichEditCtrl().IsAppendPending(); }));
    SettleEvents();
    EXPECT_TRUE(script.messages.empty());
    EXPECT_EQ(View()->GetRichEditCtrl().GetSelText(), QString());
    dialog->close();
    SettleEvents();
}
