#include "platform/ado/detail/DriverConnect.h"

#include "platform/ado/ConnectPrompts.h"
#include "platform/ado/Connection.h"
#include "platform/ado/detail/MariaDbLogin.h"
#include "platform/ado/detail/PgClientEncoding.h"

#include <algorithm>
#include <atomic>

#include <memory>
#include <mutex>
#include <thread>

namespace ADODB::detail
{

namespace
{

struct PendingConnect
{
    std::mutex lock; // guards the members below
    bool done = false;
    bool abandoned = false;
    DriverConnectAnswer answer;
};

// The connect threads still inside the driver whose caller gave up.
std::atomic<int> g_abandonedConnects{0};

// What a server asked at login on this thread's connect, through the MariaDB
// client's dialog authentication (see mariadb_auth_dialog below); null
// outside a connect.
struct ServerQuestion
{
    bool asked = false;
    QString text;
};
thread_local ServerQuestion* t_serverQuestion = nullptr;

void RunDriverConnect(const std::shared_ptr<PendingConnect>& pending, SQLHDBC dbc, QByteArray in,
                      const std::function<void(SQLHDBC)>& settle, long loginTimeout)
{
    if (loginTimeout >= 0)
        SQLSetConnectAttrW(dbc, SQL_ATTR_LOGIN_TIMEOUT,
                           reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(loginTimeout)), 0);
    // The connect string goes through the narrow call as UTF-8: the
    // SQLite driver's wide connect loses non-ASCII text in it (a database
    // path such as "données.db" fails), while the driver manager hands
    // UTF-8 to narrow drivers unchanged and converts it for wide ones.
    std::vector<SQLCHAR> out(8192, 0);
    SQLSMALLINT outLength = 0;
    ServerQuestion question;
    t_serverQuestion = &question;
    TakeMariaDbLoginRefusal();     // none from an earlier connect of this thread
    TakeLibpqConnectionMadeHere(); // likewise
    const SQLRETURN rc =
        SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(in.data()), SQL_NTS, out.data(),
                         static_cast<SQLSMALLINT>(out.size() - 1), &outLength, SQL_DRIVER_NOPROMPT);
    t_serverQuestion = nullptr;
    std::vector<DiagnosticRecord> records = ReadDiagnostics(SQL_HANDLE_DBC, dbc);
    // A refused login method is the whole story: the driver's own text of
    // it repeats the client library's, which names the method with other
    // bytes of the conversation (the password's scramble among them).
    if (const QString refusal = TakeMariaDbLoginRefusal(); !refusal.isEmpty() && !Succeeded(rc))
        records = {DiagnosticRecord{QStringLiteral("08004"), 0, refusal}};
    if (!Succeeded(rc) && question.asked)
        records.insert(records.begin(),
                       DiagnosticRecord{QStringLiteral("08004"), 0,
                                        QStringLiteral("The server asked a question at login "
                                                       "(\"%1\"), which the program does not "
                                                       "answer; the login failed. Use a login "
                                                       "that asks nothing more.")
                                            .arg(question.text)});
    const QString completed = QString::fromUtf8(reinterpret_cast<const char*>(out.data()));
    if (Succeeded(rc) && settle)
    {
        try
        {
            settle(dbc);
        }
        catch (...)
        {
            // What could not be read is read as missing.
        }
    }
    OdbcHandle unwanted;
    {
        std::lock_guard guard(pending->lock);
        pending->answer.rc = rc;
        pending->answer.records = std::move(records);
        pending->answer.completedString = completed;
        pending->done = true;
        if (pending->abandoned)
            unwanted = std::move(pending->answer.dbc);
    }
    if (unwanted)
    {
        if (Succeeded(rc))
            SQLDisconnect(unwanted.Get());
        unwanted = {};
        --g_abandonedConnects;
    }
}

} // namespace

std::optional<DriverConnectAnswer> DriverConnectOffThread(OdbcHandle dbc, QByteArray connectString,
                                                          const std::function<bool()>& stopped,
                                                          std::function<void(SQLHDBC)> settle,
                                                          long loginTimeout)
{
    auto pending = std::make_shared<PendingConnect>();
    const SQLHDBC handle = dbc.Get();
    pending->answer.dbc = std::move(dbc);
    std::thread(RunDriverConnect, pending, handle, std::move(connectString), std::move(settle),
                loginTimeout)
        .detach();
    WaitForConnect(
        [&]
        {
            std::lock_guard guard(pending->lock);
            return pending->done || stopped();
        });
    std::unique_lock guard(pending->lock);
    if (!pending->done)
    {
        pending->abandoned = true;
        ++g_abandonedConnects;
        return std::nullopt;
    }
    return std::move(pending->answer);
}

bool DriverEndedLoginAtTimeOut(SQLRETURN rc, const std::vector<DiagnosticRecord>& records,
                               long timeoutSeconds, std::chrono::steady_clock::time_point deadline,
                               std::chrono::steady_clock::time_point answeredAt)
{
    if (timeoutSeconds <= 0 || Succeeded(rc))
        return false;
    const auto driverEarly = std::min<std::chrono::steady_clock::duration>(
        std::chrono::seconds(1), std::chrono::milliseconds(timeoutSeconds * 500));
    return answeredAt >= deadline - driverEarly &&
           std::any_of(records.begin(), records.end(),
                       [](const DiagnosticRecord& record)
                       { return record.sqlState.startsWith(QLatin1String("08")); });
}

} // namespace ADODB::detail

// The MariaDB client library's "dialog" authentication asks the program
// through this function when the process has one (looked up by name), and
// otherwise prints the server's question on standard output and waits for
// an answer on standard input. A driver call never waits on a person here:
// the question is kept for the connect's error and left unanswered, which
// fails the login. Nothing here answers with the password either (without
// an encrypted connection the method is refused before any question: see
// MariaDbLogin.h).
extern "C" __attribute__((visibility("default"))) char*
mariadb_auth_dialog(void* /*mysql*/, int /*type*/, const char* prompt, char* /*buffer*/,
                    int /*length*/)
{
    using ADODB::detail::t_serverQuestion;
    if (t_serverQuestion)
    {
        t_serverQuestion->asked = true;
        t_serverQuestion->text = QString::fromUtf8(prompt ? prompt : "").trimmed();
    }
    return nullptr;
}

namespace ADODB
{

bool AbandonedConnectsRunning()
{
    return detail::g_abandonedConnects.load() > 0;
}

} // namespace ADODB
