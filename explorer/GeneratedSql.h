// The statements the object explorer writes for a node: the SELECT of a
// table, view or of selected columns with or without a row limit, the
// definition of a table, view or procedure and the dependencies of an object
// or column, each in the dialect of the DBMS the query window identified when
// it connected (GeneratedSqlFacts, tested in the order given there, first
// match wins).
//
// Every statement is safe against any object name. Identifiers (catalog,
// schema, name, column) are quoted with the connection's quote characters,
// every closing quote inside doubled and the name never cut; where the
// connection gives none (quoted identifiers off), the DBMS's own: MySQL's
// backquotes, SQL Anywhere's brackets, for Informix and Sybase ASE (which
// then have none) plain names bare and others in double quotes, SQL-92
// double quotes elsewhere. Names that a statement compares as values go
// into string literals with every quote doubled (and backslashes escaped
// where the server reads them as escapes), since the statements are shown
// in the editor and run as text. A statement is not made
// (GeneratedSql::strRefusal says why) when a name holds a line break and a
// line that is the batch separator: however it is quoted, the window would
// end the batch at that line and run the rest of the name as SQL of its own.
//
// Pure functions: any thread may call them; nothing throws.
#pragma once

#include "common/SchemaObjectInfo.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// The window's facts that decide the dialect, copied from the query window.
struct GeneratedSqlFacts
{
    QString strQuotePrefix;
    QString strQuoteSuffix;
    QString strSchemaSeparator = QStringLiteral(".");
    QString strCatalogSeparator = QStringLiteral(".");
    QString strBatchSeparator;
    QString strConnectionString;
    bool bDbmsOracle = false;
    bool bOracle92 = false;
    bool bDbmsDb2 = false;
    bool bFileDatabase = false;
    // A file database whose SQL limits rows only through the recordset.
    bool bDbmsSqlite = false;
    bool bDbmsVisualFoxPro = false;
    bool bSqlServer7 = false;
    bool bDbmsIngres = false;
    bool bDbmsPervasive = false;
    bool bDbmsInformix = false;
    bool bDbmsMySql = false;
    bool bDbmsPostgreSql = false;
    bool bDbmsSqlAnywhere = false;
    bool bDbmsSybase = false;
    bool bDbmsText = false;
    bool bTSqlFamily = false;
    bool bStoredProcedures = true;
    bool bMultipleResults = false;
};

// A statement and the switches its run needs.
struct GeneratedSql
{
    QString strSql; // empty when nothing applies
    // The statement needs a batch separator and the window's was empty: it
    // uses "GO", which the window takes for this run only.
    bool bTempSeparator = false;
    // MySQL definitions: the one column the text output shows.
    QString strDefinitionColumn;
    // The definition is shown as text (grid mode comes back after the run).
    bool bResultsInText = false;
    // The procedure's definition is read from the procedures rowset (the
    // statement text only names it).
    bool bProcedureRowsetDefinition = false;
    // The definition of a file database's view or procedure is read through
    // its catalog (the statement text only names it).
    bool bAdoxDefinition = false;
    // SELECT: the table text (Save As proposes a file name from it).
    QString strObjectText;
    // Why no statement was made (strSql is then empty): a name would put a
    // line the batch splitter cuts into it. Empty otherwise.
    QString strRefusal;
};

// The refusal text when one of the names, in any form a statement writes
// it (bare, quoted, as a literal), holds a line the batch splitter cuts at
// separator (the window's, or "GO" for a statement that borrows it), so a
// statement naming it would be split there; empty when none does or the
// separator is empty.
QString BatchCuttingNameRefusal(const GeneratedSqlFacts& facts, const QStringList& names,
                                const QString& separator);

// The largest row limit: Return Top... clamps a greater number to it.
inline constexpr int kMaxRowLimit = 2147483647;

// The row limit of a Return Top... entry: the trimmed text read as a decimal
// number, values above kMaxRowLimit clamped to it (however many digits);
// nullopt when the text is empty or not a number of decimal digits.
std::optional<int> ParseRowLimit(const QString& text);

// The value as a string literal: quotes doubled, and, with
// bBackslashEscapes, backslashes doubled too.
QString QuoteSqlLiteral(const QString& value, bool bBackslashEscapes = false);

// The name a T-SQL server knows a procedure by. Its drivers list a procedure
// as "name;n", n the procedure's group number, which is cut off; any other
// ";" belongs to the name, so "a;b;1" names "a;b". Tables, views and the
// names of every other DBMS stay whole.
QString GeneratedProcedureName(const GeneratedSqlFacts& facts, const CSchemaObjectInfo& record);

// The quote characters the statements put around names.
std::pair<QString, QString> GeneratedQuotes(const GeneratedSqlFacts& facts);

// The record's name quoted and qualified with its schema; for MySQL a name
// the driver gave as catalog, separator and table is quoted as two parts.
QString GeneratedObjectName(const GeneratedSqlFacts& facts, const CSchemaObjectInfo& record);

// SELECT from a table or view. bIncludeColNames: list the columns, given in
// provider or tree order; without it, or when none could be read, "*" (the
// table's "*" unless the text driver). nRows: -1 all rows, 0 or more a limit.
GeneratedSql BuildTableSelectSql(const GeneratedSqlFacts& facts, const CSchemaObjectInfo& table,
                                 bool bIncludeColNames, const QStringList& columns, int nRows);

// SELECT of the selected columns (in tree order) of a table or view.
GeneratedSql BuildColumnSelectSql(const GeneratedSqlFacts& facts, const CSchemaObjectInfo& table,
                                  const QStringList& columns, int nRows);

// The definition of a table; empty when the DBMS has no statement for it.
// Oracle adds one statement per index, each name once, in ascending byte
// order of the names' UTF-8 text.
GeneratedSql BuildTableDefinitionSql(const GeneratedSqlFacts& facts, const CSchemaObjectInfo& table,
                                     const QStringList& indexNames);

// The definition of a view or procedure; empty when the DBMS has none.
GeneratedSql BuildDefinitionSql(const GeneratedSqlFacts& facts, const CSchemaObjectInfo& record,
                                bool bProcedure);

// The dependencies of an object, or of one of its columns when column is
// given; empty when the DBMS has no statement for them.
GeneratedSql BuildDependenciesSql(const GeneratedSqlFacts& facts, const QString* column,
                                  const CSchemaObjectInfo& record);

// DB2's dependency script for a view, an alias or (any other type) a table.
QString BuildDb2DependenciesSql(const CSchemaObjectInfo& record);

// The text Copy puts on the clipboard for columns of a table: each column
// quoted, prefixed with the table's qualified name and "." when
// bIncludeTable, joined by ", ".
QString GeneratedColumnNames(const GeneratedSqlFacts& facts, const CSchemaObjectInfo& table,
                             const QStringList& columns, bool bIncludeTable);
