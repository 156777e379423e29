#include "explorer/SchemaChildNames.h"

#include "common/ComHelpers.h"
#include "explorer/SchemaNodeKind.h"
#include "platform/ado/Ado.h"

namespace
{
ADODB::RecordsetPtr OpenUnrestricted(const ADODB::ConnectionPtr& connection, int schema,
                                     const QString& catalog, const QString& objectSchema)
{
    std::vector<_variant_t> values(3);
    if (!catalog.isEmpty())
        values[0] = _variant_t(catalog);
    if (!objectSchema.isEmpty())
        values[1] = _variant_t(objectSchema);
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
                                          const SchemaLoadRequest& request, const QString& schema)
{
    if (!connection)
        _com_raise_error(E_POINTER);
    CSchemaChildNames names;
    const auto readAll =
        [&](const ADODB::RecordsetPtr& rowset, const char* prefix, const char* nameField)
    {
        if (!rowset || rowset->BOF() || !rowset->Fields())
            return;
        // The fields are looked up once: by name on every row, the lookups
        // cost more than the reading.
        const ADODB::FieldsPtr fields = rowset->Fields();
        const auto field = [&fields](const QString& name) -> ADODB::FieldPtr
        {
            try
            {
                return fields->Item(name);
            }
            catch (const _com_error&)
            {
                return nullptr; // the provider's rowset has no such column
            }
        };
        const QString prefixText = QString::fromLatin1(prefix);
        const ADODB::FieldPtr catalog = field(prefixText + QStringLiteral("_CATALOG"));
        const ADODB::FieldPtr schema = field(prefixText + QStringLiteral("_SCHEMA"));
        const ADODB::FieldPtr object = field(prefixText + QStringLiteral("_NAME"));
        const ADODB::FieldPtr name = field(QString::fromLatin1(nameField));
        // A name's text as the object's own load reads it (NULL empty).
        const auto text = [](const ADODB::FieldPtr& from)
        { return from ? from->ValueText() : QString(); };
        for (; !rowset->EndOfFile(); rowset->MoveNext())
            names.Add(text(catalog), text(schema), text(object), ColumnNodeText(text(name)));
    };
    if (BaseSchemaKind(request.nFolderKind) != kindProcedure &&
        BaseSchemaKind(request.nFolderKind) != kindProceduresFolder)
    {
        readAll(OpenUnrestricted(connection, ADODB::adSchemaColumns, request.strCatalog, schema),
                "TABLE", "COLUMN_NAME");
        return names;
    }
    readAll(OpenUnrestricted(connection, ADODB::adSchemaProcedureParameters, request.strCatalog,
                             schema),
            "PROCEDURE", "PARAMETER_NAME");
    try
    {
        readAll(OpenUnrestricted(connection, ADODB::adSchemaProcedureColumns, request.strCatalog,
                                 schema),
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
