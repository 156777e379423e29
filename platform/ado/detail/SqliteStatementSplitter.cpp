/*
 * Cuts SQL text into statements at the semicolons that really end them, and tells whether a
 * statement opens or closes a transaction. The Lexer skips space and comments, reduces the rest to
 * a few token kinds, and feeds them to Next, whose state decides whether a ';' is a boundary or
 * belongs to a trigger body. Pieces are positions in the caller's text, which SqliteStatementTexts
 * turns into strings. SqliteTransactionWordOf works apart from the Lexer, with a small word reader
 * of its own, and looks only at a statement's leading words.
 */
#include "platform/ado/detail/SqliteStatementSplitter.h"

namespace ADODB::detail
{
namespace
{

// What the completeness rule tells apart. Space and comments change
// nothing and are skipped before a token is read.
enum class Token
{
    semicolon,
    explain,
    create,
    temp,
    trigger,
    end,
    other,
};

// Where a statement stands after the tokens read so far.
enum class State
{
    start,       // before its first token
    normal,      // any statement: the next ';' ends it
    explain,     // EXPLAIN and words after it: CREATE may still follow
    create,      // [EXPLAIN ...] CREATE [TEMP]: TRIGGER may still follow
    trigger,     // in a trigger: only "; END ;" ends it
    triggerSemi, // in a trigger after a ';'
    triggerEnd,  // in a trigger after "; END"
};

// Returning to start on a semicolon is what ends a statement. For CREATE TRIGGER t ... BEGIN
// DELETE FROM b; END; the first ';' leads to triggerSemi, END to triggerEnd, and the last ';' to
// start, so the whole text is one statement.
State Next(State state, Token token)
{
    switch (state)
    {
    case State::start:
        if (token == Token::explain)
            return State::explain;
        if (token == Token::create)
            return State::create;
        return token == Token::semicolon ? State::start : State::normal;
    case State::normal:
        return token == Token::semicolon ? State::start : State::normal;
    case State::explain:
        if (token == Token::semicolon)
            return State::start;
        if (token == Token::create)
            return State::create;
        // Other words keep the EXPLAIN prefix open, so EXPLAIN QUERY PLAN CREATE TRIGGER is still
        // recognized as a trigger.
        return token == Token::other ? State::explain : State::normal;
    case State::create:
        if (token == Token::semicolon)
            return State::start;
        if (token == Token::temp)
            return State::create;
        return token == Token::trigger ? State::trigger : State::normal;
    case State::trigger:
        return token == Token::semicolon ? State::triggerSemi : State::trigger;
    case State::triggerSemi:
        if (token == Token::semicolon)
            return State::triggerSemi;
        // END counts only straight after a ';', so the END of a CASE expression inside the body
        // does not close the trigger.
        return token == Token::end ? State::triggerEnd : State::trigger;
    case State::triggerEnd:
        return token == Token::semicolon ? State::start : State::trigger;
    }
    return State::normal;
}

// The characters of an unquoted word, SQLite's identifier characters:
// ASCII letters and digits, '_', '$' and every character beyond ASCII.
bool IsWordChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
           u == u'_' || u == u'$' || u >= 0x80;
}

bool IsSpace(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || u == u'\t' || u == u'\n' || u == u'\f' || u == u'\r';
}

// Keywords are matched in ASCII letters only, as SQLite matches them.
bool IsKeyword(QStringView word, QLatin1StringView keyword)
{
    if (word.size() != keyword.size())
        return false;
    for (qsizetype i = 0; i < word.size(); ++i)
    {
        char16_t u = word[i].unicode();
        if (u >= u'A' && u <= u'Z')
            u = static_cast<char16_t>(u - u'A' + u'a');
        if (u != keyword[i].unicode())
            return false;
    }
    return true;
}

Token WordToken(QStringView word)
{
    if (IsKeyword(word, QLatin1StringView("create")))
        return Token::create;
    if (IsKeyword(word, QLatin1StringView("temp")) ||
        IsKeyword(word, QLatin1StringView("temporary")))
        return Token::temp;
    if (IsKeyword(word, QLatin1StringView("trigger")))
        return Token::trigger;
    if (IsKeyword(word, QLatin1StringView("end")))
        return Token::end;
    if (IsKeyword(word, QLatin1StringView("explain")))
        return Token::explain;
    return Token::other;
}

class Lexer
{
public:
    explicit Lexer(QStringView text) : m_text(text) {}

    // Pieces follow each other without gaps: each begins where the one before ended, and leading
    // space and comments belong to the piece they precede. In "a; ;b" the pieces cover 0 to 2, 2
    // to 4 and 4 to 5, and the middle one has no statement.
    std::vector<SqliteStatementPiece> Run()
    {
        std::vector<SqliteStatementPiece> pieces;
        SqliteStatementPiece piece;
        bool hasToken = false;
        State state = State::start;
        while (m_pos < m_text.size())
        {
            if (SkipSpaceOrComment())
                continue;
            const qsizetype tokenStart = m_pos;
            const Token token = ReadToken();
            if (!hasToken)
            {
                hasToken = true;
                // A lone ';' is no statement; -1 marks that until Close knows the end of the
                // piece.
                piece.statement = token == Token::semicolon ? -1 : tokenStart;
            }
            state = Next(state, token);
            // Both conditions are needed: within a trigger a semicolon leaves the state away from
            // start, and the piece goes on.
            if (token == Token::semicolon && state == State::start)
            {
                piece.end = m_pos;
                Close(piece, pieces);
                piece = SqliteStatementPiece{m_pos, m_pos, m_pos};
                hasToken = false;
            }
        }
        // Text after the last boundary becomes a piece too, whether it is an unterminated
        // statement or only space and comments.
        if (piece.begin < m_text.size())
        {
            piece.end = m_text.size();
            if (!hasToken)
                piece.statement = -1;
            Close(piece, pieces);
        }
        return pieces;
    }

private:
    // Needs piece.end set already, because a piece without a statement gets its statement position
    // moved there, leaving an empty range.
    static void Close(SqliteStatementPiece piece, std::vector<SqliteStatementPiece>& pieces)
    {
        if (piece.statement < 0)
            piece.statement = piece.end;
        pieces.push_back(piece);
    }

    // Past the end this gives a null character, which matches neither '-' nor '*', so looking one
    // ahead is valid at the last character.
    QChar At(qsizetype pos) const { return pos < m_text.size() ? m_text[pos] : QChar(); }

    // Skips space, a -- comment to its line feed (kept as space) or a /* */
    // comment; a comment left open runs to the end of the text.
    bool SkipSpaceOrComment()
    {
        const QChar c = m_text[m_pos];
        if (IsSpace(c))
        {
            ++m_pos;
            return true;
        }
        if (c == u'-' && At(m_pos + 1) == u'-')
        {
            const qsizetype lineEnd = m_text.indexOf(u'\n', m_pos + 2);
            m_pos = lineEnd < 0 ? m_text.size() : lineEnd + 1;
            return true;
        }
        if (c == u'/' && At(m_pos + 1) == u'*')
        {
            const qsizetype close = m_text.indexOf(QStringView(u"*/"), m_pos + 2);
            m_pos = close < 0 ? m_text.size() : close + 2;
            return true;
        }
        return false;
    }

    // Moves forward by at least one character on each call, which is what lets the loop in Run
    // finish.
    Token ReadToken()
    {
        const QChar c = m_text[m_pos];
        if (c == u';')
        {
            ++m_pos;
            return Token::semicolon;
        }
        // Semicolons and keywords inside quotes must not be seen. A doubled quote needs no special
        // case: 'it''s' reads as two adjacent tokens of kind other, which leaves the state the
        // same. An unclosed quote takes the rest of the text.
        if (c == u'\'' || c == u'"' || c == u'`' || c == u'[')
        {
            const char16_t close = c == u'[' ? u']' : c.unicode();
            const qsizetype at = m_text.indexOf(QChar(close), m_pos + 1);
            m_pos = at < 0 ? m_text.size() : at + 1;
            return Token::other;
        }
        if (IsWordChar(c))
        {
            const qsizetype start = m_pos;
            // The word is read whole before it is compared, so endpoint is not taken for END.
            while (m_pos < m_text.size() && IsWordChar(m_text[m_pos]))
                ++m_pos;
            return WordToken(m_text.mid(start, m_pos - start));
        }
        ++m_pos;
        return Token::other;
    }

    QStringView m_text;
    qsizetype m_pos = 0;
};

} // namespace

std::vector<SqliteStatementPiece> SplitSqliteStatements(QStringView text)
{
    return Lexer(text).Run();
}

// Each text starts at the statement's first token and keeps its closing ';', so comments before it
// are dropped while those inside it stay.
std::vector<QString> SqliteStatementTexts(const QString& text)
{
    std::vector<QString> statements;
    for (const SqliteStatementPiece& piece : SplitSqliteStatements(text))
        if (piece.HasStatement())
            statements.push_back(text.mid(piece.statement, piece.end - piece.statement));
    return statements;
}

namespace
{
// The words of a statement from position at on, past space and comments;
// empty at the end or at anything that is not a word.
QStringView NextWord(QStringView text, qsizetype& at)
{
    for (;;)
    {
        while (at < text.size() && text[at].isSpace())
            ++at;
        if (text.mid(at).startsWith(u"--"))
        {
            while (at < text.size() && text[at] != QLatin1Char('\n'))
                ++at;
            // The line feed itself is still unread; the next round skips it as space.
            continue;
        }
        if (text.mid(at).startsWith(u"/*"))
        {
            const qsizetype close = text.indexOf(u"*/", at + 2);
            at = close < 0 ? text.size() : close + 2;
            continue;
        }
        break;
    }
    // The position is left behind the word, so a second call continues with the following one. At
    // a ';' or a quote it does not move and the result is empty.
    const qsizetype begin = at;
    while (at < text.size() && (text[at].isLetterOrNumber() || text[at] == QLatin1Char('_')))
        ++at;
    return text.mid(begin, at - begin);
}

bool IsWord(QStringView word, const char* expected)
{
    return word.compare(QLatin1String(expected), Qt::CaseInsensitive) == 0;
}
} // namespace

// Words are compared without regard to case. END is SQLite's synonym for COMMIT, so both count as
// ending the transaction.
SqliteTransactionWord SqliteTransactionWordOf(QStringView statement)
{
    qsizetype at = 0;
    const QStringView first = NextWord(statement, at);
    if (IsWord(first, "BEGIN"))
        return SqliteTransactionWord::Begins;
    if (IsWord(first, "COMMIT") || IsWord(first, "END"))
        return SqliteTransactionWord::Ends;
    if (IsWord(first, "ROLLBACK"))
    {
        // ROLLBACK TO a savepoint leaves the transaction open, with or without the optional word
        // TRANSACTION in between. Plain ROLLBACK; finds no further word and ends it.
        QStringView next = NextWord(statement, at);
        if (IsWord(next, "TRANSACTION"))
            next = NextWord(statement, at);
        return IsWord(next, "TO") ? SqliteTransactionWord::None : SqliteTransactionWord::Ends;
    }
    return SqliteTransactionWord::None;
}

} // namespace ADODB::detail
