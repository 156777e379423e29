// The popups that menu bars, toolbar drop-downs and context menus share,
// built from the program's command actions, so one command shows one
// action everywhere: its text (with its key after a tab), icon, enabled and
// checked state. Submenus are made as children of the popup they are put
// in, so deleting a popup deletes its submenus. The program's main window
// and a query window's toolbar both build them, through the program host.
//
// The ODBC items (ODBC Data Sources and the "DSN-less" driver submenus) are
// there only while the OLE DB provider for ODBC is available; a driver
// submenu holds its "(Empty)" placeholder until the program fills it from
// the installed drivers (CProgramHost::FillDriverMenu) as it opens, or at
// once with bFillNow.
//
// UI thread only.
#pragma once

#include "platform/ui/WinTypes.h"
#include "querywindow/ProgramHost.h"

#include <initializer_list>

class QMenu;
class QString;

// An item of a popup: a command and its menu text; nID 0 is a separator.
struct CommandMenuItem
{
    UINT nID;
    const char* text;
};

// Appends the items to popup as the program's command actions.
void AppendCommandItems(CProgramHost& program, QMenu* popup,
                        std::initializer_list<CommandMenuItem> items);
// Appends a submenu titled text holding the "(Empty)" placeholder that the
// program fills from the installed drivers of the submenu which.
QMenu* AppendDriverMenu(CProgramHost& program, QMenu* popup, const QString& text,
                        OdbcDriverMenu which, bool bFillNow);

// "New": query with current connection, with changed connection, the
// "Query with New Connection" submenu, query disconnected. Without
// bWindowItems the two items that need a query window are left out.
void FillNewMenu(CProgramHost& program, QMenu* popup, bool bWindowItems, bool bFillNow);
// The "Query with New Connection" items alone (the main window's own File > New).
void FillNewConnectionMenu(CProgramHost& program, QMenu* popup, bool bFillNow);
// "Open": file, files with connection, file with current and changed
// connection, the "File with New Connection" submenu, file disconnected.
// Without bWindowItems the items that need a query window are left out.
void FillOpenMenu(CProgramHost& program, QMenu* popup, bool bWindowItems, bool bFillNow);
// "Save": save, save as, save all.
void FillSaveMenu(CProgramHost& program, QMenu* popup);
// "Connection": reconnect, disconnect, reconnect all, disconnect all and
// the "Change Connection" submenu.
void FillConnectionMenu(CProgramHost& program, QMenu* popup);
// "Execute and Save As": export, HTML, XML and ADTG files.
void FillExecuteAndSaveMenu(CProgramHost& program, QMenu* popup);
// "Arrange": the Quick Windows commands, all windows first, then by state.
void FillArrangeMenu(CProgramHost& program, QMenu* popup);
// "Quick Windows": the "Arrange" submenu and a separator; the open windows
// follow from position 2 (CProgramHost::AppendQueryWindowItems).
void FillQuickWindowsMenu(CProgramHost& program, QMenu* popup);
