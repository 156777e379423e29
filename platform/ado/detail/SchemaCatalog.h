// The ODBC side of the schema rowsets: runs one catalog function on a
// statement of its own and reads its whole result as text, and reads the
// driver facts the rowsets need from SQLGetInfo. Results are read by the
// cursor query results are read with (FetchStatement.h): bound columns in
// row arrays where the driver allows, SQLGetData for values longer than
// their buffers, text decoded so names keep every character.
//
// A CatalogReader uses its connection handle only during its calls; one
// thread at a time. Nothing here throws.
#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace ADODB::detail
{

struct DriverFetchTraits;

// One cell of a catalog result: the text, or nothing for SQL NULL.
using CatalogCell = std::optional<QString>;
using CatalogRow = std::vector<CatalogCell>;

// A name argument of a catalog function: absent (a null pointer: no
// restriction) or a value. A pattern argument has its '_' and '%' escaped
// with the driver's escape so it matches only itself.
struct CatalogArgument
{
    std::optional<QString> value;
    bool isPattern = false;
};

enum class CatalogFunction
{
    Tables,           // catalog, schema, table, table types
    Columns,          // catalog, schema, table, column
    PrimaryKeys,      // catalog, schema, table
    ForeignKeys,      // pk catalog, pk schema, pk table, fk catalog, fk schema, fk table
    Statistics,       // catalog, schema, table
    Procedures,       // catalog, schema, procedure
    ProcedureColumns, // catalog, schema, procedure, column
    TypeInfo,         // none
    TablePrivileges,  // catalog, schema, table
    ColumnPrivileges  // catalog, schema, table, column
};

// One catalog (database) of the data source.
struct CatalogEntry
{
    QString name;
    CatalogCell description;
};

struct CatalogFailure
{
    QString description; // the diagnostic records, one line each
    QString sqlState;    // the first record's
};

class CatalogReader
{
public:
    explicit CatalogReader(void* hdbc);

    // Runs the function with its arguments (in the order listed above) and
    // appends every row of its result to rows, one cell per result column.
    bool Read(CatalogFunction function, const std::vector<CatalogArgument>& arguments,
              std::vector<CatalogRow>& rows, CatalogFailure& failure);

    // SQLGetInfo of a text item; empty when the driver does not answer.
    QString InfoText(unsigned short infoType);
    // SQLGetInfo of a 16-bit number; nothing when the driver does not answer.
    std::optional<unsigned short> InfoSmallInt(unsigned short infoType);
    // The connection's current catalog (SQL_ATTR_CURRENT_CATALOG), or empty.
    QString CurrentCatalog();
    // Every catalog the data source has, each once, in the driver's order:
    // SQLTables with SQL_ALL_CATALOGS, except on PostgreSQL, whose driver
    // lists there only the database it is connected to; the server's own
    // list of databases that accept connections is read instead.
    bool ReadCatalogs(std::vector<CatalogEntry>& catalogs, CatalogFailure& failure);
    // Runs a fixed query whose '?' markers take the given texts, bound as
    // parameters (never spliced into the text), and appends every row of
    // its result to rows. For the rowsets no catalog function gives, read
    // from the DBMS's own description of itself.
    bool Query(const QString& sql, const std::vector<QString>& parameters,
               std::vector<CatalogRow>& rows, CatalogFailure& failure);

private:
    QString SearchEscape();
    // How the driver lets its results be fetched, asked once.
    const DriverFetchTraits& Traits();

    void* m_hdbc;
    std::optional<QString> m_escape;
    std::shared_ptr<const DriverFetchTraits> m_traits;
};

} // namespace ADODB::detail
