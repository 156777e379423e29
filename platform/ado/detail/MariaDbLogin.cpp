#include "platform/ado/detail/MariaDbLogin.h"
#include "LoadedLibrary.h"

#include <cstring>


namespace ADODB::detail
{

namespace
{
// The client library's option numbers and error number (its mysql.h and
// errmsg.h, which this build does not include).
constexpr int kOptVerifyServerCertificate = 21; // MYSQL_OPT_SSL_VERIFY_SERVER_CERT
constexpr int kOptPeerFingerprint = 7006;       // MARIADB_OPT_TLS_PEER_FP
constexpr int kOptPeerFingerprintList = 7007;   // MARIADB_OPT_TLS_PEER_FP_LIST
constexpr int kOptRestrictedAuth = 7026;        // MARIADB_OPT_RESTRICTED_AUTH
constexpr unsigned kPluginNotAllowed = 5010;    // CR_PLUGIN_NOT_ALLOWED
constexpr int kOptProtocol = 9;                 // MYSQL_OPT_PROTOCOL
constexpr unsigned kProtocolSocket = 2;         // MYSQL_PROTOCOL_SOCKET

// A Unix socket that cannot exist: nothing can be made in /proc.
constexpr char kNoServerSocket[] = "/proc/ovado61-no-server";

// The methods that never give the server the password: a scramble of it
// (native), a signature (ed25519) and Kerberos; over a connection sure to be
// encrypted with a verified server also those that send the password
// itself. The library takes a method when its name is a part of the list,
// so neither list holds a refused method's name anywhere in it
// ("mysql_old_password" is in none).
constexpr char kMethodsKeepingThePassword[] =
    "mysql_native_password,client_ed25519,auth_gssapi_client";
constexpr char kMethodsOverVerifiedEncryption[] =
    "mysql_native_password,client_ed25519,auth_gssapi_client,caching_sha2_password,"
    "sha256_password,mysql_clear_password,dialog";

// The library's text of a refusal, which names the method asked for in the
// server's greeting (a method switched to during the login it misnames with
// other bytes of the conversation, among them the password's scramble).
constexpr char kRefusalTextStart[] = "Authentication plugin '";
constexpr char kRefusalTextEnd[] = "' couldn't be found";

thread_local bool t_refused = false;
thread_local bool t_unrestricted = false; // the library could not be restricted
thread_local QString t_method;            // the refused method, when the library named it

void* ClientFunction(const char* name)
{
    return ADODB::detail::LoadedLibraryFunction({"libmariadb.so.3", "libmariadb.so"}, name);
}

using GetOption = int (*)(void*, int, void*, ...);
using SetOption = int (*)(void*, int, ...);

// The connection is encrypted or does not happen: the library refuses a
// server without TLS when the server's certificate or fingerprint is to be
// verified (and merely drops an encryption that is only asked for).
bool EncryptionIsCertain(void* mysql)
{
    static const auto get = reinterpret_cast<GetOption>(ClientFunction("mysql_get_optionv"));
    if (!get)
        return false;
    char verify = 0;
    if (get(mysql, kOptVerifyServerCertificate, &verify) == 0 && verify)
        return true;
    for (const int option : {kOptPeerFingerprint, kOptPeerFingerprintList})
    {
        const char* fingerprint = nullptr;
        if (get(mysql, option, &fingerprint) == 0 && fingerprint && *fingerprint)
            return true;
    }
    return false;
}
} // namespace

bool RestrictMariaDbLogin(void* mysql)
{
    static const auto set = reinterpret_cast<SetOption>(ClientFunction("mysql_optionsv"));
    if (!mysql)
        return true;
    const char* const methods =
        EncryptionIsCertain(mysql) ? kMethodsOverVerifiedEncryption : kMethodsKeepingThePassword;
    if (set && set(mysql, kOptRestrictedAuth, methods) == 0)
        return true;
    t_refused = true;
    t_unrestricted = true;
    t_method.clear();
    return false;
}

void FailMariaDbConnect(void* mysql)
{
    using Connect = void* (*)(void*, const char*, const char*, const char*, const char*, unsigned,
                              const char*, unsigned long);
    static const auto connect = reinterpret_cast<Connect>(ClientFunction("mysql_real_connect"));
    static const auto set = reinterpret_cast<SetOption>(ClientFunction("mysql_optionsv"));
    if (!mysql || !connect)
        return;
    // Over a Unix socket whatever the connection asked for (TCP would reach
    // a server), without a login.
    unsigned protocol = kProtocolSocket;
    if (set)
        set(mysql, kOptProtocol, &protocol);
    connect(mysql, "localhost", nullptr, nullptr, nullptr, 0, kNoServerSocket, 0);
}

void NoteMariaDbLoginRefusal(void* mysql)
{
    using Errno = unsigned (*)(void*);
    using Error = const char* (*)(void*);
    static const auto number = reinterpret_cast<Errno>(ClientFunction("mysql_errno"));
    static const auto error = reinterpret_cast<Error>(ClientFunction("mysql_error"));
    if (!mysql || !number || number(mysql) != kPluginNotAllowed)
        return;
    t_refused = true;
    t_method.clear();
    const QString text = QString::fromUtf8(error ? error(mysql) : "");
    const qsizetype start = text.indexOf(QLatin1String(kRefusalTextStart));
    const qsizetype end = text.indexOf(QLatin1String(kRefusalTextEnd));
    if (start >= 0 && end > start)
    {
        const qsizetype from = start + qsizetype(std::strlen(kRefusalTextStart));
        const QString named = text.mid(from, end - from);
        // Only a method the restriction refuses is named; other text
        // there is bytes of the conversation.
        if (MariaDbLoginRefusalText(named) != MariaDbLoginRefusalText(QString()))
            t_method = named;
    }
}

QString MariaDbLoginRefusalText(const QString& method)
{
    const QString end = QStringLiteral(
        "; the program did not send the password and the login failed. Use TLS with the "
        "server's certificate verified (SSLVERIFY=1 with SSLCA, or a fingerprint), or a login "
        "method that does not give the server the password (mysql_native_password, "
        "client_ed25519).");
    const QString unsure = QStringLiteral(", and the connection is not sure to be encrypted "
                                          "with a verified server");
    if (method == QLatin1String("mysql_clear_password"))
        return QStringLiteral("The server asked for the login method \"mysql_clear_password\", "
                              "which sends the password in clear text") +
               unsure + end;
    if (method == QLatin1String("dialog"))
        return QStringLiteral("The server asked for the login method \"dialog\", which "
                              "answers the server's password question with the password in "
                              "clear text") +
               unsure + end;
    if (method == QLatin1String("caching_sha2_password") ||
        method == QLatin1String("sha256_password"))
        return QStringLiteral("The server asked for the login method \"%1\", which sends the "
                              "password in clear text over TLS that nobody verified, over a "
                              "Unix socket, or where TLS was only asked for, and otherwise "
                              "encrypted with a key the server hands over unchecked")
                   .arg(method) +
               unsure + end;
    if (method == QLatin1String("mysql_old_password"))
        return QStringLiteral("The server asked for the login method \"mysql_old_password\", "
                              "whose scramble of the password can be turned back into the "
                              "password; the program never uses it") +
               end;
    return QStringLiteral("The server asked for a login method that can give it the password: "
                          "\"mysql_clear_password\", \"dialog\", \"caching_sha2_password\" or "
                          "\"sha256_password\" (used only over a connection sure to be "
                          "encrypted with a verified server), or \"mysql_old_password\" "
                          "(never used)") +
           end;
}

QString TakeMariaDbLoginRefusal()
{
    const bool refused = t_refused;
    const bool unrestricted = t_unrestricted;
    const QString method = t_method;
    t_refused = false;
    t_unrestricted = false;
    t_method.clear();
    if (unrestricted)
        return QStringLiteral(
            "The MariaDB client library cannot be told to use only the login methods that do "
            "not give the server the password (it has no MARIADB_OPT_RESTRICTED_AUTH); the "
            "program did not connect and sent the server nothing. Use a MariaDB client library "
            "(libmariadb) that has that option.");
    return refused ? MariaDbLoginRefusalText(method) : QString();
}

} // namespace ADODB::detail
