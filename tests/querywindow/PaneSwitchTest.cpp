// Next Pane (F6) and Previous Pane (Shift+F6) move the focus round the
// explorer, the editor and the output, skipping a hidden explorer and, going
// forward, a hidden output. Reached by the key pressed in the focused pane
// and by the View menu's items. Against the SQLite data source of an ODBC
// fixture.
#include "common/CommandIds.h"
#include "editor/QryView.h"
#include "explorer/SchemaView.h"
#include "results/MSHFlexGrid.h"
#include "results/ResultView.h"
#include "tests/querywindow/ConnectTestSupport.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/KeyPress.h"
#include "tests/support/QueryWindowHost.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>

namespace
{
using testsupport::SettleEvents;

// None means the focus is in none of the three panes, or nowhere at all. FocusedPane can return
// it, but no row of the test's table starts or ends there.
enum class Pane
{
    None,
    Explorer,
    Editor,
    Output
};

// Gives the trace and a failed check a readable pane, where GoogleTest would otherwise print a raw
// enum value.
const char* PaneName(Pane pane)
{
    switch (pane)
    {
    case Pane::Explorer:
        return "explorer";
    case Pane::Editor:
        return "editor";
    case Pane::Output:
        return "output";
    case Pane::None:
        break;
    }
    return "none";
}

// One row: which panes to show first, where the focus starts, the direction (bNext true is F6,
// false is Shift+F6) and where the focus must end. The starting pane has to be one the row shows,
// as a hidden widget does not take the focus.
struct SwitchCase
{
    bool bExplorerShown;
    bool bOutputShown;
    Pane from;
    bool bNext;
    Pane to;
};

class PaneSwitchTest : public testsupport::QueryWindowHost
{
protected:
    PaneSwitchTest() : QueryWindowHost({QSize(1200, 800), true}) {}

    void SetUp() override
    {
        // A failed assertion returns from SetUp at once, so the window host is not set up without
        // a data source, and GoogleTest then skips the test body.
        ASSERT_TRUE(odbc.IsReady()) << odbc.ErrorText().toStdString();
        QueryWindowHost::SetUp();
    }

    // The pane the focus is in; a grid of the output counts as the output.
    Pane FocusedPane(CChildFrame* window) const
    {
        // Null when no widget of the application has the focus; the lambda below then answers
        // false for each pane and the result is None.
        const QWidget* focus = QApplication::focusWidget();
        auto& state = WindowStateOf(*window);
        // A pane counts as focused when the focus is on it or on a widget at any depth inside it.
        auto in = [focus](const QWidget* pane)
        { return focus && pane && (focus == pane || pane->isAncestorOf(focus)); };
        if (in(state.m_pSchemaView))
            return Pane::Explorer;
        if (in(state.m_pQryView))
            return Pane::Editor;
        if (in(state.m_pResultView))
            return Pane::Output;
        // The grids are asked one by one because a grid in the list need not be a child of the
        // result view.
        for (const CMSHFlexGrid* grid : state.m_gridList)
            if (in(grid))
                return Pane::Output;
        return Pane::None;
    }

    // Sets the focus directly on the pane's widget and not through the commands under test, so
    // that a fault in them cannot disturb the starting point.
    void Focus(CChildFrame* window, Pane pane)
    {
        auto& state = WindowStateOf(*window);
        // A widget gets the keyboard focus only while its window is the active one, so the frame
        // is activated before setFocus.
        frame->activateWindow();
        switch (pane)
        {
        case Pane::Explorer:
            state.m_pSchemaView->setFocus();
            break;
        case Pane::Editor:
            state.m_pQryView->setFocus();
            break;
        case Pane::Output:
            // The current grid is used without a null check, so a query that makes a grid must
            // have run before the output can be focused.
            state.m_pResultView->m_pGrid->GetControl()->setFocus();
            break;
        case Pane::None:
            break;
        }
        SettleEvents();
    }

    // Looks through the items directly in each top-level menu and returns nullptr when none has
    // the id; an item inside a submenu is not found.
    QAction* MenuItem(UINT nID) const
    {
        for (QAction* top : frame->menuBar()->actions())
            if (top->menu())
            {
                // Sends the signal a menu gives before it opens, so that code which refreshes the
                // items on opening has run before the caller asks whether the item is enabled.
                emit top->menu()->aboutToShow();
                for (QAction* item : top->menu()->actions())
                    if (CCommandManager::GetCommandId(item) == nID)
                        return item;
            }
        return nullptr;
    }

    // The name must match the DSN= the test connects with.
    testsupport::ConnectOdbcFixture odbc{QStringLiteral("OvPanes"), {}};
};
} // namespace

// All rows run in one window, the whole table by key and then again by menu. A row therefore
// starts from the panes its predecessor left and changes only what differs.
TEST_F(PaneSwitchTest, NextAndPreviousPaneFollowTheShownPanesFromKeyAndMenu)
{
    // With two panes shown, next and previous end in the same place: with the output hidden, the
    // explorer leads to the editor either way.
    const SwitchCase cases[] = {
        // Every pane shown: explorer, editor, output, round.
        {true, true, Pane::Explorer, true, Pane::Editor},
        {true, true, Pane::Editor, true, Pane::Output},
        {true, true, Pane::Output, true, Pane::Explorer},
        {true, true, Pane::Explorer, false, Pane::Output},
        {true, true, Pane::Editor, false, Pane::Explorer},
        {true, true, Pane::Output, false, Pane::Editor},
        // Explorer hidden: editor and output only.
        {false, true, Pane::Editor, true, Pane::Output},
        {false, true, Pane::Output, true, Pane::Editor},
        {false, true, Pane::Editor, false, Pane::Output},
        {false, true, Pane::Output, false, Pane::Editor},
        // Output hidden: forward skips it, backward from the explorer too.
        {true, false, Pane::Editor, true, Pane::Explorer},
        {true, false, Pane::Explorer, true, Pane::Editor},
        {true, false, Pane::Explorer, false, Pane::Editor},
        {true, false, Pane::Editor, false, Pane::Explorer},
        // Both hidden: forward from the editor goes nowhere.
        {false, false, Pane::Editor, true, Pane::Editor},
    };
    CChildFrame* window = OpenWindowConnectingTo(QStringLiteral("DSN=OvPanes"));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Run(window, QStringLiteral("SELECT 1 AS a")));
    SettleEvents();
    auto& state = WindowStateOf(*window);
    ASSERT_EQ(state.m_bOutputVisible, 1);
    ASSERT_NE(state.m_pResultView->m_pGrid, nullptr);

    for (const bool bByKey : {true, false})
        for (const SwitchCase& c : cases)
        {
            SCOPED_TRACE(testing::Message()
                         << (bByKey ? "key" : "menu") << ": explorer " << c.bExplorerShown
                         << ", output " << c.bOutputShown << ", from " << PaneName(c.from)
                         << (c.bNext ? " next" : " previous"));
            // These commands toggle, so they are called only when the state differs from the
            // row's; an unconditional call would hide a pane that should be shown.
            if ((state.m_bObjectExplorerVisible != 0) != c.bExplorerShown)
                window->OnToggleObjectExplorer();
            if ((state.m_bOutputVisible != 0) != c.bOutputShown)
                window->OnToggleOutput();
            SettleEvents();
            Focus(window, c.from);
            // Without this check a key pressed in the wrong pane could still end in the expected
            // one and pass.
            ASSERT_EQ(FocusedPane(window), c.from);
            // The key goes to the widget that really has the focus, which may be a child deep in
            // the pane, as it would for a user.
            if (bByKey)
                testsupport::PressKey(QApplication::focusWidget(), Qt::Key_F6,
                                      c.bNext ? Qt::NoModifier : Qt::ShiftModifier);
            else
            {
                QAction* item = MenuItem(c.bNext ? ID_NEXT_PANE : ID_PREVIOUS_PANE);
                ASSERT_NE(item, nullptr);
                ASSERT_TRUE(item->isEnabled());
                item->trigger();
            }
            SettleEvents();
            // One side is made a std::string because EXPECT_EQ on two const char pointers compares
            // addresses, not text.
            EXPECT_EQ(PaneName(FocusedPane(window)), std::string(PaneName(c.to)));
        }
}
