// The column reads of the explorer (see SchemaNodeLoad.h): an object's
// columns with their key marks, a procedure's parameters and result
// columns, every record formatted by one routine.
#include "explorer/SchemaNodeLoad.h"

#include "common/ComHelpers.h"
#include "common/ErrorText.h"
#include "common/Identifiers.h"
#include "explorer/GeneratedSql.h"
#include "explorer/SchemaNodeKind.h"
#include "explorer/SchemaRowText.h"
#include "platform/ado/Ado.h"

#include <set>

namespace
{
constexpr int kTimeStampType = 135; // adDBTimeStamp

_variant_t TextOrEmpty(const QString& text)
{
    return text.isEmpty() ? _variant_t() : _variant_t(text);
}

// Catalog, schema and name of one object as a restriction array.
std::vector<_variant_t> ObjectRestrictions(const SchemaLoadRequest& request)
{
    std::vector<_variant_t> restrictions;
    const HRESULT hr = BuildRestrictionArray({TextOrEmpty(request.object.m_strCatalog),
                                              TextOrEmpty(request.object.m_strSchema),
                                              _variant_t(RestrictionName(request))},
                                             restrictions);
    if (FAILED(hr))
        _com_raise_error(hr);
    return restrictions;
}

// A parameter's direction by its OLE DB PARAMETER_TYPE.
QString ParameterSuffix(const std::optional<_variant_t>& value)
{
    const std::optional<QString> number = value ? IntegerText(*value) : std::nullopt;
    switch (number ? number->toInt() : 0)
    {
    case 1:
        return QStringLiteral(" (adParamInput)");
    case 2:
        return QStringLiteral(" (adParamInputOutput)");
    case 3:
        return QStringLiteral(" (adParamOutput)");
    case 4:
        return QStringLiteral(" (adParamReturnValue)");
    default:
        return QStringLiteral(" (adParamUnknown)");
    }
}
} // namespace

QString ColumnNodeText(const QString& name)
{
    return name.isEmpty() ? QStringLiteral("<Unknown>") : name;
}

QString RestrictionName(const SchemaLoadRequest& request)
{
    return request.bMySql ? MySqlObjectName(request.object.m_strName, request.object.m_strCatalog,
                                            request.strCatalogSeparator)
                          : request.object.m_strName;
}

namespace
{
// The column names of the object's primary key; a provider without them
// gives none.
std::set<QString> ReadPrimaryKeyColumns(const ADODB::ConnectionPtr& connection,
                                        const SchemaLoadRequest& request)
{
    std::set<QString> keys;
    try
    {
        const ADODB::RecordsetPtr rowset =
            connection->OpenSchema(ADODB::adSchemaPrimaryKeys, ObjectRestrictions(request));
        if (!rowset || rowset->BOF())
            return keys;
        for (; !rowset->EndOfFile(); rowset->MoveNext())
        {
            const std::optional<_variant_t> name = RowValue(*rowset, "COLUMN_NAME");
            if (name && name->vt != VT_NULL && name->vt != VT_EMPTY)
                keys.insert(VariantToText(*name));
        }
    }
    catch (...)
    {
        // A provider without keys shows plain columns.
    }
    return keys;
}

// The column names of the object's foreign keys; a provider without them
// gives none.
std::set<QString> ReadForeignKeyColumns(const ADODB::ConnectionPtr& connection,
                                        const SchemaLoadRequest& request)
{
    std::set<QString> keys;
    try
    {
        std::vector<_variant_t> restrictions;
        const HRESULT hr = BuildRestrictionArray(
            {_variant_t(), _variant_t(), _variant_t(), TextOrEmpty(request.object.m_strCatalog),
             TextOrEmpty(request.object.m_strSchema), TextOrEmpty(RestrictionName(request))},
            restrictions);
        if (FAILED(hr))
            return keys;
        const ADODB::RecordsetPtr rowset =
            connection->OpenSchema(ADODB::adSchemaForeignKeys, restrictions);
        if (!rowset || rowset->BOF())
            return keys;
        for (; !rowset->EndOfFile(); rowset->MoveNext())
        {
            const std::optional<_variant_t> column = RowValue(*rowset, "FK_COLUMN_NAME");
            if (column && column->vt != VT_NULL && column->vt != VT_EMPTY)
                keys.insert(VariantToText(*column));
        }
    }
    catch (...)
    {
        // A provider without foreign keys shows plain columns.
    }
    return keys;
}

// Fills a record from the current row: the direction or result-column
// suffix, data type, length, precision, scale, description and
// nullability. A field the rowset lacks leaves its member as it was.
void FormatColumnInfo(const ADODB::Recordset& rowset, CSchemaColumnInfo& info, bool bParameter,
                      bool bResultColumn)
{
    if (bParameter)
    {
        if (const std::optional<_variant_t> type = RowValue(rowset, "PARAMETER_TYPE"))
            info.m_strName += ParameterSuffix(type);
    }
    if (bResultColumn)
        info.m_strName += QStringLiteral(" (Result Column)");
    long long nDataType = -1;
    if (const std::optional<_variant_t> type = RowValue(rowset, "DATA_TYPE"))
    {
        if (const std::optional<QString> number = IntegerText(*type))
        {
            nDataType = number->toLongLong();
            info.m_strDataType = GetAdoDataTypeText(static_cast<int>(nDataType));
        }
    }
    if (const std::optional<_variant_t> length = RowValue(rowset, "CHARACTER_OCTET_LENGTH");
        length && length->vt != VT_NULL && length->vt != VT_EMPTY)
        info.m_strLength = IntegerText(*length).value_or(VariantToText(*length));
    if (const std::optional<_variant_t> precision = RowValue(rowset, "NUMERIC_PRECISION"))
        info.m_strPrecision = IntegerText(*precision).value_or(VariantToText(*precision));
    if (nDataType != kTimeStampType)
    {
        if (const std::optional<_variant_t> scale = RowValue(rowset, "NUMERIC_SCALE"))
            info.m_strScale = IntegerText(*scale).value_or(VariantToText(*scale));
    }
    else if (!bParameter && !bResultColumn)
    {
        if (const std::optional<_variant_t> digits = RowValue(rowset, "DATETIME_PRECISION"))
        {
            if (const std::optional<QString> number = IntegerText(*digits))
                info.m_strScale =
                    QStringLiteral("%1 (number of digits in the fractional seconds portion)")
                        .arg(*number);
        }
    }
    if (const std::optional<_variant_t> description = RowValue(rowset, "DESCRIPTION"))
        info.m_strDescription = VariantToText(*description);
    if (const std::optional<_variant_t> nullable = RowValue(rowset, "IS_NULLABLE"))
    {
        info.m_strIsNullable = VariantToText(*nullable);
        if (info.m_strIsNullable == QLatin1String("1"))
            info.m_strIsNullable = QStringLiteral("Yes");
        else if (info.m_strIsNullable == QLatin1String("0"))
            info.m_strIsNullable = QStringLiteral("No");
    }
}

// Reads the rows of one rowset into records of the given kind (columns
// take theirs from the key sets).
void ReadRecords(const ADODB::RecordsetPtr& rowset, const char* nameField, bool bParameter,
                 bool bResultColumn, const std::set<QString>* primaryKeys,
                 const std::set<QString>* foreignKeys, std::vector<SchemaColumnRow>& rows)
{
    if (!rowset || rowset->BOF() || !rowset->Fields())
        return;
    for (; !rowset->EndOfFile(); rowset->MoveNext())
    {
        SchemaColumnRow row;
        CSchemaColumnInfo& info = row.record;
        info.m_strName = ColumnNodeText(RowText(*rowset, nameField));
        if (!primaryKeys)
            info.m_nKind = kindProcedureColumn;
        else
            info.m_nKind = primaryKeys->count(info.m_strName)   ? kindPrimaryKeyColumn
                           : foreignKeys->count(info.m_strName) ? kindForeignKeyColumn
                                                                : kindColumn;
        row.text = info.m_strName;
        FormatColumnInfo(*rowset, info, bParameter, bResultColumn);
        rows.push_back(std::move(row));
    }
}
} // namespace

namespace
{
// A field of the current row as trimmed text, empty for NULL; a field the
// result lacks throws.
QString SybaseText(const ADODB::Recordset& rowset, const char* name)
{
    const ADODB::FieldsPtr fields = rowset.Fields();
    if (!fields)
        _com_raise_error(E_FAIL);
    const ADODB::FieldPtr field = fields->Item(QString::fromLatin1(name));
    if (!field)
        _com_raise_error(E_FAIL);
    const _variant_t value = field->Value();
    if (value.vt == VT_NULL || value.vt == VT_EMPTY)
        return QString();
    return VariantToText(value).trimmed();
}

// Sybase ASE 15 and later through the ODBC provider: the parameters and
// result columns as the server's sp_sproc_columns lists them. The names go
// in as string literals. Throws what the statement or a read throws; the
// caller then reads the rowsets instead.
std::vector<SchemaColumnRow> ReadSybaseProcedureColumns(const ADODB::ConnectionPtr& connection,
                                                        const SchemaLoadRequest& request)
{
    QString sql = QStringLiteral("sp_sproc_columns ") + QuoteSqlLiteral(request.object.m_strName);
    if (!request.object.m_strSchema.isEmpty())
        sql += QStringLiteral(", ") + QuoteSqlLiteral(request.object.m_strSchema);
    const ADODB::RecordsetPtr rowset = connection->Execute(sql);
    std::vector<SchemaColumnRow> rows;
    if (!rowset || rowset->State() == ADODB::adStateClosed || rowset->BOF())
        return rows;
    for (; !rowset->EndOfFile(); rowset->MoveNext())
    {
        SchemaColumnRow row;
        CSchemaColumnInfo& info = row.record;
        const QString name = ColumnNodeText(SybaseText(*rowset, "column_name"));
        info.m_strDataType = SybaseText(*rowset, "type_name");
        info.m_strPrecision = SybaseText(*rowset, "precision");
        info.m_strLength = SybaseText(*rowset, "length");
        info.m_strScale = SybaseText(*rowset, "scale");
        info.m_strIsNullable = SybaseText(*rowset, "is_nullable");
        const QString mode = SybaseText(*rowset, "mode");
        // The tree shows the bare name; the record carries the mode.
        info.m_strName =
            mode.isEmpty() ? name : name + QStringLiteral(" (") + mode + QLatin1Char(')');
        info.m_nKind = kindProcedureColumn;
        row.text = name;
        rows.push_back(std::move(row));
    }
    return rows;
}
} // namespace

std::vector<SchemaColumnRow> ReadColumnRows(const ADODB::ConnectionPtr& connection,
                                            const SchemaLoadRequest& request)
{
    if (!connection)
        _com_raise_error(E_POINTER);
    std::vector<SchemaColumnRow> rows;
    const std::vector<_variant_t> restrictions = ObjectRestrictions(request);
    if (BaseSchemaKind(request.nFolderKind) != kindProcedure)
    {
        const std::set<QString> primaryKeys = ReadPrimaryKeyColumns(connection, request);
        const std::set<QString> foreignKeys = ReadForeignKeyColumns(connection, request);
        ReadRecords(connection->OpenSchema(ADODB::adSchemaColumns, restrictions), "COLUMN_NAME",
                    false, false, &primaryKeys, &foreignKeys, rows);
        return rows;
    }
    if (request.bMsdasql && request.bSybase15)
    {
        try
        {
            return ReadSybaseProcedureColumns(connection, request);
        }
        catch (...)
        {
            // The server would not list them: the rowsets are read instead.
        }
    }
    ReadRecords(connection->OpenSchema(ADODB::adSchemaProcedureParameters, restrictions),
                "PARAMETER_NAME", true, false, nullptr, nullptr, rows);
    try
    {
        ReadRecords(connection->OpenSchema(ADODB::adSchemaProcedureColumns, restrictions),
                    "COLUMN_NAME", false, true, nullptr, nullptr, rows);
    }
    catch (...)
    {
        // Result columns are a bonus: a provider without them shows the
        // parameters alone.
    }
    return rows;
}
