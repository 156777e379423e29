/*
 * Runs the main window: it hosts the query windows in an MDI area, offers commands to the active
 * one before handling them itself, and keeps the title, status panes and saved placement up to
 * date. LoadFrame builds the menus before the window, and OnCreate sets up the status bar before
 * anything writes to its panes. GetActiveFrame decides both where a command goes and whose
 * document the title names. m_queryWindows is the shared list behind the counts, the search stop
 * and the close. A close succeeds only when that list is empty, and three flags keep repeated or
 * nested close requests from running it twice.
 */
#include "app/MainFrame.h"

#include "app/MainApp.h"
#include "common/CommandIds.h"
#include "common/CommandPrompts.h"
#include "common/LogFontProfile.h"
#include "common/WindowHelpers.h"
#include "platform/ado/Ado.h"
#include "platform/registry/Profile.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/Document.h"
#include "querywindow/ChildFrame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QMdiSubWindow>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <map>
#include <utility>

namespace
{
// OnCreate measures this text to fix the width of the counts pane, leaving room for two counts of
// four digits each.
const QString kCountsSample = QStringLiteral("Connections: 8888; Windows: 8888");
} // namespace

CMdiClientWnd::CMdiClientWnd(QWidget* parent) : QMdiArea(parent)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // 96 dots per inch is the ordinary resolution, so 120 counts as high and 96 does not. Without
    // a screen the flag is false.
    m_bHighDpi = screen && screen->logicalDotsPerInchX() > 96;
    setBackground(QColor(128, 128, 128));
}

// Keeps the mark as a pixmap so that paintEvent only has to copy it. False makes OnCreate fail.
bool CMdiClientWnd::LoadBackground()
{
    // The product's mark, drawn once at the size the screen's resolution asks for.
    const int height = m_bHighDpi ? 48 : 36;
    QFont font(QStringLiteral("Sans Serif"));
    // The letters take two thirds of the height: 32 pixels of 48, or 24 of 36. The width below
    // adds half the height as room at the sides.
    font.setPixelSize(height * 2 / 3);
    font.setBold(true);
    const QString mark = QStringLiteral("Orvane");
    const int width = QFontMetrics(font).horizontalAdvance(mark) + height / 2;
    QPixmap pixmap(width, height);
    if (pixmap.isNull())
        return false;
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font);
    painter.setPen(QColor(160, 160, 160));
    painter.drawText(pixmap.rect(), Qt::AlignCenter, mark);
    // Painting ends before the assignment, so the member shares a finished pixmap and not one a
    // painter still holds.
    painter.end();
    m_bmpBackground = pixmap;
    return true;
}

void CMdiClientWnd::paintEvent(QPaintEvent* event)
{
    // The base class fills the background, so it has to run before the mark is drawn or it would
    // paint over it.
    QMdiArea::paintEvent(event);
    if (m_bmpBackground.isNull())
        return;
    // The area is a scroll area, whose visible surface is its viewport; the painter must be opened
    // on that and not on the area itself.
    QPainter painter(viewport());
    const int margin = m_bHighDpi ? 16 : 14;
    const QRect area = viewport()->rect();
    // QRect's right and bottom are the last pixels inside, hence the + 1. In an area 800 wide,
    // right is 799; with a margin of 14 and a mark of 150 the mark starts at 636, ends at 785 and
    // leaves 14 pixels free.
    painter.drawPixmap(area.right() - margin - m_bmpBackground.width() + 1,
                       area.bottom() - margin - m_bmpBackground.height() + 1, m_bmpBackground);
}

void CMdiClientWnd::contextMenuEvent(QContextMenuEvent* event)
{
    // The menu belongs to the empty background. A click over a child of the viewport, such as a
    // query window, is ignored here and left to others.
    auto* frame = dynamic_cast<CMainFrame*>(window());
    if (!frame || viewport()->childAt(event->pos()))
    {
        event->ignore();
        return;
    }
    event->accept();
    frame->ShowClientContextMenu(event->globalPos());
}

CMainFrame::CMainFrame() : QMainWindow(nullptr), CFrameWnd(this), m_commands(this)
{
    setWindowTitle(QString::fromLatin1(kProductTitle));

    m_bDisplayOpenConnections =
        GetProfileInt("Options\\Environment\\Connections", "Display OC in CM", 0);
    m_bDisplayDisconnectPrompt =
        GetProfileInt("Options\\Environment\\Connections", "Display Disconnect Prompt", 1);
    m_bPopulateFindWhat =
        GetProfileInt("Options\\Environment\\Find and Replace", "Populate Find What", 1);
    m_bCloseFindDialog =
        GetProfileInt("Options\\Environment\\Find and Replace", "Close Find Dialog", 0);
    m_bDisplayInfoMessages =
        GetProfileInt("Options\\Environment\\Find and Replace", "Display Info Messages", 1);

    m_strSchemaFind = GetProfileString("Options\\Object Explorer\\Find", "Find_0", QString());
    m_bSchemaFindWholeWord =
        GetProfileInt("Options\\Object Explorer\\Find", "Match Whole Word Only", 0);
    m_bSchemaFindMatchCase = GetProfileInt("Options\\Object Explorer\\Find", "Match Case", 0);
    m_bSchemaFindColumns =
        GetProfileInt("Options\\Object Explorer\\Find", "Include Columns and Parameters", 0);

    m_strEditorFindText = GetProfileString("General\\Find", "Find_0", QString());
    m_bEditorFindMatchCase = GetProfileInt("General\\Find", "Match Case", 0);
    m_bEditorFindWholeWord = GetProfileInt("General\\Find", "Match Whole Word Only", 0);
    m_strGridFindText = GetProfileString("Options\\Results\\Grid\\Find", "Find_0", QString());
    m_bGridFindMatchCase = GetProfileInt("Options\\Results\\Grid\\Find", "Match Case", 0);
    m_bGridFindEntireCell =
        GetProfileInt("Options\\Results\\Grid\\Find", "Match Entire Cell Contents", 0);
    m_bGridFindByRows = GetProfileInt("Options\\Results\\Grid\\Find", "Search by Rows", 1);
    // These members start from the same stored values as the schema find members above, but are
    // separate copies from then on.
    m_strExplorerFindText = GetProfileString("Options\\Object Explorer\\Find", "Find_0", QString());
    m_bExplorerFindWholeWord =
        GetProfileInt("Options\\Object Explorer\\Find", "Match Whole Word Only", 0);
    m_bExplorerFindMatchCase = GetProfileInt("Options\\Object Explorer\\Find", "Match Case", 0);
    m_bExplorerFindColumns =
        GetProfileInt("Options\\Object Explorer\\Find", "Include Columns and Parameters", 0);

    m_strDriverNewQueryPrompt = QStringLiteral(
        "Establish a new connection using the Microsoft OLE DB Provider for ODBC Drivers "
        "(MSDASQL.DLL) and this ODBC driver");
    m_strDriverOpenFilePrompt = QStringLiteral(
        "Open an existing file in a new window with new connection using the Microsoft OLE DB "
        "Provider for ODBC Drivers (MSDASQL.DLL) and this ODBC driver");
    m_strCommitPrompt = QStringLiteral(
        "Do you want to commit all pending transactions (if there are any) before performing the "
        "requested operation?");

    // Commands enter at the frame, whose OnCmdMsg then offers them to the active query window.
    m_commands.SetRoutingTarget([this]() -> CCmdTarget* { return this; });
    // A Resources item's prompt is its address, known only as its menu is made.
    m_commands.SetPromptLookup(
        [this](UINT nID)
        {
            // The fixed prompts come first. GetMessageString fills in only those left empty, such
            // as resource entries and drivers, and the tip stays as it was found.
            CommandPrompt texts = GetCommandPrompt(nID);
            if (texts.prompt.isEmpty())
                texts.prompt = GetMessageString(nID);
            return std::make_pair(texts.prompt, texts.tip);
        });
    RegisterConnectionCommands();
}

// Takes over status tips completely: returning true without calling the base class keeps Qt's own
// status tip handling out of the message pane.
bool CMainFrame::event(QEvent* event)
{
    if (event->type() != QEvent::StatusTip)
        return QMainWindow::event(event);
    // A highlighted command shows its prompt in the message pane; once none
    // is highlighted the pane shows again what it showed before.
    const QString prompt = static_cast<QStatusTipEvent*>(event)->tip();
    if (!prompt.isEmpty())
    {
        // The text is saved only when the first prompt appears. Moving from one command to the
        // next would otherwise save the first command's prompt and later restore that.
        if (!m_bShowingPrompt)
            m_strTextBeforePrompt = m_wndStatusBar.GetPaneText(0);
        m_bShowingPrompt = true;
        COVStatusBar::SetPaneText(m_wndStatusBar, 0, prompt);
    }
    else if (m_bShowingPrompt)
    {
        m_bShowingPrompt = false;
        COVStatusBar::SetPaneText(m_wndStatusBar, 0, m_strTextBeforePrompt);
    }
    return true;
}

CMainFrame::~CMainFrame()
{
    DetachQueryWindows();
    m_pSchemaPropertiesSheet = nullptr;
    // The application's pointer is cleared only if it still names this window, so a different main
    // window is not forgotten.
    if (CMainApp* app = GetMainApp(); app && app->m_pMainWnd == this)
        app->m_pMainWnd = nullptr;
}

BOOL CMainFrame::LoadFrame(int /*nIDResource*/)
{
    BuildMenus();
    if (!Create())
        return FALSE;
    // The menu bar follows the query windows from now on.
    UpdateFrameMenu();
    return TRUE;
}

// Returns 0 on success and -1 to refuse creation. The status bar comes first because the counts,
// the title and the idle update below rely on a finished window.
int CMainFrame::OnCreate()
{
    if (!m_wndStatusBar.Create(this))
        return -1;
    const int indicators[] = {ID_SEPARATOR, res::ID_INDICATOR_COUNTS, ID_INDICATOR_CAPS,
                              ID_INDICATOR_NUM, ID_INDICATOR_SCRL};
    if (!m_wndStatusBar.SetIndicators(indicators, 5))
        return -1;
    int nID = 0;
    unsigned nStyle = 0;
    // The pane can be measured only after SetIndicators has made it. A fixed width keeps it from
    // changing with the numbers shown.
    m_nCountsPaneWidth = GetStatusBarTextWidth(&m_wndStatusBar, 1, nID, nStyle, kCountsSample);
    m_wndStatusBar.SetPaneInfo(1, res::ID_INDICATOR_COUNTS, SBPS_NORMAL, m_nCountsPaneWidth);

    m_wndMDIClient = new CMdiClientWnd(this);
    setCentralWidget(m_wndMDIClient);
    if (!m_wndMDIClient->LoadBackground())
        return -1;

    m_lfGrid = LOGFONT{};
    m_bGridFontBold = 0;
    m_nGridFontSize = 0;
    // A height of 0 means no grid font is stored: the rest of the structure stays zeroed and the
    // font size stays 0, which InitUIFont takes as leave to use the pane's font.
    m_lfGrid.lfHeight = GetProfileInt("Options\\Results\\Grid\\Font", "Height", 0);
    if (m_lfGrid.lfHeight != 0)
        ReadLogFont("Options\\Results\\Grid\\Font", &m_lfGrid, true, &m_bGridFontBold,
                    &m_nGridFontSize);
    m_strGridFontFace = QString::fromUtf8(m_lfGrid.lfFaceName);

    // Consolas is taken when installed; font smoothing is the desktop's own
    // business here, so its presence is the whole test.
    for (const QString& family : QFontDatabase::families())
    {
        if (family.compare(QStringLiteral("Consolas"), Qt::CaseInsensitive) == 0)
        {
            // The name is kept as the font database spells it, since the comparison ignores case.
            m_strConsolasFace = family;
            break;
        }
    }

    if (CMainApp* app = GetMainApp(); app && app->m_bOdbcProviderAvailable)
        BuildOdbcDriverMaps();

    UpdateCountsPane();
    OnUpdateFrameTitle(TRUE);
    // Menu and window state are not pushed to the frame; the panes and the title are brought up to
    // date whenever the program goes idle.
    if (CWinApp* app = AfxGetApp())
        app->AddIdleUpdate(this,
                           [this]
                           {
                               m_wndStatusBar.OnUpdateCmdUI(this, false);
                               // Activation, maximising and restoring change
                               // the title as they end.
                               OnUpdateFrameTitle(TRUE);
                           });
    return 0;
}

// Never returns null. Callers tell "no active query window" by comparing the result with the frame
// or by a cast that fails.
CFrameWnd* CMainFrame::GetActiveFrame()
{
    // Query windows are the MDI children; with none active the frame itself
    // sees the command. The area's current child is its active one, and
    // stays the one that was active while another program is active (the
    // area then names no active child): the title keeps naming it.
    if (m_wndMDIClient)
    {
        if (QMdiSubWindow* sub = m_wndMDIClient->currentSubWindow())
        {
            if (auto* frame = dynamic_cast<CFrameWnd*>(sub->widget()))
                return frame;
        }
    }
    return this;
}

BOOL CMainFrame::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // One search runs in the whole program, and its Stop must reach it
    // from whichever window the user is in.
    if (nID == ID_STOP_FIND_IN_FILES)
        return CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    // The test against this is essential: with no active child GetActiveFrame returns the frame,
    // and the call would enter this same method again without end. A command the child does not
    // handle falls through to the frame.
    CFrameWnd* active = GetActiveFrame();
    if (active != this && active->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CMainFrame::OnStopFindInFiles()
{
    // The loop walks a copy, so the list may change while a window handles the stop without
    // upsetting the iteration.
    const std::list<CChildFrame*> windows = m_queryWindows;
    for (CChildFrame* window : windows)
        if (window && window->IsFindInFilesRun())
            window->OnStopFindInFiles();
}

void CMainFrame::OnUpdateStopFindInFiles(CCmdUI* pCmdUI)
{
    // With no query windows any_of is false, so the command is disabled.
    pCmdUI->Enable(std::any_of(m_queryWindows.begin(), m_queryWindows.end(),
                               [](const CChildFrame* window)
                               { return window && window->IsFindInFilesRun(); })
                       ? TRUE
                       : FALSE);
}

// Takes the interface font from a pane when no grid font is set. Once a size has been found, later
// calls return at once.
void CMainFrame::InitUIFont(QWidget* pane)
{
    if (m_nGridFontSize != 0 || m_dUIFontSize != 0 || !pane)
        return;
    try
    {
        const QFont font = pane->font();
        m_strUIFontFace = font.family();
        // "System" is treated as no usable face. The face is cleared so that a fallback can be
        // looked for, and the size stays 0.
        if (m_strUIFontFace.compare(QStringLiteral("System"), Qt::CaseInsensitive) == 0)
            m_strUIFontFace.clear();
        else
            m_dUIFontSize = font.pointSizeF() > 0 ? font.pointSizeF() : 0;
        const QStringList families = QFontDatabase::families();
        for (const QString& fallback : {QStringLiteral("Tahoma"), QStringLiteral("Segoe UI")})
        {
            // Tahoma is tried before Segoe UI, and the first one installed ends the search. A face
            // taken from the pane skips it altogether.
            if (!m_strUIFontFace.isEmpty())
                break;
            for (const QString& family : families)
            {
                if (family.compare(fallback, Qt::CaseInsensitive) == 0)
                {
                    m_strUIFontFace = family;
                    break;
                }
            }
        }
        // Nine points become 90000. A font sized in pixels reports no positive point size, so it
        // was set to 0 above and is not scaled.
        if (!m_strUIFontFace.isEmpty() && m_dUIFontSize != 0)
            m_dUIFontSize *= 10000; // currency units, as grids take their font size
    }
    catch (...)
    {
    }
}

// Parses into a local first, so the caller's structure is untouched when the entry is missing or
// cannot be parsed.
BOOL CMainFrame::ReadWindowPlacement(WINDOWPLACEMENT* placement) const
{
    const QString text = GetProfileString("Settings", "WindowPos", QString());
    if (text.isEmpty())
        return FALSE;
    WINDOWPLACEMENT parsed;
    if (!ParseWindowPlacement(text, parsed))
        return FALSE;
    *placement = parsed;
    return TRUE;
}

void CMainFrame::WriteWindowPlacement()
{
    // A minimized window writes nothing, so the placement stored earlier stays in force.
    if (isMinimized())
        return;
    WINDOWPLACEMENT placement;
    placement.flags = isMaximized() ? WPF_RESTORETOMAXIMIZED : 0;
    placement.showCmd = isMaximized() ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    // For a maximized window this is the size it would return to, which is what must be stored.
    // The current geometry stands in when Qt knows no normal one.
    QRect normal = normalGeometry();
    if (!normal.isValid())
        normal = geometry();
    placement.rcNormalPosition[0] = normal.left();
    placement.rcNormalPosition[1] = normal.top();
    // The right edge lies one past the last pixel: left 100 and width 800 give 900, where
    // QRect::right() would give 899.
    placement.rcNormalPosition[2] = normal.left() + normal.width();
    placement.rcNormalPosition[3] = normal.top() + normal.height();
    WriteProfileString("Settings", QStringLiteral("WindowPos"), FormatWindowPlacement(placement));
}

void CMainFrame::RestoreWindowPlacement(UINT show)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    WINDOWPLACEMENT placement;
    bool placed = false;
    if (ReadWindowPlacement(&placement))
    {
        // The stored state replaces only a plain request to show. A caller that asks for hidden,
        // minimized or maximized gets that.
        if (show == SW_SHOWNORMAL)
            show = placement.showCmd;
        QRect normal;
        if (PlacementNormalRect(placement, available, normal))
        {
            // Set before the window is shown, so that a maximized window has this rectangle to
            // return to.
            setGeometry(normal);
            placed = true;
        }
    }
    if (!placed)
    {
        // Without a usable placement the window takes three quarters of the screen, centred: 1920
        // by 1040 gives 1440 by 780.
        const QSize size(available.width() * 3 / 4, available.height() * 3 / 4);
        resize(size);
        move(available.center() - QPoint(size.width() / 2, size.height() / 2));
    }
    switch (show)
    {
    case SW_HIDE:
        hide();
        break;
    case SW_SHOWMINIMIZED:
        showMinimized();
        break;
    case SW_SHOWMAXIMIZED:
        showMaximized();
        break;
    default:
        showNormal();
        break;
    }
}

void CMainFrame::SetStatusText(const QString& text)
{
    m_strFindStatusText = text;
    COVStatusBar::SetPaneText(m_wndStatusBar, 0, text);
}

void CMainFrame::UpdateCountsPane()
{
    // Without an application object the connection count shows as 0. The window count comes from
    // the list, so callers must change the list before they call this.
    const int connections = GetMainApp() ? GetMainApp()->m_nOpenConnections : 0;
    m_strCountsText = QString::asprintf("Connections: %d; Windows: %d", connections,
                                        static_cast<int>(m_queryWindows.size()));
    COVStatusBar::SetPaneText(m_wndStatusBar, 1, m_strCountsText);
}

void CMainFrame::OnUpdateFrameTitle(BOOL /*bAddToTitle*/)
{
    try
    {
        QString title = QString::fromLatin1(kProductTitle);
        // A titled window that is still alive takes precedence over the active one. If the frame
        // itself is active the cast gives null, and the title is the product's alone.
        CChildFrame* active = m_pTitledWindow && !m_pTitledWindow->IsDestroyed()
                                  ? m_pTitledWindow.data()
                                  : dynamic_cast<CChildFrame*>(GetActiveFrame());
        const QMdiSubWindow* sub = active ? active->GetMDISubWindow() : nullptr;
        // The last window on its way out names nothing any more.
        const bool bLeaving = active && active->IsClosing() && !(sub && sub->isVisible()) &&
                              m_queryWindows.size() == 1;
        // Leaving the document null for the last closing window drops its name from the title and
        // leaves its caption alone.
        CDocument* pDoc = active && !bLeaving ? active->GetActiveDocument() : nullptr;
        if (pDoc)
        {
            const QString document = pDoc->GetTitle();
            title = document + QStringLiteral(" - ") + title;
            // A maximised window shows no caption of its own: the main
            // window's names it (and Qt adds none to that either).
            if (active->IsZoomed() || active->IsDestroying())
                active->SetWindowText(QString());
            else if (!document.isEmpty())
                active->SetWindowText(document);
        }
        // The idle update comes here again and again, so an unchanged title is not set anew.
        if (windowTitle() != title)
            setWindowTitle(title);
    }
    catch (...)
    {
        // The title stays as it was until the next update.
    }
}

// Supplies prompts for commands whose ids are given out in ranges. A resource has its own text,
// while all drivers in a range share one. An unknown resource or an id outside the ranges gives an
// empty string.
QString CMainFrame::GetMessageString(UINT nID) const
{
    if (nID >= res::ID_RESOURCE_FIRST && nID <= res::ID_RESOURCE_LAST)
    {
        const auto found = m_resources.find(static_cast<int>(nID));
        return found == m_resources.end() ? QString() : found->second.m_strValue;
    }
    if (nID >= res::ID_NEW_QUERY_DRIVER_FIRST && nID <= res::ID_NEW_QUERY_DRIVER_LAST)
        return m_strDriverNewQueryPrompt;
    if (nID >= res::ID_OPEN_FILE_DRIVER_FIRST && nID <= res::ID_OPEN_FILE_DRIVER_LAST)
        return m_strDriverOpenFilePrompt;
    return QString();
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // Reading the flag also clears it, so PostCloseOnce can post again if this close is refused or
    // put off. The value is kept to tell a close it posted from any other.
    const bool bForProgram = std::exchange(m_bClosePosted, false);
    // Another close reaching here from inside this one's questions (a
    // nested loop) is this one.
    if (m_bCloseUnderWay)
    {
        event->ignore();
        return;
    }
    // A connect waiting for its server holds its window on the stack below
    // this close: it is cancelled, and the close comes again once the
    // connect has let go.
    if (ADODB::CancelOpeningConnections() > 0)
    {
        event->ignore();
        // The retry keeps the kind of close: PostCloseOnce sets the flag again, a plain WM_CLOSE
        // leaves it clear. With the frame as context, the timer is dropped if the frame is
        // destroyed first.
        QTimer::singleShot(50, this,
                           [this, bForProgram]
                           {
                               if (bForProgram)
                                   PostCloseOnce(this);
                               else
                                   PostMessage(WM_CLOSE);
                           });
        return;
    }
    CMainApp* app = GetMainApp();
    const bool batchExecute = app && app->m_bBatchExecute;
    // The program closes as Close All does, with its questions about all
    // windows at once: running work, then pending transactions, then each
    // window's unsaved text. A window left open keeps the program open.
    try
    {
        // The window comes forward because questions may follow. A minimized batch run with no
        // windows left has nothing to ask and stays minimized.
        if (!(isMinimized() && batchExecute && m_queryWindows.empty()))
        {
            raise();
            activateWindow();
            // An unattended run shows the windows still running first.
            if (batchExecute && FindBusyWindow(1, FALSE))
                ::ArrangeQueryWindows(this, TRUE, FALSE, FALSE, FALSE, FALSE, FALSE, TRUE);
        }
        // Set before OnCloseAll, whose questions run nested loops: a close arriving there is
        // ignored above, and PostCloseOnce posts none.
        m_bCloseUnderWay = true;
        m_bClosingForProgram = bForProgram;
        OnCloseAll();
    }
    catch (...)
    {
        // The windows not closed keep the program open.
    }
    // Both flags are cleared after the try block, so an exception clears them too. Left set,
    // m_bCloseUnderWay would make every later close be ignored.
    m_bClosingForProgram = false;
    m_bCloseUnderWay = false;
    // An empty list is the only sign that everything closed. A window left open also withdraws a
    // pending restart, so that a later close does not carry it out.
    if (!m_queryWindows.empty())
    {
        if (app)
            app->m_bRestartPending = false;
        event->ignore();
        return;
    }
    // Saved only for a close that goes through, and before the event is accepted, while the window
    // still has its state and geometry.
    WriteWindowPlacement();
    event->accept();
    if (app)
        AfxPostQuitMessage(0);
}
