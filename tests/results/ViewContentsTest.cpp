// View Contents of a result grid's cell: the whole value however long the
// grid shows it, binary values as the grid holds them, Next and Previous
// down the column with the grid following, word wrap kept between
// dialogs, and when the command is offered.
#include "platform/registry/Profile.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/Modal.h"
#include "results/ContentsText.h"
#include "results/GridViewContentsDlg.h"
#include "results/LongCellText.h"
#include "tests/results/ResultWindowFixture.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/KeyPress.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTableView>
#include <QTextBlock>
#include <QTextDocument>

#include <memory>

#include <functional>

namespace
{
using resultstest::ResultSet;
using testsupport::SettleEvents;

// Runs the event loop until done() holds; false when it did not within a
// minute, a bound no working build comes near.
bool WaitUntil(const std::function<bool()>& done)
{
    // The condition is tested before the clock, so one that already holds returns true without
    // running any events. The 50 ms given to processEvents is an upper limit for one round; it
    // returns earlier when nothing is pending, and the condition is then tested again.
    QElapsedTimer clock;
    clock.start();
    while (!done())
    {
        if (clock.elapsed() > 60000)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

// A key as the dialog's text gets it when it has the focus: pressed and
// released there, passed on to the dialog when the text leaves it. (The
// dialog is not run here, so the program's shortcuts would take the key
// for the window behind it first.)
void KeyToText(QWidget* edit, int nKey, Qt::KeyboardModifiers modifiers)
{
    // sendEvent delivers at once and does not take ownership, so the events can live on the stack,
    // and the press has had its effect before the release is sent.
    QKeyEvent press(QEvent::KeyPress, nKey, modifiers);
    QApplication::sendEvent(edit, &press);
    QKeyEvent release(QEvent::KeyRelease, nKey, modifiers);
    QApplication::sendEvent(edit, &release);
}

// Triggers the item of the text's context menu with this text.
void TriggerEditMenu(CGridViewContentsDlg& dialog, const QString& text)
{
    // The menu belongs to the caller and is built anew for each call, so its items reflect the
    // text's state at this moment. The text must match with its ampersand, as in "&Copy"; when no
    // item matches nothing happens, and the caller notices only by the missing result.
    std::unique_ptr<QMenu> menu(dialog.CreateEditMenu());
    for (QAction* action : menu->actions())
    {
        if (action->text() == text)
            action->trigger();
    }
}

// What the dialog showed when it came up.
struct Shown
{
    QString caption;
    QString text;
    bool bWrapped = false;
    bool bNext = false;
    bool bPrevious = false;
};

// Copies everything out of the dialog, so a test can compare the values after the dialog has been
// answered. It runs no events: what it returns is the state at the moment of the call, which for a
// long value may be only the part that is in so far.
Shown ReadDialog(CGridViewContentsDlg& dialog)
{
    Shown shown;
    shown.caption = dialog.windowTitle();
    shown.text = dialog.VisibleEdit()->ShownValue();
    // Wrapping is read from which of the dialog's two texts is the visible one, not from the state
    // of the Word wrap button.
    shown.bWrapped = dialog.VisibleEdit() == dialog.m_editWrapped;
    shown.bNext = dialog.Control(IDC_CONTENTS_NEXT)->isEnabled();
    shown.bPrevious = dialog.Control(IDC_CONTENTS_PREVIOUS)->isEnabled();
    return shown;
}

// Answers the View Contents dialog by running act on it, then closing it;
// counts the dialogs and fails on any other request.
class ContentsScript
{
public:
    // Installs itself as the answerer of modal requests and keeps the one it replaces. The
    // answerer captures this, so the script must stay where it was created and must be alive
    // whenever the dialog may come up.
    explicit ContentsScript(std::function<void(CGridViewContentsDlg&)> act)
        : m_act(std::move(act))
    {
        m_previous = ui::SetModalAnswerer(
            [this](const ui::ModalRequest& request)
            {
                auto* dialog = dynamic_cast<CGridViewContentsDlg*>(request.dialog);
                // Both the kind and the actual type must fit. Any other request is recorded as a
                // failure and cancelled, so the test goes on instead of waiting for a user.
                if (request.kind != QStringLiteral("CGridViewContentsDlg") || !dialog)
                {
                    ADD_FAILURE() << "unexpected " << request.kind.toStdString();
                    return IDCANCEL;
                }
                // Counted before the action runs: an ASSERT that fails inside the action returns
                // only from the action, and the dialog still counts and is still answered with
                // IDOK.
                ++m_nDialogs;
                m_act(*dialog);
                return IDOK;
            });
    }
    // Puts the earlier answerer back, so scripts must be destroyed in the reverse order of their
    // creation, as block scopes do.
    ~ContentsScript() { ui::SetModalAnswerer(std::move(m_previous)); }

    int m_nDialogs = 0;

private:
    std::function<void(CGridViewContentsDlg&)> m_act;
    ui::ModalAnswerer m_previous;
};

class ViewContentsTest : public resultstest::ResultWindowTest
{
protected:
    void SetUp() override
    {
        // A fatal failure in the base's SetUp only returns from that function; the wrapper makes
        // this one stop as well, before it goes on with a half-made fixture.
        ASSERT_NO_FATAL_FAILURE(ResultWindowTest::SetUp());
        // The wrap setting is kept in the profile and decides which text a dialog starts with, so
        // each test begins with it switched off.
        WriteProfileInt(QStringLiteral("Grid"), QStringLiteral("Wrap contents"), 0);
    }

    // Enter on the grid, as the user presses it there.
    void PressEnterOnGrid()
    {
        QTableView* gridView = Control()->View();
        // The focus change is settled before the key is sent, and events are settled again
        // afterwards so that whatever the key set off is done on return. A ContentsScript has to
        // exist before this is called.
        gridView->setFocus();
        SettleEvents();
        testsupport::PressKey(gridView, Qt::Key_Return, Qt::NoModifier);
        SettleEvents();
    }

    // The text the grid's view shows for a data cell.
    QString DisplayedText(long row, long col) const
    {
        QTableView* gridView = Control()->View();
        // The grid counts data rows and columns from 1, the model from 0: the cell (1, 2) is the
        // model's index (0, 1).
        return gridView->model()->index(row - 1, col - 1).data(Qt::DisplayRole).toString();
    }
};

// Each case shows a grid of its own, opens the dialog with Enter on row 1, column 2, and compares
// text and caption. The long value is not in the cell itself, which holds only the prefix and a
// key; the whole text is handed to ShowGrid beside that key.
TEST_F(ViewContentsTest, EnterShowsTheWholeValueOfTheCurrentCell)
{
    // 100,000 characters, over the grid's cell limit, held under a key.
    QString longText;
    for (int i = 0; longText.size() < 100000; ++i)
        longText += QStringLiteral("line %1 of a long value\n").arg(i);
    // The loop stops at the first line that reaches the limit and so may overshoot; cutting gives
    // exactly 100,000 characters.
    longText.truncate(100000);
    const QString key = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");

    struct Case
    {
        const char* name;
        QString caption;
        QString cell;     // what the grid holds
        bool bBinary;     // the column is binary
        QString expected; // what the dialog shows
        QString caption2; // the dialog's caption
    };
    const Case cases[] = {
        {"a long text comes back whole", QStringLiteral("doc"), kLongTextPrefix + key, false,
         longText, QStringLiteral("doc - View Contents")},
        {"a short text as it is", QStringLiteral("name"), QStringLiteral("plain words"), false,
         QStringLiteral("plain words"), QStringLiteral("name - View Contents")},
        {"a text with a bar but no key", QStringLiteral("name"), QStringLiteral("a | b"), false,
         QStringLiteral("a | b"), QStringLiteral("name - View Contents")},
        {"binary bytes that are text", QStringLiteral("data"), QStringLiteral("ABC"), true,
         QStringLiteral("ABC"), QStringLiteral("data - View Contents")},
        {"binary bytes the grid does not hold", QStringLiteral("data"),
         QStringLiteral("<Binary/Raw>"), true, QStringLiteral("<Binary/Raw>"),
         QStringLiteral("data - View Contents")},
        {"a caption ending in \" >\" stays whole", QStringLiteral("name >"),
         QStringLiteral("x"), false, QStringLiteral("x"), QStringLiteral("name > - View Contents")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The output is reset before each grid is shown, since the code below takes the first grid
        // in the list to be the one of this case.
        window->ResetOutput(TRUE);
        ShowGrid({{QStringLiteral("id"), c.caption},
                  {{QStringLiteral("1"), c.cell}, {QStringLiteral("2"), QStringLiteral("next")}}},
                 key, longText);
        // The column can be marked only once the grid exists. The number counts from 1 like the
        // selection, so {2} is the column the dialog is opened on.
        if (c.bBinary)
            resultstest::SetBinaryColumns(WindowStateOf(*window).m_gridList.front(), {2});
        Select(1, 2, 1, 2);
        Shown shown;
        {
            // The block ends the script's life before the comparisons; what the dialog showed is
            // carried out in the variable declared outside it.
            ContentsScript script([&](CGridViewContentsDlg& dialog) { shown = ReadDialog(dialog); });
            PressEnterOnGrid();
            EXPECT_EQ(script.m_nDialogs, 1);
        }
        EXPECT_EQ(shown.text.size(), c.expected.size());
        // Compared as a plain truth value, with the sizes checked separately, so that a mismatch
        // does not print 100,000 characters twice.
        EXPECT_TRUE(shown.text == c.expected);
        EXPECT_EQ(shown.caption, c.caption2);
        // The grid shows no key of the program's.
        EXPECT_FALSE(DisplayedText(1, 2).contains(key));
        // Opening the dialog must leave the cell as it was: in the long case it still holds the
        // prefix and the key, not the text that was shown.
        EXPECT_EQ(Control()->GetTextMatrix(1, 2), c.cell);
    }
}

// All steps happen inside one dialog. It starts on the middle one of three rows, where both
// buttons have somewhere to go, then visits each end.
TEST_F(ViewContentsTest, NextAndPreviousStepDownTheColumnAndTheGridFollows)
{
    ShowGrid({{QStringLiteral("a"), QStringLiteral("b")},
              {{QStringLiteral("a1"), QStringLiteral("b1")},
               {QStringLiteral("a2"), QStringLiteral("b2")},
               {QStringLiteral("a3"), QStringLiteral("b3")}}},
             QString(), QString());
    Select(2, 2, 2, 2);

    struct Step
    {
        int nButton; // 0 for the start
        QString text;
        bool bNext;
        bool bPrevious;
        long nGridRow;
    };
    // The order matters, as each step starts from the row the one before reached: 2, 3, 2, 1, 2.
    // Next is off on row 3 and Previous on row 1, and each comes back on when the row is left.
    const Step steps[] = {
        {0, QStringLiteral("b2"), true, true, 2},
        {IDC_CONTENTS_NEXT, QStringLiteral("b3"), false, true, 3},
        {IDC_CONTENTS_PREVIOUS, QStringLiteral("b2"), true, true, 2},
        {IDC_CONTENTS_PREVIOUS, QStringLiteral("b1"), true, false, 1},
        {IDC_CONTENTS_NEXT, QStringLiteral("b2"), true, true, 2},
    };
    std::vector<QString> positions;
    ContentsScript script(
        [&](CGridViewContentsDlg& dialog)
        {
            for (const Step& step : steps)
            {
                SCOPED_TRACE(step.text.toStdString());
                if (step.nButton)
                {
                    auto* button = qobject_cast<QAbstractButton*>(dialog.Control(step.nButton));
                    // A click on a disabled button does nothing, so without this check the step
                    // would fail only later, on the text of the row it never left.
                    ASSERT_TRUE(button->isEnabled());
                    button->click();
                    // The status text is recorded only after a click, which is why five steps give
                    // four positions. They show that the window follows each move while the dialog
                    // is still up.
                    positions.push_back(WindowStateOf(*window).m_strLineCol);
                }
                const Shown shown = ReadDialog(dialog);
                EXPECT_EQ(shown.text, step.text);
                EXPECT_EQ(shown.bNext, step.bNext);
                EXPECT_EQ(shown.bPrevious, step.bPrevious);
                EXPECT_EQ(Control()->GetRow(), step.nGridRow);
                EXPECT_EQ(Control()->GetCol(), 2);
                // Each value begins with the caret at its start, whatever was shown before it.
                EXPECT_EQ(dialog.VisibleEdit()->textCursor().position(), 0);
            }
        });
    // Opened from the menu here, where the other tests press Enter, so both ways to the dialog are
    // covered.
    ASSERT_TRUE(ChooseFromMenu(ID_VIEW_CONTENTS));
    EXPECT_EQ(script.m_nDialogs, 1);
    const std::vector<QString> expected = {QStringLiteral("Ln 3, Col 2"),
                                           QStringLiteral("Ln 2, Col 2"),
                                           QStringLiteral("Ln 1, Col 2"),
                                           QStringLiteral("Ln 2, Col 2")};
    EXPECT_EQ(positions, expected);
}

// The cases are not independent: each dialog starts with what the one before left in the profile.
// The stored value goes from 0 to 1 by the first click, stays 1, goes back to 0 by the second
// click, and stays 0.
TEST_F(ViewContentsTest, WordWrapShowsTheWrappingTextAndIsKeptForTheNextDialog)
{
    const QString longLine = QString(3000, QLatin1Char('w'));
    ShowGrid({{QStringLiteral("t")}, {{longLine}, {QStringLiteral("two")}}}, QString(), QString());
    Select(1, 1, 1, 1);

    struct Case
    {
        const char* name;
        bool bClick;    // the dialog's Word wrap is clicked
        bool bStartsWrapped;
        int nStored;    // Grid "Wrap contents" afterwards
    };
    const Case cases[] = {
        {"starts without wrapping, switched on", true, false, 1},
        {"starts wrapped as kept", false, true, 1},
        {"switched off again", true, true, 0},
        {"starts without wrapping as kept", false, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Shown start;
        Shown after;
        QString hiddenText;
        ContentsScript script(
            [&](CGridViewContentsDlg& dialog)
            {
                start = ReadDialog(dialog);
                if (c.bClick)
                    qobject_cast<QAbstractButton*>(dialog.Control(IDC_CONTENTS_WORD_WRAP))
                        ->click();
                after = ReadDialog(dialog);
                // Only the visible text may hold the value. The other one must be hidden and
                // empty, so that a long value is not kept and laid out twice.
                CContentsText* hidden = after.bWrapped ? dialog.m_editPlain : dialog.m_editWrapped;
                hiddenText = hidden->ShownValue();
                EXPECT_FALSE(hidden->isVisible());
                EXPECT_EQ(dialog.m_editWrapped->lineWrapMode(), QPlainTextEdit::WidgetWidth);
                EXPECT_EQ(dialog.m_editPlain->lineWrapMode(), QPlainTextEdit::NoWrap);
            });
        PressEnterOnGrid();
        ASSERT_EQ(script.m_nDialogs, 1);
        EXPECT_EQ(start.bWrapped, c.bStartsWrapped);
        EXPECT_EQ(after.bWrapped, c.bClick ? !c.bStartsWrapped : c.bStartsWrapped);
        EXPECT_EQ(after.text, longLine);
        EXPECT_TRUE(hiddenText.isEmpty());
        // The default of -1 is neither of the stored values, so an entry that was never written
        // fails the comparison instead of passing as 0.
        EXPECT_EQ(GetProfileInt(QStringLiteral("Grid"), QStringLiteral("Wrap contents"), -1),
                  c.nStored);
    }
}

// A value of one very long line, and one with line ends of each kind: the
// dialog shows the whole value in either text, its lines kept short enough
// to lay out at once, and Select All and Copy from its menu put the value
// itself on the clipboard, with its own line ends and nothing added.
TEST_F(ViewContentsTest, AVeryLongLineShowsWholeInShortLinesAndCopiesBackAsTheValue)
{
    QString oneLine;
    // Every 97th word, the first among them, is followed by 2,500 letters without a blank. The
    // line therefore has stretches that can be cut at blanks and others, longer than the 1,000
    // allowed, that cannot.
    for (int i = 0; oneLine.size() < 1000000; ++i)
        oneLine +=
            QStringLiteral("word%1 ").arg(i) + (i % 97 == 0 ? QString(2500, u'x') : QString());
    // Mixes the three kinds of line end, a run of 4,100 letters, an empty line and a line end at
    // the very end. A copy that turned all line ends into one kind, or lost the last one, would
    // differ.
    QString lineEnds = QStringLiteral("first\r\nsecond\nthird\rfourth ") + QString(4100, u'y') +
                       QStringLiteral("\r\n\r\nlast\n");
    const QString key = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");
    for (const QString* value : {&oneLine, &lineEnds})
    {
        for (const bool bWrap : {false, true})
        {
            SCOPED_TRACE(testing::Message() << value->size() << " characters, wrap " << bWrap);
            WriteProfileInt(QStringLiteral("Grid"), QStringLiteral("Wrap contents"), bWrap ? 1 : 0);
            window->ResetOutput(TRUE);
            ShowGrid({{QStringLiteral("doc")}, {{kLongTextPrefix + key}, {QStringLiteral("2")}}},
                     key, *value);
            Select(1, 1, 1, 1);
            QString shown;
            int nLongest = 0;
            QString copied;
            ContentsScript script(
                [&](CGridViewContentsDlg& dialog)
                {
                    CContentsText* edit = dialog.VisibleEdit();
                    // A long value goes in piece by piece from the event loop, so events have to
                    // run before the whole can be read. If the wait fails, the action ends here
                    // and the comparisons below fail on empty strings.
                    ASSERT_TRUE(WaitUntil([edit] { return edit->IsWhole(); }));
                    shown = edit->ShownValue();
                    nLongest = edit->LongestShownLine();
                    // Cleared first, so that a copy left by an earlier round cannot pass for this
                    // one.
                    QGuiApplication::clipboard()->clear();
                    std::unique_ptr<QMenu> menu(dialog.CreateEditMenu());
                    for (QAction* action : menu->actions())
                    {
                        if (action->text() == QStringLiteral("Select &All"))
                            action->trigger();
                    }
                    // The menu is built again after Select All, because the first one was made
                    // before there was a selection and Copy is checked for being enabled.
                    menu.reset(dialog.CreateEditMenu());
                    for (QAction* action : menu->actions())
                    {
                        if (action->text() == QStringLiteral("&Copy"))
                        {
                            EXPECT_TRUE(action->isEnabled());
                            action->trigger();
                        }
                    }
                    copied = QGuiApplication::clipboard()->text();
                });
            PressEnterOnGrid();
            ASSERT_EQ(script.m_nDialogs, 1);
            EXPECT_TRUE(shown == *value) << "the dialog does not show the whole value";
            // This bound concerns the pieces the control holds; ShownValue must still give the
            // value without the cuts, as the check above shows.
            EXPECT_LE(nLongest, 1000) << "a line this long is laid out whole at every paint";
            EXPECT_EQ(copied.size(), value->size());
            EXPECT_TRUE(copied == *value) << "the copy is not the value";
        }
    }
}

// The lines the control itself holds, with Word Wrap off: each line end of
// the value (CR LF, CR or LF) is one line end there; a line is cut into
// pieces only past 1,000 characters, and never inside a character of two
// UTF-16 units.
TEST_F(ViewContentsTest, TheControlShowsEachLineEndOnceAndCutsOnlyVeryLongLinesBetweenCharacters)
{
    // One character outside the basic plane, stored as two UTF-16 units, so it adds 2 to a
    // string's size.
    const QString face = QString::fromUcs4(U"\U0001F600");
    // The values stand on both sides of the limit. 1,000 characters stay one line and 1,001 become
    // 1,000 and 1. With 999 letters before the pair, a cut at 1,000 would split it, so the first
    // line ends at 999. With a blank after 950 letters the cut comes behind the blank, giving
    // lines of 951 and 100 characters instead of 1,000 and 51.
    const struct
    {
        const char* name;
        QString value;
        QStringList lines;
    } cases[] = {
        {"CR LF", QStringLiteral("a\r\nb"), {QStringLiteral("a"), QStringLiteral("b")}},
        {"CR", QStringLiteral("a\rb"), {QStringLiteral("a"), QStringLiteral("b")}},
        {"LF", QStringLiteral("a\nb"), {QStringLiteral("a"), QStringLiteral("b")}},
        {"999 characters", QString(999, u'x'), {QString(999, u'x')}},
        {"1,000 characters", QString(1000, u'x'), {QString(1000, u'x')}},
        {"1,001 characters", QString(1001, u'x'), {QString(1000, u'x'), QStringLiteral("x")}},
        {"5,003 characters",
         QString(5003, u'x'),
         {QString(1000, u'x'), QString(1000, u'x'), QString(1000, u'x'), QString(1000, u'x'),
          QString(1000, u'x'), QStringLiteral("xxx")}},
        {"a pair across the cut",
         QString(999, u'a') + face + QStringLiteral("tail"),
         {QString(999, u'a'), face + QStringLiteral("tail")}},
        {"a blank near the cut",
         QString(950, u'a') + QStringLiteral(" ") + QString(100, u'b'),
         {QString(950, u'a') + QStringLiteral(" "), QString(100, u'b')}},
    };
    const QString key = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        window->ResetOutput(TRUE);
        ShowGrid({{QStringLiteral("doc")}, {{kLongTextPrefix + key}, {QStringLiteral("2")}}}, key,
                 c.value);
        Select(1, 1, 1, 1);
        QStringList lines;
        ContentsScript script(
            [&](CGridViewContentsDlg& dialog)
            {
                CContentsText* edit = dialog.VisibleEdit();
                ASSERT_TRUE(WaitUntil([edit] { return edit->IsWhole(); }));
                // Makes sure the lines come from the text without wrapping, where a block of the
                // document is also one line on the screen.
                EXPECT_EQ(edit->lineWrapMode(), QPlainTextEdit::NoWrap);
                const QTextDocument* document = edit->document();
                // A block is one paragraph of the document, and its text does not include the line
                // end, so the list has one entry for each line the control holds, empty ones
                // included.
                for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
                    lines << block.text();
            });
        PressEnterOnGrid();
        ASSERT_EQ(script.m_nDialogs, 1);
        EXPECT_EQ(lines.size(), c.lines.size());
        EXPECT_TRUE(lines == c.lines);
    }
}

// Every way is tried on both values and must end with the complete value on the clipboard, though
// the action begins while only the first part of it is in the control.
TEST_F(ViewContentsTest, StepsTakenWhileALongValueGoesInActOnTheWholeValue)
{
    // Three million characters in one long line with a few line ends, and
    // 600,000 in short lines ended by LF, CR LF and CR.
    QString longLine;
    // A CR LF follows every 40,000 words. The value has about 280,000 words, so there are seven of
    // them, with lines of several hundred thousand characters between.
    for (int i = 0; longLine.size() < 3000000; ++i)
        longLine += QStringLiteral("word%1 ").arg(i) +
                    (i % 40000 == 39999 ? QStringLiteral("\r\n") : QString());
    QString shortLines;
    const QString lineEnds[] = {QStringLiteral("\n"), QStringLiteral("\r\n"), QStringLiteral("\r")};
    // The three line ends take turns by i % 3, so the copy has to give back the right one for each
    // line.
    for (int i = 0; shortLines.size() < 600000; ++i)
        shortLines += QStringLiteral("line %1").arg(i) + lineEnds[i % 3];
    const QString key = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");
    // Each way in, taken at once when the dialog comes up.
    const std::vector<std::pair<const char*, std::function<void(CGridViewContentsDlg&)>>> ways = {
        {"Ctrl+End, Ctrl+Shift+Home, Ctrl+C",
         [](CGridViewContentsDlg& dialog)
         {
             // No events are run between the keys here. Ctrl+Shift+Home selects back from where
             // Ctrl+End put the caret, so a caret at the end of the part that is in so far would
             // lead to a copy that is too short.
             QWidget* edit = dialog.VisibleEdit();
             KeyToText(edit, Qt::Key_End, Qt::ControlModifier);
             KeyToText(edit, Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier);
             KeyToText(edit, Qt::Key_C, Qt::ControlModifier);
         }},
        {"Select All of the context menu, then its Copy",
         [](CGridViewContentsDlg& dialog)
         {
             // Select All is chosen while the value is still going in, and the wait comes only
             // after it. The selection must therefore cover the text added later too when Copy is
             // chosen.
             TriggerEditMenu(dialog, QStringLiteral("Select &All"));
             CContentsText* edit = dialog.VisibleEdit();
             ASSERT_TRUE(WaitUntil([edit] { return edit->IsWhole(); }));
             TriggerEditMenu(dialog, QStringLiteral("&Copy"));
         }},
        {"Word wrap, Ctrl+A, Ctrl+C",
         [](CGridViewContentsDlg& dialog)
         {
             qobject_cast<QAbstractButton*>(dialog.Control(IDC_CONTENTS_WORD_WRAP))->click();
             // Fetched after the click, because the click makes the other of the two texts the
             // visible one; a pointer taken before would send the keys to the hidden text.
             QWidget* edit = dialog.VisibleEdit();
             KeyToText(edit, Qt::Key_A, Qt::ControlModifier);
             KeyToText(edit, Qt::Key_C, Qt::ControlModifier);
         }},
    };
    for (const QString* value : {&longLine, &shortLines})
    {
        for (const auto& [name, act] : ways)
        {
            SCOPED_TRACE(testing::Message() << name << ", " << value->size() << " characters");
            window->ResetOutput(TRUE);
            ShowGrid({{QStringLiteral("doc")}, {{kLongTextPrefix + key}}}, key, *value);
            Select(1, 1, 1, 1);
            QGuiApplication::clipboard()->clear();
            QString first;
            QString shown;
            bool bWhole = false;
            // Starts as the opposite of what is expected, so the check fails if the script never
            // gets to set it.
            bool bWholeAtFirst = true;
            ContentsScript script(
                [&](CGridViewContentsDlg& dialog)
                {
                    // Both are read before the action and before any events run, so they describe
                    // the dialog just as it came up: a part of the value, not empty and not yet
                    // whole.
                    first = dialog.VisibleEdit()->ShownValue();
                    bWholeAtFirst = dialog.VisibleEdit()->IsWhole();
                    act(dialog);
                    // The visible text is asked for again on each round, since the action may have
                    // switched to the wrapping one.
                    bWhole = WaitUntil([&] { return dialog.VisibleEdit()->IsWhole(); });
                    shown = dialog.VisibleEdit()->ShownValue();
                });
            PressEnterOnGrid();
            ASSERT_EQ(script.m_nDialogs, 1);
            ASSERT_TRUE(bWhole);
            EXPECT_FALSE(bWholeAtFirst) << "the value went in before the dialog was up";
            EXPECT_FALSE(first.isEmpty()) << "nothing shows while the value goes in";
            // What shows first must be the beginning of the value, so the user can start to read
            // while the rest goes in.
            EXPECT_TRUE(value->startsWith(first));
            EXPECT_TRUE(shown == *value) << "the dialog does not show the whole value";
            const QString copied = QGuiApplication::clipboard()->text();
            EXPECT_EQ(copied.size(), value->size());
            EXPECT_TRUE(copied == *value) << "the copy is not the whole value";
        }
    }
}

// By default Qt moves a text cursor that stands exactly where text is inserted to behind the new
// text. The test puts the caret on that very place and expects it to stay.
TEST_F(ViewContentsTest, AClickWhileALongValueGoesInKeepsItsCaretThere)
{
    // 600,000 characters in short lines: the last line shown at first ends
    // where the rest of the value will go in.
    QString value;
    for (int i = 0; value.size() < 600000; ++i)
        value += QStringLiteral("line %1\n").arg(i);
    const QString key = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");
    ShowGrid({{QStringLiteral("doc")}, {{kLongTextPrefix + key}}}, key, value);
    Select(1, 1, 1, 1);
    int nClicked = -1;
    int nAfter = -1;
    bool bWholeAtClick = true;
    bool bWhole = false;
    QString shown;
    ContentsScript script(
        [&](CGridViewContentsDlg& dialog)
        {
            CContentsText* edit = dialog.VisibleEdit();
            // The user drags the scroll bar to its end and clicks right of
            // the top line shown there, the last line in so far.
            edit->verticalScrollBar()->setValue(edit->verticalScrollBar()->maximum());
            // Two pixels from the right edge is beyond the end of such a short line, so the caret
            // goes to the line's end; three pixels down is within the top line.
            const QPoint at(edit->viewport()->width() - 2, 3);
            QMouseEvent press(QEvent::MouseButtonPress, at, edit->viewport()->mapToGlobal(at),
                              Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(edit->viewport(), &press);
            // On a release the set of buttons still held no longer includes the one let go, hence
            // NoButton here and LeftButton for the press.
            QMouseEvent release(QEvent::MouseButtonRelease, at, edit->viewport()->mapToGlobal(at),
                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(edit->viewport(), &release);
            // Read before any events run, so the position and the state of the value belong to the
            // moment of the click. The position is read again once the rest is in.
            nClicked = edit->textCursor().position();
            bWholeAtClick = edit->IsWhole();
            bWhole = WaitUntil([edit] { return edit->IsWhole(); });
            nAfter = edit->textCursor().position();
            shown = edit->ShownValue();
        });
    PressEnterOnGrid();
    ASSERT_EQ(script.m_nDialogs, 1);
    ASSERT_TRUE(bWhole);
    EXPECT_FALSE(bWholeAtClick);
    // Without this the comparison below would also hold for a click that did nothing, with the
    // caret at 0 both times.
    EXPECT_GT(nClicked, 0) << "the click did not place the caret";
    EXPECT_EQ(nAfter, nClicked) << "the caret moved with the text that went in";
    EXPECT_TRUE(shown == value);
}

// Three million letters with neither blank nor line end take long enough to go in that Esc arrives
// well before the end.
TEST_F(ViewContentsTest, EscWhileALongValueGoesInClosesTheDialog)
{
    const QString value(3000000, u'z');
    const QString key = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");
    ShowGrid({{QStringLiteral("doc")}, {{kLongTextPrefix + key}}}, key, value);
    Select(1, 1, 1, 1);
    int nRejected = 0;
    bool bWholeAtEsc = true;
    ContentsScript script(
        [&](CGridViewContentsDlg& dialog)
        {
            // The script answers the request with IDOK whatever the dialog does, so the closing
            // can be seen only through the dialog's own signal. The counter is declared before the
            // script and outlives the connection's use of it.
            QObject::connect(&dialog, &QDialog::rejected, [&] { ++nRejected; });
            bWholeAtEsc = dialog.VisibleEdit()->IsWhole();
            KeyToText(dialog.VisibleEdit(), Qt::Key_Escape, Qt::NoModifier);
        });
    PressEnterOnGrid();
    ASSERT_EQ(script.m_nDialogs, 1);
    EXPECT_FALSE(bWholeAtEsc);
    // There is no wait between the key and this check: the dialog has to close while the key is
    // being handled, and only once.
    EXPECT_EQ(nRejected, 1) << "Esc waited for the value instead of closing the dialog";
}

// Stands in for a menu item and keeps the last answer given for it. It starts as FALSE, so a
// handler that never calls Enable counts as not offering the command.
struct EnableProbe : CCmdUI
{
    BOOL enabled = FALSE;
    void Enable(BOOL bOn) override { enabled = bOn; }
};

// Checks the command's state and, where the grid is shown, that Enter obeys the same state, so the
// key cannot open a dialog the menu refuses.
TEST_F(ViewContentsTest, OfferedOnlyForAShownGridWithRowsThatMayBeRead)
{
    struct Case
    {
        const char* name;
        // Runs after the grid is shown and changes the window from the plain state, in which the
        // command is offered, to the one of the case.
        std::function<void()> setUp;
        bool bGridShown;
        bool bEnabled;
    };
    const Case cases[] = {
        {"a grid with rows", [] {}, true, true},
        {"the messages instead of the grid", [this] { window->OnToggleMessagesOrGrid(); }, false,
         false},
        {"after a fatal grid error",
         [this] { WindowStateOf(*window).m_batchParams.m_bGridFatalError = 1; }, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Cleared before the grid is built, so that an error flag set by an earlier case cannot
        // decide this one.
        WindowStateOf(*window).m_batchParams.m_bGridFatalError = 0;
        window->ResetOutput(TRUE);
        ShowGrid({{QStringLiteral("n")}, {{QStringLiteral("1")}}}, QString(), QString());
        {
            // The lock covers only this write and is released before the case's own step and the
            // event loop run.
            CWindowLock lock(*window);
            WindowStateOf(*window).m_strMessages = QStringLiteral("done");
        }
        c.setUp();
        SettleEvents();
        View()->setFocus();
        SettleEvents();
        EnableProbe probe;
        probe.m_nID = ID_VIEW_CONTENTS;
        // Sent with the update code, the command is only asked for its state and not carried out.
        // The call must report it as handled; otherwise a command nobody answers would look the
        // same as one that is switched off.
        ASSERT_TRUE(window->OnCmdMsg(ID_VIEW_CONTENTS, CN_UPDATE_COMMAND_UI, &probe, nullptr));
        EXPECT_EQ(probe.enabled != FALSE, c.bEnabled);
        // With the messages in its place there is no grid to press Enter on, so this case ends
        // with the state alone.
        if (!c.bGridShown)
            continue;
        // Enter on the grid shows the dialog only when the command is offered.
        ContentsScript script([](CGridViewContentsDlg&) {});
        PressEnterOnGrid();
        // After the fatal error the grid is still visible and takes the key, yet no dialog may
        // come up.
        EXPECT_EQ(script.m_nDialogs, c.bEnabled ? 1 : 0);
    }
    // The last case leaves the flag set; it is cleared so that the fixture is taken down in its
    // normal state.
    WindowStateOf(*window).m_batchParams.m_bGridFatalError = 0;
}

} // namespace
