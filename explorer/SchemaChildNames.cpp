#include "explorer/SchemaChildNames.h"

#include "common/ComHelpers.h"
#include "explorer/SchemaNodeKind.h"
#include "explorer/SchemaRowText.h"
#include "platform/ado/Ado.h"

namespace
{
ADODB::RecordsetPtr OpenUnrestricted(const ADODB::ConnectionPtr& connection, int schema,
                                     const QString& catalog)
{
    std::vector<_variant_t> values(3);
    if (!catalog.isEmpty())
        values[0] = _variant_t(catalog);
    std::vector<_variant_t> restrictions;
    const HRESULT hr = BuildRestrictionArray(values, restrictions);
    if (FAILED(hr))
        _com_raise_error(hr);
    return connection->OpenSchema(schema, restrictions);
}

bool SameOrUnrestricted(const QString& restriction, const QString& value)
{
    return restriction.isEmpty() || QString::compare(restriction, value, Qt::CaseInsensitive) == 0;
}
} // namespace

CSchemaChildNames CSchemaChildNames::Read(const ADODB::ConnectionPtr& connection,
                                          const SchemaLoadRequest& request)
{
    if (!connection)
        _com_raise_error(E_POINTER);
    CSchemaChildNames names;
    const auto readAll =
        [&](const ADODB::RecordsetPtr& rowset, const char* prefix, const char* nameField)
    {
        if (!rowset || rowset->BOF() || !rowset->Fields())
            return;
        const QByteArray catalogField = QByteArray(prefix) + "_CATALOG";
        const QByteArray schemaField = QByteArray(prefix) + "_SCHEMA";
        const QByteArray objectField = QByteArray(prefix) + "_NAME";
        for (; !rowset->EndOfFile(); rowset->MoveNext())
            names.Add(RowText(*rowset, catalogField.constData()),
                      RowText(*rowset, schemaField.constData()),
                      RowText(*rowset, objectField.constData()),
                      ColumnNodeText(RowText(*rowset, nameField)));
    };
    if (BaseSchemaKind(request.nFolderKind) != kindProcedure &&
        BaseSchemaKind(request.nFolderKind) != kindProceduresFolder)
    {
        readAll(OpenUnrestricted(connection, ADODB::adSchemaColumns, request.strCatalog), "TABLE",
                "COLUMN_NAME");
        return names;
    }
    readAll(OpenUnrestricted(connection, ADODB::adSchemaProcedureParameters, request.strCatalog),
            "PROCEDURE", "PARAMETER_NAME");
    try
    {
        readAll(OpenUnrestricted(connection, ADODB::adSchemaProcedureColumns, request.strCatalog),
                "PROCEDURE", "COLUMN_NAME");
    }
    catch (...)
    {
        // A provider without result columns shows none under a procedure
        // either, so none can be a hit.
    }
    return names;
}

void CSchemaChildNames::Add(const QString& catalog, const QString& schema, const QString& object,
                            const QString& text)
{
    m_byName[object.toCaseFolded()].push_back({catalog, schema, text});
    ++m_nRows;
}

bool CSchemaChildNames::MayHoldMatch(const SchemaLoadRequest& object,
                                     const std::function<bool(const QString&)>& test) const
{
    const auto found = m_byName.constFind(RestrictionName(object).toCaseFolded());
    if (found == m_byName.cend())
        return false;
    for (const Entry& entry : *found)
    {
        if (SameOrUnrestricted(object.object.m_strCatalog, entry.catalog) &&
            SameOrUnrestricted(object.object.m_strSchema, entry.schema) && test(entry.text))
            return true;
    }
    return false;
}
