#include "platform/ado/detail/MariaDbLogin.h"

#include <dlfcn.h>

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

// The methods that never send the password itself over an unencrypted
// connection: a scramble of it (native, old), a signature (ed25519), the
// SHA-2 methods (which send it only over TLS or encrypted with the
// server's key) and Kerberos. The library matches a method's name as a
// part of this list, so no name here holds "dialog" or
// "mysql_clear_password".
constexpr char kMethodsWithoutClearPassword[] =
    "mysql_native_password,mysql_old_password,client_ed25519,caching_sha2_password,"
    "sha256_password,auth_gssapi_client";

thread_local bool t_refused = false;

void* ClientFunction(const char* name)
{
    for (const char* library : {"libmariadb.so.3", "libmariadb.so"})
    {
        if (void* handle = ::dlopen(library, RTLD_NOW | RTLD_NOLOAD))
        {
            void* function = ::dlsym(handle, name);
            ::dlclose(handle);
            if (function)
                return function;
        }
    }
    return nullptr;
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
    if (!mysql || EncryptionIsCertain(mysql))
        return true;
    if (set && set(mysql, kOptRestrictedAuth, kMethodsWithoutClearPassword) == 0)
        return true;
    t_refused = true;
    return false;
}

void NoteMariaDbLoginRefusal(void* mysql)
{
    using Errno = unsigned (*)(void*);
    static const auto error = reinterpret_cast<Errno>(ClientFunction("mysql_errno"));
    if (mysql && error && error(mysql) == kPluginNotAllowed)
        t_refused = true;
}

QString MariaDbLoginRefusalText()
{
    return QStringLiteral(
        "The server asked for a login method that sends the password in clear text "
        "(\"mysql_clear_password\" or \"dialog\"), and the connection is not sure to be "
        "encrypted; the program did not send the password and the login failed. Use TLS with "
        "the server's certificate verified, or a login method that does not send the password.");
}

bool TakeMariaDbLoginRefusal()
{
    const bool refused = t_refused;
    t_refused = false;
    return refused;
}

} // namespace ADODB::detail
