/*
 * Turns the cells that ODBC catalog functions answer into typed OLE DB schema rowsets. A builder
 * lays out columns from a list of names and kinds, then takes rows that start all NULL and values
 * set by column name. Cells pass through one-based access and number parsing into variants, where
 * a missing number becomes NULL. Reads go through the request's context, which keeps their
 * failure, and can be repeated table by table for functions that take one table at a time.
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

#include <cstring>
#include <set>
#include <stdexcept>

namespace ADODB::detail::schema
{

namespace
{

// Bits of ADO's field attributes; MakeColumn combines them to 0x68 for text columns.
constexpr long kFldUnknownUpdatable = 0x8;
constexpr long kFldIsNullable = 0x20;
constexpr long kFldMayBeNull = 0x40;

// Kinds that are no integer keep precision 255 and scale -1, the defaults DescribedType has too.
// The integer kinds replace the precision with the digit count of their largest value, so UI2 with
// 65535 gets 5.
RowsetColumn MakeColumn(const ColumnSpec& spec)
{
    RowsetColumn column;
    column.name = QString::fromLatin1(spec.name);
    column.precision = 255;
    column.numericScale = -1;
    switch (spec.kind)
    {
    case Kind::Text:
        column.type = adWChar;
        column.definedSize = 128;
        break;
    case Kind::Bool:
        column.type = adBoolean;
        column.definedSize = 2;
        break;
    case Kind::I2:
        column.type = adSmallInt;
        column.definedSize = 2;
        column.precision = 5;
        break;
    case Kind::UI2:
        column.type = adUnsignedSmallInt;
        column.definedSize = 2;
        column.precision = 5;
        break;
    case Kind::I4:
        column.type = adInteger;
        column.definedSize = 4;
        column.precision = 10;
        break;
    case Kind::UI4:
        column.type = adUnsignedInt;
        column.definedSize = 4;
        column.precision = 10;
        break;
    case Kind::UI8:
        column.type = adUnsignedBigInt;
        column.definedSize = 8;
        column.precision = 20;
        break;
    case Kind::Guid:
        column.type = adGUID;
        column.definedSize = 16;
        break;
    case Kind::Date:
        column.type = adDate;
        column.definedSize = 8;
        break;
    }
    column.attributes = FieldAttributesForColumn(column.type, SQL_NULLABLE);
    // Text replaces what FieldAttributesForColumn answered, so this has to come after the general
    // assignment.
    if (spec.kind == Kind::Text)
        column.attributes = kFldUnknownUpdatable | kFldIsNullable | kFldMayBeNull;
    return column;
}

// Groups the types that SetTypeColumns describes by length, which is why the binary ones belong
// here as well.
bool IsTextType(DataTypeEnum type)
{
    switch (type)
    {
    case adChar:
    case adVarChar:
    case adLongVarChar:
    case adWChar:
    case adVarWChar:
    case adLongVarWChar:
    case adBinary:
    case adVarBinary:
    case adLongVarBinary:
        return true;
    default:
        return false;
    }
}

bool IsNumericType(DataTypeEnum type)
{
    switch (type)
    {
    case adTinyInt:
    case adSmallInt:
    case adInteger:
    case adBigInt:
    case adUnsignedTinyInt:
    case adUnsignedSmallInt:
    case adUnsignedInt:
    case adUnsignedBigInt:
    case adSingle:
    case adDouble:
    case adCurrency:
    case adDecimal:
    case adNumeric:
    case adVarNumeric:
        return true;
    default:
        return false;
    }
}

// Picks the types for which SetTypeColumns counts two bytes per character when the driver gives no
// octet length.
bool IsWideType(DataTypeEnum type)
{
    return type == adWChar || type == adVarWChar || type == adLongVarWChar;
}

} // namespace

// Names and columns are pushed in step, so a position Index finds in m_names is also the position
// in every row. m_names keeps pointers, not copies of the text, so the names must outlive the
// builder, as string literals do.
RowsetBuilder::RowsetBuilder(RowsetData& out, std::initializer_list<ColumnSpec> specs) : m_out(out)
{
    m_out.columns.clear();
    m_out.rows.clear();
    for (const ColumnSpec& spec : specs)
    {
        m_names.push_back(spec.name);
        m_out.columns.push_back(MakeColumn(spec));
    }
}

std::size_t RowsetBuilder::Index(const char* name) const
{
    // Comparing pointers first spares the text comparison where equal literals share one address;
    // the second loop keeps the result independent of that sharing. A name found by neither loop
    // throws, so callers must use names from their own column list.
    for (std::size_t i = 0; i < m_names.size(); ++i)
    {
        if (m_names[i] == name)
            return i;
    }
    for (std::size_t i = 0; i < m_names.size(); ++i)
    {
        if (std::strcmp(m_names[i], name) == 0)
            return i;
    }
    throw std::out_of_range(name);
}

std::optional<long long> Number(const CatalogCell& cell)
{
    if (!cell)
        return std::nullopt;
    bool ok = false;
    // Integers are parsed directly first because a double would round large ones, such as
    // 9007199254740993.
    const long long value = cell->trimmed().toLongLong(&ok);
    if (!ok)
    {
        // Some drivers answer integers as "3.0" or with blanks.
        const double real = cell->trimmed().toDouble(&ok);
        if (!ok)
            return std::nullopt;
        // The fraction is cut off toward zero, so "3.7" gives 3.
        return static_cast<long long>(real);
    }
    return value;
}

const CatalogCell& Cell(const CatalogRow& row, std::size_t oneBasedColumn)
{
    // Static, so that the reference returned for a short row stays valid. A reference to a real
    // cell lives only as long as the row does, and column numbers must be at least 1.
    static const CatalogCell null;
    return oneBasedColumn <= row.size() ? row[oneBasedColumn - 1] : null;
}

// In this family an empty optional becomes a NULL variant rather than 0, so "unknown" stays
// distinct from a real zero. The cast selects the variant type that the column's kind declares.
_variant_t UI4(std::optional<long long> value)
{
    return value ? _variant_t(static_cast<ULONG>(*value)) : _variant_t::Null();
}
_variant_t UI2(std::optional<long long> value)
{
    return value ? _variant_t(static_cast<USHORT>(*value)) : _variant_t::Null();
}
_variant_t I2(std::optional<long long> value)
{
    return value ? _variant_t(static_cast<SHORT>(*value)) : _variant_t::Null();
}
_variant_t I4(std::optional<long long> value)
{
    return value ? _variant_t(static_cast<LONG>(*value)) : _variant_t::Null();
}
_variant_t UI8(std::optional<long long> value)
{
    return value ? _variant_t(static_cast<unsigned long long>(*value)) : _variant_t::Null();
}
_variant_t Bool(std::optional<long long> value)
{
    return value ? _variant_t(*value != 0) : _variant_t::Null();
}

DescribedType DescribeType(const CatalogCell& sqlType, const CatalogCell& columnSize,
                           const CatalogCell& decimalDigits, const CatalogCell& typeName)
{
    OdbcColumnType t;
    t.sqlType = static_cast<short>(Number(sqlType).value_or(0));
    // Clamped before the cast, since -1 would otherwise turn into the largest unsigned value. NULL
    // or unreadable cells count as 0.
    t.columnSize = static_cast<unsigned long long>(std::max(0LL, Number(columnSize).value_or(0)));
    t.decimalDigits = static_cast<short>(Number(decimalDigits).value_or(0));
    // The sign is taken from the type name, so "INT UNSIGNED" is unsigned in any letter case, and
    // a NULL name means signed.
    t.isUnsigned = typeName && typeName->contains(QLatin1String("unsigned"), Qt::CaseInsensitive);
    DescribedType d;
    d.type = AdoTypeFromOdbc(t, d.definedSize, d.precision, d.scale);
    return d;
}

void SetTypeColumns(RowsetBuilder& b, const CatalogRow& row, std::size_t dataType,
                    std::size_t octetColumn)
{
    const DescribedType d = DescribeType(Cell(row, dataType), Cell(row, dataType + 2),
                                         Cell(row, dataType + 4), Cell(row, dataType + 1));
    b.Set("DATA_TYPE", _variant_t(static_cast<USHORT>(d.type)));
    const auto nullable = Number(Cell(row, dataType + 6));
    // Only an explicit SQL_NO_NULLS gives false; an unknown or missing answer counts as nullable.
    b.Set("IS_NULLABLE", _variant_t(!nullable || *nullable != SQL_NO_NULLS));
    if (IsTextType(d.type))
    {
        const auto size = Number(Cell(row, dataType + 2));
        b.Set("CHARACTER_MAXIMUM_LENGTH", UI4(size));
        auto octets = Number(Cell(row, octetColumn));
        // Without an octet length from the driver it is derived from the size: 50 wide characters
        // give 100, 50 narrow ones or bytes give 50. With no size either, it stays NULL.
        if (!octets && size)
            octets = IsWideType(d.type) ? *size * 2 : *size;
        b.Set("CHARACTER_OCTET_LENGTH", UI4(octets));
    }
    else if (IsNumericType(d.type))
    {
        b.Set("NUMERIC_PRECISION", _variant_t(static_cast<USHORT>(d.precision)));
    }
    // Tested apart from the chain above because these two types are numeric as well and get both a
    // precision and a scale.
    if (d.type == adNumeric || d.type == adDecimal)
        b.Set("NUMERIC_SCALE", I2(Number(Cell(row, dataType + 4))));
}

bool ReadCatalog(Context& context, CatalogFunction function,
                 const std::vector<CatalogArgument>& arguments, std::vector<CatalogRow>& rows)
{
    return context.reader.Read(function, arguments, rows, context.failure);
}

namespace
{

// The tables whose keys, indexes or privileges a caller wants when it names
// no table: (catalog, schema, name) from SQLTables of the given catalog and
// schema.
bool ListTables(Context& context, const CatalogArgument& catalog, const CatalogArgument& schema,
                const QString& types, std::vector<CatalogRow>& tables)
{
    CatalogArgument catalogPattern = catalog;
    catalogPattern.isPattern = true;
    CatalogArgument schemaPattern = schema;
    schemaPattern.isPattern = true;
    return ReadCatalog(context, CatalogFunction::Tables,
                       {catalogPattern, schemaPattern, CatalogArgument(), {types, false}}, tables);
}

} // namespace

bool ReadPerTable(Context& context, CatalogFunction function, std::size_t catalogIndex,
                  std::vector<CatalogArgument> arguments, const QString& types, bool qualify,
                  std::vector<CatalogRow>& rows)
{
    std::vector<CatalogRow> tables;
    // A named table becomes a list of one, so the loop below serves both cases. The arguments must
    // reach at least to catalogIndex + 2.
    if (arguments[catalogIndex + 2].value)
    {
        tables.push_back({arguments[catalogIndex].value, arguments[catalogIndex + 1].value,
                          arguments[catalogIndex + 2].value});
    }
    else if (!ListTables(context, arguments[catalogIndex], arguments[catalogIndex + 1], types,
                         tables))
    {
        return false;
    }
    std::set<QString> asked; // unqualified names are asked once
    for (const CatalogRow& table : tables)
    {
        for (std::size_t i = 0; i < 3; ++i)
        {
            arguments[catalogIndex + i].value = Cell(table, i + 1);
            // The names are now those of one exact table. In an ODBC pattern "_" matches any
            // character, so A_B could also bring in AXB.
            arguments[catalogIndex + i].isPattern = false;
        }
        if (!qualify)
        {
            // With catalog and schema dropped, S1.T and S2.T would lead to the same request, so
            // the second T is skipped.
            arguments[catalogIndex].value.reset();
            arguments[catalogIndex + 1].value.reset();
            if (!asked.insert(Cell(table, 3).value_or(QString())).second)
                continue;
        }
        // The first failure ends the loop; rows may then hold the results of earlier tables.
        if (!ReadCatalog(context, function, arguments, rows))
            return false;
    }
    return true;
}

} // namespace ADODB::detail::schema
