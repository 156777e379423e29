// The statements of a PostgreSQL command text, cut where psql cuts them, for
// drivers that run a text of several statements as one unit (psqlODBC): such
// a driver answers an error in any statement with that error alone, and the
// results and notices of the statements before it are lost. Run one at a
// time, every statement keeps its own results, count, notices and error, in
// order.
//
// The lexer has psql's lexical rules, so that a statement ends exactly where
// psql would end it and the server runs what the user wrote: string
// constants ('...' with '' doubling; E'...' with backslash escapes; U&'...';
// B'...', X'...', N'...'; a constant continued after white space holding a
// line end that psql sees), dollar quotes ($tag$...$tag$, opened only by a '$' that starts
// a token: $1 is a parameter, a$b$ one name), quoted identifiers ("...",
// U&"..."), comments (-- to a line feed or carriage return, nested
// /* ... */), parentheses (a stray ')' never counts below zero), and the
// BEGIN ... END body of CREATE [OR REPLACE] FUNCTION or PROCEDURE outside
// parentheses, where CASE ... END nests. A plain '...' takes backslash
// escapes while standard_conforming_strings is off. psql reads a script a
// line at a time and asks the server for that setting before each line, so
// a SET takes effect for the lexing from the next line on; the lexer does
// the same with the setting it is given for each next statement.
//
// The data block of COPY ... FROM STDIN (the lines after the statement's
// line, up to a line "\." or the end of the text, as psql reads them)
// belongs to the statement and is never cut.
//
// Any thread; nothing here throws. Linear in the text's length.
#pragma once

#include <QString>

#include <functional>
#include <vector>

namespace ADODB::detail
{

// One statement of a text, as positions in it.
struct PgStatement
{
    // The span of the text the statement owns: from the end of the span
    // before (white space, comments and empty statements before it are its
    // own) to past its ';', the data block of a COPY FROM STDIN included.
    // The spans of a text follow each other without gap or overlap; white
    // space and comments after the last statement belong to the last span.
    qsizetype begin = 0;
    qsizetype end = 0;
    // What psql sends but its ';': from the first token that is not white
    // space or a line comment (psql drops those) to the end of the last
    // token before the ';'. Never empty.
    qsizetype textBegin = 0;
    qsizetype textEnd = 0;
    // The last token is a line comment, which ends only at a line end: text
    // appended to the statement must come after one.
    bool endsInLineComment = false;
    // A query a cursor can hold with the same meaning: it begins with SELECT,
    // WITH, VALUES or TABLE (perhaps after parentheses) and holds none of
    // INTO, INSERT, UPDATE, DELETE, MERGE or SHARE (data-modifying WITH,
    // SELECT INTO, locking clauses; a column of such a name errs on the safe
    // side).
    bool query = false;
    // COPY ... FROM STDIN or COPY ... TO STDOUT: its data would travel
    // between client and server.
    bool clientCopy = false;
    // A '?' outside quotes and comments: an operator (jsonb's ?, ?| and ?&,
    // geometric ?# ...), which psqlODBC takes for a parameter marker.
    bool questionMark = false;
    // What the statement does to a transaction block the user opened.
    enum class Transaction
    {
        None,
        Begins, // BEGIN, START TRANSACTION
        Ends    // COMMIT, END, ROLLBACK, ABORT, PREPARE TRANSACTION
    };
    Transaction transaction = Transaction::None;
};

// Reads the statements of a text one after another.
class PgStatementLexer
{
public:
    explicit PgStatementLexer(QString text);

    // The next statement; false when the rest of the text holds none.
    // standardStrings is standard_conforming_strings as it is now; it
    // applies from the next line of the text on (and to the first line, on
    // the first call).
    bool Next(bool standardStrings, PgStatement& statement);
    // The same, asking standardStrings for the setting only where it can
    // change the outcome: the two settings lex a text alike unless a
    // backslash stands in it, so the setting is asked only when one stands
    // between the statement's start and the end of the line it ends on (the
    // part of the text whose lexing takes the setting given now).
    bool Next(const std::function<bool()>& standardStrings, PgStatement& statement);

    const QString& Text() const { return m_text; }

private:
    struct Scan;

    // The statement the scan has read, from spanBegin to m_pos; false
    // when it holds nothing to run.
    bool Finish(const Scan& s, qsizetype spanBegin, PgStatement& statement) const;
    // Whether a backslash stands from `from` to the end of the line holding
    // m_pos.
    bool BackslashBeforeLineEnd(qsizetype from);

    QString m_text;
    qsizetype m_pos = 0;
    bool m_started = false;
    bool m_lineSetting = true;   // the setting psql would lex the current line with
    bool m_latestSetting = true; // the setting given last
    // The first backslash at or after where it was last looked for from; -1
    // for none, kNotSearched before the first look.
    static constexpr qsizetype kNotSearched = -2;
    qsizetype m_nextBackslash = kNotSearched;
};

// Every statement of the text, lexed with one setting throughout; the last
// span is extended over white space and comments after it.
std::vector<PgStatement> SplitStatements(const QString& text, bool standardStrings = true);

// The text to send for a statement: its text, with a line feed after a
// final line comment.
QString StatementText(const QString& text, const PgStatement& statement);

} // namespace ADODB::detail
