// The client encoding of a PostgreSQL session. The layer sends and reads
// every text as UTF-8, and psqlODBC names UTF-8 to the server when it
// connects; a statement or a connect setting that names another encoding
// would have the server read the UTF-8 the program sends as that encoding
// and store other characters ("é" as "Ã©"). Such text is refused before it
// is sent, naming what changes the encoding. RESET and DISCARD ALL are not
// refused: they bring back the encoding the session started with.
//
// Pure functions of the text; any thread; nothing here throws.
#pragma once

#include <QString>
#include <QStringView>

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

// The refusal of a text that would change the encoding; what names it,
// starting a sentence ("The statement SET client_encoding...", "The
// connection's ConnSettings").
QString ClientEncodingRefusal(const QString& encoding, const QString& what);

} // namespace ADODB::detail
