/*
 * Builds the rowsets that describe procedures, their parameters and result columns, data types,
 * privileges, keywords and literals. A builder declares its columns through a RowsetBuilder, reads
 * the driver's catalog rows or info values, and copies them over; catalog cells go by ODBC's
 * column numbers, which start at 1. Codes that ODBC and OLE DB number differently are converted on
 * the way. Parameters and result columns come from the same catalog function, so the read for one
 * can leave the other's rows in context.carryOver. A failed catalog read makes the builder return
 * false.
 */
#include "platform/ado/detail/SchemaBuildSupport.h"
#include "platform/ado/detail/SchemaCarryOver.h"

#include "platform/ado/TypeMapping.h"

// unixODBC declares ULONG as unsigned long, the COM types as a 32-bit
// integer; the ODBC headers use the name nowhere else, so theirs is renamed.
#define ULONG OdbcHeaderULong
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>
#undef ULONG

#include <QStringList>

#include <set>

namespace ADODB::detail::schema
{

namespace
{

// Cell 5 of SQLProcedureColumns is the column type. A row whose type is null compares unequal and
// so goes with the parameters.
bool IsResultColumn(const CatalogRow& row)
{
    return Number(Cell(row, 5)) == SQL_RESULT_COL;
}

// The SQLProcedureColumns rows of one of the two rowsets made of them
// (result columns or not), read from the driver or taken from what the
// other rowset's read kept for this one with the same arguments. A read
// keeps the other rowset's rows for it.
bool ReadProcedureColumns(Context& context, int schema, int sibling, bool resultColumns,
                          std::vector<CatalogRow>& rows)
{
    // Rows kept by the sibling's read answer without a call to the driver. carryOver may be null,
    // and then each rowset reads for itself.
    if (context.carryOver && context.carryOver->Take(schema, context.arguments, rows))
        return true;
    std::vector<CatalogRow> all;
    if (!ReadCatalog(context, CatalogFunction::ProcedureColumns, context.arguments, all))
        return false;
    std::vector<CatalogRow> others;
    // Each row is moved into exactly one list. When parameters are asked for (resultColumns
    // false), an input parameter gives false == false and goes to rows, while a result column
    // gives true == false and goes to others.
    for (CatalogRow& row : all)
        (IsResultColumn(row) == resultColumns ? rows : others).push_back(std::move(row));
    // Kept under the sibling's number with these arguments, the pair the sibling passes to Take. A
    // failed read has returned before this, so it is not mistaken for a procedure without such
    // rows.
    if (context.carryOver)
        context.carryOver->Keep(sibling, context.arguments, std::move(others));
    return true;
}

} // namespace

// Makes one row of each SQLProcedures row. That function reports neither a definition nor dates,
// so those three columns are declared but not set. A null type is taken as SQL_PT_UNKNOWN and
// becomes 0 + 1 = 1; a function, 2 in ODBC, becomes 3.
bool BuildProcedures(Context& context, RowsetData& out)
{
    RowsetBuilder b(out, {{"PROCEDURE_CATALOG", Kind::Text},
                          {"PROCEDURE_SCHEMA", Kind::Text},
                          {"PROCEDURE_NAME", Kind::Text},
                          {"PROCEDURE_TYPE", Kind::I2},
                          {"PROCEDURE_DEFINITION", Kind::Text},
                          {"DESCRIPTION", Kind::Text},
                          {"DATE_CREATED", Kind::Date},
                          {"DATE_MODIFIED", Kind::Date}});
    std::vector<CatalogRow> rows;
    if (!ReadCatalog(context, CatalogFunction::Procedures, context.arguments, rows))
        return false;
    for (const CatalogRow& row : rows)
    {
        b.NewRow();
        b.SetText("PROCEDURE_CATALOG", Cell(row, 1));
        b.SetText("PROCEDURE_SCHEMA", Cell(row, 2));
        b.SetText("PROCEDURE_NAME", Cell(row, 3));
        // ODBC counts from SQL_PT_UNKNOWN 0, OLE DB from DB_PT_UNKNOWN 1.
        b.Set("PROCEDURE_TYPE",
              _variant_t(static_cast<SHORT>(Number(Cell(row, 8)).value_or(SQL_PT_UNKNOWN) + 1)));
        b.SetText("DESCRIPTION", Cell(row, 7));
    }
    return true;
}

// Covers every SQLProcedureColumns row that is not a result column, so a function's return value
// is listed among the parameters.
bool BuildProcedureParameters(Context& context, RowsetData& out)
{
    RowsetBuilder b(out, {{"PROCEDURE_CATALOG", Kind::Text},
                          {"PROCEDURE_SCHEMA", Kind::Text},
                          {"PROCEDURE_NAME", Kind::Text},
                          {"PARAMETER_NAME", Kind::Text},
                          {"ORDINAL_POSITION", Kind::UI2},
                          {"PARAMETER_TYPE", Kind::UI2},
                          {"PARAMETER_HASDEFAULT", Kind::Bool},
                          {"PARAMETER_DEFAULT", Kind::Text},
                          {"IS_NULLABLE", Kind::Bool},
                          {"DATA_TYPE", Kind::UI2},
                          {"CHARACTER_MAXIMUM_LENGTH", Kind::UI4},
                          {"CHARACTER_OCTET_LENGTH", Kind::UI4},
                          {"NUMERIC_PRECISION", Kind::UI2},
                          {"NUMERIC_SCALE", Kind::I2},
                          {"DESCRIPTION", Kind::Text},
                          {"TYPE_NAME", Kind::Text},
                          {"LOCAL_TYPE_NAME", Kind::Text}});
    std::vector<CatalogRow> rows;
    // The first number is this rowset's own, the second its sibling's. BuildProcedureColumns
    // passes them the other way round, and the sharing works only while the two calls mirror each
    // other.
    if (!ReadProcedureColumns(context, adSchemaProcedureParameters, adSchemaProcedureColumns, false,
                              rows))
        return false;
    for (const CatalogRow& row : rows)
    {
        const auto columnType = Number(Cell(row, 5));
        b.NewRow();
        b.SetText("PROCEDURE_CATALOG", Cell(row, 1));
        b.SetText("PROCEDURE_SCHEMA", Cell(row, 2));
        b.SetText("PROCEDURE_NAME", Cell(row, 3));
        b.SetText("PARAMETER_NAME", Cell(row, 4));
        // ODBC numbers parameters from 1 and gives the return value 0.
        b.Set("ORDINAL_POSITION", UI2(Number(Cell(row, 18))));
        // DBPARAMTYPE_INPUT 1, _INPUTOUTPUT 2, _OUTPUT 3, _RETURNVALUE 4.
        switch (columnType.value_or(SQL_PARAM_TYPE_UNKNOWN))
        {
        case SQL_PARAM_INPUT:
            b.Set("PARAMETER_TYPE", _variant_t(USHORT{1}));
            break;
        case SQL_PARAM_INPUT_OUTPUT:
            b.Set("PARAMETER_TYPE", _variant_t(USHORT{2}));
            break;
        // From here on the two numberings part: ODBC gives 3 to result columns, so output is 4
        // there and 3 in OLE DB, and a return value is 5 there and 4 in OLE DB. A plain cast would
        // be wrong for both.
        case SQL_PARAM_OUTPUT:
            b.Set("PARAMETER_TYPE", _variant_t(USHORT{3}));
            break;
        case SQL_RETURN_VALUE:
            b.Set("PARAMETER_TYPE", _variant_t(USHORT{4}));
            break;
        // An unknown or null type leaves PARAMETER_TYPE unset instead of guessing a direction.
        default:
            break;
        }
        // ODBC returns a null cell where no default is declared, and the word NULL as text where
        // the default is NULL. So the presence of the cell, not its content, tells whether there
        // is a default.
        const CatalogCell defaultValue = Cell(row, 14);
        b.Set("PARAMETER_HASDEFAULT", _variant_t(defaultValue.has_value()));
        b.SetText("PARAMETER_DEFAULT", defaultValue);
        // The numbers are the places of the SQL data type and of the length in bytes in a
        // SQLProcedureColumns row. The rowset's type, size and precision columns are not set
        // anywhere else in this loop.
        SetTypeColumns(b, row, 6, 17);
        b.SetText("DESCRIPTION", Cell(row, 13));
        b.SetText("TYPE_NAME", Cell(row, 7));
        // The catalog row holds a single type name, so both columns get it.
        b.SetText("LOCAL_TYPE_NAME", Cell(row, 7));
    }
    return true;
}

// The counterpart of BuildProcedureParameters: it takes the rows that one leaves out. COLUMN_GUID,
// COLUMN_PROPID and TYPE_GUID are declared for the rowset's shape and not set here.
bool BuildProcedureColumns(Context& context, RowsetData& out)
{
    RowsetBuilder b(out, {{"PROCEDURE_CATALOG", Kind::Text},
                          {"PROCEDURE_SCHEMA", Kind::Text},
                          {"PROCEDURE_NAME", Kind::Text},
                          {"COLUMN_NAME", Kind::Text},
                          {"COLUMN_GUID", Kind::Guid},
                          {"COLUMN_PROPID", Kind::UI4},
                          {"ROWSET_NUMBER", Kind::UI4},
                          {"ORDINAL_POSITION", Kind::UI4},
                          {"IS_NULLABLE", Kind::Bool},
                          {"DATA_TYPE", Kind::UI2},
                          {"TYPE_GUID", Kind::Guid},
                          {"CHARACTER_MAXIMUM_LENGTH", Kind::UI4},
                          {"CHARACTER_OCTET_LENGTH", Kind::UI4},
                          {"NUMERIC_PRECISION", Kind::UI2},
                          {"NUMERIC_SCALE", Kind::I2},
                          {"DESCRIPTION", Kind::Text}});
    std::vector<CatalogRow> rows;
    if (!ReadProcedureColumns(context, adSchemaProcedureColumns, adSchemaProcedureParameters, true,
                              rows))
        return false;
    for (const CatalogRow& row : rows)
    {
        b.NewRow();
        b.SetText("PROCEDURE_CATALOG", Cell(row, 1));
        b.SetText("PROCEDURE_SCHEMA", Cell(row, 2));
        b.SetText("PROCEDURE_NAME", Cell(row, 3));
        b.SetText("COLUMN_NAME", Cell(row, 4));
        // SQLProcedureColumns does not say which result set a column belongs to, so all are given
        // as of the first.
        b.Set("ROWSET_NUMBER", _variant_t(ULONG{1}));
        b.Set("ORDINAL_POSITION", UI4(Number(Cell(row, 18))));
        SetTypeColumns(b, row, 6, 17);
        b.SetText("DESCRIPTION", Cell(row, 13));
    }
    return true;
}

// Makes one row of each type SQLGetTypeInfo lists. The read passes no arguments, so restrictions
// in context.arguments do not narrow it. Each type is also mapped to its ADO type, which decides
// DATA_TYPE, IS_LONG, BEST_MATCH and IS_FIXEDLENGTH.
bool BuildProviderTypes(Context& context, RowsetData& out)
{
    RowsetBuilder b(out, {{"TYPE_NAME", Kind::Text},        {"DATA_TYPE", Kind::UI2},
                          {"COLUMN_SIZE", Kind::UI4},       {"LITERAL_PREFIX", Kind::Text},
                          {"LITERAL_SUFFIX", Kind::Text},   {"CREATE_PARAMS", Kind::Text},
                          {"IS_NULLABLE", Kind::Bool},      {"CASE_SENSITIVE", Kind::Bool},
                          {"SEARCHABLE", Kind::UI4},        {"UNSIGNED_ATTRIBUTE", Kind::Bool},
                          {"FIXED_PREC_SCALE", Kind::Bool}, {"AUTO_UNIQUE_VALUE", Kind::Bool},
                          {"LOCAL_TYPE_NAME", Kind::Text},  {"MINIMUM_SCALE", Kind::I2},
                          {"MAXIMUM_SCALE", Kind::I2},      {"GUID", Kind::Guid},
                          {"TYPELIB", Kind::Text},          {"VERSION", Kind::Text},
                          {"IS_LONG", Kind::Bool},          {"BEST_MATCH", Kind::Bool},
                          {"IS_FIXEDLENGTH", Kind::Bool}});
    std::vector<CatalogRow> rows;
    if (!ReadCatalog(context, CatalogFunction::TypeInfo, {}, rows))
        return false;
    // The driver lists the closest type for each SQL type first; the first
    // type of each ADO type is its best match.
    std::set<int> matched;
    // The rows must be walked in the driver's order, because BEST_MATCH depends on which type
    // comes first.
    for (const CatalogRow& row : rows)
    {
        OdbcColumnType t;
        t.sqlType = static_cast<short>(Number(Cell(row, 2)).value_or(0));
        // Clamped before the cast: a negative size, -1 say, would become an enormous unsigned one.
        // A null size counts as 0.
        t.columnSize =
            static_cast<unsigned long long>(std::max(0LL, Number(Cell(row, 3)).value_or(0)));
        // ODBC leaves this cell null for types without a sign; for the mapping they count as not
        // unsigned.
        t.isUnsigned = Number(Cell(row, 10)).value_or(0) != 0;
        long definedSize = 0;
        unsigned char precision = 0;
        signed char scale = 0;
        // The mapping also writes a size, a precision and a scale for the column described. They
        // are required arguments, but only the type is used here.
        const DataTypeEnum type = AdoTypeFromOdbc(t, definedSize, precision, scale);

        b.NewRow();
        b.SetText("TYPE_NAME", Cell(row, 1));
        b.Set("DATA_TYPE", _variant_t(static_cast<USHORT>(type)));
        b.Set("COLUMN_SIZE", UI4(Number(Cell(row, 3))));
        b.SetText("LITERAL_PREFIX", Cell(row, 4));
        b.SetText("LITERAL_SUFFIX", Cell(row, 5));
        b.SetText("CREATE_PARAMS", Cell(row, 6));
        // ODBC has three answers: no, yes and unknown. Unknown and null both leave IS_NULLABLE
        // unset, as a Bool column could only claim one of the other two.
        const auto nullable = Number(Cell(row, 7));
        if (nullable && *nullable != SQL_NULLABLE_UNKNOWN)
            b.Set("IS_NULLABLE", _variant_t(*nullable == SQL_NULLABLE));
        b.Set("CASE_SENSITIVE", Bool(Number(Cell(row, 8))));
        // ODBC counts from SQL_PRED_NONE 0, OLE DB from DB_UNSEARCHABLE 1.
        const auto searchable = Number(Cell(row, 9));
        // SQL_SEARCHABLE, 3, becomes DB_SEARCHABLE, 4. A null cell is passed on as null, because
        // there is no number to shift.
        b.Set("SEARCHABLE", searchable ? UI4(*searchable + 1) : _variant_t::Null());
        b.Set("UNSIGNED_ATTRIBUTE", Bool(Number(Cell(row, 10))));
        b.Set("FIXED_PREC_SCALE", Bool(Number(Cell(row, 11))));
        b.Set("AUTO_UNIQUE_VALUE", Bool(Number(Cell(row, 12))));
        b.SetText("LOCAL_TYPE_NAME", Cell(row, 13));
        b.Set("MINIMUM_SCALE", I2(Number(Cell(row, 14))));
        b.Set("MAXIMUM_SCALE", I2(Number(Cell(row, 15))));
        b.Set("IS_LONG", _variant_t(IsLongAdoType(type)));
        // insert reports true only the first time a value is added. If two of the driver's types
        // map to the same ADO type, the earlier row gets true and the later one false.
        b.Set("BEST_MATCH", _variant_t(matched.insert(type).second));
        b.Set("IS_FIXEDLENGTH", _variant_t(IsFixedLengthAdoType(type)));
    }
    return true;
}

// Makes one row of each privilege SQLTablePrivileges reports, except rows whose privilege is null
// or empty.
bool BuildTablePrivileges(Context& context, RowsetData& out)
{
    RowsetBuilder b(out, {{"GRANTOR", Kind::Text},
                          {"GRANTEE", Kind::Text},
                          {"TABLE_CATALOG", Kind::Text},
                          {"TABLE_SCHEMA", Kind::Text},
                          {"TABLE_NAME", Kind::Text},
                          {"PRIVILEGE_TYPE", Kind::Text},
                          {"IS_GRANTABLE", Kind::Bool}});
    std::vector<CatalogArgument> arguments = context.arguments;
    // SQLTablePrivileges takes a catalog, a schema and a table, in that order. The copy is cut to
    // these three, or filled up with empty arguments when fewer came, and context.arguments itself
    // stays whole.
    arguments.resize(3);
    std::vector<CatalogRow> rows;
    if (!ReadCatalog(context, CatalogFunction::TablePrivileges, arguments, rows))
        return false;
    for (const CatalogRow& row : rows)
    {
        // Tested before NewRow, so a skipped row leaves nothing half filled in the rowset.
        if (Cell(row, 6).value_or(QString()).isEmpty())
            continue; // a row that grants nothing
        b.NewRow();
        b.SetText("TABLE_CATALOG", Cell(row, 1));
        b.SetText("TABLE_SCHEMA", Cell(row, 2));
        b.SetText("TABLE_NAME", Cell(row, 3));
        b.SetText("GRANTOR", Cell(row, 4));
        b.SetText("GRANTEE", Cell(row, 5));
        b.SetText("PRIVILEGE_TYPE", Cell(row, 6));
        const CatalogCell grantable = Cell(row, 7);
        // A null cell means the driver does not know, and the column stays unset; any text other
        // than YES gives false.
        if (grantable)
            b.Set("IS_GRANTABLE",
                  _variant_t(grantable->compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0));
    }
    return true;
}

// Like BuildTablePrivileges, but for columns, and with the catalog filled in where the driver
// gives none. COLUMN_GUID and COLUMN_PROPID are not set.
bool BuildColumnPrivileges(Context& context, RowsetData& out)
{
    RowsetBuilder b(out, {{"GRANTOR", Kind::Text},
                          {"GRANTEE", Kind::Text},
                          {"TABLE_CATALOG", Kind::Text},
                          {"TABLE_SCHEMA", Kind::Text},
                          {"TABLE_NAME", Kind::Text},
                          {"COLUMN_NAME", Kind::Text},
                          {"COLUMN_GUID", Kind::Guid},
                          {"COLUMN_PROPID", Kind::UI4},
                          {"PRIVILEGE_TYPE", Kind::Text},
                          {"IS_GRANTABLE", Kind::Bool}});
    std::vector<CatalogArgument> arguments = context.arguments;
    // SQLColumnPrivileges takes a column name as its fourth argument. ODBC requires its table
    // argument to name a table, so the read goes through ReadPerTable and not straight to
    // ReadCatalog.
    arguments.resize(4);
    std::vector<CatalogRow> rows;
    // PostgreSQL's driver fails the query whenever a schema is given.
    if (!ReadPerTable(context, CatalogFunction::ColumnPrivileges, 0, arguments, kTablesAndViews,
                      false, rows))
        return false;
    // PostgreSQL's driver names no catalog here (an empty one), though its
    // tables and table privileges name the database: its rows are of the
    // database the connection is in, so a catalog restriction keeps them.
    std::optional<QString> current;
    for (const CatalogRow& row : rows)
    {
        if (Cell(row, 7).value_or(QString()).isEmpty())
            continue; // a row that grants nothing
        b.NewRow();
        CatalogCell catalog = Cell(row, 1);
        // A null catalog and an empty one are treated alike; a catalog the driver does name is
        // kept as it is.
        if (catalog.value_or(QString()).isEmpty())
        {
            // Asked only once a row needs it, and at most once per build: an empty answer also
            // sets the optional, so it is not asked again.
            if (!current)
                current = context.reader.CurrentCatalog();
            // With no current catalog known either, the row keeps the cell the driver gave.
            if (!current->isEmpty())
                catalog = current;
        }
        b.SetText("TABLE_CATALOG", catalog);
        b.SetText("TABLE_SCHEMA", Cell(row, 2));
        b.SetText("TABLE_NAME", Cell(row, 3));
        // The column name takes place 4 here, so the grantor and the cells after it stand one
        // place later than in BuildTablePrivileges.
        b.SetText("COLUMN_NAME", Cell(row, 4));
        b.SetText("GRANTOR", Cell(row, 5));
        b.SetText("GRANTEE", Cell(row, 6));
        b.SetText("PRIVILEGE_TYPE", Cell(row, 7));
        const CatalogCell grantable = Cell(row, 8);
        if (grantable)
            b.Set("IS_GRANTABLE",
                  _variant_t(grantable->compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0));
    }
    return true;
}

// Makes one row of each word in the driver's comma-separated list. ODBC defines that list as the
// data source's own keywords, without those ODBC itself reserves, so it is not a full list of
// reserved words.
bool BuildKeywords(Context& context, RowsetData& out)
{
    RowsetBuilder b(out, {{"Keyword", Kind::Text}});
    for (const QString& keyword :
         context.reader.InfoText(SQL_KEYWORDS).split(QLatin1Char(','), Qt::SkipEmptyParts))
    {
        const QString trimmed = keyword.trimmed();
        // SkipEmptyParts drops only parts of no length. In "ILIKE, ,VACUUM" the middle part is a
        // blank, passes the split and is dropped here, which leaves two rows.
        if (trimmed.isEmpty())
            continue;
        b.NewRow();
        b.Set("Keyword", _variant_t(trimmed));
    }
    return true;
}

// Tells how names and literals are written for this driver. A literal the driver does not have
// gets no row, so every row present says IsSupported true. InvalidChars and InvalidStartingChars
// are not set.
bool BuildLiterals(Context& context, RowsetData& out)
{
    RowsetBuilder b(out, {{"LiteralName", Kind::Text},
                          {"LiteralValue", Kind::Text},
                          {"InvalidChars", Kind::Text},
                          {"IsSupported", Kind::Bool},
                          {"Literal", Kind::I4},
                          {"InvalidStartingChars", Kind::Text},
                          {"Maxlen", Kind::I4}});
    CatalogReader& reader = context.reader;
    // Adds one literal under its DBLITERAL number. Callers give either its text or its greatest
    // length, and what is missing stays unset.
    const auto add = [&b](const char* name, LONG literal, const std::optional<QString>& value,
                          std::optional<unsigned short> maxLength)
    {
        b.NewRow();
        b.Set("LiteralName", _variant_t(QString::fromLatin1(name)));
        if (value)
            b.Set("LiteralValue", _variant_t(*value));
        b.Set("IsSupported", _variant_t(true));
        b.Set("Literal", _variant_t(literal));
        // ODBC reports 0 when there is no limit or the limit is not known. Passing it on would
        // claim that names may have no characters.
        if (maxLength && *maxLength != 0)
            b.Set("Maxlen", _variant_t(static_cast<LONG>(*maxLength)));
    };
    // Names of objects, with the longest the driver allows (DBLITERAL_...).
    add("CATALOG_NAME", 2, std::nullopt, reader.InfoSmallInt(SQL_MAX_CATALOG_NAME_LEN));
    const QString catalogSeparator = reader.InfoText(SQL_CATALOG_NAME_SEPARATOR);
    // An empty separator means the driver has no catalogs in names, so there is nothing to write
    // between the parts.
    if (!catalogSeparator.isEmpty())
        add("CATALOG_SEPARATOR", 3, catalogSeparator, std::nullopt);
    add("COLUMN_NAME", 6, std::nullopt, reader.InfoSmallInt(SQL_MAX_COLUMN_NAME_LEN));
    // ODBC has no separate limit for correlation names, so the one for table names stands in.
    add("CORRELATION_NAME", 7, std::nullopt, reader.InfoSmallInt(SQL_MAX_TABLE_NAME_LEN));
    add("CURSOR_NAME", 8, std::nullopt, reader.InfoSmallInt(SQL_MAX_CURSOR_NAME_LEN));
    const QString escape = reader.InfoText(SQL_SEARCH_PATTERN_ESCAPE);
    if (!escape.isEmpty())
    {
        // One escape character serves both wildcards in ODBC, while OLE DB lists a prefix for
        // each. A driver without an escape gets neither row.
        add("ESCAPE_PERCENT_PREFIX", 9, escape, std::nullopt);
        add("ESCAPE_UNDERSCORE_PREFIX", 10, escape, std::nullopt);
    }
    // The wildcards of LIKE are fixed by SQL, so the driver is not asked.
    add("LIKE_PERCENT", 12, QStringLiteral("%"), std::nullopt);
    add("LIKE_UNDERSCORE", 13, QStringLiteral("_"), std::nullopt);
    add("PROCEDURE_NAME", 14, std::nullopt, reader.InfoSmallInt(SQL_MAX_PROCEDURE_NAME_LEN));
    // A blank quote character means the driver does not quote identifiers.
    const QString quote = reader.InfoText(SQL_IDENTIFIER_QUOTE_CHAR);
    if (!quote.trimmed().isEmpty())
    {
        add("QUOTE", 15, quote, std::nullopt);
        // OLE DB names the closing quote separately. An opening bracket closes with its
        // counterpart; any other quote, such as a double quote, closes with itself.
        add("QUOTE_SUFFIX", 28, quote == QLatin1String("[") ? QStringLiteral("]") : quote,
            std::nullopt);
    }
    add("SCHEMA_NAME", 16, std::nullopt, reader.InfoSmallInt(SQL_MAX_SCHEMA_NAME_LEN));
    // Either sign is enough to say that schemas exist: a term for them, or a longest name above 0.
    // With an empty term and a length of 0 or none, no separator is listed. ODBC has no query for
    // the separator itself, so the usual dot is given.
    if (reader.InfoText(SQL_SCHEMA_TERM).trimmed().size() > 0 ||
        reader.InfoSmallInt(SQL_MAX_SCHEMA_NAME_LEN).value_or(0) > 0)
        add("SCHEMA_SEPARATOR", 27, QStringLiteral("."), std::nullopt);
    add("TABLE_NAME", 17, std::nullopt, reader.InfoSmallInt(SQL_MAX_TABLE_NAME_LEN));
    add("USER_NAME", 19, std::nullopt, reader.InfoSmallInt(SQL_MAX_USER_NAME_LEN));
    return true;
}

} // namespace ADODB::detail::schema
