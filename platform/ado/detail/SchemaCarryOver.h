// What one schema rowset's catalog call answered beyond the rowset itself,
// kept for its sibling: SQLProcedureColumns answers the parameters and the
// result columns of procedures together, which are two rowsets
// (PROCEDURE_PARAMETERS, PROCEDURE_COLUMNS) that callers ask for one after
// the other with the same restrictions. The second takes the first one's
// rows of its kind instead of calling the driver again over the same
// procedures.
//
// Kept for the very next schema rowset of its connection only: any other
// rowset, any statement run on the connection, a transaction's begin or
// end and closing the connection drop it, so what the sibling shows is what
// the driver answered for both at once and nothing done on the connection
// since. Guarded by its own lock; any thread. Nothing here throws.
#pragma once

#include "platform/ado/detail/SchemaCatalog.h"

#include <mutex>
#include <vector>

namespace ADODB::detail
{

class SchemaCarryOver
{
public:
    // Keeps rows for the rowset numbered schema, asked with these catalog
    // function arguments; replaces what was kept.
    void Keep(int schema, std::vector<CatalogArgument> arguments, std::vector<CatalogRow> rows);
    // The rows kept for schema and these arguments, given up; nothing (and
    // what was kept dropped) for any other request.
    bool Take(int schema, const std::vector<CatalogArgument>& arguments,
              std::vector<CatalogRow>& rows);
    void Clear();

private:
    std::mutex m_lock; // guards the members below
    bool m_held = false;
    int m_schema = 0;
    std::vector<CatalogArgument> m_arguments;
    std::vector<CatalogRow> m_rows;
};

} // namespace ADODB::detail
