// Identifiers in generated SQL: a name, or a schema-qualified name, enclosed
// in the connection's identifier quotes (CChildFrame::m_strQuotePrefix and
// m_strQuoteSuffix, either of which may be empty). The closing quote is
// doubled wherever it occurs inside a part, whatever the quote style, so a
// name can never end its quotes early; names are never cut or trimmed.
//
// Pure functions: any thread may call them; nothing throws.
#pragma once

#include <QString>

// open + name + close, with every occurrence of close inside name doubled
// (when close is not empty).
QString QuoteIdentifier(const QString& open, const QString& name, const QString& close);

// QuoteIdentifier of the name, preceded by QuoteIdentifier of the schema and
// the separator when the schema is not empty.
QString QuoteQualifiedName(const QString& open, const QString& schema, const QString& name,
                           const QString& close, const QString& separator);

// The part of a MySQL object's name that names it within its database.
// MySQL's driver may give an object as its database, the catalog separator
// and its name; only a leading part equal to the object's own catalog and
// the separator is taken off, so a name that merely holds the separator
// ("a.b", ".b") names itself whole. Names of every other DBMS stay whole:
// pass an empty separator for them.
QString MySqlObjectName(const QString& name, const QString& catalog, const QString& separator);
