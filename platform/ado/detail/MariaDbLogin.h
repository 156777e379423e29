// The login methods the MariaDB client library may use. Several of its
// methods can hand the server the password itself: "mysql_clear_password"
// sends it as typed; "dialog" answers the server's first question of the
// password kind with it by itself; "caching_sha2_password" and
// "sha256_password" send it as typed over TLS, over a Unix socket, or where
// TLS was only asked for (which the library drops without a word when the
// server offers none), and otherwise encrypted with a key the server hands
// over, which nothing checks. "mysql_old_password" sends a scramble of the
// password that can be turned back into it. A server, or anyone between it
// and the program, can ask for any of them (in its greeting or by switching
// methods during the login), so the library is told to use only the methods
// that never give the password away: the first four only where the
// connection is sure to be encrypted with a server whose certificate was
// verified, the last never. A login that asks for another fails; the
// connecting thread learns of that refusal to tell the user in the
// program's own words.
//
// Threads: each function acts on the calling thread's connect.
#pragma once

#include <QString>

namespace ADODB::detail
{

// Before the client library's connect of mysql (its MYSQL): restricts the
// login methods as the connection's own settings allow (TLS with the
// server's certificate or fingerprint verified allows more). False when the
// library cannot be restricted (a version without the option): the connect
// must then not happen, and the refusal is noted.
bool RestrictMariaDbLogin(void* mysql);

// In place of the client library's connect of mysql that must not happen:
// has the library fail a connect to a server that is not there (a Unix
// socket that cannot exist, no login), so that the handle holds the error
// the driver reads. A connect the library was never asked for the driver
// would take for one made.
void FailMariaDbConnect(void* mysql);

// After the client library's connect of mysql failed: notes on this thread
// whether the restriction refused the method the server asked for, and
// which method that was when the library's message names it.
void NoteMariaDbLoginRefusal(void* mysql);

// The refusal noted on this thread since the last call, in the user's terms
// (which method, and why), and forgets it; empty when none was noted.
QString TakeMariaDbLoginRefusal();

// The refusal of method in the user's terms; an empty or unknown method
// gives the text naming every method that is refused.
QString MariaDbLoginRefusalText(const QString& method);

} // namespace ADODB::detail
