// Pieces shared by the explorer's statement builders (GeneratedSql.cpp and
// GeneratedSqlDefinitions.cpp); not for other callers. Pure functions.
#pragma once

#include "explorer/GeneratedSql.h"

namespace generatedsql
{

// How names are quoted: with the connection's quote characters, or, where
// it gives none (quoted identifiers off), with the DBMS's own.
struct Quotes
{
    QString open;
    QString close;
    // The DBMS reads no quote as an identifier's with quoted identifiers
    // off (Informix, Sybase ASE): a plain name goes bare, any other in
    // double quotes, which such a server refuses as a misplaced string
    // rather than reading part of the name as SQL.
    bool bBarePlainNames = false;

    // The name as one identifier.
    QString Name(const QString& name) const;
    // Name of the schema and the separator (when the schema is not empty),
    // then Name of the name.
    QString Qualified(const QString& schema, const QString& name, const QString& separator) const;
};
Quotes QuotesOf(const GeneratedSqlFacts& facts);

// A name that every DBMS reads as one identifier without quotes: a letter,
// "_" or "#", then letters, digits, "_", "$" or "#".
bool IsPlainIdentifier(const QString& name);

// The name quoted as one identifier.
QString Quoted(const GeneratedSqlFacts& facts, const QString& name);

// A name compared as a value, as a literal the server reads back unchanged.
QString Literal(const GeneratedSqlFacts& facts, const QString& value);

// The literal naming an object to a T-SQL system procedure, which parses its
// argument as a possibly quoted multi-part name.
QString TSqlObjectLiteral(const GeneratedSqlFacts& facts, const CSchemaObjectInfo& record);

// The result, or an empty statement with its refusal when one of the
// names would cut it into batches (BatchCuttingNameRefusal) under the
// separator it runs with.
GeneratedSql RefuseBatchCuttingNames(const GeneratedSqlFacts& facts, const QStringList& names,
                                     GeneratedSql result);

// The catalog, schema and name of the record.
QStringList RecordNames(const CSchemaObjectInfo& record);

// The separator the statement's batches are split by: the window's, or
// "GO" for this run only when the window has none.
QString SeparatorFor(const GeneratedSqlFacts& facts, GeneratedSql& result);

} // namespace generatedsql
