// The statements of a SQLite command text, cut where the sqlite3 shell cuts
// them. The SQLite driver refuses a text of several statements ("only one
// SQL statement allowed"), so such a text is run one statement at a time.
//
// A statement ends at the first ';' after which the text so far is complete
// by SQLite's own rule (sqlite3_complete): a ';' counts outside '...',
// "...", `...` and [...] (a doubled quote is two quoted tokens in a row),
// outside -- comments (to the line feed) and /* */ comments (not nested);
// and once a statement has begun CREATE [TEMP|TEMPORARY] TRIGGER (EXPLAIN
// and further words may come before CREATE), only a ';' that follows
// "; END" ends it, so the ';'s of the trigger body do not. A quote, name or
// comment left open runs to the end of the text.
//
// Pieces cover the whole text: each runs from the end of the piece before it
// to just after its ';' (the last one to the end of the text), so the pieces
// put together give the text again. A piece holds a statement from its first
// token on, unless that token is its ';' or it has none (space and comments
// only). Any thread; nothing here throws; linear in the text's length.
#pragma once

#include <QString>
#include <QStringView>

#include <vector>

namespace ADODB::detail
{

struct SqliteStatementPiece
{
    qsizetype begin = 0; // the piece is [begin, end) of the text
    qsizetype end = 0;
    // Where its statement starts (its first token), or end when it holds
    // none.
    qsizetype statement = 0;

    bool HasStatement() const { return statement < end; }
};

std::vector<SqliteStatementPiece> SplitSqliteStatements(QStringView text);

// The statements to run, in order: each from its first token to the end of
// its piece (its ';' included), without the space and comments before it.
std::vector<QString> SqliteStatementTexts(const QString& text);

// What a statement (from its first token, as SplitSqliteStatements cuts it)
// does to an open transaction: Ends for COMMIT, END and a ROLLBACK that does
// not go back TO a savepoint; Begins for BEGIN; None otherwise.
enum class SqliteTransactionWord
{
    None,
    Begins,
    Ends
};
SqliteTransactionWord SqliteTransactionWordOf(QStringView statement);

} // namespace ADODB::detail
