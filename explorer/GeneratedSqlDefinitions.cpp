// Definition and dependency statements of the object explorer; see
// GeneratedSql.h. The long catalog scripts are kept as templates in which
// {name} and {schema} stand for the object's name and schema as literals.
#include "explorer/GeneratedSql.h"

#include "common/Identifiers.h"
#include "explorer/GeneratedSqlParts.h"

#include <map>

namespace
{

using namespace generatedsql;

// Goes from the views' dependency rows of type 'F' to the routines they name, then joins the
// parameters, so a routine comes back once per parameter. Both the view list and the table list
// use it, in the middle of their text, so it has to keep its closing ";\n".
const char* const kDb2Udf =
    "/*UDFs*/\nSELECT DISTINCT A.ROUTINESCHEMA, A.ROUTINENAME, A.SPECIFICNAME, A.REMARKS, "
    "B.TYPENAME, B.ROWTYPE, B.TYPESCHEMA, B.ORDINAL, B.LENGTH, B.SCALE, B.PARMNAME, A.PARM_COUNT, "
    "A.FENCED, A.IMPLEMENTATION, A.FUNCTIONTYPE, A.RETURN_TYPENAME FROM SYSCAT.ROUTINES A, "
    "SYSCAT.ROUTINEPARMS B, SYSCAT.VIEWDEP C WHERE (A.SPECIFICNAME = B.SPECIFICNAME AND "
    "A.ROUTINESCHEMA = B.ROUTINESCHEMA AND A.ORIGIN IN ('B','E','U') AND C.VIEWNAME = {name} AND "
    "C.VIEWSCHEMA = {schema} AND C.BTYPE = 'F' AND A.SPECIFICNAME = C.BNAME AND A.ROUTINESCHEMA = "
    "C.BSCHEMA) FOR FETCH ONLY;\n";
// T gathers the aliases whose base is the object and the aliases the object itself uses as a view;
// the outer DISTINCT drops an alias found both ways. It has no closing semicolon because it stands
// last in the lists that use it. A piece placed after it would run into its FETCH ONLY.
const char* const kDb2AliasPiece =
    "/*Aliases*/\nWITH T (TABNAME, TABSCHEMA) AS (SELECT TABNAME, TABSCHEMA FROM SYSCAT.TABLES "
    "WHERE TYPE = 'A' AND BASE_TABNAME = {name} AND BASE_TABSCHEMA = {schema} UNION ALL SELECT "
    "BNAME, BSCHEMA FROM SYSCAT.VIEWDEP WHERE BTYPE = 'A' AND VIEWNAME = {name} AND VIEWSCHEMA = "
    "{schema}) SELECT DISTINCT A.TABSCHEMA, A.TABNAME, A.BASE_TABSCHEMA, A.BASE_TABNAME, "
    "A.REMARKS, '' FROM SYSCAT.TABLES A, T WHERE (A.TYPE = 'A' AND A.TABNAME = T.TABNAME AND "
    "A.TABSCHEMA = T.TABSCHEMA) FOR FETCH ONLY";
// The pieces are joined with nothing between them, so their order is the order of the result sets
// and each one but the last must end its own statement. The views piece looks both ways: at views
// this one reads and at views that read it.
const char* const kDb2View[] = {
    "/*Tables*/\nSELECT DISTINCT A.TABSCHEMA, A.TABNAME, A.TYPE, A.TBSPACE, A.INDEX_TBSPACE, "
    "A.LONG_TBSPACE, A.DATACAPTURE, A.DEFINER, A.REMARKS FROM SYSCAT.TABLES A, SYSCAT.VIEWDEP B "
    "WHERE (A.TYPE = 'T' AND A.TABNAME = B.BNAME AND A.TABSCHEMA = B.BSCHEMA AND B.BTYPE = 'T' AND "
    "B.VIEWNAME = {name} AND B.VIEWSCHEMA = {schema}) FOR FETCH ONLY;\n",
    "/*Views*/\nWITH T (TABNAME, TABSCHEMA) AS (SELECT BNAME, BSCHEMA FROM SYSCAT.VIEWDEP WHERE "
    "BTYPE = 'V' AND VIEWNAME = {name} AND VIEWSCHEMA = {schema} UNION ALL SELECT VIEWNAME, "
    "VIEWSCHEMA FROM SYSCAT.VIEWDEP WHERE BTYPE = 'V' AND BNAME = {name} AND BSCHEMA = {schema}) "
    "SELECT DISTINCT A.TABSCHEMA, A.TABNAME, A.TYPE, A.REMARKS FROM SYSCAT.TABLES A, T WHERE "
    "(A.TYPE = 'V' AND A.TABNAME = T.TABNAME AND A.TABSCHEMA = T.TABSCHEMA) FOR FETCH ONLY;\n",
    "/*Triggers*/\nSELECT DISTINCT A.TABSCHEMA, A.TABNAME, A.TRIGSCHEMA, A.TRIGNAME, A.REMARKS "
    "FROM SYSCAT.TRIGGERS A, SYSCAT.TRIGDEP B WHERE (B.BNAME = {name} AND B.BSCHEMA = {schema} AND "
    "B.BTYPE = 'V' AND A.TRIGNAME = B.TRIGNAME AND A.TRIGSCHEMA = B.TRIGSCHEMA) FOR FETCH ONLY;\n",
    kDb2Udf,
    kDb2AliasPiece,
};
// Here {name} is the alias itself, so the base object is reached through BASE_TABNAME of the
// alias's own catalog row. That is why the last piece isn't kDb2AliasPiece: this one lists an
// alias that the given alias points to, besides those that point to it.
const char* const kDb2Alias[] = {
    "/*Tables*/\nSELECT DISTINCT A.TABSCHEMA, A.TABNAME, A.TYPE, A.TBSPACE, A.INDEX_TBSPACE, "
    "A.LONG_TBSPACE, A.DATACAPTURE, A.DEFINER, A.REMARKS FROM SYSCAT.TABLES A, SYSCAT.TABLES B "
    "WHERE (A.TYPE = 'T' AND A.TABNAME = B.BASE_TABNAME AND A.TABSCHEMA = B.BASE_TABSCHEMA AND "
    "B.TYPE = 'A' AND B.TABNAME = {name} AND B.TABSCHEMA = {schema}) FOR FETCH ONLY;\n",
    "/*Views*/\nWITH T (TABNAME, TABSCHEMA) AS (SELECT BASE_TABNAME, BASE_TABSCHEMA FROM "
    "SYSCAT.TABLES WHERE TYPE = 'A' AND TABNAME = {name} AND TABSCHEMA = {schema} UNION ALL SELECT "
    "VIEWNAME, VIEWSCHEMA FROM SYSCAT.VIEWDEP WHERE BTYPE = 'A' AND BNAME = {name} AND BSCHEMA = "
    "{schema}) SELECT DISTINCT A.TABSCHEMA, A.TABNAME, A.TYPE, A.REMARKS FROM SYSCAT.TABLES A, T "
    "WHERE (A.TYPE = 'V' AND A.TABNAME = T.TABNAME AND A.TABSCHEMA = T.TABSCHEMA) FOR FETCH "
    "ONLY;\n",
    "/*Aliases*/\nWITH T (TABNAME, TABSCHEMA) AS (SELECT BASE_TABNAME, BASE_TABSCHEMA FROM "
    "SYSCAT.TABLES WHERE TYPE = 'A' AND TABNAME = {name} AND TABSCHEMA = {schema} UNION ALL SELECT "
    "TABNAME, TABSCHEMA FROM SYSCAT.TABLES WHERE TYPE = 'A' AND BASE_TABNAME = {name} AND "
    "BASE_TABSCHEMA = {schema}) SELECT DISTINCT A.TABSCHEMA, A.TABNAME, A.BASE_TABSCHEMA, "
    "A.BASE_TABNAME, A.REMARKS, '' FROM SYSCAT.TABLES A, T WHERE (A.TYPE = 'A' AND A.TABNAME = "
    "T.TABNAME AND A.TABSCHEMA = T.TABSCHEMA) FOR FETCH ONLY",
};
// Used for each type that is neither a view nor an alias. T in the tables piece unites three
// directions: tables this one refers to by foreign key, tables that refer to it, and tables
// recorded in TABDEP as depending on it. A table met in several of these appears once through the
// outer DISTINCT.
const char* const kDb2Table[] = {
    "/*Indexes*/\nSELECT DISTINCT A.TABSCHEMA, A.TABNAME, A.INDNAME, A.INDSCHEMA, A.INDEXTYPE, "
    "A.COLNAMES, A.IENAME, A.REMARKS FROM SYSCAT.INDEXES A, SYSCAT.TABLES B WHERE (A.TABNAME = "
    "B.TABNAME AND A.TABSCHEMA = B.TABSCHEMA AND B.TYPE IN ('T','S') AND B.TABNAME = {name} AND "
    "B.TABSCHEMA = {schema}) FOR FETCH ONLY;\n",
    "/*Views*/\nSELECT DISTINCT A.TABSCHEMA, A.TABNAME, A.TYPE, A.REMARKS FROM SYSCAT.TABLES A, "
    "SYSCAT.VIEWDEP B WHERE ((B.BTYPE = 'T' OR B.BTYPE = 'S') AND B.BNAME = {name} AND B.BSCHEMA = "
    "{schema} AND A.TYPE = 'V' AND A.TABNAME = B.VIEWNAME AND A.TABSCHEMA = B.VIEWSCHEMA) FOR "
    "FETCH ONLY;\n",
    "/*Tables*/\nWITH T (TABNAME, TABSCHEMA) AS (SELECT REFTABNAME, REFTABSCHEMA FROM "
    "SYSCAT.REFERENCES WHERE TABNAME = {name} AND TABSCHEMA = {schema} UNION ALL SELECT TABNAME, "
    "TABSCHEMA FROM SYSCAT.REFERENCES WHERE REFTABNAME = {name} AND REFTABSCHEMA = {schema} UNION "
    "ALL SELECT TABNAME, TABSCHEMA FROM SYSCAT.TABDEP WHERE BNAME = {name} AND BSCHEMA = {schema}) "
    "SELECT DISTINCT A.TABSCHEMA, A.TABNAME, A.TYPE, A.TBSPACE, A.INDEX_TBSPACE, A.LONG_TBSPACE, "
    "A.DATACAPTURE, A.DEFINER, A.REMARKS FROM SYSCAT.TABLES A, T WHERE (A.TYPE IN ('T','S') AND "
    "A.TABNAME = T.TABNAME AND A.TABSCHEMA = T.TABSCHEMA) FOR FETCH ONLY;\n",
    "/*Triggers*/\nSELECT DISTINCT A.TABSCHEMA, A.TABNAME, A.TRIGSCHEMA, A.TRIGNAME, A.REMARKS "
    "FROM SYSCAT.TRIGGERS A, SYSCAT.TRIGDEP B WHERE (B.BNAME = {name} AND B.BSCHEMA = {schema} AND "
    "B.BTYPE = 'T' AND A.TRIGNAME = B.TRIGNAME AND A.TRIGSCHEMA = B.TRIGSCHEMA) FOR FETCH ONLY;\n",
    "/*UDTs*/\nSELECT DISTINCT A.TYPESCHEMA, A.TYPENAME, A.METATYPE, A.SOURCESCHEMA, A.SOURCENAME, "
    "A.LENGTH, A.REMARKS FROM SYSCAT.DATATYPES A, SYSCAT.COLUMNS B WHERE (B.TABNAME = {name} AND "
    "B.TABSCHEMA = {schema} AND B.TYPESCHEMA != 'SYSIBM' AND A.TYPENAME = B.TYPENAME AND "
    "A.TYPESCHEMA = B.TYPESCHEMA AND A.METATYPE = 'T') FOR FETCH ONLY;\n",
    kDb2Udf,
    "/*Table Spaces*/\nWITH T (TABNAME, TABSCHEMA) AS (SELECT REFTABNAME, REFTABSCHEMA FROM "
    "SYSCAT.REFERENCES WHERE TABNAME = {name} AND TABSCHEMA = {schema} UNION ALL SELECT TABNAME, "
    "TABSCHEMA FROM SYSCAT.REFERENCES WHERE REFTABNAME = {name} AND REFTABSCHEMA = {schema} UNION "
    "ALL SELECT TABNAME, TABSCHEMA FROM SYSCAT.TABDEP WHERE BNAME = {name} AND BSCHEMA = {schema}) "
    "SELECT DISTINCT A.TABSCHEMA, A.TABNAME, A.TYPE, A.TBSPACE, A.INDEX_TBSPACE, A.LONG_TBSPACE, "
    "A.DATACAPTURE, A.DEFINER, A.REMARKS FROM SYSCAT.TABLES A, T WHERE (A.TYPE IN ('T','S') AND "
    "A.TABNAME = T.TABNAME AND A.TABSCHEMA = T.TABSCHEMA) FOR FETCH ONLY;\n",
    kDb2AliasPiece,
};

// Two statements in one text: the columns first, then the indexes. The chosen columns lead each
// row and a.* repeats them among the rest of the catalog row. {name} and {schema} occur twice,
// which Fill handles by replacing each occurrence.
const char* const kDb2TableDefinition =
    "SELECT COLUMN_NAME, DATA_TYPE, CHARACTER_MAXIMUM_LENGTH, NUMERIC_PRECISION, NUMERIC_SCALE, "
    "COLUMN_DEFAULT, IS_NULLABLE, a.* FROM SYSIBM.COLUMNS a WHERE TABLE_NAME = {name} AND "
    "TABLE_SCHEMA = {schema} FOR FETCH ONLY;\nSELECT INDNAME, COLNAMES, COLCOUNT, UNIQUERULE, "
    "MADE_UNIQUE, UNIQUE_COLCOUNT, INDEXTYPE, a.* FROM SYSCAT.INDEXES a WHERE TABNAME = {name} "
    "AND TABSCHEMA = {schema} FOR FETCH ONLY";

// Ends in a line break and not in a semicolon, so that either a separator line or the index query
// can follow directly. Removing the break would glue the next text to the schema literal.
const char* const kSqlAnywhereColumns =
    "SELECT cname, coltype, nulls, length, in_primary_key, colno, default_value, column_kind, "
    "remarks FROM sys.syscolumns WHERE tname = {name} AND creator = {schema}\n";
const char* const kSqlAnywhereIndexes =
    "SELECT iname, indextype, colnames FROM sys.sysindexes WHERE tname = {name} AND creator = "
    "{schema}";

// Columns belong to a table by tabid only, so systables is joined to turn the name and owner into
// that number. The final line break lets the separator that follows start on a line of its own.
const char* const kInformixColumns =
    "SELECT\n\tb.colno, b.colname, b.coltype, b.collength\nFROM\n\tinformix.systables a, "
    "informix.syscolumns b \nWHERE\n\ta.tabid = b.tabid AND\n\ta.tabname = {name} AND\n\ta.owner "
    "= {schema}\nORDER BY\n\tcolno;\n";
const char* const kInformixIndexes =
    "SELECT\n\tb.idxname, b.idxtype, b.clustered, b.*\nFROM\n\tinformix.systables a, "
    "informix.sysindexes b\nWHERE\n\ta.tabid = b.tabid AND\n\ta.tabname = {name} AND\n\ta.owner "
    "= {schema};\n";
// Gives the share of distinct values for single-column indexes: part2 = 0 leaves out indexes with
// a second column. With nunique 50 and nrows 200 the result is 25. The nrows > 0 condition keeps
// empty tables out of the division. The braces of {fn ...} survive Fill, which replaces just the
// exact texts {name} and {schema}.
const char* const kInformixIndexColumns =
    "SELECT\n\tb.colname, c.idxname, c.idxtype, c.clustered, c.levels, c.leaves, c.nunique, "
    "a.nrows, {fn round((c.nunique / a.nrows) * 100, 2)} "
    "percent_unique\nFROM\n\tinformix.systables "
    "a, informix.syscolumns b, informix.sysindexes c\nWHERE\n\ta.tabid = b.tabid AND \n\ta.tabid = "
    "c.tabid AND\n\tb.colno = c.part1 AND\n\tc.part2 = 0 AND\n\ta.nrows > 0 AND\n\ta.tabname = "
    "{name} AND\n\ta.owner = {schema}";
// The body is stored in numbered pieces, one per row, so the order by seqno is what makes the rows
// read as the source text. The datakey condition keeps rows of other kinds of data for the same
// procedure out of it.
const char* const kInformixProcedure =
    "SELECT\n\ta.data\nFROM\n\tinformix.sysprocbody a, informix.sysprocedures b\nWHERE\n\ta.procid "
    "= b.procid AND\n\tb.procname = {name} AND\n\ta.datakey = 'T' AND\n\tb.owner = "
    "{schema}\nORDER BY\n\tseqno";
// As with procedures, a long view text spans several rows and depends on the seqno order to read
// correctly.
const char* const kInformixView =
    "SELECT\n\ta.viewtext\nFROM\n\tinformix.sysviews a, informix.systables b\nWHERE\n\ta.tabid = "
    "b.tabid AND\n\tb.tabname = {name} AND\n\tb.owner = {schema}\nORDER BY\n\tseqno";
// systables is joined twice: b finds the named object as the dependent side (dtabid), a gives the
// objects it is built on (btabid). The query therefore looks in one direction and doesn't list
// what depends on the object.
const char* const kInformixDependencies =
    "SELECT\n\ta.tabname, a.tabtype, a.owner\nFROM\n\tinformix.sysdepend c, informix.systables a, "
    "systables b\nWHERE\n\tc.btabid = a.tabid AND\n\tc.dtabid = b.tabid AND\n\tb.tabname = {name} "
    "AND\n\tb.owner = {schema}";

// The template with {name} and {schema} replaced in one pass, so text of a
// name is never read as a placeholder.
QString Fill(const char* templ, const QString& name, const QString& schema)
{
    // The templates hold ASCII text, so Latin-1 reads them unchanged. The name and schema must
    // arrive as finished literals with their quotes, as the templates put none around the
    // placeholders.
    const QString text = QString::fromLatin1(templ);
    const QString nameToken = QStringLiteral("{name}");
    const QString schemaToken = QStringLiteral("{schema}");
    QString out;
    qsizetype i = 0;
    // For the template "N = {name}" the first four characters are copied, the token matches at i =
    // 4, and i moves on by 6 to 10, the end. The scan runs over the template alone and never over
    // what was added to out. With two replace calls in a row, a table called {schema} would have
    // its own name replaced.
    while (i < text.size())
    {
        // Near the end mid returns fewer characters than asked for, so the comparison fails and a
        // brace there is copied like other text.
        if (text.mid(i, nameToken.size()) == nameToken)
        {
            out += name;
            i += nameToken.size();
        }
        else if (text.mid(i, schemaToken.size()) == schemaToken)
        {
            out += schema;
            i += schemaToken.size();
        }
        else
            out += text.at(i++);
    }
    return out;
}

// Turns the record's plain names into literals by the rules of the connection before filling.
// Callers pass the record as it is; names that are already quoted would be quoted twice.
QString Fill(const GeneratedSqlFacts& facts, const char* templ, const CSchemaObjectInfo& record)
{
    return Fill(templ, Literal(facts, record.m_strName), Literal(facts, record.m_strSchema));
}

// Oracle's DBMS_METADATA call for one object.
QString OracleDdl(const GeneratedSqlFacts& facts, const QString& type, const QString& name,
                  const QString& schema)
{
    // The arguments are positional: type, name, schema. A table EMP of SCOTT, with simple quoted
    // literals, gives GET_DDL('TABLE', 'EMP', 'SCOTT'). The type must be spelled as Oracle expects
    // it, in capitals.
    QString sql = QStringLiteral("SELECT SYS.DBMS_METADATA.GET_DDL(") + Literal(facts, type) +
                  QStringLiteral(", ") + Literal(facts, name);
    // With no schema the argument is left out, and Oracle then looks in the current schema.
    if (!schema.isEmpty())
        sql += QStringLiteral(", ") + Literal(facts, schema);
    return sql + QStringLiteral(") FROM DUAL");
}

} // namespace

// The flags are tested in a fixed order and the first match wins, so SQL Anywhere gets its catalog
// queries even if the T-SQL flag is set too. A DBMS that matches no branch gets an empty
// statement, which callers have to expect. The index names enter the text for Oracle only.
GeneratedSql BuildTableDefinitionSql(const GeneratedSqlFacts& facts, const CSchemaObjectInfo& table,
                                     const QStringList& indexNames)
{
    GeneratedSql result;
    const QString& name = table.m_strName;
    const QString& schema = table.m_strSchema;
    if (facts.bOracle92)
    {
        // GET_DDL returns a script as one long value, so the results are asked for as text and not
        // as a grid.
        result.bResultsInText = true;
        result.strSql = OracleDdl(facts, QStringLiteral("TABLE"), name, schema);
        // Byte order of the UTF-8 text, each name once.
        std::map<QByteArray, QString> indexes;
        // emplace keeps the first entry for a key, so the names B, A, B give A, B. The sorted
        // order makes the script independent of the order in which the caller collected the names.
        for (const QString& index : indexNames)
            indexes.emplace(index.toUtf8(), index);
        if (!indexes.empty())
        {
            // Asked for only when a second statement follows, because the call takes the result
            // and may switch this run to "GO". A table without indexes leaves the run's separator
            // alone.
            const QString sep = SeparatorFor(facts, result);
            // The separator goes before each index statement and not after it, so the text doesn't
            // end in a separator. The indexes are looked up in the table's own schema.
            for (const auto& [key, index] : indexes)
                result.strSql += QLatin1Char('\n') + sep + QLatin1Char('\n') +
                                 OracleDdl(facts, QStringLiteral("INDEX"), index, schema);
        }
    }
    else if (facts.bDbmsSqlAnywhere)
    {
        // The separator has to be settled before the closing name check, which judges the names by
        // the separator the statement will run with. ROWCOUNT 0 lifts a row limit left on the
        // connection, which could otherwise cut the column list short.
        const QString sep = SeparatorFor(facts, result);
        result.strSql = QStringLiteral("SET ROWCOUNT 0\n") + sep + QLatin1Char('\n') +
                        Fill(facts, kSqlAnywhereColumns, table);
        // Where one batch can return several results, both queries share it. Otherwise each gets
        // its own batch.
        if (!facts.bMultipleResults)
            result.strSql += sep + QLatin1Char('\n');
        result.strSql += Fill(facts, kSqlAnywhereIndexes, table);
    }
    else if (facts.bTSqlFamily)
        result.strSql = QStringLiteral("exec sp_help ") + TSqlObjectLiteral(facts, table);
    else if (facts.bDbmsMySql)
    {
        // This flag picks between two kinds of answer: SHOW CREATE TABLE returns a script, so it
        // needs text output and the name of the column that holds it, while DESCRIBE returns
        // ordinary rows for the grid.
        if (facts.bStoredProcedures)
        {
            result.bResultsInText = true;
            result.strSql =
                QStringLiteral("SHOW CREATE TABLE ") + GeneratedObjectName(facts, table);
            // The statement also returns the table's name in a column of its own, so the one with
            // the script is named here. It must match the server's column heading.
            result.strDefinitionColumn = QStringLiteral("Create Table");
        }
        else
            result.strSql = QStringLiteral("DESCRIBE ") + GeneratedObjectName(facts, table);
    }
    else if (facts.bDbmsInformix)
    {
        const QString sep = SeparatorFor(facts, result);
        // UPDATE STATISTICS takes the table as an identifier, so it needs the identifier quotes.
        // The queries around it compare the same names as values and get them as literals through
        // Fill.
        const Quotes q = QuotesOf(facts);
        // The order matters: nrows, nunique, levels and leaves in the index queries come from the
        // catalog's statistics, so these are refreshed first. Each piece before a separator ends
        // in a line break, which puts the separator on its own line.
        result.strSql = Fill(facts, kInformixColumns, table) + sep +
                        QStringLiteral("\nUPDATE STATISTICS FOR TABLE ") +
                        q.Qualified(schema, name, QStringLiteral(".")) + QStringLiteral(";\n") +
                        sep + QLatin1Char('\n') + Fill(facts, kInformixIndexes, table) + sep +
                        QLatin1Char('\n') + Fill(facts, kInformixIndexColumns, table);
    }
    else if (facts.bDbmsDb2)
        result.strSql = Fill(facts, kDb2TableDefinition, table);
    // All branches end here, so no statement leaves without the name check. The index names are
    // checked for each DBMS, also where the text doesn't contain them, so one bad index name
    // refuses the whole definition.
    return RefuseBatchCuttingNames(facts, RecordNames(table) + indexNames, result);
}

GeneratedSql BuildDefinitionSql(const GeneratedSqlFacts& facts, const CSchemaObjectInfo& record,
                                bool bProcedure)
{
    GeneratedSql result;
    // Set before the branches because each of them yields source text, including the two that
    // yield just a label.
    result.bResultsInText = true;
    const QString& name = record.m_strName;
    const QString& schema = record.m_strSchema;
    if (bProcedure && record.m_bHasDefinition)
    {
        // Only a label in the editor: the text worker reads the definition
        // from the procedures rowset by the record, not from this text.
        result.bProcedureRowsetDefinition = true;
        result.strSql = name + QStringLiteral(" // Using ADODB::adSchemaProcedures");
    }
    else if (facts.bDbmsSqlAnywhere)
    {
        // The source is spread over several syscomments rows, and the three sort columns bring the
        // pieces into reading order. ROWCOUNT is reset in a batch of its own first, since a row
        // limit would cut off the end of a long definition.
        const QString sep = SeparatorFor(facts, result);
        result.strSql = QStringLiteral("SET ROWCOUNT 0\n") + sep + QLatin1Char('\n') +
                        QStringLiteral("SELECT text FROM syscomments WHERE id = OBJECT_ID(") +
                        TSqlObjectLiteral(facts, record) +
                        QStringLiteral(") ORDER BY number, colid2, colid");
    }
    else if (facts.bTSqlFamily)
        result.strSql = QStringLiteral("exec sp_helptext ") + TSqlObjectLiteral(facts, record);
    else if (facts.bDbmsOracle)
    {
        // Oracle's catalog stores types in capitals and compares them exactly, so "Procedure" must
        // become PROCEDURE for both GET_DDL and ALL_SOURCE.
        const QString type = record.m_strType.toUpper();
        if (facts.bOracle92)
            result.strSql = OracleDdl(facts, type, name, schema);
        else
        {
            // ALL_SOURCE holds several kinds of object, and a package and its body share one name,
            // so the type is part of the condition. ALL_VIEWS holds views alone and needs just the
            // name.
            result.strSql = bProcedure
                                ? QStringLiteral("SELECT TEXT FROM ALL_SOURCE WHERE TYPE = ") +
                                      Literal(facts, type) + QStringLiteral(" AND NAME = ") +
                                      Literal(facts, name)
                                : QStringLiteral("SELECT TEXT FROM ALL_VIEWS WHERE "
                                                 "VIEW_NAME = ") +
                                      Literal(facts, name);
            // An empty schema adds no condition, since Oracle treats an empty string as NULL and a
            // comparison with it would match no row. Objects of that name under other owners can
            // then answer as well.
            if (!schema.isEmpty())
                result.strSql += QStringLiteral(" AND OWNER = ") + Literal(facts, schema);
        }
    }
    else if (facts.bDbmsDb2)
        result.strSql = Fill(facts,
                             bProcedure ? "SELECT TEXT FROM SYSIBM.SYSPROCEDURES WHERE PROCNAME = "
                                          "{name} AND PROCSCHEMA = {schema}"
                                        : "SELECT TEXT FROM SYSIBM.SYSVIEWS WHERE NAME = {name} "
                                          "AND CREATOR = {schema}",
                             record);
    else if (facts.bDbmsPervasive)
        result.strSql = Fill(facts,
                             bProcedure ? "SELECT Xp$Misc FROM X$Proc WHERE Xp$Name = {name}"
                                        : "SELECT Xv$Misc FROM X$View WHERE Xv$Name = {name}",
                             record);
    else if (facts.bFileDatabase)
    {
        // Only a label in the editor: the definition is read through the
        // database's catalog by the record.
        result.bAdoxDefinition = true;
        // The name stands here unquoted because this text is not SQL to be run. bAdoxDefinition
        // must go with it so that the definition is fetched the other way.
        result.strSql = name + QStringLiteral(" // Using ADOX::") +
                        (bProcedure ? QStringLiteral("Procedures") : QStringLiteral("Views"));
    }
    else if (facts.bDbmsPostgreSql)
    {
        // Restricted by schema too, so a same-named object of another schema
        // never answers for this one.
        result.strSql =
            bProcedure
                ? QStringLiteral("SELECT p.prosrc FROM pg_catalog.pg_proc p JOIN "
                                 "pg_catalog.pg_namespace n ON n.oid = p.pronamespace WHERE "
                                 "p.proname = ") +
                      Literal(facts, name) + QStringLiteral(" AND n.nspname = ") +
                      Literal(facts, schema)
                : QStringLiteral("SELECT definition FROM pg_catalog.pg_views WHERE viewname = ") +
                      Literal(facts, name) + QStringLiteral(" AND schemaname = ") +
                      Literal(facts, schema);
    }
    else if (facts.bDbmsInformix)
        result.strSql = Fill(facts, bProcedure ? kInformixProcedure : kInformixView, record);
    else if (facts.bDbmsMySql)
    {
        // Quoted as an identifier, not as a literal, since SHOW CREATE takes an object name. Each
        // of the three forms returns its script under a different heading, so statement and column
        // name must be changed together.
        const QString object = GeneratedObjectName(facts, record);
        if (!bProcedure)
        {
            result.strSql = QStringLiteral("SHOW CREATE VIEW ") + object;
            result.strDefinitionColumn = QStringLiteral("Create View");
        }
        else if (record.m_strType.compare(QStringLiteral("Function"), Qt::CaseInsensitive) == 0)
        {
            result.strSql = QStringLiteral("SHOW CREATE FUNCTION ") + object;
            result.strDefinitionColumn = QStringLiteral("Create Function");
        }
        else
        {
            // Reached by each routine type other than "Function", whatever its case, so an empty
            // or unknown type is asked for as a procedure.
            result.strSql = QStringLiteral("SHOW CREATE PROCEDURE ") + object;
            result.strDefinitionColumn = QStringLiteral("Create Procedure");
        }
    }
    // The label texts pass through the check too, so a name that would cut a batch is refused here
    // even where no SQL is sent.
    return RefuseBatchCuttingNames(facts, RecordNames(record), result);
}

// column may be null, which asks for the dependencies of the whole object. Only the T-SQL branch
// can narrow the answer to one column; Informix and DB2 answer for the whole object either way.
// Other systems get an empty statement.
GeneratedSql BuildDependenciesSql(const GeneratedSqlFacts& facts, const QString* column,
                                  const CSchemaObjectInfo& record)
{
    GeneratedSql result;
    if (facts.bTSqlFamily)
    {
        result.strSql = QStringLiteral("exec sp_depends ") + TSqlObjectLiteral(facts, record);
        // sp_depends takes the column as its second argument, as a plain value and not as part of
        // the object's name.
        if (column)
            result.strSql += QStringLiteral(", ") + Literal(facts, *column);
    }
    else if (facts.bDbmsInformix)
        result.strSql = Fill(facts, kInformixDependencies, record);
    else if (facts.bDbmsDb2)
        result.strSql = BuildDb2DependenciesSql(record);
    // RecordNames returns a new list, so adding the column to it changes nothing in the record.
    // The column is checked whenever it is given, also for a DBMS whose statement leaves it out.
    return RefuseBatchCuttingNames(
        facts, column ? RecordNames(record) << *column : RecordNames(record), result);
}

// Works without the connection's facts, so it quotes the names itself and doesn't call Literal.
// The text holds several statements divided by semicolons: five for a view, three for an alias and
// eight for anything else.
QString BuildDb2DependenciesSql(const CSchemaObjectInfo& record)
{
    // DB2 reads no backslash escapes; quotes doubled are enough.
    const QString name = QuoteSqlLiteral(record.m_strName);
    const QString schema = QuoteSqlLiteral(record.m_strSchema);
    QString sql;
    // The arrays differ in length, and the auto reference keeps each one's size for the loop. A
    // plain pointer parameter would lose it. The quoted names are made once and captured for all
    // pieces.
    const auto append = [&](const auto& pieces)
    {
        for (const char* piece : pieces)
            sql += Fill(piece, name, schema);
    };
    // Types are compared without regard to case, so "VIEW" and "View" choose the same list. An
    // unknown or empty type falls through to the table list.
    if (record.m_strType.compare(QStringLiteral("View"), Qt::CaseInsensitive) == 0)
        append(kDb2View);
    else if (record.m_strType.compare(QStringLiteral("Alias"), Qt::CaseInsensitive) == 0)
        append(kDb2Alias);
    else
        append(kDb2Table);
    return sql;
}
