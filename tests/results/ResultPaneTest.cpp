// The results pane's context menu, keys and wheel: which commands its menu
// offers in each state of the pane, and what each key does over a grid and
// over the messages text.
#include "editor/OrvaneDoc.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/Commands.h"
#include "platform/ui/Modal.h"
#include "tests/results/ResultWindowFixture.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTableView>

#include <functional>
#include <map>
#include <memory>

namespace
{
using resultstest::ResultSet;
using testsupport::SettleEvents;

// The state of every command item of a menu and its submenus, by command id.
void CollectStates(const QMenu* menu, std::map<UINT, bool>& states)
{
    // An action that opens a submenu is followed, not recorded itself, and an action whose command
    // id is 0 is left out. The map is added to, never cleared, so the recursion fills one map for
    // the whole tree; an id met twice keeps the state seen last.
    for (const QAction* action : menu->actions())
    {
        if (action->menu())
            CollectStates(action->menu(), states);
        else if (const UINT nID = CCommandManager::GetCommandId(action); nID != 0)
            states[nID] = action->isEnabled();
    }
}

// Builds a set whose cells name their own place, counted from 1: Numbers(3, 2) has the captions c1
// and c2, and its last row is 3.1, 3.2. A row or column mix-up therefore shows in the cell text.
ResultSet Numbers(int nRows, int nCols)
{
    ResultSet set;
    for (int c = 1; c <= nCols; ++c)
        set.captions << QStringLiteral("c%1").arg(c);
    for (int r = 1; r <= nRows; ++r)
    {
        QStringList row;
        for (int c = 1; c <= nCols; ++c)
            row << QStringLiteral("%1.%2").arg(r).arg(c);
        set.rows.push_back(row);
    }
    return set;
}

// Adds two helpers to the window fixture: one puts the pane into the messages view with a known
// text, the other builds the context menu for the present state and returns the enabled state of
// its commands.
class ResultPaneTest : public resultstest::ResultWindowTest
{
protected:
    void ShowMessages(const QString& text)
    {
        // The messages string is written under the window's lock, the same way the refresh test
        // changes it, and the lock is released before the pane is shown.
        WindowStateOf(*window).m_lock.Lock();
        WindowStateOf(*window).m_strMessages = text;
        WindowStateOf(*window).m_lock.Unlock();
        window->ShowMessagesPane();
        if (text.isEmpty())
            View()->GetRichEditCtrl().SetWindowText(QString());
        SettleEvents();
    }

    std::map<UINT, bool> MenuStates(QString* title = nullptr)
    {
        // The menu is built anew on each call and owned here, so it is destroyed on return; the
        // states are copied out as plain bools before that. Without a menu the map is empty and
        // the title untouched, which the caller notices as a missing Select All.
        std::unique_ptr<QMenu> menu(View()->GetContextMenu(true, QPoint()));
        std::map<UINT, bool> states;
        if (!menu)
            return states;
        if (title)
            *title = menu->title();
        CollectStates(menu.get(), states);
        return states;
    }
};

TEST_F(ResultPaneTest, ContextMenuOffersWhatTheStateAllows)
{
    // One delivered result gives the window a grid 1, which the grid cases need; the text cases
    // run with that grid present but the messages shown.
    Deliver({Numbers(3, 2)});
    // Expected to be present but disabled in each text case below; gridLater plays the same part
    // for the grid cases.
    const UINT later[] = {ID_GO_TO_ERROR_BATCH, ID_OPEN_FILE_CURRENT_CONNECTION,
                          ID_OPEN_FILE_CHANGED_CONNECTION, ID_OPEN_FILE_DISCONNECTED,
                          ID_OPEN_FILE_LOCATION};
    // The copies, the selection's export and Find follow a grid that may be
    // read. (View Contents follows the menu's own rule of data rows and a
    // single cell: GridMouseTest.)
    const UINT gridCopies[] = {ID_EDIT_COPY,          ID_COPY_COLUMN_NAMES,
                               ID_COPY_COLUMN_NAMES_AND_DATA, ID_COPY_HTML,
                               ID_SAVE_SELECTION_AS,  ID_SAVE_SELECTION_AS_HTML,
                               ID_EDIT_FIND};
    const UINT gridLater[] = {ID_SORT_ASCENDING, ID_SORT_DESCENDING, ID_SORT_SELECTION_ASCENDING,
                              ID_SORT_SELECTION_DESCENDING};
    // Columns can be sized whenever a grid is shown.
    const UINT gridSizing[] = {ID_SIZE_SELECTED_COLUMNS, ID_SIZE_ALL_COLUMNS,
                               ID_SIZE_ROW_NUMBER_COLUMN};

    // setUp brings the window into the state to test, and the other fields say what the menu built
    // from that state must show. The refresh field is not looked at when the grid's menu comes up.
    struct Case
    {
        const char* name;
        std::function<void()> setUp;
        const char* title;
        bool selectAll;
        bool refresh; // only in the text's menu
        bool copy;    // the grid's four copies, or the text's Copy
    };
    // The two running text cases differ in the connection state alone: Refresh is enabled for a
    // run with a connection and disabled for one without. In the grid cases a run changes nothing,
    // while a fatal grid error turns off Select All and the copies.
    const Case cases[] = {
        {"text, idle", [&] { ShowMessages(QStringLiteral("[3 row(s) affected]")); }, "Result", true,
         false, false},
        {"text with a selection",
         [&]
         {
             ShowMessages(QStringLiteral("[3 row(s) affected]"));
             View()->GetRichEditCtrl().SetSel(0, 2);
         },
         "Result", true, false, true},
        {"empty text", [&] { ShowMessages(QString()); }, "Result", false, false, false},
        {"text while a connected run goes on",
         [&]
         {
             ShowMessages(QStringLiteral("first batch done"));
             WindowStateOf(*window).m_nConnectionState = 1;
             WindowStateOf(*window).m_bRunning = 1;
         },
         "Result", true, true, false},
        {"text while a run goes on without a connection",
         [&]
         {
             ShowMessages(QStringLiteral("first batch done"));
             WindowStateOf(*window).m_nConnectionState = 0;
             WindowStateOf(*window).m_bRunning = 1;
         },
         "Result", true, false, false},
        {"grid shown", [&] { window->GoToGrid(1); }, "Grid", true, false, true},
        {"grid shown while running",
         [&]
         {
             window->GoToGrid(1);
             WindowStateOf(*window).m_nConnectionState = 1;
             WindowStateOf(*window).m_bRunning = 1;
         },
         "Grid", true, false, true},
        {"grid shown after a fatal grid error",
         [&]
         {
             window->GoToGrid(1);
             WindowStateOf(*window).m_batchParams.m_bGridFatalError = 1;
         },
         "Grid", false, false, false},
    };
    for (const Case& c : cases)
    {
        // The cases share one window, so the fields a setUp may have changed are put back to idle
        // first; otherwise the running state of one case would decide the menu of the next.
        WindowStateOf(*window).m_nConnectionState = 0;
        WindowStateOf(*window).m_bRunning = 0;
        WindowStateOf(*window).m_batchParams.m_bGridFatalError = 0;
        c.setUp();
        QString title;
        const std::map<UINT, bool> states = MenuStates(&title);
        // The flags are cleared as soon as the menu has been read and before the first ASSERT,
        // which would leave the test body at once and so skip any later clean-up.
        WindowStateOf(*window).m_bRunning = 0;
        WindowStateOf(*window).m_batchParams.m_bGridFatalError = 0;
        EXPECT_EQ(title, QString::fromUtf8(c.title)) << c.name;
        // An ASSERT, because at() throws on a missing id; the check stops the test with the case's
        // name instead.
        ASSERT_TRUE(states.count(ID_EDIT_SELECT_ALL)) << c.name;
        EXPECT_EQ(states.at(ID_EDIT_SELECT_ALL), c.selectAll) << c.name;
        // Taken from the title the menu really has, not from the expected one, so after a wrong
        // title the checks below still look for the items that belong to the menu that was built.
        const bool bGrid = title == QStringLiteral("Grid");
        if (!bGrid)
        {
            ASSERT_TRUE(states.count(ID_RESULTS_REFRESH)) << c.name;
            EXPECT_EQ(states.at(ID_RESULTS_REFRESH), c.refresh) << c.name;
            ASSERT_TRUE(states.count(ID_EDIT_COPY)) << c.name;
            EXPECT_EQ(states.at(ID_EDIT_COPY), c.copy) << c.name;
        }
        else
        {
            // These items share one expectation, c.copy: enabled for a grid shown, idle or
            // running, and disabled after a fatal grid error.
            for (const UINT nID : gridCopies)
            {
                ASSERT_TRUE(states.count(nID)) << c.name << ": item " << nID << " missing";
                EXPECT_EQ(states.at(nID), c.copy) << c.name << ": item " << nID;
            }
            // Sizing stays enabled in each grid case, the one with the fatal error included, so no
            // field of Case is consulted.
            for (const UINT nID : gridSizing)
            {
                ASSERT_TRUE(states.count(nID)) << c.name << ": item " << nID << " missing";
                EXPECT_TRUE(states.at(nID)) << c.name << ": item " << nID;
            }
        }
        // The two arrays differ in length and so in type, which the conditional operator cannot
        // join; copied into vectors both branches have one type, and the loop keeps the temporary
        // vector alive until it ends.
        for (const UINT nID : bGrid ? std::vector<UINT>(std::begin(gridLater), std::end(gridLater))
                                    : std::vector<UINT>(std::begin(later), std::end(later)))
        {
            ASSERT_TRUE(states.count(nID)) << c.name << ": item " << nID << " missing";
            EXPECT_FALSE(states.at(nID)) << c.name << ": item " << nID;
        }
    }
}

TEST_F(ResultPaneTest, SelectAllAndRefreshDoTheirWork)
{
    Deliver({Numbers(4, 3)});
    window->GoToGrid(1);
    SettleEvents();
    CMSHFlexGridCtrl* control = WindowStateOf(*window).m_gridList.front()->GetControl();
    // Starting from cell 2,2 makes the move of the anchor visible. Select All must run from 1,1 to
    // 4,3, leaving out row 0 with the captions and column 0 with the row numbers.
    control->SetRow(2);
    control->SetCol(2);
    View()->OnEditSelectAll();
    EXPECT_EQ(control->GetRow(), 1);
    EXPECT_EQ(control->GetCol(), 1);
    EXPECT_EQ(control->GetRowSel(), 4);
    EXPECT_EQ(control->GetColSel(), 3);

    ShowMessages(QStringLiteral("one\ntwo"));
    CRichEditCtrl edit = View()->GetRichEditCtrl();
    // A bare caret inside the text, so the full selection checked next can come from the command
    // alone.
    edit.SetSel(1, 1);
    View()->OnEditSelectAll();
    EXPECT_EQ(edit.GetSelText(), QStringLiteral("one\ntwo"));

    // Refresh shows what the running batches gathered, keeping the selection.
    edit.SetSel(0, 3);
    // The string grows while the control still shows the old text, until OnRefresh brings it over.
    // The new text begins with the old one, so the selected range 0 to 3 still covers the word one
    // and must come back unchanged.
    WindowStateOf(*window).m_lock.Lock();
    WindowStateOf(*window).m_strMessages = QStringLiteral("one\ntwo\n\nthree");
    WindowStateOf(*window).m_lock.Unlock();
    View()->OnRefresh();
    EXPECT_EQ(edit.GetWindowText(), QStringLiteral("one\ntwo\n\nthree"));
    long start = 0;
    long end = 0;
    edit.GetSel(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 3);
}

// Each case sets a cell in a 3 by 3 grid, sends one key through PreTranslateKey and checks the
// cell reached as well as the return value, which tells whether the pane used the key up.
TEST_F(ResultPaneTest, TabWalksTheGridCellsRowByRow)
{
    Deliver({Numbers(3, 3)});
    window->GoToGrid(1);
    SettleEvents();
    CMSHFlexGridCtrl* control = WindowStateOf(*window).m_gridList.front()->GetControl();

    struct Case
    {
        long row;
        long col;
        int key;
        Qt::KeyboardModifiers modifiers;
        BOOL handled;
        long rowAfter;
        long colAfter;
    };
    // Tab at the end of a row goes on to the next one, 1,3 to 2,1, and Shift+Tab goes back the
    // same way, 2,1 to 1,3. At the last cell, 3,3, and at the first, 1,1, the cell stays put but
    // the key still counts as handled. Ctrl+Tab is passed on.
    const Case cases[] = {
        {1, 1, Qt::Key_Tab, Qt::NoModifier, TRUE, 1, 2},
        {2, 2, Qt::Key_Tab, Qt::NoModifier, TRUE, 2, 3},
        {1, 3, Qt::Key_Tab, Qt::NoModifier, TRUE, 2, 1},
        {3, 3, Qt::Key_Tab, Qt::NoModifier, TRUE, 3, 3},
        {2, 2, Qt::Key_Backtab, Qt::ShiftModifier, TRUE, 2, 1},
        {2, 1, Qt::Key_Backtab, Qt::ShiftModifier, TRUE, 1, 3},
        {1, 1, Qt::Key_Backtab, Qt::ShiftModifier, TRUE, 1, 1},
        {2, 2, Qt::Key_Tab, Qt::ControlModifier, FALSE, 2, 2},
    };
    for (const Case& c : cases)
    {
        control->SetRow(c.row);
        control->SetCol(c.col);
        const BOOL handled = View()->PreTranslateKey(c.key, c.modifiers);
        SettleEvents();
        EXPECT_EQ(handled, c.handled) << "at " << c.row << "," << c.col << " key " << c.key;
        EXPECT_EQ(control->GetRow(), c.rowAfter) << "at " << c.row << "," << c.col;
        EXPECT_EQ(control->GetCol(), c.colAfter) << "at " << c.row << "," << c.col;
        EXPECT_EQ(control->GetRowSel(), c.rowAfter) << "one cell stays selected";
        EXPECT_EQ(control->GetColSel(), c.colAfter) << "one cell stays selected";
    }

    // A real key press in the grid takes the same way.
    control->SetRow(1);
    control->SetCol(3);
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    // sendEvent delivers the key directly to the grid's view, so this checks that the view's own
    // key handling leads to the same step, here 1,3 to 2,1, and not just that PreTranslateKey
    // works when called by hand.
    QApplication::sendEvent(control->View(), &tab);
    SettleEvents();
    EXPECT_EQ(control->GetRow(), 2);
    EXPECT_EQ(control->GetCol(), 1);
}

// The cases form a sequence: a setUp that does nothing builds on the text, caret and flags left by
// the cases before it, so neither their order nor a single case can be changed alone.
TEST_F(ResultPaneTest, TextKeysAndEscape)
{
    CRichEditCtrl edit = View()->GetRichEditCtrl();
    struct Case
    {
        const char* name;
        std::function<void()> setUp;
        int key;
        Qt::KeyboardModifiers modifiers;
        BOOL handled;
        std::function<bool()> check;
    };
    // Declared outside the table because the lambdas capture it by reference: a setUp stores the
    // state before the key, and the matching check compares against it afterwards.
    bool wrapBefore = false;
    const Case cases[] = {
        {"F7 toggles word wrap",
         [&]
         {
             ShowMessages(QStringLiteral("a long line"));
             wrapBefore = edit.GetWordWrap();
         },
         Qt::Key_F7, Qt::NoModifier, TRUE, [&] { return edit.GetWordWrap() != wrapBefore; }},
        {"F7 again toggles it back", [&] { wrapBefore = edit.GetWordWrap(); }, Qt::Key_F7,
         Qt::NoModifier, TRUE, [&] { return edit.GetWordWrap() != wrapBefore; }},
        {"Ctrl+] goes to the matching brace",
         [&]
         {
             ShowMessages(QStringLiteral("f(a, (b)) end"));
             // The caret stands before the opening brace at index 1. The inner pair at 5 and 7 has
             // to be skipped, so the match is the closing brace at 8, and the selection must end
             // up as an empty one there.
             edit.SetSel(1, 1);
         },
         Qt::Key_BracketRight, Qt::ControlModifier, TRUE,
         [&]
         {
             long start = 0;
             long end = 0;
             edit.GetSel(start, end);
             return start == 8 && end == 8;
         }},
        {"Ctrl+] away from a brace is left alone", [&] { edit.SetSel(11, 11); },
         Qt::Key_BracketRight, Qt::ControlModifier, FALSE, [] { return true; }},
        {"Ctrl+Shift+L is swallowed", [] {}, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier,
         TRUE, [&] { return edit.GetWindowText() == QStringLiteral("f(a, (b)) end"); }},
        {"Esc while idle is left alone", [] {}, Qt::Key_Escape, Qt::NoModifier, FALSE,
         [&] { return WindowStateOf(*window).m_bCancelRequested == 0; }},
        {"Esc cancels a run",
         [&]
         {
             // Together these flags make Esc a cancel, which must set both the cancel request and
             // the stop flag. Nothing is reset afterwards: the next case needs the run still going
             // and the cancel already asked for, and expects Esc to be passed on.
             WindowStateOf(*window).m_bRunning = 1;
             WindowStateOf(*window).m_bSplitting = 1;
         },
         Qt::Key_Escape, Qt::NoModifier, TRUE,
         [&] {
             return WindowStateOf(*window).m_bCancelRequested == 1 &&
                    WindowStateOf(*window).m_bStop == 1;
         }},
        {"Esc once the cancel is asked for is left alone", [] {}, Qt::Key_Escape, Qt::NoModifier,
         FALSE, [] { return true; }},
    };
    for (const Case& c : cases)
    {
        c.setUp();
        // The return value is checked before the effect, and both use EXPECT, so one failing case
        // does not keep the later ones from running.
        EXPECT_EQ(View()->PreTranslateKey(c.key, c.modifiers), c.handled) << c.name;
        EXPECT_TRUE(c.check()) << c.name;
    }
    // The Esc cases leave the window marked as running and cancelled; it is put back to idle
    // before the fixture takes it down.
    WindowStateOf(*window).m_bRunning = 0;
    WindowStateOf(*window).m_bSplitting = 0;
    WindowStateOf(*window).m_bCancelRequested = 0;
    WindowStateOf(*window).m_bStop = 0;
}

TEST_F(ResultPaneTest, WheelOverAGridScrollsByNotchesWithinTheRows)
{
    Deliver({Numbers(200, 2)});
    window->GoToGrid(1);
    SettleEvents();
    CMSHFlexGridCtrl* control = WindowStateOf(*window).m_gridList.front()->GetControl();
    // The number of lines per notch is a setting of the whole application, so it is fixed at 3 to
    // make the expected rows certain, and the former value is kept for restoring below.
    const int savedLines = QApplication::wheelScrollLines();
    QApplication::setWheelScrollLines(3);

    struct Case
    {
        const char* name;
        long top;
        int delta;
        Qt::KeyboardModifiers modifiers;
        Qt::MouseButtons buttons;
        long topAfter;
    };
    // A step is three rows in the direction of the delta, whatever its size: from row 10, both
    // -120 and -480 lead to 13. From row 2 a step up would give -1 and is held at 1. A delta of
    // 64, less than a notch, moves nothing. Shift, Ctrl or a button by itself stops the scrolling,
    // Shift with Ctrl does not.
    const Case cases[] = {
        {"down one notch", 10, -120, Qt::NoModifier, Qt::NoButton, 13},
        {"up one notch", 10, 120, Qt::NoModifier, Qt::NoButton, 7},
        {"a big delta is still one step", 10, -480, Qt::NoModifier, Qt::NoButton, 13},
        {"never above row 1", 2, 120, Qt::NoModifier, Qt::NoButton, 1},
        {"Shift held alone", 10, -120, Qt::ShiftModifier, Qt::NoButton, 10},
        {"Ctrl held alone", 10, -120, Qt::ControlModifier, Qt::NoButton, 10},
        {"a button held alone", 10, -120, Qt::NoModifier, Qt::LeftButton, 10},
        {"Shift and Ctrl together scroll", 10, -120, Qt::ShiftModifier | Qt::ControlModifier,
         Qt::NoButton, 13},
        {"a delta of 64", 10, 64, Qt::NoModifier, Qt::NoButton, 10},
    };
    for (const Case& c : cases)
    {
        control->SetTopRow(c.top);
        // Makes sure the grid took the starting row; the 200 rows leave room below it, so the end
        // of the grid does not limit the steps.
        ASSERT_EQ(control->GetTopRow(), c.top) << c.name;
        // TRUE is expected even where the top row does not move: over a grid the pane uses up the
        // wheel event in each of these cases.
        EXPECT_TRUE(View()->PreTranslateGridWheel(c.delta, c.modifiers, c.buttons)) << c.name;
        EXPECT_EQ(control->GetTopRow(), c.topAfter) << c.name;
    }
    QApplication::setWheelScrollLines(savedLines);

    // Over the text the wheel is the text's own.
    window->OnToggleMessagesOrGrid();
    SettleEvents();
    // FALSE leaves the event to the text control, which scrolls by itself.
    EXPECT_FALSE(View()->PreTranslateGridWheel(-120, Qt::NoModifier, Qt::NoButton));
}

// Answers the save dialog with a path and message boxes with OK, recording
// the texts of both.
class SaveScript
{
public:
    // Installs itself as the modal answerer for its own lifetime and keeps the one it replaces.
    // The answerer holds a pointer to this object, so the script has to stay where it is while
    // installed. An empty path means that the file dialog is cancelled.
    explicit SaveScript(QString path) : m_path(std::move(path))
    {
        m_previous = ui::SetModalAnswerer(
            [this](const ui::ModalRequest& request)
            {
                if (request.kind == QStringLiteral("MessageBox"))
                {
                    messages.push_back(request.text);
                    return IDOK;
                }
                // The cast gives null for any other dialog, so a request must match in both kind
                // and type before a path is set. Anything else fails the test but is still
                // answered with cancel, so no dialog is left waiting.
                auto* dialog = qobject_cast<QFileDialog*>(request.dialog);
                if (request.kind != QStringLiteral("FileDialog") || !dialog)
                {
                    ADD_FAILURE() << "unexpected " << request.kind.toStdString();
                    return IDCANCEL;
                }
                // Recorded before the decision to cancel, so the caption is known for a cancelled
                // dialog too.
                titles.push_back(request.caption);
                if (m_path.isEmpty())
                    return IDCANCEL;
                // The path is entered into the dialog object itself, since the answer IDOK carries
                // no file name.
                dialog->selectFile(m_path);
                return IDOK;
            });
    }
    // Puts the former answerer back, so scripts have to end in the reverse order of their
    // creation; the block scopes in the tests see to that.
    ~SaveScript() { ui::SetModalAnswerer(std::move(m_previous)); }

    std::vector<QString> messages;
    std::vector<QString> titles;

private:
    QString m_path;
    ui::ModalAnswerer m_previous;
};

TEST_F(ResultPaneTest, SaveWritesTheTextWithTabsAsTheOptionSays)
{
    const QString folder = testsupport::MakeTempFolder(QStringLiteral("save"));
    ShowMessages(QStringLiteral("id\tname\n1\tAda\n\tindented"));
    View()->m_nTabSize = 4;

    struct Case
    {
        const char* file;
        int tabsAsSpaces;
        QByteArray written;
    };
    // With the option on, each tab becomes four blanks, the tab size set above, and is not filled
    // up to the next tab stop: after the two letters of id a stop at column 4 would need two
    // blanks, but four are written. Line ends are the same in both files.
    const Case cases[] = {
        {"tabs.txt", 0, "id\tname\n1\tAda\n\tindented"},
        {"spaces.txt", 1, "id    name\n1    Ada\n    indented"},
    };
    for (const Case& c : cases)
    {
        // The option is written before each save on the same view, so the save has to go by the
        // present setting and not by one read earlier.
        WriteProfileInt(QStringLiteral("Options\\Results\\Text"), "Save Tabs As Spaces",
                        c.tabsAsSpaces);
        const QString path = folder + QLatin1Char('/') + QString::fromUtf8(c.file);
        SaveScript script(path);
        EXPECT_TRUE(IsCommandEnabled(window, ID_FILE_SAVE_AS)) << c.file;
        View()->OnFileSaveAs();
        // A new script is made for each case, so exactly one caption here means the dialog came up
        // once.
        EXPECT_EQ(script.titles, std::vector<QString>{QStringLiteral("Save Text Results As")});
        EXPECT_TRUE(script.messages.empty()) << c.file;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.file;
        EXPECT_EQ(file.readAll(), c.written) << c.file;
        // A successful save also remembers the folder for the next dialog, with its closing slash.
        EXPECT_EQ(GetProfileString(QStringLiteral("Grid\\Export Options"),
                                   QStringLiteral("InitialDir"), QString()),
                  folder + QLatin1Char('/'));
    }
    WriteProfileInt(QStringLiteral("Options\\Results\\Text"), "Save Tabs As Spaces", 0);

    // Cancel writes nothing; a folder that does not exist is reported and
    // leaves no file.
    {
        // Braces are needed here: with parentheses around QString() the line would declare a
        // function, and no answerer would be installed.
        SaveScript script{QString()};
        View()->OnFileSaveAs();
        EXPECT_TRUE(script.messages.empty());
    }
    const QString missing = folder + QStringLiteral("/no such folder/out.txt");
    {
        SaveScript script(missing);
        View()->OnFileSaveAs();
        // An ASSERT, because front() on an empty vector is undefined.
        ASSERT_EQ(script.messages.size(), 1u);
        // The message must open with the quoted path and a line end. What follows is the reason,
        // whose wording is left open, so the size check merely demands that there is one.
        const QString prefix = QLatin1Char('\'') + missing + QStringLiteral("'\n");
        EXPECT_TRUE(script.messages.front().startsWith(prefix))
            << script.messages.front().toStdString();
        EXPECT_GT(script.messages.front().size(), prefix.size());
    }
    EXPECT_FALSE(QFile::exists(missing));
}

TEST_F(ResultPaneTest, LongMessagesSaveCopyAndSelectAsTheirLines)
{
    // Hundreds of lines, empty ones among them.
    QString messages;
    // Each pass adds a line and an empty one. After chop removes the last two line ends, 300
    // message lines and 299 empty ones remain, which gives the 599 lines checked below.
    for (int n = 1; n <= 300; ++n)
        messages += QStringLiteral("[%1 row(s) affected] \u00e9\n\n").arg(n);
    messages.chop(2);
    ShowMessages(messages);
    CRichEditCtrl edit = View()->GetRichEditCtrl();
    edit.FinishAppend();
    ASSERT_EQ(edit.GetWindowText(), messages);
    EXPECT_EQ(edit.GetLineCount(), 599);

    View()->OnEditSelectAll();
    edit.Copy();
    // The clipboard must hold the same text character for character, with the empty lines and
    // plain line ends intact.
    EXPECT_EQ(QApplication::clipboard()->text(), messages);

    const QString folder = testsupport::MakeTempFolder(QStringLiteral("save-long"));
    const QString path = folder + QStringLiteral("/messages.txt");
    {
        SaveScript script(path);
        View()->OnFileSaveAs();
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Comparing bytes also fixes the encoding: the accented letter is written as two bytes of
    // UTF-8, and no byte order mark stands in front.
    EXPECT_EQ(file.readAll(), messages.toUtf8());

    // A triple click selects the clicked line and its line end, wherever
    // the line sits in the text.
    const struct
    {
        int line;
        QString selected;
    } clicks[] = {
        {0, QStringLiteral("[1 row(s) affected] \u00e9\n")},
        {2, QStringLiteral("[2 row(s) affected] \u00e9\n")},
        {70, QStringLiteral("[36 row(s) affected] \u00e9\n")},
        {598, QStringLiteral("[300 row(s) affected] \u00e9")},
    };
    for (const auto& click : clicks)
    {
        SCOPED_TRACE(click.line);
        const long nStart = edit.LineIndex(click.line);
        edit.SetSel(nStart, nStart);
        // The line has to be scrolled into view before its position is asked for, or the point
        // worked out next would lie outside the viewport for the far lines.
        edit.ScrollCaret();
        // Aims a little way into the line's text instead of at its very edge, where a click could
        // be taken for a neighbouring place.
        const QPoint point = edit.PosFromChar(nStart + 3) + QPoint(1, 4);
        QWidget* viewport = View()->viewport();
        // A release is sent with no buttons held, because Qt reports the buttons as they are after
        // the event; the press events name the left button.
        const auto Send = [&](QEvent::Type type)
        {
            QMouseEvent event(
                type, QPointF(point), QPointF(viewport->mapToGlobal(point)), Qt::LeftButton,
                type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(viewport, &event);
        };
        // What the window system sends for three clicks.
        for (QEvent::Type type :
             {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
              QEvent::MouseButtonRelease, QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
            Send(type);
        // Qt has no event for a triple click: the second press arrives as a double click and the
        // third as a plain press, which the control has to recognise by its time and place.
        EXPECT_EQ(edit.GetSelText(), click.selected);
        // After a double click's time the next press is a single click again.
        QElapsedTimer pause;
        pause.start();
        // Events are processed during the wait instead of sleeping through it, so timers still
        // run; the extra 50 ms keep the wait clear of the limit.
        while (!pause.hasExpired(QApplication::doubleClickInterval() + 50))
            QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

TEST_F(ResultPaneTest, SaveIsOfferedForAGridOrText)
{
    Deliver({Numbers(2, 2)});
    struct Case
    {
        const char* name;
        std::function<void()> setUp;
        bool enabled;
    };
    const Case cases[] = {
        {"text", [&] { ShowMessages(QStringLiteral("done")); }, true},
        {"empty text", [&] { ShowMessages(QString()); }, false},
        {"grid", [&] { window->GoToGrid(1); }, true},
    };
    for (const Case& c : cases)
    {
        c.setUp();
        SettleEvents();
        // The command states are asked of the window, not of the pane, so the pane is made the
        // active view first.
        window->SetActiveView(View());
        for (const UINT nID : {ID_FILE_SAVE, ID_FILE_SAVE_AS})
            EXPECT_EQ(IsCommandEnabled(window, nID) != FALSE, c.enabled) << c.name << " " << nID;
    }
}

TEST_F(ResultPaneTest, RightClickSelectionFollowsTheClickedArea)
{
    Deliver({Numbers(4, 3)});
    window->GoToGrid(1);
    SettleEvents();
    CMSHFlexGridCtrl* control = WindowStateOf(*window).m_gridList.front()->GetControl();

    // row and col are the anchor cell, rowSel and colSel the opposite corner; equal pairs mean a
    // single cell.
    struct Selection
    {
        long row;
        long col;
        long rowSel;
        long colSel;
    };
    struct Case
    {
        const char* name;
        Selection before;
        long mouseRow;
        long mouseCol;
        Selection after;
    };
    // Mouse row 0 is the caption row and mouse column 0 the row numbers, in a grid of 4 rows and 3
    // columns. A click within the present selection keeps it, but a row number does so just for a
    // selection that covers the row up to the last column, and a caption for one that covers the
    // whole column. Otherwise the clicked cell, row or column replaces it: row number 3 gives 3,1
    // to 3,3.
    const Case cases[] = {
        {"data cell from one cell", {2, 2, 2, 2}, 3, 3, {3, 3, 3, 3}},
        {"inside a selection keeps it", {1, 1, 3, 2}, 2, 2, {1, 1, 3, 2}},
        {"outside a selection", {1, 1, 3, 2}, 4, 3, {4, 3, 4, 3}},
        {"corner selects every data cell", {2, 2, 2, 2}, 0, 0, {1, 1, 4, 3}},
        {"row number selects the row", {1, 1, 1, 1}, 3, 0, {3, 1, 3, 3}},
        {"row number inside a selection to the last column keeps it",
         {1, 1, 3, 3},
         2,
         0,
         {1, 1, 3, 3}},
        {"row number outside the selection", {1, 1, 2, 3}, 4, 0, {4, 1, 4, 3}},
        {"caption selects the column", {1, 1, 1, 1}, 0, 2, {1, 2, 4, 2}},
        {"first caption over its whole column keeps it", {1, 1, 4, 1}, 0, 1, {1, 1, 4, 1}},
        {"first caption from one of its cells", {2, 1, 2, 1}, 0, 1, {1, 1, 4, 1}},
    };
    for (const Case& c : cases)
    {
        // The anchor is set before the far corner, because setting Row or Col of an MSHFlexGrid
        // collapses the selection to that cell and would undo a corner set earlier.
        control->SetRow(c.before.row);
        control->SetCol(c.before.col);
        control->SetRowSel(c.before.rowSel);
        control->SetColSel(c.before.colSel);
        View()->SelectForGridMenu(c.mouseRow, c.mouseCol);
        // Compared as smallest and largest, so a selection passes whichever of its corners is the
        // anchor.
        EXPECT_EQ(std::min(control->GetRow(), control->GetRowSel()),
                  std::min(c.after.row, c.after.rowSel))
            << c.name;
        EXPECT_EQ(std::max(control->GetRow(), control->GetRowSel()),
                  std::max(c.after.row, c.after.rowSel))
            << c.name;
        EXPECT_EQ(std::min(control->GetCol(), control->GetColSel()),
                  std::min(c.after.col, c.after.colSel))
            << c.name;
        EXPECT_EQ(std::max(control->GetCol(), control->GetColSel()),
                  std::max(c.after.col, c.after.colSel))
            << c.name;
    }
}

TEST_F(ResultPaneTest, GridKeysNeedRowsAndResetTheGridSearch)
{
    Deliver({Numbers(2, 2)});
    window->GoToGrid(1);
    SettleEvents();
    CMSHFlexGrid* grid = WindowStateOf(*window).m_gridList.front();
    // Ctrl+F asks for the text to find, and that dialog is cancelled here;
    // Enter opens View Contents, which is closed at once. No other dialog
    // may come up.
    testsupport::ModalAnswererScope answers(
        [](const ui::ModalRequest& request)
        {
            if (request.kind == QStringLiteral("CGridViewContentsDlg"))
                return IDOK;
            // A failed EXPECT does not end the answerer, so an unexpected dialog is both reported
            // and cancelled.
            EXPECT_EQ(request.kind, QStringLiteral("CEditGridFindDlg"));
            return IDCANCEL;
        });

    struct Case
    {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        int hasRows; // the grid's entry in the pane's map
        BOOL handled;
        bool resetsSearch;
    };
    // The two results are independent: Enter on an empty result is passed on and still resets the
    // search, while the F3 keys leave it alone so that a search can go on, even Shift+F3, which is
    // not handled.
    const Case cases[] = {
        {"Enter views the cell", Qt::Key_Return, Qt::NoModifier, 1, TRUE, true},
        {"Enter with Ctrl too", Qt::Key_Return, Qt::ControlModifier, 1, TRUE, true},
        {"Enter on an empty result", Qt::Key_Return, Qt::NoModifier, 0, FALSE, true},
        {"Ctrl+F finds in the grid", Qt::Key_F, Qt::ControlModifier, 1, TRUE, true},
        {"Ctrl+Shift+F is no grid find", Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier, 1,
         FALSE, true},
        {"Ctrl+F on an empty result", Qt::Key_F, Qt::ControlModifier, 0, FALSE, true},
        {"F3 finds the next", Qt::Key_F3, Qt::NoModifier, 1, TRUE, false},
        {"Ctrl+F3 finds the next", Qt::Key_F3, Qt::ControlModifier, 1, TRUE, false},
        {"Shift+F3 is not handled in a grid", Qt::Key_F3, Qt::ShiftModifier, 1, FALSE, false},
        {"a letter goes to the grid", Qt::Key_A, Qt::NoModifier, 1, FALSE, true},
    };
    for (const Case& c : cases)
    {
        // Overrides the entry for rows, so the delivered grid of two rows can stand in for an
        // empty result without a new delivery.
        grid->Facts().SetHasRows(c.hasRows);
        // Cleared before each key, so a value other than 0 afterwards comes from this key and not
        // from an earlier case.
        View()->m_bFindStateReset = 0;
        EXPECT_EQ(View()->PreTranslateKey(c.key, c.modifiers), c.handled) << c.name;
        EXPECT_EQ(View()->m_bFindStateReset != 0, c.resetsSearch) << c.name;
    }
}

TEST_F(ResultPaneTest, TextFindKeysNeedText)
{
    struct Case
    {
        const char* name;
        const char* text;
        int key;
        Qt::KeyboardModifiers modifiers;
        BOOL handled;
    };
    // Unlike over a grid, Shift+F3 is handled here. Without text the find keys are passed on, as
    // are Ctrl+Shift+F and a plain letter even when there is text.
    const Case cases[] = {
        {"Ctrl+F with text", "abc", Qt::Key_F, Qt::ControlModifier, TRUE},
        {"Ctrl+F without text", "", Qt::Key_F, Qt::ControlModifier, FALSE},
        {"Ctrl+Shift+F is no text find", "abc", Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier,
         FALSE},
        {"F3 with text", "abc", Qt::Key_F3, Qt::NoModifier, TRUE},
        {"Shift+F3 with text", "abc", Qt::Key_F3, Qt::ShiftModifier, TRUE},
        {"F3 without text", "", Qt::Key_F3, Qt::NoModifier, FALSE},
        {"a letter goes to the text", "abc", Qt::Key_A, Qt::NoModifier, FALSE},
    };
    for (const Case& c : cases)
    {
        // The text is set anew for each case, so these cases do not depend on their order.
        ShowMessages(QString::fromUtf8(c.text));
        EXPECT_EQ(View()->PreTranslateKey(c.key, c.modifiers), c.handled) << c.name;
    }
}
} // namespace
