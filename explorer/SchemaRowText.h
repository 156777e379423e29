// Reading one field of the current row of a schema rowset by its OLE DB
// column name, the way the explorer's loaders need it: a field the rowset
// does not have reads as missing (nothing changes), NULL as empty text.
// Provider failures while reading pass on as _com_error. UI thread of the
// loading view.
#pragma once

#include "platform/ado/Ado.h"

#include <QString>

#include <optional>

// The field's value, or nothing when the rowset has no such column.
std::optional<_variant_t> RowValue(const ADODB::Recordset& rowset, const char* name);
// The display text of the field's value (empty for NULL or no column).
QString RowText(const ADODB::Recordset& rowset, const char* name);
// The field as a whole number, or fallback when it is missing, NULL or no
// number.
long long RowInt(const ADODB::Recordset& rowset, const char* name, long long fallback);
// One column of a rowset, looked up by name once and read at each row the
// rowset moves to: a loader reading thousands of rows pays for the name
// only once. Reads as RowText does; valid while the rowset is open.
class CRowField
{
public:
    CRowField(const ADODB::Recordset& rowset, const char* name);
    QString Text() const;

private:
    ADODB::FieldPtr m_field;
};

// A whole number's decimal text, whatever its integer type; nothing for
// other kinds of value.
std::optional<QString> IntegerText(const VARIANT& value);
