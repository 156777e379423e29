// Finding a connection's current database, and switching its "Current
// Catalog", from a copy of what the query window knows of its DBMS: the
// window asks on its own thread between runs, and its batch worker asks on
// the worker's thread after a batch, so that a server that is slow to
// answer never holds the window. The worker's calls use recordsets of their own.
// Any thread, one call at a time per question.
#pragma once

#include "platform/ado/DriverCall.h"
#include "platform/com/ComTypes.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ADODB
{
class Connection;
class Recordset;
using ConnectionPtr = std::shared_ptr<Connection>;
using RecordsetPtr = std::shared_ptr<Recordset>;
} // namespace ADODB

struct CatalogQuestion
{
    ADODB::ConnectionPtr connection;
    // The recordset the statements run on (the window's, between runs); a
    // new one for each when null.
    ADODB::RecordsetPtr recordset;
    bool bTSqlFamily = false;
    bool bMySql = false;
    bool bInformix = false;
    bool bPervasive = false;
    // Cleared by the calls when the server turns out not to answer the
    // PostgreSQL question; the window takes the flag back.
    bool bPostgreSqlViaMsdasql = false;
    bool bFileDatabase = false;
    bool bDb2 = false;
    bool bOracle = false;
    bool bMimer = false;
    bool bFirebird = false;
    // Cleared when the driver refuses the form; the window takes them back.
    bool bTryFnDatabase = false;
    bool bTryFnDatabaseSemicolon = false;
    bool bCatalogFromProperty = false;
    bool bSybase15 = false;
    bool bMsdasqlProvider = false;
    bool bSqlServer7 = false;
    QString strProviderName;
    QString strQuotePrefix;
    QString strQuoteSuffix;
    // Called with each recordset while its statement runs (so that a
    // cancel reaches it) and with null after; may be empty.
    std::function<void(const ADODB::RecordsetPtr&)> executing;
};

// The current database as the server says, empty when it cannot be found;
// with bSync the connection's "Current Catalog" is set to it too, and a
// name that cannot be set gives empty. Never throws.
QString AskCurrentCatalog(CatalogQuestion& question, bool bSync);
// A "use" of the name where the DBMS has one (quoted as an identifier),
// then the connection's "Current Catalog"; throws the provider's error of a
// failed "use".
HRESULT SwitchCatalogOf(CatalogQuestion& question, const QString& name);
HRESULT SetCatalogPropertyOf(const CatalogQuestion& question, const QString& name);
QString CatalogPropertyValueOf(const CatalogQuestion& question, const QString& name);
// The server's databases by its own query, or by the schema rowset; false
// (and none) when the way gives no list.
bool ListCatalogsBySqlOf(CatalogQuestion& question, std::vector<QString>& catalogs);
bool ListCatalogsBySchemaOf(const CatalogQuestion& question, std::vector<QString>& catalogs);

// What a batch worker asks after its batch, decided by the window before
// the batch starts, and the answer the window applies once the worker has
// ended.
struct AfterBatchCatalogAsk
{
    enum class Kind
    {
        // Nothing is asked after this batch.
        None,
        // The database is asked and the connection follows it, when the
        // batch mentions one of words.
        FollowWhenMentioned,
        // The database is asked; the connection follows it when it is not
        // strCurrent.
        FollowWhenChanged,
        // The database is asked, the connection untouched, when the batch
        // mentions one of words.
        ReadWhenMentioned
    };
    Kind kind = Kind::None;
    QStringList words;
    QString strCurrent;
    // The names the selector lists: an answer outside them comes with the
    // server's list of databases.
    QStringList listed;
    bool bSelectorListed = false;
    CatalogQuestion question;

    // Set by the worker: whether there is an answer for the window to take
    // (for FollowWhenChanged, only a change), and the answer.
    bool bAsked = false;
    QString strAnswer;
    std::optional<std::vector<QString>> catalogs;
    // Set by the worker when the ask did not return within its bound
    // (nMilliseconds): the call, which still holds the connection.
    ADODB::DriverCallAnswer givenUp;
    int nMilliseconds = 0;
};

// Whether text holds one of words, without regard to case; never upper-cases
// the text.
bool MentionsAnyWord(const QString& text, const QStringList& words);

// Runs ask for the batch text, on the worker's thread.
void AskCatalogAfterBatch(AfterBatchCatalogAsk& ask, const QString& batch);
// The same on a thread of its own, waited for at most nMilliseconds by the
// calling worker (also after the batch was cancelled, when the worker's own
// statements are refused): an ask that has not returned by then is given
// up (ask.givenUp) with what it found so far left out. Its executing
// callback is not called once it has been given up.
void AskCatalogAfterBatchWithin(AfterBatchCatalogAsk& ask, const QString& batch, int nMilliseconds);
