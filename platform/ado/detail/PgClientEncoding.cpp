#include "platform/ado/detail/PgClientEncoding.h"
#include "LoadedLibrary.h"

#include <QStringList>

#include <atomic>
#include <mutex>
#include <unordered_map>
#include <cstring>
#include <utility>
#include <vector>


namespace ADODB::detail
{
namespace
{

// A word of a statement: a name (folded to lower case unless quoted), a
// literal's text, or one character of punctuation.
struct Token
{
    enum Kind
    {
        Name,
        Literal,
        Punctuation
    };
    Kind kind;
    QString text;
};

bool IsNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// The statement's tokens, comments and blanks left out, up to limit tokens.
std::vector<Token> Tokens(QStringView text, std::size_t limit)
{
    std::vector<Token> tokens;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && tokens.size() < limit)
    {
        const QChar c = text[i];
        if (c.isSpace())
            ++i;
        else if (c == u'-' && i + 1 < n && text[i + 1] == u'-')
        {
            while (i < n && text[i] != u'\n')
                ++i;
        }
        else if (c == u'/' && i + 1 < n && text[i + 1] == u'*')
        {
            int depth = 0;
            do
            {
                if (text[i] == u'/' && i + 1 < n && text[i + 1] == u'*')
                    ++depth, i += 2;
                else if (text[i] == u'*' && i + 1 < n && text[i + 1] == u'/')
                    --depth, i += 2;
                else
                    ++i;
            } while (i < n && depth > 0);
        }
        else if (c == u'\'' || c == u'"')
        {
            // A quote doubled inside stands for itself; E'' escapes are
            // read as plain text, which no encoding name needs.
            QString value;
            ++i;
            while (i < n)
            {
                if (text[i] == c && i + 1 < n && text[i + 1] == c)
                    value += c, i += 2;
                else if (text[i] == c)
                {
                    ++i;
                    break;
                }
                else
                    value += text[i++];
            }
            tokens.push_back({c == u'"' ? Token::Name : Token::Literal, value});
        }
        else if (IsNameChar(c))
        {
            const qsizetype start = i;
            while (i < n && IsNameChar(text[i]))
                ++i;
            tokens.push_back({Token::Name, text.sliced(start, i - start).toString().toLower()});
        }
        else
            tokens.push_back({Token::Punctuation, QString(text[i++])});
    }
    return tokens;
}

// Whether the server takes the name for UTF-8 or for the session's default:
// it compares encoding names in lower case without punctuation.
bool KeepsUtf8(const QString& name)
{
    QString folded;
    for (const QChar c : name)
        if (c.isLetterOrNumber())
            folded += c.toLower();
    return folded == u"utf8" || folded == u"unicode" || folded == u"default";
}

std::optional<QString> Changed(const QString& encoding)
{
    if (KeepsUtf8(encoding))
        return std::nullopt;
    return encoding;
}

thread_local LibpqConnection t_libpqMadeHere;

// The libpq connections the driver has made and not yet ended, each with
// the number of its making. A reader holds the lock while it reads one, so
// the driver's end of that connection waits for the read.
struct LiveConnections
{
    std::mutex lock;
    std::unordered_map<void*, std::uint64_t> serials;
    std::uint64_t made = 0;
};

LiveConnections& Live()
{
    // Never destroyed: the driver may end its connections while the process
    // exits.
    static auto* const live = new LiveConnections;
    return *live;
}

// A function of the client library the driver loaded; null before it is
// loaded.
void* LibpqFunction(const char* name)
{
    return ADODB::detail::LoadedLibraryFunction({"libpq.so.5", "libpq.so"}, name);
}

// The library's function of that name, kept in cached once found; null
// while the library is not loaded.
template <typename Function>
Function Libpq(std::atomic<Function>& cached, const char* name)
{
    Function function = cached.load(std::memory_order_relaxed);
    if (!function)
    {
        function = reinterpret_cast<Function>(LibpqFunction(name));
        cached.store(function, std::memory_order_relaxed);
    }
    return function;
}

} // namespace

std::optional<QString> ClientEncodingChange(QStringView statement)
{
    // Enough words for SET SESSION client_encoding TO 'x', and for a
    // set_config call near the start of a SELECT.
    const std::vector<Token> tokens = Tokens(statement, 64);
    const auto is = [&](std::size_t at, const char* word)
    {
        return at < tokens.size() && tokens[at].kind != Token::Literal &&
               tokens[at].text == QLatin1String(word);
    };
    if (is(0, "set"))
    {
        std::size_t at = 1;
        if (is(at, "session") || is(at, "local"))
            ++at;
        if (is(at, "client_encoding"))
        {
            ++at;
            if (is(at, "to") || is(at, "="))
                ++at;
        }
        else if (is(at, "names"))
            ++at;
        else
            return std::nullopt;
        if (at >= tokens.size())
            return std::nullopt;
        return Changed(tokens[at].text);
    }
    for (std::size_t at = 0; at + 4 < tokens.size(); ++at)
        if (is(at, "set_config") && is(at + 1, "(") && tokens[at + 2].kind == Token::Literal &&
            tokens[at + 2].text.compare(u"client_encoding", Qt::CaseInsensitive) == 0 &&
            is(at + 3, ",") && tokens[at + 4].kind == Token::Literal)
            return Changed(tokens[at + 4].text);
    return std::nullopt;
}

std::optional<QString> ClientEncodingChangeIn(QStringView statements)
{
    // psqlODBC sends the text whole; each part between semicolons is one
    // statement for this check, as no encoding name holds one.
    for (const QStringView part : statements.split(u';'))
        if (std::optional<QString> encoding = ClientEncodingChange(part))
            return encoding;
    return std::nullopt;
}

LibpqConnection TakeLibpqConnectionMadeHere()
{
    return std::exchange(t_libpqMadeHere, LibpqConnection{});
}

std::optional<QString> ReportedClientEncoding(const LibpqConnection& connection)
{
    using ParameterStatus = const char* (*)(const void*, const char*);
    static std::atomic<ParameterStatus> status{nullptr};
    const ParameterStatus read = Libpq(status, "PQparameterStatus");
    if (!read || !connection)
        return std::nullopt;
    LiveConnections& live = Live();
    std::lock_guard lock(live.lock);
    const auto found = live.serials.find(connection.connection);
    if (found == live.serials.end() || found->second != connection.serial)
        return std::nullopt;
    const char* value = read(connection.connection, "client_encoding");
    if (!value)
        return std::nullopt;
    // The server reports the name in its own spelling: the check after
    // every statement makes no text of it.
    static const QString kUtf8 = QStringLiteral("UTF8");
    if (std::strcmp(value, "UTF8") == 0)
        return kUtf8;
    return QString::fromUtf8(value);
}

bool IsUtf8EncodingName(const QString& name)
{
    if (name == u"UTF8")
        return true;
    QString folded;
    for (const QChar c : name)
        if (c.isLetterOrNumber())
            folded += c.toLower();
    return folded == u"utf8" || folded == u"unicode";
}

QString ClientEncodingRefusal(const QString& encoding, const QString& what)
{
    return QStringLiteral("%2 sets the session's client_encoding to %1, and was refused: the "
                          "program sends and reads all text as UTF-8, which the server would "
                          "read as %1 and store as other characters. Leave client_encoding at "
                          "UTF8.")
        .arg(encoding, what);
}

QString ClientEncodingSetBack(const QString& encoding, const QString& what)
{
    return QStringLiteral("%2 sets the session's client_encoding to %1; it was set back to UTF8 "
                          "and the statement counts as failed: the program sends and reads all "
                          "text as UTF-8, which the server would read as %1 and store as other "
                          "characters. Leave client_encoding at UTF8.")
        .arg(encoding, what);
}

} // namespace ADODB::detail

// psqlODBC makes its libpq connection through this function and ends it
// through PQfinish, also on its own when the server goes away; the
// process's own definitions come first in the lookup, note the connection
// for the thread that connects and as ended when it ends, and hand each
// call to the library's.
extern "C" __attribute__((visibility("default"))) void*
PQconnectdbParams(const char* const* keywords, const char* const* values, int expandDbname)
{
    using Connect = void* (*)(const char* const*, const char* const*, int);
    static std::atomic<Connect> real{nullptr};
    const Connect connect = ADODB::detail::Libpq(real, "PQconnectdbParams");
    if (!connect)
        return nullptr;
    void* const made = connect(keywords, values, expandDbname);
    ADODB::detail::LibpqConnection noted;
    if (made)
    {
        ADODB::detail::LiveConnections& live = ADODB::detail::Live();
        std::lock_guard lock(live.lock);
        noted = {made, ++live.made};
        live.serials[made] = noted.serial;
    }
    ADODB::detail::t_libpqMadeHere = noted;
    return made;
}

extern "C" __attribute__((visibility("default"))) void PQfinish(void* connection)
{
    using Finish = void (*)(void*);
    static std::atomic<Finish> real{nullptr};
    const Finish finish = ADODB::detail::Libpq(real, "PQfinish");
    if (connection)
    {
        ADODB::detail::LiveConnections& live = ADODB::detail::Live();
        std::lock_guard lock(live.lock);
        live.serials.erase(connection);
    }
    if (ADODB::detail::t_libpqMadeHere.connection == connection)
        ADODB::detail::t_libpqMadeHere = {};
    if (finish)
        finish(connection);
}
