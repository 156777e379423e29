#include "platform/ado/detail/StatementSplitter.h"

namespace ADODB::detail
{
namespace
{

bool IsWordStart(QChar c)
{
    return c.isLetter() || c == u'_' || c.unicode() >= 0x80;
}

bool IsWordPart(QChar c)
{
    return IsWordStart(c) || c.isDigit() || c == u'$';
}

class Splitter
{
public:
    explicit Splitter(const QString& text) : m_text(text), m_size(text.size()) {}

    std::vector<QString> Run()
    {
        qsizetype start = 0;
        for (m_pos = 0; m_pos < m_size;)
        {
            const QChar c = m_text[m_pos];
            if (c == u';' && m_depth == 0 && m_parens == 0)
            {
                Close(start, m_pos);
                start = ++m_pos;
            }
            else if (c == u'-' && Next() == u'-')
                SkipLineComment();
            else if (c == u'/' && Next() == u'*')
                SkipBlockComment();
            else if (c == u'\'')
                SkipQuoted(u'\'', false);
            else if (c == u'"')
                SkipQuoted(u'"', false);
            else if (c == u'$' && SkipDollarQuote())
                m_content = true;
            else if (IsWordStart(c) && !AfterWord())
                ReadWord();
            else
            {
                if (c == u'(')
                    ++m_parens;
                else if (c == u')' && m_parens > 0)
                    --m_parens;
                if (!c.isSpace())
                    m_content = true;
                ++m_pos;
            }
        }
        Close(start, m_size);
        return std::move(m_statements);
    }

private:
    QChar Next() const { return m_pos + 1 < m_size ? m_text[m_pos + 1] : QChar(); }
    bool AfterWord() const { return m_pos > 0 && IsWordPart(m_text[m_pos - 1]); }

    void Close(qsizetype from, qsizetype to)
    {
        if (m_content)
            m_statements.push_back(m_text.mid(from, to - from).trimmed());
        m_content = false;
        m_words = 0;
        m_create = false;
        m_depth = 0;
        m_parens = 0;
    }

    void SkipLineComment()
    {
        while (m_pos < m_size && m_text[m_pos] != u'\n')
            ++m_pos;
    }

    void SkipBlockComment()
    {
        int nesting = 0;
        while (m_pos < m_size)
        {
            if (m_text[m_pos] == u'/' && Next() == u'*')
            {
                ++nesting;
                m_pos += 2;
            }
            else if (m_text[m_pos] == u'*' && Next() == u'/')
            {
                m_pos += 2;
                if (--nesting == 0)
                    return;
            }
            else
                ++m_pos;
        }
    }

    // From the opening quote at m_pos to past the closing one; a doubled
    // quote stands for itself, and in an E'' string so does a backslash
    // and the character after it.
    void SkipQuoted(QChar quote, bool backslashEscapes)
    {
        m_content = true;
        for (++m_pos; m_pos < m_size; ++m_pos)
        {
            const QChar c = m_text[m_pos];
            if (backslashEscapes && c == u'\\')
                ++m_pos;
            else if (c == quote)
            {
                if (Next() != quote)
                {
                    ++m_pos;
                    return;
                }
                ++m_pos;
            }
        }
    }

    // A dollar quote starts with $tag$ (the tag empty or a name that does
    // not begin with a digit) where the '$' does not continue a name;
    // otherwise the '$' is ordinary ($1 is a parameter, a$b a name).
    bool SkipDollarQuote()
    {
        if (AfterWord())
            return false;
        qsizetype end = m_pos + 1;
        if (end < m_size && IsWordStart(m_text[end]))
            while (end < m_size && m_text[end] != u'$' && IsWordPart(m_text[end]))
                ++end;
        if (end >= m_size || m_text[end] != u'$')
            return false;
        const QString tag = m_text.mid(m_pos, end - m_pos + 1);
        const qsizetype close = m_text.indexOf(tag, end + 1);
        m_pos = close < 0 ? m_size : close + tag.size();
        return true;
    }

    // Words matter for E'' strings and for the body of a CREATE FUNCTION
    // or PROCEDURE written as BEGIN ATOMIC ... END, whose statements end
    // with ';' too: inside it BEGIN and CASE open a level and END closes one.
    void ReadWord()
    {
        const qsizetype from = m_pos;
        while (m_pos < m_size && IsWordPart(m_text[m_pos]))
            ++m_pos;
        m_content = true;
        const QStringView word = QStringView(m_text).mid(from, m_pos - from);
        if (word.compare(u"E", Qt::CaseInsensitive) == 0 && m_pos < m_size &&
            m_text[m_pos] == u'\'')
        {
            SkipQuoted(u'\'', true);
            return;
        }
        if (m_words++ == 0)
            m_create = word.compare(u"CREATE", Qt::CaseInsensitive) == 0;
        else if (!m_create)
            return;
        else if (word.compare(u"BEGIN", Qt::CaseInsensitive) == 0 ||
                 (m_depth > 0 && word.compare(u"CASE", Qt::CaseInsensitive) == 0))
            ++m_depth;
        else if (m_depth > 0 && word.compare(u"END", Qt::CaseInsensitive) == 0)
            --m_depth;
    }

    const QString& m_text;
    const qsizetype m_size;
    qsizetype m_pos = 0;
    std::vector<QString> m_statements;
    bool m_content = false; // the current piece has more than space and comments
    int m_words = 0;        // words of the current piece so far
    bool m_create = false;  // the current piece begins with CREATE
    int m_depth = 0;        // open BEGIN / CASE levels of a routine body
    int m_parens = 0;       // open parentheses: a rule's actions end with ';' inside
};

} // namespace

std::vector<QString> SplitStatements(const QString& text)
{
    return Splitter(text).Run();
}

} // namespace ADODB::detail
