// Text the layer hands a driver (a statement, a catalog function's names,
// the current catalog), in the form the driver's own calls take. A driver
// with wide entry points gets UTF-16 through the wide calls. One without
// them (DriverOffersWideText: SQLite's, psqlODBC's ANSI build) gets UTF-8
// through the narrow calls: the driver manager would otherwise narrow the
// wide text itself, keeping one byte of each UTF-16 unit, which turns every
// character beyond the BMP into other bytes (a low surrogate's is a NUL,
// which ends the text early, so a line comment swallows the rest of a
// statement). Which form a connection gets is decided once, with its other
// driver facts (DriverFetchTraits::narrowCalls).
//
// UTF-8 cannot carry a UTF-16 unit that is no character (a lone surrogate):
// such a text is not sendable narrow, and its caller refuses it rather than
// send other characters. Nothing here throws.
#pragma once

#include "platform/ado/detail/OdbcHandles.h"

#include <QByteArray>
#include <QString>

namespace ADODB::detail
{

class DriverText
{
public:
    // counted: the text is read in place from a longer one and ends with no
    // NUL (QString::fromRawData); the wide calls get it with its length in
    // characters, without a copy. Only for a driver that counts a wide
    // length in characters, as ODBC says (psqlODBC).
    DriverText(const QString& text, bool narrow, bool counted = false);

    bool IsNarrow() const { return m_bNarrow; }
    // Whether the driver gets the text's characters exactly.
    bool IsSendable() const { return !m_bNarrow || m_bValid; }
    // The NUL-terminated text, for the narrow calls (IsNarrow) or the wide
    // ones; each lives as long as this object.
    SQLCHAR* Narrow() const;
    SQLWCHAR* Wide() const;
    // The wide text's length for the driver: SQL_NTS unless counted.
    SQLINTEGER WideLength() const;

private:
    QString m_wide;
    QByteArray m_narrow;
    bool m_bNarrow = false;
    bool m_bCounted = false;
    bool m_bValid = true;
};

// The text a refused statement or name is told with: it holds a lone
// surrogate, which the driver's narrow text cannot carry. what names the
// text ("statement", "name").
QString UnsendableText(const QString& what);

// SQLExecDirect of the text through the calls DriverText chose; call only
// with a sendable text.
SQLRETURN ExecDirect(SQLHSTMT stmt, const DriverText& text);

} // namespace ADODB::detail
