/*
 * Turns a table or column record and the connection's facts into SELECT text, quoted names and
 * literals. QuotesOf chooses the quote marks that the name helpers use; the two Build functions
 * assemble the column list and table name, and LimitSelect adds the row limit in the server's
 * dialect, with WrapRowCount framing the text for the T-SQL family. RefuseBatchCuttingNames comes
 * last, because only the finished result tells whether "GO" was borrowed as separator. Nothing is
 * kept between calls: what one step has to tell the next travels in the GeneratedSql record.
 */
#include "explorer/GeneratedSql.h"

#include "explorer/GeneratedSqlParts.h"
#include "explorer/SchemaNodeKind.h"

#include "common/Identifiers.h"
#include "execution/BatchSplitter.h"

#include <algorithm>

namespace
{

using namespace generatedsql;

// Puts SET ROWCOUNT in batches of its own around the statement. A limit of 10 gives SET ROWCOUNT
// 10, the separator, the SELECT, the separator and SET ROWCOUNT 0, so the limit does not outlast
// the run. With -1 only the leading reset is written. A limit of 0 adds nothing here, since SET
// ROWCOUNT 0 lifts the limit and would return every row.
void WrapRowCount(const GeneratedSqlFacts& facts, int nRows, GeneratedSql& result)
{
    const QString sep = SeparatorFor(facts, result);
    if (nRows == -1)
        result.strSql =
            QStringLiteral("SET ROWCOUNT 0\n") + sep + QLatin1Char('\n') + result.strSql;
    else if (nRows > 0 && !facts.bSqlServer7)
        result.strSql = QStringLiteral("SET ROWCOUNT %1\n").arg(nRows) + sep + QLatin1Char('\n') +
                        result.strSql + QLatin1Char('\n') + sep +
                        QStringLiteral("\nSET ROWCOUNT 0");
}

// The SELECT with its row limit; bColumns: a SELECT of chosen columns.
void LimitSelect(const GeneratedSqlFacts& facts, const QString& list, const QString& table,
                 int nRows, bool bColumns, GeneratedSql& result)
{
    QString sql = QStringLiteral("SELECT ") + list + QStringLiteral(" FROM ") + table;
    // A negative limit leaves the plain SELECT. A DBMS that none of the branches names gets no
    // positive limit in its text; there only 0 matters, adding a condition that is never true,
    // except for a whole-table SELECT over MSOLAP.
    if (nRows >= 0)
    {
        // 64-bit: the Oracle limit is one above the largest row limit.
        const qint64 n = nRows;
        // ROWNUM starts at 1 and is compared with "less than", so a limit of 10 becomes ROWNUM <
        // 11, and 0 becomes ROWNUM < 1, which no row meets.
        if (facts.bDbmsOracle)
            sql += QStringLiteral(" WHERE ROWNUM < %1").arg(n > 0 ? n + 1 : 1);
        else if (facts.bDbmsDb2)
            sql += n > 0 ? QStringLiteral(" FETCH FIRST %1 ROWS ONLY").arg(n)
                         : QStringLiteral(" WHERE 1 = 2");
        else if ((facts.bFileDatabase && !facts.bDbmsSqlite) || facts.bDbmsVisualFoxPro ||
                 facts.bSqlServer7 || facts.bDbmsIngres || facts.bDbmsPervasive)
        {
            // TOP stands before the column list, so the statement is built anew instead of
            // extended. For 0 the false condition returns the columns without rows.
            if (n > 0)
            {
                sql = QStringLiteral("SELECT TOP %1 ").arg(n) + list + QStringLiteral(" FROM ") +
                      table;
                // Visual FoxPro accepts TOP only together with ORDER BY; 1 stands for the first
                // column of the list.
                if (facts.bDbmsVisualFoxPro)
                    sql += QStringLiteral(" ORDER BY 1");
            }
            else
                sql += QStringLiteral(" WHERE 1 = 2");
        }
        else if (facts.bDbmsInformix)
        {
            if (n > 0)
                sql = QStringLiteral("SELECT FIRST %1 ").arg(n) + list + QStringLiteral(" FROM ") +
                      table;
            else
                sql += QStringLiteral(" WHERE 1 = 2");
        }
        else if (facts.bDbmsMySql)
            sql += QStringLiteral(" LIMIT %1 ").arg(n);
        else if (n == 0 &&
                 (bColumns || !facts.strConnectionString.contains(QStringLiteral("PROVIDER=MSOLAP"),
                                                                  Qt::CaseInsensitive)))
            sql += QStringLiteral(" WHERE 1 = 2");
    }
    // Drops the blank that the LIMIT form ends with. This comes before WrapRowCount, which needs
    // the finished SELECT to put its batches around.
    result.strSql = sql.trimmed();
    if (facts.bTSqlFamily)
        WrapRowCount(facts, nRows, result);
}

} // namespace

std::optional<int> ParseRowLimit(const QString& text)
{
    const QString digits = text.trimmed();
    if (digits.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (const QChar c : digits)
    {
        // A sign is refused as well, so the -1 that stands for all rows cannot come from typed
        // text.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        // Capping at every digit holds the value at 2147483648 or less, so the next multiplication
        // by ten cannot overflow 64 bits. The loop still reads on to the end: "99999999999" gives
        // 2147483647, but "99999999999x" gives nullopt.
        value = std::min<qint64>(value * 10 + (c.unicode() - '0'), qint64(kMaxRowLimit) + 1);
    }
    return int(std::min<qint64>(value, kMaxRowLimit));
}

QString QuoteSqlLiteral(const QString& value, bool bBackslashEscapes)
{
    QString inner = value;
    // Where backslashes escape, a value ending in one would otherwise swallow the closing quote
    // and let the literal run on into the statement.
    if (bBackslashEscapes)
        inner.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    inner.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

QString GeneratedProcedureName(const GeneratedSqlFacts& facts, const CSchemaObjectInfo& record)
{
    const QString& name = record.m_strName;
    if (!facts.bTSqlFamily || record.m_nKind != kindProcedure)
        return name;
    // Searching from the end keeps earlier semicolons in the name. The tail must be one or more
    // digits: "p;1" becomes "p", while "p;" and "p;x" are returned whole.
    const qsizetype semicolon = name.lastIndexOf(QLatin1Char(';'));
    if (semicolon < 0 || semicolon + 1 == name.size())
        return name;
    for (qsizetype i = semicolon + 1; i < name.size(); ++i)
    {
        if (name.at(i) < QLatin1Char('0') || name.at(i) > QLatin1Char('9'))
            return name;
    }
    return name.left(semicolon);
}

std::pair<QString, QString> GeneratedQuotes(const GeneratedSqlFacts& facts)
{
    const Quotes q = QuotesOf(facts);
    return {q.open, q.close};
}

QString GeneratedObjectName(const GeneratedSqlFacts& facts, const CSchemaObjectInfo& record)
{
    const Quotes q = QuotesOf(facts);
    const QString& sep = facts.strCatalogSeparator;
    // MySQL's driver may give a table of another database as "db.table";
    // only a leading part equal to the record's own catalog is taken for
    // that, so a table whose own name holds the separator keeps its name.
    const QString table = facts.bDbmsMySql
                              ? MySqlObjectName(record.m_strName, record.m_strCatalog, sep)
                              : record.m_strName;
    // A changed length means that the leading catalog part was taken off. The catalog is then
    // written back as a quoted name of its own, because quoting "db.t" as a whole would name a
    // single table called that.
    if (table.size() != record.m_strName.size())
        return q.Qualified(record.m_strSchema, record.m_strCatalog, facts.strSchemaSeparator) +
               sep + q.Name(table);
    return q.Qualified(record.m_strSchema, record.m_strName, facts.strSchemaSeparator);
}

QString BatchCuttingNameRefusal(const GeneratedSqlFacts& facts, const QStringList& names,
                                const QString& separator)
{
    if (separator.isEmpty())
        return QString();
    const Quotes q = QuotesOf(facts);
    for (const QString& name : names)
    {
        // Only a name with a line break can put a line of its own into the statement, so the
        // others skip the trial splits.
        if (!name.contains(QLatin1Char('\n')) && !name.contains(QLatin1Char('\r')))
            continue;
        // The splitter's own reading decides: a form it cuts in two holds
        // a separator line (a first or last line counts too, as a name may
        // begin or end a line of the statement).
        const QString quoted = q.Name(name);
        // Each form is tried because quoting changes the outer lines. For a name made of GO, a
        // line break and x, the bare form's first line is GO, while the quoted form's first line
        // begins with a quote mark.
        for (const QString& form : {name, quoted, Literal(facts, name), QuoteSqlLiteral(quoted),
                                    QuoteSqlLiteral(name, true)})
        {
            if (SplitQueryBatches(form, separator).size() > 1)
            {
                QString shown = name;
                // The pair is replaced first; the next step alone would turn it into two line
                // breaks in the message.
                shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
                shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
                return QStringLiteral("No statement is made for the name \"%1\": one of its "
                                      "lines is the batch separator \"%2\", which would end "
                                      "the batch in the middle of the name and run the rest "
                                      "of it as a batch of its own.")
                    .arg(shown, separator);
            }
        }
    }
    return QString();
}

GeneratedSql BuildTableSelectSql(const GeneratedSqlFacts& facts, const CSchemaObjectInfo& table,
                                 bool bIncludeColNames, const QStringList& columns, int nRows)
{
    GeneratedSql result;
    const QString tableText = GeneratedObjectName(facts, table);
    result.strObjectText = tableText;
    QString list;
    if (!bIncludeColNames)
        list = QStringLiteral("*");
    else if (columns.isEmpty())
        list = facts.bDbmsText ? QStringLiteral("*") : tableText + QStringLiteral(".*");
    else
    {
        QStringList quoted;
        for (const QString& column : columns)
            quoted << Quoted(facts, column);
        list = quoted.join(QStringLiteral(", "));
    }
    // Passes false for bColumns even when columns are listed. This matters only in the last branch
    // of LimitSelect, for a limit of 0 over MSOLAP.
    LimitSelect(facts, list, tableText, nRows, false, result);
    return RefuseBatchCuttingNames(facts, RecordNames(table) + columns, result);
}

// Needs at least one column: unlike BuildTableSelectSql, it has no "*" to fall back on when the
// list is empty.
GeneratedSql BuildColumnSelectSql(const GeneratedSqlFacts& facts, const CSchemaObjectInfo& table,
                                  const QStringList& columns, int nRows)
{
    GeneratedSql result;
    const QString tableText = GeneratedObjectName(facts, table);
    QStringList quoted;
    for (const QString& column : columns)
        quoted << Quoted(facts, column);
    const QString list = quoted.join(QStringLiteral(", "));
    // One column gives the table and column name; several give the table name and "_", so the text
    // does not grow with the selection.
    result.strObjectText =
        tableText + QLatin1Char('.') + (quoted.size() > 1 ? QStringLiteral("_") : list);
    LimitSelect(facts, list, tableText, nRows, true, result);
    return RefuseBatchCuttingNames(facts, RecordNames(table) + columns, result);
}

namespace generatedsql
{

Quotes QuotesOf(const GeneratedSqlFacts& facts)
{
    // Both marks must have been reported. If one is missing the other is ignored too, so the
    // opening and closing marks come from the same source.
    if (!facts.strQuotePrefix.isEmpty() && !facts.strQuoteSuffix.isEmpty())
        return {facts.strQuotePrefix, facts.strQuoteSuffix};
    const QString doubleQuote = QStringLiteral("\"");
    // MySQL reads double quotes as strings unless ANSI_QUOTES is on; its
    // backquotes always delimit names.
    if (facts.bDbmsMySql)
        return {QStringLiteral("`"), QStringLiteral("`")};
    // SQL Anywhere reads brackets as delimiters whatever QUOTED_IDENTIFIER
    // says.
    if (facts.bDbmsSqlAnywhere)
        return {QStringLiteral("["), QStringLiteral("]")};
    // Informix without DELIMIDENT and Sybase ASE with quoted_identifier off
    // read double quotes as strings and have no other delimiter.
    if (facts.bDbmsInformix || facts.bDbmsSybase)
        return {doubleQuote, doubleQuote, true};
    return {doubleQuote, doubleQuote};
}

// Tells whether a name can stand without quotes. Letters and digits are judged by Unicode, and "$"
// is allowed only after the first character: "Order_1" and "#tmp" pass, while "1st", "a b" and an
// empty name do not.
bool IsPlainIdentifier(const QString& name)
{
    if (name.isEmpty())
        return false;
    const QChar first = name.at(0);
    if (!first.isLetter() && first != QLatin1Char('_') && first != QLatin1Char('#'))
        return false;
    return std::all_of(name.begin(), name.end(),
                       [](QChar c)
                       {
                           return c.isLetterOrNumber() || c == QLatin1Char('_') ||
                                  c == QLatin1Char('$') || c == QLatin1Char('#');
                       });
}

// QuotesOf sets bBarePlainNames only for Informix and Sybase without reported quote marks; for
// other servers even a plain name is quoted.
QString Quotes::Name(const QString& name) const
{
    if (bBarePlainNames && IsPlainIdentifier(name))
        return name;
    return QuoteIdentifier(open, name, close);
}

// Quotes the two parts separately, so a separator inside one stays part of it: schema a.b and name
// c give "a.b"."c". Without a schema no separator is written.
QString Quotes::Qualified(const QString& schema, const QString& name,
                          const QString& separator) const
{
    if (schema.isEmpty())
        return Name(name);
    return Name(schema) + separator + Name(name);
}

QString Quoted(const GeneratedSqlFacts& facts, const QString& name)
{
    return QuotesOf(facts).Name(name);
}

// A name compared as a value. PostgreSQL reads backslashes as escapes only
// in E'' strings or with standard_conforming_strings off; an E'' string with
// the backslashes doubled reads the same under either setting.
QString Literal(const GeneratedSqlFacts& facts, const QString& value)
{
    if (facts.bDbmsPostgreSql && value.contains(QLatin1Char('\\')))
        return QLatin1Char('E') + QuoteSqlLiteral(value, true);
    // Backslashes are doubled only for MySQL here, since a server that does not read them as
    // escapes would compare two characters instead of one.
    return QuoteSqlLiteral(value, facts.bDbmsMySql);
}

// The literal naming an object to a T-SQL system procedure, which parses its
// argument as a possibly quoted multi-part name.
QString TSqlObjectLiteral(const GeneratedSqlFacts& facts, const CSchemaObjectInfo& record)
{
    // Quotes twice, first as identifiers and then as a string: schema dbo and name it's give
    // '"dbo"."it''s"' with double quotes as marks. The group number has to go first, as inside the
    // quotes it would count as part of the name.
    return QuoteSqlLiteral(QuotesOf(facts).Qualified(
        record.m_strSchema, GeneratedProcedureName(facts, record), QStringLiteral(".")));
}

GeneratedSql RefuseBatchCuttingNames(const GeneratedSqlFacts& facts, const QStringList& names,
                                     GeneratedSql result)
{
    if (result.strSql.isEmpty())
        return result;
    // The window's separator wins, and "GO" counts only if the statement borrowed it. With
    // neither, the separator is empty and no name is refused.
    const QString separator = !facts.strBatchSeparator.isEmpty() ? facts.strBatchSeparator
                              : result.bTempSeparator            ? QStringLiteral("GO")
                                                                 : QString();
    const QString refusal = BatchCuttingNameRefusal(facts, names, separator);
    if (refusal.isEmpty())
        return result;
    // Starts from a fresh record, so neither the statement nor a run switch such as bTempSeparator
    // is left beside the refusal.
    GeneratedSql refused;
    refused.strRefusal = refusal;
    return refused;
}

QStringList RecordNames(const CSchemaObjectInfo& record)
{
    return {record.m_strCatalog, record.m_strSchema, record.m_strName};
}

// The separator the statement's batches are split by: the window's, or
// "GO" for this run only when the window has none.
QString SeparatorFor(const GeneratedSqlFacts& facts, GeneratedSql& result)
{
    if (!facts.strBatchSeparator.isEmpty())
        return facts.strBatchSeparator;
    // RefuseBatchCuttingNames reads this flag to know that names must be checked against "GO", so
    // it has to be set before that call.
    result.bTempSeparator = true;
    return QStringLiteral("GO");
}

} // namespace generatedsql

QString GeneratedColumnNames(const GeneratedSqlFacts& facts, const CSchemaObjectInfo& table,
                             const QStringList& columns, bool bIncludeTable)
{
    // The prefix is repeated before each column, so t with a and b gives "t"."a", "t"."b". With no
    // columns the result is empty, even when the table name was asked for.
    const QString prefix =
        bIncludeTable ? GeneratedObjectName(facts, table) + QLatin1Char('.') : QString();
    QStringList names;
    for (const QString& column : columns)
        names.append(prefix + Quoted(facts, column));
    return names.join(QStringLiteral(", "));
}
