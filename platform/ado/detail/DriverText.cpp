#include "platform/ado/detail/DriverText.h"

#include <limits>

namespace ADODB::detail
{

DriverText::DriverText(const QString& text, bool narrow, bool counted)
    : m_bNarrow(narrow),
      m_bCounted(counted && !narrow && text.size() <= std::numeric_limits<SQLINTEGER>::max())
{
    if (!m_bNarrow)
    {
        m_wide = text;
        return;
    }
    // The string class writes a replacement for a lone surrogate: the text
    // would reach the driver with a character the user never wrote.
    m_bValid = text.isValidUtf16();
    if (m_bValid)
        m_narrow = text.toUtf8();
}

SQLCHAR* DriverText::Narrow() const
{
    return reinterpret_cast<SQLCHAR*>(const_cast<char*>(m_narrow.constData()));
}

SQLWCHAR* DriverText::Wide() const
{
    // utf16() would copy a text read in place to end it with a NUL.
    if (m_bCounted)
        return reinterpret_cast<SQLWCHAR*>(const_cast<QChar*>(m_wide.constData()));
    return ToSqlWChar(m_wide);
}

SQLINTEGER DriverText::WideLength() const
{
    return m_bCounted ? static_cast<SQLINTEGER>(m_wide.size()) : SQL_NTS;
}

QString UnsendableText(const QString& what)
{
    return QStringLiteral("The %1 holds a lone UTF-16 surrogate (a unit from U+D800 to U+DFFF "
                          "without its pair), which is no character: the driver takes text as "
                          "UTF-8, which cannot hold it, so nothing was sent. Remove it and try "
                          "again.")
        .arg(what);
}

SQLRETURN ExecDirect(SQLHSTMT stmt, const DriverText& text)
{
    if (text.IsNarrow())
        return SQLExecDirect(stmt, text.Narrow(), SQL_NTS);
    return SQLExecDirectW(stmt, text.Wide(), text.WideLength());
}

} // namespace ADODB::detail
