// The text a failed ODBC call is shown with: the driver's message, then its
// diagnostic lines tidied to "State: s; Native: n; Origin: o"; "An unknown
// error has occurred." when both are empty.
#pragma once

#include "platform/ado/OdbcDatabase.h"

#include <QString>

QString DbExceptionText(const ADODB::CDBException& e);
