/*
 * Builds popup menus from short tables of command ids and texts. The Fill functions append in call
 * order, so the order of their calls is the order the user sees, and nested popups are filled by
 * the same helpers as the outer ones. AppendCommandItems turns table entries into separators or
 * actions from the program's command manager, while a driver submenu gets its entries from the
 * program itself. A separator is passed along with the optional group it sets off, so leaving out
 * the window or ODBC items leaves no stray line behind.
 */
#include "querywindow/CommandMenus.h"

#include "common/CommandIcons.h"
#include "common/CommandIds.h"
#include "platform/ui/Commands.h"

#include <QMenu>

void AppendCommandItems(CProgramHost& program, QMenu* popup,
                        std::initializer_list<CommandMenuItem> items)
{
    // QMenu does not take ownership of an action that is handed to it ready-made, so deleting the
    // popup leaves the command's action alive for the other menus that show it.
    for (const CommandMenuItem& item : items)
    {
        // The id is tested first, so the null text of a {0, nullptr} entry is never read.
        if (item.nID == 0)
            popup->addSeparator();
        else
            popup->addAction(program.GetCommandManager().AddCommand(
                item.nID, QString::fromUtf8(item.text), {}, CommandIcon(item.nID)));
    }
}

// The connection has the submenu as its context and ends with it, but program is captured by
// reference and must outlive the submenu.
QMenu* AppendDriverMenu(CProgramHost& program, QMenu* popup, const QString& text,
                        OdbcDriverMenu which, bool bFillNow)
{
    QMenu* menu = popup->addMenu(text);
    menu->addAction(QStringLiteral("(Empty)"));
    // The program reads the installed drivers after its menus are made, so
    // the menu bar's submenus are filled as they first open.
    QObject::connect(menu, &QMenu::aboutToShow, menu,
                     [&program, which, menu] { program.FillDriverMenu(which, menu); });
    // This fill comes on top of the one at opening: aboutToShow is emitted each time the submenu
    // opens, so FillDriverMenu is called again for a menu already filled here.
    if (bFillNow)
        program.FillDriverMenu(which, menu);
    return menu;
}

void FillNewConnectionMenu(CProgramHost& program, QMenu* popup, bool bFillNow)
{
    AppendCommandItems(program, popup,
                       {{res::ID_NEW_QUERY_DATALINK, "&Data Link Properties..."},
                        {res::ID_NEW_QUERY_DATALINK_FILE, "From Data Link &File..."}});
    // Availability is read once, while the popup is built; a popup that is kept does not follow a
    // later change. With the provider the popup gets seven entries, two of them separators;
    // without it four, with a single separator before the connection string item.
    if (program.IsOdbcProviderAvailable())
    {
        AppendCommandItems(program, popup,
                           {{0, nullptr}, {res::ID_NEW_QUERY_ODBC, "&ODBC Data Sources..."}});
        AppendDriverMenu(program, popup, QStringLiteral("ODBC \"DSN-&less\" Logins"),
                         OdbcDriverMenu::NewQuery, bFillNow);
    }
    AppendCommandItems(
        program, popup,
        {{0, nullptr}, {res::ID_NEW_QUERY_CONNECTION_STRING, "Connection &String..."}});
}

void FillNewMenu(CProgramHost& program, QMenu* popup, bool bWindowItems, bool bFillNow)
{
    // The separator closes the window group, so without bWindowItems the popup starts directly
    // with the submenu.
    if (bWindowItems)
        AppendCommandItems(
            program, popup,
            {{res::ID_NEW_QUERY_CURRENT_CONNECTION, "Query with &Current Connection\tCtrl+N"},
             {res::ID_NEW_QUERY_CHANGED_CONNECTION,
              "Query with C&hanged Connection Attributes\tCtrl+Shift+N"},
             {0, nullptr}});
    FillNewConnectionMenu(program, popup->addMenu(QStringLiteral("&Query with New Connection")),
                          bFillNow);
    AppendCommandItems(program, popup, {{res::ID_NEW_QUERY_DISCONNECTED, "Query &Disconnected"}});
}

void FillOpenMenu(CProgramHost& program, QMenu* popup, bool bWindowItems, bool bFillNow)
{
    if (bWindowItems)
        AppendCommandItems(program, popup, {{res::ID_FILE_OPEN, "&File...\tCtrl+O"}});
    AppendCommandItems(
        program, popup,
        {{res::ID_OPEN_FILES_WITH_CONNECTION, "Files with &Connection...\tCtrl+Shift+O"},
         {0, nullptr}});
    // The separator above stays in both cases. With bWindowItems the popup ends up with eight
    // entries, two of them separators; without it four: files with connection, the separator, the
    // submenu and the disconnected item.
    if (bWindowItems)
        AppendCommandItems(
            program, popup,
            {{ID_FILE_OPEN_CURRENT_CONNECTION, "File with C&urrent Connection..."},
             {ID_FILE_OPEN_CHANGED_CONNECTION, "File with C&hanged Connection Attributes..."},
             {0, nullptr}});
    // Same layout as FillNewConnectionMenu, but with the commands that open a file and the
    // OpenFile driver menu, so a change to one layout has to be made in the other by hand.
    QMenu* newConnection = popup->addMenu(QStringLiteral("File with &New Connection"));
    AppendCommandItems(program, newConnection,
                       {{ID_FILE_OPEN_DATALINK, "&Data Link Properties..."},
                        {ID_FILE_OPEN_DATALINK_FILE, "From Data Link &File..."}});
    if (program.IsOdbcProviderAvailable())
    {
        AppendCommandItems(program, newConnection,
                           {{0, nullptr}, {res::ID_OPEN_FILE_ODBC, "&ODBC Data Sources..."}});
        AppendDriverMenu(program, newConnection, QStringLiteral("ODBC \"DSN-&less\" Logins"),
                         OdbcDriverMenu::OpenFile, bFillNow);
    }
    AppendCommandItems(program, newConnection,
                       {{0, nullptr}, {ID_FILE_OPEN_CONNECTION_STRING, "Connection &String..."}});
    AppendCommandItems(program, popup, {{ID_FILE_OPEN_DISCONNECTED, "File &Disconnected..."}});
}

void FillSaveMenu(CProgramHost& program, QMenu* popup)
{
    AppendCommandItems(program, popup,
                       {{ID_FILE_SAVE, "&Save\tCtrl+S"},
                        {ID_FILE_SAVE_AS, "Save &As..."},
                        {ID_SAVE_ALL_QUERIES, "Save A&ll\tCtrl+Shift+S"}});
}

void FillConnectionMenu(CProgramHost& program, QMenu* popup)
{
    AppendCommandItems(program, popup,
                       {{ID_RECONNECT, "&Reconnect\tF9"},
                        {ID_DISCONNECT, "&Disconnect\tF11"},
                        {0, nullptr},
                        {ID_RECONNECT_ALL, "Reconnect A&ll\tCtrl+Shift+F9"},
                        {ID_DISCONNECT_ALL, "Disconnect &All\tCtrl+Shift+F11"},
                        {0, nullptr}});
    AppendCommandItems(
        program, popup->addMenu(QStringLiteral("&Change Connection")),
        {{ID_CHANGE_ATTRIBUTES, "(&Default)...\tCtrl+Shift+G"},
         {ID_CHANGE_ATTRIBUTES_CONNECTION_STRING, "Connection &String...\tCtrl+Shift+H"}});
}

void FillExecuteAndSaveMenu(CProgramHost& program, QMenu* popup)
{
    AppendCommandItems(program, popup,
                       {{ID_EXECUTE_AND_SAVE_CSV, "&Export Files...\tCtrl+F5"},
                        {ID_EXECUTE_AND_SAVE_HTML, "&HTML Files..."},
                        {ID_EXECUTE_AND_SAVE_XML, "&XML Files..."},
                        {ID_EXECUTE_AND_SAVE_ADTG, "&ADTG Files..."}});
}

void FillArrangeMenu(CProgramHost& program, QMenu* popup)
{
    // The pending transactions entry is enabled in a query window by the same handler as Commit
    // All, so it is greyed there while no window has pending work.
    AppendCommandItems(program, popup,
                       {{ID_QUICK_WINDOWS, "&All\tCtrl+Q"},
                        {ID_QUICK_WINDOWS_RUNNING, "&Running Queries"},
                        {ID_QUICK_WINDOWS_CANCELED, "&Canceled Queries"},
                        {ID_PENDING_TRANSACTIONS, "&Pending Transactions"},
                        {ID_QUICK_WINDOWS_FIND_IN_FILES, "\"&Find in Files\" Results"},
                        {ID_QUICK_WINDOWS_CONNECTED, "C&onnected"},
                        {ID_QUICK_WINDOWS_DISCONNECTED, "&Disconnected"},
                        {res::ID_WINDOW_ARRANGE, "&Icons"}});
}

void FillQuickWindowsMenu(CProgramHost& program, QMenu* popup)
{
    FillArrangeMenu(program, popup->addMenu(QStringLiteral("&Arrange")));
    // In an empty popup the submenu is entry 0 and this separator entry 1; another entry added
    // here would shift the window list, which is expected from position 2.
    popup->addSeparator();
}
