// PostgreSQL through psqlODBC, run the way psql runs a script, so that the
// server runs what the user wrote and it has the effect it has in psql.
//
// A text is run one statement at a time (StatementSplitter.h). Each next
// statement is lexed just before it runs, with standard_conforming_strings
// as the session has it then (asked only where a backslash in the text
// ahead can make the two settings lex it differently): psqlODBC keeps the
// value the server reports (on connect, and whenever a SET, a role or
// database setting or a ROLLBACK changes it) and answers a parameter count for an unexecuted
// statement from its own scan of the text, which follows that value, so one such count on a scratch
// statement tells the setting without sending anything. The scratch statement is made once per
// connection and prepared again for each question (a new prepare drops the count the driver kept
// from the last one): making a statement handle costs the driver more than the count.
//
// The driver reads a query through a cursor of its own (UseDeclareFetch) so
// that a large result never sits whole in memory; a statement the cursor
// would change or refuse (data-modifying WITH, SELECT INTO, locking clauses,
// anything but a query) is run without it, decided per statement. Under
// autocommit the driver opens a transaction for its cursor; when the server
// fails the statement or a fetch of it the driver would leave that
// transaction open and aborted (the connection runs with psql's rollback
// rule, see Connection.cpp, where the driver rolls nothing back itself), so
// the layer ends it, and only when no transaction block of the user's is
// open: the user's stays aborted until the user ends it, as in psql.
//
// Statements the driver cannot run are refused before anything is sent:
// COPY FROM STDIN and COPY TO STDOUT (the driver cannot carry client COPY
// data). A '?' outside quotes and comments is a parameter marker to the
// driver, which then refuses the statement; the error says what to write
// instead.
//
// Threads: the owner of a recordset; the connection's lock is taken for the
// connection handle and the session state. Prepare and Failed throw
// _com_error.
#pragma once

#include "platform/ado/detail/OdbcHandles.h"
#include "platform/ado/detail/PgClientEncoding.h"
#include "platform/ado/detail/StatementBatch.h"
#include "platform/ado/detail/StatementSplitter.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace ADODB::detail
{

class ConnectionCore;

// What a psqlODBC connection keeps between statements: a member of
// ConnectionCore, guarded by its lock.
struct PgSessionState
{
    bool active = false;          // the connection's driver is psqlODBC
    bool declareFetch = false;    // the connection reads queries through a cursor
    bool declareFetchNow = false; // what the driver's attribute says now
    // A BEGIN of the user's is open, as the statements run here tell.
    bool transactionBlock = false;
    // The scratch statement StandardConformingStrings asks; made on first
    // use, freed before the connection is.
    OdbcHandle settingProbe;
    // The client library's connection behind the driver's, through which
    // the server's reports are read (PgClientEncoding.h); null when the
    // driver made it out of the layer's sight.
    LibpqConnection libpq;
};

// Fills the state for a connection just opened (inactive unless its driver
// is psqlODBC).
PgSessionState StartPgSession(SQLHDBC dbc);

// standard_conforming_strings as the driver knows it now (on when it cannot
// tell); sends nothing to the server. probe is a statement handle of dbc
// kept between calls, made here when empty.
bool StandardConformingStrings(SQLHDBC dbc, OdbcHandle& probe);

// How many characters of statement text the process has copied so far to
// word a refusal: only a refused statement's first line, never a statement
// that runs. For tests.
qsizetype StatementHeadCharacters();

// After a statement or a fetch failed with the records: where the server
// reported an error, ends the transaction psqlODBC opened for its cursor
// under autocommit, unless a transaction block of the user's (or ADO's own,
// BeginTrans) is open. Without such a transaction it sends nothing.
void EndDriverTransactionAfterFailure(ConnectionCore& core,
                                      const std::vector<DiagnosticRecord>& records);

// The statements of one text, run one after another on a psqlODBC
// connection.
class PgBatch final : public StatementBatch
{
public:
    PgBatch(std::shared_ptr<ConnectionCore> core, QString text);

    // Lexes the next statement with the session's setting as it is now;
    // false when the rest of the text holds none. Call once the statement
    // before has run and its results are closed.
    bool Next() override;
    // The text to send for the current statement, with the driver's cursor
    // set for it. Raises, sending nothing, for a statement the driver
    // cannot run.
    QString Prepare() override;
    bool Counted() const override { return m_bCounted; }
    qsizetype Start() const override { return m_statement.textBegin; }
    // The current statement's outcome: Completed once it ran, Failed inside
    // the handler of its error (it raises a clearer error where there is
    // one).
    void Completed() override;
    void Failed() override;

private:
    void TrackTransaction(bool succeeded);
    // Where the server reports a client encoding other than UTF-8, sets it
    // back and raises the refusal naming what moved it.
    // what words the statement for the message, called only when refusing.
    void RefuseMovedEncoding(const std::function<QString()>& what);
    // The current statement's text, as psql would send it but its ';'.
    QStringView Statement() const;

    std::shared_ptr<ConnectionCore> m_core;
    PgStatementLexer m_lexer;
    PgStatement m_statement;
    // The text sent for the current statement, where it could not be read
    // in place (m_bCounted false).
    QString m_sent;
    bool m_bCounted = false;
};

} // namespace ADODB::detail
