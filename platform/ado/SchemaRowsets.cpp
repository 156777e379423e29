/*
 * Answers a request for a catalog rowset by table lookup, a builder call and a second filtering
 * pass. BuildSchemaRowset finds the schema's entry in Schemas(), reads the caller's values by
 * position and turns some of them into catalog function arguments. The builder chosen by
 * BuilderFor fills the rowset, and FilterRows then drops rows that do not meet the given values.
 * Specs and Restrictions share one index throughout. A schema is offered when it has an entry in
 * Schemas(), and it then needs a case in BuilderFor too.
 */
#include "platform/ado/SchemaRowsets.h"

#include "platform/ado/ValueText.h"
#include "platform/ado/detail/SchemaBuildSupport.h"
#include "platform/ado/detail/SchemaCarryOver.h"

#include <QStringList>

namespace ADODB
{

using detail::CatalogArgument;
using detail::CatalogReader;
using detail::RowsetData;
using detail::schema::Builder;
using detail::schema::Context;

namespace
{

// ---------------------------------------------------------------------------
// Restrictions

// How the rows are compared with a restriction given by the caller.
enum class Match
{
    Name,     // equal text, ignoring case (drivers differ in case folding)
    TypeList, // one of a comma list of types, each optionally in quotes
    Number,   // equal number
    Boolean   // equal truth value
};

// A given restriction can act twice: as an argument that narrows what the driver returns, and as a
// test on the returned rows. With argumentIndex -1 only the row test is left.
struct RestrictionSpec
{
    const char* column;
    Match match;
    int argumentIndex; // position of the catalog function's argument, or -1
    bool isPattern;    // that argument is a search pattern
};

struct SchemaSpec
{
    SchemaEnum schema;
    const char* name;
    std::vector<RestrictionSpec> restrictions;
};

// List order is the order of the caller's values, so reordering changes what existing calls mean.
// Argument order is separate: in INDEXES the table name is the fifth restriction but argument 2,
// while INDEX_NAME and TYPE go to no argument and only filter rows. The column text must equal the
// rowset's column name exactly, or FilterRows finds nothing to test.
const std::vector<SchemaSpec>& Schemas()
{
    static const std::vector<SchemaSpec> schemas = {
        {adSchemaCatalogs, "CATALOGS", {{"CATALOG_NAME", Match::Name, -1, false}}},
        {adSchemaTables,
         "TABLES",
         {{"TABLE_CATALOG", Match::Name, 0, true},
          {"TABLE_SCHEMA", Match::Name, 1, true},
          {"TABLE_NAME", Match::Name, 2, true},
          {"TABLE_TYPE", Match::TypeList, 3, false}}},
        {adSchemaColumns,
         "COLUMNS",
         {{"TABLE_CATALOG", Match::Name, 0, false},
          {"TABLE_SCHEMA", Match::Name, 1, true},
          {"TABLE_NAME", Match::Name, 2, true},
          {"COLUMN_NAME", Match::Name, 3, true}}},
        {adSchemaPrimaryKeys,
         "PRIMARY_KEYS",
         {{"TABLE_CATALOG", Match::Name, 0, false},
          {"TABLE_SCHEMA", Match::Name, 1, false},
          {"TABLE_NAME", Match::Name, 2, false}}},
        {adSchemaForeignKeys,
         "FOREIGN_KEYS",
         {{"PK_TABLE_CATALOG", Match::Name, 0, false},
          {"PK_TABLE_SCHEMA", Match::Name, 1, false},
          {"PK_TABLE_NAME", Match::Name, 2, false},
          {"FK_TABLE_CATALOG", Match::Name, 3, false},
          {"FK_TABLE_SCHEMA", Match::Name, 4, false},
          {"FK_TABLE_NAME", Match::Name, 5, false}}},
        {adSchemaIndexes,
         "INDEXES",
         {{"TABLE_CATALOG", Match::Name, 0, false},
          {"TABLE_SCHEMA", Match::Name, 1, false},
          {"INDEX_NAME", Match::Name, -1, false},
          {"TYPE", Match::Number, -1, false},
          {"TABLE_NAME", Match::Name, 2, false}}},
        {adSchemaProcedures,
         "PROCEDURES",
         {{"PROCEDURE_CATALOG", Match::Name, 0, false},
          {"PROCEDURE_SCHEMA", Match::Name, 1, true},
          {"PROCEDURE_NAME", Match::Name, 2, true},
          {"PROCEDURE_TYPE", Match::Number, -1, false}}},
        {adSchemaProcedureParameters,
         "PROCEDURE_PARAMETERS",
         {{"PROCEDURE_CATALOG", Match::Name, 0, false},
          {"PROCEDURE_SCHEMA", Match::Name, 1, true},
          {"PROCEDURE_NAME", Match::Name, 2, true},
          {"PARAMETER_NAME", Match::Name, 3, true}}},
        {adSchemaProcedureColumns,
         "PROCEDURE_COLUMNS",
         {{"PROCEDURE_CATALOG", Match::Name, 0, false},
          {"PROCEDURE_SCHEMA", Match::Name, 1, true},
          {"PROCEDURE_NAME", Match::Name, 2, true},
          {"COLUMN_NAME", Match::Name, 3, true}}},
        {adSchemaProviderTypes,
         "PROVIDER_TYPES",
         {{"DATA_TYPE", Match::Number, -1, false}, {"BEST_MATCH", Match::Boolean, -1, false}}},
        {adSchemaTablePrivileges,
         "TABLE_PRIVILEGES",
         {{"TABLE_CATALOG", Match::Name, 0, false},
          {"TABLE_SCHEMA", Match::Name, 1, true},
          {"TABLE_NAME", Match::Name, 2, true},
          {"GRANTOR", Match::Name, -1, false},
          {"GRANTEE", Match::Name, -1, false}}},
        {adSchemaColumnPrivileges,
         "COLUMN_PRIVILEGES",
         {{"TABLE_CATALOG", Match::Name, 0, false},
          {"TABLE_SCHEMA", Match::Name, 1, false},
          {"TABLE_NAME", Match::Name, 2, false},
          {"COLUMN_NAME", Match::Name, 3, true},
          {"GRANTOR", Match::Name, -1, false},
          {"GRANTEE", Match::Name, -1, false}}},
        {adSchemaTableConstraints,
         "TABLE_CONSTRAINTS",
         {{"CONSTRAINT_CATALOG", Match::Name, 0, false},
          {"CONSTRAINT_SCHEMA", Match::Name, 1, false},
          {"CONSTRAINT_NAME", Match::Name, 2, false},
          {"TABLE_CATALOG", Match::Name, 3, false},
          {"TABLE_SCHEMA", Match::Name, 4, false},
          {"TABLE_NAME", Match::Name, 5, false},
          {"CONSTRAINT_TYPE", Match::Name, 6, false}}},
        {adSchemaCheckConstraints,
         "CHECK_CONSTRAINTS",
         {{"CONSTRAINT_CATALOG", Match::Name, 0, false},
          {"CONSTRAINT_SCHEMA", Match::Name, 1, false},
          {"CONSTRAINT_NAME", Match::Name, 2, false}}},
        {adSchemaDBInfoKeywords, "DBINFO_KEYWORDS", {}},
        {adSchemaDBInfoLiterals, "DBINFO_LITERALS", {}},
    };
    return schemas;
}

// Returns null for a schema without an entry. The pointer is into the static table, so callers do
// not own it.
const SchemaSpec* FindSchema(SchemaEnum schema)
{
    for (const SchemaSpec& spec : Schemas())
    {
        if (spec.schema == schema)
            return &spec;
    }
    return nullptr;
}

// The names of the rowsets the provider refuses, for their error text.
const char* UnsupportedName(SchemaEnum schema)
{
    switch (schema)
    {
    case adSchemaAsserts:
        return "ASSERTIONS";
    case adSchemaCharacterSets:
        return "CHARACTER_SETS";
    case adSchemaCollations:
        return "COLLATIONS";
    case adSchemaConstraintColumnUsage:
        return "CONSTRAINT_COLUMN_USAGE";
    case adSchemaConstraintTableUsage:
        return "CONSTRAINT_TABLE_USAGE";
    case adSchemaKeyColumnUsage:
        return "KEY_COLUMN_USAGE";
    case adSchemaReferentialConstraints:
        return "REFERENTIAL_CONSTRAINTS";
    case adSchemaColumnsDomainUsage:
        return "COLUMN_DOMAIN_USAGE";
    case adSchemaUsagePrivileges:
        return "USAGE_PRIVILEGES";
    case adSchemaSchemata:
        return "SCHEMATA";
    case adSchemaSQLLanguages:
        return "SQL_LANGUAGES";
    case adSchemaStatistics:
        return "STATISTICS";
    case adSchemaTranslations:
        return "TRANSLATIONS";
    case adSchemaViews:
        return "VIEWS";
    case adSchemaViewColumnUsage:
        return "VIEW_COLUMN_USAGE";
    case adSchemaViewTableUsage:
        return "VIEW_TABLE_USAGE";
    case adSchemaCubes:
        return "CUBES";
    case adSchemaDimensions:
        return "DIMENSIONS";
    case adSchemaHierarchies:
        return "HIERARCHIES";
    case adSchemaLevels:
        return "LEVELS";
    case adSchemaMeasures:
        return "MEASURES";
    case adSchemaProperties:
        return "PROPERTIES";
    case adSchemaMembers:
        return "MEMBERS";
    case adSchemaTrustees:
        return "TRUSTEES";
    case adSchemaFunctions:
        return "FUNCTIONS";
    case adSchemaActions:
        return "ACTIONS";
    case adSchemaCommands:
        return "COMMANDS";
    case adSchemaSets:
        return "SETS";
    // adSchemaProviderSpecific (-1) ends here, for example, and SchemaRowsetName then gives the
    // text "-1".
    default:
        return nullptr;
    }
}

// A restriction value: given or not. Names and numbers are taken from any
// value with a text form; NULL, EMPTY and a missing argument restrict
// nothing.
struct Restriction
{
    // Unset means unrestricted. An empty text is different: it is a given restriction, and rows
    // are compared with it.
    std::optional<QString> text;
};

// Fills out with one entry for each restriction of the schema, at the same index, even when values
// is shorter. Stops at the first value without a text form; out may be partly filled by then, so
// it is of use only on true.
bool ReadRestrictions(const SchemaSpec& spec, const std::vector<_variant_t>& values,
                      std::vector<Restriction>& out, QString& error)
{
    out.assign(spec.restrictions.size(), Restriction());
    // Both bounds are needed: there may be fewer values than restrictions, and surplus values are
    // ignored. Two values for TABLES fill catalog and schema and leave name and type open.
    for (std::size_t i = 0; i < values.size() && i < spec.restrictions.size(); ++i)
    {
        const VARIANT& value = values[i];
        if (value.vt == VT_EMPTY || value.vt == VT_NULL || value.vt == VT_ERROR)
            continue;
        QString text;
        if (!TryValueToText(value, text))
        {
            error = QStringLiteral("The restriction %1 of the %2 schema rowset has a value of a "
                                   "kind it does not take.")
                        .arg(QString::fromLatin1(spec.restrictions[i].column),
                             QString::fromLatin1(spec.name));
            return false;
        }
        // A VT_BOOL is written as a digit because Matches reads the restriction as a number:
        // VARIANT_TRUE, which is -1, becomes "1" and VARIANT_FALSE becomes "0".
        if (spec.restrictions[i].match == Match::Boolean && value.vt == VT_BOOL)
            text = value.boolVal != VARIANT_FALSE ? QStringLiteral("1") : QStringLiteral("0");
        out[i].text = text;
    }
    return true;
}

// The table types of a TABLE_TYPE restriction: "'TABLE','VIEW'" or
// "TABLE, VIEW".
QStringList TypeList(const QString& text)
{
    QStringList types;
    // Parts are trimmed, stripped of one pair of quotes and trimmed again, and empty ones are
    // dropped, so "'TABLE', VIEW," gives TABLE and VIEW.
    for (QString part : text.split(QLatin1Char(',')))
    {
        part = part.trimmed();
        // The length test keeps a lone quote, which is both first and last character, from being
        // taken for a pair.
        if (part.size() >= 2 && part.startsWith(QLatin1Char('\'')) &&
            part.endsWith(QLatin1Char('\'')))
            part = part.mid(1, part.size() - 2).trimmed();
        if (!part.isEmpty())
            types << part;
    }
    return types;
}

// Tests one cell of a row against the restriction's text, comparing as the spec says. A cell that
// is EMPTY or has no text form meets no restriction.
bool Matches(const RestrictionSpec& spec, const QString& restriction, const VARIANT& value)
{
    QString text;
    if (!TryValueToText(value, text) || value.vt == VT_EMPTY)
        return false;
    switch (spec.match)
    {
    case Match::Name:
        return text.compare(restriction, Qt::CaseInsensitive) == 0;
    case Match::TypeList:
        return TypeList(restriction).contains(text, Qt::CaseInsensitive);
    case Match::Number:
        // Comparing as integers makes the spelling irrelevant, so "03" equals 3.
        return text.toLongLong() == restriction.toLongLong();
    case Match::Boolean:
        // Truth is compared on both sides: the cell is true only as a VT_BOOL other than
        // VARIANT_FALSE, the restriction as a nonzero integer or the word true. A cell of another
        // type counts as false.
        return (value.vt == VT_BOOL && value.boolVal != VARIANT_FALSE) ==
               (restriction.toLongLong() != 0 ||
                restriction.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0);
    }
    return false;
}

// Keeps the rows that satisfy every given restriction: the driver's own
// filtering is a search pattern at best and absent for some positions.
void FilterRows(const SchemaSpec& spec, const std::vector<Restriction>& restrictions,
                RowsetData& data)
{
    // Column positions are looked up once here rather than for each row. A restriction whose
    // column the rowset lacks adds no pair and so filters nothing.
    std::vector<std::pair<std::size_t, std::size_t>> checks; // restriction, column
    for (std::size_t i = 0; i < restrictions.size(); ++i)
    {
        if (!restrictions[i].text)
            continue;
        for (std::size_t c = 0; c < data.columns.size(); ++c)
        {
            if (data.columns[c].name == QLatin1String(spec.restrictions[i].column))
                checks.emplace_back(i, c);
        }
    }
    if (checks.empty())
        return;
    std::vector<std::vector<_variant_t>> kept;
    for (auto& row : data.rows)
    {
        bool keep = true;
        // A row must pass all checks. It needs a cell for every column, as c is used without a
        // bounds test.
        for (const auto& [i, c] : checks)
            keep = keep && Matches(spec.restrictions[i], *restrictions[i].text, row[c]);
        // Kept rows are moved in their existing order; data.rows is replaced as a whole after the
        // loop.
        if (keep)
            kept.push_back(std::move(row));
    }
    data.rows = std::move(kept);
}

// The catalog function's arguments from the restrictions.
std::vector<CatalogArgument> Arguments(const SchemaSpec& spec,
                                       const std::vector<Restriction>& restrictions)
{
    std::vector<CatalogArgument> arguments;
    for (std::size_t i = 0; i < spec.restrictions.size(); ++i)
    {
        const RestrictionSpec& r = spec.restrictions[i];
        if (r.argumentIndex < 0)
            continue;
        // Grows the list to reach the index, so the order of the specs does not matter; INDEXES
        // ends with three arguments and CATALOGS with none. The reference below is taken after the
        // resize, which can move the elements.
        if (arguments.size() <= static_cast<std::size_t>(r.argumentIndex))
            arguments.resize(static_cast<std::size_t>(r.argumentIndex) + 1);
        CatalogArgument& argument = arguments[static_cast<std::size_t>(r.argumentIndex)];
        argument.isPattern = r.isPattern;
        if (restrictions[i].text)
        {
            // Table types become one quoted list: "TABLE, VIEW" is split into two names and joined
            // as 'TABLE','VIEW'. Quotes inside a name are doubled before the join, since doubling
            // afterwards would also hit the separators.
            argument.value = r.match == Match::TypeList
                                 ? TypeList(*restrictions[i].text)
                                       .replaceInStrings(QStringLiteral("'"), QStringLiteral("''"))
                                       .join(QStringLiteral("','"))
                                       .prepend(QLatin1Char('\''))
                                       .append(QLatin1Char('\''))
                                 : *restrictions[i].text;
        }
    }
    return arguments;
}

// Needs a case for each entry of Schemas(): BuildSchemaRowset calls the result without testing it
// for null, relying on FindSchema having accepted the schema.
Builder BuilderFor(SchemaEnum schema)
{
    switch (schema)
    {
    case adSchemaCatalogs:
        return detail::schema::BuildCatalogs;
    case adSchemaTables:
        return detail::schema::BuildTables;
    case adSchemaColumns:
        return detail::schema::BuildColumns;
    case adSchemaPrimaryKeys:
        return detail::schema::BuildPrimaryKeys;
    case adSchemaForeignKeys:
        return detail::schema::BuildForeignKeys;
    case adSchemaIndexes:
        return detail::schema::BuildIndexes;
    case adSchemaProcedures:
        return detail::schema::BuildProcedures;
    case adSchemaProcedureParameters:
        return detail::schema::BuildProcedureParameters;
    case adSchemaProcedureColumns:
        return detail::schema::BuildProcedureColumns;
    case adSchemaProviderTypes:
        return detail::schema::BuildProviderTypes;
    case adSchemaTablePrivileges:
        return detail::schema::BuildTablePrivileges;
    case adSchemaColumnPrivileges:
        return detail::schema::BuildColumnPrivileges;
    case adSchemaTableConstraints:
        return detail::schema::BuildTableConstraints;
    case adSchemaCheckConstraints:
        return detail::schema::BuildCheckConstraints;
    case adSchemaDBInfoKeywords:
        return detail::schema::BuildKeywords;
    case adSchemaDBInfoLiterals:
        return detail::schema::BuildLiterals;
    default:
        return nullptr;
    }
}

} // namespace

// Tries the supported table first, then the refused names, then the number, so an error text
// always has something to call the schema by.
QString SchemaRowsetName(SchemaEnum schema)
{
    if (const SchemaSpec* spec = FindSchema(schema))
        return QString::fromLatin1(spec->name);
    if (const char* name = UnsupportedName(schema))
        return QString::fromLatin1(name);
    return QString::number(static_cast<int>(schema));
}

bool IsSchemaRowsetSupported(SchemaEnum schema)
{
    return FindSchema(schema) != nullptr;
}

// The order is the one in which BuildSchemaRowset expects its values. An empty result can also
// mean a supported schema without restrictions, such as DBINFO_KEYWORDS.
std::vector<QString> SchemaRestrictionNames(SchemaEnum schema)
{
    std::vector<QString> names;
    if (const SchemaSpec* spec = FindSchema(schema))
    {
        for (const RestrictionSpec& r : spec->restrictions)
            names.push_back(QString::fromLatin1(r.column));
    }
    return names;
}

// Checks the schema, the connection and the restriction values before the driver is asked. On S_OK
// errorDescription and sqlState are left as the caller passed them, so they have meaning only
// after a failure.
HRESULT BuildSchemaRowset(void* hdbc, SchemaEnum schema,
                          const std::vector<_variant_t>& restrictions, detail::RowsetData& out,
                          QString& errorDescription, QString& sqlState,
                          detail::SchemaCarryOver* carryOver)
{
    // Cleared first so that each early return leaves an empty rowset instead of the caller's old
    // rows.
    out = RowsetData();
    // Only the procedure rowsets take what was kept, and only from each
    // other; every other request drops it.
    if (carryOver && schema != adSchemaProcedureParameters && schema != adSchemaProcedureColumns)
        carryOver->Clear();
    const auto notCapable = [&](const QString& reason)
    {
        errorDescription =
            QStringLiteral("Object or provider is not capable of performing requested operation. "
                           "%1")
                .arg(reason);
        sqlState = QStringLiteral("HYC00");
        return SchemaNotSupportedHResult;
    };
    const SchemaSpec* spec = FindSchema(schema);
    if (spec == nullptr)
    {
        return notCapable(
            QStringLiteral("The OLE DB provider for ODBC drivers does not support the %1 schema "
                           "rowset.")
                .arg(SchemaRowsetName(schema)));
    }
    // Tested after the schema, so an unsupported schema is reported as such even without a
    // connection.
    if (hdbc == nullptr)
    {
        errorDescription = QStringLiteral("The connection is not open.");
        sqlState = QStringLiteral("08003");
        return E_FAIL;
    }

    std::vector<Restriction> given;
    if (!ReadRestrictions(*spec, restrictions, given, errorDescription))
    {
        // The two procedure rowsets skipped the clearing above, so a refused request of theirs
        // drops what was kept here.
        if (carryOver)
            carryOver->Clear();
        sqlState.clear();
        return E_INVALIDARG;
    }
    CatalogReader reader(hdbc);
    Context context{reader, Arguments(*spec, given), {}, carryOver};
    if (!BuilderFor(schema)(context, out))
    {
        // Discards whatever the builder had added before it failed.
        out = RowsetData();
        // The driver (or the driver manager for it) lacks the catalog
        // function: the rowset is not offered, as the provider reports it.
        const QString state = context.failure.sqlState;
        // IM001 comes from the driver manager when the driver has no such function, HYC00 from a
        // driver that does not implement the feature. Both give the not-supported result, and
        // notCapable replaces IM001 with HYC00.
        if (state == QLatin1String("IM001") || state == QLatin1String("HYC00"))
        {
            // Both texts go into one arg call, so a %1 or %2 inside the driver's message is not
            // taken for a placeholder.
            return notCapable(QStringLiteral("The ODBC driver does not support the %1 schema "
                                             "rowset: %2")
                                  .arg(SchemaRowsetName(schema), context.failure.description));
        }
        errorDescription = context.failure.description;
        sqlState = context.failure.sqlState;
        return E_FAIL;
    }
    // Needed even after arguments were passed: a restriction with argumentIndex -1, such as
    // INDEX_NAME, has its effect on the rows here.
    FilterRows(*spec, given, out);
    return S_OK;
}

} // namespace ADODB
