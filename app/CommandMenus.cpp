#include "app/CommandMenus.h"

#include "app/CommandIcons.h"
#include "app/MainApp.h"
#include "app/MainFrame.h"

#include <QMenu>

namespace
{
bool OdbcProviderAvailable()
{
    const CMainApp* app = GetMainApp();
    return app && app->m_bOdbcProviderAvailable;
}
} // namespace

void AppendCommandItems(CMainFrame& frame, QMenu* popup,
                        std::initializer_list<CommandMenuItem> items)
{
    for (const CommandMenuItem& item : items)
    {
        if (item.nID == 0)
            popup->addSeparator();
        else
            popup->addAction(frame.Commands().AddCommand(item.nID, QString::fromUtf8(item.text), {},
                                                         CommandIcon(item.nID)));
    }
}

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

void FillNewConnectionMenu(CMainFrame& frame, QMenu* popup, bool bFillNow)
{
    AppendCommandItems(frame, popup,
                       {{32776, "&Data Link Properties..."}, {32884, "From Data Link &File..."}});
    if (OdbcProviderAvailable())
    {
        AppendCommandItems(frame, popup, {{0, nullptr}, {33106, "&ODBC Data Sources..."}});
        AppendDriverMenu(frame, popup, QStringLiteral("ODBC \"DSN-&less\" Logins"),
                         frame.m_newQueryDrivers, bFillNow);
    }
    AppendCommandItems(frame, popup, {{0, nullptr}, {33110, "Connection &String..."}});
}

void FillNewMenu(CMainFrame& frame, QMenu* popup, bool bWindowItems, bool bFillNow)
{
    if (bWindowItems)
        AppendCommandItems(frame, popup,
                           {{32805, "Query with &Current Connection\tCtrl+N"},
                            {33245, "Query with C&hanged Connection Attributes\tCtrl+Shift+N"},
                            {0, nullptr}});
    FillNewConnectionMenu(frame, popup->addMenu(QStringLiteral("&Query with New Connection")),
                          bFillNow);
    AppendCommandItems(frame, popup, {{33243, "Query &Disconnected"}});
}

void FillOpenMenu(CMainFrame& frame, QMenu* popup, bool bWindowItems, bool bFillNow)
{
    if (bWindowItems)
        AppendCommandItems(frame, popup, {{57601, "&File...\tCtrl+O"}});
    AppendCommandItems(frame, popup,
                       {{33211, "Files with &Connection...\tCtrl+Shift+O"}, {0, nullptr}});
    if (bWindowItems)
        AppendCommandItems(frame, popup,
                           {{33184, "File with C&urrent Connection..."},
                            {33189, "File with C&hanged Connection Attributes..."},
                            {0, nullptr}});
    QMenu* newConnection = popup->addMenu(QStringLiteral("File with &New Connection"));
    AppendCommandItems(frame, newConnection,
                       {{33203, "&Data Link Properties..."}, {33204, "From Data Link &File..."}});
    if (OdbcProviderAvailable())
    {
        AppendCommandItems(frame, newConnection, {{0, nullptr}, {33207, "&ODBC Data Sources..."}});
        AppendDriverMenu(frame, newConnection, QStringLiteral("ODBC \"DSN-&less\" Logins"),
                         frame.m_openFileDrivers, bFillNow);
    }
    AppendCommandItems(frame, newConnection, {{0, nullptr}, {33208, "Connection &String..."}});
    AppendCommandItems(frame, popup, {{33186, "File &Disconnected..."}});
}

void FillSaveMenu(CMainFrame& frame, QMenu* popup)
{
    AppendCommandItems(
        frame, popup,
        {{57603, "&Save\tCtrl+S"}, {57604, "Save &As..."}, {33147, "Save A&ll\tCtrl+Shift+S"}});
}

void FillConnectionMenu(CMainFrame& frame, QMenu* popup)
{
    AppendCommandItems(frame, popup,
                       {{33173, "&Reconnect\tF9"},
                        {33174, "&Disconnect\tF11"},
                        {0, nullptr},
                        {33196, "Reconnect A&ll\tCtrl+Shift+F9"},
                        {33195, "Disconnect &All\tCtrl+Shift+F11"},
                        {0, nullptr}});
    AppendCommandItems(
        frame, popup->addMenu(QStringLiteral("&Change Connection")),
        {{33181, "(&Default)...\tCtrl+Shift+G"}, {33278, "Connection &String...\tCtrl+Shift+H"}});
}

void FillExecuteAndSaveMenu(CMainFrame& frame, QMenu* popup)
{
    AppendCommandItems(frame, popup,
                       {{33126, "&Export Files...\tCtrl+F5"},
                        {33282, "&HTML Files..."},
                        {33125, "&XML Files..."},
                        {33123, "&ADTG Files..."}});
}

void FillArrangeMenu(CMainFrame& frame, QMenu* popup)
{
    AppendCommandItems(frame, popup,
                       {{33158, "&All\tCtrl+Q"},
                        {33222, "&Running Queries"},
                        {33231, "&Canceled Queries"},
                        {33226, "&Pending Transactions"},
                        {33227, "\"&Find in Files\" Results"},
                        {33232, "C&onnected"},
                        {33225, "&Disconnected"},
                        {57649, "&Icons"}});
}

void FillQuickWindowsMenu(CMainFrame& frame, QMenu* popup)
{
    FillArrangeMenu(frame, popup->addMenu(QStringLiteral("&Arrange")));
    popup->addSeparator();
}
