/*
 * Keeps a list of named properties and finds them by position or name. A read goes to the
 * property's getter when it has one and otherwise to the stored value; a write is checked against
 * the attribute bits, offered to the setter, and stored only if the setter does not raise. The
 * collection hands out shared pointers, so a property a caller holds outlives a Refresh or Reset
 * that replaces the list. The locks cover stored state only; getters, setters and the refresher
 * run outside them.
 */
#include "platform/ado/Properties.h"

#include "platform/ado/detail/OdbcConnection.h"

#include <utility>

namespace ADODB
{
namespace
{

[[noreturn]] void RaiseNotFound()
{
    detail::RaiseAdoError(detail::kAdoErrItemNotFound,
                          QStringLiteral("Item cannot be found in the collection corresponding to "
                                         "the requested name or ordinal."),
                          QStringLiteral("ADODB.Properties"));
}

} // namespace

Property::Property(QString name, DataTypeEnum type, _variant_t value, long attributes,
                   Setter setter, Getter getter)
    : m_name(std::move(name)), m_type(type), m_attributes(attributes), m_setter(std::move(setter)),
      m_getter(std::move(getter)), m_value(std::move(value))
{
}

_variant_t Property::Value() const
{
    // Called without m_lock, so a slow getter does not hold up a writer of the stored value.
    if (m_getter)
        return m_getter();
    std::lock_guard lock(m_lock);
    return m_value;
}

void Property::PutValue(const _variant_t& value)
{
    if ((m_attributes & adPropWrite) == 0)
        detail::RaiseAdoError(detail::kAdoErrInvalidArgument,
                              QStringLiteral("Arguments are of the wrong type, are out of "
                                             "acceptable range, or are in conflict with one "
                                             "another."),
                              QStringLiteral("ADODB.Property"));
    // The setter goes first: if it raises, m_value keeps its old value.
    if (m_setter)
        m_setter(value);
    std::lock_guard lock(m_lock);
    m_value = value;
}

Properties::Properties(std::vector<PropertyPtr> items, Refresher refresher)
    : m_items(std::move(items)), m_refresher(std::move(refresher))
{
}

LONG Properties::Count() const
{
    std::lock_guard lock(m_lock);
    return static_cast<LONG>(m_items.size());
}

PropertyPtr Properties::Item(const _variant_t& index) const
{
    if (index.vt == VT_BSTR)
        return Item(index.bstrVal);
    long long position = -1;
    switch (index.vt)
    {
    case VT_I2:
        position = index.iVal;
        break;
    case VT_I4:
    case VT_INT:
        position = index.lVal;
        break;
    case VT_I8:
        position = index.llVal;
        break;
    case VT_UI1:
        position = index.bVal;
        break;
    case VT_UI2:
        position = index.uiVal;
        break;
    case VT_UI4:
    case VT_UINT:
        position = index.ulVal;
        break;
    case VT_R8:
        position = static_cast<long long>(index.dblVal);
        break;
    default:
        RaiseNotFound();
    }
    std::lock_guard lock(m_lock);
    // With 3 items, positions 0 to 2 pass, while -1 and 3 raise. The test and the read share one
    // lock, so a Refresh cannot shrink the list between them.
    if (position < 0 || position >= static_cast<long long>(m_items.size()))
        RaiseNotFound();
    return m_items[static_cast<std::size_t>(position)];
}

PropertyPtr Properties::Item(const QString& name) const
{
    std::lock_guard lock(m_lock);
    for (const PropertyPtr& item : m_items)
        if (item->Name().compare(name, Qt::CaseInsensitive) == 0)
            return item;
    RaiseNotFound();
}

void Properties::Refresh()
{
    if (!m_refresher)
        return;
    // Called before the lock is taken, so the refresher may itself use this collection, and one
    // that throws leaves the old items in place.
    std::vector<PropertyPtr> items = m_refresher();
    std::lock_guard lock(m_lock);
    m_items = std::move(items);
}

void Properties::Reset(std::vector<PropertyPtr> items)
{
    std::lock_guard lock(m_lock);
    m_items = std::move(items);
}

} // namespace ADODB
