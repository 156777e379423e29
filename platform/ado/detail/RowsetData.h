// A rowset held in memory: its columns as a recordset describes them and its
// rows of values. Schema rowsets are built this way from the driver's
// catalog answers, and a recordset can be opened over one, so callers see
// the same Recordset and Fields whichever way the rows came.
//
// Plain data; whoever holds it owns it. Not shared between threads.
#pragma once

#include "platform/ado/AdoEnums.h"
#include "platform/ado/Variant.h"

#include <QString>

#include <vector>

namespace ADODB::detail
{

struct RowsetColumn
{
    QString name;
    DataTypeEnum type = adEmpty;
    long definedSize = 0;    // characters for text, bytes for binary, else the type's size
    unsigned char precision = 0;
    signed char numericScale = 0;
    long attributes = 0;     // FieldAttributeEnum bits (adFldIsNullable, adFldMayBeNull, ...)
};

struct RowsetData
{
    std::vector<RowsetColumn> columns;
    std::vector<std::vector<_variant_t>> rows; // each row has one value per column
};

} // namespace ADODB::detail
