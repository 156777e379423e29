#include "platform/ado/detail/StatementSplitter.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace ADODB::detail
{
namespace
{

bool IsNewline(char16_t c)
{
    return c == u'\n' || c == u'\r';
}

constexpr bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Every character outside ASCII is a letter to psql, which sees the bytes of
// its UTF-8 (all 0x80 and above).
constexpr bool IsIdentStart(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c >= 0x80;
}

// Which ASCII characters go on a name: asked of every character of every
// word, so a table rather than a chain of ranges.
constexpr std::array<bool, 0x80> kIdentPartAscii = []
{
    std::array<bool, 0x80> table{};
    for (char16_t c = 0; c < 0x80; ++c)
        table[c] = IsIdentStart(c) || IsDigit(c) || c == u'$';
    return table;
}();

bool IsIdentPart(char16_t c)
{
    return c >= 0x80 || kIdentPartAscii[c];
}

bool IsTagPart(char16_t c)
{
    return IsIdentStart(c) || IsDigit(c);
}

// What a character can begin, told by one look-up rather than a chain of
// comparisons: the lexer asks it of every token's first character.
enum class Lead : unsigned char
{
    Other,     // a token of one character
    Space,     // white space but a line feed
    LineFeed,  // a line feed
    Minus,     // '-', a line comment when another follows
    Slash,     // '/', a block comment when '*' follows
    Quote,     // '\''
    Quotes,    // '"'
    Dollar,    // '$'
    Digit,     // '0'..'9'
    Dot,       // '.', a number when a digit follows
    Letter,    // a name's first character
    Semicolon, // ';'
    Open,      // '('
    Close,     // ')'
    Question   // '?'
};

constexpr std::array<Lead, 0x80> kLeadAscii = []
{
    std::array<Lead, 0x80> table{};
    for (char16_t c = 0; c < 0x80; ++c)
    {
        Lead lead = Lead::Other;
        if (c == u'\n')
            lead = Lead::LineFeed;
        else if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\f')
            lead = Lead::Space;
        else if (c == u'-')
            lead = Lead::Minus;
        else if (c == u'/')
            lead = Lead::Slash;
        else if (c == u'\'')
            lead = Lead::Quote;
        else if (c == u'"')
            lead = Lead::Quotes;
        else if (c == u'$')
            lead = Lead::Dollar;
        else if (IsDigit(c))
            lead = Lead::Digit;
        else if (c == u'.')
            lead = Lead::Dot;
        else if (IsIdentStart(c))
            lead = Lead::Letter;
        else if (c == u';')
            lead = Lead::Semicolon;
        else if (c == u'(')
            lead = Lead::Open;
        else if (c == u')')
            lead = Lead::Close;
        else if (c == u'?')
            lead = Lead::Question;
        table[c] = lead;
    }
    return table;
}();

Lead LeadOf(char16_t c)
{
    return c < 0x80 ? kLeadAscii[c] : Lead::Letter;
}

// ASCII case-insensitive comparison with an upper-case keyword, as psql's
// pg_strcasecmp. The keyword's length is known when compiled, so most words
// are told apart by their length alone.
template <std::size_t N>
bool IsWord(QStringView word, const char (&keyword)[N])
{
    constexpr auto length = static_cast<qsizetype>(N - 1);
    if (word.size() != length)
        return false;
    for (qsizetype i = 0; i < length; ++i)
    {
        char16_t c = word[i].unicode();
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
        if (c != static_cast<unsigned char>(keyword[i]))
            return false;
    }
    return true;
}

// String constants differ in what ends them.
enum class Quote
{
    Standard, // '...' with standard_conforming_strings on, U&'...'
    Escape,   // E'...', and '...' with the setting off: backslash escapes
    Bits      // B'...', X'...': neither escapes nor doubled quotes
};

} // namespace

// The state of the statement being read: psql's parenthesis and BEGIN
// counts, what its words say, and where its text begins and ends.
struct PgStatementLexer::Scan
{
    const char16_t* d = nullptr;
    qsizetype n = 0;
    qsizetype pos = 0;

    int parenDepth = 0;
    int beginDepth = 0;
    // psql's test for CREATE [OR REPLACE] FUNCTION / PROCEDURE: the first
    // letters of those words among the first four words, by position.
    char identifiers[4] = {};
    int identifierCount = 0;

    qsizetype textBegin = -1; // -1 until the first token psql keeps
    qsizetype textEnd = -1;
    bool content = false; // a token other than a comment
    bool endsInLineComment = false;

    // The first words (after leading parentheses) and a few facts of all.
    qsizetype tokens = 0; // tokens other than '(' before the first word
    QStringView firstWord;
    QStringView secondWord;
    int words = 0;
    bool blocksCursor = false;
    bool sawTo = false;
    bool sawChain = false;
    bool sawNo = false;
    bool sawPrepared = false;
    bool copyIn = false;
    bool copyOut = false;
    QStringView lastTopWord; // the token before, when it was a word outside parentheses
    bool questionMark = false;
    // What the first word leaves to be found out, so that the words after
    // it are looked at only for that (most statements want nothing).
    bool mayBeRoutine = true;      // it is CREATE: a routine body may follow
    bool mayBeQuery = true;        // a cursor may hold it
    bool mayEndTransaction = true; // its TO, CHAIN, NO, PREPARED count
    bool mayBeCopy = true;         // its FROM STDIN or TO STDOUT count

    void Reset()
    {
        parenDepth = 0;
        beginDepth = 0;
        identifierCount = 0;
        textBegin = -1;
        textEnd = -1;
        content = false;
        endsInLineComment = false;
        tokens = 0;
        firstWord = {};
        secondWord = {};
        words = 0;
        blocksCursor = false;
        sawTo = sawChain = sawNo = sawPrepared = false;
        copyIn = copyOut = false;
        lastTopWord = {};
        questionMark = false;
        mayBeRoutine = mayBeQuery = mayEndTransaction = mayBeCopy = true;
    }

    char16_t At(qsizetype i) const { return i < n ? d[i] : u'\0'; }

    // A token from..to that psql keeps in the statement.
    void Token(qsizetype from, qsizetype to, bool isContent)
    {
        if (textBegin < 0)
            textBegin = from;
        textEnd = to;
        endsInLineComment = false;
        if (isContent)
            content = true;
    }

    // A token that is neither a word nor a comment.
    void Other(qsizetype from, qsizetype to)
    {
        Token(from, to, true);
        lastTopWord = {};
        if (words == 0 && !(to - from == 1 && d[from] == u'('))
            ++tokens;
    }

    void LineComment()
    {
        qsizetype end = pos + 2;
        while (end < n && !IsNewline(d[end]))
            ++end;
        // psql drops a line comment before the statement's first token.
        if (textBegin >= 0)
        {
            textEnd = end;
            endsInLineComment = true;
        }
        pos = end;
    }

    void BlockComment()
    {
        const qsizetype from = pos;
        qsizetype end = pos + 2;
        int depth = 0;
        while (end < n)
        {
            if (d[end] == u'/' && At(end + 1) == u'*')
            {
                ++depth;
                end += 2;
            }
            else if (d[end] == u'*' && At(end + 1) == u'/')
            {
                end += 2;
                if (depth-- == 0)
                    break;
            }
            else
                ++end;
        }
        pos = std::min(end, n);
        Token(from, pos, false);
    }

    // Where a string constant that closed just before `after` goes on, past
    // the quote that continues it, or 0 where it does not. The server
    // continues a constant over white space (line comments allowed) that
    // holds a line end; psql lexes a line at a time without its line feed,
    // so for psql that line end can only be a carriage return, on one line:
    // the line the constant closed on, or the next that is not empty when
    // it closed at the very end of its line.
    qsizetype Continuation(qsizetype after) const
    {
        while (after < n && d[after] == u'\n')
            ++after;
        bool newline = false;
        while (after < n)
        {
            const char16_t c = d[after];
            if (c == u'\r')
            {
                newline = true;
                ++after;
            }
            else if (c == u' ' || c == u'\t' || c == u'\f')
                ++after;
            else if (c == u'-' && At(after + 1) == u'-')
            {
                // The comment must end on this line, at a carriage return.
                after += 2;
                while (after < n && !IsNewline(d[after]))
                    ++after;
                if (At(after) != u'\r')
                    return 0;
            }
            else
                break;
        }
        return newline && At(after) == u'\'' ? after + 1 : 0;
    }

    // From the opening quote at pos to past the closing one; a continued
    // constant goes on in the kind it began as.
    void QuotedString(qsizetype from, Quote kind)
    {
        const QStringView all(d, n);
        qsizetype i = pos + 1;
        while (i < n)
        {
            // Without escapes only a quote can end the constant: go straight
            // to the next one.
            if (kind != Quote::Escape)
            {
                i = all.indexOf(QChar(u'\''), i);
                if (i < 0)
                {
                    i = n;
                    break;
                }
            }
            const char16_t c = d[i];
            if (c == u'\\' && kind == Quote::Escape)
            {
                i += 2;
                continue;
            }
            if (c != u'\'')
            {
                ++i;
                continue;
            }
            if (kind != Quote::Bits && At(i + 1) == u'\'')
            {
                i += 2;
                continue;
            }
            if (const qsizetype continued = Continuation(i + 1); continued > 0)
            {
                i = continued;
                continue;
            }
            i += 1;
            break;
        }
        pos = std::min(i, n);
        Other(from, pos);
    }

    // A quoted identifier from the '"' at pos; "" stands for itself.
    void QuotedIdentifier(qsizetype from)
    {
        qsizetype i = pos + 1;
        while (i < n)
        {
            if (d[i] != u'"')
                ++i;
            else if (At(i + 1) == u'"')
                i += 2;
            else
            {
                ++i;
                break;
            }
        }
        pos = std::min(i, n);
        Other(from, pos);
    }

    // $tag$ at pos (the tag empty or a name without '$'): its length, or 0.
    qsizetype DollarTag() const
    {
        qsizetype i = pos + 1;
        if (i < n && IsIdentStart(d[i]))
            while (i < n && IsTagPart(d[i]))
                ++i;
        return i < n && d[i] == u'$' ? i + 1 - pos : 0;
    }

    void DollarQuote(qsizetype tagLength)
    {
        const QStringView all(d, n);
        const QStringView tag = all.mid(pos, tagLength);
        const qsizetype close = all.indexOf(tag, pos + tagLength);
        const qsizetype from = pos;
        pos = close < 0 ? n : close + tagLength;
        Other(from, pos);
    }

    // An integer, decimal or real; what follows starts a token of its own
    // (1E'x' is 1 and an E'' string).
    void Number()
    {
        const qsizetype from = pos;
        qsizetype i = pos;
        while (i < n && IsDigit(d[i]))
            ++i;
        // "1..10" is 1, "..", 10.
        if (i < n && d[i] == u'.' && !(i > from && At(i + 1) == u'.'))
        {
            ++i;
            while (i < n && IsDigit(d[i]))
                ++i;
        }
        if (i < n && (d[i] == u'e' || d[i] == u'E'))
        {
            qsizetype exponent = i + 1;
            if (At(exponent) == u'+' || At(exponent) == u'-')
                ++exponent;
            if (IsDigit(At(exponent)))
            {
                while (exponent < n && IsDigit(d[exponent]))
                    ++exponent;
                i = exponent;
            }
        }
        pos = i;
        Other(from, pos);
    }

    void Word()
    {
        const qsizetype from = pos;
        // The NUL after the text ends a name as any character that is none.
        while (IsIdentPart(d[pos]))
            ++pos;
        Token(from, pos, true);
        // Past its first two words a statement whose first word leaves
        // nothing open is only cut, not read further.
        if (words >= 2 && !mayBeRoutine && !mayBeQuery && !mayEndTransaction && !mayBeCopy)
            return;
        const QStringView word(d + from, pos - from);
        TrackRoutineBody(word);
        Classify(word);
    }

    // psql's rule: in a statement that begins CREATE [OR REPLACE] FUNCTION
    // or PROCEDURE, BEGIN outside parentheses opens a body whose ';' end no
    // statement, CASE inside it nests, END closes.
    void TrackRoutineBody(QStringView word)
    {
        if (identifierCount == 0)
        {
            std::memset(identifiers, 0, sizeof identifiers);
            mayBeRoutine = IsWord(word, "CREATE");
        }
        if (!mayBeRoutine)
        {
            ++identifierCount;
            return;
        }
        // Only the first words are recorded.
        if (identifierCount < static_cast<int>(sizeof identifiers) &&
            (IsWord(word, "CREATE") || IsWord(word, "FUNCTION") || IsWord(word, "PROCEDURE") ||
             IsWord(word, "OR") || IsWord(word, "REPLACE")))
        {
            char16_t first = word[0].unicode();
            if (first >= u'A' && first <= u'Z')
                first = static_cast<char16_t>(first - u'A' + u'a');
            identifiers[identifierCount] = static_cast<char>(first);
        }
        ++identifierCount;
        const bool routine =
            identifiers[0] == 'c' && (identifiers[1] == 'f' || identifiers[1] == 'p' ||
                                      (identifiers[1] == 'o' && identifiers[2] == 'r' &&
                                       (identifiers[3] == 'f' || identifiers[3] == 'p')));
        if (!routine || parenDepth != 0)
            return;
        if (IsWord(word, "BEGIN"))
            ++beginDepth;
        else if (IsWord(word, "CASE"))
        {
            if (beginDepth >= 1)
                ++beginDepth;
        }
        else if (IsWord(word, "END") && beginDepth > 0)
            --beginDepth;
    }

    void Classify(QStringView word)
    {
        if (words == 0)
        {
            if (tokens == 0)
                firstWord = word;
            // A statement that does not begin with a word has no first word
            // and is none of these.
            mayBeQuery = IsQueryWord(firstWord);
            mayEndTransaction = IsWord(firstWord, "COMMIT") || IsWord(firstWord, "END") ||
                                IsWord(firstWord, "ROLLBACK") || IsWord(firstWord, "ABORT");
            mayBeCopy = IsWord(firstWord, "COPY");
        }
        else if (words == 1 && tokens == 0)
            secondWord = word;
        ++words;
        if (mayBeQuery && !blocksCursor &&
            (IsWord(word, "INTO") || IsWord(word, "INSERT") || IsWord(word, "UPDATE") ||
             IsWord(word, "DELETE") || IsWord(word, "MERGE") || IsWord(word, "SHARE")))
            blocksCursor = true;
        if (parenDepth == 0)
        {
            if (mayEndTransaction)
            {
                sawTo = sawTo || IsWord(word, "TO");
                sawChain = sawChain || IsWord(word, "CHAIN");
                sawNo = sawNo || IsWord(word, "NO");
                sawPrepared = sawPrepared || IsWord(word, "PREPARED");
            }
            if (mayBeCopy && !lastTopWord.isEmpty())
            {
                copyIn = copyIn || (IsWord(lastTopWord, "FROM") && IsWord(word, "STDIN"));
                copyOut = copyOut || (IsWord(lastTopWord, "TO") && IsWord(word, "STDOUT"));
            }
            lastTopWord = word;
        }
        else
            lastTopWord = {};
    }

    static bool IsQueryWord(QStringView word)
    {
        return IsWord(word, "SELECT") || IsWord(word, "WITH") || IsWord(word, "VALUES") ||
               IsWord(word, "TABLE");
    }

    // The end of the data block of a COPY FROM STDIN whose ';' ends at
    // from: past the rest of that line and the lines after it up to a line
    // "\." (psql reads the data a line at a time from the next line on), or
    // the end of the text.
    qsizetype CopyDataEnd(qsizetype from) const
    {
        const QStringView all(d, n);
        qsizetype line = all.indexOf(u'\n', from);
        while (line >= 0)
        {
            const qsizetype start = line + 1;
            if (At(start) == u'\\' && At(start + 1) == u'.')
            {
                if (At(start + 2) == u'\n')
                    return start + 3;
                if (At(start + 2) == u'\r' && At(start + 3) == u'\n')
                    return start + 4;
                if (start + 2 == n)
                    return n;
            }
            line = all.indexOf(u'\n', start);
        }
        return n;
    }
};

PgStatementLexer::PgStatementLexer(QString text) : m_text(std::move(text))
{
    // A text the string does not own (fromRawData) is copied here, so that
    // a NUL follows the last character: a name is read up to it without a
    // look at the length.
    m_text.utf16();
}

bool PgStatementLexer::Next(bool standardStrings, PgStatement& statement)
{
    m_latestSetting = standardStrings;
    if (!m_started)
    {
        m_started = true;
        m_lineSetting = standardStrings;
    }
    Scan s;
    s.d = QStringView(m_text).utf16();
    s.n = m_text.size();
    s.pos = m_pos;
    s.Reset();
    const qsizetype spanBegin = m_pos;
    // psql takes the setting anew for each line; a line end inside a token
    // counts as well (the token is lexed by then).
    auto adoptAfter = [&](qsizetype from)
    {
        if (m_lineSetting != m_latestSetting &&
            QStringView(s.d + from, s.pos - from).contains(u'\n'))
            m_lineSetting = m_latestSetting;
    };
    while (s.pos < s.n)
    {
        const qsizetype from = s.pos;
        const char16_t c = s.d[s.pos];
        switch (LeadOf(c))
        {
        case Lead::LineFeed:
            m_lineSetting = m_latestSetting;
            ++s.pos;
            continue;
        case Lead::Space:
            ++s.pos;
            continue;
        case Lead::Minus:
            if (s.At(s.pos + 1) == u'-')
            {
                s.LineComment();
                continue;
            }
            break;
        case Lead::Slash:
            if (s.At(s.pos + 1) == u'*')
            {
                s.BlockComment();
                adoptAfter(from);
                continue;
            }
            break;
        case Lead::Quote:
            s.QuotedString(from, m_lineSetting ? Quote::Standard : Quote::Escape);
            adoptAfter(from);
            continue;
        case Lead::Quotes:
            s.QuotedIdentifier(from);
            adoptAfter(from);
            continue;
        case Lead::Dollar:
            if (IsDigit(s.At(s.pos + 1)))
            {
                // A parameter ($1): no dollar quote.
                ++s.pos;
                while (s.pos < s.n && IsDigit(s.d[s.pos]))
                    ++s.pos;
                s.Other(from, s.pos);
                continue;
            }
            if (const qsizetype tagLength = s.DollarTag(); tagLength > 0)
            {
                s.DollarQuote(tagLength);
                adoptAfter(from);
                continue;
            }
            break;
        case Lead::Digit:
            s.Number();
            continue;
        case Lead::Dot:
            if (IsDigit(s.At(s.pos + 1)))
            {
                s.Number();
                continue;
            }
            break;
        case Lead::Letter:
        {
            // Only a letter before a quote or an ampersand can begin a
            // constant or a quoted name.
            const char16_t next = s.At(s.pos + 1);
            if (next != u'\'' && next != u'&')
                s.Word();
            else if ((c == u'b' || c == u'B' || c == u'x' || c == u'X') && next == u'\'')
            {
                ++s.pos;
                s.QuotedString(from, Quote::Bits);
                adoptAfter(from);
            }
            else if ((c == u'e' || c == u'E') && next == u'\'')
            {
                ++s.pos;
                s.QuotedString(from, Quote::Escape);
                adoptAfter(from);
            }
            else if ((c == u'u' || c == u'U') && next == u'&')
            {
                // U&'...' and U&"..."; a U& before anything else is the
                // letter alone, which psql does not count as a word.
                const char16_t quote = s.At(s.pos + 2);
                if (quote == u'\'')
                {
                    s.pos += 2;
                    s.QuotedString(from, Quote::Standard);
                    adoptAfter(from);
                }
                else if (quote == u'"')
                {
                    s.pos += 2;
                    s.QuotedIdentifier(from);
                    adoptAfter(from);
                }
                else
                {
                    ++s.pos;
                    s.Other(from, s.pos);
                }
            }
            else if ((c == u'n' || c == u'N') && next == u'\'')
            {
                // N'...' is the letter, then a plain constant.
                ++s.pos;
                s.Other(from, s.pos);
            }
            else
                s.Word();
            continue;
        }
        case Lead::Semicolon:
            if (s.parenDepth != 0 || s.beginDepth != 0)
                break;
            ++s.pos;
            if (!s.content)
            {
                // An empty statement: nothing to run; its text joins the
                // span of the next.
                s.Reset();
                continue;
            }
            if (s.copyIn)
            {
                const qsizetype dataFrom = s.pos;
                s.pos = s.CopyDataEnd(s.pos);
                adoptAfter(dataFrom);
            }
            m_pos = s.pos;
            return Finish(s, spanBegin, statement);
        case Lead::Open:
            ++s.parenDepth;
            break;
        case Lead::Close:
            if (s.parenDepth > 0)
                --s.parenDepth;
            break;
        case Lead::Question:
            s.questionMark = true;
            break;
        case Lead::Other:
            break;
        }
        // A token of one character.
        ++s.pos;
        s.Other(from, s.pos);
    }
    m_pos = s.n;
    return Finish(s, spanBegin, statement);
}

bool PgStatementLexer::Finish(const Scan& s, qsizetype spanBegin, PgStatement& statement) const
{
    if (!s.content)
        return false;

    statement = PgStatement();
    statement.begin = spanBegin;
    statement.end = m_pos;
    statement.textBegin = s.textBegin;
    statement.textEnd = s.textEnd;
    statement.endsInLineComment = s.endsInLineComment;
    statement.questionMark = s.questionMark;
    statement.clientCopy = s.copyIn || s.copyOut;
    statement.query = !s.blocksCursor && Scan::IsQueryWord(s.firstWord);
    if (IsWord(s.firstWord, "BEGIN") || IsWord(s.firstWord, "START"))
        statement.transaction = PgStatement::Transaction::Begins;
    else if ((IsWord(s.firstWord, "COMMIT") || IsWord(s.firstWord, "END") ||
              IsWord(s.firstWord, "ROLLBACK") || IsWord(s.firstWord, "ABORT")) &&
             !s.sawTo && !s.sawPrepared && !(s.sawChain && !s.sawNo))
        statement.transaction = PgStatement::Transaction::Ends;
    else if (IsWord(s.firstWord, "PREPARE") && IsWord(s.secondWord, "TRANSACTION"))
        statement.transaction = PgStatement::Transaction::Ends;
    return true;
}

bool PgStatementLexer::Next(const std::function<bool()>& standardStrings,
                            PgStatement& statement)
{
    const qsizetype pos = m_pos;
    const bool started = m_started;
    const bool lineSetting = m_lineSetting;
    // The setting the session had when last asked: it holds unless a
    // statement changed it.
    const bool assumed = m_latestSetting;
    const bool found = Next(assumed, statement);
    if (!BackslashBeforeLineEnd(pos))
        return found;
    const bool actual = standardStrings();
    if (actual == assumed)
        return found;
    m_pos = pos;
    m_started = started;
    m_lineSetting = lineSetting;
    return Next(actual, statement);
}

bool PgStatementLexer::BackslashBeforeLineEnd(qsizetype from)
{
    const QStringView all(m_text);
    if (m_nextBackslash == kNotSearched || (m_nextBackslash >= 0 && m_nextBackslash < from))
        m_nextBackslash = all.indexOf(u'\\', from);
    if (m_nextBackslash < 0)
        return false;
    const qsizetype lineEnd = all.indexOf(u'\n', m_pos);
    return lineEnd < 0 || m_nextBackslash < lineEnd;
}

std::vector<PgStatement> SplitStatements(const QString& text, bool standardStrings)
{
    std::vector<PgStatement> statements;
    PgStatementLexer lexer(text);
    PgStatement statement;
    while (lexer.Next(standardStrings, statement))
        statements.push_back(statement);
    if (!statements.empty())
        statements.back().end = text.size();
    return statements;
}

QString StatementText(const QString& text, const PgStatement& statement)
{
    QString sent = text.mid(statement.textBegin, statement.textEnd - statement.textBegin);
    if (statement.endsInLineComment)
        sent += u'\n';
    return sent;
}

} // namespace ADODB::detail
