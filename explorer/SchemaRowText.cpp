/*
 * Reads fields of a rowset's current row by column name, as a variant, as text or as a whole
 * number. RowText and RowInt build on RowValue, which looks the name up at each call, while
 * CRowField keeps the field it found. Only the lookup is guarded against _com_error.
 */
#include "explorer/SchemaRowText.h"

#include "common/ErrorText.h"

std::optional<_variant_t> RowValue(const ADODB::Recordset& rowset, const char* name)
{
    const ADODB::FieldsPtr fields = rowset.Fields();
    if (!fields)
        return std::nullopt;
    ADODB::FieldPtr field;
    try
    {
        field = fields->Item(QString::fromLatin1(name));
    }
    catch (const _com_error&)
    {
        return std::nullopt; // the provider's rowset has no such column
    }
    if (!field)
        return std::nullopt;
    // Kept outside the try block, so that a failed read reaches the caller instead of passing for
    // a missing column.
    return field->Value();
}

QString RowText(const ADODB::Recordset& rowset, const char* name)
{
    const std::optional<_variant_t> value = RowValue(rowset, name);
    return value ? VariantToText(*value) : QString();
}

CRowField::CRowField(const ADODB::Recordset& rowset, const char* name)
{
    if (const ADODB::FieldsPtr fields = rowset.Fields())
    {
        try
        {
            m_field = fields->Item(QString::fromLatin1(name));
        }
        catch (const _com_error&)
        {
            // The provider's rowset has no such column: it reads as empty.
        }
    }
}

QString CRowField::Text() const
{
    return m_field ? VariantToText(m_field->Value()) : QString();
}

// A string of digits gives nothing here, since the variant's type decides; RowInt parses such text
// itself.
std::optional<QString> IntegerText(const VARIANT& value)
{
    switch (value.vt)
    {
    case VT_I1:
        return QString::number(value.cVal);
    case VT_UI1:
        return QString::number(value.bVal);
    case VT_I2:
        return QString::number(value.iVal);
    case VT_UI2:
        return QString::number(value.uiVal);
    case VT_I4:
        return QString::number(value.lVal);
    case VT_UI4:
        return QString::number(value.ulVal);
    case VT_INT:
        return QString::number(value.intVal);
    case VT_UINT:
        return QString::number(value.uintVal);
    case VT_I8:
        return QString::number(value.llVal);
    case VT_UI8:
        return QString::number(value.ullVal);
    default:
        return std::nullopt;
    }
}

long long RowInt(const ADODB::Recordset& rowset, const char* name, long long fallback)
{
    const std::optional<_variant_t> value = RowValue(rowset, name);
    if (!value)
        return fallback;
    if (const std::optional<QString> text = IntegerText(*value))
        return text->toLongLong();
    // Reached by values of no integer type. The text "42" gives 42; "abc", or the empty text of
    // NULL, does not parse and gives the fallback.
    bool ok = false;
    const long long number = VariantToText(*value).toLongLong(&ok);
    return ok ? number : fallback;
}
