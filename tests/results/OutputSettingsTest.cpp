// How the results pane's output looks and its clearing, chosen from the
// menus with the pane active: the grid font and the text font go to every
// open window and into the profile, Clear All empties what is shown (after
// the user's yes) with what points into it, and Word Wrap follows the text.
#include "common/LogFontProfile.h"
#include "platform/registry/Profile.h"
#include "platform/ui/Modal.h"
#include "tests/results/MenuCommand.h"
#include "tests/results/ResultWindowFixture.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/KeyPress.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontDialog>

#include <functional>
#include <vector>

namespace
{
using resultstest::ChooseMenuItem;
using resultstest::OpenMenuItem;
using resultstest::ResultSet;
using testsupport::SettleEvents;

// Paths for OpenMenuItem: the first text is a menu of the menu bar, the last the item, and those
// between are submenus to open on the way, as "Advanced" is for Word Wrap.
const QStringList kFontItem = {"Tools", "Options", "Font..."};
const QStringList kClearAllItem = {"Edit", "Clear All"};
const QStringList kWordWrapItem = {"Edit", "Advanced", "Word Wrap"};
// The profile sections the two fonts are stored in. Which one the Font command writes depends on
// whether the pane shows a grid or text.
const QString kGridFont = QStringLiteral("Options\\Results\\Grid\\Font");
const QString kTextFont = QStringLiteral("Options\\Results\\Text\\Font");

// Answers the font dialog with font (or cancels it) and records its caption.
class FontScript
{
public:
    // Takes over the answering of modal dialogs until it is destroyed. The installed function
    // holds this object's address, so the object has to stay where it is and live as long as the
    // function can be called.
    FontScript(const QFont& font, int nAnswer)
    {
        m_previous = ui::SetModalAnswerer(
            [this, font, nAnswer](const ui::ModalRequest& request)
            {
                auto* dialog = qobject_cast<QFontDialog*>(request.dialog);
                // Any other dialog is a failure and is cancelled, so the test goes on instead of
                // waiting for an answer.
                if (request.kind != QStringLiteral("FontDialog") || !dialog)
                {
                    ADD_FAILURE() << "unexpected " << request.kind.toStdString();
                    return IDCANCEL;
                }
                m_captions << request.caption;
                // The font is set even when the answer is Cancel. A command that read the dialog's
                // font without looking at the answer would then be caught.
                dialog->setCurrentFont(font);
                return nAnswer;
            });
    }
    // Puts the earlier answerer back, so each script is kept in a block of its own around the
    // command it answers.
    ~FontScript() { ui::SetModalAnswerer(std::move(m_previous)); }

    // Tells which dialog was opened, and by its length that it was opened exactly once.
    QStringList m_captions;

private:
    ui::ModalAnswerer m_previous;
};

// A family of the machine other than avoid, with a bold face.
QString OtherFamily(const QString& avoid)
{
    for (const QString& family : QFontDatabase::families())
        if (family.compare(avoid, Qt::CaseInsensitive) != 0 &&
            !QFontDatabase::isPrivateFamily(family) &&
            QFontDatabase::styles(family).contains(QStringLiteral("Bold")))
            return family;
    // With no other suitable family the old one is used; the chosen font then still differs in its
    // size.
    return avoid;
}

// Adds to the result window fixture a way to work with three windows at once and to make the pane
// the active view, which the menu commands tested here act on.
class OutputSettingsTest : public resultstest::ResultWindowTest
{
protected:
    // The base fixture goes first, as it makes the window and the profile the rest relies on. Both
    // stored heights are set to 0, so a height other than 0 later can only come from a font the
    // test chose.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ResultWindowTest::SetUp());
        for (const QString& section : {kGridFont, kTextFont})
            WriteProfileInt(section, QStringLiteral("Height"), 0);
    }

    // Three windows, each showing its output, the first one active.
    void OpenThreeWindows()
    {
        // The fixture's own window is the first entry, so loops over windows include it.
        windows = {window};
        for (int i = 0; i < 2; ++i)
        {
            CChildFrame* other = OpenDisconnectedWindow();
            ASSERT_NE(other, nullptr);
            // OnToggleOutput flips the state, so it may be called only while the output is hidden.
            if (!WindowStateOf(*other).m_bOutputVisible)
                other->OnToggleOutput();
            windows.push_back(other);
        }
        // The two new windows were opened after the first, which has to be made active again
        // before the tests use the menus.
        window->MDIActivate();
        SettleEvents();
    }

    // Delivers sets to target as its worker would.
    void DeliverTo(CChildFrame* target, const std::vector<ResultSet>& sets)
    {
        // Deliver works on the fixture's window member, so that is pointed at target for the call
        // and put back afterwards.
        CChildFrame* const saved = window;
        window = target;
        Deliver(sets);
        window = saved;
    }

    // The first window's pane becomes the active view, as a click in it does.
    void ActivatePane()
    {
        window->MDIActivate();
        View()->setFocus();
        SettleEvents();
        // An ASSERT leaves only this function, not the test. Callers therefore wrap the call in
        // ASSERT_NO_FATAL_FAILURE, or they would choose menu items with another view active.
        ASSERT_EQ(window->GetActiveView(), static_cast<CView*>(View()));
    }

    // The list is built anew on each call, so call it again after a Deliver; an earlier result
    // lacks the new grids.
    static std::vector<CMSHFlexGridCtrl*> GridsOf(CChildFrame* w)
    {
        std::vector<CMSHFlexGridCtrl*> grids;
        for (CMSHFlexGrid* grid : WindowStateOf(*w).m_gridList)
            grids.push_back(grid->GetControl());
        return grids;
    }

    std::vector<CChildFrame*> windows;
};

const ResultSet kSet{{"a", "b"}, {{"1", "2"}, {"3", "4"}}};

TEST_F(OutputSettingsTest, GridFontGoesToEveryGridOfEveryWindowAndIntoTheProfile)
{
    // Three windows with two grids each give six grids that the one command has to reach.
    ASSERT_NO_FATAL_FAILURE(OpenThreeWindows());
    for (CChildFrame* w : windows)
        DeliverTo(w, {kSet, kSet});
    window->GoToGrid(1);
    ASSERT_NO_FATAL_FAILURE(ActivatePane());
    // The Font command sets the grid font only while the pane shows a grid; over text it would
    // open the dialog for the text font.
    ASSERT_TRUE(View()->IsGridShown());

    const QString before = Control()->GetFontName();
    QFont chosen(OtherFamily(before));
    chosen.setPointSize(17);
    chosen.setBold(true);

    // Cancelled: nothing changes and nothing is stored.
    {
        FontScript script(chosen, IDCANCEL);
        ASSERT_TRUE(ChooseMenuItem(frame, kFontItem));
        SettleEvents();
        EXPECT_EQ(script.m_captions, QStringList{QStringLiteral("Grid Font")});
    }
    for (CChildFrame* w : windows)
        for (CMSHFlexGridCtrl* grid : GridsOf(w))
            EXPECT_EQ(grid->GetFontName(), before);
    // Still the 0 from SetUp: a cancelled dialog must not write to the profile.
    EXPECT_EQ(GetProfileInt(kGridFont, QStringLiteral("Height"), 0), 0);

    {
        FontScript script(chosen, IDOK);
        ASSERT_TRUE(ChooseMenuItem(frame, kFontItem));
        SettleEvents();
        EXPECT_EQ(script.m_captions, QStringList{QStringLiteral("Grid Font")});
    }
    EXPECT_EQ(WindowStateOf(*window).m_nTwipsPerPixel, -1);
    const QString face = GetProfileString(kGridFont, QStringLiteral("FaceName"), QString());
    EXPECT_EQ(face, chosen.family());
    EXPECT_NE(GetProfileInt(kGridFont, QStringLiteral("Height"), 0), 0);
    // The size is stored in ten-thousandths of a point: 17 * 10000 = 170000.
    EXPECT_EQ(GetProfileInt(kGridFont, QStringLiteral("Size"), 0), 170000);
    EXPECT_EQ(GetProfileInt(kGridFont, QStringLiteral("Bold"), 0), 1);
    int nWindow = 0;
    for (CChildFrame* w : windows)
    {
        SCOPED_TRACE(++nWindow);
        // The count is checked first, because the loop below would pass without testing anything
        // if a window had lost its grids.
        ASSERT_EQ(GridsOf(w).size(), 2u);
        for (CMSHFlexGridCtrl* grid : GridsOf(w))
        {
            EXPECT_EQ(grid->GetFontName(), face);
            EXPECT_DOUBLE_EQ(grid->GetFontSize(), 17.0);
            EXPECT_TRUE(grid->GetFontBold());
        }
    }
    // A grid made later, in another window, takes it too.
    DeliverTo(windows[2], {kSet});
    // Deliver adds to the grids already there: two from the start and one now. The new one is last
    // in the list.
    ASSERT_EQ(GridsOf(windows[2]).size(), 3u);
    EXPECT_EQ(GridsOf(windows[2]).back()->GetFontName(), face);
    EXPECT_DOUBLE_EQ(GridsOf(windows[2]).back()->GetFontSize(), 17.0);
}

TEST_F(OutputSettingsTest, TextFontGoesToEveryPaneAndIntoTheProfile)
{
    ASSERT_NO_FATAL_FAILURE(OpenThreeWindows());
    // No grids are delivered in this test, so each pane shows its text and the Font command means
    // the text font.
    for (CChildFrame* w : windows)
        WindowStateOf(*w).m_pResultView->GetRichEditCtrl().SetWindowText(QStringLiteral("x\ty"));
    ASSERT_NO_FATAL_FAILURE(ActivatePane());
    ASSERT_FALSE(View()->IsGridShown());

    const QFont before = View()->font();
    QFont chosen(OtherFamily(before.family()));
    chosen.setPointSize(15);

    {
        FontScript script(chosen, IDCANCEL);
        ASSERT_TRUE(ChooseMenuItem(frame, kFontItem));
        SettleEvents();
        // The caption differs from "Grid Font", which shows that the command took the text branch.
        EXPECT_EQ(script.m_captions, QStringList{QStringLiteral("Results in Text Font")});
    }
    for (CChildFrame* w : windows)
        EXPECT_EQ(WindowStateOf(*w).m_pResultView->font().family(), before.family());
    EXPECT_EQ(GetProfileInt(kTextFont, QStringLiteral("Height"), 0), 0);

    {
        FontScript script(chosen, IDOK);
        ASSERT_TRUE(ChooseMenuItem(frame, kFontItem));
        SettleEvents();
    }
    const QString face = GetProfileString(kTextFont, QStringLiteral("FaceName"), QString());
    EXPECT_EQ(face, chosen.family());
    EXPECT_NE(GetProfileInt(kTextFont, QStringLiteral("Height"), 0), 0);
    int nWindow = 0;
    for (CChildFrame* w : windows)
    {
        SCOPED_TRACE(++nWindow);
        const QFont font = WindowStateOf(*w).m_pResultView->font();
        EXPECT_EQ(font.family(), face);
        // The family has to match exactly, while the size may be off by up to half a point.
        EXPECT_NEAR(font.pointSizeF(), 15.0, 0.5);
    }
    // The program's shared font is the chosen one, for panes made later.
    EXPECT_EQ(frame->GetResultsTextFont().family(), face);
}

TEST_F(OutputSettingsTest, ClearAllEmptiesWhatIsShownAfterTheUsersYes)
{
    // One run of Clear All: what is shown and left over before it, how the question is answered,
    // and by which way the command is given.
    struct Case
    {
        const char* name;
        bool bGrids;    // grids are shown, else the messages
        bool bMessages; // the run left messages
        int nAnswer;
        bool bByKey; // Ctrl+Shift+Del in the pane, else the Edit menu
    };
    const Case cases[] = {
        {"No keeps the grids", true, true, IDNO, false},
        {"grids go, the messages show", true, true, IDYES, false},
        {"grids go and nothing is left", true, false, IDYES, true},
        {"No keeps the messages", false, true, IDNO, true},
        {"the messages go", false, true, IDYES, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts from an emptied window, whatever the one before left behind. The output
        // is then shown again if needed, since clearing everything hides it.
        window->ResetOutput(TRUE);
        if (!WindowStateOf(*window).m_bOutputVisible)
            window->OnToggleOutput();
        {
            // The messages and the error batches that point into them are set together under the
            // window's lock.
            CWindowLock lock(*window);
            WindowStateOf(*window).m_strMessages =
                c.bMessages ? QStringLiteral("<eb1>failed</eb1>\nmore") : QString();
            // Set in every case, even without messages, so that the checks below can tell whether
            // the command dropped the entry or left it.
            WindowStateOf(*window).m_errorBatches = {{QStringLiteral("<eb1>failed</eb1>"), 0}};
        }
        WindowStateOf(*window).m_fileTags = {{QStringLiteral("a.sql (1): "), 0}};
        WindowStateOf(*window).m_strStatusText = QStringLiteral("Query batch completed");
        if (c.bGrids)
        {
            Deliver({kSet, kSet});
            window->GoToGrid(1);
        }
        else
            window->ShowMessagesPane();
        SettleEvents();
        ASSERT_NO_FATAL_FAILURE(ActivatePane());
        // Read after the pane has settled; this is the text that must still be there when the
        // answer is No.
        const QString paneBefore = View()->GetRichEditCtrl().GetWindowText();

        // Holds a single answer, and the size check after the command makes sure the user was
        // asked once and not again.
        testsupport::ScopedModalScript answers({c.nAnswer});
        // The key press goes to the widget with the focus, which ActivatePane has put into the
        // pane.
        if (c.bByKey)
            testsupport::PressKey(QApplication::focusWidget(), Qt::Key_Delete,
                                  Qt::ControlModifier | Qt::ShiftModifier);
        else
            ASSERT_TRUE(ChooseMenuItem(frame, kClearAllItem));
        SettleEvents();
        ASSERT_EQ(answers.Requests().size(), 1u);
        EXPECT_EQ(answers.Requests()[0].text,
                  QStringLiteral("The requested operation cannot be undone. Do you want to "
                                 "continue?"));

        const auto& state = WindowStateOf(*window);
        // After No everything has to be as it was: grids, file tags, pane text and status text.
        if (c.nAnswer == IDNO)
        {
            EXPECT_EQ(state.m_gridList.size(), c.bGrids ? 2u : 0u);
            EXPECT_EQ(state.m_fileTags.size(), 1u);
            EXPECT_EQ(View()->GetRichEditCtrl().GetWindowText(), paneBefore);
            EXPECT_EQ(state.m_strStatusText, QStringLiteral("Query batch completed"));
            continue;
        }
        EXPECT_TRUE(state.m_gridList.empty());
        // Messages survive only when grids were shown, since the command clears just what is
        // shown. Of the cases answered with Yes this holds for "grids go, the messages show"; in
        // "the messages go" the messages were themselves the thing cleared.
        const bool bMessagesLeft = c.bGrids && c.bMessages;
        EXPECT_EQ(testsupport::WindowMessages(window).isEmpty(), !bMessagesLeft);
        if (bMessagesLeft)
        {
            // With the grids gone the pane turns to the messages that were behind them, and the
            // output stays open.
            EXPECT_EQ(state.m_strOutputCaption, QStringLiteral("Messages"));
            EXPECT_EQ(View()->GetRichEditCtrl().GetWindowText(),
                      QStringLiteral("<eb1>failed</eb1>\nmore"));
            EXPECT_TRUE(state.m_bOutputVisible);
            continue;
        }
        // Nothing is left: the window starts over and the output row goes;
        // cleared text takes what pointed into it along.
        EXPECT_EQ(state.m_fileTags.empty(), !c.bGrids);
        // In "grids go and nothing is left" no text was cleared, so the one error batch and the
        // one file tag stay. In "the messages go" both lists have to be empty.
        EXPECT_EQ(state.m_errorBatches.empty(), !c.bGrids);
        EXPECT_TRUE(View()->GetRichEditCtrl().GetWindowText().isEmpty());
        EXPECT_TRUE(state.m_strStatusText.isEmpty());
        EXPECT_EQ(state.m_strExecTime, QStringLiteral("Exec time: 00:00:00.000"));
        EXPECT_EQ(state.m_strOutputCaption,
                  QStringLiteral("Results grid #0 of 0; 0 row(s); 0 col(s)"));
        EXPECT_FALSE(state.m_bOutputVisible);
    }
}

TEST_F(OutputSettingsTest, ClearAllIsOfferedWhileTheOutputShowsSomethingAndNothingRuns)
{
    // The pane's content and whether a batch runs, with the state the menu item must then have.
    struct Case
    {
        const char* name;
        QString text;
        bool bGrid;
        bool bRunning;
        bool bEnabled;
    };
    const Case cases[] = {
        {"text shown", QStringLiteral("done"), false, false, true},
        {"empty text", QString(), false, false, false},
        {"grid shown", QString(), true, false, true},
        {"a batch runs", QStringLiteral("done"), false, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        window->ResetOutput(TRUE);
        if (!WindowStateOf(*window).m_bOutputVisible)
            window->OnToggleOutput();
        if (c.bGrid)
        {
            Deliver({kSet});
            window->GoToGrid(1);
        }
        else
            View()->GetRichEditCtrl().SetWindowText(c.text);
        SettleEvents();
        ASSERT_NO_FATAL_FAILURE(ActivatePane());
        // Only the flag is set; no batch really runs. It is set after the pane is ready, so that
        // the delivery and the activation happen in an idle window.
        WindowStateOf(*window).m_bRunning = c.bRunning ? 1 : 0;
        // Opening the menu is what brings the item's state up to date. The item is looked at but
        // not triggered, so no question comes up.
        QAction* item = OpenMenuItem(frame, kClearAllItem);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->isEnabled(), c.bEnabled);
        // Cleared again before the next case resets the window.
        WindowStateOf(*window).m_bRunning = 0;
    }
}

TEST_F(OutputSettingsTest, WordWrapFollowsTheTextFromTheMenuAndF7)
{
    // One line of 500 letters without a blank, so there is text in the pane for the wrapping to
    // act on.
    View()->GetRichEditCtrl().SetWindowText(QString(500, QLatin1Char('w')));
    window->ShowMessagesPane();
    SettleEvents();
    ASSERT_NO_FATAL_FAILURE(ActivatePane());
    // The starting state is read and not assumed; each step then has to turn it over.
    const bool bStart = View()->GetRichEditCtrl().GetWordWrap();

    struct Step
    {
        const char* name;
        bool bByKey;
    };
    const Step steps[] = {{"menu", false}, {"F7", true}, {"menu again", false}};
    bool bExpected = bStart;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        // The menu is opened in the F7 step too, so that its check mark is compared with the state
        // the step before left.
        QAction* item = OpenMenuItem(frame, kWordWrapItem);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->isEnabled());
        EXPECT_EQ(item->isChecked(), bExpected);
        if (step.bByKey)
            testsupport::PressKey(View(), Qt::Key_F7, Qt::NoModifier);
        else
            item->trigger();
        SettleEvents();
        // Three steps flip the state three times, so the test ends with the opposite of bStart.
        bExpected = !bExpected;
        EXPECT_EQ(View()->GetRichEditCtrl().GetWordWrap(), bExpected);
        // The edit control's own answer could agree while the display does not, so the wrap mode
        // of the underlying QPlainTextEdit is checked as well.
        EXPECT_EQ(View()->lineWrapMode() != QPlainTextEdit::NoWrap, bExpected);
    }

    // Over a grid the command is not offered.
    Deliver({kSet});
    // With a grid in front there is no text to wrap: the item is still in the menu but greyed.
    window->GoToGrid(1);
    SettleEvents();
    ASSERT_NO_FATAL_FAILURE(ActivatePane());
    QAction* item = OpenMenuItem(frame, kWordWrapItem);
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->isEnabled());
}

} // namespace
