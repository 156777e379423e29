// The two pieces of the MariaDB local-file guard (MariaDbLocalFiles.cpp)
// that read outside text, apart for their tests: the file a statement's
// LOCAL INFILE clause names, and the error text handed back to the client
// library, which reads it as a printf-style format.
#pragma once

#include <cstddef>
#include <string>

namespace ADODB::detail
{

// The file name that the statement's LOCAL INFILE clause names, as the
// server reads the literal (its quotes doubled or escaped with a
// backslash); empty when it names none. UTF-8 in and out.
std::string NamedLocalFile(const std::string& statement);

// The text as a format whose output is the text itself (every '%' doubled),
// cut to fit a buffer of capacity bytes with its ending zero byte.
std::string ClientErrorFormat(const std::string& text, std::size_t capacity);

// Whether a server's file request went unanswered on this thread (refused,
// or its file could not be opened) since the last call; clears the note.
// MariaDB's driver returns from such a statement with its connection's own
// lock still held, so every later call on that connection may wait for
// ever: the caller gives the connection up.
bool TakeUnansweredFileRequest();

} // namespace ADODB::detail
