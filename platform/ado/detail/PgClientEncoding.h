// The client encoding of a PostgreSQL session. The layer sends and reads
// every text as UTF-8, and psqlODBC names UTF-8 to the server when it
// connects; a session whose encoding is moved elsewhere would have the
// server read the UTF-8 the program sends as that encoding and store other
// characters ("é" as "Ã©"). A statement can move it in ways no reading of
// its text can see (a name built up in a DO block, a function's SET
// clause), so the layer goes by what the server reports: the server tells
// every change of client_encoding to the client library (libpq) with the
// statement's answer, and the library keeps the value. psqlODBC does not
// pass it on, so the process takes the library's connection when the
// driver makes it (PQconnectdbParams, looked up by name as the driver
// calls it) and reads the kept value after each statement, which sends
// nothing and costs a lookup in a short list. A connect setting that names
// another encoding is refused before the connect, from its text.
//
// The text functions are pure; any thread; nothing here throws.
#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace ADODB::detail
{

// The encoding a statement sets as the session's client encoding when it is
// another than UTF-8: SET [SESSION | LOCAL] client_encoding {TO | =} ...,
// SET [SESSION | LOCAL] NAMES ..., or set_config('client_encoding', ...).
// Nothing for any other statement, and for one that sets UTF-8 (under any
// of the server's spellings of it) or the default.
std::optional<QString> ClientEncodingChange(QStringView statement);

// The same for a text of statements separated by ';' (psqlODBC's
// ConnSettings, run at connect).
std::optional<QString> ClientEncodingChangeIn(QStringView statements);

// A libpq connection the driver made, as the process saw it made: its
// address and the number of its making. The driver may end it on its own
// (psqlODBC does when the server goes away), after which the address may
// be another connection's.
struct LibpqConnection
{
    void* connection = nullptr;
    std::uint64_t serial = 0;
    explicit operator bool() const { return connection != nullptr; }
};

// The libpq connection made last on this thread, taken (the thread's
// record is emptied): after the driver's connect, the connection behind it.
// Empty when none was made since the last call, or when the one made has
// been ended since.
LibpqConnection TakeLibpqConnectionMadeHere();

// client_encoding as the server last reported it on connection (a value
// TakeLibpqConnectionMadeHere gave); nothing when the library does not
// know it or the driver has ended that connection. Call only from the
// thread that last used the driver's connection.
std::optional<QString> ReportedClientEncoding(const LibpqConnection& connection);

// Whether the server takes the encoding name for UTF-8.
bool IsUtf8EncodingName(const QString& name);

// The refusal of a text that would change the encoding; what names it,
// starting a sentence ("The statement SET client_encoding...", "The
// connection's ConnSettings").
QString ClientEncodingRefusal(const QString& encoding, const QString& what);

// The failure of a statement after which the server reported another
// encoding, which was set back; what names it as ClientEncodingRefusal's.
QString ClientEncodingSetBack(const QString& encoding, const QString& what);

} // namespace ADODB::detail
