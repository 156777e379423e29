// ADO's Error object and a connection's Errors collection: the provider
// errors (and warnings) of the last failed operation on a connection, each
// with its description, SQLSTATE, native error and source.
//
// The provider side of this layer fills the collection (Clear, Append); the
// program only reads it (Count, Item). Item raises _com_error for an index
// that is not a number or lies outside 0..Count-1. An Errors collection is
// guarded by its own lock, so a worker filling it and the window thread
// reading it do not race; an Error is immutable once made.
#pragma once

#include "platform/ado/AdoEnums.h"
#include "platform/ado/Variant.h"
#include "platform/com/ComTypes.h"

#include <QString>

#include <memory>
#include <mutex>
#include <vector>

namespace ADODB
{

class Error
{
public:
    struct Fields
    {
        LONG Number = 0;
        QString Description;
        QString Source;
        QString SQLState;
        LONG NativeError = 0;
        QString HelpFile;
        LONG HelpContext = 0;
    };

    explicit Error(Fields fields);

    LONG Number() const { return m_fields.Number; }
    QString Description() const { return m_fields.Description; }
    QString Source() const { return m_fields.Source; }
    QString SQLState() const { return m_fields.SQLState; }
    LONG NativeError() const { return m_fields.NativeError; }
    QString HelpFile() const { return m_fields.HelpFile; }
    LONG HelpContext() const { return m_fields.HelpContext; }

private:
    Fields m_fields;
};

using ErrorPtr = std::shared_ptr<Error>;

class Errors
{
public:
    Errors() = default;
    virtual ~Errors() = default;
    Errors(const Errors&) = delete;
    Errors& operator=(const Errors&) = delete;

    virtual LONG Count() const;
    // The error at a zero-based position given as a numeric VARIANT.
    virtual ErrorPtr Item(const _variant_t& index) const;

    void Clear();
    void Append(ErrorPtr error);

private:
    mutable std::mutex m_lock; // guards m_errors
    std::vector<ErrorPtr> m_errors;
};

using ErrorsPtr = std::shared_ptr<Errors>;

// What a provider error says about the connection itself. The SQLSTATE
// decides where drivers give a distinct one, the driver's message where they
// do not.

// True when the error reports that the link to the server is gone: an ODBC
// communication failure (08S01 communication link failure, 08003 connection
// not open, 08006 connection failure, 08007 transaction state unknown), or
// PostgreSQL ending the session (57P01 administrator command, 57P02 crash of
// another server process), which psqlODBC reports on the first statement
// after the server ended it, and 08S01 on every later one.
bool IsConnectionLostError(const Error& error);
// True when an error of the collection is.
bool HasConnectionLostError(const Errors& errors);

// True when a failed connect was refused for its credentials: SQLSTATE 28000
// or 28P01, or the 08001 psqlODBC reports for every failed connect when its
// message is libpq's for a missing password ("fe_sendauth: no password
// supplied") or the server's for a wrong one ("password authentication
// failed for user ..."). An 08001 for a server that cannot be reached or a
// database that does not exist is none.
bool IsAuthenticationFailure(const QString& sqlState, const QString& description);

} // namespace ADODB
