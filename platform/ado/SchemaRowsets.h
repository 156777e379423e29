// Schema rowsets as the OLE DB provider for ODBC drivers builds them: the
// driver's catalog functions (SQLTables, SQLColumns, SQLPrimaryKeys,
// SQLForeignKeys, SQLStatistics, SQLProcedures, SQLProcedureColumns,
// SQLGetTypeInfo, SQLTablePrivileges, SQLColumnPrivileges) and SQLGetInfo,
// read into an in-memory rowset with the OLE DB column names and types, in
// the OLE DB restriction order. TABLE_CONSTRAINTS and CHECK_CONSTRAINTS,
// which no catalog function gives, come from the DBMS's own description
// where it has one (PostgreSQL's and MariaDB's information_schema, SQLite's
// pragmas), read with the restrictions bound as parameters.
// Connection.OpenSchema opens a Recordset over the result.
//
// Restrictions are values: a name restricts to exactly that name (the
// driver's pattern characters '_' and '%' in it are escaped, and every row
// is compared with the restriction again, ignoring case as catalogs often
// do); TABLE_TYPE takes a comma list ("'TABLE','VIEW'"); numbers and
// booleans (PROCEDURE_TYPE, TYPE, DATA_TYPE, BEST_MATCH) compare by value.
// VT_EMPTY, VT_NULL and VT_ERROR (a missing argument) leave a position
// unrestricted; positions past the rowset's restriction count are ignored.
// No SQL text is ever built from their values.
//
// Where ODBC has less than OLE DB the provider's way is kept: PROCEDURE_TYPE
// is the ODBC type plus one, foreign-key rules read "CASCADE", "SET NULL",
// "SET DEFAULT" or "NO ACTION", an index is the primary key when it is the
// unique index over exactly the key's columns, the first provider type of
// each ADO type is its best match, and privilege rows that name no
// privilege are left out.
//
// Threads: BuildSchemaRowset uses the connection handle for the time of the
// call (it allocates its own statements); the caller keeps other threads off
// that connection meanwhile, except SQLCancel. Nothing here throws.
#pragma once

#include "platform/ado/Variant.h"
#include "platform/ado/detail/RowsetData.h"
#include "platform/com/ComTypes.h"

#include <QString>

#include <vector>

namespace ADODB
{

namespace detail
{
class SchemaCarryOver;
}

// The schema rowsets by ADO's numbers.
enum SchemaEnum : int
{
    adSchemaProviderSpecific = -1,
    adSchemaAsserts = 0,
    adSchemaCatalogs = 1,
    adSchemaCharacterSets = 2,
    adSchemaCollations = 3,
    adSchemaColumns = 4,
    adSchemaCheckConstraints = 5,
    adSchemaConstraintColumnUsage = 6,
    adSchemaConstraintTableUsage = 7,
    adSchemaKeyColumnUsage = 8,
    adSchemaReferentialConstraints = 9,
    adSchemaTableConstraints = 10,
    adSchemaColumnsDomainUsage = 11,
    adSchemaIndexes = 12,
    adSchemaColumnPrivileges = 13,
    adSchemaTablePrivileges = 14,
    adSchemaUsagePrivileges = 15,
    adSchemaProcedures = 16,
    adSchemaSchemata = 17,
    adSchemaSQLLanguages = 18,
    adSchemaStatistics = 19,
    adSchemaTables = 20,
    adSchemaTranslations = 21,
    adSchemaProviderTypes = 22,
    adSchemaViews = 23,
    adSchemaViewColumnUsage = 24,
    adSchemaViewTableUsage = 25,
    adSchemaProcedureParameters = 26,
    adSchemaForeignKeys = 27,
    adSchemaPrimaryKeys = 28,
    adSchemaProcedureColumns = 29,
    adSchemaDBInfoKeywords = 30,
    adSchemaDBInfoLiterals = 31,
    adSchemaCubes = 32,
    adSchemaDimensions = 33,
    adSchemaHierarchies = 34,
    adSchemaLevels = 35,
    adSchemaMeasures = 36,
    adSchemaProperties = 37,
    adSchemaMembers = 38,
    adSchemaTrustees = 39,
    adSchemaFunctions = 40,
    adSchemaActions = 41,
    adSchemaCommands = 42,
    adSchemaSets = 43
};

// The result of asking for a schema rowset the provider does not offer:
// ADO's "Object or provider is not capable of performing requested
// operation." (error 3251).
constexpr HRESULT SchemaNotSupportedHResult = MAKE_HRESULT(SEVERITY_ERROR, FACILITY_CONTROL, 3251);

// The OLE DB name of a schema rowset ("TABLES", "DBINFO_LITERALS", ...), or
// the number as text for one without a name.
QString SchemaRowsetName(SchemaEnum schema);

// True for the schema rowsets BuildSchemaRowset answers.
bool IsSchemaRowsetSupported(SchemaEnum schema);

// The names of a schema rowset's restriction columns, in order; empty for an
// unsupported schema.
std::vector<QString> SchemaRestrictionNames(SchemaEnum schema);

// Reads a schema rowset through an open connection (hdbc, an SQLHDBC) into
// out (replaced).
// S_OK when read; SchemaNotSupportedHResult for a schema the provider does
// not offer (ASSERTIONS, VIEWS, ...; the constraints rowsets on a DBMS that
// does not describe them) or whose catalog function the driver lacks, with
// a description naming the schema and SQLSTATE "HYC00"; E_INVALIDARG for a
// restriction value of a kind the position does not take; E_FAIL when the
// driver fails, with the driver's diagnostics (one line per record) as the
// description and the first record's SQLSTATE.
// With carryOver (the connection's), PROCEDURE_PARAMETERS and
// PROCEDURE_COLUMNS asked one after the other with the same restrictions
// share one SQLProcedureColumns call (SchemaCarryOver.h).
HRESULT BuildSchemaRowset(void* hdbc, SchemaEnum schema,
                          const std::vector<_variant_t>& restrictions, detail::RowsetData& out,
                          QString& errorDescription, QString& sqlState,
                          detail::SchemaCarryOver* carryOver = nullptr);

} // namespace ADODB
