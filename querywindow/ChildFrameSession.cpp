// Follows the session's identifier quoting after SQL the user ran: a T-SQL
// "SET QUOTED_IDENTIFIER ON|OFF" or "SET ANSI_DEFAULTS ON|OFF" changes how
// the server reads double quotes, so the window's generated SQL must change
// its quote characters with it.
//
// Only real statements count: the words are read as tokens, outside
// comments, string literals and quoted identifiers, so a column named
// OFFSET or a comment mentioning the option changes nothing. When a batch
// holds several such statements, the last one is the one the session keeps.
// User-interface thread; no I/O.
#include "querywindow/ChildFrame.h"

#include "explorer/SchemaView.h"

#include <optional>
#include <vector>

namespace
{
// The text's words and punctuation, outside comments, literals and quoted
// names; a quoted item is replaced by one neutral token, so it still
// separates the words around it.
std::vector<QStringView> SqlTokens(QStringView text)
{
    static const QStringView kQuoted = u"\"\"";
    std::vector<QStringView> tokens;
    const qsizetype size = text.size();
    qsizetype at = 0;
    const auto isWordChar = [](QChar c)
    { return c.isLetterOrNumber() || c == u'_' || c == u'@' || c == u'#' || c == u'$'; };
    // Skips to just after the closing character; a doubled closing character
    // stands for itself inside the item.
    const auto skipQuoted = [&](QChar close)
    {
        ++at;
        while (at < size)
        {
            if (text[at] == close)
            {
                if (at + 1 < size && text[at + 1] == close)
                {
                    at += 2;
                    continue;
                }
                ++at;
                return;
            }
            ++at;
        }
    };
    while (at < size)
    {
        const QChar c = text[at];
        if (c.isSpace())
        {
            ++at;
        }
        else if (c == u'-' && at + 1 < size && text[at + 1] == u'-')
        {
            while (at < size && text[at] != u'\n' && text[at] != u'\r')
                ++at;
        }
        else if (c == u'/' && at + 1 < size && text[at + 1] == u'*')
        {
            // T-SQL block comments nest.
            int depth = 0;
            while (at < size)
            {
                if (text[at] == u'/' && at + 1 < size && text[at + 1] == u'*')
                {
                    ++depth;
                    at += 2;
                }
                else if (text[at] == u'*' && at + 1 < size && text[at + 1] == u'/')
                {
                    at += 2;
                    if (--depth == 0)
                        break;
                }
                else
                    ++at;
            }
        }
        else if (c == u'\'' || c == u'"' || c == u'[')
        {
            skipQuoted(c == u'[' ? QChar(u']') : c);
            tokens.push_back(kQuoted);
        }
        else if (isWordChar(c))
        {
            const qsizetype start = at;
            while (at < size && isWordChar(text[at]))
                ++at;
            tokens.push_back(text.mid(start, at - start));
        }
        else
        {
            tokens.push_back(text.mid(at, 1));
            ++at;
        }
    }
    return tokens;
}

bool IsWord(QStringView token, QStringView word)
{
    return token.compare(word, Qt::CaseInsensitive) == 0;
}

// The quoting the batch leaves the session in: true for on, false for off,
// nothing when no statement of the batch sets it. "SET a, b ON" sets every
// option of its list.
std::optional<bool> QuotingSetBy(const QString& batchText)
{
    const std::vector<QStringView> tokens = SqlTokens(batchText);
    std::optional<bool> result;
    for (size_t i = 0; i < tokens.size(); ++i)
    {
        if (!IsWord(tokens[i], u"SET"))
            continue;
        bool quotingOption = false;
        size_t next = i + 1;
        while (next < tokens.size())
        {
            const QStringView option = tokens[next];
            if (IsWord(option, u"QUOTED_IDENTIFIER") || IsWord(option, u"ANSI_DEFAULTS"))
                quotingOption = true;
            ++next;
            if (next < tokens.size() && tokens[next] == u",")
                ++next;
            else
                break;
        }
        if (!quotingOption || next >= tokens.size())
            continue;
        if (IsWord(tokens[next], u"ON"))
            result = true;
        else if (IsWord(tokens[next], u"OFF"))
            result = false;
    }
    return result;
}
} // namespace

void CChildFrame::TrackSessionSettings(const QString& batchText)
{
    const std::optional<bool> quoting = QuotingSetBy(batchText);
    if (!quoting)
        return;
    if (!*quoting)
    {
        SetQuoteCharacters(0);
        return;
    }
    if (!m_strLiteralQuote.isEmpty() && !m_strLiteralQuoteSuffix.isEmpty())
    {
        m_strQuotePrefix = m_strLiteralQuote;
        m_strQuoteSuffix = m_strLiteralQuoteSuffix;
    }
    else
    {
        m_strQuotePrefix = QStringLiteral("\"");
        m_strQuoteSuffix = QStringLiteral("\"");
    }
    m_bUseQuotedIdentifiers = 1;
    if (m_pSchemaView)
    {
        m_pSchemaView->m_strQuotePrefix = m_strQuotePrefix;
        m_pSchemaView->m_strQuoteSuffix = m_strQuoteSuffix;
    }
}
