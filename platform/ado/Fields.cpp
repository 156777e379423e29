/*
 * Builds one shared Field per cursor column up front, then finds them by position or name. A
 * variant index is reduced to one of those two lookups, and a miss raises the same error whichever
 * way it came.
 */
#include "platform/ado/Fields.h"

#include "platform/ado/detail/OdbcConnection.h"

namespace ADODB
{
namespace
{

[[noreturn]] void RaiseNotFound()
{
    detail::RaiseAdoError(detail::kAdoErrItemNotFound,
                          QStringLiteral("Item cannot be found in the collection corresponding to "
                                         "the requested name or ordinal."),
                          QStringLiteral("ADODB.Fields"));
}

} // namespace

Fields::Fields(const detail::CursorPtr& cursor)
{
    const std::size_t count = cursor->Columns().size();
    m_items.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        m_items.push_back(std::make_shared<Field>(cursor, i));
}

FieldPtr Fields::Item(long index) const
{
    // Positions start at zero: with 3 columns, 0 to 2 pass, while -1 and 3 raise.
    if (index < 0 || index >= Count())
        RaiseNotFound();
    return m_items[static_cast<std::size_t>(index)];
}

FieldPtr Fields::Item(const QString& name) const
{
    // Where columns share a name the first one wins; the later ones can be reached only by
    // position.
    for (const FieldPtr& field : m_items)
        if (field->Name().compare(name, Qt::CaseInsensitive) == 0)
            return field;
    RaiseNotFound();
}

FieldPtr Fields::Item(const _variant_t& index) const
{
    switch (index.vt)
    {
    case VT_BSTR:
        return Item(index.bstrVal);
    case VT_I2:
        return Item(static_cast<long>(index.iVal));
    case VT_I4:
    case VT_INT:
        return Item(static_cast<long>(index.lVal));
    case VT_I8:
        // Checked at full width before the cast. With 3 columns, 4 becomes -1 and raises, while 3
        // passes here and is refused by Item(long).
        return index.llVal < 0 || index.llVal > Count() ? Item(-1L)
                                                        : Item(static_cast<long>(index.llVal));
    case VT_UI1:
        return Item(static_cast<long>(index.bVal));
    case VT_UI2:
        return Item(static_cast<long>(index.uiVal));
    case VT_UI4:
    case VT_UINT:
        return index.ulVal > static_cast<ULONG>(Count()) ? Item(-1L)
                                                         : Item(static_cast<long>(index.ulVal));
    default:
        // No conversion is tried: an empty or floating-point variant counts as a missing item.
        RaiseNotFound();
    }
}

} // namespace ADODB
