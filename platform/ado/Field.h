// ADO's Field object: one column of a Recordset, describing the column and
// reading its value on the recordset's current row. A Field stays valid as
// long as the caller holds it; once its recordset has moved to another
// result or closed, Value raises adErrNoCurrentRecord or the closed error.
// Value and ValueText raise _com_error; the descriptive members never fail.
#pragma once

#include "platform/ado/AdoEnums.h"
#include "platform/ado/Variant.h"
#include "platform/ado/detail/FetchCursor.h"

#include <QString>

#include <memory>

namespace ADODB
{

enum FieldAttributeEnum : int
{
    adFldUnspecified = -1,
    adFldMayDefer = 0x2,
    adFldUpdatable = 0x4,
    adFldUnknownUpdatable = 0x8,
    adFldFixed = 0x10,
    adFldIsNullable = 0x20,
    adFldMayBeNull = 0x40,
    adFldLong = 0x80,
    adFldRowID = 0x100,
    adFldRowVersion = 0x200,
    adFldCacheDeferred = 0x1000,
    adFldIsChapter = 0x2000,
    adFldNegativeScale = 0x4000,
    adFldKeyColumn = 0x8000,
    adFldIsRowURL = 0x10000,
    adFldIsDefaultStream = 0x20000,
    adFldIsCollection = 0x40000
};

class Field
{
public:
    Field(detail::CursorPtr cursor, std::size_t index);

    QString Name() const { return Column().name; }
    DataTypeEnum Type() const { return Column().type; }
    long DefinedSize() const { return Column().definedSize; }
    unsigned char Precision() const { return Column().precision; }
    unsigned char NumericScale() const { return static_cast<unsigned char>(Column().numericScale); }
    long Attributes() const { return Column().attributes; }
    long ActualSize() const;
    _variant_t Value() const;
    // The value's text exactly as ValueToText(Value()) renders it, read
    // straight from the fetched row without building the value: the fast
    // way for callers that show or export text. The second form reuses
    // text's storage, so a caller reading many values into one string
    // allocates no memory for most of them. Same errors as Value.
    QString ValueText() const;
    void ValueText(QString& text) const;
    // Where the fetched row holds the value's text as UTF-8 that ValueText
    // would only decode, true and a view of those bytes, valid until the
    // recordset moves (empty for NULL): Utf8ValueText(bytes) is then
    // exactly ValueText's text, and a writer of UTF-8 copies the bytes
    // without decoding and encoding them again. False where the text has
    // to be made (numbers, dates, bytes, values read again whole, text the
    // decoder would change); ValueText gives it then. May raise the errors
    // of Value.
    bool ValueUtf8(QByteArrayView& bytes) const;

private:
    const detail::RowsetColumn& Column() const { return m_cursor->Columns()[m_index]; }

    detail::CursorPtr m_cursor;
    std::size_t m_index;
};

using FieldPtr = std::shared_ptr<Field>;

} // namespace ADODB
