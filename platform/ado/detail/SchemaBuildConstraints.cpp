// The TABLE_CONSTRAINTS and CHECK_CONSTRAINTS rowsets. ODBC has no catalog
// function for either, so they are read from the DBMS's own description of
// itself where it has one: PostgreSQL's and MariaDB's (MySQL's)
// information_schema views, and SQLite's pragmas (its primary keys, unique
// constraints and foreign keys; SQLite describes no check constraints). Any
// other DBMS does not offer them. Every restriction reaches the statements
// as a bound parameter.
#include "platform/ado/detail/SchemaBuildSupport.h"

// The ODBC headers declare a ULONG that disagrees with the one of the COM types, so it gets
// another name while they are read. The #undef has to come after the last of them: left defined,
// the macro would turn a later ULONG in this file into the ODBC one.
#define ULONG OdbcHeaderULong
#include <sql.h>
#include <sqlext.h>
#undef ULONG

#include <QStringList>

namespace ADODB::detail::schema
{

namespace
{

// The systems whose own descriptions are read in different ways. Other stands for any name DbmsOf
// does not recognise and ends in NotOffered.
enum class Dbms
{
    Other,
    PostgreSql,
    MySql,
    Sqlite
};

// Looks for a known name anywhere in what the driver reports, ignoring case, so text around the
// name does no harm. MariaDB and MySQL share one answer because the same statements serve both. An
// empty name gives Other.
Dbms DbmsOf(CatalogReader& reader)
{
    const QString name = reader.InfoText(SQL_DBMS_NAME);
    if (name.contains(QLatin1String("PostgreSQL"), Qt::CaseInsensitive))
        return Dbms::PostgreSql;
    if (name.contains(QLatin1String("MySQL"), Qt::CaseInsensitive) ||
        name.contains(QLatin1String("MariaDB"), Qt::CaseInsensitive))
        return Dbms::MySql;
    if (name.contains(QLatin1String("SQLite"), Qt::CaseInsensitive))
        return Dbms::Sqlite;
    return Dbms::Other;
}

// Fills in the failure and returns false, so that a builder can return the call's result directly.
// HYC00 is ODBC's SQLSTATE for an optional feature that is not implemented; what completes the
// sentence, as in "does not describe its check constraints."
bool NotOffered(Context& context, const char* what)
{
    context.failure.sqlState = QStringLiteral("HYC00");
    context.failure.description =
        QStringLiteral("This data source does not describe its %1.").arg(QString::fromLatin1(what));
    return false;
}

// The argument's value, when the caller gave that restriction.
const std::optional<QString>& Given(const Context& context, std::size_t index)
{
    // The function returns a reference, so the answer for an argument past the end of the list
    // must outlive the call.
    static const std::optional<QString> none;
    return index < context.arguments.size() ? context.arguments[index].value : none;
}

// Adds "AND column = ?" for each given restriction that has a column in the
// view; the others are left to the row filter.
void AddConditions(const Context& context,
                   std::initializer_list<std::pair<std::size_t, const char*>> columns, QString& sql,
                   std::vector<QString>& parameters)
{
    for (const auto& [index, column] : columns)
    {
        const std::optional<QString>& value = Given(context, index);
        // Tests whether a value was given, not whether it has text: an empty string is a
        // restriction too and is compared as one.
        if (!value || column == nullptr)
            continue;
        // Only the column name, a literal of this file, becomes part of the statement; the value
        // is bound. Markers and parameters are added together, so their order agrees. For {5,
        // "name"} and the value orders, the text gains " AND name = ?" and the list gains orders.
        sql += QStringLiteral(" AND %1 = ?").arg(QString::fromLatin1(column));
        parameters.push_back(*value);
    }
}

// A null cell counts as no. A caller that must tell null from NO has to test the cell first, as
// BuildTableConstraints does.
bool IsYes(const CatalogCell& cell)
{
    return cell && cell->compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0;
}

// SQLite: the constraints of one table from its pragmas, in the order key,
// unique constraints, foreign keys.
bool ReadSqliteConstraints(Context& context, const QString& table, RowsetBuilder& b)
{
    // Adds one constraint's row. An empty name cell stands for a constraint without a name, and
    // deferrable serves both deferral columns. The catalog and schema columns are not set for
    // SQLite.
    const auto add = [&](const CatalogCell& name, const char* type, const _variant_t& deferrable)
    {
        b.NewRow();
        b.SetText("CONSTRAINT_NAME", name);
        b.Set("TABLE_NAME", _variant_t(table));
        b.Set("CONSTRAINT_TYPE", _variant_t(QString::fromLatin1(type)));
        b.Set("IS_DEFERRABLE", deferrable);
        b.Set("INITIALLY_DEFERRED", deferrable);
    };
    std::vector<CatalogRow> indexes;
    // Origin pk marks the index behind a primary key and u the one behind a UNIQUE constraint.
    // Indexes made by CREATE INDEX have origin c and are left out, since they are no constraints,
    // even when unique.
    if (!context.reader.Query(QStringLiteral("SELECT name, origin FROM pragma_index_list(?) "
                                             "WHERE origin IN ('pk', 'u') ORDER BY seq DESC"),
                              {table}, indexes, context.failure))
        return false;
    bool bKeyIndex = false;
    // Cells are numbered from 1 in the order of the SELECT list: 1 is the name, 2 the origin.
    for (const CatalogRow& index : indexes)
        bKeyIndex = bKeyIndex || Cell(index, 2) == QStringLiteral("pk");
    if (!bKeyIndex)
    {
        // A key over the rowid has no index and no name.
        std::vector<CatalogRow> key;
        // In table_info, pk is 0 for a column outside the key and otherwise its position in the
        // key, so the count is the number of key columns.
        if (!context.reader.Query(
                QStringLiteral("SELECT count(*) FROM pragma_table_info(?) WHERE pk > 0"), {table},
                key, context.failure))
            return false;
        // One row however many columns the key has. A table with id INTEGER PRIMARY KEY counts 1
        // and gets an unnamed key; a table without a key counts 0 and gets none.
        if (!key.empty() && Number(Cell(key.front(), 1)).value_or(0) > 0)
            add(CatalogCell(), "PRIMARY KEY", _variant_t(false));
    }
    // The list is walked once for the key and again for the unique constraints, so the key comes
    // first wherever the query placed its index.
    for (const CatalogRow& index : indexes)
    {
        if (Cell(index, 2) == QStringLiteral("pk"))
            add(Cell(index, 1), "PRIMARY KEY", _variant_t(false));
    }
    for (const CatalogRow& index : indexes)
    {
        if (Cell(index, 2) == QStringLiteral("u"))
            add(Cell(index, 1), "UNIQUE", _variant_t(false));
    }
    std::vector<CatalogRow> keys;
    if (!context.reader.Query(
            QStringLiteral("SELECT DISTINCT id FROM pragma_foreign_key_list(?) ORDER BY id"),
            {table}, keys, context.failure))
        return false;
    // SQLite names no foreign key, and its pragmas do not say whether one
    // is deferred.
    for (std::size_t i = 0; i < keys.size(); ++i)
        add(CatalogCell(), "FOREIGN KEY", _variant_t::Null());
    return true;
}

} // namespace

// Restrictions: CONSTRAINT_CATALOG 0, CONSTRAINT_SCHEMA 1, CONSTRAINT_NAME 2,
// TABLE_CATALOG 3, TABLE_SCHEMA 4, TABLE_NAME 5, CONSTRAINT_TYPE 6.
bool BuildTableConstraints(Context& context, RowsetData& out)
{
    // DESCRIPTION is part of the rowset's shape, but none of the sources read here supplies it, so
    // no branch sets it.
    RowsetBuilder b(out, {{"CONSTRAINT_CATALOG", Kind::Text},
                          {"CONSTRAINT_SCHEMA", Kind::Text},
                          {"CONSTRAINT_NAME", Kind::Text},
                          {"TABLE_CATALOG", Kind::Text},
                          {"TABLE_SCHEMA", Kind::Text},
                          {"TABLE_NAME", Kind::Text},
                          {"CONSTRAINT_TYPE", Kind::Text},
                          {"IS_DEFERRABLE", Kind::Bool},
                          {"INITIALLY_DEFERRED", Kind::Bool},
                          {"DESCRIPTION", Kind::Text}});
    const Dbms dbms = DbmsOf(context.reader);
    if (dbms == Dbms::Sqlite)
    {
        // An underscore matches any character in LIKE, so it is escaped to stand for itself:
        // sqlite_sequence is left out, while a table named sqlitedata stays.
        QString sql = QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND "
                                     "name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
        std::vector<QString> parameters;
        // Only the table name can narrow the list of tables. Restrictions such as the constraint's
        // name or type cannot be asked here and are left to the row filter.
        AddConditions(context, {{5, "name"}}, sql, parameters);
        sql += QStringLiteral(" ORDER BY name");
        std::vector<CatalogRow> tables;
        if (!context.reader.Query(sql, parameters, tables, context.failure))
            return false;
        for (const CatalogRow& table : tables)
        {
            // Each table takes further queries of its own, and the first one that fails ends the
            // whole build, with its reason in context.failure.
            if (Cell(table, 1) && !ReadSqliteConstraints(context, *Cell(table, 1), b))
                return false;
        }
        return true;
    }
    QString sql;
    std::vector<QString> parameters;
    if (dbms == Dbms::PostgreSql)
    {
        // The loop at the end reads cells 1 to 9 by position, so this list and MySQL's must keep
        // the same order. WHERE 1 = 1 lets each added condition begin with AND, whether it is the
        // first or not.
        sql = QStringLiteral("SELECT constraint_catalog, constraint_schema, constraint_name, "
                             "table_catalog, table_schema, table_name, constraint_type, "
                             "is_deferrable, initially_deferred FROM "
                             "information_schema.table_constraints WHERE 1 = 1");
        AddConditions(context,
                      {{0, "constraint_catalog"},
                       {1, "constraint_schema"},
                       {2, "constraint_name"},
                       {3, "table_catalog"},
                       {4, "table_schema"},
                       {5, "table_name"},
                       {6, "constraint_type"}},
                      sql, parameters);
        sql += QStringLiteral(" ORDER BY constraint_catalog, constraint_schema, constraint_name");
    }
    else if (dbms == Dbms::MySql)
    {
        // MySQL's databases are the provider's catalogs; it has no schemas
        // and no deferred constraints.
        sql = QStringLiteral("SELECT constraint_schema, NULL, constraint_name, table_schema, NULL, "
                             "table_name, constraint_type, 'NO', 'NO' FROM "
                             "information_schema.table_constraints WHERE 1 = 1");
        // The catalog restrictions are compared with the schema columns, where MySQL keeps the
        // database name: TABLE_CATALOG shop becomes table_schema = ? with shop bound. Restrictions
        // 1 and 4 name schemas, which have no column here, so they are left to the row filter.
        AddConditions(context,
                      {{0, "constraint_schema"},
                       {2, "constraint_name"},
                       {3, "table_schema"},
                       {5, "table_name"},
                       {6, "constraint_type"}},
                      sql, parameters);
        sql += QStringLiteral(" ORDER BY constraint_schema, table_name, constraint_name");
    }
    else
    {
        return NotOffered(context, "table constraints");
    }
    std::vector<CatalogRow> rows;
    if (!context.reader.Query(sql, parameters, rows, context.failure))
        return false;
    for (const CatalogRow& row : rows)
    {
        b.NewRow();
        b.SetText("CONSTRAINT_CATALOG", Cell(row, 1));
        b.SetText("CONSTRAINT_SCHEMA", Cell(row, 2));
        b.SetText("CONSTRAINT_NAME", Cell(row, 3));
        b.SetText("TABLE_CATALOG", Cell(row, 4));
        b.SetText("TABLE_SCHEMA", Cell(row, 5));
        b.SetText("TABLE_NAME", Cell(row, 6));
        b.SetText("CONSTRAINT_TYPE", Cell(row, 7));
        // A null answer leaves the column unset; passing it through IsYes would report a definite
        // false.
        if (Cell(row, 8))
            b.Set("IS_DEFERRABLE", _variant_t(IsYes(Cell(row, 8))));
        if (Cell(row, 9))
            b.Set("INITIALLY_DEFERRED", _variant_t(IsYes(Cell(row, 9))));
    }
    return true;
}

// Restrictions: CONSTRAINT_CATALOG 0, CONSTRAINT_SCHEMA 1, CONSTRAINT_NAME 2.
bool BuildCheckConstraints(Context& context, RowsetData& out)
{
    // The rowset names no table, only the constraint and its clause, so three restrictions are all
    // it knows.
    RowsetBuilder b(out, {{"CONSTRAINT_CATALOG", Kind::Text},
                          {"CONSTRAINT_SCHEMA", Kind::Text},
                          {"CONSTRAINT_NAME", Kind::Text},
                          {"CHECK_CLAUSE", Kind::Text},
                          {"DESCRIPTION", Kind::Text}});
    QString sql;
    std::vector<QString> parameters;
    switch (DbmsOf(context.reader))
    {
    case Dbms::PostgreSql:
        sql = QStringLiteral("SELECT constraint_catalog, constraint_schema, constraint_name, "
                             "check_clause FROM information_schema.check_constraints WHERE 1 = 1");
        AddConditions(context,
                      {{0, "constraint_catalog"}, {1, "constraint_schema"}, {2, "constraint_name"}},
                      sql, parameters);
        sql += QStringLiteral(" ORDER BY constraint_catalog, constraint_schema, constraint_name");
        break;
    case Dbms::MySql:
        // The NULL holds the place of the schema, so that the clause stays cell 4 for the loop
        // below, as in PostgreSQL's statement.
        sql = QStringLiteral("SELECT constraint_schema, NULL, constraint_name, check_clause FROM "
                             "information_schema.check_constraints WHERE 1 = 1");
        AddConditions(context, {{0, "constraint_schema"}, {2, "constraint_name"}}, sql, parameters);
        sql += QStringLiteral(" ORDER BY constraint_schema, constraint_name");
        break;
    // SQLite comes here together with the unrecognised systems, before any statement is run.
    default:
        return NotOffered(context, "check constraints");
    }
    std::vector<CatalogRow> rows;
    if (!context.reader.Query(sql, parameters, rows, context.failure))
        return false;
    for (const CatalogRow& row : rows)
    {
        b.NewRow();
        b.SetText("CONSTRAINT_CATALOG", Cell(row, 1));
        b.SetText("CONSTRAINT_SCHEMA", Cell(row, 2));
        b.SetText("CONSTRAINT_NAME", Cell(row, 3));
        b.SetText("CHECK_CLAUSE", Cell(row, 4));
    }
    return true;
}

} // namespace ADODB::detail::schema
