/*
 * Builds menus by appending to a popup handed in. The Fill functions pass lists of command ids and
 * texts to AppendCommandItems, which gets the action for an id from the frame's command manager,
 * so the order of calls is the order on screen. Nothing here clears a popup: filling one twice
 * doubles its items. The driver submenus keep a link to the frame and to one of its driver maps
 * and are filled again while they live.
 */
#include "app/CommandMenus.h"

#include "app/CommandIcons.h"
#include "app/MainApp.h"
#include "app/MainFrame.h"
#include "common/CommandIds.h"

#include <QMenu>

namespace
{
// Read at the moment a menu is built: a menu made before the flag is set goes on without the ODBC
// items. No application object counts as no provider.
bool OdbcProviderAvailable()
{
    const CMainApp* app = GetMainApp();
    return app && app->m_bOdbcProviderAvailable;
}
} // namespace

// QMenu does not take ownership of an action handed to it, so deleting the popup does not delete
// the command's action.
void AppendCommandItems(CMainFrame& frame, QMenu* popup,
                        std::initializer_list<CommandMenuItem> items)
{
    for (const CommandMenuItem& item : items)
    {
        // The id is tested before the text is touched, which is why a separator may be written as
        // {0, nullptr}.
        if (item.nID == 0)
            popup->addSeparator();
        else
            popup->addAction(frame.Commands().AddCommand(item.nID, QString::fromUtf8(item.text), {},
                                                         CommandIcon(item.nID)));
    }
}

// The connection keeps references to frame and drivers, so both must outlive the submenu; the
// callers here pass members of the frame, not local maps. The submenu is the context object, so
// the connection ends with it. aboutToShow comes at each opening, so FillOdbcDriverMenu must cope
// with a submenu it has filled before.
QMenu* AppendDriverMenu(CMainFrame& frame, QMenu* popup, const QString& text,
                        const std::map<int, QString>& drivers, bool bFillNow)
{
    QMenu* menu = popup->addMenu(text);
    menu->addAction(QStringLiteral("(Empty)"));
    // The frame reads the installed drivers after its menus are made, so the
    // menu bar's submenus are filled as they first open.
    QObject::connect(menu, &QMenu::aboutToShow, menu,
                     [&frame, &drivers, menu] { frame.FillOdbcDriverMenu(drivers, menu); });
    if (bFillNow)
        frame.FillOdbcDriverMenu(drivers, menu);
    return menu;
}

// A separator is added with the group after it, so leaving out the ODBC group leaves no double
// line: seven entries with the provider, four without it.
void FillNewConnectionMenu(CMainFrame& frame, QMenu* popup, bool bFillNow)
{
    AppendCommandItems(frame, popup,
                       {{res::ID_NEW_QUERY_DATALINK, "&Data Link Properties..."},
                        {res::ID_NEW_QUERY_DATALINK_FILE, "From Data Link &File..."}});
    if (OdbcProviderAvailable())
    {
        AppendCommandItems(frame, popup,
                           {{0, nullptr}, {res::ID_NEW_QUERY_ODBC, "&ODBC Data Sources..."}});
        AppendDriverMenu(frame, popup, QStringLiteral("ODBC \"DSN-&less\" Logins"),
                         frame.m_newQueryDrivers, bFillNow);
    }
    AppendCommandItems(
        frame, popup,
        {{0, nullptr}, {res::ID_NEW_QUERY_CONNECTION_STRING, "Connection &String..."}});
}

void FillNewMenu(CMainFrame& frame, QMenu* popup, bool bWindowItems, bool bFillNow)
{
    // The separator belongs to the window items, so without them the popup does not begin with a
    // line.
    if (bWindowItems)
        AppendCommandItems(
            frame, popup,
            {{res::ID_NEW_QUERY_CURRENT_CONNECTION, "Query with &Current Connection\tCtrl+N"},
             {res::ID_NEW_QUERY_CHANGED_CONNECTION,
              "Query with C&hanged Connection Attributes\tCtrl+Shift+N"},
             {0, nullptr}});
    FillNewConnectionMenu(frame, popup->addMenu(QStringLiteral("&Query with New Connection")),
                          bFillNow);
    AppendCommandItems(frame, popup, {{res::ID_NEW_QUERY_DISCONNECTED, "Query &Disconnected"}});
}

// bWindowItems is asked twice because "Files with Connection" stands between the two groups it
// governs: eight entries with it, four without, separators and the submenu counted.
void FillOpenMenu(CMainFrame& frame, QMenu* popup, bool bWindowItems, bool bFillNow)
{
    if (bWindowItems)
        AppendCommandItems(frame, popup, {{res::ID_FILE_OPEN, "&File...\tCtrl+O"}});
    AppendCommandItems(
        frame, popup,
        {{res::ID_OPEN_FILES_WITH_CONNECTION, "Files with &Connection...\tCtrl+Shift+O"},
         {0, nullptr}});
    if (bWindowItems)
        AppendCommandItems(
            frame, popup,
            {{ID_FILE_OPEN_CURRENT_CONNECTION, "File with C&urrent Connection..."},
             {ID_FILE_OPEN_CHANGED_CONNECTION, "File with C&hanged Connection Attributes..."},
             {0, nullptr}});
    // FillNewConnectionMenu cannot serve here: the layout is the same, but the commands and the
    // driver map are those for opening a file.
    QMenu* newConnection = popup->addMenu(QStringLiteral("File with &New Connection"));
    AppendCommandItems(frame, newConnection,
                       {{ID_FILE_OPEN_DATALINK, "&Data Link Properties..."},
                        {ID_FILE_OPEN_DATALINK_FILE, "From Data Link &File..."}});
    if (OdbcProviderAvailable())
    {
        AppendCommandItems(frame, newConnection,
                           {{0, nullptr}, {res::ID_OPEN_FILE_ODBC, "&ODBC Data Sources..."}});
        AppendDriverMenu(frame, newConnection, QStringLiteral("ODBC \"DSN-&less\" Logins"),
                         frame.m_openFileDrivers, bFillNow);
    }
    AppendCommandItems(frame, newConnection,
                       {{0, nullptr}, {ID_FILE_OPEN_CONNECTION_STRING, "Connection &String..."}});
    AppendCommandItems(frame, popup, {{ID_FILE_OPEN_DISCONNECTED, "File &Disconnected..."}});
}

void FillSaveMenu(CMainFrame& frame, QMenu* popup)
{
    AppendCommandItems(frame, popup,
                       {{ID_FILE_SAVE, "&Save\tCtrl+S"},
                        {ID_FILE_SAVE_AS, "Save &As..."},
                        {ID_SAVE_ALL_QUERIES, "Save A&ll\tCtrl+Shift+S"}});
}

void FillConnectionMenu(CMainFrame& frame, QMenu* popup)
{
    // The list ends in a separator because the submenu that follows is not a command and is added
    // on its own below.
    AppendCommandItems(frame, popup,
                       {{ID_RECONNECT, "&Reconnect\tF9"},
                        {ID_DISCONNECT, "&Disconnect\tF11"},
                        {0, nullptr},
                        {ID_RECONNECT_ALL, "Reconnect A&ll\tCtrl+Shift+F9"},
                        {ID_DISCONNECT_ALL, "Disconnect &All\tCtrl+Shift+F11"},
                        {0, nullptr}});
    AppendCommandItems(
        frame, popup->addMenu(QStringLiteral("&Change Connection")),
        {{ID_CHANGE_ATTRIBUTES, "(&Default)...\tCtrl+Shift+G"},
         {ID_CHANGE_ATTRIBUTES_CONNECTION_STRING, "Connection &String...\tCtrl+Shift+H"}});
}

void FillExecuteAndSaveMenu(CMainFrame& frame, QMenu* popup)
{
    AppendCommandItems(frame, popup,
                       {{ID_EXECUTE_AND_SAVE_CSV, "&Export Files...\tCtrl+F5"},
                        {ID_EXECUTE_AND_SAVE_HTML, "&HTML Files..."},
                        {ID_EXECUTE_AND_SAVE_XML, "&XML Files..."},
                        {ID_EXECUTE_AND_SAVE_ADTG, "&ADTG Files..."}});
}

void FillArrangeMenu(CMainFrame& frame, QMenu* popup)
{
    AppendCommandItems(frame, popup,
                       {{ID_QUICK_WINDOWS, "&All\tCtrl+Q"},
                        {ID_QUICK_WINDOWS_RUNNING, "&Running Queries"},
                        {ID_QUICK_WINDOWS_CANCELED, "&Canceled Queries"},
                        {ID_PENDING_TRANSACTIONS, "&Pending Transactions"},
                        {ID_QUICK_WINDOWS_FIND_IN_FILES, "\"&Find in Files\" Results"},
                        {ID_QUICK_WINDOWS_CONNECTED, "C&onnected"},
                        {ID_QUICK_WINDOWS_DISCONNECTED, "&Disconnected"},
                        {res::ID_WINDOW_ARRANGE, "&Icons"}});
}

void FillQuickWindowsMenu(CMainFrame& frame, QMenu* popup)
{
    // The submenu takes position 0 and the separator position 1; another entry here would move the
    // windows that follow.
    FillArrangeMenu(frame, popup->addMenu(QStringLiteral("&Arrange")));
    popup->addSeparator();
}
