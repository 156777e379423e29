#include "explorer/SchemaChildNames.h"

#include "common/ComHelpers.h"
#include "explorer/SchemaNodeKind.h"
#include "platform/ado/Ado.h"

#include <algorithm>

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
        names.Index();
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
    names.Index();
    return names;
}

void CSchemaChildNames::Add(const QString& catalog, const QString& schema, const QString& object,
                            const QString& text)
{
    // Rows come by object, so the place is most often the last row's.
    const auto isPlace = [&](const Place& place)
    { return place.catalog == catalog && place.schema == schema; };
    if (m_nLastPlace >= m_places.size() || !isPlace(m_places[m_nLastPlace]))
    {
        const auto same = std::find_if(m_places.begin(), m_places.end(), isPlace);
        m_nLastPlace = static_cast<size_t>(same - m_places.begin());
        if (same == m_places.end())
            m_places.push_back({catalog, schema});
    }
    Entry entry{static_cast<int>(m_nLastPlace), m_pool.size(), 0, 0, text.size()};
    m_pool.append(object.toCaseFolded());
    entry.nObjectLength = m_pool.size() - entry.nObjectAt;
    entry.nTextAt = m_pool.size();
    m_pool.append(text);
    m_entries.push_back(entry);
    ++m_nRows;
}

void CSchemaChildNames::Index()
{
    // The pool no longer grows, so views into it stay valid. The rows of
    // one object are put next to each other, in the order they came.
    m_byName.clear();
    const auto name = [this](const Entry& entry)
    { return QStringView(m_pool).mid(entry.nObjectAt, entry.nObjectLength); };
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [&](const Entry& a, const Entry& b) { return name(a) < name(b); });
    m_byName.reserve(static_cast<qsizetype>(m_entries.size()));
    for (size_t i = 0; i < m_entries.size();)
    {
        size_t nEnd = i + 1;
        while (nEnd < m_entries.size() && name(m_entries[nEnd]) == name(m_entries[i]))
            ++nEnd;
        m_byName.insert(name(m_entries[i]), {i, nEnd});
        i = nEnd;
    }
}

bool CSchemaChildNames::MayHoldMatch(const SchemaLoadRequest& object,
                                     const std::function<bool(const QString&)>& test) const
{
    const QString key = RestrictionName(object).toCaseFolded();
    const auto found = m_byName.constFind(QStringView(key));
    if (found == m_byName.cend())
        return false;
    for (size_t i = found->first; i < found->second; ++i)
    {
        const Entry& entry = m_entries[i];
        const Place& place = m_places[static_cast<size_t>(entry.nPlace)];
        if (SameOrUnrestricted(object.object.m_strCatalog, place.catalog) &&
            SameOrUnrestricted(object.object.m_strSchema, place.schema) &&
            test(m_pool.mid(entry.nTextAt, entry.nTextLength)))
            return true;
    }
    return false;
}
