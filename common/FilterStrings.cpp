/*
 * Splits the user's filter text into a set of strings, tests texts against that set and words file
 * sizes for display. MatchAnyFilterString takes the set ParseFilterStrings builds and asks
 * IsWholeWordAt about each occurrence when whole words are wanted.
 */
#include "common/FilterStrings.h"

#include <QStringList>

#include <cctype>

namespace
{
// NUL, white space and ASCII punctuation end a word, as do the text's ends.
bool IsDelimiter(const QString& text, qsizetype nAt)
{
    if (nAt >= text.size())
        return true;
    const QChar ch = text.at(nAt);
    if (ch.isNull() || ch == QLatin1Char(' ') || ch == QLatin1Char('\t') ||
        ch == QLatin1Char('\r') || ch == QLatin1Char('\n'))
        return true;
    // The range test comes first because std::ispunct is defined only for unsigned char values and
    // EOF; punctuation beyond ASCII therefore counts as part of a word.
    return ch.unicode() < 128 && std::ispunct(ch.unicode()) != 0;
}
} // namespace

std::set<QString> ParseFilterStrings(const QString& text)
{
    std::set<QString> filters;
    for (const QString& piece : text.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        filters.insert(piece);
    return filters;
}

bool IsWholeWordAt(const QString& text, qsizetype nAt, qsizetype nLength)
{
    if (nAt == 0 && nLength == text.size())
        return true;
    if (nAt < 0 || nLength <= 0 || nAt + nLength > text.size())
        return false;
    if (nAt > 0 && !IsDelimiter(text, nAt - 1))
        return false;
    return IsDelimiter(text, nAt + nLength);
}

bool MatchAnyFilterString(const QString& text, const std::set<QString>& filters, bool bMatchCase,
                          bool bMatchWholeWord)
{
    if (filters.empty())
        return true;
    // Nothing is found in nothing: an empty text would otherwise pass every
    // filter, and a filter that lets everything through filters nothing.
    if (text.isEmpty())
        return false;
    const QString haystack = bMatchCase ? text : text.toLower();
    for (const QString& filter : filters)
    {
        const QString needle = bMatchCase ? filter : filter.toLower();
        // The search resumes one character further on, not after the match, so overlapping
        // occurrences are tried too.
        for (qsizetype at = haystack.indexOf(needle); at >= 0;
             at = haystack.indexOf(needle, at + 1))
        {
            // The position belongs to the lowered text, whose length can differ from the
            // original's, so the word test must get haystack and needle.
            if (!bMatchWholeWord || IsWholeWordAt(haystack, at, needle.size()))
                return true;
        }
    }
    return false;
}

QString FormatFileSizeText(qint64 nSize)
{
    // The unit follows the count of decimal digits, not the powers of 1024: 999999 has six digits
    // and gives "976.56 KB". A negative size counts as one digit and is shown in bytes with its
    // sign.
    const qsizetype digits = QString::number(nSize < 0 ? 0 : nSize).size();
    if (digits <= 3)
        return QString::number(nSize) + QStringLiteral(" bytes");
    if (digits <= 6)
        return QString::asprintf("%.2f KB", static_cast<double>(nSize) / 1024.0);
    return QString::asprintf("%.2f MB", static_cast<double>(nSize) / 1048576.0);
}
