// The explorer's way to the schema properties sheet: the Properties item of
// every popup and the page items of the root, table, view and column
// popups, each bringing its page to the front of the program's one sheet.
// The sheet belongs to the program's main window (a child window of it, so
// it goes with it); an explorer without a program window keeps it under its
// own top-level window. UI thread only; nothing here throws.
#pragma once

#include "platform/ui/WinTypes.h"

#include <QString>

#include <utility>
#include <vector>

class CSchemaPropertiesSheet;
class CSchemaView;
class QWidget;
enum class SchemaSheetPage;

// What the General and Connection String pages show of the window's
// connection. The connection string has every credential's value emptied,
// at every nesting level: the sheet never holds a password.
struct ConnectionPropertiesFacts
{
    QString strUserId;
    QString strDataSourceName;
    QString strFileDsn;
    QString strServerName;
    QString strDbmsDisplayName;
    QString strDbmsVersion;
    QString strProviderName;
    QString strProviderVersion;
    QString strDriverName;
    QString strDriverVersion;
    QString strMaskedConnectionString;
};

// The sheet's commands and the page each brings to the front.
std::vector<std::pair<UINT, SchemaSheetPage>> SchemaPropertiesCommands();
// The sheet's commands are enabled: the window connected and its explorer
// shown, a node that stands for something, no table, view or column while
// the window runs, one column at a time.
BOOL CanShowSchemaProperties(const CSchemaView& view);
// Makes the sheet on the first request, then fills it for the selected node
// and shows it with the page in front, the main window disabled until it
// closes. Nothing more while it is shown already.
void ShowSchemaPropertiesSheet(CSchemaView& view, SchemaSheetPage page);
// The sheet of the window that owns it, or null before the first request.
CSchemaPropertiesSheet* FindSchemaPropertiesSheet(QWidget* owner);
// The window that owns the view's sheet.
QWidget* SchemaPropertiesSheetOwner(const CSchemaView& view);
// The connection's facts from the window's and the connection's own.
ConnectionPropertiesFacts ReadConnectionPropertiesFacts(const CSchemaView& view);
