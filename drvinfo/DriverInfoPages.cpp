/*
 * Makes the driver information pages and hands them to the sheet in the order of the calls. The
 * pages share the one database pointer, and CFunctions at least goes on reading through it later,
 * so the source must outlive them.
 */
#include "drvinfo/DriverInfoPages.h"

#include "drvinfo/DataTypes.h"
#include "drvinfo/DriverInfo.h"
#include "drvinfo/Functions.h"
#include "drvinfo/Identifiers.h"
#include "drvinfo/Limits.h"
#include "drvinfo/Misc1.h"
#include "drvinfo/Misc2.h"
#include "drvinfo/MyPropertySheet.h"
#include "drvinfo/SupportedSQL.h"

void AddDriverInfoPages(CMyPropertySheet& sheet, DriverInfoSource* database,
                        const DriverInfoPageOptions& options)
{
    // Each page belongs to the sheet's window once added and goes with it.
    sheet.AddPage(new CDriverInfo(database));
    // CFunctions uses these fields in OnInitDialog, so they are set before the sheet gets the
    // page.
    auto* functions = new CFunctions(database);
    functions->m_strScalarFunctionsLink = options.scalarFunctionsLink;
    functions->m_bVistaOrLater = options.bVistaOrLater;
    functions->m_nExplorerTheme = options.nExplorerTheme;
    sheet.AddPage(functions);
    sheet.AddPage(new CSupportedSQL(database));
    sheet.AddPage(new CDataTypes(database));
    sheet.AddPage(new CIdentifiers(database));
    auto* limits = new CLimits(database);
    limits->m_bVistaOrLater = options.bVistaOrLater;
    limits->m_nExplorerTheme = options.nExplorerTheme;
    sheet.AddPage(limits);
    sheet.AddPage(new CMisc1(database));
    sheet.AddPage(new CMisc2(database));
}
