// Data link files (.udl): a saved OLE DB initialisation string. The file is
// UTF-16LE text with a byte-order mark: the line "[oledb]", the comment line
// "; Everything after this line is an OLE DB initstring", then the string,
// each line ending in CR LF. Reading also accepts UTF-8 with or without a
// byte-order mark and LF line ends.
//
// Writing replaces the file whole or leaves the old one in place. A password
// is written only when the string says "Persist Security Info=True";
// otherwise it is dropped before saving. Any thread may call these; nothing
// here throws.
#pragma once

#include <QString>

namespace ADODB
{

bool ReadUdlFile(const QString& path, QString& connectionString, QString& error);
bool WriteUdlFile(const QString& path, const QString& connectionString, QString& error);

} // namespace ADODB
