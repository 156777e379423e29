// The eight pages of the "ODBC Driver Information" sheet, made on one
// database and added in their order: Driver Information, Functions,
// Supported SQL, Data Types, Identifiers, Limits, Misc. 1, Misc. 2. The
// pages read their values as they are made. UI thread only.
#pragma once

#include <QString>

class CMyPropertySheet;
class DriverInfoSource;

struct DriverInfoPageOptions
{
    // What the Functions page's scalar-functions label opens.
    QString scalarFunctionsLink;
    bool bVistaOrLater = true;
    int nExplorerTheme = 1;
};

void AddDriverInfoPages(CMyPropertySheet& sheet, DriverInfoSource* database,
                        const DriverInfoPageOptions& options);
