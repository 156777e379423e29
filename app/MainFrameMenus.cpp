// The main frame's menu bars and its window lists. Two sets of menus are
// made once: the frame's own (File, Tools, Help) for a main window without
// query windows, and the query windows' (File, Edit, View, Query, Tools,
// Window, Help) for a main window with at least one. The menu bar shows one
// set and changes when the first query window opens and when the last one
// goes. Every item is the command action of the frame's command manager,
// so the items share text, key, icon and state with the toolbar; a command
// nobody handles yet is shown greyed.
#include "app/MainFrame.h"

#include "app/MainApp.h"
#include "common/CommandIcons.h"
#include "common/CommandIds.h"
#include "editor/QryView.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/Document.h"
#include "platform/ui/WaitCursor.h"
#include "querywindow/ChildFrame.h"
#include "querywindow/CommandMenus.h"

#include <QEvent>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <iterator>

namespace
{
// The Window menu lists the first windows; the window list shows them all.
constexpr int kWindowItemsShown = 9;

// Notes the query windows coming and going in the MDI client, so the menu
// bar is chosen again once the window's creation or destruction is done.
class CQueryWindowWatcher : public QObject
{
public:
    explicit CQueryWindowWatcher(CMainFrame* pFrame) : QObject(pFrame), m_pFrame(pFrame) {}

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override
    {
        if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved)
            QTimer::singleShot(0, m_pFrame, [frame = m_pFrame] { frame->UpdateFrameMenu(); });
        return false;
    }

private:
    CMainFrame* m_pFrame;
};

// "&1 " to "&9 ", "1&0 ", then the first digit followed by '&' (1&1, 1&2...).
QString WindowItemNumber(int n)
{
    if (n < 10)
        return QStringLiteral("&%1 ").arg(n);
    const QString digits = QString::number(n);
    return digits.left(1) + QLatin1Char('&') + digits.mid(1) + QLatin1Char(' ');
}

// The state a window item shows before the window's title.
QString WindowItemPrefix(const CChildFrame* window)
{
    if (window->IsCancelRequested())
        return QStringLiteral("[Canceling...] ");
    if (window->IsBatchRunning())
        return QStringLiteral("[Executing...] ");
    return QString();
}

QString WindowTitle(CChildFrame* window)
{
    CDocument* document = window->GetActiveDocument();
    return document ? document->GetTitle() : QString();
}

// A window's title as a menu item shows it: a tab would start the item's
// shortcut column and other control characters show as boxes or nothing,
// so each becomes a blank. The title bar keeps the title as it is.
QString WindowMenuTitle(CChildFrame* window)
{
    QString title = WindowTitle(window);
    for (QChar& c : title)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    return title;
}

// A title written into a menu item's text, where '&' marks the key letter:
// each of its own '&' is doubled so it shows as itself.
QString MenuEscaped(QString text)
{
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// Shortens in their middle the titles of a menu's window items (given with
// the text before each title, the titles as shown, '&' not yet doubled) just as far as the menu
// needs to lie whole on the screen, its keys and submenu arrows included; a title of a data source
// named by a long path can be wider than the screen.
void FitWindowTitles(QMenu* menu, const std::vector<std::pair<QAction*, QString>>& items,
                     const std::vector<QString>& titles)
{
    const QScreen* screen = menu->screen();
    if (!screen || items.empty())
        return;
    const int nExcess = menu->sizeHint().width() - screen->availableGeometry().width();
    if (nExcess <= 0)
        return;
    const QFontMetrics metrics = menu->fontMetrics();
    int nWidest = 0;
    for (size_t i = 0; i < items.size(); ++i)
        nWidest = std::max(nWidest, metrics.horizontalAdvance(items[i].second + titles[i]));
    for (size_t i = 0; i < items.size(); ++i)
    {
        const int nRoom = std::max(nWidest - nExcess - metrics.horizontalAdvance(items[i].second),
                                   metrics.horizontalAdvance(QStringLiteral("MMMMMMMMMM")));
        items[i].first->setText(items[i].second +
                                MenuEscaped(metrics.elidedText(titles[i], Qt::ElideMiddle, nRoom)));
    }
}

void AppendRecentMenus(CMainFrame& frame, QMenu* file, bool bFiles)
{
    if (bFiles)
        AppendCommandItems(frame, file->addMenu(QStringLiteral("Recent &Files")),
                           {{res::ID_RECENT_FILE_FIRST, "Recent File List"}});
    AppendCommandItems(frame, file->addMenu(QStringLiteral("Recent OLE DB Data &Links")),
                       {{res::ID_RECENT_DATALINK_FIRST, "Recent OLE DB Data Link List"}});
    AppendCommandItems(frame, file->addMenu(QStringLiteral("Recent Data Link F&iles")),
                       {{res::ID_RECENT_DATALINK_FILE_FIRST, "Recent Data Link File List"}});
    const CMainApp* app = GetMainApp();
    if (!app || !app->m_bOdbcProviderAvailable)
        return;
    file->addSeparator();
    AppendCommandItems(frame, file->addMenu(QStringLiteral("Recent ODBC Data &Sources")),
                       {{res::ID_RECENT_ODBC_DSN_FIRST, "Recent ODBC Data Source List"}});
    AppendCommandItems(frame, file->addMenu(QStringLiteral("Recent ODBC \"DSN-less\" Lo&gins")),
                       {{res::ID_RECENT_DSNLESS_FIRST, "Recent \"DSN-less\" Login List"}});
}

void FillToolsMenu(CMainFrame& frame, QMenu* tools)
{
    AppendCommandItems(frame, tools,
                       {{res::ID_TOOL_ODBC_ADMINISTRATOR, "ODBC Data Source &Administrator"},
                        {res::ID_TOOL_SERVICES, "S&ervices"},
                        {res::ID_TOOL_REMOTE_DESKTOP, "&Remote Desktop Connection"},
                        {res::ID_TOOL_TASK_SCHEDULER, "&Task Scheduler"},
                        {res::ID_TOOL_SYSTEM_INFORMATION, "System &Information"},
                        {0, nullptr},
                        {res::ID_TOOL_COMMAND_PROMPT, "OVADO 6.1 Command &Prompt"},
                        {0, nullptr}});
    // The greyed tools say why in their tooltips.
    tools->setToolTipsVisible(true);
    AppendCommandItems(frame, tools->addMenu(QStringLiteral("&Options")),
                       {{res::ID_OPTIONS_ENVIRONMENT, "&Environment..."},
                        {res::ID_OPTIONS_WORKSPACE, "&Recently Used Lists..."},
                        {res::ID_OPTIONS_NEW_CONNECTIONS, "&New Connections..."},
                        {res::ID_OPTIONS_EDITOR, "E&ditor..."},
                        {res::ID_OPTIONS_OBJECT_EXPLORER, "&Object Explorer..."},
                        {res::ID_OPTIONS_RESULTS, "Re&sults..."},
                        {0, nullptr},
                        {ID_EDITOR_FONT, "&Font..."}});
    AppendCommandItems(frame, tools->addMenu(QStringLiteral("&Customize")),
                       {{res::ID_OPTIONS_STARTUP, "&Application Startup..."}});
    AppendCommandItems(frame, tools->addMenu(QStringLiteral("&Settings")),
                       {{res::ID_SETTINGS_EXPORT, "&Export..."},
                        {res::ID_SETTINGS_IMPORT, "&Import..."},
                        {res::ID_SETTINGS_IMPORT_V5, "Import v&5.0 Settings..."}});
}

// Help: Readme, Comments and Feedback, (the query windows' provider
// information and ODBC Driver Information,) and the Resources submenu.
void FillHelpMenu(CMainFrame& frame, QMenu* help, bool bQueryMenu)
{
    AppendCommandItems(
        frame, help,
        {{res::ID_HELP_README, "&Readme"}, {res::ID_HELP_FEEDBACK, "&Comments and Feedback..."}});
    if (bQueryMenu)
    {
        help->addSeparator();
        AppendCommandItems(frame, help->addMenu(QStringLiteral("OLE DB &Provider Information")),
                           {{ID_PROVIDER_KEYWORDS, "&Keywords"},
                            {ID_PROVIDER_LITERALS, "&Literals"},
                            {ID_PROVIDER_PROPERTIES, "&Properties..."},
                            {ID_PROVIDER_TYPES, "&Types..."}});
        const CMainApp* app = GetMainApp();
        if (app && app->m_bOdbcProviderAvailable)
            AppendCommandItems(frame, help, {{ID_ODBC_DRIVER_INFO, "&ODBC Driver Information..."}});
        help->addSeparator();
    }
    QMenu* resources = help->addMenu(QStringLiteral("R&esources"));
    AppendCommandItems(frame, resources,
                       {{res::ID_HELP_ORGANIZE_RESOURCES, "&Organize Resources..."}, {0, nullptr}});
    AppendCommandItems(frame, resources->addMenu(QStringLiteral("&Archives")),
                       {{res::ID_HELP_ARCHIVE_1, "&Current Web Site"},
                        {res::ID_HELP_ARCHIVE_2, "&Former Web Site"}});
    QObject::connect(help, &QMenu::aboutToShow, &frame,
                     [&frame, resources] { frame.BuildResourceMenu(resources); });
}

// The query windows' File menu: new, open, close, save, print, recent, exit.
void FillQueryFileMenu(CMainFrame& frame, QMenu* file)
{
    FillNewMenu(frame, file->addMenu(QStringLiteral("&New")), true, false);
    FillOpenMenu(frame, file->addMenu(QStringLiteral("&Open")), true, false);
    AppendCommandItems(frame, file,
                       {{res::ID_CLOSE_WINDOW_AND_CONNECTION, "&Close"}, {0, nullptr}});
    FillSaveMenu(frame, file);
    AppendCommandItems(frame, file,
                       {{0, nullptr},
                        {ID_FILE_PRINT, "&Print...\tCtrl+P"},
                        {ID_FILE_PRINT_PREVIEW, "Print Pre&view"},
                        {ID_FILE_PRINT_SETUP, "P&rint Setup..."},
                        {0, nullptr}});
    AppendRecentMenus(frame, file, true);
    AppendCommandItems(frame, file, {{0, nullptr}, {res::ID_APP_EXIT, "E&xit"}});
}

// The query windows' Edit menu: undo, clipboard, find and its Advanced items.
void FillQueryEditMenu(CMainFrame& frame, QMenu* edit)
{
    AppendCommandItems(frame, edit,
                       {{ID_EDIT_UNDO, "&Undo\tCtrl+Z"},
                        {ID_EDIT_REDO, "&Redo\tCtrl+Shift+Z"},
                        {0, nullptr},
                        {ID_EDIT_CUT, "Cu&t\tCtrl+X"},
                        {ID_EDIT_COPY, "&Copy\tCtrl+C"},
                        {ID_EDIT_PASTE, "&Paste\tCtrl+V"},
                        {ID_EDIT_CLEAR_ALL, "Cle&ar All\tCtrl+Shift+Del"},
                        {0, nullptr},
                        {ID_EDIT_SELECT_ALL, "Select A&ll\tCtrl+A"},
                        {0, nullptr},
                        {ID_EDIT_FIND, "&Find...\tCtrl+F"},
                        {ID_EDIT_REPEAT, "Find &Next\tF3"},
                        {ID_FIND_PREVIOUS, "Find Pre&vious\tShift+F3"},
                        {ID_EDIT_REPLACE, "R&eplace...\tCtrl+H"},
                        {ID_FIND_IN_FILES, "F&ind in Files...\tCtrl+Shift+F"},
                        {0, nullptr},
                        {res::ID_GO_TO_LINE, "&Go to Line...\tCtrl+G"}});
    AppendCommandItems(frame, edit->addMenu(QStringLiteral("Ad&vanced")),
                       {{ID_MAKE_UPPERCASE, "Make Selection &Uppercase\tCtrl+Shift+U"},
                        {ID_MAKE_LOWERCASE, "Make Selection &Lowercase\tCtrl+U"},
                        {0, nullptr},
                        {ID_TABIFY_SELECTION, "&Tabify Selection\tCtrl+B"},
                        {ID_UNTABIFY_SELECTION, "U&ntabify Selection\tCtrl+Shift+B"},
                        {ID_INCREASE_INDENT, "&Increase Indent\tTab"},
                        {ID_DECREASE_INDENT, "&Decrease Indent\tShift+Tab"},
                        {0, nullptr},
                        {ID_COMMENT_SELECTION, "&Comment Selection, Use '--' Style\tCtrl+K"},
                        {ID_COMMENT_BLOCK, "Comment Selection, Use '/**/' St&yle\tCtrl+Num *"},
                        {ID_UNCOMMENT_SELECTION, "Unc&omment Selection\tCtrl+Shift+K"},
                        {0, nullptr},
                        {ID_MATCH_BRACE, "&Match Brace\tCtrl+]"},
                        {ID_WORD_WRAP, "&Word Wrap\tF7"}});
}

// The query windows' View menu: the panes and the bars.
void FillQueryViewMenu(CMainFrame& frame, QMenu* view)
{
    AppendCommandItems(frame, view,
                       {{ID_TOGGLE_OBJECT_EXPLORER, "Object &Explorer\tCtrl+Alt+L"},
                        {ID_TOGGLE_OUTPUT, "&Output\tCtrl+Alt+O"},
                        {0, nullptr},
                        {ID_TOGGLE_RESULTS_IN_TEXT, "Results in &Text\tCtrl+R"},
                        {ID_TOGGLE_MESSAGES_OR_GRID, "&Messages or Results Grid\tCtrl+Alt+M"},
                        {0, nullptr},
                        {ID_NEXT_PANE, "Ne&xt Pane\tF6"},
                        {ID_PREVIOUS_PANE, "Pre&vious Pane\tShift+F6"},
                        {0, nullptr},
                        {ID_VIEW_TOOLBAR, "Tool&bar"},
                        {ID_VIEW_STATUS_BAR, "&Status Bar"}});
}

// The query windows' Query menu: run, grids, connection, transactions, provider.
void FillQueryQueryMenu(CMainFrame& frame, QMenu* query)
{
    AppendCommandItems(frame, query, {{ID_EXECUTE_QUERY, "&Execute\tF5"}});
    FillExecuteAndSaveMenu(frame, query->addMenu(QStringLiteral("Execute and Sa&ve As")));
    AppendCommandItems(frame, query,
                       {{ID_CANCEL_QUERY, "C&ancel Executing Query\tAlt+Break"},
                        {0, nullptr},
                        {ID_NEXT_ERROR_OR_TAG, "Ne&xt Error Batch/Tag\tF4"},
                        {ID_PREVIOUS_ERROR_OR_TAG, "Pre&vious Error Batch/Tag\tShift+F4"},
                        {0, nullptr},
                        {ID_GO_TO_GRID, "&Go to Grid...\tCtrl+D"},
                        {ID_PREVIOUS_RESULT_GRID, "&Previous Result Grid\tCtrl+1"},
                        {ID_NEXT_RESULT_GRID, "&Next Result Grid\tCtrl+2"},
                        {ID_FIRST_RESULT_GRID, "&First Result Grid\tCtrl+3"},
                        {ID_LAST_RESULT_GRID, "&Last Result Grid\tCtrl+4"},
                        {0, nullptr}});
    FillConnectionMenu(frame, query->addMenu(QStringLiteral("Connect&ion")));
    AppendCommandItems(frame, query->addMenu(QStringLiteral("Tra&nsactions")),
                       {{ID_COMMIT_TRANSACTION, "&Commit\tCtrl+J"},
                        {ID_ROLLBACK_TRANSACTION, "&Rollback\tCtrl+Shift+J"},
                        {0, nullptr},
                        {ID_COMMIT_ALL, "Commit A&ll"},
                        {ID_ROLLBACK_ALL, "Rollback &All"}});
    AppendCommandItems(
        frame, query,
        {{0, nullptr}, {ID_CURRENT_CONNECTION_OPTIONS, "Current Connection &Options..."}});
}

// The query windows' Window menu before its list of windows.
void FillQueryWindowMenu(CMainFrame& frame, QMenu* window)
{
    AppendCommandItems(frame, window,
                       {{res::ID_CLOSE_ALL, "C&lose All\tCtrl+Shift+F4"},
                        {0, nullptr},
                        {res::ID_WINDOW_NEXT, "Ne&xt\tCtrl+Tab"},
                        {res::ID_WINDOW_PREVIOUS, "Pre&vious\tCtrl+Shift+Tab"},
                        {0, nullptr},
                        {res::ID_WINDOW_CASCADE, "&Cascade"},
                        {res::ID_WINDOW_TILE_HORZ, "Tile &Horizontally"},
                        {res::ID_WINDOW_TILE_VERT, "&Tile Vertically"},
                        {0, nullptr}});
    FillArrangeMenu(frame, window->addMenu(QStringLiteral("&Arrange")));
    window->addSeparator();
}
} // namespace

void CMainFrame::BuildMenus()
{
    auto addMenu = [this](QList<QMenu*>& menus, const QString& title)
    {
        menus.append(new QMenu(title, this));
        return menus.back();
    };

    QMenu* file = addMenu(m_frameMenus, QStringLiteral("&File"));
    FillNewMenu(*this, file->addMenu(QStringLiteral("&New")), false, false);
    FillOpenMenu(*this, file->addMenu(QStringLiteral("&Open")), false, false);
    file->addSeparator();
    AppendRecentMenus(*this, file, false);
    file->addSeparator();
    AppendCommandItems(*this, file, {{res::ID_APP_EXIT, "E&xit"}});
    FillToolsMenu(*this, addMenu(m_frameMenus, QStringLiteral("&Tools")));
    FillHelpMenu(*this, addMenu(m_frameMenus, QStringLiteral("&Help")), false);

    BuildQueryMenu();
    RegisterWindowCommands();
    RegisterToolAndHelpCommands();
    ON_COMMAND_RANGE(res::ID_WINDOW_ITEM_FIRST, res::ID_WINDOW_ITEM_LAST,
                     [this](UINT nID) { OnOpenConnection(nID); });
    ON_COMMAND(res::ID_OPTIONS_OBJECT_EXPLORER, [this] { OnOptionsObjectExplorer(); });
    ON_COMMAND(res::ID_OPTIONS_RESULTS, [this] { OnOptionsResults(); });
    ON_COMMAND(res::ID_OPTIONS_EDITOR, [this] { OnOptionsEditor(); });
    ON_COMMAND(res::ID_OPTIONS_ENVIRONMENT, [this] { OnOptionsEnvironment(); });
    ON_COMMAND(res::ID_OPTIONS_WORKSPACE, [this] { OnOptionsRecentLists(); });
    ON_COMMAND(res::ID_OPTIONS_STARTUP, [this] { OnOptionsApplicationStartup(); });
    RegisterSettingsCommands();
    ON_COMMAND(res::ID_OPTIONS_NEW_CONNECTIONS, [this] { OnOptionsNewConnections(); });
    ON_COMMAND(res::ID_GO_TO_LINE, [this] { OnGoToLine(); });
    ON_UPDATE_COMMAND_UI(res::ID_GO_TO_LINE,
                         [this](CCmdUI* pCmdUI) { pCmdUI->Enable(!m_queryWindows.empty()); });
    ON_COMMAND(ID_STOP_FIND_IN_FILES, [this] { OnStopFindInFiles(); });
    ON_UPDATE_COMMAND_UI(ID_STOP_FIND_IN_FILES,
                         [this](CCmdUI* pCmdUI) { OnUpdateStopFindInFiles(pCmdUI); });
    for (QMenu* menu : m_frameMenus + m_queryMenus)
        m_commands.WatchMenu(menu);
    // Files with Connection answers its key anywhere in the main window.
    m_commands.GetAction(res::ID_OPEN_FILES_WITH_CONNECTION)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    // So does F1, the readme.
    m_commands.GetAction(res::ID_HELP_README)->setShortcut(QKeySequence(Qt::Key_F1));
    UpdateFrameMenu();
}

void CMainFrame::BuildQueryMenu()
{
    auto addMenu = [this](const QString& title)
    {
        m_queryMenus.append(new QMenu(title, this));
        return m_queryMenus.back();
    };

    QMenu* file = addMenu(QStringLiteral("&File"));
    FillQueryFileMenu(*this, file);

    QMenu* edit = addMenu(QStringLiteral("&Edit"));
    FillQueryEditMenu(*this, edit);

    QMenu* view = addMenu(QStringLiteral("&View"));
    FillQueryViewMenu(*this, view);

    QMenu* query = addMenu(QStringLiteral("&Query"));
    FillQueryQueryMenu(*this, query);

    FillToolsMenu(*this, addMenu(QStringLiteral("&Tools")));

    QMenu* window = addMenu(QStringLiteral("&Window"));
    FillQueryWindowMenu(*this, window);
    connect(window, &QMenu::aboutToShow, this, [this, window] { UpdateWindowMenuItems(window); });

    FillHelpMenu(*this, addMenu(QStringLiteral("&Help")), true);
}

BOOL CMainFrame::IsQueryMenuShown() const
{
    return !m_queryMenus.isEmpty() &&
           menuBar()->actions().contains(m_queryMenus.front()->menuAction());
}

void CMainFrame::UpdateFrameMenu()
{
    if (m_wndMDIClient && !property("ovWatchingQueryWindows").toBool())
    {
        // A window's sub-window comes and goes with it; the idle pass also
        // catches a window listed while a dialog held the program.
        setProperty("ovWatchingQueryWindows", true);
        m_wndMDIClient->viewport()->installEventFilter(new CQueryWindowWatcher(this));
        if (CWinApp* app = AfxGetApp())
            app->AddIdleUpdate(this, [this] { UpdateFrameMenu(); });
    }
    const QList<QMenu*>& wanted = m_queryWindows.empty() ? m_frameMenus : m_queryMenus;
    if (wanted.isEmpty() || menuBar()->actions().contains(wanted.front()->menuAction()))
        return;
    menuBar()->clear();
    for (QMenu* menu : wanted)
        menuBar()->addMenu(menu);
}

QMenu* CMainFrame::GetFrameMenu(const QString& title) const
{
    for (QAction* action : menuBar()->actions())
    {
        if (action->menu() && action->text() == title)
            return action->menu();
    }
    return nullptr;
}

void CMainFrame::UpdateWindowMenuItems(QMenu* pWindowMenu)
{
    // The window items follow the last separator and are made anew each
    // time the menu opens.
    QList<QAction*> actions = pWindowMenu->actions();
    while (!actions.isEmpty() && !actions.back()->isSeparator())
        pWindowMenu->removeAction(actions.takeLast());
    std::vector<CChildFrame*> windows;
    for (CChildFrame* window : m_queryWindows)
        if (window)
            windows.push_back(window);
    CChildFrame* active = dynamic_cast<CChildFrame*>(GetActiveFrame());
    std::vector<std::pair<QAction*, QString>> items;
    std::vector<QString> titles;
    // The 1-based place of a window in the list; 0 when it is not listed.
    auto place = [&windows](const CChildFrame* window)
    {
        const auto it = std::find(windows.begin(), windows.end(), window);
        return it == windows.end() ? 0 : static_cast<int>(it - windows.begin()) + 1;
    };
    auto addItem = [&](int nNumber, CChildFrame* window)
    {
        QAction* item =
            m_commands.AddCommand(res::ID_WINDOW_ITEM_FIRST + static_cast<UINT>(place(window)) - 1,
                                  WindowItemNumber(nNumber) + WindowItemPrefix(window) +
                                      MenuEscaped(WindowMenuTitle(window)));
        item->setCheckable(true);
        item->setChecked(window == active);
        pWindowMenu->addAction(item);
        items.emplace_back(item, WindowItemNumber(nNumber) + WindowItemPrefix(window));
        titles.push_back(WindowMenuTitle(window));
    };
    const int nPlain = std::min(static_cast<int>(windows.size()), kWindowItemsShown - 1);
    for (int n = 1; n <= nPlain; ++n)
        addItem(n, windows[static_cast<size_t>(n - 1)]);
    if (static_cast<int>(windows.size()) >= kWindowItemsShown)
    {
        // The last item shows the active window, or the one active last,
        // when it stands further down the list.
        CChildFrame* shown = windows[kWindowItemsShown - 1];
        auto beyond = [&](CChildFrame* window)
        { return window && place(window) >= kWindowItemsShown && !WindowTitle(window).isEmpty(); };
        if (beyond(active))
            shown = active;
        else if (beyond(m_pLastActiveBeyondNinth))
            shown = m_pLastActiveBeyondNinth;
        addItem(kWindowItemsShown, shown);
    }
    AppendCommandItems(*this, pWindowMenu, {{res::ID_WINDOW_LIST, "&Windows...\tCtrl+W"}});
    FitWindowTitles(pWindowMenu, items, titles);
}

// The window that lost the activation is the one the last item shows, when
// it stands beyond the items the menu has room for.
void CMainFrame::OnQueryWindowDeactivated(CMDIChildWnd* window)
{
    const auto it = std::find(m_queryWindows.begin(), m_queryWindows.end(), window);
    if (it != m_queryWindows.end() &&
        std::distance(m_queryWindows.begin(), it) + 1 >= kWindowItemsShown)
        m_pLastActiveBeyondNinth = static_cast<CChildFrame*>(window);
}

void CMainFrame::BuildOpenConnectionsMenu(QMenu* pParent, QMenu* pPopup, int nStart,
                                          BOOL bConnectedOnly)
{
    if (!pPopup)
        return;
    if (pParent)
    {
        pPopup->setTitle(QStringLiteral("&Open Connections"));
        pParent->addMenu(pPopup);
    }
    const bool bAnyShown = std::any_of(m_queryWindows.begin(), m_queryWindows.end(),
                                       [bConnectedOnly](const CChildFrame* w)
                                       { return w && (!bConnectedOnly || !w->IsDisconnected()); });
    QList<QAction*> actions = pPopup->actions();
    if (!bAnyShown)
    {
        if (!actions.isEmpty())
            actions.front()->setEnabled(false);
        return;
    }
    if (nStart == 0 && !actions.isEmpty())
    {
        pPopup->removeAction(actions.front());
        delete actions.front();
    }
    CChildFrame* active = dynamic_cast<CChildFrame*>(GetActiveFrame());
    std::vector<std::pair<QAction*, QString>> items;
    std::vector<QString> titles;
    int nIndex = 0;
    int nNumber = 0;
    for (CChildFrame* window : m_queryWindows)
    {
        if (!window)
            continue;
        const UINT nID = res::ID_WINDOW_ITEM_FIRST + static_cast<UINT>(nIndex++);
        if (bConnectedOnly && window->IsDisconnected())
            continue;
        QAction* item =
            m_commands.AddCommand(nID, WindowItemNumber(++nNumber) + WindowItemPrefix(window) +
                                           MenuEscaped(WindowMenuTitle(window)));
        item->setCheckable(true);
        item->setChecked(window == active);
        pPopup->addAction(item);
        items.emplace_back(item, WindowItemNumber(nNumber) + WindowItemPrefix(window));
        titles.push_back(WindowMenuTitle(window));
        if (nID == res::ID_WINDOW_ITEM_LAST)
        {
            // The Window menu's item of the window list shows another text.
            pPopup->addAction(QStringLiteral("&More..."), this,
                              [this] { m_commands.Execute(res::ID_WINDOW_LIST); });
            break;
        }
    }
    FitWindowTitles(pPopup, items, titles);
}

void CMainFrame::AppendOpenConnectionsMenu(QMenu* pMenu)
{
    if (!m_bDisplayOpenConnections || !pMenu)
        return;
    auto* pPopup = new QMenu(pMenu);
    pPopup->addAction(QStringLiteral("(Empty)"));
    pMenu->addSeparator();
    BuildOpenConnectionsMenu(pMenu, pPopup, 0, TRUE);
}

void CMainFrame::ShowClientContextMenu(const QPoint& where)
{
    const bool bWindowItems = dynamic_cast<CChildFrame*>(GetActiveFrame()) != nullptr;
    QMenu menu(this);
    FillNewMenu(*this, menu.addMenu(QStringLiteral("&New")), bWindowItems, true);
    FillOpenMenu(*this, menu.addMenu(QStringLiteral("&Open")), bWindowItems, true);
    menu.addSeparator();
    AppendRecentMenus(*this, &menu, false);
    menu.addSeparator();
    // The items share their actions, so their texts, with the menu bar.
    AppendCommandItems(*this, menu.addMenu(QStringLiteral("Op&tions")),
                       {{res::ID_OPTIONS_NEW_CONNECTIONS, "&New Connections..."}});
    AppendCommandItems(*this, &menu, {{res::ID_WINDOW_LIST, "&Windows...\tCtrl+W"}});
    AppendOpenConnectionsMenu(&menu);
    m_commands.WatchMenu(&menu);
    // A submenu's own item has no prompt: the one before it must go.
    CCommandManager::ForwardPrompts(&menu, this);
    menu.exec(where);
}

BOOL CMainFrame::OnOpenConnection(UINT nID)
{
    CWaitCursor wait;
    UINT nIndex = 0;
    for (CChildFrame* window : m_queryWindows)
    {
        if (!window)
            continue;
        if (res::ID_WINDOW_ITEM_FIRST + nIndex++ != nID)
            continue;
        const auto* active = dynamic_cast<CChildFrame*>(GetActiveFrame());
        ShowWindowOnTop(window, active && active->IsZoomed());
        window->MDIActivate();
        return TRUE;
    }
    return FALSE;
}
