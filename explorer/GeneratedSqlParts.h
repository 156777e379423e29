// Pieces shared by the explorer's statement builders (GeneratedSql.cpp and
// GeneratedSqlDefinitions.cpp); not for other callers. Pure functions.
#pragma once

#include "explorer/GeneratedSql.h"

namespace generatedsql
{

// The quote characters to use: the connection's, or SQL-92 double quotes
// when it gives none, so no name is ever spliced bare.
struct Quotes
{
    QString open;
    QString close;
};
Quotes QuotesOf(const GeneratedSqlFacts& facts);

// The name quoted as one identifier.
QString Quoted(const GeneratedSqlFacts& facts, const QString& name);

// A name compared as a value, as a literal the server reads back unchanged.
QString Literal(const GeneratedSqlFacts& facts, const QString& value);

// The literal naming an object to a T-SQL system procedure, which parses its
// argument as a possibly quoted multi-part name.
QString TSqlObjectLiteral(const GeneratedSqlFacts& facts, const CSchemaObjectInfo& record);

// The separator the statement's batches are split by: the window's, or
// "GO" for this run only when the window has none.
QString SeparatorFor(const GeneratedSqlFacts& facts, GeneratedSql& result);

} // namespace generatedsql
