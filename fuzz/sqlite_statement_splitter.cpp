// Any text: the SQLite statement pieces put together give the text; each
// piece's statement lies inside it; and, held against SQLite's own
// sqlite3_complete(), every piece but the last ends in a ';' and is
// complete, no shorter part of a piece ending at one of its ';' is, and the
// whole text is complete exactly when its last piece is: the text is cut
// where SQLite's completeness rule cuts it. sqlite3_complete() reads to the
// first NUL, so the text is taken up to one.
#include "FuzzInput.h"

#include "platform/ado/detail/SqliteStatementSplitter.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>

namespace
{
bool Complete(QStringView text)
{
    return sqlite3_complete(text.toUtf8().constData()) != 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QString text = fuzz::TextFields(data, size, 1).front();
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0)
        text.truncate(nul);
    const std::vector<ADODB::detail::SqliteStatementPiece> pieces =
        ADODB::detail::SplitSqliteStatements(text);
    qsizetype expectedBegin = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i)
    {
        const ADODB::detail::SqliteStatementPiece& piece = pieces[i];
        if (piece.begin != expectedBegin || piece.end <= piece.begin ||
            piece.statement < piece.begin || piece.statement > piece.end)
            std::abort();
        expectedBegin = piece.end;
        const QStringView part = QStringView(text).mid(piece.begin, piece.end - piece.begin);
        const bool last = i + 1 == pieces.size();
        if (!last && (!part.endsWith(u';') || !Complete(part)))
            std::abort();
        for (qsizetype at = part.indexOf(u';'); at >= 0 && at + 1 < part.size();
             at = part.indexOf(u';', at + 1))
        {
            if (Complete(part.left(at + 1)))
                std::abort();
        }
        // The text is complete as its last piece is after the pieces before
        // it, which leave SQLite's rule where a lone ';' leaves it.
        if (last && i > 0 && Complete(text) != Complete(u';' + part.toString()))
            std::abort();
    }
    if (expectedBegin != text.size())
        std::abort();
    return 0;
}
