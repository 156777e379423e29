// The popups that menu bars, toolbar drop-downs and context menus share,
// built from the main frame's command actions, so one command shows one
// action everywhere: its text (with its key after a tab), icon, enabled and
// checked state. Submenus are made as children of the popup they are put
// in, so deleting a popup deletes its submenus.
//
// The ODBC items (ODBC Data Sources and the "DSN-less" driver submenus) are
// there only while the OLE DB provider for ODBC is available; a driver
// submenu holds its "(Empty)" placeholder until the main frame fills it from
// its driver map (CMainFrame::FillOdbcDriverMenu) as it opens, or at once
// with bFillNow.
//
// UI thread only.
#pragma once

#include "platform/ui/WinTypes.h"

#include <initializer_list>
#include <map>

class CMainFrame;
class QMenu;
class QString;

// An item of a popup: a command and its menu text; nID 0 is a separator.
struct CommandMenuItem
{
    UINT nID;
    const char* text;
};

// Appends the items to popup as the frame's command actions.
void AppendCommandItems(CMainFrame& frame, QMenu* popup,
                        std::initializer_list<CommandMenuItem> items);
// Appends a submenu titled text holding the "(Empty)" placeholder that the
// frame fills from drivers.
QMenu* AppendDriverMenu(CMainFrame& frame, QMenu* popup, const QString& text,
                        const std::map<int, QString>& drivers, bool bFillNow);

// "New": query with current connection, with changed connection, the
// "Query with New Connection" submenu, query disconnected. Without
// bWindowItems the two items that need a query window are left out.
void FillNewMenu(CMainFrame& frame, QMenu* popup, bool bWindowItems, bool bFillNow);
// The "Query with New Connection" items alone (the frame's own File > New).
void FillNewConnectionMenu(CMainFrame& frame, QMenu* popup, bool bFillNow);
// "Open": file, files with connection, file with current and changed
// connection, the "File with New Connection" submenu, file disconnected.
// Without bWindowItems the items that need a query window are left out.
void FillOpenMenu(CMainFrame& frame, QMenu* popup, bool bWindowItems, bool bFillNow);
// "Save": save, save as, save all.
void FillSaveMenu(CMainFrame& frame, QMenu* popup);
// "Connection": reconnect, disconnect, reconnect all, disconnect all and
// the "Change Connection" submenu.
void FillConnectionMenu(CMainFrame& frame, QMenu* popup);
// "Execute and Save As": export, HTML, XML and ADTG files.
void FillExecuteAndSaveMenu(CMainFrame& frame, QMenu* popup);
// "Arrange": the Quick Windows commands, all windows first, then by state.
void FillArrangeMenu(CMainFrame& frame, QMenu* popup);
// "Quick Windows": the "Arrange" submenu and a separator; the open windows
// follow from position 2 (CMainFrame::BuildOpenConnectionsMenu).
void FillQuickWindowsMenu(CMainFrame& frame, QMenu* popup);
