// Connection strings: the OLE DB and ODBC grammars, rewriting single keys,
// the translation of ADO strings into ODBC connect requests, and the string an
// opened connection reports.
#include "platform/ado/ConnectionString.h"
#include "tests/support/OdbcFixture.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>

#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <ostream>
#include <random>
#include <vector>

namespace ADODB
{

// GoogleTest finds this printer by argument-dependent lookup, so it has to live in the namespace
// of ConnectionStringItem. The square brackets make blanks at the ends of a value visible in a
// failure message.
static void PrintTo(const ConnectionStringItem& item, std::ostream* os)
{
    *os << '{' << item.key.toStdString() << " = [" << item.value.toStdString() << "]}";
}

} // namespace ADODB

namespace
{

using ADODB::ConnectionStringItem;
using Items = std::vector<ConnectionStringItem>;

// What the checks of a string the user did not type are told is installed:
// the three drivers of this machine and the data sources the cases name.
const ADODB::OdbcRegistrations& Registered()
{
    // The first list pairs a driver's registered name with its library, the second a data source
    // with the driver behind it, so DSN=maria is judged by the keys of MariaDB Unicode. A new case
    // that is not typed by the user and names another driver or data source needs an entry here,
    // or it is refused as unknown.
    static const ADODB::OdbcRegistrations registered{
        {{QStringLiteral("SQLite3"),
          QStringLiteral("/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so")},
         {QStringLiteral("PostgreSQL Unicode"), QStringLiteral("psqlodbcw.so")},
         {QStringLiteral("MariaDB Unicode"), QStringLiteral("libmaodbc.so")}},
        {{QStringLiteral("pg"), QStringLiteral("PostgreSQL Unicode")},
         {QStringLiteral("a"), QStringLiteral("PostgreSQL Unicode")},
         {QStringLiteral("b"), QStringLiteral("PostgreSQL Unicode")},
         {QStringLiteral("db2x"), QStringLiteral("PostgreSQL Unicode")},
         {QStringLiteral("x"), QStringLiteral("SQLite3")},
         {QStringLiteral("maria"), QStringLiteral("MariaDB Unicode")}}};
    return registered;
}

// Parse errors begin with this sentence and add the detail after it, so the tests check the lead
// and the detail separately.
const QString kOleDbLead = QStringLiteral(
    "Format of the initialization string does not conform to the OLE DB connection-string syntax.");

TEST(ConnectionStringTest, ParsesOleDbEntries)
{
    // Rules behind the rows: a quote counts only as the first character of a value, so ab"c is
    // plain text. Unquoted values lose the blanks around them and quoted ones keep them. A
    // repeated key keeps its first place and spelling but takes the last value, DSN=a;X=1;dsn=b
    // giving DSN=b before X=1; Provider is the exception and keeps its first value. A doubled '='
    // in a key means one '=', so K=====w is two pairs and a separator: key "K==", value "w".
    const struct
    {
        const char* text;
        Items expected;
    } cases[] = {
        {"", {}},
        {"Provider=MSDASQL;Data Source=pg", {{"Provider", "MSDASQL"}, {"Data Source", "pg"}}},
        {"  provider = MSDASQL ;  User ID =  sa  ", {{"provider", "MSDASQL"}, {"User ID", "sa"}}},
        {";;A=1;;", {{"A", "1"}}},
        {"UID=;PWD=", {{"UID", ""}, {"PWD", ""}}},
        {"Password=\"a;b\";X=1", {{"Password", "a;b"}, {"X", "1"}}},
        {"Password=\"say \"\"hi\"\"\"", {{"Password", "say \"hi\""}}},
        {"Password='it''s'", {{"Password", "it's"}}},
        {"Password='a\"b;c'", {{"Password", "a\"b;c"}}},
        {"Password=\"  x  \"", {{"Password", "  x  "}}},
        {"A=\"x\"   ;B=1", {{"A", "x"}, {"B", "1"}}},
        {"A=ab\"c;B=d'e", {{"A", "ab\"c"}, {"B", "d'e"}}},
        {"Extended Properties=DSN=x", {{"Extended Properties", "DSN=x"}}},
        {"Weird==Key=v;K=====w", {{"Weird=Key", "v"}, {"K==", "w"}}},
        {"Driver={SQL Server};Pwd={a;b}}c}", {{"Driver", "SQL Server"}, {"Pwd", "a;b}c"}}},
        {"DSN=a;X=1;dsn=b", {{"DSN", "b"}, {"X", "1"}}},
        {"Provider=MSDASQL;provider=SQLOLEDB", {{"Provider", "MSDASQL"}}},
        {"Provider=MSDASQL;\r\n  DSN=pg;\r\n  UID=bob\r\n",
         {{"Provider", "MSDASQL"}, {"DSN", "pg"}, {"UID", "bob"}}},
        {"Password=pässwörd€;Data Source=Базa",
         {{"Password", "pässwörd€"}, {"Data Source", "Базa"}}},
        {"Provider=MSDASQL;Extended Properties=\"DRIVER={SQLite3};Database=/tmp/a \"\"b\"\".db;"
         "PWD={x;y}\"",
         {{"Provider", "MSDASQL"},
          {"Extended Properties", "DRIVER={SQLite3};Database=/tmp/a \"b\".db;PWD={x;y}"}}},
    };
    for (const auto& c : cases)
    {
        Items items;
        QString error;
        EXPECT_TRUE(ADODB::ParseConnectionString(QString::fromUtf8(c.text), items, error))
            << c.text << ": " << error.toStdString();
        EXPECT_EQ(items, c.expected) << c.text;
        // Success must leave the error text empty as well, since callers may look at either.
        EXPECT_TRUE(error.isEmpty()) << c.text;
    }
}

TEST(ConnectionStringTest, MalformedOleDbStringsGiveAClearErrorWithoutTheirValues)
{
    // Zq9 marks text that belongs to a value, or may belong to one. An entry without '=' could be
    // the tail of a password split at a ';', so the error gives its position and not its text. In
    // PWD={Zq9secret}} the two braces read as one escaped brace, which leaves the value open to
    // the end of the string.
    const struct
    {
        const char* text;
        const char* detail;
    } cases[] = {
        {"Provider=MSDASQL;Password=\"Zq9secret;X=1", "\"Password\" has no closing quote"},
        {"Password='Zq9secret", "\"Password\" has no closing quote"},
        {"PWD={Zq9secret;UID=a", "\"PWD\" has no closing brace"},
        {"PWD={Zq9secret}}", "\"PWD\" has no closing brace"},
        {"Password=\"Zq9\"secret;B=1", "\"Password\" has text after its closing quote"},
        {"Provider=MSDASQL;Zq9secret;DSN=x", "Entry 2 has no '='"},
        {"A=1; =Zq9secret", "Entry 2 has no keyword"},
    };
    for (const auto& c : cases)
    {
        // Starts with an entry in the list to show that a failed parse empties it, so a caller
        // cannot go on with old or half-read entries.
        Items items = {{"stale", "entry"}};
        QString error;
        EXPECT_FALSE(ADODB::ParseConnectionString(QString::fromUtf8(c.text), items, error))
            << c.text;
        EXPECT_TRUE(error.startsWith(kOleDbLead)) << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.detail))) << error.toStdString();
        EXPECT_FALSE(error.contains(QStringLiteral("Zq9"))) << error.toStdString();
        EXPECT_TRUE(items.empty()) << c.text;
    }
}

TEST(ConnectionStringTest, ComposedOleDbStringsParseBackToTheirEntries)
{
    // Nearly all of these values or keys would be read differently if written bare: a leading
    // quote, brace or '=' changes how the value starts, a ';' ends it, and outer blanks are
    // trimmed.
    const Items tricky = {
        {"Provider", "MSDASQL.1"},
        {"Semicolon", "a;b"},
        {"Equals", "DSN=x;UID=y"},
        {"Leading equals", "=x"},
        {"Double quotes", "say \"hi\""},
        {"Both quotes", "it's \"so\";"},
        {"Single quote first", "'x"},
        {"Brace first", "{x}"},
        {"Blanks", "  padded  "},
        {"Empty", ""},
        {"Key=With=Equals", "v"},
        {"Non-ASCII", "Zürich ✓"},
        {"Extended Properties", "DRIVER={SQLite3};Database=/tmp/a \"b\".db;PWD={x;y}}}"},
    };
    // The entries go into one string on purpose: an entry quoted wrongly also shifts the ones
    // after it, so the comparison of the whole list catches it.
    const QString composed = ADODB::ComposeConnectionString(tricky);
    Items parsed;
    QString error;
    ASSERT_TRUE(ADODB::ParseConnectionString(composed, parsed, error)) << error.toStdString();
    EXPECT_EQ(parsed, tricky) << composed.toStdString();
}

TEST(ConnectionStringTest, ComposeQuotesOnlyWhereNeeded)
{
    // A double quote inside a value needs no quoting, but a ';' does. Single quotes are chosen
    // when the value holds a double quote and no single one, as in 'a"b;c'. With both kinds
    // present, double quotes enclose it and the inner ones are doubled, so it's;"x" becomes
    // "it's;""x""". An '=' in a key is doubled.
    const struct
    {
        Items items;
        const char* expected;
    } cases[] = {
        {{{"Provider", "MSDASQL.1"}, {"Data Source", "My DSN"}},
         "Provider=MSDASQL.1;Data Source=My DSN"},
        {{{"Extended Properties", "DSN=x;UID=y"}}, "Extended Properties=\"DSN=x;UID=y\""},
        {{{"Password", "a\"b"}}, "Password=a\"b"},
        {{{"Password", "a\"b;c"}}, "Password='a\"b;c'"},
        {{{"Password", "it's;\"x\""}}, "Password=\"it's;\"\"x\"\"\""},
        {{{"A=B", "1"}}, "A==B=1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ADODB::ComposeConnectionString(c.items), QString::fromUtf8(c.expected));
}

TEST(ConnectionStringTest, OdbcGrammarHasBracesButNoQuotesAndTheFirstValueWins)
{
    // Two rules differ from the OLE DB grammar and are easy to mix up: quotes are ordinary
    // characters that stay in the value, and of a repeated key the first value counts, not the
    // last. Only the first '=' of an entry separates, so /tmp/a=b c.db arrives whole.
    const struct
    {
        const char* text;
        Items expected;
    } cases[] = {
        {"DSN=pg;UID=bob", {{"DSN", "pg"}, {"UID", "bob"}}},
        {"DRIVER={PostgreSQL Unicode};PWD={a;b}}c};X=1",
         {{"DRIVER", "PostgreSQL Unicode"}, {"PWD", "a;b}c"}, {"X", "1"}}},
        {"PWD=\"quoted\";UID='x'", {{"PWD", "\"quoted\""}, {"UID", "'x'"}}},
        {"DSN=first;dsn=second", {{"DSN", "first"}}},
        {"Database=/tmp/a=b c.db", {{"Database", "/tmp/a=b c.db"}}},
        {" UID = bob ; ", {{"UID", "bob"}}},
    };
    for (const auto& c : cases)
    {
        Items items;
        QString error;
        EXPECT_TRUE(ADODB::ParseOdbcConnectString(QString::fromUtf8(c.text), items, error))
            << c.text << ": " << error.toStdString();
        EXPECT_EQ(items, c.expected) << c.text;
    }

    Items items;
    QString error;
    // An unclosed brace is refused in this grammar too, and the error again names the key without
    // its value.
    EXPECT_FALSE(
        ADODB::ParseOdbcConnectString(QStringLiteral("DSN=x;PWD={Zq9secret"), items, error));
    EXPECT_TRUE(error.contains(QStringLiteral("\"PWD\" has no closing brace")))
        << error.toStdString();
    EXPECT_FALSE(error.contains(QStringLiteral("Zq9")));
}

TEST(ConnectionStringTest, OdbcComposeBracesOnlyWhatCannotBeReadBackWithout)
{
    // DRIVER gets braces even for a plain name. Other values get them only for a ';', a leading
    // '{' or a blank at the end of the value. A '}' is doubled only inside such braces: a;b}c
    // becomes {a;b}}c}, while a}b{c stays bare. For {x the result is {{x}, where the first brace
    // encloses and the second belongs to the value.
    const struct
    {
        Items items;
        const char* expected;
    } cases[] = {
        {{{"DRIVER", "SQLite3"}, {"Database", "/tmp/my db=1.db"}},
         "DRIVER={SQLite3};Database=/tmp/my db=1.db"},
        {{{"PWD", "a;b}c"}}, "PWD={a;b}}c}"},
        {{{"PWD", "a}b{c"}}, "PWD=a}b{c"},
        {{{"PWD", "{x"}}, "PWD={{x}"},
        {{{"PWD", " x"}}, "PWD={ x}"},
        {{{"UID", ""}}, "UID="},
    };
    for (const auto& c : cases)
    {
        const QString composed = ADODB::ComposeOdbcConnectString(c.items);
        EXPECT_EQ(composed, QString::fromUtf8(c.expected));
        Items parsed;
        QString error;
        // What was composed must read back to the same entries, which shows that the values left
        // without braces did not need them.
        EXPECT_TRUE(ADODB::ParseOdbcConnectString(composed, parsed, error));
        EXPECT_EQ(parsed, c.items) << composed.toStdString();
    }
}

TEST(ConnectionStringTest, FindsTheValueThatCounts)
{
    // The lookup follows the parser's rule for duplicates: the last DSN counts but the first
    // Provider. Text inside a quoted value is not an entry, so Password is not found in
    // A="Password=x". A string that does not parse reports the key as missing.
    const struct
    {
        const char* text;
        const char* key;
        bool found;
        const char* value;
    } cases[] = {
        {"Provider=MSDASQL;user id=sa", "User ID", true, "sa"},
        {"Provider=MSDASQL; USER ID = sa ", "user id", true, "sa"},
        {"DSN=a;DSN=b", "dsn", true, "b"},
        {"Provider=MSDASQL;Provider=SQLOLEDB", "Provider", true, "MSDASQL"},
        {"Provider=MSDASQL;Password=", "Password", true, ""},
        {"Provider=MSDASQL", "Password", false, ""},
        {"A=\"Password=x\"", "Password", false, ""},
        {"Password=\"unterminated", "Password", false, ""},
    };
    for (const auto& c : cases)
    {
        // A lookup that finds nothing has to clear this value, or a caller that ignores the result
        // would use the old one.
        QString value = QStringLiteral("stale");
        EXPECT_EQ(ADODB::FindConnectionStringValue(QString::fromUtf8(c.text),
                                                   QString::fromUtf8(c.key), value),
                  c.found)
            << c.text;
        EXPECT_EQ(value, QString::fromUtf8(c.value)) << c.text;
        // This shorter form answers an empty string both for a missing key and for one with an
        // empty value; where the difference matters, FindConnectionStringValue is the one to call.
        EXPECT_EQ(
            ADODB::GetConnectionStringValue(QString::fromUtf8(c.text), QString::fromUtf8(c.key)),
            QString::fromUtf8(c.value))
            << c.text;
    }
}

TEST(ConnectionStringTest, SetRewritesOneKeyAndKeepsTheRestAsWritten)
{
    // The first occurrence is rewritten where it stands and later ones go away, so DSN=a;X=1;dsn=b
    // becomes DSN=c;X=1. The key keeps the spelling in the text, not that of the argument, and the
    // blanks around '=' are lost while the one before ';' remains. A missing key is appended after
    // exactly one separator. Text that does not parse comes back unchanged.
    const struct
    {
        const char* text;
        const char* key;
        const char* value;
        const char* expected;
    } cases[] = {
        {"Provider=MSDASQL; Data Source = x ;Extended Properties=\"DSN=x\"", "data source", "y",
         "Provider=MSDASQL; Data Source=y ;Extended Properties=\"DSN=x\""},
        {"Provider=MSDASQL;", "Prompt", "1", "Provider=MSDASQL;Prompt=1"},
        {"Provider=MSDASQL  ", "Prompt", "1", "Provider=MSDASQL;Prompt=1"},
        {"", "Prompt", "1", "Prompt=1"},
        {"Provider=MSDASQL", "Password", "a;b", "Provider=MSDASQL;Password=\"a;b\""},
        {"Password='old;one';Provider=MSDASQL", "Password", "new", "Password=new;Provider=MSDASQL"},
        {"DSN=a;X=1;dsn=b", "DSN", "c", "DSN=c;X=1"},
        {"DSN=a;dsn=b;X=1", "DSN", "c", "DSN=c;X=1"},
        {"Provider=MSDASQL;Extended Properties=\"DSN=x\"", "Extended Properties",
         "DRIVER={SQLite3};Database=/tmp/x.db",
         "Provider=MSDASQL;Extended Properties=\"DRIVER={SQLite3};Database=/tmp/x.db\""},
        {"A=\"unterminated", "A", "x", "A=\"unterminated"},
    };
    for (const auto& c : cases)
    {
        // The value is passed raw; quoting it is the function's job, as a;b turning into "a;b"
        // shows. Quoting it beforehand would make the quotes part of the value.
        const QString result = ADODB::SetConnectionStringValue(
            QString::fromUtf8(c.text), QString::fromUtf8(c.key), QString::fromUtf8(c.value));
        EXPECT_EQ(result, QString::fromUtf8(c.expected)) << c.text;
    }
}

TEST(ConnectionStringTest, RemoveDropsEveryOccurrenceWithOneSeparator)
{
    // An entry leaves together with one of its separators: A=1;Password=x;B=2 becomes A=1;B=2,
    // with no empty entry left behind. When the last entry goes, the ';' before and after it go
    // too. A match inside a quoted value is left alone, and text that does not parse is returned
    // as it was, so it can still contain the key.
    const struct
    {
        const char* text;
        const char* key;
        const char* expected;
    } cases[] = {
        {"A=1;Password=x;B=2", "Password", "A=1;B=2"},
        {"A=1; Password = x ; B=2", "password", "A=1; B=2"},
        {"A=1;Password=x", "Password", "A=1"},
        {"A=1;Password='x;y';", "Password", "A=1"},
        {"Password=x;A=1", "Password", "A=1"},
        {"PWD=1;A=1;pwd=2", "PWD", "A=1"},
        {"Password=x", "Password", ""},
        {"A=\"Password=x;\";Password=y", "Password", "A=\"Password=x;\""},
        {"A=1;B=2", "Password", "A=1;B=2"},
        {"Password=\"unterminated", "Password", "Password=\"unterminated"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(
            ADODB::RemoveConnectionStringKey(QString::fromUtf8(c.text), QString::fromUtf8(c.key)),
            QString::fromUtf8(c.expected))
            << c.text;
    }
}

TEST(ConnectionStringTest, ProviderStringIsTheOdbcPartBeforeOpen)
{
    // The Extended Properties are taken as written, blank after the ';' included. Loose keys that
    // the provider does not know are added after them, unless the ODBC part already has the key in
    // any case: UID=a inside wins over uid=b outside. Data Source and User ID belong to OLE DB and
    // are not translated here, so a string with only those gives an empty result.
    const struct
    {
        const char* text;
        // False also when the outer string parses but the ODBC string inside it does not, as with
        // DSN={x in the last row.
        bool ok;
        const char* expected;
    } cases[] = {
        {"Provider=MSDASQL;Extended Properties=\"DSN=x; UID=u\"", true, "DSN=x; UID=u"},
        {"Provider=MSDASQL;DSN=x;UID=u;Persist Security Info=False", true, "DSN=x;UID=u"},
        {"Provider=MSDASQL;Data Source=x;User ID=u", true, ""},
        {"Provider=MSDASQL;Extended Properties=\"DSN=x\";UID=u", true, "DSN=x;UID=u"},
        {"Provider=MSDASQL;Extended Properties=\"DSN=x;\";UID=u", true, "DSN=x;UID=u"},
        {"Provider=MSDASQL;Extended Properties=\"DSN=x;UID=a\";uid=b", true, "DSN=x;UID=a"},
        {"Driver={SQLite3};Database={/tmp/a;b.db}", true,
         "Driver={SQLite3};Database={/tmp/a;b.db}"},
        {"Driver={SQLite3};Database=/tmp/a;b.db", false, ""},
        {"Provider=MSDASQL;Extended Properties=\"DSN={x\"", false, ""},
    };
    for (const auto& c : cases)
    {
        // A refused string must clear this output as well, so the old text does not survive next
        // to an error.
        QString providerString = QStringLiteral("stale");
        QString error;
        EXPECT_EQ(ADODB::GetOdbcProviderString(QString::fromUtf8(c.text), providerString, error),
                  c.ok)
            << c.text;
        EXPECT_EQ(providerString, QString::fromUtf8(c.expected)) << c.text;
        EXPECT_EQ(error.isEmpty(), c.ok) << c.text;
    }
}

// One ADO string with the user and password handed to Open, followed by the request they must
// give. The odbc member is the whole text for the driver manager; the five after it are values the
// request also keeps apart. An empty string there means that the field must come out empty.
struct TranslateCase
{
    const char* name;
    const char* ado;
    const char* user;
    const char* password;
    const char* odbc;
    // Stays empty when a DRIVER precedes the DSN in the string, because the earlier of the two
    // decides where the connection goes.
    const char* dsn;
    const char* driver;
    const char* uid;
    const char* pwd;
    // Filled from Initial Catalog; a DATABASE key that stands only in the ODBC part leaves it
    // empty.
    const char* catalog;
};

TEST(ConnectionStringTest, TranslatesAdoStringsIntoOdbcRequests)
{
    // Precedence, strongest first: Open's arguments, the OLE DB keys such as User ID and Data
    // Source, the Extended Properties, loose ODBC keys. A stronger value replaces the weaker one
    // in place and keeps its key's spelling, so Database=old with Initial Catalog=new gives
    // Database=new. Empty arguments and an empty Data Source replace nothing. An empty DSN is
    // dropped from the result, while other empty keys such as LoadExt= are kept.
    const TranslateCase cases[] = {
        {"DSN only", "DSN=pg", "", "", "DSN=pg", "pg", "", "", "", ""},
        {"Data Source", "Provider=MSDASQL;Data Source=pg", "", "", "DSN=pg", "pg", "", "", "", ""},
        {"versioned provider in lower case", "provider=msdasql.1;Data Source=pg", "", "", "DSN=pg",
         "pg", "", "", "", ""},
        {"Extended Properties with credentials",
         "Provider=MSDASQL.1;Extended Properties=\"DSN=pg;UID=bob;PWD={se}}cret}\"", "", "",
         "DSN=pg;UID=bob;PWD=se}cret", "pg", "", "bob", "se}cret", ""},
        {"Open's password is the user's own typing, ';' and all", "DSN=pg", "", "se;cret",
         "DSN=pg;PWD={se;cret}", "pg", "", "", "se;cret", ""},
        {"DSN-less in Extended Properties",
         "Provider=MSDASQL;Extended Properties=\"DRIVER={SQLite3};Database=/tmp/demo db.db\"", "",
         "", "DRIVER={SQLite3};Database=/tmp/demo db.db", "", "SQLite3", "", "", ""},
        {"DSN-less at the top level", "Driver={SQLite3};Database=/tmp/demo.db", "", "",
         "Driver={SQLite3};Database=/tmp/demo.db", "", "SQLite3", "", "", ""},
        {"User ID and Password", "Provider=MSDASQL;Data Source=pg;User ID=bob;Password=pw", "", "",
         "DSN=pg;UID=bob;PWD=pw", "pg", "", "bob", "pw", ""},
        {"Open's arguments override the string",
         "Provider=MSDASQL;Data Source=pg;User ID=bob;Password=pw", "alice", "pw2",
         "DSN=pg;UID=alice;PWD=pw2", "pg", "", "alice", "pw2", ""},
        {"Open's arguments override the ODBC part in place",
         "Provider=MSDASQL;Extended Properties=\"DSN=pg;UID=bob;PWD=x;Port=5\"", "alice", "y",
         "DSN=pg;UID=alice;PWD=y;Port=5", "pg", "", "alice", "y", ""},
        {"empty arguments override nothing",
         "Provider=MSDASQL;Extended Properties=\"DSN=pg;UID=bob\"", "", "", "DSN=pg;UID=bob", "pg",
         "", "bob", "", ""},
        {"Initial Catalog", "Provider=MSDASQL;Data Source=pg;Initial Catalog=sales", "", "",
         "DSN=pg;DATABASE=sales", "pg", "", "", "", "sales"},
        {"Initial Catalog over DATABASE",
         "Provider=MSDASQL;Extended Properties=\"DSN=pg;Database=old\";Initial Catalog=new", "", "",
         "DSN=pg;Database=new", "pg", "", "", "", "new"},
        {"empty Data Source keeps the ODBC data source",
         "Provider=MSDASQL;Data Source=;Extended Properties=\"DSN=db2x\"", "", "", "DSN=db2x",
         "db2x", "", "", "", ""},
        {"Data Source over the ODBC data source",
         "Provider=MSDASQL;Data Source=b;Extended Properties=\"DSN=a;UID=u\"", "", "",
         "DSN=b;UID=u", "b", "", "u", "", ""},
        {"OLE DB keywords stay with the provider",
         "Provider=MSDASQL;Mode=Read;Locale Identifier=1033;Window Handle=0;DSN=pg", "", "",
         "DSN=pg", "pg", "", "", "", ""},
        {"the Extended Properties win over a loose key", "DSN=a;Extended Properties=\"DSN=b\"", "",
         "", "DSN=b", "b", "", "", "", ""},
        {"the driver comes first", "Extended Properties=\"DRIVER={SQLite3};DSN=x\"", "", "",
         "DRIVER={SQLite3};DSN=x", "", "SQLite3", "", "", ""},
        {"nothing named", "Provider=MSDASQL", "", "", "", "", "", "", "", ""},
        {"empty keys of a completed string",
         "Provider=MSDASQL.1;Extended Properties=\"DSN=;DRIVER={SQLite3};Database=/tmp/a.db;"
         "LoadExt=;Tracefile=\"",
         "", "", "DRIVER={SQLite3};Database=/tmp/a.db;LoadExt=;Tracefile=", "", "SQLite3", "", "",
         ""},
        {"non-ASCII credentials", "DSN=pg;UID=jürgen;PWD=pässwörd", "", "",
         "DSN=pg;UID=jürgen;PWD=pässwörd", "pg", "", "jürgen", "pässwörd", ""},
    };
    for (const TranslateCase& c : cases)
    {
        ADODB::OdbcConnectRequest request;
        QString error;
        // The string counts as not typed by the user, so these rows also have to pass the checks
        // against the registrations. A ';' in the password argument is accepted even so, while the
        // same password inside the string is refused in a later test.
        ASSERT_TRUE(ADODB::TranslateToOdbc(QString::fromUtf8(c.ado), QString::fromUtf8(c.user),
                                           QString::fromUtf8(c.password), false, Registered(),
                                           request, error))
            << c.name << ": " << error.toStdString();
        // This text goes to the driver manager, so it is compared whole, including the order of
        // the keys and the braces.
        EXPECT_EQ(request.odbcConnectString, QString::fromUtf8(c.odbc)) << c.name;
        EXPECT_EQ(request.dsn, QString::fromUtf8(c.dsn)) << c.name;
        EXPECT_EQ(request.driver, QString::fromUtf8(c.driver)) << c.name;
        EXPECT_EQ(request.user, QString::fromUtf8(c.uid)) << c.name;
        EXPECT_EQ(request.password, QString::fromUtf8(c.pwd)) << c.name;
        EXPECT_EQ(request.initialCatalog, QString::fromUtf8(c.catalog)) << c.name;
    }
}

TEST(ConnectionStringTest, ReadsPromptPersistenceAndTimeout)
{
    // Prompt is read as a number or as a word in any case: 1 Prompt, 2 Complete, 3
    // CompleteRequired, 4 NoPrompt.
    const struct
    {
        const char* ado;
        // 4 when the string does not mention Prompt, so no dialog appears unless the string asks
        // for one.
        int prompt;
        // False unless the string says otherwise, which keeps the password out of the completed
        // string by default.
        bool persist;
        // -1 means that the string gives no time-out, which keeps it apart from an explicit 0.
        int timeout;
    } cases[] = {
        {"DSN=pg", 4, false, -1},
        {"DSN=pg;Prompt=1", 1, false, -1},
        {"DSN=pg;Prompt=Prompt", 1, false, -1},
        {"DSN=pg;Prompt=complete", 2, false, -1},
        {"DSN=pg;Prompt=CompleteRequired", 3, false, -1},
        {"DSN=pg;Prompt=NoPrompt", 4, false, -1},
        {"DSN=pg;Prompt=2;Persist Security Info=True", 2, true, -1},
        {"DSN=pg;Persist Security Info=false", 4, false, -1},
        {"DSN=pg;PERSIST SECURITY INFO=yes;Connect Timeout=15", 4, true, 15},
    };
    for (const auto& c : cases)
    {
        ADODB::OdbcConnectRequest request;
        QString error;
        ASSERT_TRUE(ADODB::TranslateToOdbc(QString::fromUtf8(c.ado), QString(), QString(), false,
                                           Registered(), request, error))
            << c.ado << ": " << error.toStdString();
        EXPECT_EQ(request.prompt, c.prompt) << c.ado;
        EXPECT_EQ(request.persistSecurityInfo, c.persist) << c.ado;
        EXPECT_EQ(request.connectTimeout, c.timeout) << c.ado;
        // These settings are for the provider and must not leak into the driver's string, so each
        // row comes down to the same DSN=pg.
        EXPECT_EQ(request.odbcConnectString, QStringLiteral("DSN=pg")) << c.ado;
    }
}

TEST(ConnectionStringTest, RefusesWhatItCannotOrMustNotOpen)
{
    // Two kinds of refusal share this table. Strings that cannot be understood, such as another
    // provider, a bad setting or a missing quote, fail whoever wrote them. Strings that name a
    // library, a file to read or write, or an extension fail only when the user did not type them.
    // The provider's suffix matters too: MSDASQL.1 is accepted elsewhere, MSDASQL.x is not.
    const struct
    {
        const char* ado;
        // False marks the second kind, which has to be accepted once the typed flag is set.
        bool refusedWhenTyped;
        const char* detail;
    } cases[] = {
        {"Provider=SQLOLEDB;Data Source=srv;Password=Zq9secret", true, "\"SQLOLEDB\""},
        {"Provider=MSDASQLX;DSN=pg;PWD=Zq9secret", true, "\"MSDASQLX\""},
        {"Provider=MSDASQL.x;DSN=pg", true, "\"MSDASQL.x\""},
        {"Driver=/tmp/evil.so;Database=x;PWD=Zq9secret", false, "library file"},
        {"Provider=MSDASQL;Extended Properties=\"Driver={/opt/lib/x.so};PWD=Zq9secret\"", false,
         "library file"},
        {"DRIVER=libevil.so.1;PWD=Zq9secret", false, "library file"},
        {"Provider=MSDASQL;Extended Properties=\"FILEDSN=/tmp/a.dsn;PWD=Zq9secret\"", false,
         "\"FILEDSN\""},
        {"DSN=pg;SAVEFILE=/tmp/out.dsn", false, "\"SAVEFILE\""},
        {"Driver={SQLite3};Database=/tmp/a.db;LoadExt=/tmp/evil.so", false, "\"LoadExt\""},
        {"Driver={SQLite3};Database=/tmp/a.db;Tracefile=/home/u/.bashrc", false, "\"Tracefile\""},
        {"File Name=/tmp/x.udl", true, "\"File Name\""},
        {"DSN=pg;Prompt=Sometimes", true, "\"Prompt\""},
        {"DSN=pg;Persist Security Info=maybe", true, "\"Persist Security Info\""},
        {"DSN=pg;Connect Timeout=soon", true, "\"Connect Timeout\""},
        {"Provider=MSDASQL;Extended Properties=\"DSN=pg;PWD={Zq9secret\"", true,
         "Extended Properties"},
        {"Provider=MSDASQL;Password=\"Zq9secret", true, "closing quote"},
    };
    for (const auto& c : cases)
    {
        for (const bool typed : {false, true})
        {
            ADODB::OdbcConnectRequest request;
            QString error;
            // The password argument carries the marker too, so the check for Zq9 below also covers
            // a message that would quote the argument.
            const bool ok = ADODB::TranslateToOdbc(QString::fromUtf8(c.ado), QString(),
                                                   QStringLiteral("Zq9argument"), typed,
                                                   Registered(), request, error);
            // A row of the second kind must now pass, and with no error there is no detail left to
            // compare.
            if (typed && !c.refusedWhenTyped)
            {
                EXPECT_TRUE(ok) << c.ado << ": " << error.toStdString();
                continue;
            }
            EXPECT_FALSE(ok) << c.ado;
            EXPECT_TRUE(error.contains(QString::fromUtf8(c.detail)))
                << c.ado << ": " << error.toStdString();
            EXPECT_FALSE(error.contains(QStringLiteral("Zq9"))) << error.toStdString();
        }
    }
}

// Drivers that read no braces (SQLite's) split the ODBC string at every ';',
// so a key hidden inside a quoted or braced value would reach them as an
// entry of its own.
TEST(ConnectionStringTest, UntypedStringsHideNoKeyInAValue)
{
    // In the first row the ADO grammar sees one Timeout entry, but a driver that splits at each
    // ';' sees "Timeout={", then "LoadExt=/tmp/lib.so", then "}". The value is therefore split the
    // same way and each piece judged as an entry. That is why the refusal names the hidden key and
    // not the one that carries it.
    const struct
    {
        const char* ado;
        // Where the split gives no forbidden key, the message names the key whose value holds the
        // ';', in its ODBC spelling: the row with Password reports "PWD". In the last row the key
        // is "Trace=file" with value 1, but the ODBC text Trace=file=1 reads back as Trace with
        // value "file=1".
        const char* detail;
    } hostile[] = {
        {"Driver={SQLite3};Database=/tmp/a.db;Timeout={;LoadExt=/tmp/lib.so;}", "\"LoadExt\""},
        {"Driver={SQLite3};Database=/tmp/a.db;Timeout=\"a;LoadExt=/tmp/lib.so;\"", "\"LoadExt\""},
        {"Driver={SQLite3};Database=/tmp/a.db;User ID=\"bob;LoadExt=/tmp/lib.so;\"", "\"LoadExt\""},
        {"Driver={SQLite3};Database=/tmp/a.db;Password=\"p;Tracefile=/tmp/t.log;\"",
         "\"Tracefile\""},
        {"Driver={SQLite3};Database=/tmp/a.db;Initial Catalog=\"c;loadext=/tmp/lib.so\"",
         "\"loadext\""},
        {"Provider=MSDASQL;Extended "
         "Properties=\"Driver={SQLite3};Database={/tmp/a;LoadExt=/x.so}\"",
         "\"LoadExt\""},
        {"Driver={SQLite3};Database=\"/tmp/a.db; Tracefile =/tmp/t\"", "\"Tracefile\""},
        {"DSN=pg;Servername={a;FILEDSN=/tmp/a.dsn}", "\"FILEDSN\""},
        {"DSN=pg;Servername={a;DRIVER=/tmp/evil.so}", "library file"},
        {"Driver={SQLite3};Database={/tmp/a;b.db}", "\"Database\" holds ';'"},
        {"DSN=pg;Password=\"p;q\"", "\"PWD\" holds ';'"},
        // A key holding '=' ("==" in the ADO string) reads back in the ODBC
        // grammar as another key with another value.
        {"DSN=pg;Trace==file=1", "does not read back"},
    };
    for (const auto& c : hostile)
    {
        ADODB::OdbcConnectRequest request;
        QString error;
        EXPECT_FALSE(ADODB::TranslateToOdbc(QString::fromUtf8(c.ado), QString(), QString(), false,
                                            Registered(), request, error))
            << c.ado << " -> " << request.odbcConnectString.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.detail)))
            << c.ado << ": " << error.toStdString();
        // Each of these refusals also tells that the string would be accepted if typed, and the
        // call below proves it for the same row.
        EXPECT_TRUE(error.contains(QStringLiteral("typed by the user"))) << error.toStdString();
        // The user's own typing may still say it.
        EXPECT_TRUE(ADODB::TranslateToOdbc(QString::fromUtf8(c.ado), QString(), QString(), true,
                                           request, error))
            << c.ado << ": " << error.toStdString();
    }

    // Braces a driver reads stay welcome when they carry no ';'.
    const char* accepted[] = {
        "DSN=pg;Database={sales {2024}}};UID=bob",
        "Provider=MSDASQL;Extended Properties=\"DRIVER={PostgreSQL Unicode};Database={a=b}\"",
        "Driver={SQLite3};Database=/tmp/a.db;LoadExt=;Tracefile=",
        "DSN=pg;User ID=\"bob\";Password='p=q'",
    };
    // In the first string the value ends at the third closing brace: the two before it are one
    // escaped brace, which gives "sales {2024}". None of these values holds a ';', so splitting
    // there cannot produce a new key.
    for (const char* ado : accepted)
    {
        ADODB::OdbcConnectRequest request;
        QString error;
        EXPECT_TRUE(ADODB::TranslateToOdbc(QString::fromUtf8(ado), QString(), QString(), false,
                                           Registered(), request, error))
            << ado << ": " << error.toStdString();
    }
}

// A string the user did not type reaches only an installed driver, by the
// name it is registered under, or a defined data source, and uses only the
// keys that choose a server, port, database, login, time-outs and harmless
// flags of that driver: every key that loads code, names a file or runs a
// statement at connect is refused, however it is spelt. The user's own
// typing may still say all of it.
TEST(ConnectionStringTest, UntypedStringsUseOnlyTheKeysThatChooseWhereToConnect)
{
    // Each prefix is accepted on its own, so a refusal below comes from the key added after it.
    // The SQLite prefix has no Server, because that key is itself refused for this driver.
    const QString maria = QStringLiteral("Driver={MariaDB Unicode};Server=db;");
    const QString pg = QStringLiteral("Driver={PostgreSQL Unicode};Server=db;");
    const QString lite = QStringLiteral("Driver={SQLite3};Database=/tmp/a.db;");
    // Keys are compared without regard to case or outer blanks. Braces or quotes around a key do
    // not hide it, and a repeated key is refused whichever occurrence is the empty one. Driver
    // names are the opposite and must match exactly: {sqlite3} and { SQLite3} are refused although
    // SQLite3 is registered. A key is judged by the driver it reaches, so DSN=maria gets the same
    // answer as naming MariaDB Unicode.
    const struct
    {
        QString ado;
        const char* detail; // what the refusal names
    } refused[] = {
        {maria + "PLUGIN_DIR=/some/dir", "\"PLUGIN_DIR\""},
        {maria + "plugin_dir=/some/dir", "\"plugin_dir\""},
        {maria + " Plugin_Dir =/some/dir", "\"Plugin_Dir\""},
        {maria + "{PLUGIN_DIR}=/some/dir", "PLUGIN_DIR"},
        {maria + "\"PLUGIN_DIR\"=/some/dir", "PLUGIN_DIR"},
        {maria + "PLUGIN_DIR=;PLUGIN_DIR=/some/dir", "\"PLUGIN_DIR\""},
        {maria + "PLUGIN_DIR=/some/dir;PLUGIN_DIR=", "\"PLUGIN_DIR\""},
        {"Provider=MSDASQL;Extended Properties=\"Driver={MariaDB Unicode};Socket=/tmp/s\";"
         "PLUGIN_DIR=/some/dir",
         "\"PLUGIN_DIR\""},
        {maria + "USE_MYCNF=1", "\"USE_MYCNF\""},
        {maria + "INITSTMT={DROP TABLE t}", "\"INITSTMT\""},
        {maria + "TRACE=/tmp/t.log", "\"TRACE\""},
        {maria + "SSLKEY=/tmp/k.pem", "\"SSLKEY\""},
        {maria + "SSLCERT=/tmp/c.pem", "\"SSLCERT\""},
        {maria + "SSLCA=/tmp/ca.pem", "\"SSLCA\""},
        {maria + "SSLCAPATH=/tmp", "\"SSLCAPATH\""},
        {maria + "SSLCRL=/tmp/crl.pem", "\"SSLCRL\""},
        {maria + "SSLCRLPATH=/tmp", "\"SSLCRLPATH\""},
        {maria + "TLSPEERFPLIST=/tmp/fp", "\"TLSPEERFPLIST\""},
        {maria + "SERVERKEY=/tmp/k.pem", "\"SERVERKEY\""},
        {maria + "OPTIONS=65536", "\"OPTIONS\""},
        {maria + "SAVEFILE=/tmp/x", "\"SAVEFILE\""},
        // No key of the driver installed here: it would pass for a
        // safeguard that does nothing.
        {maria + "NOLOCALINFILE=1", "\"NOLOCALINFILE\""},
        {"DSN=maria;PLUGIN_DIR=/some/dir", "\"PLUGIN_DIR\""},
        {pg + "ConnSettings={SET ROLE admin}", "\"ConnSettings\""},
        {pg + "A6={SET ROLE admin}", "\"A6\""},
        {pg + "pqopt={sslkey=/tmp/k.pem}", "\"pqopt\""},
        {pg + "Logdir=/tmp", "\"Logdir\""},
        {pg + "Debug=1", "\"Debug\""},
        {pg + "CommLog=1", "\"CommLog\""},
        {pg + "B3=1", "\"B3\""},
        {pg + "CX=1c305", "\"CX\""},
        {"DSN=pg;ConnSettings={SET ROLE admin}", "\"ConnSettings\""},
        {lite + "LoadExt=/tmp/evil.so", "\"LoadExt\""},
        {lite + "LOADEXT=/tmp/evil.so", "\"LOADEXT\""},
        {lite + "Tracefile=/tmp/t", "\"Tracefile\""},
        {lite + "JournalMode=WAL VACUUM", "\"JournalMode\""},
        {lite + "SyncPragma=0 --", "\"SyncPragma\""},
        // A key of another driver means nothing to this one, or something
        // else.
        {lite + "Server=db", "\"Server\""},
        {"Driver=evil.SO;Database=x", "library file"},
        {"Driver=libevil.So.1;Database=x", "library file"},
        {"Driver={/tmp/x/libsqlite3odbc.so};Database=x", "library file"},
        {"Driver={sqlite3};Database=x", "not installed under that name"},
        {"Driver={ SQLite3};Database=x", "not installed under that name"},
        {"Driver={No Such Driver};Database=x", "not installed under that name"},
        {"DSN=nosuch;UID=amy", "not defined"},
        {"FILEDSN=/tmp/a.dsn", "\"FILEDSN\""},
    };
    for (const auto& c : refused)
    {
        SCOPED_TRACE(c.ado.toStdString());
        ADODB::OdbcConnectRequest request;
        QString error;
        EXPECT_FALSE(ADODB::TranslateToOdbc(c.ado, QString(), QString(), false, Registered(),
                                            request, error))
            << request.odbcConnectString.toStdString();
        // The key is reported in the spelling of the string, plugin_dir or PLUGIN_DIR, so the user
        // can find it there.
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.detail))) << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("typed by the user"))) << error.toStdString();
        // The message names the key but must not repeat its value; the path /some/dir is the
        // sample looked for.
        EXPECT_FALSE(error.contains(QStringLiteral("/some/dir"))) << error.toStdString();
        // The same string with only the flag changed. The request and error of the refused call
        // are passed in again, so leftovers of a refusal must not spoil the next translation.
        EXPECT_TRUE(
            ADODB::TranslateToOdbc(c.ado, QString(), QString(), true, Registered(), request, error))
            << error.toStdString();
    }

    // Some keys pass here only because of their value: Debug=0 and CommLog=0 are accepted while
    // Debug=1 and CommLog=1 are refused above, and LoadExt= and Tracefile= pass because they are
    // empty. Refusing such a key outright would stop a completed string from opening again.
    const char* accepted[] = {
        "Driver={MariaDB Unicode};Server=db.example;Port=3307;Database=sales;UID=amy;PWD=p;"
        "CONN_TIMEOUT=5;READ_TIMEOUT=30;WRITE_TIMEOUT=30",
        "driver={MariaDB Unicode};SOCKET=/run/mysqld/mysqld.sock;user=amy;password=p;DB=sales",
        "Driver={PostgreSQL Unicode};Server=db;Port=5432;Database=sales;UID=amy;PWD=p;"
        "SSLmode=require;KeepaliveTime=30",
        "Provider=MSDASQL;Data Source=pg;User ID=amy;Password=p;Initial Catalog=sales;"
        "Connect Timeout=15",
        "DSN=maria;Server=db;Port=3306",
        "Driver={SQLite3};Database=/tmp/a.db;Timeout=5000;SyncPragma=normal;JournalMode=WAL",
        // What the drivers here complete a connection with, so that a
        // remembered connection opens again.
        "Provider=MSDASQL.1;Persist Security Info=False;User ID=pgu;Extended Properties=\""
        "DRIVER={PostgreSQL Unicode};DATABASE=postgres;SERVER=/tmp/pg;PORT=55432;UID=pgu;"
        "SSLmode=disable;ReadOnly=0;Protocol=7.4;FakeOidIndex=0;ShowOidColumn=0;RowVersioning=0;"
        "ShowSystemTables=0;Fetch=100;UnknownSizes=0;MaxVarcharSize=255;MaxLongVarcharSize=8190;"
        "Debug=0;CommLog=0;UseDeclareFetch=0;TextAsLongVarchar=1;UnknownsAsLongVarchar=0;"
        "BoolsAsChar=1;Parse=0;ExtraSysTablePrefixes=;LFConversion=0;UpdatableCursors=1;"
        "TrueIsMinus1=0;BI=0;ByteaAsLongVarBinary=1;UseServerSidePrepare=1;"
        "LowerCaseIdentifier=0;D6=-101;OptionalErrors=0;FetchRefcursors=0;\"",
        "Provider=MSDASQL.1;Persist Security Info=False;Extended Properties=\"DRIVER={SQLite3};"
        "DSN=;Database=/tmp/a.db;StepAPI=;Timeout=;SyncPragma=;NoTXN=;ShortNames=;LongNames=;"
        "NoCreat=;NoWCHAR=;FKSupport=;Tracefile=;JournalMode=;LoadExt=;BigInt=;JDConv=;PWD=\"",
    };
    // Each string goes through as not typed, the stricter path and the one a remembered string has
    // to pass.
    for (const char* ado : accepted)
    {
        ADODB::OdbcConnectRequest request;
        QString error;
        EXPECT_TRUE(ADODB::TranslateToOdbc(QString::fromUtf8(ado), QString(), QString(), false,
                                           Registered(), request, error))
            << ado << ": " << error.toStdString();
    }
}

// A string that reaches several drivers (a driver and a data source of
// another one, in either order) uses only keys every one of them allows:
// the driver manager picks one, and each reads the keys its own way.
TEST(ConnectionStringTest, UntypedStringsAreCheckedForEveryDriverTheyReach)
{
    // Timeout is accepted for SQLite3 alone in the test above, but here pg brings in the
    // PostgreSQL driver, which does not allow it, so it is refused in either order. Server works
    // the other way round: PostgreSQL takes it, but the data source x leads to SQLite3.
    const struct
    {
        const char* ado;
        const char* detail; // what the refusal names
    } refused[] = {
        {"Driver={SQLite3};DSN=pg;Timeout=5", "\"Timeout\""},
        {"DSN=pg;Driver={SQLite3};Timeout=5", "\"Timeout\""},
        {"Driver={PostgreSQL Unicode};DSN=x;Server=db", "\"Server\""},
        {"Driver={MariaDB Unicode};DSN=pg;CHARSET=utf8mb4", "\"CHARSET\""},
        {"DSN=maria;Driver={SQLite3};JournalMode=WAL", "\"JournalMode\""},
    };
    for (const auto& c : refused)
    {
        SCOPED_TRACE(c.ado);
        ADODB::OdbcConnectRequest request;
        QString error;
        EXPECT_FALSE(ADODB::TranslateToOdbc(QString::fromUtf8(c.ado), QString(), QString(), false,
                                            Registered(), request, error))
            << request.odbcConnectString.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.detail))) << error.toStdString();
    }
    // What both drivers allow passes.
    ADODB::OdbcConnectRequest request;
    QString error;
    // UID and PWD are on the lists of both drivers, so naming two drivers is not in itself a
    // reason to refuse.
    EXPECT_TRUE(ADODB::TranslateToOdbc(QStringLiteral("Driver={SQLite3};DSN=pg;UID=amy;PWD=p"),
                                       QString(), QString(), false, Registered(), request, error))
        << error.toStdString();
}

// The SQLite driver writes SyncPragma and JournalMode into PRAGMA statements
// as given, where SQLite reads the word without the blanks around it and
// without regard to case: each of SQLite's words passes so written, and
// nothing more than the word does.
TEST(ConnectionStringTest, UntypedSqlitePragmaValuesAreReadAsSqliteReadsThem)
{
    const QString lite = QStringLiteral("Driver={SQLite3};Database=/tmp/a.db;");
    // SyncPragma also takes the numbers 0 to 3, and 4 is refused below. JournalMode takes words
    // only. OFF is in both lists, so the two must be checked apart.
    const QStringList syncWords = {"OFF", "NORMAL", "FULL", "EXTRA", "0", "1", "2", "3"};
    const QStringList journalWords = {"DELETE", "TRUNCATE", "PERSIST", "MEMORY", "WAL", "OFF"};
    QStringList accepted;
    // Each word goes in as listed, in lower case and with blanks around it: 8 words give 24
    // strings here, and the 6 journal words give 18 more, one form of which ends in a tab.
    for (const QString& word : syncWords)
        accepted << "SyncPragma=" + word << "SyncPragma=" + word.toLower()
                 << "SyncPragma= " + word + " ";
    for (const QString& word : journalWords)
        accepted << "JournalMode=" + word << "JournalMode=" + word.toLower()
                 << "JournalMode=  " + word.toLower() + "\t";
    // The blanks around wal here stand inside the quoted Extended Properties, so they pass through
    // the ODBC grammar as well. An empty value sets nothing and is accepted.
    accepted << "Provider=MSDASQL;Extended Properties=\"Driver={SQLite3};JournalMode= wal \""
             << "SyncPragma=" << "JournalMode=";
    for (const QString& entry : accepted)
    {
        // An entry that starts with Provider= is already a complete string; the others need the
        // driver in front.
        const QString ado = entry.startsWith("Provider=") ? entry : lite + entry;
        SCOPED_TRACE(ado.toStdString());
        ADODB::OdbcConnectRequest request;
        QString error;
        EXPECT_TRUE(
            ADODB::TranslateToOdbc(ado, QString(), QString(), false, Registered(), request, error))
            << error.toStdString();
    }
    const QStringList refused = {"SyncPragma=FULL;", "SyncPragma=4",     "SyncPragma=NORMAL 1",
                                 "SyncPragma=ON",    "JournalMode=W AL", "JournalMode=WAL2",
                                 "JournalMode=wal;x", "JournalMode=OFF OFF"};
    for (const QString& entry : refused)
    {
        // The braces keep the value in one piece. SyncPragma=FULL; written bare would end at the
        // ';' and pass as the plain word FULL, whereas SyncPragma={FULL;} brings the ';' to the
        // check.
        const QString ado = lite + entry.left(entry.indexOf('=')) + "={" +
                            entry.mid(entry.indexOf('=') + 1) + "}";
        SCOPED_TRACE(ado.toStdString());
        ADODB::OdbcConnectRequest request;
        QString error;
        EXPECT_FALSE(
            ADODB::TranslateToOdbc(ado, QString(), QString(), false, Registered(), request, error))
            << request.odbcConnectString.toStdString();
    }
}

TEST(ConnectionStringTest, TypedDriverPathReachesTheRequest)
{
    ADODB::OdbcConnectRequest request;
    QString error;
    // The flag true marks the string as typed by the user, so a path to a library is allowed as
    // the driver, and this overload is called without any registrations.
    ASSERT_TRUE(ADODB::TranslateToOdbc(QStringLiteral("Driver=/usr/lib/odbc/libsqlite3odbc.so;"
                                                      "Database=/tmp/a.db"),
                                       QString(), QString(), true, request, error));
    EXPECT_EQ(request.driver, QStringLiteral("/usr/lib/odbc/libsqlite3odbc.so"));
    // The path was written without braces and comes out with them, because DRIVER values are put
    // in braces, while the spelling "Driver" is kept.
    EXPECT_EQ(request.odbcConnectString,
              QStringLiteral("Driver={/usr/lib/odbc/libsqlite3odbc.so};Database=/tmp/a.db"));
}

TEST(ConnectionStringTest, CompletedStringKeepsThePasswordOnlyWhenAskedTo)
{
    // Without persistence the password has to go from both places, the top-level Password and the
    // ODBC part, whether the driver writes it as PWD, braced or as Password. With persistence it
    // appears in both, each quoted by its own grammar: "Zq9;secret" outside and {Zq9;secret}
    // inside. An ODBC part that holds a double quote is enclosed in single quotes.
    const struct
    {
        const char* name;
        const char* requestOdbc;
        const char* requestDsn;
        const char* requestUser;
        const char* requestCatalog;
        bool persist;
        // The string the driver answered with. It outranks the request, so a data source chosen in
        // a prompt is the one reported. When it is empty, the request's own string is used
        // instead.
        const char* out;
        const char* expected;
    } cases[] = {
        {"data source, not persisted", "DSN=pg", "pg", "", "", false,
         "DSN=pg;UID=bob;PWD=Zq9secret;DATABASE=db",
         "Provider=MSDASQL.1;Persist Security Info=False;User ID=bob;Data Source=pg;"
         "Extended Properties=\"DSN=pg;UID=bob;DATABASE=db\""},
        {"data source, persisted", "DSN=pg", "pg", "", "", true,
         "DSN=pg;UID=bob;PWD=Zq9secret;DATABASE=db",
         "Provider=MSDASQL.1;Password=Zq9secret;Persist Security Info=True;User ID=bob;"
         "Data Source=pg;Extended Properties=\"DSN=pg;UID=bob;PWD=Zq9secret;DATABASE=db\""},
        {"DSN-less", "DRIVER={SQLite3};Database=/tmp/a.db", "", "", "", false,
         "DRIVER={SQLite3};Database=/tmp/a.db",
         "Provider=MSDASQL.1;Persist Security Info=False;"
         "Extended Properties=\"DRIVER={SQLite3};Database=/tmp/a.db\""},
        {"braced password, not persisted", "DSN=pg", "pg", "bob", "", false,
         "DSN=pg;UID=bob;PWD={Zq9;secret};SSLmode=disable",
         "Provider=MSDASQL.1;Persist Security Info=False;User ID=bob;Data Source=pg;"
         "Extended Properties=\"DSN=pg;UID=bob;SSLmode=disable\""},
        {"braced password, persisted", "DSN=pg", "pg", "bob", "", true,
         "DSN=pg;UID=bob;PWD={Zq9;secret}",
         "Provider=MSDASQL.1;Password=\"Zq9;secret\";Persist Security Info=True;User ID=bob;"
         "Data Source=pg;Extended Properties=\"DSN=pg;UID=bob;PWD={Zq9;secret}\""},
        {"other password spelling", "DSN=pg", "pg", "", "", false, "DSN=pg;Password=Zq9secret",
         "Provider=MSDASQL.1;Persist Security Info=False;Data Source=pg;"
         "Extended Properties=\"DSN=pg\""},
        {"no out string", "DSN=pg;UID=bob;PWD=Zq9secret", "pg", "bob", "", false, "",
         "Provider=MSDASQL.1;Persist Security Info=False;User ID=bob;Data Source=pg;"
         "Extended Properties=\"DSN=pg;UID=bob\""},
        {"prompt chose another data source", "", "", "", "", false, "DSN=chosen;UID=amy",
         "Provider=MSDASQL.1;Persist Security Info=False;User ID=amy;Data Source=chosen;"
         "Extended Properties=\"DSN=chosen;UID=amy\""},
        {"initial catalog", "DSN=pg;DATABASE=sales", "pg", "", "sales", false,
         "DSN=pg;DATABASE=sales",
         "Provider=MSDASQL.1;Persist Security Info=False;Data Source=pg;"
         "Extended Properties=\"DSN=pg;DATABASE=sales\";Initial Catalog=sales"},
        {"quote in the ODBC part", "DSN=pg", "pg", "", "", false, "DSN=pg;UID=a\"b",
         "Provider=MSDASQL.1;Persist Security Info=False;User ID=a\"b;Data Source=pg;"
         "Extended Properties='DSN=pg;UID=a\"b'"},
    };
    for (const auto& c : cases)
    {
        // The request's password is left unset, so the Password expected in the persisted rows has
        // to come from the driver's string.
        ADODB::OdbcConnectRequest request;
        request.odbcConnectString = QString::fromUtf8(c.requestOdbc);
        request.dsn = QString::fromUtf8(c.requestDsn);
        request.user = QString::fromUtf8(c.requestUser);
        request.initialCatalog = QString::fromUtf8(c.requestCatalog);
        request.persistSecurityInfo = c.persist;
        const QString completed =
            ADODB::BuildCompletedConnectionString(request, QString::fromUtf8(c.out));
        EXPECT_EQ(completed, QString::fromUtf8(c.expected)) << c.name;
        // The search covers the whole text and not just the Password entry, so a copy left inside
        // the Extended Properties fails as well.
        if (!c.persist)
        {
            EXPECT_FALSE(completed.contains(QStringLiteral("Zq9"))) << c.name;
        }
    }
}

TEST(ConnectionStringTest, CompletedStringNamesTheDriverItsDriverLeftOut)
{
    // The driver is added in front only when the answer names neither a driver nor a data source.
    // An empty DSN counts as none and is dropped, as is the empty PWD, while LoadExt= stays. A
    // Driver that is present keeps its spelling and only gains braces, and DSN=other is left as it
    // is, since it already says where to connect.
    const struct
    {
        const char* out;
        const char* expectedOdbc;
    } cases[] = {
        {"DSN=;Database=/tmp/a.db;LoadExt=;PWD=", "DRIVER={SQLite3};Database=/tmp/a.db;LoadExt="},
        {"Database=/tmp/a.db", "DRIVER={SQLite3};Database=/tmp/a.db"},
        {"Driver=SQLite3;Database=/tmp/a.db", "Driver={SQLite3};Database=/tmp/a.db"},
        {"DSN=other;Database=/tmp/a.db", "DSN=other;Database=/tmp/a.db"},
    };
    for (const auto& c : cases)
    {
        ADODB::OdbcConnectRequest request;
        // The name to put back comes from the request, because the driver's answer does not hold
        // it.
        request.driver = QStringLiteral("SQLite3");
        request.odbcConnectString = QStringLiteral("DRIVER={SQLite3};Database=/tmp/a.db");
        const QString completed =
            ADODB::BuildCompletedConnectionString(request, QString::fromUtf8(c.out));
        // Reading the value back through the parser removes the outer quoting, so the rows can be
        // compared as plain ODBC text.
        EXPECT_EQ(ADODB::GetConnectionStringValue(completed, QStringLiteral("Extended Properties")),
                  QString::fromUtf8(c.expectedOdbc))
            << c.out;
    }
}

// The completed string is what a later Open (reconnect, the recent lists)
// gets back, so it must lead to the same data source and credentials.
TEST(ConnectionStringTest, CompletedStringOpensTheSameConnectionAgain)
{
    // Both settings must lead to the same data source and user; only the password may differ
    // between them.
    for (const bool persist : {false, true})
    {
        ADODB::OdbcConnectRequest first;
        QString error;
        // The password p=w "x" holds an '=', a blank and double quotes, so it has to survive
        // quoting in the ADO string and in the ODBC part at the same time.
        const QString ado = QStringLiteral("Provider=MSDASQL;Data Source=pg;User ID=bob;"
                                           "Password='p=w \"x\"';Persist Security Info=") +
                            (persist ? QStringLiteral("True") : QStringLiteral("False"));
        ASSERT_TRUE(
            ADODB::TranslateToOdbc(ado, QString(), QString(), false, Registered(), first, error))
            << error.toStdString();
        // The translated string is also passed as the driver's answer, so this test needs no
        // driver installed.
        const QString completed =
            ADODB::BuildCompletedConnectionString(first, first.odbcConnectString);

        ADODB::OdbcConnectRequest again;
        ASSERT_TRUE(ADODB::TranslateToOdbc(completed, QString(), QString(), false, Registered(),
                                           again, error))
            << completed.toStdString() << ": " << error.toStdString();
        EXPECT_EQ(again.dsn, QStringLiteral("pg"));
        EXPECT_EQ(again.user, QStringLiteral("bob"));
        EXPECT_EQ(again.persistSecurityInfo, persist);
        // Without persistence the password is gone after the round trip, and opening again needs
        // it supplied separately.
        EXPECT_EQ(again.password, persist ? QStringLiteral("p=w \"x\"") : QString())
            << completed.toStdString();
    }
}

// SQLDriverConnect with the translated string, answering the driver's
// completed string.
bool DriverConnect(const QString& odbcConnectString, QString& completed, QString& error)
{
    SQLHANDLE environment = SQL_NULL_HANDLE;
    SQLHANDLE connection = SQL_NULL_HANDLE;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment);
    // Declared before the connection's wrapper and so destroyed after it: ODBC wants a connection
    // handle released before the environment it was allocated from.
    const testsupport::OdbcHandle environmentHandle(SQL_HANDLE_ENV, environment);
    // The ODBC version has to be declared on the environment before a connection handle can be
    // allocated from it.
    SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3),
                  0);
    SQLAllocHandle(SQL_HANDLE_DBC, environment, &connection);
    const testsupport::OdbcHandle connectionHandle(SQL_HANDLE_DBC, connection);
    std::vector<SQLWCHAR> out(4096);
    SQLSMALLINT length = 0;
    // The wide call counts both the buffer size and the returned length in characters, not bytes.
    // SQL_NTS relies on the terminating zero that utf16() supplies. With SQL_DRIVER_NOPROMPT and
    // no window, a string that lacks something fails instead of opening a dialog.
    const SQLRETURN rc = SQLDriverConnectW(
        connection, nullptr,
        const_cast<SQLWCHAR*>(reinterpret_cast<const SQLWCHAR*>(odbcConnectString.utf16())),
        SQL_NTS, out.data(), SQLSMALLINT(out.size()), &length, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc))
    {
        // The diagnostics belong to the connection handle, so they must be read before another
        // call on it and before its wrapper goes out of scope.
        error = testsupport::DiagnosticText(SQL_HANDLE_DBC, connection);
        return false;
    }
    completed = QString::fromUtf16(reinterpret_cast<const char16_t*>(out.data()), length);
    // An open connection has to be disconnected before its handle can be freed, and the wrapper is
    // destroyed on return. The failure path above has no connection to close.
    SQLDisconnect(connection);
    return true;
}

// The translated strings go to the real driver manager and SQLite driver,
// which reads braces as part of a value: paths with blanks and '=' must
// arrive as written, and the string the connection then reports must open it
// again.
TEST(ConnectionStringTest, TranslatedStringsOpenTheSqliteDriverAgainAndAgain)
{
    // The first row connects to a data source of this name, so the fixture has to be ready before
    // the loop and stay alive until it ends.
    testsupport::OdbcFixture fixture(QStringLiteral("OvStrings"));
    ASSERT_TRUE(fixture.IsReady()) << fixture.ErrorText().toStdString();
    // The file name has a blank and an '=', two characters that need no braces in the ODBC
    // grammar. Braces around it would end up in the path, as this driver does not strip them.
    const QString spaced =
        testsupport::MakeTempFolder(QStringLiteral("strings")) + QStringLiteral("/my db=1.db");
    const struct
    {
        QString ado;
        // Empty when the row has no file of its own to look for.
        QString createdFile;
    } cases[] = {
        {QStringLiteral("Provider=MSDASQL;Data Source=OvStrings"), QString()},
        {QStringLiteral("Provider=MSDASQL;Extended Properties=\"DRIVER={SQLite3};Database=") +
             spaced + QLatin1Char('"'),
         spaced},
    };
    for (const auto& c : cases)
    {
        ADODB::OdbcConnectRequest request;
        QString error;
        ASSERT_TRUE(ADODB::TranslateToOdbc(c.ado, QString(), QString(), false, request, error))
            << error.toStdString();
        QString out;
        ASSERT_TRUE(DriverConnect(request.odbcConnectString, out, error))
            << request.odbcConnectString.toStdString() << ": " << error.toStdString();
        if (!c.createdFile.isEmpty())
        {
            // Connecting creates the database file, so finding it under exactly this name shows
            // that the path reached the driver without added braces or a cut at the '='.
            EXPECT_TRUE(QFile::exists(c.createdFile)) << c.createdFile.toStdString();
        }

        const QString completed = ADODB::BuildCompletedConnectionString(request, out);
        ADODB::OdbcConnectRequest again;
        // The reported string is translated as not typed, so what the real driver writes into it
        // must also pass the checks for such strings.
        ASSERT_TRUE(ADODB::TranslateToOdbc(completed, QString(), QString(), false, again, error))
            << completed.toStdString() << ": " << error.toStdString();
        QString value;
        // A query on a second connection proves that the reported string really opens the
        // database, which comparing texts could not show.
        EXPECT_TRUE(testsupport::TryQueryScalar(again.odbcConnectString,
                                                QStringLiteral("SELECT 41 + 1"), value, error))
            << again.odbcConnectString.toStdString() << ": " << error.toStdString();
        EXPECT_EQ(value, QStringLiteral("42"));
    }
}

} // namespace

// Many keys changed in one pass give what changing them one after the other
// gives, separators and the text kept as written included.
TEST(ConnectionStringTest, EditingManyKeysAtOnceMatchesEditingThemOneByOne)
{
    // Separators are pieces of their own, so entries meet with none, one or several between them:
    // "A=1" directly followed by "a = 2 " is a single entry A with the value "1a = 2". Repeated
    // keys in different case and two Providers bring in the rules for duplicates.
    const char* const pieces[] = {
        "A=1", "a = 2 ", "B='x;y'", "C={z}",      "Provider=MSDASQL", "provider=Other",
        ";",   " ",      ";;",      "D=\"p=q;r\""};
    // A fixed seed makes a failure repeatable with the same standard library. The engine's numbers
    // are fixed by the C++ standard, but the distributions may turn them into other picks
    // elsewhere.
    std::mt19937 random(20261215);
    std::uniform_int_distribution<int> length(1, 9);
    std::uniform_int_distribution<int> piece(0, int(std::size(pieces)) - 1);
    // The number is cast straight to ConnectionStringEdit::Action, so this range has to follow the
    // enumerators of that type.
    std::uniform_int_distribution<int> action(0, 2);
    int compared = 0;
    for (int round = 0; round < 5000; ++round)
    {
        QString text;
        for (int n = length(random); n > 0; --n)
            text += QString::fromUtf8(pieces[piece(random)]);
        std::vector<ADODB::ConnectionStringItem> items;
        QString error;
        // Random joins can be malformed, for example a closing quote followed by more text. Such
        // rounds are skipped without being counted.
        if (!ADODB::ParseConnectionString(text, items, error))
            continue;
        std::vector<ADODB::ConnectionStringEdit> edits;
        QString oneByOne = text;
        // The parser has already merged repeated keys, so a key gets one edit here even if it
        // occurs several times in the text.
        for (const ADODB::ConnectionStringItem& item : items)
        {
            const auto kind = ADODB::ConnectionStringEdit::Action(action(random));
            // The new value contains a ';', such as "n;A", so setting it also exercises the
            // quoting. The value is filled in for each kind of action, though only Set has a use
            // for it.
            edits.push_back({kind, QStringLiteral("n;") + item.key});
            // An action that is neither Remove nor Set leaves the text as it is, and the single
            // pass must then keep that entry as written.
            if (kind == ADODB::ConnectionStringEdit::Remove)
                oneByOne = ADODB::RemoveConnectionStringKey(oneByOne, item.key);
            else if (kind == ADODB::ConnectionStringEdit::Set)
                oneByOne = ADODB::SetConnectionStringValue(oneByOne, item.key, edits.back().value);
        }
        std::size_t asked = 0;
        const QString atOnce =
            ADODB::EditConnectionString(text,
                                        [&](const ADODB::ConnectionStringItem& item)
                                        {
                                            // The callback has to see the merged entries in the
                                            // parser's order and with the value that counts,
                                            // because the edits are handed out by position alone.
                                            EXPECT_EQ(item, items[asked]) << text.toStdString();
                                            return edits[asked++];
                                        });
        // Checked before the texts, since a callback run too few times would leave some edits out
        // of the comparison.
        ASSERT_EQ(asked, items.size()) << text.toStdString();
        ASSERT_EQ(atOnce.toStdString(), oneByOne.toStdString()) << text.toStdString();
        ++compared;
    }
    // Guards the test itself: if nearly all rounds were skipped as malformed, the loop would pass
    // without having compared much.
    EXPECT_GT(compared, 1000); // most strings read
}

// Text UTF-8 cannot carry is found with the key that holds it, inside
// Extended Properties too; sendable strings give nothing.
TEST(ConnectionStringTest, UnsendableTextIsFoundWithItsKey)
{
    // A low surrogate without its partner, which is possible in a QString but has no encoding in
    // UTF-8.
    const QString lone(QChar(0xDCE9));
    const struct
    {
        QString text;
        // Three answers: no value when the text can be sent, the key's name when one entry's value
        // is at fault, and an empty string when there is a problem but no key to name. The last
        // happens when the key itself holds the bad character or when the string does not parse,
        // as with the unclosed brace. The final row has a properly paired surrogate and must give
        // no value.
        std::optional<QString> key;
    } cases[] = {
        {"DRIVER={SQLite3};Database=/d/caf" + lone + ".db", QStringLiteral("Database")},
        {"Provider=MSDASQL;Extended Properties=\"DRIVER={SQLite3};Database=/d/" + lone + "\"",
         QStringLiteral("Database")},
        {"Provider=MSDASQL;Data Source=" + lone, QStringLiteral("Data Source")},
        {"DSN=x;" + lone + "=1", QString()},
        {"DRIVER={SQLite3};Database={/d/" + lone, QString()},
        {QString::fromUtf8("DRIVER={SQLite3};Database=/d/caf\xC3\xA9\xF0\x9F\x98\x80.db"),
         std::nullopt},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(ADODB::FindUnsendableConnectionKey(c.text), c.key);
    }
}
