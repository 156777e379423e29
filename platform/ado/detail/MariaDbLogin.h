// The login methods the MariaDB client library may use. Two of its methods
// hand the server the password as typed: "mysql_clear_password", and
// "dialog", whose first question of the password kind the library answers
// with the password by itself. A server, or anyone between it and the
// program, can ask for either (in its greeting or by switching methods
// during the login), so unless the connection is sure to be encrypted the
// library is told to use only the methods that never send the password in
// clear, and a login that asks for another fails; the connecting thread
// learns of that refusal to tell the user in the program's own words.
//
// Threads: each function acts on the calling thread's connect.
#pragma once

#include <QString>

namespace ADODB::detail
{

// Before the client library's connect of mysql (its MYSQL): restricts the
// login methods unless the connection's own settings make it encrypted or
// failed (TLS with the server's certificate or fingerprint verified).
// False when the library cannot be restricted (a version without the
// option): the connect must then not happen, and the refusal is noted.
bool RestrictMariaDbLogin(void* mysql);

// After the client library's connect of mysql failed: notes on this thread
// whether the restriction refused the method the server asked for.
void NoteMariaDbLoginRefusal(void* mysql);

// Answers whether a refusal was noted on this thread since the last call,
// and forgets it.
bool TakeMariaDbLoginRefusal();

// The refusal in the user's terms.
QString MariaDbLoginRefusalText();

} // namespace ADODB::detail
