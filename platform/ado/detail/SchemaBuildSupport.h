// The pieces the schema rowsets are built from: a rowset under construction
// with OLE DB column kinds, the conversions of catalog cells into typed
// values, the context of one rowset request with the reads of catalog
// functions per table, and the builders of each rowset. Private to the
// schema rowsets.
//
// One thread at a time per context; nothing here throws.
#pragma once

#include "platform/ado/SchemaRowsets.h"
#include "platform/ado/detail/RowsetData.h"
#include "platform/ado/detail/SchemaCatalog.h"

#include <QString>

#include <initializer_list>
#include <optional>
#include <vector>

namespace ADODB::detail
{
class SchemaCarryOver;
}

namespace ADODB::detail::schema
{

// The kinds of values in the schema rowsets' columns, as OLE DB types them.
enum class Kind
{
    Text, // DBTYPE_WSTR
    Bool, // DBTYPE_BOOL
    I2,   // DBTYPE_I2
    UI2,  // DBTYPE_UI2
    I4,   // DBTYPE_I4
    UI4,  // DBTYPE_UI4
    UI8,  // DBTYPE_UI8
    Guid, // DBTYPE_GUID
    Date  // DBTYPE_DATE
};

struct ColumnSpec
{
    const char* name;
    Kind kind;
};

// A rowset under construction: rows start all NULL and are filled by name.
class RowsetBuilder
{
public:
    // Replaces out's columns and rows.
    RowsetBuilder(RowsetData& out, std::initializer_list<ColumnSpec> specs);

    void NewRow() { m_out.rows.emplace_back(m_out.columns.size(), _variant_t::Null()); }

    void Set(const char* name, const _variant_t& value) { m_out.rows.back()[Index(name)] = value; }

    // Sets a text column, NULL staying NULL.
    void SetText(const char* name, const CatalogCell& cell)
    {
        if (cell)
            Set(name, _variant_t(*cell));
    }

private:
    // The column of a name given as the same literal as the column list's (most
    // often the very same characters in memory), else as equal text.
    std::size_t Index(const char* name) const;

    RowsetData& m_out;
    std::vector<const char*> m_names;
};

// A catalog cell as a number; nothing for NULL or text that is no number.
std::optional<long long> Number(const CatalogCell& cell);
// The cell of a one-based result column, NULL past the row's end.
const CatalogCell& Cell(const CatalogRow& row, std::size_t oneBasedColumn);

// Typed values of numbers, NULL when there is none.
_variant_t UI4(std::optional<long long> value);
_variant_t UI2(std::optional<long long> value);
_variant_t I2(std::optional<long long> value);
_variant_t I4(std::optional<long long> value);
_variant_t UI8(std::optional<long long> value);
_variant_t Bool(std::optional<long long> value);

// What a driver column's type reads as, with its ADO sizes.
struct DescribedType
{
    DataTypeEnum type = adEmpty;
    long definedSize = 0;
    unsigned char precision = 255;
    signed char scale = -1;
};

DescribedType DescribeType(const CatalogCell& sqlType, const CatalogCell& columnSize,
                           const CatalogCell& decimalDigits, const CatalogCell& typeName);

// Sets DATA_TYPE, IS_NULLABLE, CHARACTER_MAXIMUM_LENGTH,
// CHARACTER_OCTET_LENGTH, NUMERIC_PRECISION and NUMERIC_SCALE from a row laid
// out as SQLColumns and SQLProcedureColumns lay it out from the data type on
// (column dataType: DATA_TYPE, then TYPE_NAME, COLUMN_SIZE, BUFFER_LENGTH,
// DECIMAL_DIGITS, NUM_PREC_RADIX, NULLABLE; CHAR_OCTET_LENGTH at
// octetColumn).
void SetTypeColumns(RowsetBuilder& b, const CatalogRow& row, std::size_t dataType,
                    std::size_t octetColumn);

// One rowset request: the driver, the catalog function's arguments from the
// restrictions, the failure of the last read, and the connection's rows kept
// between sibling rowsets (none without a connection).
struct Context
{
    CatalogReader& reader;
    std::vector<CatalogArgument> arguments;
    CatalogFailure failure;
    SchemaCarryOver* carryOver = nullptr;
};

bool ReadCatalog(Context& context, CatalogFunction function,
                 const std::vector<CatalogArgument>& arguments, std::vector<CatalogRow>& rows);

// ODBC table-type value lists.
inline const QString kTables = QStringLiteral("'TABLE'");
inline const QString kTablesAndViews = QStringLiteral("'TABLE','VIEW'");

// Runs a per-table catalog function for the named table, or for every
// table of the catalog and schema when none is named (of the given table
// types). Without qualify the catalog and schema are left to the row filter
// instead of the driver, for drivers that fail on them.
bool ReadPerTable(Context& context, CatalogFunction function, std::size_t catalogIndex,
                  std::vector<CatalogArgument> arguments, const QString& types, bool qualify,
                  std::vector<CatalogRow>& rows);

// The builders: each fills out from the driver, or answers false with the
// failure in the context.
using Builder = bool (*)(Context&, RowsetData&);

bool BuildCatalogs(Context& context, RowsetData& out);
bool BuildTables(Context& context, RowsetData& out);
bool BuildColumns(Context& context, RowsetData& out);
bool BuildPrimaryKeys(Context& context, RowsetData& out);
bool BuildForeignKeys(Context& context, RowsetData& out);
bool BuildIndexes(Context& context, RowsetData& out);
bool BuildProcedures(Context& context, RowsetData& out);
bool BuildProcedureParameters(Context& context, RowsetData& out);
bool BuildProcedureColumns(Context& context, RowsetData& out);
bool BuildProviderTypes(Context& context, RowsetData& out);
bool BuildTablePrivileges(Context& context, RowsetData& out);
bool BuildColumnPrivileges(Context& context, RowsetData& out);
bool BuildTableConstraints(Context& context, RowsetData& out);
bool BuildCheckConstraints(Context& context, RowsetData& out);
bool BuildKeywords(Context& context, RowsetData& out);
bool BuildLiterals(Context& context, RowsetData& out);

} // namespace ADODB::detail::schema
