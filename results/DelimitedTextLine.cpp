#include "results/DelimitedTextLine.h"

#include "results/DelimitedTextWriter.h"

#include <algorithm>
#include <cstring>

namespace
{
bool HoldsSurrogate(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isSurrogate(); });
}

// Copies a qualifier or a delimiter, mostly of one byte, and answers the
// end of the copy.
char* CopyShort(char* out, const QByteArray& bytes)
{
    if (bytes.size() == 1)
    {
        *out = bytes.front();
        return out + 1;
    }
    std::memcpy(out, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return out + bytes.size();
}
} // namespace

CDelimitedTextLine::CDelimitedTextLine(const QString& qualifier, const QString& delimiter)
    : m_strQualifier(qualifier), m_strDelimiter(delimiter), m_qualifier(qualifier.toUtf8()),
      m_delimiter(delimiter.toUtf8()), m_bQualifierBytes(!HoldsSurrogate(qualifier)),
      m_bDelimiterBytes(!HoldsSurrogate(delimiter)),
      m_special(qualifier.isEmpty() ? u'\x80' : qualifier.front().unicode())
{
}

char* CDelimitedTextLine::ExtendSlowly(qsizetype n)
{
    EncodeText();
    if (m_size + n > m_bytes.size())
        m_bytes.resize(std::max(2 * m_bytes.size(), m_size + n));
    char* const at = m_bytes.data() + m_size;
    m_size += n;
    return at;
}

void CDelimitedTextLine::EncodeText()
{
    if (m_text.isEmpty())
        return;
    const QByteArray utf8 = m_text.toUtf8();
    m_text.resize(0);
    std::memcpy(Extend(utf8.size()), utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

void CDelimitedTextLine::AppendTextValue(const QString& text)
{
    AppendDelimitedValue(m_text, text, m_strQualifier);
}

void CDelimitedTextLine::AppendValue(QStringView text)
{
    const qsizetype nQualifier = m_qualifier.size();
    // Text held is encoded only once the value is known to go as bytes: a
    // value made the general way joins it, as in one line.
    if (m_bQualifierBytes && m_text.isEmpty() && (nQualifier > 0 || !text.isEmpty()))
    {
        const qsizetype start = m_size;
        char* out = Extend(2 * nQualifier + text.size());
        out = CopyShort(out, m_qualifier);
        bool bPlain = true;
        for (const QChar c : text)
        {
            const char16_t unit = c.unicode();
            if (unit >= 0x80 || unit == m_special)
            {
                bPlain = false;
                break;
            }
            *out++ = static_cast<char>(unit);
        }
        if (bPlain)
        {
            CopyShort(out, m_qualifier);
            return;
        }
        m_size = start;
    }
    AppendTextValue(text.toString());
}

void CDelimitedTextLine::AppendUtf8Value(QByteArrayView utf8)
{
    // Valid UTF-8 holds the qualifier's bytes exactly where its text holds
    // the qualifier, so the bytes tell the common value as the text would.
    const qsizetype nQualifier = m_qualifier.size();
    bool bPlain = m_bQualifierBytes;
    if (bPlain && nQualifier == 1)
        bPlain = !utf8.contains(m_qualifier.front());
    else if (bPlain && nQualifier > 1)
        bPlain = !utf8.contains(QByteArrayView(m_qualifier));
    if (!bPlain)
    {
        AppendTextValue(Utf8ValueText(utf8));
        return;
    }
    if (nQualifier == 0 && utf8.isEmpty())
        return;
    char* out = CopyShort(Extend(2 * nQualifier + utf8.size()), m_qualifier);
    // An empty value may come without storage: nothing to copy then.
    if (!utf8.isEmpty())
        std::memcpy(out, utf8.data(), static_cast<std::size_t>(utf8.size()));
    CopyShort(out + utf8.size(), m_qualifier);
}

void CDelimitedTextLine::AppendDelimiterSlowly()
{
    if (m_bDelimiterBytes)
    {
        // An empty delimiter leaves the text unencoded, so that two texts on
        // either side of it meet in the encoder as in one line.
        if (!m_delimiter.isEmpty())
            CopyShort(Extend(m_delimiter.size()), m_delimiter);
    }
    else
        m_text += m_strDelimiter;
}

QByteArrayView CDelimitedTextLine::Bytes()
{
    EncodeText();
    return {m_bytes.constData(), m_size};
}

void CDelimitedTextLine::Clear()
{
    m_size = 0;
    m_text.resize(0);
}

void CDelimitedTextLine::Reserve(qsizetype bytes)
{
    if (m_bytes.size() < bytes)
        m_bytes.resize(bytes);
}
