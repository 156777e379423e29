/*
 * Holds at most one set of catalog rows, stored by Keep under the rowset number and arguments that
 * produced it. Take hands them over only when both match, and empties the slot either way. The
 * three methods work under one lock, so rows are given out at most once.
 */
#include "platform/ado/detail/SchemaCarryOver.h"

namespace ADODB::detail
{

namespace
{

bool SameArguments(const std::vector<CatalogArgument>& a, const std::vector<CatalogArgument>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        if (a[i].value != b[i].value || a[i].isPattern != b[i].isPattern)
            return false;
    }
    return true;
}

} // namespace

void SchemaCarryOver::Keep(int schema, std::vector<CatalogArgument> arguments,
                           std::vector<CatalogRow> rows)
{
    std::lock_guard lock(m_lock);
    m_held = true;
    m_schema = schema;
    m_arguments = std::move(arguments);
    m_rows = std::move(rows);
}

bool SchemaCarryOver::Take(int schema, const std::vector<CatalogArgument>& arguments,
                           std::vector<CatalogRow>& rows)
{
    std::lock_guard lock(m_lock);
    const bool match = m_held && m_schema == schema && SameArguments(m_arguments, arguments);
    if (match)
        rows = std::move(m_rows);
    // This also runs after a mismatch, and it resets the vector that the move above left
    // unspecified.
    m_held = false;
    m_arguments.clear();
    m_rows = {};
    return match;
}

void SchemaCarryOver::Clear()
{
    std::lock_guard lock(m_lock);
    m_held = false;
    m_arguments.clear();
    m_rows = {};
}

} // namespace ADODB::detail
