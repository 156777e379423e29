// The statements of a PostgreSQL command text, for drivers that run a
// text of several statements as one unit (psqlODBC): such a driver answers
// an error in any statement with that error alone, and the results and
// notices of the statements before it are lost. Run one at a time, every
// statement keeps its own results, count, notices and error, in order.
//
// The text is cut at each ';' that is outside string constants ('...',
// E'...' with backslash escapes, $tag$...$tag$), quoted identifiers
// ("..."), comments (-- to the line end, nested /* ... */), parentheses
// (a rule's actions) and the BEGIN ATOMIC ... END body of a CREATE
// FUNCTION or PROCEDURE. Pieces
// holding nothing but white space and comments are dropped; each piece
// is trimmed and loses its ';'. Any thread; nothing here throws.
#pragma once

#include <QString>

#include <vector>

namespace ADODB::detail
{

std::vector<QString> SplitStatements(const QString& text);

} // namespace ADODB::detail
