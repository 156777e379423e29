// A connection whose schema rowsets and statements a test writes: it
// answers the scripted ones from their rows, refuses those scripted as
// missing as a provider or server without them does, and leaves every other
// rowset and statement to the driver it is connected to. Its reads may come
// from the explorer's loading thread while the test waits.
#pragma once

#include "platform/ado/Ado.h"
#include "platform/ado/SchemaRowsets.h"

#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace scripted
{
inline _variant_t Null()
{
    return _variant_t::Null();
}

inline _variant_t T(const char* text)
{
    return _variant_t(QString::fromUtf8(text));
}

// A rowset of the named columns, each value as given.
inline ADODB::detail::RowsetData Rows(const std::vector<const char*>& columns,
                                      const std::vector<std::vector<_variant_t>>& rows)
{
    ADODB::detail::RowsetData data;
    for (const char* name : columns)
    {
        ADODB::detail::RowsetColumn column;
        column.name = QString::fromLatin1(name);
        column.type = ADODB::adVarWChar;
        column.attributes = ADODB::adFldIsNullable | ADODB::adFldMayBeNull;
        data.columns.push_back(column);
    }
    data.rows = rows;
    return data;
}

// A connection that answers the scripted rowsets from their rows, refuses
// those scripted as missing, and asks the driver for the rest.
class ScriptedRowsetsConnection : public ADODB::Connection
{
public:
    ADODB::RecordsetPtr OpenSchema(int schema, const std::vector<_variant_t>& restrictions,
                                   const _variant_t& schemaId) override
    {
        const auto answer = m_answers.find(schema);
        if (answer == m_answers.end())
            return ADODB::Connection::OpenSchema(schema, restrictions, schemaId);
        if (!answer->second)
            throw _com_error(ADODB::SchemaNotSupportedHResult);
        auto rowset = std::make_shared<ADODB::Recordset>();
        rowset->OpenRowset(shared_from_this(), *answer->second);
        return rowset;
    }

    // A scripted statement answers with its rows; nullopt: the server
    // refuses it. Every statement is noted.
    ADODB::RecordsetPtr Execute(const QString& commandText, _variant_t* recordsAffected,
                                long options) override
    {
        m_sent.push_back(commandText);
        const auto answer = m_statements.find(commandText);
        if (answer == m_statements.end())
            return ADODB::Connection::Execute(commandText, recordsAffected, options);
        if (!answer->second)
            throw _com_error(E_FAIL);
        auto rowset = std::make_shared<ADODB::Recordset>();
        rowset->OpenRowset(shared_from_this(), *answer->second);
        return rowset;
    }

    // nullopt: the provider does not offer the rowset.
    std::map<int, std::optional<ADODB::detail::RowsetData>> m_answers;
    std::map<QString, std::optional<ADODB::detail::RowsetData>> m_statements;
    std::vector<QString> m_sent;
};

} // namespace scripted
