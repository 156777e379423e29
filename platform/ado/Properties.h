// ADO's Property object and Properties collection: the provider's dynamic
// properties of a connection, a recordset or a command, each with its name,
// DataTypeEnum type, VARIANT value and PropertyAttributesEnum bits.
//
// A property either holds a value or reads it live through its owner (the
// connection's "Current Catalog" asks the driver each time); a writable one
// passes a new value to its owner, which may raise the provider's error.
// Item raises _com_error adErrItemNotFound (3265) for a name or position
// that is not there, which is how callers detect a missing property.
// Properties and Property lock themselves, so a worker and the window
// thread may read the same collection.
#pragma once

#include "platform/ado/AdoEnums.h"
#include "platform/ado/Variant.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace ADODB
{

class Property
{
public:
    using Getter = std::function<_variant_t()>;
    // Applies a new value; raises _com_error to refuse it.
    using Setter = std::function<void(const _variant_t&)>;

    Property(QString name, DataTypeEnum type, _variant_t value, long attributes, Setter setter = {},
             Getter getter = {});

    QString Name() const { return m_name; }
    DataTypeEnum Type() const { return m_type; }
    long Attributes() const { return m_attributes; }
    _variant_t Value() const;
    // Raises adErrPropNotSettable-style errors (3001) for read-only ones.
    void PutValue(const _variant_t& value);

private:
    QString m_name;
    DataTypeEnum m_type;
    long m_attributes;
    Setter m_setter;
    Getter m_getter;
    mutable std::mutex m_lock; // guards m_value
    _variant_t m_value;
};

using PropertyPtr = std::shared_ptr<Property>;

class Properties
{
public:
    using Refresher = std::function<std::vector<PropertyPtr>()>;

    explicit Properties(std::vector<PropertyPtr> items = {}, Refresher refresher = {});

    LONG Count() const;
    // By zero-based position (a numeric VARIANT) or by name (a VT_BSTR,
    // compared ignoring case).
    PropertyPtr Item(const _variant_t& index) const;
    PropertyPtr Item(const QString& name) const;
    // Rebuilds the collection from the owner's current state.
    void Refresh();
    // Replaces the items; used by the owner when its state changes.
    void Reset(std::vector<PropertyPtr> items);

private:
    mutable std::mutex m_lock; // guards m_items
    std::vector<PropertyPtr> m_items;
    Refresher m_refresher;
};

using PropertiesPtr = std::shared_ptr<Properties>;

} // namespace ADODB
