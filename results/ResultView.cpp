/*
 * Runs a results pane that is a read-only text box and also the parent of result grids laid over
 * that text. Most entry points first ask which of the two is in front, VisibleGrid for keys and
 * wheel or IsGridShown for commands, and then take the grid or the text branch. Grid input arrives
 * through eventFilter and text input through the widget's own handlers; both meet in
 * PreTranslateKey, which turns shortcuts into commands sent by RunCommand. The popup menus take
 * their items from the shared command manager and their enabled state from the same update
 * handlers. AddGrid must run before a grid counts as shown, because both questions look it up in
 * m_gridMap.
 */
#include "results/ResultView.h"

#include "common/CommandIds.h"
#include "common/ErrorText.h"
#include "common/LogFontProfile.h"
#include "common/RichEditHelpers.h"
#include "common/WindowLock.h"
#include "platform/file/WholeFile.h"
#include "platform/registry/Profile.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/Commands.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/Modal.h"
#include "platform/ui/RichEditCuts.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WinApp.h"
#include "results/ExportOptions.h"
#include "results/MSHFlexGrid.h"
#include "results/ResultViewHost.h"
#include "results/ResultViewProgramHost.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTableView>
#include <QWheelEvent>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace
{
const QString kTextSection = QStringLiteral("Options\\Results\\Text");
// The host's output caption holds these words while a grid is the selected output. IsGridShown
// tests for the same words in a literal of its own, so the two must change together.
const QString kGridCaptionMark = QStringLiteral("Results grid #");

// Paste, Cut, Replace and Save All Queries never apply to the read-only
// output: they stay disabled.
constexpr UINT kDisabledCommands[] = {ID_EDIT_PASTE, ID_EDIT_CUT, ID_EDIT_REPLACE,
                                      ID_SAVE_ALL_QUERIES};

// What the pane's own commands do, for the status bar while their popup
// items are highlighted; the shared commands keep the prompts the main
// window gives them.
QString PromptOf(UINT nID)
{
    struct Prompt
    {
        UINT nID;
        const char* text;
    };
    static const Prompt kPrompts[] = {
        {ID_RESULTS_REFRESH, "Show the messages of the running query received so far"},
        {ID_COPY_COLUMN_NAMES, "Copy the names of the selected columns to the clipboard"},
        {ID_COPY_COLUMN_NAMES_AND_DATA,
         "Copy the names of the selected columns and the selected cells to the clipboard"},
        {ID_COPY_HTML, "Copy the selected cells to the clipboard as an HTML table"},
        {ID_SAVE_SELECTION_AS, "Save the selected cells in a delimited text file"},
        {ID_SAVE_SELECTION_AS_HTML, "Save the selected cells in an HTML file"},
        {ID_SORT_ASCENDING, "Sort the rows by the current column in ascending order"},
        {ID_SORT_DESCENDING, "Sort the rows by the current column in descending order"},
        {ID_SORT_SELECTION_ASCENDING,
         "Sort the selected rows by the current column in ascending order"},
        {ID_SORT_SELECTION_DESCENDING,
         "Sort the selected rows by the current column in descending order"},
        {ID_SIZE_SELECTED_COLUMNS, "Size the selected columns to fit their contents"},
        {ID_SIZE_ALL_COLUMNS, "Size every column to fit its contents"},
        {ID_SIZE_ROW_NUMBER_COLUMN, "Size the row number column to fit its contents"},
        {ID_VIEW_CONTENTS, "Display the whole contents of the current cell"},
        {ID_GO_TO_ERROR_BATCH, "Select the batch or the file tag the message line names"},
        {ID_OPEN_FILE_CURRENT_CONNECTION,
         "Open the file the line names in a new window with the current connection"},
        {ID_OPEN_FILE_CHANGED_CONNECTION,
         "Open the file the line names in a new window with a changed connection"},
        {ID_OPEN_FILE_DISCONNECTED,
         "Open the file the line names in a new window with no connection"},
        {ID_OPEN_FILE_LOCATION, "Show the file the line names in its folder"},
    };
    for (const Prompt& prompt : kPrompts)
        if (prompt.nID == nID)
            return QString::fromLatin1(prompt.text);
    // The empty answer makes AddCommand leave the status tip alone, so a shared command such as
    // ID_EDIT_COPY keeps the prompt it already has.
    return QString();
}

// The action of command nID for a popup, with the pane's own prompt when
// the command is one of the pane's.
QAction* AddCommand(CCommandManager& commands, UINT nID, const QString& text)
{
    QAction* action = commands.AddCommand(nID, text);
    if (const QString prompt = PromptOf(nID); !prompt.isEmpty())
        action->setStatusTip(prompt);
    return action;
}

// The largest text the pane takes, as the rich edit's raised limit.
constexpr long kMaxResultsText = 268435455;

// Serves as the font when there is no program host or no stored font. The style hint steers Qt to
// another typewriter-like font where Courier New is not installed.
QFont BuiltInResultsFont()
{
    QFont font(QStringLiteral("Courier New"));
    font.setPointSize(10);
    font.setWeight(QFont::Normal);
    font.setStyleHint(QFont::TypeWriter);
    return font;
}
} // namespace

// Either host may be null, and the pane then works with built-in defaults. The font is set before
// the tab stops, since the stops are worked out from font().
CResultView::CResultView(QWidget* parent, CResultViewHost* pHost,
                         CResultViewProgramHost* pProgramHost)
    : QPlainTextEdit(parent), CView(this), m_pHost(pHost), m_pProgramHost(pProgramHost)
{
    m_bSizeColsToFit = GetProfileInt("Options\\Results\\Grid", "Size Cols to Fit", 1);
    m_nTabSize = GetProfileInt(kTextSection, "Tab Size", 4);

    CRichEditCtrl edit = GetRichEditCtrl();
    // Millions of short lines: a paragraph each would cost several times
    // the memory of the text itself.
    edit.KeepLinesPacked();
    edit.SetReadOnly(true);
    edit.SetWordWrap(GetProfileInt(kTextSection, "WrapWord", 0) != 0);
    SetUpTextFont();
    edit.SetWindowText(QString());
    edit.LimitText(kMaxResultsText);
    // A stored size outside 1 to 64 is replaced by 4 and written back: 0 or 100 in the profile
    // both end as 4, and the next pane reads a usable value.
    if (m_nTabSize < 1 || m_nTabSize > 64)
    {
        m_nTabSize = 4;
        WriteProfileInt(kTextSection, "Tab Size", 4);
    }
    SetRichEditTabStops(&edit, font(), m_nTabSize);
    // Setting up the empty text must not count as an edit.
    document()->setModified(false);
    RegisterCommands();
}

CResultView::~CResultView()
{
    // The grids outlive this object's members (the widget base deletes its
    // children last); they must not report their end to a map already gone.
    for (const auto& entry : m_gridMap)
        disconnect(entry.second, &QObject::destroyed, this, nullptr);
    // The parked grids go while the pane, which filters their events, is whole.
    delete m_pGridParking;
    m_pGridParking = nullptr;
    // A search going on ends with the pane, before the text it reads.
    EndTextFindRun();
}

void CResultView::SetUpTextFont()
{
    CRichEditCtrl edit = GetRichEditCtrl();
    if (!m_pProgramHost)
    {
        edit.SetFont(BuiltInResultsFont());
        return;
    }
    // The first pane after the start decides the font of all panes.
    QFont& sharedFont = m_pProgramHost->GetResultsTextFont();
    // A font equal to a default-built QFont means that none has been chosen yet. The choice is
    // written through the reference into the program host, so later panes skip the stored settings
    // and take the same font.
    if (sharedFont == QFont())
    {
        LOGFONT logFont{};
        sharedFont = ReadStoredLogFont(kTextSection + QStringLiteral("\\Font"), &logFont, false,
                                       nullptr, nullptr)
                         ? LogFontToQFont(logFont)
                         : BuiltInResultsFont();
    }
    edit.SetFont(sharedFont);
}

// Without a program host there is nobody to ask and the answer is yes. Otherwise the host decides,
// and OnFileSaveAs shows the text left in refusal.
bool CResultView::CheckResources(QString& refusal) const
{
    return !m_pProgramHost || m_pProgramHost->CheckResources(refusal);
}

// Brings m_pGrid in front of the text and gives it the keyboard. PlaceGrid comes first because the
// grid may still sit in the parking widget, and a grid it moves is left hidden until the show
// below.
void CResultView::ShowCurrentGrid()
{
    if (!m_pGrid)
        return;
    PlaceGrid(m_pGrid);
    // With updates off, the text underneath is not painted between the hide and the show.
    setUpdatesEnabled(false);
    m_pGrid->hide();
    m_pGrid->show();
    m_pGrid->raise();
    m_pGrid->GetControl()->setFocus();
    setUpdatesEnabled(true);
    m_pGrid->update();
}

// Goes by the host's caption and not by the widget's visibility, so it can differ from
// VisibleGrid, for instance while the grid is selected but hidden. Without a host the answer is
// FALSE.
BOOL CResultView::IsGridShown() const
{
    return m_pGrid && FindGrid(m_pGrid) && m_pHost &&
                   m_pHost->GetOutputCaption().contains(QStringLiteral("Results grid #"))
               ? TRUE
               : FALSE;
}

void CResultView::ResetStatusIfFocused()
{
    // The message and the find dialog are shared by the program, so they are touched only when the
    // focus is in this pane or in one of its children, such as a grid.
    QWidget* focus = QApplication::focusWidget();
    if (m_pProgramHost && focus && (focus == this || isAncestorOf(focus)))
    {
        m_pProgramHost->SetStatusMessage(QString());
        m_pProgramHost->CloseTextFindDialog();
    }
}

void CResultView::SetWordWrap(BOOL bWrap)
{
    // The mode is the text's own, so a grid shown over it keeps the new mode
    // for when the text shows again.
    GetRichEditCtrl().SetWordWrap(bWrap != FALSE);
    // Wrapped lines fit the width, so a sideways offset left over from unwrapped lines goes back
    // to the left edge.
    if (bWrap)
        horizontalScrollBar()->setValue(0);
}

// Selects the line holding nPos, reads it back through the selection, then narrows the selection
// to the text between its eb tags and keeps that text in m_strCurrentLine. A position of -1 stands
// for no line and changes nothing.
void CResultView::SelectErrorLine(long nPos)
{
    if (nPos == -1)
        return;
    CRichEditCtrl edit = GetRichEditCtrl();
    // The selection is set twice, first to read the line and then to show the result; with redraw
    // off the user sees just the second. Nothing may return between here and the SetRedraw(true)
    // at the end.
    edit.SetRedraw(false);
    try
    {
        const int nLine = static_cast<int>(edit.LineFromChar(nPos));
        const long nLineStart = edit.LineIndex(nLine);
        // A negative start means there is no such line; the selection and m_strCurrentLine then
        // stay as they were.
        if (nLineStart >= 0)
        {
            // Offsets into the line's text become positions past the cuts
            // of a long line before them.
            const long nBase = TextIndexFromPosition(edit, nLineStart);
            // An empty line is treated as one character long, so the end asked for lies past the
            // start.
            const long nLength = std::max(edit.LineLength(nLineStart), 1);
            long nStart = nLineStart;
            long nEnd = EndPositionFromTextIndex(edit, nBase + nLength);
            edit.SetSel(nStart, nEnd);
            const QString line = edit.GetSelText();
            // For the line "<eb 3>Oops</eb>" the first '>' is at index 5 and "</eb" at 10, so the
            // selection runs from nBase + 6 to nBase + 10 and holds "Oops". Without a closing tag
            // it runs to the line's end, and with a closing tag alone it starts at the line's
            // start.
            const qsizetype nOpen = line.indexOf(QStringLiteral("<eb"));
            if (nOpen >= 0)
            {
                // The opening tag ends at the line's first '>'; a closing tag
                // after it is left out too.
                const qsizetype nTagEnd = line.indexOf(QLatin1Char('>'));
                if (nTagEnd >= 0)
                {
                    nStart = PositionFromTextIndex(edit, nBase + static_cast<long>(nTagEnd) + 1);
                    const qsizetype nClose = line.indexOf(QStringLiteral("</eb"), nTagEnd + 1);
                    if (nClose >= 0)
                        nEnd = EndPositionFromTextIndex(edit, nBase + static_cast<long>(nClose));
                }
            }
            else if (const qsizetype nClose = line.indexOf(QStringLiteral("</eb")); nClose >= 0)
                nEnd = EndPositionFromTextIndex(edit, nBase + static_cast<long>(nClose));
            edit.SetSel(nStart, nEnd);
            m_strCurrentLine = edit.GetSelText();
        }
    }
    catch (...)
    {
        // Selecting a line never fails the caller; redraw comes back below.
    }
    edit.SetRedraw(true);
    viewport()->update();
}

// Makes, on first use, the hidden widget that holds grids taken out of the pane.
QWidget* CResultView::GridParking()
{
    if (!m_pGridParking)
    {
        // It has no parent, so Qt does not delete it with the pane and the destructor has to. The
        // grids parked in it are its children and go with it.
        m_pGridParking = new QWidget(nullptr);
        m_pGridParking->setObjectName(QStringLiteral("ParkedGrids"));
        // A parked grid inherits its font from here as it would from the pane; changeEvent keeps
        // the two fonts in step.
        m_pGridParking->setFont(font());
    }
    return m_pGridParking;
}

// Moves a grid into the pane, hidden. A grid already there is left alone, so a repeated call does
// not hide one that is showing.
void CResultView::PlaceGrid(CMSHFlexGrid* pGrid)
{
    if (!pGrid || pGrid->parentWidget() == this)
        return;
    pGrid->setParent(this);
    // Changing the parent already makes a widget invisible, but Qt would show it along with its
    // parent later. The explicit hide keeps it out of sight until show is called on it.
    pGrid->hide();
}

// The reverse of PlaceGrid. The grid stays in m_gridMap and keeps its event filters, so it can be
// shown again without another AddGrid.
void CResultView::ParkGrid(CMSHFlexGrid* pGrid)
{
    if (!pGrid || pGrid->parentWidget() != this)
        return;
    pGrid->setParent(GridParking());
    pGrid->hide();
}

void CResultView::changeEvent(QEvent* event)
{
    QPlainTextEdit::changeEvent(event);
    if (!m_pGridParking)
        return;
    // Without a parent the parking widget inherits nothing, so the pane's font is passed on by
    // hand. The comparison saves the parked grids a needless font change.
    if (event->type() == QEvent::FontChange && m_pGridParking->font() != font())
        m_pGridParking->setFont(font());
}

// Makes a grid known to the pane. From here on FindGrid finds it, its deletion clears the map
// entry and m_pGrid, and its input passes through eventFilter.
void CResultView::AddGrid(CMSHFlexGrid* pGrid)
{
    m_gridMap[pGrid] = pGrid;
    // A grid deleted by anyone is forgotten at once, so events of the grids
    // still being torn down never reach a freed one through the map or the
    // shown-grid pointer.
    connect(pGrid, &QObject::destroyed, this,
            [this, pGrid]
            {
                // The signal comes from the QObject base, when the grid's own part is already
                // gone, so the pointer serves here as a key and for comparison and must not be
                // dereferenced.
                m_gridMap.erase(pGrid);
                if (m_pGrid == pGrid)
                    m_pGrid = nullptr;
            });
    // Keys, wheel turns and menu requests of the grid pass through the pane.
    QTableView* view = pGrid->GetControl()->View();
    view->installEventFilter(this);
    // Qt sends keys to the view but wheel, mouse and menu events to its viewport, so both need the
    // filter.
    view->viewport()->installEventFilter(this);
    ConnectGridSort(pGrid);
    ConnectGridEvents(pGrid);
}

// Looks the address up without dereferencing it, so it may be asked about a window that no longer
// exists. An unknown address gives null.
CMSHFlexGrid* CResultView::FindGrid(const void* pWindow) const
{
    const auto found = m_gridMap.find(pWindow);
    return found == m_gridMap.end() ? nullptr : found->second;
}

// Forgets the grids without deleting them. m_pGrid keeps its value, but with the map empty
// FindGrid fails, so IsGridShown and VisibleGrid both report no grid.
void CResultView::ClearGridState()
{
    // What a run learnt of each grid went with the grid (its facts); what
    // the last delimited export learnt of its columns goes now.
    m_gridMap.clear();
    m_autoSizedColumns.clear();
    if (!m_pHost)
    {
        // Without a host there is no window lock to take.
        m_excelNumericColumns.clear();
        return;
    }
    try
    {
        // With a host, m_excelNumericColumns is cleared under the window lock. The map and the
        // auto-sized columns are cleared before it, so a lock that fails leaves just these columns
        // behind.
        CWindowLock lock(m_pHost->GetWindowLock());
        m_excelNumericColumns.clear();
    }
    catch (const CWindowLockError&)
    {
        // Kept columns are replaced by the next export before anything reads them.
    }
}

void CResultView::focusInEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusInEvent(event);
    if (CFrameWnd* frame = GetParentFrame())
        frame->SetActiveView(this);
    // The shared find dialog stays open here only as a Find dialog over the
    // text.
    TextFindRequest dialog;
    bool bFindOnly = true;
    if (m_pProgramHost && m_pProgramHost->GetTextFindDialog(dialog, bFindOnly) &&
        (!bFindOnly || IsGridShown()))
        m_pProgramHost->CloseTextFindDialog();
    // Focus that lands on the text under a visible grid is handed on to the grid, which would
    // otherwise get no keys.
    if (m_pGrid && FindGrid(m_pGrid) && m_pGrid->isVisible())
        ShowCurrentGrid();
}

// Adds the triple click, which selects a whole line; other presses go to the text control
// unchanged.
void CResultView::mousePressEvent(QMouseEvent* event)
{
    // The third press must be the left button, come within the double-click interval and lie near
    // the double click. With a drag distance of 10, a press 4 across and 5 down counts (4 + 5 =
    // 9), while one 5 across and 5 down does not.
    const bool bTriple = event->button() == Qt::LeftButton && m_lastDoubleClick.isValid() &&
                         !m_lastDoubleClick.hasExpired(QApplication::doubleClickInterval()) &&
                         (event->position().toPoint() - m_lastDoubleClickPoint).manhattanLength() <
                             QApplication::startDragDistance();
    if (!bTriple)
    {
        QPlainTextEdit::mousePressEvent(event);
        return;
    }
    // The text control never sees this press: pressed inside the word the
    // double click selected, it would start a drag and its release would
    // put the caret over the line's selection.
    event->accept();
    // Ends the sequence, so a fourth quick press is an ordinary one again.
    m_lastDoubleClick.invalidate();
    CRichEditCtrl edit = GetRichEditCtrl();
    const long nLine = edit.LineFromChar(edit.CharFromPos(event->position().toPoint()));
    const long nStart = edit.LineIndex(static_cast<int>(nLine));
    // The selection runs to the start of the next line and so takes in the line end. The last line
    // has no next one, LineIndex answers with a negative number, and the text length is used
    // instead.
    const long nNext = edit.LineIndex(static_cast<int>(nLine + 1));
    if (nStart >= 0)
        edit.SetSel(nStart, nNext >= 0 ? nNext : edit.GetTextLength());
}

void CResultView::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    try
    {
        // A window being laid out for the first time sizes its grid itself.
        if (!m_pProgramHost || m_pProgramHost->IsCreatingQueryWindow() || !m_pGrid ||
            !FindGrid(m_pGrid))
            return;
        // After a fatal grid error the grid is not called any more, here or in Select All.
        if (m_pHost && m_pHost->HasGridFatalError())
            return;
        // rect() is the whole pane, scroll bars included, so the grid covers the text completely.
        m_pGrid->setGeometry(rect());
        m_pGrid->SetRedraw(TRUE);
        m_pGrid->Refresh();
        m_pGrid->raise();
        m_pGrid->update();
    }
    catch (...)
    {
        // Layout never fails the pane.
    }
}

// Binds command ids to handlers and to the update handlers that enable them. Save and Save As
// share one handler, so plain Save asks for a file name too.
void CResultView::RegisterCommands()
{
    for (const UINT nID : kDisabledCommands)
        ON_UPDATE_COMMAND_UI(
            nID, std::function<void(CCmdUI*)>([](CCmdUI* pCmdUI) { pCmdUI->Enable(FALSE); }));
    ON_COMMAND(ID_EDIT_SELECT_ALL, &CResultView::OnEditSelectAll);
    ON_UPDATE_COMMAND_UI(ID_EDIT_SELECT_ALL, &CResultView::OnUpdateEditSelectAll);
    ON_COMMAND(ID_RESULTS_REFRESH, &CResultView::OnRefresh);
    ON_COMMAND(ID_FILE_SAVE, &CResultView::OnFileSaveAs);
    ON_COMMAND(ID_FILE_SAVE_AS, &CResultView::OnFileSaveAs);
    ON_UPDATE_COMMAND_UI(ID_FILE_SAVE, &CResultView::OnUpdateFileSave);
    ON_UPDATE_COMMAND_UI(ID_FILE_SAVE_AS, &CResultView::OnUpdateFileSave);
    ON_UPDATE_COMMAND_UI(ID_RESULTS_REFRESH, &CResultView::OnUpdateRefresh);
    ON_COMMAND(ID_SAVE_SELECTION_AS, &CResultView::OnSaveSelectionAs);
    ON_COMMAND(ID_SAVE_SELECTION_AS_HTML, &CResultView::OnSaveSelectionAsHtml);
    ON_COMMAND(ID_EDIT_COPY, &CResultView::OnEditCopy);
    ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, &CResultView::OnUpdateEditCopy);
    ON_COMMAND(ID_COPY_COLUMN_NAMES, &CResultView::OnCopyColumnNames);
    ON_COMMAND(ID_COPY_COLUMN_NAMES_AND_DATA, &CResultView::OnCopyColumnNamesAndData);
    ON_COMMAND(ID_COPY_HTML, &CResultView::OnCopyHtml);
    // The commands that act on selected cells share one enabling rule.
    for (const UINT nID : {ID_COPY_COLUMN_NAMES, ID_COPY_COLUMN_NAMES_AND_DATA, ID_COPY_HTML,
                           ID_SAVE_SELECTION_AS, ID_SAVE_SELECTION_AS_HTML})
        ON_UPDATE_COMMAND_UI(nID, &CResultView::OnUpdateGridCopy);
    RegisterNavigationCommands();
    RegisterPrintCommands();
    RegisterSortCommands();
    RegisterFindCommands();
    RegisterContentsCommands();
    RegisterTextSettingsCommands();
    RegisterSizeToFitCommands();
}

// Tells whether a grid is really on screen. The map is asked before isVisible, so a pointer the
// pane no longer knows is not dereferenced.
CMSHFlexGrid* CResultView::VisibleGrid() const
{
    return m_pGrid && FindGrid(m_pGrid) && m_pGrid->isVisible() ? m_pGrid : nullptr;
}

BOOL CResultView::GridHasRows(const CMSHFlexGrid* pGrid) const
{
    if (!pGrid)
        return FALSE;
    if (pGrid->Facts().HasRows() == 0)
        return FALSE;
    // Row 0 holds the column names and counts in GetRows: a result without rows gives 1 and FALSE,
    // one with three rows gives 4 and TRUE.
    return pGrid->GetRows() > 1 ? TRUE : FALSE;
}

// Selects the whole text, or each data cell of the grid when one is shown. In a rich edit the
// range 0 to -1 means everything.
void CResultView::OnEditSelectAll()
{
    if (!IsGridShown())
    {
        GetRichEditCtrl().SetSel(0, -1);
        return;
    }
    if (m_pHost && m_pHost->HasGridFatalError())
        return;
    CMSHFlexGridCtrl* pControl = m_pGrid->GetControl();
    // The current cell is set before the far corner, because moving the current cell of a flex
    // grid resets the selection to it. Row 0 and column 0 stay out: with GetRows 11 and GetCols 4
    // the selection covers rows 1 to 10 and columns 1 to 3.
    pControl->SetRow(1);
    pControl->SetCol(1);
    pControl->SetRowSel(pControl->GetRows() - 1);
    pControl->SetColSel(pControl->GetCols() - 1);
    ShowCurrentGrid();
}

void CResultView::OnUpdateEditSelectAll(CCmdUI* pCmdUI)
{
    if (IsGridShown())
        pCmdUI->Enable(!m_pHost || !m_pHost->HasGridFatalError());
    else
        pCmdUI->Enable(GetRichEditCtrl().GetTextLength() > 0);
}

void CResultView::OnRefresh()
{
    if (!m_pHost)
        return;
    long nStart = 0;
    long nEnd = 0;
    // The host gets the selection as it stands now, together with the request for the messages.
    GetRichEditCtrl().GetSel(nStart, nEnd);
    m_pHost->ShowMessages(static_cast<int>(nStart), static_cast<int>(nEnd));
}

void CResultView::OnUpdateRefresh(CCmdUI* pCmdUI)
{
    bool bEnable = false;
    // Refresh makes sense just while a batch is running and the text is in front. HasMessages is
    // asked last, once the connection and the batch are known to be there.
    if (m_pHost && !IsGridShown() && m_pHost->IsConnectionOpen() && m_pHost->IsBatchRunning())
    {
        bEnable = m_pHost->HasMessages();
    }
    pCmdUI->Enable(bEnable ? TRUE : FALSE);
}

// Runs a command for a key as if it had been chosen from a menu. The pane becomes the active one
// first, so that the host's target routes the command here, and the update handler is asked, so a
// key cannot run a command whose menu item is disabled.
void CResultView::RunCommand(UINT nID)
{
    CCmdTarget* pTarget = m_pHost ? m_pHost->GetCommandTarget() : static_cast<CCmdTarget*>(this);
    if (m_pHost)
        m_pHost->SetActivePane(this);
    if (IsCommandEnabled(pTarget, nID))
        pTarget->OnCmdMsg(nID, CN_COMMAND, nullptr, nullptr);
}

// Offers a key to the grid or text shortcuts first and then to those common to both. TRUE means
// the key is used up; FALSE lets the control that received it act on it. The common keys need a
// host and are skipped without one.
BOOL CResultView::PreTranslateKey(int nKey, Qt::KeyboardModifiers modifiers)
{
    BOOL bHandled = FALSE;
    if (CMSHFlexGrid* pGrid = VisibleGrid())
        bHandled = PreTranslateGridKey(pGrid, nKey, modifiers);
    else
        bHandled = PreTranslateTextKey(nKey, modifiers);
    if (bHandled || !m_pHost)
        return bHandled;
    // Keys of either state. Ctrl+S is Save of the pane, as the editor's is
    // of its document.
    if (nKey == Qt::Key_S && modifiers == Qt::ControlModifier)
    {
        RunCommand(ID_FILE_SAVE);
        return TRUE;
    }
    if (nKey == Qt::Key_Delete && modifiers == (Qt::ControlModifier | Qt::ShiftModifier))
    {
        // Clear All may destroy the grid whose key event this is: it runs
        // once the event is done.
        QMetaObject::invokeMethod(
            this, [this] { RunCommand(ID_EDIT_CLEAR_ALL); }, Qt::QueuedConnection);
        return TRUE;
    }
    // Escape is taken once per running batch: after the cancel request, or with nothing running,
    // it goes on to the control.
    if (nKey == Qt::Key_Escape && m_pHost->IsBatchRunning() && !m_pHost->IsCancelRequested())
    {
        m_pHost->CancelBatch();
        return TRUE;
    }
    return FALSE;
}

// Handles the keys of a visible grid. Find, F3 and Enter need at least one data row; without rows
// they fall through and are left to the grid. Copy is taken in either case.
BOOL CResultView::PreTranslateGridKey(CMSHFlexGrid* pGrid, int nKey,
                                      Qt::KeyboardModifiers modifiers)
{
    const bool bCtrl = modifiers & Qt::ControlModifier;
    const bool bShift = modifiers & Qt::ShiftModifier;
    // F3 repeats a search, so it is the one key that leaves the find state standing.
    if (nKey != Qt::Key_F3)
        ResetFindState();
    try
    {
        const BOOL bHasRows = GridHasRows(pGrid);
        // The grid's own copy would take the current cell's shown text only.
        if ((nKey == Qt::Key_C || nKey == Qt::Key_Insert) && bCtrl && !bShift)
        {
            RunCommand(ID_EDIT_COPY);
            return TRUE;
        }
        if (nKey == Qt::Key_F && bCtrl && !bShift && bHasRows)
        {
            RunCommand(ID_EDIT_FIND);
            return TRUE;
        }
        if (nKey == Qt::Key_F3 && !bShift && bHasRows)
        {
            RunCommand(ID_EDIT_REPEAT);
            return TRUE;
        }
        if ((nKey == Qt::Key_Return || nKey == Qt::Key_Enter) && bHasRows)
        {
            RunCommand(ID_VIEW_CONTENTS);
            return TRUE;
        }
        // Past this point the key is Tab or back tab without Ctrl; anything else belongs to the
        // grid.
        if ((nKey != Qt::Key_Tab && nKey != Qt::Key_Backtab) || bCtrl)
            return FALSE;
        CMSHFlexGridCtrl* pControl = pGrid->GetControl();
        const long nRows = pControl->GetRows();
        const long nCols = pControl->GetCols();
        const long nRow = pControl->GetRow();
        const long nCol = pControl->GetCol();
        // Shift+Tab may arrive as a back tab.
        if (nKey == Qt::Key_Tab && !bShift)
        {
            // Tab walks the data cells row by row. With GetCols 4, Tab in column 2 moves to column
            // 3, and Tab in column 3 moves to column 1 of the next row.
            if (nCol < nCols - 1)
            {
                // Handed on as a Right arrow, which moves and scrolls as the
                // grid itself does.
                QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
                // The event passes through eventFilter once more; Right is not one of the pane's
                // shortcuts, so it reaches the grid.
                QCoreApplication::sendEvent(pControl->View(), &right);
            }
            else if (nRow < nRows - 1)
            {
                pControl->SetRow(nRow + 1);
                if (!pControl->GetRowIsVisible(nRow + 1))
                    pControl->SetTopRow(nRow + 1);
                pControl->SetCol(1);
                pControl->SetLeftCol(1);
            }
            // Taken in the last cell too, where nothing moves, so Tab does not carry the focus out
            // of the grid.
            return TRUE;
        }
        // Going back mirrors Tab: from column 1 the step leads to the last column of the row
        // above, and in row 1, column 1 nothing moves.
        if (nCol > 1)
        {
            pControl->SetRow(nRow);
            pControl->SetCol(nCol - 1);
            if (!pControl->GetColIsVisible(nCol - 1))
                pControl->SetLeftCol(nCol - 1);
        }
        else if (nRow > 1)
        {
            pControl->SetRow(nRow - 1);
            if (!pControl->GetRowIsVisible(nRow - 1))
                pControl->SetTopRow(nRow - 1);
            pControl->SetCol(nCols - 1);
            QScrollBar* bar = pControl->View()->horizontalScrollBar();
            // Scrolling fully to the right brings the last column into view however wide the
            // others are.
            bar->setValue(bar->maximum());
        }
        return TRUE;
    }
    catch (...)
    {
        // A grid call that failed leaves the key to the grid.
        return FALSE;
    }
}

// Handles the keys of the text when no grid is visible. Find and F3 need some text; on an empty
// pane they fall through.
BOOL CResultView::PreTranslateTextKey(int nKey, Qt::KeyboardModifiers modifiers)
{
    const bool bCtrl = modifiers & Qt::ControlModifier;
    const bool bShift = modifiers & Qt::ShiftModifier;
    const bool bAlt = modifiers & Qt::AltModifier;
    CRichEditCtrl edit = GetRichEditCtrl();
    const bool bHasText = edit.GetTextLength() > 0;
    // Used up without any effect, so the text control does not get it.
    if (bCtrl && bShift && nKey == Qt::Key_L)
        return TRUE;
    if (nKey == Qt::Key_F && bCtrl && !bShift && bHasText)
    {
        RunCommand(ID_EDIT_FIND);
        return TRUE;
    }
    if (nKey == Qt::Key_F3 && bHasText)
    {
        // Shift+F3 searches backwards here, while the grid branch takes F3 without Shift alone.
        RunCommand(bShift ? ID_FIND_PREVIOUS : ID_EDIT_REPEAT);
        return TRUE;
    }
    // Ctrl+] is taken only with the caret at a brace. Alt is ruled out because AltGr, which types
    // ] on some keyboards, can arrive as Ctrl+Alt.
    if (nKey == Qt::Key_BracketRight && bCtrl && !bAlt && IsBraceAtCaret(&edit))
    {
        GoToMatchingBrace(&edit);
        return TRUE;
    }
    if (nKey == Qt::Key_F7)
    {
        SetWordWrap(edit.GetWordWrap() ? FALSE : TRUE);
        return TRUE;
    }
    return FALSE;
}

// Scrolls the visible grid itself, by whole rows. TRUE keeps the event from the grid, so a turn is
// not applied twice; FALSE, after a failed call or with no grid, leaves it to the usual handling.
BOOL CResultView::PreTranslateGridWheel(int nDelta, Qt::KeyboardModifiers modifiers,
                                        Qt::MouseButtons buttons)
{
    CMSHFlexGrid* pGrid = VisibleGrid();
    if (!pGrid)
        return FALSE;
    // A single button, Shift or Ctrl held alone stops the wheel.
    int nHeld = 0;
    for (const Qt::MouseButton button :
         {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton, Qt::XButton1, Qt::XButton2})
        nHeld += (buttons & button) ? 1 : 0;
    nHeld += (modifiers & Qt::ShiftModifier) ? 1 : 0;
    nHeld += (modifiers & Qt::ControlModifier) ? 1 : 0;
    // The keypad flag says where a key came from and is not a held key, so it is left out.
    const bool bOthers =
        modifiers & ~(Qt::ShiftModifier | Qt::ControlModifier | Qt::KeypadModifier);
    // Ctrl alone gives nHeld 1 and the turn is swallowed. Ctrl with Shift gives 2, and Ctrl with
    // Alt sets bOthers, so both of those scroll.
    if ((nHeld == 1 && !bOthers) || nDelta == 32 || nDelta == 64)
        return TRUE;
    try
    {
        CMSHFlexGridCtrl* pControl = pGrid->GetControl();
        const int nLines = std::max(QApplication::wheelScrollLines(), 1);
        const long nRows = pControl->GetRows();
        const long nTop = pControl->GetTopRow();
        // The new top row is kept between 1 and the last row. With three lines a notch, turning up
        // from row 2 gives max(-1, 1) = 1, and turning down from row 8 of a grid with GetRows 10
        // gives min(11, 9) = 9.
        const long nNewTop =
            nDelta < 0 ? std::min(nTop + nLines, nRows - 1) : std::max(nTop - nLines, 1L);
        pControl->SetTopRow(nNewTop);
        return TRUE;
    }
    catch (...)
    {
        return FALSE;
    }
}

void CResultView::keyPressEvent(QKeyEvent* event)
{
    // The pane's shortcuts come before the widget's own keys, so they win where both know a key.
    if (PreTranslateKey(event->key(), event->modifiers()))
    {
        event->accept();
        return;
    }
    // The text's own Select All takes all of it, slices still pending too.
    if (event->matches(QKeySequence::SelectAll))
        GetRichEditCtrl().FinishAppend();
    // Copy as the menu's Copy: a long line shown cut is copied whole (the
    // widget's own copy would put a line end at each cut).
    if (event->matches(QKeySequence::Copy) && !VisibleGrid())
    {
        OnEditCopy();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

bool CResultView::eventFilter(QObject* watched, QEvent* event)
{
    // Events of the grids' views pass here before the grid sees them.
    CMSHFlexGrid* pGrid = VisibleGrid();
    // Only events from inside the visible grid are handled here. Those of other watched objects, a
    // hidden grid among them, go to the base class, which may need them.
    if (!pGrid || !pGrid->isAncestorOf(qobject_cast<QWidget*>(watched)))
        return QPlainTextEdit::eventFilter(watched, event);
    switch (event->type())
    {
    case QEvent::KeyPress:
    {
        const auto* key = static_cast<QKeyEvent*>(event);
        return PreTranslateKey(key->key(), key->modifiers()) != FALSE;
    }
    case QEvent::Wheel:
    {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        return PreTranslateGridWheel(wheel->angleDelta().y(), wheel->modifiers(),
                                     wheel->buttons()) != FALSE;
    }
    case QEvent::ContextMenu:
    {
        const auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        // The menu is the pane's own, so the event ends here and the grid does not open another.
        ShowGridContextMenu(menuEvent->reason() != QContextMenuEvent::Mouse,
                            menuEvent->globalPos());
        return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        // Mouse events are looked at and then passed on, so the grid still selects and drags as
        // usual.
        FilterGridMouse(event);
        return QPlainTextEdit::eventFilter(watched, event);
    default:
        return QPlainTextEdit::eventFilter(watched, event);
    }
}

void CResultView::contextMenuEvent(QContextMenuEvent* event)
{
    // The flag holds while the menu is built and open, and is cleared at the end even after an
    // exception.
    m_bKeyboardContextMenu = event->reason() != QContextMenuEvent::Mouse ? 1 : 0;
    // The event's position is relative to the pane, while the text control counts from its
    // viewport.
    const QPoint point = viewport()->mapFrom(this, event->pos());
    try
    {
        // The menu has the pane as its parent, but the smart pointer deletes it as soon as it
        // closes, so menus do not pile up over the pane's life.
        std::unique_ptr<QMenu> menu(GetContextMenu(m_bKeyboardContextMenu != 0, point));
        if (menu)
        {
            QPoint where = event->globalPos();
            // A menu opened from the keyboard appears at the end of the selection, since the mouse
            // may be anywhere.
            if (m_bKeyboardContextMenu)
            {
                long nStart = 0;
                long nEnd = 0;
                GetRichEditCtrl().GetSel(nStart, nEnd);
                where = viewport()->mapToGlobal(GetRichEditCtrl().PosFromChar(nEnd));
            }
            menu->exec(where);
        }
    }
    catch (...)
    {
        // The menu is gone; the flag is cleared below.
    }
    m_bKeyboardContextMenu = 0;
}

// Builds the grid or the text menu and returns it to the caller, who deletes it; null means no
// menu. The program host is checked here because both builders use its command manager without a
// test.
QMenu* CResultView::GetContextMenu(bool bKeyboard, QPoint point)
{
    if (!m_pProgramHost)
        return nullptr;
    if (m_pHost && m_pHost->GetOutputCaption().contains(kGridCaptionMark))
    {
        // The caption announces a grid that the pane does not have ready; the text menu would be
        // the wrong one, so none opens.
        if (!IsGridShown())
            return nullptr;
        // -1 means no clicked cell. A menu opened from the keyboard keeps these values and works
        // on the current selection.
        m_nGridMenuRow = m_nGridMenuCol = -1;
        if (!bKeyboard)
        {
            const CMSHFlexGridCtrl* pControl = m_pGrid->GetControl();
            SelectForGridMenu(pControl->GetMouseRow(), pControl->GetMouseCol());
        }
        return BuildGridMenu();
    }
    if (!bKeyboard)
    {
        // A click outside the selection moves the caret to the clicked
        // character first.
        CRichEditCtrl edit = GetRichEditCtrl();
        const long nPos = edit.CharFromPos(point);
        long nStart = 0;
        long nEnd = 0;
        edit.GetSel(nStart, nEnd);
        // The end of the selection is exclusive: with 5 to 9 selected, a click on character 7
        // keeps the selection and a click on 9 moves the caret there.
        if (nStart == nEnd || nPos < nStart || nPos >= nEnd)
            edit.SetSel(nPos, nPos);
    }
    return BuildResultMenu();
}

QMenu* CResultView::BuildResultMenu()
{
    // The Open commands act on the result line the menu opens on.
    m_strResultFile.clear();
    // Reset at each opening, so a file found for an earlier menu cannot be opened from a line that
    // names none.
    m_nResultFileLine = -1;
    if (m_bFindInFilesResults)
    {
        long nStart = 0;
        long nEnd = 0;
        GetRichEditCtrl().GetSel(nStart, nEnd);
        ParseFileReferenceAt(nStart);
    }
    CCommandManager& commands = m_pProgramHost->GetCommandManager();
    auto* menu = new QMenu(this);
    menu->setTitle(QStringLiteral("Result"));
    menu->addAction(AddCommand(commands, ID_EDIT_COPY, QStringLiteral("&Copy")));
    menu->addAction(AddCommand(commands, ID_EDIT_SELECT_ALL, QStringLiteral("Select &All")));
    menu->addSeparator();
    menu->addAction(AddCommand(commands, ID_RESULTS_REFRESH, QStringLiteral("&Refresh")));
    menu->addSeparator();
    menu->addAction(
        AddCommand(commands, ID_GO_TO_ERROR_BATCH, QStringLiteral("&Go to Error Batch/Tag")));
    QMenu* open = menu->addMenu(QStringLiteral("&Open"));
    open->addAction(AddCommand(commands, ID_OPEN_FILE_CURRENT_CONNECTION,
                               QStringLiteral("File with &Current Connection")));
    open->addAction(AddCommand(commands, ID_OPEN_FILE_CHANGED_CONNECTION,
                               QStringLiteral("File with C&hanged Connection...")));
    open->addAction(
        AddCommand(commands, ID_OPEN_FILE_DISCONNECTED, QStringLiteral("File &Disconnected")));
    open->addAction(AddCommand(commands, ID_OPEN_FILE_LOCATION, QStringLiteral("File &Location")));
    // Runs once the menu is complete, because it walks the items and submenus that exist at that
    // moment.
    UpdateMenuItems(menu);
    // A submenu's own item has no prompt: the one before it must go.
    CCommandManager::ForwardPrompts(menu, this);
    return menu;
}

QMenu* CResultView::BuildGridMenu()
{
    CCommandManager& commands = m_pProgramHost->GetCommandManager();
    auto* menu = new QMenu(this);
    menu->setTitle(QStringLiteral("Grid"));
    menu->addAction(AddCommand(commands, ID_EDIT_COPY, QStringLiteral("&Copy")));
    menu->addAction(
        AddCommand(commands, ID_COPY_COLUMN_NAMES, QStringLiteral("Copy Column &Name(s)")));
    menu->addAction(AddCommand(commands, ID_COPY_COLUMN_NAMES_AND_DATA,
                               QStringLiteral("Copy Column Name(s) and &Data")));
    menu->addAction(AddCommand(commands, ID_COPY_HTML, QStringLiteral("Copy in &HTML Format")));
    menu->addAction(AddCommand(commands, ID_EDIT_SELECT_ALL, QStringLiteral("Select &All")));
    QMenu* save = menu->addMenu(QStringLiteral("Sa&ve Selection As"));
    save->addAction(AddCommand(commands, ID_SAVE_SELECTION_AS, QStringLiteral("&Export Files...")));
    save->addAction(
        AddCommand(commands, ID_SAVE_SELECTION_AS_HTML, QStringLiteral("&HTML Files...")));
    menu->addSeparator();
    menu->addAction(AddCommand(commands, ID_EDIT_FIND, QStringLiteral("&Find...")));
    menu->addSeparator();
    menu->addAction(AddCommand(commands, ID_SORT_ASCENDING, QStringLiteral("Sort &Ascending")));
    menu->addAction(AddCommand(commands, ID_SORT_DESCENDING, QStringLiteral("Sort &Descending")));
    menu->addAction(AddCommand(commands, ID_SORT_SELECTION_ASCENDING,
                               QStringLiteral("Sort Se&lection Ascending")));
    menu->addAction(AddCommand(commands, ID_SORT_SELECTION_DESCENDING,
                               QStringLiteral("Sort Selec&tion Descending")));
    menu->addSeparator();
    menu->addAction(AddCommand(commands, ID_VIEW_CONTENTS, QStringLiteral("&View Contents")));
    QMenu* size = menu->addMenu(QStringLiteral("Si&ze to Fit"));
    size->addAction(
        AddCommand(commands, ID_SIZE_SELECTED_COLUMNS, QStringLiteral("&Selected Column(s)")));
    size->addAction(AddCommand(commands, ID_SIZE_ALL_COLUMNS, QStringLiteral("&All Columns")));
    size->addAction(
        AddCommand(commands, ID_SIZE_ROW_NUMBER_COLUMN, QStringLiteral("&Row Number Column")));
    UpdateMenuItems(menu);
    // Comes after the update handlers, so what it decides for an item is not overwritten by them.
    ApplyGridMenuRules(menu);
    CCommandManager::ForwardPrompts(menu, this);
    return menu;
}

// Gives the items of a menu their enabled state by sending an update request for each command
// through the target that would also run it.
void CResultView::UpdateMenuItems(QMenu* pMenu)
{
    // The pane is the window's active view while its menu is up, so the
    // window routes the updates here first.
    CCmdTarget* pTarget = m_pHost ? m_pHost->GetCommandTarget() : static_cast<CCmdTarget*>(this);
    if (m_pHost)
        m_pHost->SetActivePane(this);
    const QList<QAction*> actions = pMenu->actions();
    for (int i = 0; i < actions.size(); ++i)
    {
        QAction* action = actions[i];
        // An item that opens a submenu has no command of its own; its items are updated by the
        // recursive call.
        if (QMenu* sub = action->menu())
        {
            UpdateMenuItems(sub);
            continue;
        }
        const UINT nID = CCommandManager::GetCommandId(action);
        // Separators carry no command id.
        if (nID == 0)
            continue;
        CCmdUI state;
        state.m_nID = nID;
        state.m_pAction = action;
        state.m_pMenu = pMenu;
        state.m_nIndex = static_cast<UINT>(i);
        state.m_nIndexMax = static_cast<UINT>(actions.size());
        // As in MFC, TRUE asks for an item to be disabled when nothing in the route handles its
        // command.
        state.DoUpdate(pTarget, TRUE);
    }
}

void CResultView::OnUpdateFileSave(CCmdUI* pCmdUI)
{
    // A grid in preview counts like a shown one, matching the choice OnFileSaveAs makes.
    pCmdUI->Enable(IsGridShown() || m_bPreviewingGrid || GetRichEditCtrl().GetTextLength() > 0);
}

// Saves whichever output is in front: a grid goes to ExportGrid as delimited text, the text to
// SaveTextResults. Exceptions end here in a message box and do not reach the command routing.
void CResultView::OnFileSaveAs()
{
    try
    {
        CWaitCursor wait;
        if (m_pHost)
            m_pHost->RestoreIfMinimized();
        QString refusal;
        if (!CheckResources(refusal))
        {
            AfxMessageBox(refusal, MB_ICONSTOP);
            return;
        }
        if (IsGridShown() || m_bPreviewingGrid)
        {
            // ExportGrid gets this by reference and can ask for the window to be focused again
            // afterwards.
            BOOL bRefocus = FALSE;
            ExportGrid(bRefocus, FALSE, ExportFormatDelimitedText);
            if (bRefocus && m_pHost)
                m_pHost->FocusWindow();
            return;
        }
        SaveTextResults();
    }
    catch (const std::exception& e)
    {
        const QString text = QString::fromUtf8(e.what()).trimmed();
        // An exception without a message would show an empty box, so the general text takes its
        // place.
        AfxMessageBox(text.isEmpty() ? QString::fromLatin1(kUnknownErrorText) : text, MB_ICONSTOP);
    }
    catch (...)
    {
        AfxMessageBox(QString::fromLatin1(kUnknownErrorText), MB_ICONSTOP);
    }
}

// Asks for a file name and writes the whole text as UTF-8. FALSE covers both a cancelled dialog
// and a failure; a failure has already been reported, so the caller must not report it again.
BOOL CResultView::SaveTextResults()
{
    const QString section = QStringLiteral("Grid\\Export Options");
    // The dialog starts in the folder last saved to, then in the documents folder, and with
    // neither it is given the bare name.
    QString folder = GetProfileString(section, QStringLiteral("InitialDir"), QString());
    if (folder.isEmpty() && m_pProgramHost)
        folder = m_pProgramHost->GetDocumentsFolder();
    const QString title = QStringLiteral("Save Text Results As");
    QFileDialog dialog(AfxGetSafeOwner(this), title,
                       folder.isEmpty() ? QStringLiteral("Untitled")
                                        : folder + QStringLiteral("/Untitled"),
                       QStringLiteral("Output Files (*.txt);;All Files (*)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.setSizeGripEnabled(true);
    const int answer = ui::RunDialogModal(dialog, QStringLiteral("FileDialog"), title);
    const QString path = answer == IDOK ? dialog.selectedFiles().value(0) : QString();
    if (path.isEmpty())
        return FALSE;
    // Keeps the folder with its trailing slash: "C:/out/run.txt" is stored as "C:/out/". This
    // happens before writing, so the folder is remembered even when the write fails.
    WriteProfileString(section, QStringLiteral("InitialDir"),
                       path.left(path.lastIndexOf(QLatin1Char('/')) + 1));

    // The file is replaced only once the whole text is written.
    CWholeFile file(path);
    // Opening comes before the text is fetched, so a path that cannot be written is reported
    // before the costly part.
    if (!file.Open())
    {
        AfxMessageBox(QStringLiteral("'%1'\n").arg(path) +
                          GetFileExceptionText(FileExceptionCauseFromErrno(file.Error())),
                      MB_ICONSTOP);
        return FALSE;
    }
    if (m_pProgramHost)
        m_pProgramHost->SetStatusMessage(QStringLiteral("Please wait..."));
    QString text = GetRichEditCtrl().GetWindowText();
    // Tabs become a fixed run of spaces whatever column they stand in: with a tab size of 4, "ab",
    // a tab and "c" are written with four spaces between b and c.
    if (GetProfileInt(kTextSection, "Save Tabs As Spaces", 0) != 0)
        text.replace(QLatin1Char('\t'), QString(std::max(m_nTabSize, 0), QLatin1Char(' ')));
    const QByteArray bytes = text.toUtf8();
    // Commit runs only after a complete write, so a failed write leaves the existing file in
    // place.
    const bool bWritten = file.Write(bytes) && file.Commit();
    if (m_pProgramHost)
        m_pProgramHost->SetStatusMessage(QString());
    if (!bWritten)
    {
        AfxMessageBox(QStringLiteral("'") + path + QStringLiteral("'.\n") +
                          GetFileExceptionText(FileExceptionCauseFromErrno(file.Error())),
                      MB_ICONSTOP);
        return FALSE;
    }
    return TRUE;
}

// Adjusts the selection to a right click before the grid menu opens, so the menu's commands act on
// what was clicked. Negative coordinates mean the click hit no cell and change nothing.
void CResultView::SelectForGridMenu(long nMouseRow, long nMouseCol)
{
    if (!IsGridShown() || nMouseRow < 0 || nMouseCol < 0)
        return;
    // The sort items of the menu follow the clicked cell.
    m_nGridMenuRow = nMouseRow;
    m_nGridMenuCol = nMouseCol;
    try
    {
        CMSHFlexGridCtrl* pControl = m_pGrid->GetControl();
        const long nLastRow = pControl->GetRows() - 1;
        const long nLastCol = pControl->GetCols() - 1;
        // Row and RowSel are the two ends of the selection in either order. A selection dragged
        // from row 5 up to row 2 has Row 5 and RowSel 2, which gives r1 = 2 and r2 = 5.
        const long r1 = std::min(pControl->GetRow(), pControl->GetRowSel());
        const long r2 = std::max(pControl->GetRow(), pControl->GetRowSel());
        const long c1 = std::min(pControl->GetCol(), pControl->GetColSel());
        const long c2 = std::max(pControl->GetCol(), pControl->GetColSel());
        const bool bSingle = r1 == r2 && c1 == c2;
        const bool bInside =
            nMouseRow >= r1 && nMouseRow <= r2 && nMouseCol >= c1 && nMouseCol <= c2;
        // A click inside a block keeps it: with rows 2 to 4 and columns 1 to 2 selected, a click
        // on row 3, column 2 changes nothing, and the commands still get the whole block.
        if (!bSingle && bInside)
            return;
        // Sets the current cell before the far end, for the same reason as in OnEditSelectAll.
        auto select = [pControl](long row, long col, long rowSel, long colSel)
        {
            pControl->SetRow(row);
            pControl->SetCol(col);
            pControl->SetRowSel(rowSel);
            pControl->SetColSel(colSel);
        };
        // The corner above the row numbers stands for the whole grid.
        if (nMouseRow == 0 && nMouseCol == 0)
        {
            if (!(r1 == 1 && c1 == 1 && r2 == nLastRow && c2 == nLastCol))
                select(1, 1, nLastRow, nLastCol);
        }
        else if (nMouseCol == 0)
        {
            // Column 0 lies outside a selection of data cells, so the test above does not cover
            // the row numbers. With rows 2 to 4 selected up to the last column, a click on the
            // number of row 3 keeps all three; a click on row 6 selects that row alone.
            const bool bKept = nMouseRow >= r1 && nMouseRow <= r2 && c2 == nLastCol;
            if (!bKept)
                select(nMouseRow, 1, nMouseRow, nLastCol);
        }
        else if (nMouseRow == 0)
        {
            const bool bKept =
                nMouseCol == 1 && c1 == 1 && c2 == 1 && r2 == nLastRow && nLastRow > 1;
            if (!bKept)
                select(1, nMouseCol, nLastRow, nMouseCol);
        }
        else
        {
            // A click on a data cell outside the block, or while a single cell is selected, makes
            // the clicked cell the current one.
            pControl->SetColSel(nMouseCol);
            pControl->SetRow(nMouseRow);
            pControl->SetCol(nMouseCol);
        }
    }
    catch (...)
    {
        // The menu opens on the selection as it is.
    }
}
