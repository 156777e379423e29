// ADO's Fields collection of a Recordset: the columns of the current result,
// by position or by name (compared ignoring case). Item raises _com_error
// adErrItemNotFound (3265) for a missing name or position, which is how
// callers test for a column. Fixed for the life of one result; read by the
// thread that moves the recordset.
#pragma once

#include "platform/ado/Field.h"

#include <QString>

#include <vector>

namespace ADODB
{

class Fields
{
public:
    Fields() = default;
    explicit Fields(const detail::CursorPtr& cursor);

    LONG Count() const { return static_cast<LONG>(m_items.size()); }
    FieldPtr Item(const _variant_t& index) const;
    FieldPtr Item(const QString& name) const;
    FieldPtr Item(long index) const;

private:
    std::vector<FieldPtr> m_items;
};

using FieldsPtr = std::shared_ptr<Fields>;

} // namespace ADODB
