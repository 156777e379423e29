// A MariaDB server may answer any statement with a request for a local file
// of its choosing, which the client library then reads and sends (the MariaDB
// driver installed here has no key that turns this off). The program lets a
// server have only the file that the statement itself names: the calls by
// which the driver hands the client library a statement are taken here
// first, the statement's text is kept for the thread that sends it, and the
// client library's local-file handler of each connection is the program's,
// which opens the file the server asks for only when it is the one the
// statement's LOCAL INFILE clause names, and otherwise refuses with a
// message. Everything else goes on to the client library unchanged, but
// for the login methods a connect may use (MariaDbLogin.h).
//
// The functions below replace the client library's of the same names for
// the driver, which looks them up by name when it is loaded; each forwards
// to the library's own, found in the library the driver loaded. Threads:
// a statement's file request is answered on the thread that sent it, which
// is the thread whose kept text is compared.
#include "platform/ado/detail/MariaDbLocalFiles.h"
#include "LoadedLibrary.h"
#include "platform/ado/detail/MariaDbLogin.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace ADODB::detail
{

std::string NamedLocalFile(const std::string& statement)
{
    static const QRegularExpression clause(
        QStringLiteral(R"re(\bLOCAL\s+INFILE\s+('((?:[^'\\]|\\.|'')*)'|"((?:[^"\\]|\\.|"")*)"))re"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QString text = QString::fromUtf8(statement.data(), qsizetype(statement.size()));
    const QRegularExpressionMatch match = clause.match(text);
    if (!match.hasMatch())
        return {};
    const bool single = match.capturedStart(2) >= 0;
    const QString literal = match.captured(single ? 2 : 3);
    const QChar quote = single ? QLatin1Char('\'') : QLatin1Char('"');
    QString name;
    for (qsizetype i = 0; i < literal.size(); ++i)
    {
        QChar c = literal.at(i);
        if (c == QLatin1Char('\\') && i + 1 < literal.size())
        {
            c = literal.at(++i);
            switch (c.unicode())
            {
            case '0':
                c = QChar(0);
                break;
            case 'n':
                c = QLatin1Char('\n');
                break;
            case 'r':
                c = QLatin1Char('\r');
                break;
            case 't':
                c = QLatin1Char('\t');
                break;
            case 'b':
                c = QLatin1Char('\b');
                break;
            case 'Z':
                c = QChar(26);
                break;
            case '%':
            case '_':
                // The escapes of a pattern keep their backslash elsewhere.
                name += QLatin1Char('\\');
                break;
            default:
                break;
            }
        }
        else if (c == quote && i + 1 < literal.size() && literal.at(i + 1) == quote)
            ++i;
        name += c;
    }
    const QByteArray bytes = name.toUtf8();
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

// The library's error function takes the text as a printf-style format, so
// each '%' is doubled, which the format turns back into one; the cut to the
// buffer never leaves half a pair or half a character.
std::string ClientErrorFormat(const std::string& text, std::size_t capacity)
{
    std::string format;
    format.reserve(text.size() + 16);
    for (const char c : text)
    {
        format += c;
        if (c == '%')
            format += '%';
    }
    if (capacity == 0)
        return {};
    std::size_t n = std::min(format.size(), capacity - 1);
    // A cut inside a character goes back to its lead byte, at most three
    // bytes: a longer run of continuation bytes is no character to keep
    // whole, and going back over it would drop text the buffer has room for.
    if (n < format.size())
    {
        std::size_t lead = n;
        while (lead > 0 && n - lead < 3 &&
               (static_cast<unsigned char>(format[lead]) & 0xC0) == 0x80)
            --lead;
        if (lead < n && (static_cast<unsigned char>(format[lead]) & 0xC0) == 0xC0)
            n = lead;
    }
    std::size_t percents = 0;
    while (percents < n && format[n - 1 - percents] == '%')
        ++percents;
    n -= percents % 2;
    format.resize(n);
    return format;
}

} // namespace ADODB::detail

namespace
{
struct MysqlConnection; // the client library's MYSQL
struct MysqlStatement;  // the client library's MYSQL_STMT

// The text of the last statement this thread handed the client library.
thread_local std::string t_statement;
// A file request of the server was not answered with a file on this thread.
thread_local bool t_unansweredFileRequest = false;

// The client library's own function name, or null when it is not loaded.
void* ClientFunction(const char* name)
{
    return ADODB::detail::LoadedLibraryFunction({"libmariadb.so.3", "libmariadb.so"}, name);
}

template <typename Function> Function Client(const char* name)
{
    return reinterpret_cast<Function>(ClientFunction(name));
}

// One file request of the server.
struct LocalFile
{
    int fd = -1;
    std::string error;
};

int OpenLocalFile(void** info, const char* requested, void* /*userdata*/)
{
    auto* file = new LocalFile;
    *info = file;
    const std::string asked = requested ? requested : "";
    const std::string named = ADODB::detail::NamedLocalFile(t_statement);
    if (named.empty() || asked != named)
    {
        file->error = "The server asked for the local file '" + asked +
                      "', which the statement does not name; the file was not sent.";
        t_unansweredFileRequest = true;
        return 1;
    }
    file->fd = ::open(asked.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (file->fd < 0)
    {
        file->error = "'" + asked + "'\n" + std::strerror(errno);
        t_unansweredFileRequest = true;
        return 1;
    }
    return 0;
}

int ReadLocalFile(void* info, char* buffer, unsigned int length)
{
    auto* file = static_cast<LocalFile*>(info);
    for (;;)
    {
        const ssize_t got = ::read(file->fd, buffer, length);
        if (got >= 0)
            return int(got);
        if (errno != EINTR)
        {
            file->error = std::strerror(errno);
            return -1;
        }
    }
}

void EndLocalFile(void* info)
{
    auto* file = static_cast<LocalFile*>(info);
    if (!file)
        return;
    if (file->fd >= 0)
        ::close(file->fd);
    delete file;
}

int LocalFileError(void* info, char* buffer, unsigned int length)
{
    const auto* file = static_cast<const LocalFile*>(info);
    const std::string text = file ? file->error : std::string("The local file was not sent.");
    if (length > 0)
    {
        const std::string format = ADODB::detail::ClientErrorFormat(text, length);
        std::memcpy(buffer, format.data(), format.size());
        buffer[format.size()] = '\0';
    }
    return 2000; // the client library's "unknown error"
}

void Keep(const char* statement, std::size_t length)
{
    t_statement.assign(statement ? statement : "", statement ? length : 0);
}
} // namespace

bool ADODB::detail::TakeUnansweredFileRequest()
{
    return std::exchange(t_unansweredFileRequest, false);
}

extern "C"
{
    __attribute__((visibility("default"))) MysqlConnection*
    mysql_real_connect(MysqlConnection* mysql, const char* host, const char* user,
                       const char* password, const char* database, unsigned int port,
                       const char* socket, unsigned long flags)
    {
        using Connect =
            MysqlConnection* (*)(MysqlConnection*, const char*, const char*, const char*,
                                 const char*, unsigned int, const char*, unsigned long);
        using SetHandler = void (*)(MysqlConnection*, int (*)(void**, const char*, void*),
                                    int (*)(void*, char*, unsigned int), void (*)(void*),
                                    int (*)(void*, char*, unsigned int), void*);
        static const auto connect = Client<Connect>("mysql_real_connect");
        static const auto setHandler = Client<SetHandler>("mysql_set_local_infile_handler");
        if (!connect)
            return nullptr;
        if (setHandler && mysql)
            setHandler(mysql, OpenLocalFile, ReadLocalFile, EndLocalFile, LocalFileError, nullptr);
        if (!ADODB::detail::RestrictMariaDbLogin(mysql))
        {
            ADODB::detail::FailMariaDbConnect(mysql);
            return nullptr;
        }
        MysqlConnection* const connected =
            connect(mysql, host, user, password, database, port, socket, flags);
        if (!connected)
            ADODB::detail::NoteMariaDbLoginRefusal(mysql);
        return connected;
    }

    __attribute__((visibility("default"))) int
    mysql_real_query(MysqlConnection* mysql, const char* statement, unsigned long length)
    {
        using Query = int (*)(MysqlConnection*, const char*, unsigned long);
        static const auto query = Client<Query>("mysql_real_query");
        Keep(statement, length);
        return query ? query(mysql, statement, length) : 1;
    }

    __attribute__((visibility("default"))) int mysql_query(MysqlConnection* mysql,
                                                           const char* statement)
    {
        using Query = int (*)(MysqlConnection*, const char*);
        static const auto query = Client<Query>("mysql_query");
        Keep(statement, statement ? std::strlen(statement) : 0);
        return query ? query(mysql, statement) : 1;
    }

    // A server cannot prepare LOAD DATA LOCAL INFILE (it answers that the
    // statement is not supported as a prepared one; the driver sends such a
    // statement as text), so a file request while a prepared statement runs
    // (the driver prepares each statement of a batch of several itself) is
    // never one the statement made: no text is kept that could name a file,
    // neither the statement's nor an earlier one's of this thread.
    __attribute__((visibility("default"))) int
    mysql_stmt_prepare(MysqlStatement* stmt, const char* statement, unsigned long length)
    {
        using Prepare = int (*)(MysqlStatement*, const char*, unsigned long);
        static const auto prepare = Client<Prepare>("mysql_stmt_prepare");
        Keep(nullptr, 0);
        return prepare ? prepare(stmt, statement, length) : 1;
    }

    // The client library's own one-step form hands the server's message of a
    // failed prepare (which repeats names and text of the statement) to its
    // error function as a printf-style format: a statement naming a table
    // `t%s%s` ended the program. It is done here as its two steps instead,
    // as the library itself does for servers without the one-step form.
    __attribute__((visibility("default"))) int
    mariadb_stmt_execute_direct(MysqlStatement* stmt, const char* statement, std::size_t length)
    {
        using Prepare = int (*)(MysqlStatement*, const char*, unsigned long);
        using Execute = int (*)(MysqlStatement*);
        static const auto prepare = Client<Prepare>("mysql_stmt_prepare");
        static const auto execute = Client<Execute>("mysql_stmt_execute");
        // A length of -1 stands for a text ended by a zero byte.
        if (statement && length == std::size_t(-1))
            length = std::strlen(statement);
        Keep(statement, statement ? length : 0);
        if (!prepare || !execute)
            return 1;
        if (const int failed = prepare(stmt, statement, static_cast<unsigned long>(length)))
            return failed;
        return execute(stmt);
    }
}
