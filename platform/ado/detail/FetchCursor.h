// The rows behind a Recordset: a forward-only cursor over either a live ODBC
// statement (FetchStatement.h) or an in-memory rowset (schema rowsets). The
// Fields of a recordset read their values from it, so the same Field objects
// serve every row.
//
// A cursor belongs to one thread at a time (the one moving through it);
// only the statement's cancel may come from another thread. Value and Move
// raise _com_error.
#pragma once

#include "platform/ado/AdoEnums.h"
#include "platform/ado/Variant.h"
#include "platform/ado/detail/RowsetData.h"

#include <QByteArrayView>

#include <memory>
#include <vector>

namespace ADODB::detail
{

class Cursor
{
public:
    virtual ~Cursor() = default;

    virtual const std::vector<RowsetColumn>& Columns() const = 0;
    // False before the first row and after the last.
    virtual bool HasRow() const = 0;
    virtual bool AtEnd() const = 0;
    // True when the result had no rows at all.
    virtual bool WasEmpty() const = 0;
    // Moves to the next row; at the end AtEnd() becomes true.
    virtual void MoveNext() = 0;
    // The value of a column on the current row; raises adErrNoCurrentRecord
    // without one.
    virtual _variant_t Value(std::size_t column) = 0;
    // ValueToText(Value(column)) into text, reusing its storage; the same
    // errors as Value.
    virtual void ValueText(std::size_t column, QString& text) = 0;
    // Where the row holds the value's text as UTF-8 that ValueText would
    // only decode, a view of those bytes (empty for NULL), valid until the
    // cursor moves, and true; false where the text has to be made. May
    // raise the errors of Value.
    virtual bool ValueUtf8(std::size_t /*column*/, QByteArrayView& /*bytes*/) { return false; }
    // The length of the current value (characters of text, bytes of binary,
    // the type's size otherwise).
    virtual long ActualSize(std::size_t column) = 0;
};

using CursorPtr = std::shared_ptr<Cursor>;

// A cursor over rows held in memory; takes the data.
CursorPtr MakeRowsetCursor(RowsetData data);

// Raises ADO's "no current record" error.
[[noreturn]] void RaiseNoCurrentRecord();

} // namespace ADODB::detail
