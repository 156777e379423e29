// The query window's result grids: creating and growing them for a batch
// worker (which waits for the typed call meanwhile), listing and showing them,
// the grid navigation commands, and the switch between the messages text
// and the grids.
#include "querywindow/ChildFrame.h"

#include "common/ErrorText.h"
#include "common/MemoryStatus.h"
#include "common/RichEditHelpers.h"
#include "dialogs/GoToGridDlg.h"
#include "platform/shell/SystemInfo.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/LogFont.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/OVStatusBar.h"
#include "platform/ui/RichEditCuts.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WinApp.h"
#include "querywindow/ProgramHost.h"
#include "results/MSHFlexGrid.h"
#include "results/ResultView.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QShortcut>

#include <algorithm>
#include <exception>

namespace
{
// The caption doubles as state: the methods below compare m_strOutputCaption with this text to
// tell whether the pane shows the messages or a grid.
const QString kMessagesCaption = QStringLiteral("Messages");
// OnGridRedraw looks for this mark in the caption. ShowResultGrid and OnToggleMessagesOrGrid write
// the same words as literals, so the wording has to change in all these places together.
const QString kGridCaptionMark = QStringLiteral("Results grid #");
const QString kUnknownError = QStringLiteral("An unknown error has occurred.");
// AbortBatch searches the stored error for this sentence, so it is more than display text.
const QString kIgnoringPending =
    QStringLiteral("Ignoring pending results and/or unexecuted batches, if any...");

// The most grids one run may make.
constexpr int kMaxResultGrids = 0x7FFFFFFE;

// True when text still goes into the pane in slices and its caret stands at
// the end of what is in, with nothing selected: the slices carry the caret
// to the end of all of it without making the rest go in at once.
bool IsCaretFollowingEnd(const CRichEditCtrl& edit)
{
    long nStart = 0;
    long nEnd = 0;
    edit.GetSel(nStart, nEnd);
    // An empty pane has its caret at 0 and its length at 0 as well; the last test keeps that from
    // counting as a caret that follows the end.
    return edit.IsAppendPending() && nStart == nEnd && nEnd == edit.GetTextLength() && nEnd != 0;
}

// How the error text of a fetch the page-file guard stopped begins.
const QString kPageFileStop = QStringLiteral("[Application specific] Page file usage exceeds");

// OLE_COLOR keeps red in the lowest byte, the reverse of the usual RGB hex order: red 255, green
// 128, blue 0 gives 0x0080FF.
OLE_COLOR WindowColor()
{
    const QColor color = QApplication::palette().color(QPalette::Base);
    return static_cast<OLE_COLOR>(color.red()) | (static_cast<OLE_COLOR>(color.green()) << 8) |
           (static_cast<OLE_COLOR>(color.blue()) << 16);
}

QString ExceptionText(const std::exception& e)
{
    // The result is never empty. OnSetGridRows takes an empty failure text to mean that nothing
    // was thrown, so a blank what() must still yield some words.
    const QString text = QString::fromUtf8(e.what()).trimmed();
    return text.isEmpty() ? kUnknownError : text;
}

// Puts the program's grid font on a new grid: the stored grid font when
// one is kept, else the UI font's face and size.
void ApplyGridFont(const CProgramHost* program, CMSHFlexGridCtrl* pControl)
{
    if (!program)
        return;
    const GridFontFacts font = program->GetGridFont();
    if (font.nStoredSize != 0)
    {
        const LOGFONT& lf = font.lf;
        pControl->SetFontBold(font.bBold);
        pControl->SetFontItalic(lf.lfItalic != 0);
        // A stored 82500 gives 8.25 points.
        pControl->SetFontName(font.strFace);
        // Stored as points x 10000, the currency scale of the font's Size.
        pControl->SetFontSize(font.nStoredSize / 10000.0);
        pControl->SetFontUnderline(lf.lfUnderline != 0);
        // A weight of 0 means "don't care" in a LOGFONT, so the bold setting made above then
        // stands.
        if (lf.lfWeight > 0)
            pControl->SetFontWeight(static_cast<int>(lf.lfWeight));
    }
    else if (!font.strUIFace.isEmpty())
    {
        pControl->SetFontName(font.strUIFace);
        // The size is kept in currency units (points x 10000), truncated to
        // whole units as the grid takes it.
        const long long nSize = static_cast<long long>(font.dUISize);
        // A size of 0 leaves the size the grid already has.
        if (nSize != 0)
            pControl->SetFontSize(nSize / 10000.0);
    }
}
} // namespace

// Ties the grid commands to their handlers. Previous and First share one update handler because
// both need a grid before the current one; Next and Last share another because both need one after
// it. The keys go through OnGridNavigationKey, which asks for the command's enabled state before
// running it.
void CChildFrame::RegisterGridHandlers()
{
    ON_COMMAND(ID_PREVIOUS_RESULT_GRID, &CChildFrame::OnPreviousResultGrid);
    ON_COMMAND(ID_NEXT_RESULT_GRID, &CChildFrame::OnNextResultGrid);
    ON_COMMAND(ID_FIRST_RESULT_GRID, &CChildFrame::OnFirstResultGrid);
    ON_COMMAND(ID_LAST_RESULT_GRID, &CChildFrame::OnLastResultGrid);
    ON_UPDATE_COMMAND_UI(ID_PREVIOUS_RESULT_GRID, &CChildFrame::OnUpdatePreviousOrFirstResultGrid);
    ON_UPDATE_COMMAND_UI(ID_FIRST_RESULT_GRID, &CChildFrame::OnUpdatePreviousOrFirstResultGrid);
    ON_UPDATE_COMMAND_UI(ID_NEXT_RESULT_GRID, &CChildFrame::OnUpdateNextOrLastResultGrid);
    ON_UPDATE_COMMAND_UI(ID_LAST_RESULT_GRID, &CChildFrame::OnUpdateNextOrLastResultGrid);
    ON_COMMAND(ID_TOGGLE_MESSAGES_OR_GRID, &CChildFrame::OnToggleMessagesOrGrid);
    ON_UPDATE_COMMAND_UI(ID_TOGGLE_MESSAGES_OR_GRID, &CChildFrame::OnUpdateToggleMessagesOrGrid);
    ON_COMMAND(ID_GO_TO_GRID, &CChildFrame::OnGoToGrid);
    ON_UPDATE_COMMAND_UI(ID_GO_TO_GRID, &CChildFrame::OnUpdateGoToGrid);
    // The grid keys work from every pane of the window.
    for (const int nKey : {Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4, Qt::Key_D})
    {
        auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(nKey)), this);
        // The shortcut answers while the focus is on this window or a widget inside it, so the
        // same keys in another query window reach that window's own shortcuts.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        // The key is captured by value, since the loop variable is gone by the time a shortcut
        // fires.
        QObject::connect(shortcut, &QShortcut::activated, this,
                         [this, nKey] { OnGridNavigationKey(nKey, Qt::ControlModifier); });
    }
}

// Makes the grid for the next result and returns it, or returns null once the failure has been
// stored, added to the messages and the batch aborted. The new grid is not in m_gridList yet:
// m_bNewGrid marks it, and the first OnGridRedraw that turns drawing on sizes its columns, lists
// it and counts it.
CMSHFlexGrid* CChildFrame::OnCreateResultGrid(int nColumns)
{
    // Cleared before anything can fail, so that a failed attempt leaves no mark that would make
    // OnGridRedraw list a grid.
    m_bNewGrid = 0;
    bool bResourceFailure = false;
    QString failure;
    try
    {
        int nGrids = 0;
        {
            // The count is copied out so that the lock is not held while the grid is built.
            CWindowLock lock(*this);
            nGrids = m_nResultGrids;
        }
        QString resourceText;
        if (nGrids >= kMaxResultGrids)
            failure = QStringLiteral("Number of results grid generated reached the maximum "
                                     "(signed) int value (INT_MAX).");
        else if (m_pProgramHost && !m_pProgramHost->CheckGuiResources(resourceText))
        {
            bResourceFailure = true;
            failure = resourceText;
        }
        else if (!m_pResultView)
            failure = QStringLiteral("Grid control creation failed.\r\n") + kUnknownError;
        else
        {
            // With no grid counted yet this one is the first of the run, and it becomes the pane's
            // current grid at once.
            CreateGridWindow(nColumns, nGrids == 0);
            m_bNewGrid = 1;
            return m_batchParams.m_pGrid;
        }
    }
    catch (const std::exception& e)
    {
        failure = ExceptionText(e);
    }
    catch (...)
    {
        failure = kUnknownError;
    }
    {
        // The text is stored and appended under one lock. The block ends before AbortBatch, which
        // takes the lock again on its way to showing the messages.
        CWindowLock lock(*this);
        m_batchParams.m_strError = failure;
        if (!failure.isEmpty())
            m_batchParams.m_strError += QStringLiteral("\r\n\r\n");
        m_batchParams.m_strError += bResourceFailure ? kIgnoringPending : m_strFatalErrorAdvice;
        AppendErrorBatchToMessages(m_batchParams.m_strError);
    }
    AbortBatch(TRUE);
    return nullptr;
}

// Builds the grid hidden, hands it to the pane and gives it its colours, font and starting shape.
// The pointer is stored and the grid added to the pane before the control is set up, so if a later
// step throws, DestroyResultGrids can still find and delete the grid.
void CChildFrame::CreateGridWindow(int nColumns, bool bFirstOfRun)
{
    // Should making the grid throw, the pointer must not go on naming the grid of the result
    // before.
    m_batchParams.m_pGrid = nullptr;
    // Made where the pane's hidden grids wait: a run of thousands must not
    // make every walk over this window's widgets as long.
    auto* pGrid = new CMSHFlexGrid(m_pResultView->GridParking());
    pGrid->hide();
    m_batchParams.m_pGrid = pGrid;
    m_pResultView->AddGrid(pGrid);
    if (bFirstOfRun)
    {
        // Later grids get their size and become the pane's current grid in ShowResultGrid, when
        // they are first shown.
        m_pResultView->m_pGrid = pGrid;
        pGrid->setGeometry(m_pResultView->rect());
    }
    // GetGridRowCount takes only 0 to mean an empty result, so -1 leaves the answer open until the
    // rows are known.
    pGrid->Facts().SetHasRows(-1);

    CMSHFlexGridCtrl* pControl = pGrid->GetControl();
    pControl->SetBackColor(WindowColor());
    pControl->SetBackColorBkg(WindowColor());
    pControl->SetGridColor(0xC0C0C0);
    pControl->SetAllowBigSelection(true);
    pControl->SetScrollBars(flexScrollBarBoth);
    ApplyGridFont(m_pProgramHost, pControl);

    // -1 means not measured yet; later grids reuse the first one's figures. There are 1440 twips
    // to an inch, so 15 twips per pixel gives 1440 / 15 = 96 pixels per inch, and a row of 240
    // twips is 240 / 15 = 16 pixels high. The fallbacks keep a zero from being divided by.
    if (m_nTwipsPerPixel == -1)
    {
        m_nTwipsPerPixel = pControl->TwipsPerPixelX();
        const int nTwipsY = pControl->TwipsPerPixelY();
        m_nLogPixelsX = m_nTwipsPerPixel > 0 ? 1440 / m_nTwipsPerPixel : 96;
        m_nLogPixelsY = nTwipsY > 0 ? 1440 / nTwipsY : 96;
        m_nGridRowHeightTwips = pControl->GetRowHeight(0);
        m_nGridRowHeightPx = nTwipsY > 0 ? m_nGridRowHeightTwips / nTwipsY : 0;
    }
    // Rows and characters measured for the column widths; a pane too small
    // to divide counts as the most rows.
    const unsigned nRows = m_nGridRowHeightPx > 0
                               ? static_cast<unsigned>(m_pResultView->height() / m_nGridRowHeightPx)
                               : 16U;
    // Held between 7 and 16: a pane 400 pixels high with rows of 16 pixels has room for 25 and
    // counts as 16, while one of 80 pixels has room for 5 and counts as 7.
    m_nVisibleGridRows = static_cast<int>(std::min(std::max(nRows, 7U), 16U));
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int nScreenWidth = screen ? screen->geometry().width() : 0;
    // A screen 1920 pixels wide gives 105.6, cut to 105 characters. Without a screen the width is
    // 0 and the lower limit of 7 applies.
    m_nMaxColumnChars = std::clamp(static_cast<int>(nScreenWidth * 0.055), 7, 256);

    // The total is set before the fixed part, so that a row remains beside the header when the
    // header is fixed. The columns follow the same order.
    pControl->SetRows(2);
    pControl->SetFixedRows(1);
    // nColumns counts the fixed column too; 0 gives that column and one beside it.
    pControl->SetCols(nColumns == 0 ? 2 : nColumns);
    pControl->SetFixedCols(1);
}

// Sets the grid's row total, header included, and returns false when filling must stop. Page file
// use above the limit normally fails before the grid is touched. With bShrinkAfterAbort the resize
// still goes ahead and the result is true if it works, yet the error is reported and the batch
// aborted all the same.
bool CChildFrame::OnSetGridRows(long nRowsWanted, bool bShrinkAfterAbort)
{
    bool bFailed = false;
    bool bStoredPageFileText = false;
    CMSHFlexGrid* pGrid = m_batchParams.m_pGrid;

    const int nUsage = GetPageFileUsagePercent();
    // Use equal to the limit still passes.
    if (nUsage > m_nPageFileLimit)
    {
        QString text = kPageFileStop + QStringLiteral(" %1%.").arg(nUsage);
        QString snapshot;
        FormatMemorySnapshot(snapshot);
        if (!snapshot.isEmpty())
            text += QStringLiteral("\r\n") + snapshot;
        CWindowLock lock(*this);
        m_batchParams.m_strError = text;
        if (bShrinkAfterAbort)
            bStoredPageFileText = true;
        else
            bFailed = true;
    }
    if (!bFailed)
    {
        QString controlFailure;
        try
        {
            if (!pGrid)
                throw std::runtime_error(kUnknownError.toStdString());
            unsigned nRows = static_cast<unsigned>(nRowsWanted);
            // At least the header and one row remain, so a wanted 0 or 1 becomes 2. A negative
            // number turns into a huge unsigned one and ends at the maximum.
            nRows = std::max(std::min(nRows, static_cast<unsigned>(m_nMaxGridRows)), 2U);
            // A grid that is drawing takes the new rows as they are: turning
            // its drawing off and on again would paint every cell shown once
            // a block, for rows added below them.
            const bool bDrawing = pGrid->GetControl()->GetRedraw();
            pGrid->GetControl()->SetRows(static_cast<long>(nRows));
            pGrid->FitRowNumberColumn();
            if (!bDrawing)
                pGrid->SetRedraw(TRUE);
            pGrid->repaint();
            // Reaching the maximum counts as failure even though the rows have been set, because
            // no further growth is possible.
            if (nRows == static_cast<unsigned>(m_nMaxGridRows))
            {
                CWindowLock lock(*this);
                m_batchParams.m_strError = QStringLiteral(
                    "Number of grid rows exceed the maximum (signed) int value (INT_MAX).");
                bFailed = true;
            }
        }
        catch (const std::exception& e)
        {
            controlFailure = ExceptionText(e);
        }
        catch (...)
        {
            controlFailure = kUnknownError;
        }
        if (!controlFailure.isEmpty())
        {
            QString snapshot;
            FormatMemorySnapshot(snapshot);
            {
                // This replaces a page file text stored above: the control's failure is the one
                // that gets reported.
                CWindowLock lock(*this);
                m_batchParams.m_strError =
                    controlFailure.trimmed() +
                    QStringLiteral("\r\n\r\n[Application specific] Fatal error.");
                if (!snapshot.isEmpty())
                    m_batchParams.m_strError += QStringLiteral("\r\n") + snapshot;
            }
            HideResultGrids();
            // From here on the toggle and the navigation commands refuse to act, which keeps the
            // user from bringing the failed grid back into the pane.
            m_batchParams.m_bGridFatalError = 1;
            bFailed = true;
        }
    }
    if (!bFailed && !bStoredPageFileText)
        return true;

    // A grid that could not grow, for memory or for the page file, ends
    // saving: with memory this short a settings file or the remembered
    // lists could be written half.
    if (m_pProgramHost)
        m_pProgramHost->SuppressSaving();
    // A grid stopped by the page file or the row limit goes back to drawing what it holds; one
    // whose control failed is not touched again.
    if (!m_batchParams.m_bGridFatalError && pGrid)
        pGrid->SetRedraw(TRUE);
    bool bAbort = false;
    {
        // The advice is added and the text appended under the lock, while the abort waits in
        // bAbort until the lock is released.
        CWindowLock lock(*this);
        if (!m_batchParams.m_strError.isEmpty())
        {
            m_batchParams.m_strError += QStringLiteral("\r\n\r\n") + m_strFatalErrorAdvice;
            AppendErrorBatchToMessages(m_batchParams.m_strError);
            bAbort = true;
        }
    }
    if (bAbort)
        AbortBatch(TRUE);
    return !bFailed;
}

// Gives the memory figures as text for an error report. A failure to read them becomes the text
// instead, so that the report in progress is not cut short by a second error.
void CChildFrame::FormatMemorySnapshot(QString& text)
{
    try
    {
        shell::MEMORYSTATUSEX status;
        if (GetMemoryStatus(status))
            text = FormatMemorySnapshotText(status);
        else
        {
            // Read straight after the failed call, before another call can replace the last error.
            text = GetLastErrorText();
            if (text.isEmpty())
                text = kUnknownError;
        }
    }
    catch (const std::exception& e)
    {
        text = ExceptionText(e);
    }
    catch (...)
    {
        text = kUnknownError;
    }
    text = text.trimmed();
}

// Turns a grid's drawing on or off and returns false when the pane does not hold that grid. The
// first turn-on after creation also lists the grid, and the number of grids listed then decides
// whether it is shown at once or the navigation commands come alive.
bool CChildFrame::OnGridRedraw(CMSHFlexGrid* pRequested, bool bOn)
{
    // The requested pointer is looked up before it is used, because the grid may have been deleted
    // since the request was made.
    CMSHFlexGrid* pGrid = m_pResultView ? m_pResultView->FindGrid(pRequested) : nullptr;
    if (!pGrid)
        return false;
    // A new grid gets its column widths just before it is listed and shown.
    if (bOn && m_bNewGrid)
        SizeNewGridColumns(pGrid);
    try
    {
        pGrid->SetRedraw(bOn ? TRUE : FALSE);
    }
    catch (...)
    {
        // The grid shows its cells at the next chance anyway.
    }
    if (!bOn)
        return true;
    // Clearing the mark here makes the listing happen once per grid. m_nResultGrids repeats the
    // list's size under the lock, where OnCreateResultGrid reads it.
    if (m_bNewGrid)
    {
        m_bNewGrid = 0;
        m_gridList.push_back(pGrid);
        CWindowLock lock(*this);
        m_nResultGrids = static_cast<int>(m_gridList.size());
    }
    if (m_gridList.size() == 1)
    {
        // The caption already speaks of a grid when the user switched away from the messages
        // before there was one, as with "Results grid #0 of 0". Then the first grid goes straight
        // into the pane; otherwise the messages stay.
        if (m_strOutputCaption.contains(kGridCaptionMark))
        {
            // Noted before the grid is placed and shown. The grid takes the focus only if it was
            // already in the pane, so typing in the editor is not interrupted.
            const QWidget* focus = QApplication::focusWidget();
            const bool bFocusInPane =
                focus && (focus == m_pResultView || m_pResultView->isAncestorOf(focus));
            m_pResultView->PlaceGrid(pGrid);
            pGrid->setGeometry(m_pResultView->rect());
            pGrid->raise();
            pGrid->show();
            if (bFocusInPane)
                pGrid->GetControl()->setFocus();
            pGrid->repaint();
        }
    }
    else if (m_gridList.size() == 2 && m_nCurrentGrid == 0)
    {
        // With a single grid the number stays 0, which keeps the navigation commands disabled. The
        // second grid makes the first one current, so that Next and Last can be used.
        m_nCurrentGrid = 1;
        if (CWinApp* app = AfxGetApp())
        {
            LONG lCount = 0;
            // Idle work runs here until it reports that nothing is left, instead of waiting for
            // the next quiet moment.
            while (app->OnIdle(lCount))
                ++lCount;
        }
    }
    return true;
}

void CChildFrame::changeEvent(QEvent* event)
{
    CMDIChildWnd::changeEvent(event);
    // The desktop's new palette reaches the window through its parents.
    if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange)
        OnSysColorChange();
}

// The grids were given their background as fixed colours when they were made, so a change of
// palette reaches them only by setting the colours again.
void CChildFrame::OnSysColorChange()
{
    for (CMSHFlexGrid* pGrid : m_gridList)
    {
        try
        {
            if (CMSHFlexGridCtrl* pControl = pGrid ? pGrid->GetControl() : nullptr)
            {
                pControl->SetBackColor(WindowColor());
                pControl->SetBackColorBkg(WindowColor());
            }
        }
        catch (...)
        {
            // A grid that refuses keeps its old colours; the others change.
        }
    }
    UpdateBars();
}

void CChildFrame::OnAbortBatch()
{
    AbortBatch(FALSE);
}

// Brings the messages into the pane and selects the error there. Callers store the error in
// m_strError and append it to the messages first, since the selection at the end searches the pane
// for that text. bFromGridHandler is TRUE for failures met while creating or growing a grid.
void CChildFrame::AbortBatch(BOOL bFromGridHandler)
{
    try
    {
        CWaitCursor wait;
        // Whatever ended the batch here (memory, a grid, the page file),
        // nothing more is saved.
        if (m_pProgramHost)
            m_pProgramHost->SuppressSaving();
        // The memory notice needs a fatal grid error whose stored text carries the "Ignoring
        // pending" sentence, and no fetch abort already under way.
        if (!m_batchParams.m_bFetchAbort && m_batchParams.m_bGridFatalError &&
            m_batchParams.m_strError.contains(kIgnoringPending))
        {
            m_bAbortPending = 1;
            m_strStatusText = QStringLiteral("Memory exception occurred.") + QStringLiteral(" ") +
                              kIgnoringPending;
            COVStatusBar::SetPaneText(m_wndStatusBar, 0, m_strStatusText);
        }
        if (m_strOutputCaption != kMessagesCaption)
            ShowMessagesPane();
        else if (m_pResultView && !bFromGridHandler)
        {
            // The messages are already in the pane, so their text is put in anew. It is copied
            // under the lock and trimmed and written outside it, which keeps the lock short and
            // m_strMessages unchanged.
            QString messages;
            {
                CWindowLock lock(*this);
                messages = m_strMessages;
            }
            if (m_bTrimTrailingWhitespace)
                while (!messages.isEmpty() && messages.back().isSpace())
                    messages.chop(1);
            CRichEditCtrl edit = m_pResultView->GetRichEditCtrl();
            PutRichEditText(true, messages, &edit);
        }
        else
            ShowMessagesPane();
        if (IsIconic())
            MDIRestore();
        UpdateBars();
        RestoreFocus();
        // Comes last because it searches what the pane holds by now; the flag records whether the
        // error was found and selected.
        m_batchParams.m_bExecFlag = SelectBatchErrorInMessages() ? 1 : 0;
    }
    catch (...)
    {
        // Aborting goes on whatever a step could not do.
    }
}

// Deletes the run's grids, listed or not, and resets the state that refers to them. The pane's
// painting is off and its current grid cleared before the first deletion, and the pointers, count
// and mark are reset before painting resumes.
void CChildFrame::DestroyResultGrids()
{
    if (m_pResultView)
    {
        m_pResultView->setUpdatesEnabled(false);
        m_pResultView->ResetFindState();
        // Nothing shown from here on: the grids' teardown events must not
        // reach a grid already deleted.
        m_pResultView->m_pGrid = nullptr;
    }
    // A grid made but never listed (its batch ended before its first
    // redraw) goes too.
    CMSHFlexGrid* pUnlisted = m_batchParams.m_pGrid;
    // The pane must still know the grid, so a pointer left from an earlier deletion is not deleted
    // again; and it must be missing from the list, or the loop below would delete it twice.
    if (pUnlisted && m_pResultView && m_pResultView->FindGrid(pUnlisted) &&
        std::find(m_gridList.begin(), m_gridList.end(), pUnlisted) == m_gridList.end())
        delete pUnlisted;
    for (CMSHFlexGrid* pGrid : m_gridList)
        delete pGrid;
    m_gridList.clear();
    {
        CWindowLock lock(*this);
        // At 0 the next grid created counts as the first of its run.
        m_nResultGrids = 0;
    }
    m_batchParams.m_pGrid = nullptr;
    m_bNewGrid = 0;
    if (m_pResultView)
    {
        m_pResultView->ClearGridState();
        m_pResultView->m_pGrid = nullptr;
        m_pResultView->setUpdatesEnabled(true);
        m_pResultView->update();
    }
}

// Moves the listed grids, except pKeep, back to the pane's parking place without deleting them.
// The pane's m_pGrid stays as it is, so callers that change the current grid set it themselves.
void CChildFrame::HideResultGrids(CMSHFlexGrid* pKeep)
{
    if (!m_pResultView)
        return;
    for (CMSHFlexGrid* pGrid : m_gridList)
        if (pGrid != pKeep)
            m_pResultView->ParkGrid(pGrid);
}

// Returns the number of data rows, without the header. For the grid being filled it comes from the
// fetch count, which includes the header: 101 fetched gives 100, and 0 gives 0 rather than -1. For
// other grids it comes from the control.
int CChildFrame::GetGridRowCount(CMSHFlexGrid* pGrid)
{
    if (!pGrid)
        return 0;
    if (m_bRunning)
    {
        // The worker sets which grid it fills under this lock; the grid is
        // compared under it too.
        CWindowLock lock(*this);
        if (pGrid == m_batchParams.m_pGrid)
            return std::max(m_batchParams.m_nRowsFetched - 1, 0);
    }
    if (!m_pResultView || !m_pResultView->FindGrid(pGrid))
        return 0;
    // An empty result still has the two rows the grid was made with, so the control's own count
    // would report one row.
    if (pGrid->Facts().HasRows() == 0)
        return 0;
    return static_cast<int>(pGrid->GetRows() - 1);
}

// Puts one grid into the pane in place of the messages or another grid. nNumber counts from 1 and
// only feeds the caption; callers that move between grids set m_nCurrentGrid themselves
// beforehand.
void CChildFrame::ShowResultGrid(CMSHFlexGrid* pGrid, int nNumber)
{
    try
    {
        if (!pGrid || !m_pResultView)
            return;
        const int nRows = GetGridRowCount(pGrid);
        if (nRows < 0)
            return;
        if (!m_bOutputVisible)
            OnToggleOutput();
        m_pResultView->setUpdatesEnabled(false);
        // Must come before the text is cleared, or the user's place in the messages would be lost.
        if (m_strOutputCaption.compare(kMessagesCaption, Qt::CaseInsensitive) == 0)
            SaveMessagesSelection();
        m_pResultView->GetRichEditCtrl().SetWindowText(QString());
        if (m_gridList.size() > 1)
            HideResultGrids(pGrid);
        m_pResultView->ResetFindState();

        m_pResultView->m_pGrid = pGrid;
        m_pResultView->PlaceGrid(pGrid);
        pGrid->setGeometry(m_pResultView->rect());
        pGrid->SetRedraw(TRUE);
        pGrid->Refresh();
        pGrid->raise();
        pGrid->show();
        // The focus is set after show(), as a hidden widget cannot take it yet.
        pGrid->GetControl()->setFocus();
        pGrid->update();
        m_pResultView->setUpdatesEnabled(true);
        m_pResultView->update();

        // The fixed column is left out of the caption: 5 columns with 100 rows, shown as the
        // second of three grids, read "Results grid #2 of 3; 100 row(s); 4 col(s)".
        const long nCols = pGrid->GetCols();
        m_strOutputCaption = QStringLiteral("Results grid #%1 of %2; %3 row(s); %4 col(s)")
                                 .arg(nNumber)
                                 .arg(m_nResultGrids)
                                 .arg(nRows)
                                 .arg(nCols - 1);
        COVStatusBar::SetPaneText(m_wndStatusBar, m_nResultInfoPane, m_strOutputCaption);
    }
    catch (...)
    {
        // Painting may have been switched off when a step threw; without this the pane would stay
        // frozen.
        if (m_pResultView)
            m_pResultView->setUpdatesEnabled(true);
    }
}

// Remembers the selection for ShowMessagesPane. A bare caret at the end is kept as -1 and -1, so
// that it goes to the new end if messages have arrived meanwhile. With 500 characters, a caret at
// 500 is stored as -1, but a selection from 120 to 130 is kept as it is.
void CChildFrame::SaveMessagesSelection()
{
    if (!m_pResultView)
        return;
    CRichEditCtrl edit = m_pResultView->GetRichEditCtrl();
    long nStart = 0;
    long nEnd = 0;
    edit.GetSel(nStart, nEnd);
    if (nStart == nEnd && nEnd == edit.GetTextLength())
        nStart = nEnd = -1;
    m_nMessagesSelStart = static_cast<int>(nStart);
    m_nMessagesSelEnd = static_cast<int>(nEnd);
}

// Parks the grids and brings the messages back, with the saved selection or the caret at the end.
// The text is taken under the lock and written to the control after its release. bAppended tells
// whether the pane already holds the beginning and needs just the rest.
void CChildFrame::ShowMessagesPane(bool bRunEnded)
{
    if (!m_bOutputVisible)
        OnToggleOutput();
    HideResultGrids();
    QString taken;
    qsizetype nFrom = 0;
    long nPositions = -1;
    long nLineEnds = -1;
    bool bAppended = false;
    if (m_pResultView)
    {
        CWindowLock lock(*this);
        // Once the run's workers have ended nothing appends to the messages
        // at every statement any more: the pane gets a share of them, with
        // their count, rather than a copy it counts again. During a run a
        // share would make the worker's next append copy the whole text.
        bAppended = bRunEnded ? ShareShownText(m_strMessages, taken, nFrom, nPositions, nLineEnds)
                              : TakeShownText(m_strMessages, taken);
    }
    if (m_pResultView && bAppended)
    {
        // The pane holds the messages as the timer left them: only what
        // came since goes in, not the whole text again.
        PutShownText(std::move(taken), true, m_bTrimTrailingWhitespace != 0, true, nFrom,
                     nPositions, nLineEnds);
        CRichEditCtrl edit = m_pResultView->GetRichEditCtrl();
        if (m_nMessagesSelStart != -1 || m_nMessagesSelEnd != -1)
            edit.SetSel(m_nMessagesSelStart, m_nMessagesSelEnd);
        else if (!IsCaretFollowingEnd(edit))
            edit.SetSel(edit.GetFinalTextLength(), edit.GetFinalTextLength());
    }
    else if (m_pResultView)
    {
        // Read without writing: a write would copy a text shared with the
        // messages.
        qsizetype nKept = taken.size();
        // With "done" followed by a carriage return and a line feed, 4 of 6 characters are kept
        // and m_nShownHeld records the 2 held back.
        if (m_bTrimTrailingWhitespace)
            while (nKept > 0 && taken.at(nKept - 1).isSpace())
                --nKept;
        const QString messages = nKept < taken.size() ? taken.left(nKept) : taken;
        m_nShownHeld = taken.size() - nKept;
        // Stays -1 when there is nothing to show; otherwise the length is read from the control
        // once the text is in.
        m_nShownLength = -1;
        if (!messages.isEmpty())
        {
            CRichEditCtrl edit = m_pResultView->GetRichEditCtrl();
            m_pResultView->setUpdatesEnabled(false);
            edit.SetWindowText(messages);
            m_nShownLength = GetFinalTextSize(edit);
            if (m_nMessagesSelStart == -1 && m_nMessagesSelEnd == -1)
                edit.SetSel(edit.GetTextLength(), edit.GetTextLength());
            else
                edit.SetSel(m_nMessagesSelStart, m_nMessagesSelEnd);
            m_pResultView->setUpdatesEnabled(true);
        }
    }
    // The toggle, AbortBatch and OnGridRedraw read from this that the messages are showing.
    m_strOutputCaption = kMessagesCaption;
    if (m_pResultView)
        m_pResultView->update();
}

// Selects the stored error in the pane, from its first line to the end of its last, and returns
// whether it was found. Only these two lines are searched for, so what stands between them need
// not match exactly.
BOOL CChildFrame::SelectBatchErrorInMessages()
{
    if (!m_pResultView || m_batchParams.m_strError.isEmpty())
        return FALSE;
    CRichEditCtrl edit = m_pResultView->GetRichEditCtrl();
    // The search runs through the text read back; its indexes become
    // positions of the control (past a cut of a long line they differ).
    const QString text = edit.GetWindowText();
    // If the error is not found, the caret is left at the end of the text.
    edit.SetSel(edit.GetTextLength(), edit.GetTextLength());
    QString error = m_batchParams.m_strError;
    error.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QString firstLine = error.section(QLatin1Char('\n'), 0, 0).trimmed();
    QString trimmed = error;
    while (!trimmed.isEmpty() && trimmed.back().isSpace())
        trimmed.chop(1);
    const QString lastLine = trimmed.section(QLatin1Char('\n'), -1).trimmed();
    BOOL bFound = FALSE;
    // The last occurrence is taken, since an earlier batch may have reported the same error.
    const qsizetype p = firstLine.isEmpty() ? -1 : text.lastIndexOf(firstLine);
    if (p >= 0)
    {
        // The search starts behind the first line. For an error of one line both lines are the
        // same and nothing may follow, so the first line alone is then selected.
        const qsizetype q = text.indexOf(lastLine, p + firstLine.size());
        if (q >= 0 || lastLine == firstLine)
        {
            const qsizetype end = q >= 0 ? q + lastLine.size() : p + firstLine.size();
            edit.SetSel(PositionFromTextIndex(edit, static_cast<long>(p)),
                        EndPositionFromTextIndex(edit, static_cast<long>(end)));
            bFound = TRUE;
        }
    }
    m_pResultView->update();
    return bFound;
}

// Switches between messages and grid by the caption. While the output pane is hidden it brings up
// the messages, whatever was shown before.
void CChildFrame::OnToggleMessagesOrGrid()
{
    if (m_batchParams.m_bGridFatalError)
        return;
    if (m_strOutputCaption != kMessagesCaption || !m_bOutputVisible)
    {
        ShowMessagesPane();
        return;
    }
    if (m_pResultView)
        m_pResultView->ResetStatusIfFocused();
    SaveMessagesSelection();
    // A single grid leaves m_nCurrentGrid at 0, so 0 stands for the first grid here.
    const int nNumber = m_nCurrentGrid == 0 ? 1 : m_nCurrentGrid;
    if (nNumber >= 1 && nNumber <= static_cast<int>(m_gridList.size()))
        ShowResultGrid(m_gridList[nNumber - 1], nNumber);
    else
    {
        if (m_pResultView)
            m_pResultView->GetRichEditCtrl().SetWindowText(QString());
        // No grid exists yet. This caption carries the mark OnGridRedraw looks for, so the first
        // grid of the run appears as soon as it is drawn.
        m_strOutputCaption = QStringLiteral("Results grid #0 of 0; 0 row(s); 0 col(s)");
    }
}

void CChildFrame::OnUpdateToggleMessagesOrGrid(CCmdUI* pCmdUI)
{
    if (m_batchParams.m_bGridFatalError)
    {
        pCmdUI->Enable(FALSE);
        return;
    }
    bool bHasMessages = false;
    // The lock is needed during a run, when messages can be appended at the same time.
    if (m_bRunning)
    {
        CWindowLock lock(*this);
        bHasMessages = !m_strMessages.isEmpty();
    }
    else
        bHasMessages = !m_strMessages.isEmpty();
    // During a run the command is available even before the first grid, since the pane can wait
    // for it under the "#0 of 0" caption.
    pCmdUI->Enable(bHasMessages && (m_bRunning || !m_gridList.empty()) ? TRUE : FALSE);
    pCmdUI->SetCheck(m_strOutputCaption == kMessagesCaption && bHasMessages && m_bOutputVisible);
}

// m_nCurrentGrid counts from 1 and the list from 0: going back from grid 3 sets 2 and shows entry
// 1. Below 2 there is nothing before the current grid.
void CChildFrame::OnPreviousResultGrid()
{
    if (m_batchParams.m_bGridFatalError || m_nCurrentGrid < 2)
        return;
    --m_nCurrentGrid;
    ShowResultGrid(m_gridList[m_nCurrentGrid - 1], m_nCurrentGrid);
}

void CChildFrame::OnNextResultGrid()
{
    const int nCount = static_cast<int>(m_gridList.size());
    // 0 means no current grid has been set, as while there is only one; at nCount there is none
    // after it.
    if (m_batchParams.m_bGridFatalError || m_nCurrentGrid <= 0 || m_nCurrentGrid >= nCount)
        return;
    ++m_nCurrentGrid;
    ShowResultGrid(m_gridList[m_nCurrentGrid - 1], m_nCurrentGrid);
}

void CChildFrame::OnFirstResultGrid()
{
    if (m_batchParams.m_bGridFatalError || m_nCurrentGrid < 2)
        return;
    m_nCurrentGrid = 1;
    ShowResultGrid(m_gridList.front(), 1);
}

void CChildFrame::OnLastResultGrid()
{
    const int nCount = static_cast<int>(m_gridList.size());
    if (m_batchParams.m_bGridFatalError || m_nCurrentGrid <= 0 || m_nCurrentGrid >= nCount)
        return;
    m_nCurrentGrid = nCount;
    ShowResultGrid(m_gridList.back(), nCount);
}

// Shows the grid of the given number, moved to the nearest one that exists: with 4 grids, 9 shows
// the fourth and 0 the first.
void CChildFrame::GoToGrid(int nNumber)
{
    if (m_batchParams.m_bGridFatalError)
        return;
    const int nCount = static_cast<int>(m_gridList.size());
    // Must come before the clamp, whose behaviour is undefined when the upper bound lies below the
    // lower.
    if (nCount == 0)
        return;
    nNumber = std::clamp(nNumber, 1, nCount);
    m_nCurrentGrid = nNumber;
    ShowResultGrid(m_gridList[nNumber - 1], nNumber);
}

// Uses the same limits as OnPreviousResultGrid and OnFirstResultGrid, so the command is offered
// just when they would act; a change to one belongs in the others too.
void CChildFrame::OnUpdatePreviousOrFirstResultGrid(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(!m_batchParams.m_bGridFatalError && m_nCurrentGrid >= 2 ? TRUE : FALSE);
}

void CChildFrame::OnUpdateNextOrLastResultGrid(CCmdUI* pCmdUI)
{
    const int nCount = static_cast<int>(m_gridList.size());
    pCmdUI->Enable(!m_batchParams.m_bGridFatalError && m_nCurrentGrid > 0 && m_nCurrentGrid < nCount
                       ? TRUE
                       : FALSE);
}

void CChildFrame::OnGoToGrid()
{
    if (m_batchParams.m_bGridFatalError)
        return;
    CGoToGridDlg dialog(this, m_nCurrentGrid);
    // A run may have ended in a fatal error while the dialog was open.
    if (dialog.DoModal() != IDOK || m_batchParams.m_bGridFatalError)
        return;
    GoToGrid(dialog.m_nGrid);
}

void CChildFrame::OnUpdateGoToGrid(CCmdUI* pCmdUI)
{
    const int nCount = static_cast<int>(m_gridList.size());
    // True when there is another grid to go to: grid 1 of 2 and grid 2 of 2 qualify, while grid 1
    // of 1 and a current grid of 0 do not.
    const bool bElsewhere = m_nCurrentGrid > 1 || (m_nCurrentGrid > 0 && m_nCurrentGrid < nCount);
    pCmdUI->Enable(!m_batchParams.m_bGridFatalError && bElsewhere ? TRUE : FALSE);
}

// Runs the command for a grid key and returns TRUE when the key belongs to the grids, even if the
// command is disabled and nothing happens. FALSE means the key is not one of them.
BOOL CChildFrame::OnGridNavigationKey(int nKey, Qt::KeyboardModifiers modifiers)
{
    // Only Ctrl, Shift and Alt are compared, so another modifier such as the keypad's does not
    // spoil the match.
    if ((modifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier)) !=
        Qt::ControlModifier)
        return FALSE;
    UINT nID = 0;
    switch (nKey)
    {
    case Qt::Key_1:
        nID = ID_PREVIOUS_RESULT_GRID;
        break;
    case Qt::Key_2:
        nID = ID_NEXT_RESULT_GRID;
        break;
    case Qt::Key_3:
        nID = ID_FIRST_RESULT_GRID;
        break;
    case Qt::Key_4:
        nID = ID_LAST_RESULT_GRID;
        break;
    case Qt::Key_D:
        // With fewer than two grids Ctrl+D is not claimed, unlike the number keys.
        if (m_gridList.size() < 2)
            return FALSE;
        nID = ID_GO_TO_GRID;
        break;
    default:
        return FALSE;
    }
    // A key does not pass through a greyed menu item, so the update handler's answer is asked for
    // here.
    if (IsCommandEnabled(this, nID))
        OnCmdMsg(nID, CN_COMMAND, nullptr, nullptr);
    return TRUE;
}
