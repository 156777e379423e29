// The connection caption's rules as a table of facts and the caption each
// form must give: every rule for the base text (server and catalog, file
// databases, DB2, data sources, nothing known), the user, the ODBC data
// source label, the DBMS part of the full form, line breaks and the
// disconnected prefix. Shared by the test of the caption rule and the test
// of a query window's caption, which must agree case by case.
#pragma once

#include "common/ConnectionCaption.h"

#include <QString>

#include <vector>

namespace testsupport
{

struct ConnectionCaptionCase
{
    const char* name;
    ConnectionCaptionFacts facts;
    BOOL bFullForm;
    BOOL bWithDbms;
    QString expected;
};

std::vector<ConnectionCaptionCase> ConnectionCaptionCases();

} // namespace testsupport
