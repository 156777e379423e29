// Loading what lies under an object node: the columns of a table-like node
// or a view from COLUMNS, marked as primary-key or foreign-key columns from
// PRIMARY_KEYS and FOREIGN_KEYS, and a procedure's parameters and result
// columns from PROCEDURE_PARAMETERS and PROCEDURE_COLUMNS. Names reach the
// schema rowsets as restriction values, never as patterns or SQL, so names
// holding '_', '%', quotes or brackets match only themselves.
#include "explorer/SchemaView.h"

#include "common/ComHelpers.h"
#include "common/ErrorText.h"
#include "common/TreeHelpers.h"
#include "explorer/SchemaRowText.h"
#include "platform/ado/Ado.h"
#include "querywindow/ChildFrame.h"

namespace
{
constexpr int kTimeStampType = 135; // adDBTimeStamp

_variant_t TextOrEmpty(const QString& text)
{
    return text.isEmpty() ? _variant_t() : _variant_t(text);
}

// The name an object is restricted by: on MySQL a name that holds the
// catalog separator is restricted by its part behind the first one.
QString RestrictionName(const CSchemaObjectInfo& object, const CChildFrame* frame)
{
    if (frame && frame->m_bDbmsMySql && !frame->m_strCatalogSeparator.isEmpty())
    {
        const qsizetype at = object.m_strName.indexOf(frame->m_strCatalogSeparator);
        if (at >= 0)
            return object.m_strName.mid(at + 1);
    }
    return object.m_strName;
}

// Catalog, schema and name of one object as a restriction array.
std::vector<_variant_t> ObjectRestrictions(const CSchemaObjectInfo& object,
                                           const CChildFrame* frame)
{
    std::vector<_variant_t> restrictions;
    const HRESULT hr =
        BuildRestrictionArray({TextOrEmpty(object.m_strCatalog), TextOrEmpty(object.m_strSchema),
                               _variant_t(RestrictionName(object, frame))},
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

HTREEITEM CSchemaView::InsertColumnNode(HTREEITEM hParent, const QString& text,
                                        CSchemaColumnInfo info)
{
    m_columns.push_back(std::move(info));
    CSchemaColumnInfo& stored = m_columns.back();
    return InsertTreeItem(this, text, hParent, stored.m_nKind, 0,
                          reinterpret_cast<std::intptr_t>(&stored), TVI_LAST);
}

void CSchemaView::ReadPrimaryKeyColumns(const CSchemaObjectInfo& object, std::set<QString>& keys)
{
    keys.clear();
    try
    {
        const ADODB::RecordsetPtr rowset = m_pChildFrame->m_pConnection->OpenSchema(
            ADODB::adSchemaPrimaryKeys, ObjectRestrictions(object, m_pChildFrame));
        if (!rowset || rowset->BOF())
            return;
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
}

void CSchemaView::ReadForeignKeyColumns(const CSchemaObjectInfo& object, std::set<QString>& keys)
{
    keys.clear();
    try
    {
        const QString name = RestrictionName(object, m_pChildFrame);
        std::vector<_variant_t> restrictions;
        const HRESULT hr = BuildRestrictionArray(
            {_variant_t(), _variant_t(), _variant_t(), TextOrEmpty(object.m_strCatalog),
             TextOrEmpty(object.m_strSchema), TextOrEmpty(name)},
            restrictions);
        if (FAILED(hr))
            return;
        const ADODB::RecordsetPtr rowset =
            m_pChildFrame->m_pConnection->OpenSchema(ADODB::adSchemaForeignKeys, restrictions);
        if (!rowset || rowset->BOF())
            return;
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
}

bool CSchemaView::FormatColumnInfo(const ADODB::Recordset& rowset, CSchemaColumnInfo& info,
                                   bool bParameter, bool bResultColumn) const
{
    if (!rowset.Fields())
        return false;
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
    return true;
}

int CSchemaView::FillColumns(HTREEITEM hItem)
{
    try
    {
        const CSchemaObjectInfo* object = GetObjectInfo(hItem);
        if (!object || !m_pChildFrame || !m_pChildFrame->m_pConnection)
            _com_raise_error(E_POINTER);
        const std::vector<_variant_t> restrictions = ObjectRestrictions(*object, m_pChildFrame);
        std::set<QString> primaryKeys;
        std::set<QString> foreignKeys;
        ReadPrimaryKeyColumns(*object, primaryKeys);
        ReadForeignKeyColumns(*object, foreignKeys);
        const ADODB::RecordsetPtr rowset =
            m_pChildFrame->m_pConnection->OpenSchema(ADODB::adSchemaColumns, restrictions);
        if (!rowset || rowset->BOF() || !rowset->Fields())
        {
            InsertTreeItem(this, std::nullopt, hItem, kindNoData, 0, -1, TVI_SORT);
            return 1;
        }
        for (; !rowset->EndOfFile(); rowset->MoveNext())
        {
            CSchemaColumnInfo info;
            info.m_strName = RowText(*rowset, "COLUMN_NAME");
            if (info.m_strName.isEmpty())
                info.m_strName = QStringLiteral("<Unknown>");
            info.m_nKind = primaryKeys.count(info.m_strName)   ? kindPrimaryKeyColumn
                           : foreignKeys.count(info.m_strName) ? kindForeignKeyColumn
                                                               : kindColumn;
            const QString text = info.m_strName;
            FormatColumnInfo(*rowset, info, false, false);
            InsertColumnNode(hItem, text, std::move(info));
        }
        return 1;
    }
    catch (...)
    {
        const std::exception_ptr error = std::current_exception();
        RemoveChildren(hItem);
        ReportLoadError(error);
        return 0;
    }
}

int CSchemaView::FillProcedureParameters(HTREEITEM hItem)
{
    try
    {
        const CSchemaObjectInfo* object = GetObjectInfo(hItem);
        if (!object || !m_pChildFrame || !m_pChildFrame->m_pConnection)
            _com_raise_error(E_POINTER);
        const std::vector<_variant_t> restrictions = ObjectRestrictions(*object, m_pChildFrame);
        int nCount = 0;
        {
            const ADODB::RecordsetPtr rowset = m_pChildFrame->m_pConnection->OpenSchema(
                ADODB::adSchemaProcedureParameters, restrictions);
            if (rowset && !rowset->BOF())
            {
                for (; !rowset->EndOfFile(); rowset->MoveNext())
                {
                    CSchemaColumnInfo info;
                    info.m_strName = RowText(*rowset, "PARAMETER_NAME");
                    if (info.m_strName.isEmpty())
                        info.m_strName = QStringLiteral("<Unknown>");
                    info.m_nKind = kindProcedureColumn;
                    const QString text = info.m_strName;
                    FormatColumnInfo(*rowset, info, true, false);
                    InsertColumnNode(hItem, text, std::move(info));
                    ++nCount;
                }
            }
        }
        try
        {
            const ADODB::RecordsetPtr rowset = m_pChildFrame->m_pConnection->OpenSchema(
                ADODB::adSchemaProcedureColumns, restrictions);
            if (rowset && !rowset->BOF())
            {
                for (; !rowset->EndOfFile(); rowset->MoveNext())
                {
                    CSchemaColumnInfo info;
                    info.m_strName = RowText(*rowset, "COLUMN_NAME");
                    if (info.m_strName.isEmpty())
                        info.m_strName = QStringLiteral("<Unknown>");
                    info.m_nKind = kindProcedureColumn;
                    const QString text = info.m_strName;
                    FormatColumnInfo(*rowset, info, false, true);
                    InsertColumnNode(hItem, text, std::move(info));
                    ++nCount;
                }
            }
        }
        catch (...)
        {
            // Result columns are a bonus: a provider without them shows the
            // parameters alone.
        }
        if (nCount == 0)
            InsertTreeItem(this, std::nullopt, hItem, kindNoData, 0, -1, TVI_SORT);
        return 1;
    }
    catch (...)
    {
        const std::exception_ptr error = std::current_exception();
        RemoveChildren(hItem);
        ReportLoadError(error);
        return 0;
    }
}
