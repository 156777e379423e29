// Go to Grid: the number the dialog reads from its text, the grid the window
// then shows, when the command is offered, and the window's grid keys.
#include "dialogs/GoToGridDlg.h"
#include "editor/QryView.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/Modal.h"
#include "tests/results/MenuCommand.h"
#include "tests/results/ResultWindowFixture.h"
#include "tests/support/ChildFrameStateAccess.h"

#include <gtest/gtest.h>

#include <QLineEdit>

#include <climits>
#include <deque>

namespace
{
using resultstest::ResultSet;
using testsupport::SettleEvents;
using GoToGridTest = resultstest::ResultWindowTest;

// One column and one row, which is where the "1 row(s); 1 col(s)" in the captions below comes
// from.
const ResultSet kOneRow{{"n"}, {{"1"}}};

// Answers the Go To Grid dialog by typing a text and pressing a button, and
// message boxes with OK; records what was asked.
class DialogScript
{
public:
    // One opening of the dialog: the text put into its field and the button that closes it.
    struct Step
    {
        QString typed;
        int button;
    };

    // The answerer keeps a pointer to this object, so the script has to stay in scope until the
    // command under test has finished.
    explicit DialogScript(std::deque<Step> steps) : m_steps(std::move(steps))
    {
        m_previous = ui::SetModalAnswerer(
            [this](const ui::ModalRequest& request)
            {
                m_kinds.push_back(request.kind);
                if (request.kind == QStringLiteral("MessageBox"))
                {
                    // A message box takes no step, so the steps count openings of the dialog only.
                    // A refusal is seen through m_messages.
                    m_messages.push_back(request.text);
                    return IDOK;
                }
                auto* dialog = qobject_cast<QDialog*>(request.dialog);
                auto* goTo = dynamic_cast<CGoToGridDlg*>(dialog);
                // A dialog of another kind, or one opening more than scripted, fails the test.
                // Cancelling then lets the command come to an end.
                if (!goTo || m_steps.empty())
                {
                    ADD_FAILURE() << "unexpected " << request.kind.toStdString();
                    return IDCANCEL;
                }
                // Taken before the scripted text replaces it: this is the number the dialog
                // proposed.
                m_initialTexts.push_back(goTo->GridEdit()->text());
                const Step step = m_steps.front();
                m_steps.pop_front();
                goTo->GridEdit()->setText(step.typed);
                return step.button;
            });
    }
    ~DialogScript()
    {
        // The previous answerer returns first, whatever the check finds. The check is an EXPECT
        // because ASSERT returns from its function and cannot be used in a destructor.
        ui::SetModalAnswerer(std::move(m_previous));
        EXPECT_TRUE(m_steps.empty()) << "the dialog was asked fewer times than scripted";
    }

    std::vector<QString> m_kinds;
    std::vector<QString> m_messages;
    std::vector<QString> m_initialTexts;

private:
    std::deque<Step> m_steps;
    ui::ModalAnswerer m_previous;
};

// Stands in for a menu item: it records what the command's handler decides. It starts at FALSE, so
// a handler that never calls Enable reads as disabled.
struct EnableProbe : CCmdUI
{
    BOOL enabled = FALSE;
    void Enable(BOOL bOn) override { enabled = bOn; }
};

// The parsing needs no dialog and no window, so this is a plain TEST without the fixture.
TEST(GoToGridNumber, TextIsReadAsItsLeadingNumber)
{
    struct Case
    {
        const char* text;
        int number;
    };
    // Reading stops at the first character that is no digit, so "12abc" gives 12, and a text with
    // no leading number gives 0. Values above INT_MAX stay at INT_MAX, from 2147483648 on.
    const Case cases[] = {
        {"3", 3},
        {"12abc", 12},
        {"abc", 0},
        {"0", 0},
        {"+4", 4},
        {"-5", -5},
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
        {"9999999999", INT_MAX},
        {"99999999999999999999999", INT_MAX},
        // Below -2^31 the low 32 bits stand: -4294967295 is 1 modulo 2^32.
        {"-4294967295", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CGoToGridDlg::ParseGridNumber(QString::fromUtf8(c.text)), c.number) << c.text;
}

TEST_F(GoToGridTest, ChosenNumberIsFittedToTheGridsThatExist)
{
    Deliver({kOneRow, kOneRow, kOneRow});
    // Asserted because the cases index the list with numbers up to 3.
    ASSERT_EQ(WindowStateOf(*window).m_gridList.size(), 3u);
    window->GoToGrid(2);
    SettleEvents();

    struct Case
    {
        const char* name;
        std::deque<DialogScript::Step> steps;
        int shown;
        std::vector<QString> messages;
    };
    const QString required = QStringLiteral("Grid number is a required field.");
    // Numbers are fitted and not refused: 0 and -2 go up to 1, and 9999999999, read as INT_MAX,
    // comes down to 3. Only a text that is empty or all blanks brings the message and a second
    // opening, hence the two steps in the last case.
    const Case cases[] = {
        {"a number in range", {{"3", IDOK}}, 3, {}},
        {"blanks around it", {{"  1 ", IDOK}}, 1, {}},
        {"zero shows the first grid", {{"0", IDOK}}, 1, {}},
        {"a negative number shows the first grid", {{"-2", IDOK}}, 1, {}},
        {"too large shows the last grid", {{"9999999999", IDOK}}, 3, {}},
        {"cancel changes nothing", {{"1", IDCANCEL}}, 2, {}},
        {"an empty text is refused and asked again", {{"   ", IDOK}, {"1", IDOK}}, 1, {required}},
    };
    for (const Case& c : cases)
    {
        // Each case starts at grid 2. Apart from the cancelled one they end elsewhere, so a
        // command that did nothing would be noticed.
        window->GoToGrid(2);
        SettleEvents();
        std::vector<QString> initial;
        std::vector<QString> messages;
        {
            // The script lives only in this block, so its destructor checks for unused steps
            // before the results are compared. The texts are copied out for the same reason.
            DialogScript script(c.steps);
            window->OnGoToGrid();
            SettleEvents();
            initial = script.m_initialTexts;
            messages = script.m_messages;
        }
        // Grid numbers count from 1 and the list from 0, hence the minus one below. The number,
        // the view's grid, its visibility and the caption must agree, as each could be left behind
        // by itself.
        EXPECT_EQ(WindowStateOf(*window).m_nCurrentGrid, c.shown) << c.name;
        EXPECT_EQ(WindowStateOf(*window).m_pResultView->m_pGrid,
                  WindowStateOf(*window).m_gridList[c.shown - 1])
            << c.name;
        EXPECT_TRUE(WindowStateOf(*window).m_gridList[c.shown - 1]->isVisible()) << c.name;
        EXPECT_EQ(WindowStateOf(*window).m_strOutputCaption,
                  QStringLiteral("Results grid #%1 of 3; 1 row(s); 1 col(s)").arg(c.shown))
            << c.name;
        // Guards front() on the next line, which must not be called on an empty vector.
        ASSERT_FALSE(initial.empty()) << c.name;
        // Only the first opening is compared; a refused text leads to another one.
        EXPECT_EQ(initial.front(), QStringLiteral("2")) << "starts at the grid shown: " << c.name;
        EXPECT_EQ(messages, c.messages) << c.name;
    }
}

TEST_F(GoToGridTest, DialogStartsAtOneWhenNoGridIsShownAndAFatalErrorStopsIt)
{
    Deliver({kOneRow, kOneRow});
    // Zero stands for no grid shown. It is set by hand, although two grids exist, to see what the
    // dialog proposes then.
    WindowStateOf(*window).m_nCurrentGrid = 0;
    {
        DialogScript script({{"2", IDOK}});
        window->OnGoToGrid();
        SettleEvents();
        ASSERT_EQ(script.m_initialTexts.size(), 1u);
        EXPECT_EQ(script.m_initialTexts.front(), QStringLiteral("1"));
    }
    // Starting from no grid does not hinder the move: the typed 2 is shown.
    EXPECT_EQ(WindowStateOf(*window).m_nCurrentGrid, 2);

    // With a fatal grid error no dialog opens (an unscripted one would fail).
    WindowStateOf(*window).m_batchParams.m_bGridFatalError = 1;
    window->OnGoToGrid();
    EXPECT_EQ(WindowStateOf(*window).m_nCurrentGrid, 2);
    WindowStateOf(*window).m_batchParams.m_bGridFatalError = 0;
}

TEST_F(GoToGridTest, CommandIsOfferedOnlyWhenAnotherGridCanBeShown)
{
    struct Case
    {
        int grids;
        int current;
        BYTE fatal;
        bool enabled;
    };
    // The command needs at least two grids, a grid being shown and no fatal error. Being at the
    // last grid does not disable it, as {2, 2} shows, since the dialog can also go back. The last
    // two rows have enough grids and fail on one of the other conditions each.
    const Case cases[] = {
        {1, 1, 0, false}, {2, 1, 0, true}, {2, 2, 0, true}, {3, 0, 0, false}, {3, 2, 1, false},
    };
    for (const Case& c : cases)
    {
        // The grids of the case before go first, so that the count is that of the row.
        window->DestroyResultGrids();
        Deliver(std::vector<ResultSet>(c.grids, kOneRow));
        // Set after the delivery, so that the handler sees the values of the row and not those the
        // delivery left.
        WindowStateOf(*window).m_nCurrentGrid = c.current;
        WindowStateOf(*window).m_batchParams.m_bGridFatalError = c.fatal;
        EnableProbe probe;
        probe.m_nID = ID_GO_TO_GRID;
        // This message only asks the handler for the command's state, through the probe, and opens
        // no dialog. TRUE means that a handler was found, without which the probe's FALSE would
        // say nothing.
        ASSERT_TRUE(window->OnCmdMsg(ID_GO_TO_GRID, CN_UPDATE_COMMAND_UI, &probe, nullptr));
        EXPECT_EQ(probe.enabled != FALSE, c.enabled)
            << c.grids << " grids at " << c.current << (c.fatal ? " with a fatal error" : "");
        WindowStateOf(*window).m_batchParams.m_bGridFatalError = 0;
    }
}

TEST_F(GoToGridTest, GridKeysRunTheirCommands)
{
    Deliver({kOneRow, kOneRow, kOneRow});
    window->GoToGrid(2);
    SettleEvents();

    struct Case
    {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        BOOL handled;
        int shownAfter;
        const char* typed; // the Go To Grid dialog's answer, or null when none opens
    };
    // The cases build on each other in one window: each starts at the grid the one before ended
    // on, beginning with 2. Adding or moving a row changes the numbers expected after it.
    const Case cases[] = {
        {"Ctrl+1 previous", Qt::Key_1, Qt::ControlModifier, TRUE, 1, nullptr},
        {"Ctrl+1 at the first does nothing", Qt::Key_1, Qt::ControlModifier, TRUE, 1, nullptr},
        {"Ctrl+2 next", Qt::Key_2, Qt::ControlModifier, TRUE, 2, nullptr},
        {"Ctrl+4 last", Qt::Key_4, Qt::ControlModifier, TRUE, 3, nullptr},
        {"Ctrl+3 first", Qt::Key_3, Qt::ControlModifier, TRUE, 1, nullptr},
        {"Ctrl+D go to", Qt::Key_D, Qt::ControlModifier, TRUE, 3, "3"},
        {"Ctrl+Shift+1 is not a grid key", Qt::Key_1, Qt::ControlModifier | Qt::ShiftModifier,
         FALSE, 3, nullptr},
        {"Ctrl+Alt+2 is not a grid key", Qt::Key_2, Qt::ControlModifier | Qt::AltModifier, FALSE, 3,
         nullptr},
        {"a plain 1 is not a grid key", Qt::Key_1, Qt::NoModifier, FALSE, 3, nullptr},
        {"Ctrl+5 is not a grid key", Qt::Key_5, Qt::ControlModifier, FALSE, 3, nullptr},
    };
    for (const Case& c : cases)
    {
        std::deque<DialogScript::Step> steps;
        // Cases that type nothing get an empty script, so a dialog opening unasked fails them.
        if (c.typed)
            steps.push_back({QString::fromUtf8(c.typed), IDOK});
        DialogScript script(steps);
        // The result tells whether the key was taken, not whether the grid changed: Ctrl+1 at the
        // first grid is taken and moves nothing.
        EXPECT_EQ(window->OnGridNavigationKey(c.key, c.modifiers), c.handled) << c.name;
        SettleEvents();
        EXPECT_EQ(WindowStateOf(*window).m_nCurrentGrid, c.shownAfter) << c.name;
    }

    // With one grid Ctrl+D is no grid key and opens nothing.
    window->DestroyResultGrids();
    Deliver({kOneRow});
    // The same key was taken above with three grids, so it is the number of grids that decides
    // here.
    EXPECT_FALSE(window->OnGridNavigationKey(Qt::Key_D, Qt::ControlModifier));
}

TEST_F(GoToGridTest, QueryMenuOffersGoToGridWhileTheWindowHasGridsToGoTo)
{
    const QStringList item = {"Query", "Go to Grid..."};
    struct Case
    {
        const char* name;
        int nGrids;
        bool bPaneActive; // the results pane is the active view, else the editor
        bool bEnabled;
    };
    // The first two rows reach the command from different active views, so the item must not
    // depend on which pane has the focus.
    const Case cases[] = {
        {"two grids, from the editor", 2, false, true},
        {"three grids, from the results pane", 3, true, true},
        {"one grid", 1, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        window->DestroyResultGrids();
        Deliver(std::vector<ResultSet>(c.nGrids, kOneRow));
        // Starting at grid 1 makes the jump to the last grid a real move in both enabled cases.
        window->GoToGrid(1);
        SettleEvents();
        if (c.bPaneActive)
            View()->setFocus();
        else
            WindowStateOf(*window).m_pQryView->setFocus();
        // The focus change has to be handled before the menu opens, so that the item's state is
        // worked out with the intended view active.
        SettleEvents();
        QAction* action = resultstest::OpenMenuItem(frame, item);
        // Asserted because the action is used right below.
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->isEnabled(), c.bEnabled);
        if (!c.bEnabled)
            continue;
        {
            // The number of grids is also the number of the last one, so the text typed is "2" or
            // "3". The block ends the script, and with it the check that the dialog did open.
            DialogScript script({{QString::number(c.nGrids), IDOK}});
            action->trigger();
            SettleEvents();
        }
        EXPECT_EQ(WindowStateOf(*window).m_nCurrentGrid, c.nGrids);
    }
}
} // namespace
