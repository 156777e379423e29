/*
 * Builds the schema rowsets for catalogs, tables, columns, keys and indexes from what the ODBC
 * driver reports. Each builder declares its OLE DB columns, reads catalog rows and copies their
 * cells over by one-based result position; columns it does not set stay NULL. Primary keys,
 * foreign keys and indexes may need one read per table when no table is named. A failed main read
 * returns false with the reason in the context and no rows in the output, except for catalogs,
 * where the current catalog stands in.
 */
#include "platform/ado/detail/SchemaBuildSupport.h"

#include "platform/ado/TypeMapping.h"

// unixODBC declares ULONG as unsigned long, the COM types as a 32-bit
// integer; the ODBC headers use the name nowhere else, so theirs is renamed.
#define ULONG OdbcHeaderULong
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>
#undef ULONG

#include <map>
#include <set>
#include <tuple>

namespace ADODB::detail::schema
{

namespace
{

// A rule of a foreign key as OLE DB words it.
_variant_t RuleText(const CatalogCell& cell)
{
    // NULL has to be handled before the switch: SQL_CASCADE is 0, so a missing rule defaulted to 0
    // would read as CASCADE.
    const auto rule = Number(cell);
    if (!rule)
        return _variant_t::Null();
    switch (*rule)
    {
    case SQL_CASCADE:
        return _variant_t(QStringLiteral("CASCADE"));
    case SQL_SET_NULL:
        return _variant_t(QStringLiteral("SET NULL"));
    case SQL_SET_DEFAULT:
        return _variant_t(QStringLiteral("SET DEFAULT"));
    default: // SQL_NO_ACTION, SQL_RESTRICT
        return _variant_t(QStringLiteral("NO ACTION"));
    }
}

// Gives 1 for initially deferred, 2 for initially immediate and 3 for any other number, as a LONG.
// BuildForeignKeys narrows it to the column's type.
_variant_t Deferrability(const CatalogCell& cell)
{
    const auto value = Number(cell);
    if (!value)
        return _variant_t::Null();
    switch (*value)
    {
    case SQL_INITIALLY_DEFERRED:
        return _variant_t(LONG{1});
    case SQL_INITIALLY_IMMEDIATE:
        return _variant_t(LONG{2});
    default:
        return _variant_t(LONG{3});
    }
}

} // namespace

// Returns true even when the catalog list cannot be read; the rowset then holds the current
// catalog, or no row if that name is empty.
bool BuildCatalogs(Context& context, RowsetData& out)
{
    RowsetBuilder b(out, {{"CATALOG_NAME", Kind::Text}, {"DESCRIPTION", Kind::Text}});
    std::vector<CatalogEntry> catalogs;
    if (context.reader.ReadCatalogs(catalogs, context.failure))
    {
        for (const CatalogEntry& catalog : catalogs)
        {
            b.NewRow();
            b.SetText("CATALOG_NAME", catalog.name);
            b.SetText("DESCRIPTION", catalog.description);
        }
    }
    // A driver that cannot list catalogs still has the one it is in.
    if (out.rows.empty())
    {
        const QString current = context.reader.CurrentCatalog();
        if (!current.isEmpty())
        {
            b.NewRow();
            b.Set("CATALOG_NAME", _variant_t(current));
        }
    }
    return true;
}

bool BuildTables(Context& context, RowsetData& out)
{
    // The GUID, PROPID and date columns are declared for the rowset's layout but have no
    // counterpart in the SQLTables result, so they stay NULL.
    RowsetBuilder b(out, {{"TABLE_CATALOG", Kind::Text},
                          {"TABLE_SCHEMA", Kind::Text},
                          {"TABLE_NAME", Kind::Text},
                          {"TABLE_TYPE", Kind::Text},
                          {"TABLE_GUID", Kind::Guid},
                          {"DESCRIPTION", Kind::Text},
                          {"TABLE_PROPID", Kind::UI4},
                          {"DATE_CREATED", Kind::Date},
                          {"DATE_MODIFIED", Kind::Date}});
    std::vector<CatalogRow> rows;
    // The restrictions go to the driver unchanged, in the order in which they stand in the
    // context.
    if (!ReadCatalog(context, CatalogFunction::Tables, context.arguments, rows))
        return false;
    for (const CatalogRow& row : rows)
    {
        b.NewRow();
        b.SetText("TABLE_CATALOG", Cell(row, 1));
        b.SetText("TABLE_SCHEMA", Cell(row, 2));
        b.SetText("TABLE_NAME", Cell(row, 3));
        b.SetText("TABLE_TYPE", Cell(row, 4));
        b.SetText("DESCRIPTION", Cell(row, 5));
    }
    return true;
}

bool BuildColumns(Context& context, RowsetData& out)
{
    RowsetBuilder b(out, {{"TABLE_CATALOG", Kind::Text},
                          {"TABLE_SCHEMA", Kind::Text},
                          {"TABLE_NAME", Kind::Text},
                          {"COLUMN_NAME", Kind::Text},
                          {"COLUMN_GUID", Kind::Guid},
                          {"COLUMN_PROPID", Kind::UI4},
                          {"ORDINAL_POSITION", Kind::UI4},
                          {"COLUMN_HASDEFAULT", Kind::Bool},
                          {"COLUMN_DEFAULT", Kind::Text},
                          {"COLUMN_FLAGS", Kind::UI4},
                          {"IS_NULLABLE", Kind::Bool},
                          {"DATA_TYPE", Kind::UI2},
                          {"TYPE_GUID", Kind::Guid},
                          {"CHARACTER_MAXIMUM_LENGTH", Kind::UI4},
                          {"CHARACTER_OCTET_LENGTH", Kind::UI4},
                          {"NUMERIC_PRECISION", Kind::UI2},
                          {"NUMERIC_SCALE", Kind::I2},
                          {"DATETIME_PRECISION", Kind::UI4},
                          {"CHARACTER_SET_CATALOG", Kind::Text},
                          {"CHARACTER_SET_SCHEMA", Kind::Text},
                          {"CHARACTER_SET_NAME", Kind::Text},
                          {"COLLATION_CATALOG", Kind::Text},
                          {"COLLATION_SCHEMA", Kind::Text},
                          {"COLLATION_NAME", Kind::Text},
                          {"DOMAIN_CATALOG", Kind::Text},
                          {"DOMAIN_SCHEMA", Kind::Text},
                          {"DOMAIN_NAME", Kind::Text},
                          {"DESCRIPTION", Kind::Text}});
    std::vector<CatalogRow> rows;
    if (!ReadCatalog(context, CatalogFunction::Columns, context.arguments, rows))
        return false;
    for (const CatalogRow& row : rows)
    {
        b.NewRow();
        b.SetText("TABLE_CATALOG", Cell(row, 1));
        b.SetText("TABLE_SCHEMA", Cell(row, 2));
        b.SetText("TABLE_NAME", Cell(row, 3));
        b.SetText("COLUMN_NAME", Cell(row, 4));
        b.Set("ORDINAL_POSITION", UI4(Number(Cell(row, 17))));
        // Any non-NULL cell counts as a default, even an empty text, so COLUMN_HASDEFAULT is false
        // exactly when COLUMN_DEFAULT stays NULL.
        const CatalogCell defaultValue = Cell(row, 13);
        b.Set("COLUMN_HASDEFAULT", _variant_t(defaultValue.has_value()));
        b.SetText("COLUMN_DEFAULT", defaultValue);
        // The data type is in column 5, so the size is read from 7, the decimal digits from 9 and
        // the nullability from 11; the octet length is in 16.
        SetTypeColumns(b, row, 5, 16);
        // SetTypeColumns keeps its description to itself, so the type is worked out again from the
        // same four cells for the flags and the datetime precision.
        const DescribedType d =
            DescribeType(Cell(row, 5), Cell(row, 7), Cell(row, 9), Cell(row, 6));
        const auto nullable = Number(Cell(row, 11));
        // A missing nullability is passed on as unknown here, whereas IS_NULLABLE reads it as
        // true.
        b.Set("COLUMN_FLAGS",
              _variant_t(static_cast<ULONG>(FieldAttributesForColumn(
                  d.type, static_cast<short>(nullable.value_or(SQL_NULLABLE_UNKNOWN))))));
        // For these types the decimal digits count the digits of the fractional seconds, so a
        // timestamp with milliseconds gives 3. Other types leave the column NULL.
        if (d.type == adDBTimeStamp || d.type == adDBTime)
            b.Set("DATETIME_PRECISION", UI4(Number(Cell(row, 9))));
        b.SetText("DESCRIPTION", Cell(row, 12));
    }
    return true;
}

bool BuildPrimaryKeys(Context& context, RowsetData& out)
{
    RowsetBuilder b(out, {{"TABLE_CATALOG", Kind::Text},
                          {"TABLE_SCHEMA", Kind::Text},
                          {"TABLE_NAME", Kind::Text},
                          {"COLUMN_NAME", Kind::Text},
                          {"COLUMN_GUID", Kind::Guid},
                          {"COLUMN_PROPID", Kind::UI4},
                          {"ORDINAL", Kind::UI4},
                          {"PK_NAME", Kind::Text}});
    std::vector<CatalogArgument> arguments = context.arguments;
    // Exactly catalog, schema and table: ReadPerTable reads the third argument without a bounds
    // check, and a shorter list is filled up with arguments that have no value. The copy leaves
    // the context's restrictions as they were.
    arguments.resize(3);
    std::vector<CatalogRow> rows;
    // With no table named, only those of type TABLE are asked for keys, not views.
    if (!ReadPerTable(context, CatalogFunction::PrimaryKeys, 0, arguments, kTables, true, rows))
        return false;
    for (const CatalogRow& row : rows)
    {
        b.NewRow();
        b.SetText("TABLE_CATALOG", Cell(row, 1));
        b.SetText("TABLE_SCHEMA", Cell(row, 2));
        b.SetText("TABLE_NAME", Cell(row, 3));
        b.SetText("COLUMN_NAME", Cell(row, 4));
        // The key's column position, which gives the order of the columns in a composite key.
        b.Set("ORDINAL", UI4(Number(Cell(row, 5))));
        b.SetText("PK_NAME", Cell(row, 6));
    }
    return true;
}

bool BuildForeignKeys(Context& context, RowsetData& out)
{
    RowsetBuilder b(out, {{"PK_TABLE_CATALOG", Kind::Text},
                          {"PK_TABLE_SCHEMA", Kind::Text},
                          {"PK_TABLE_NAME", Kind::Text},
                          {"PK_COLUMN_NAME", Kind::Text},
                          {"PK_COLUMN_GUID", Kind::Guid},
                          {"PK_COLUMN_PROPID", Kind::UI4},
                          {"FK_TABLE_CATALOG", Kind::Text},
                          {"FK_TABLE_SCHEMA", Kind::Text},
                          {"FK_TABLE_NAME", Kind::Text},
                          {"FK_COLUMN_NAME", Kind::Text},
                          {"FK_COLUMN_GUID", Kind::Guid},
                          {"FK_COLUMN_PROPID", Kind::UI4},
                          {"ORDINAL", Kind::UI4},
                          {"UPDATE_RULE", Kind::Text},
                          {"DELETE_RULE", Kind::Text},
                          {"PK_NAME", Kind::Text},
                          {"FK_NAME", Kind::Text},
                          {"DEFERRABILITY", Kind::I2}});
    std::vector<CatalogArgument> arguments = context.arguments;
    // Arguments 0 to 2 name the primary-key table and 3 to 5 the foreign-key table; both groups
    // must exist because the code below indexes into each.
    arguments.resize(6);
    std::vector<CatalogRow> rows;
    bool read = false;
    // A named primary-key table needs one call, whether or not the other side is named. Otherwise
    // ReadPerTable works on the group at index 3, which is again a single call if the foreign-key
    // table is named.
    if (arguments[2].value)
    {
        read = ReadCatalog(context, CatalogFunction::ForeignKeys, arguments, rows);
    }
    else
    {
        // The driver needs one of the two tables; without either, every
        // table of the foreign-key side is asked in turn.
        read =
            ReadPerTable(context, CatalogFunction::ForeignKeys, 3, arguments, kTables, true, rows);
    }
    if (!read)
        return false;
    for (const CatalogRow& row : rows)
    {
        b.NewRow();
        b.SetText("PK_TABLE_CATALOG", Cell(row, 1));
        b.SetText("PK_TABLE_SCHEMA", Cell(row, 2));
        b.SetText("PK_TABLE_NAME", Cell(row, 3));
        b.SetText("PK_COLUMN_NAME", Cell(row, 4));
        b.SetText("FK_TABLE_CATALOG", Cell(row, 5));
        b.SetText("FK_TABLE_SCHEMA", Cell(row, 6));
        b.SetText("FK_TABLE_NAME", Cell(row, 7));
        b.SetText("FK_COLUMN_NAME", Cell(row, 8));
        // Numbers the column pairs within one key: a key over two columns comes as two rows, 1 and
        // 2.
        b.Set("ORDINAL", UI4(Number(Cell(row, 9))));
        b.Set("UPDATE_RULE", RuleText(Cell(row, 10)));
        b.Set("DELETE_RULE", RuleText(Cell(row, 11)));
        // The driver's result has the foreign key's name before the primary key's, the reverse of
        // the rowset; setting by name keeps them apart.
        b.SetText("FK_NAME", Cell(row, 12));
        b.SetText("PK_NAME", Cell(row, 13));
        const _variant_t deferrability = Deferrability(Cell(row, 14));
        // The column is I2 but Deferrability answers a LONG, hence the narrowing. NULL is tested
        // first because lVal holds no value then.
        b.Set("DEFERRABILITY", deferrability.vt == VT_NULL
                                   ? deferrability
                                   : _variant_t(static_cast<SHORT>(deferrability.lVal)));
    }
    return true;
}

// Works in two passes over the same rows. The first gathers each index's full column set and each
// table's primary key; only then can the second decide PRIMARY_KEY, which it repeats on every
// column row of an index.
bool BuildIndexes(Context& context, RowsetData& out)
{
    RowsetBuilder b(out, {{"TABLE_CATALOG", Kind::Text},
                          {"TABLE_SCHEMA", Kind::Text},
                          {"TABLE_NAME", Kind::Text},
                          {"INDEX_CATALOG", Kind::Text},
                          {"INDEX_SCHEMA", Kind::Text},
                          {"INDEX_NAME", Kind::Text},
                          {"PRIMARY_KEY", Kind::Bool},
                          {"UNIQUE", Kind::Bool},
                          {"CLUSTERED", Kind::Bool},
                          {"TYPE", Kind::UI2},
                          {"FILL_FACTOR", Kind::I4},
                          {"INITIAL_SIZE", Kind::I4},
                          {"NULLS", Kind::I4},
                          {"SORT_BOOKMARKS", Kind::Bool},
                          {"AUTO_UPDATE", Kind::Bool},
                          {"NULL_COLLATION", Kind::I4},
                          {"ORDINAL_POSITION", Kind::UI4},
                          {"COLUMN_NAME", Kind::Text},
                          {"COLUMN_GUID", Kind::Guid},
                          {"COLUMN_PROPID", Kind::UI4},
                          {"COLLATION", Kind::I2},
                          {"CARDINALITY", Kind::UI8},
                          {"PAGES", Kind::I4},
                          {"FILTER_CONDITION", Kind::Text},
                          {"INTEGRATED", Kind::Bool}});
    std::vector<CatalogArgument> arguments = context.arguments;
    arguments.resize(3);
    std::vector<CatalogRow> rows;
    if (!ReadPerTable(context, CatalogFunction::Statistics, 0, arguments, kTables, true, rows))
        return false;

    // ODBC does not say which index is the primary key: it is the unique
    // index over exactly the primary key's columns.
    using TableKey = std::tuple<QString, QString, QString>;
    // Tables are keyed by catalog, schema and name with NULL parts as empty strings, and indexes
    // by table and name, so equal index names on different tables stay apart.
    std::map<TableKey, std::set<QString>> keyColumns;
    std::map<std::pair<TableKey, QString>, std::set<QString>> indexColumns;
    std::map<std::pair<TableKey, QString>, bool> indexUnique;
    for (const CatalogRow& row : rows)
    {
        // Rows with table statistics describe no index. An unreadable type counts as such a row,
        // and the name test also protects the dereferences of cell 6 below.
        if (Number(Cell(row, 7)).value_or(0) == SQL_TABLE_STAT || !Cell(row, 6))
            continue;
        const TableKey table{Cell(row, 1).value_or(QString()), Cell(row, 2).value_or(QString()),
                             Cell(row, 3).value_or(QString())};
        indexColumns[{table, *Cell(row, 6)}].insert(Cell(row, 9).value_or(QString()));
        // The driver's cell says "non-unique", so 0 means unique; a missing answer counts as not
        // unique.
        indexUnique[{table, *Cell(row, 6)}] = Number(Cell(row, 4)).value_or(1) == 0;
        // An index over three columns gives three rows, but the table's key is read only once: the
        // presence of an entry marks it as asked.
        if (keyColumns.count(table) != 0)
            continue;
        std::vector<CatalogRow> keys;
        // A failed key read does not fail the rowset. Its reason goes to this local instead of the
        // context, and the table's indexes just get PRIMARY_KEY false.
        CatalogFailure ignored;
        std::vector<CatalogArgument> keyArguments(3);
        // The original cells are passed rather than the map key's strings, so a NULL catalog or
        // schema stays NULL for the driver.
        keyArguments[0].value = Cell(row, 1);
        keyArguments[1].value = Cell(row, 2);
        keyArguments[2].value = Cell(row, 3);
        // Creates the entry before the read, so a table whose read fails is not asked again for
        // its next row.
        std::set<QString>& columns = keyColumns[table];
        if (context.reader.Read(CatalogFunction::PrimaryKeys, keyArguments, keys, ignored))
        {
            for (const CatalogRow& key : keys)
                columns.insert(Cell(key, 4).value_or(QString()));
        }
    }

    for (const CatalogRow& row : rows)
    {
        const auto type = Number(Cell(row, 7));
        // Must skip the same rows as the first pass; for any other row the map lookups below would
        // find nothing and add empty entries.
        if (type.value_or(0) == SQL_TABLE_STAT || !Cell(row, 6))
            continue;
        const TableKey table{Cell(row, 1).value_or(QString()), Cell(row, 2).value_or(QString()),
                             Cell(row, 3).value_or(QString())};
        const std::pair<TableKey, QString> index{table, *Cell(row, 6)};
        const std::set<QString>& key = keyColumns[table];
        const bool unique = indexUnique[index];
        b.NewRow();
        b.SetText("TABLE_CATALOG", Cell(row, 1));
        b.SetText("TABLE_SCHEMA", Cell(row, 2));
        b.SetText("TABLE_NAME", Cell(row, 3));
        b.SetText("INDEX_CATALOG", Cell(row, 1));
        b.SetText("INDEX_SCHEMA", Cell(row, 2));
        b.SetText("INDEX_NAME", Cell(row, 6));
        // Sets compare without order: for a key over ID and LINE, a unique index over LINE and ID
        // matches, one over ID alone does not. Every unique index with exactly those columns gets
        // true.
        b.Set("PRIMARY_KEY", _variant_t(unique && !key.empty() && indexColumns[index] == key));
        b.Set("UNIQUE", _variant_t(unique));
        b.Set("CLUSTERED", _variant_t(type == SQL_INDEX_CLUSTERED));
        // DBPROPVAL_IT_BTREE 1, _HASH 2, _OTHER 4.
        const USHORT indexType = type == SQL_INDEX_HASHED ? 2 : type == SQL_INDEX_CLUSTERED ? 1 : 4;
        b.Set("TYPE", _variant_t(indexType));
        // This value and the next are fixed, not taken from the driver.
        b.Set("SORT_BOOKMARKS", _variant_t(false));
        b.Set("AUTO_UPDATE", _variant_t(true));
        b.Set("ORDINAL_POSITION", UI4(Number(Cell(row, 8))));
        b.SetText("COLUMN_NAME", Cell(row, 9));
        const CatalogCell order = Cell(row, 10);
        // Only the first letter counts: A gives 1 for ascending, D gives 2 for descending. With
        // any other answer or none, the column stays NULL.
        if (order && order->startsWith(QLatin1Char('A')))
            b.Set("COLLATION", _variant_t(SHORT{1}));
        else if (order && order->startsWith(QLatin1Char('D')))
            b.Set("COLLATION", _variant_t(SHORT{2}));
        // Cardinality and pages are NULL, not 0, when the driver gives no number.
        b.Set("CARDINALITY", UI8(Number(Cell(row, 11))));
        b.Set("PAGES", I4(Number(Cell(row, 12))));
        b.SetText("FILTER_CONDITION", Cell(row, 13));
    }
    return true;
}

} // namespace ADODB::detail::schema
