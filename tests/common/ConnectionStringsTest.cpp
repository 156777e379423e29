// The connection-string rules: the key tests read the grammar (quotes,
// braces, nested "Extended Properties") rather than raw substrings, and no
// credential survives the password-free forms, however it is written.
#include "common/ConnectionStrings.h"

#include "platform/ado/ConnectionString.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace
{

std::string Show(const QString& text)
{
    return text.toStdString();
}

bool ReadsAsOleDb(const QString& text)
{
    std::vector<ADODB::ConnectionStringItem> items;
    QString error;
    return ADODB::ParseConnectionString(text, items, error);
}

TEST(ConnectionStringsTest, StripOdbcPrefixTakesOnlyALeadingPrefix)
{
    const struct
    {
        const char* text;
        const char* expected;
    } cases[] = {
        {"odbc;DSN=x", "DSN=x"},
        {"ODBC;DSN=x;UID=u", "DSN=x;UID=u"},
        {"ODBC;", ""},
        {"DSN=x;ODBC;", "DSN=x;ODBC;"},
        {" ODBC;DSN=x", " ODBC;DSN=x"},
        {"ODBC", "ODBC"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Show(StripOdbcPrefix(QString::fromUtf8(c.text))), c.expected) << c.text;
}

// The files a connection reads or writes are read by key, at every level
// of nesting and inside psqlODBC's pqopt; the other keys, a value that is
// only a file key's name, and empty values give none.
TEST(ConnectionStringsTest, FileNamesComeFromTheKeysThatNameFiles)
{
    const struct
    {
        const char* text;
        QStringList expected;
    } cases[] = {
        {"Provider=MSDASQL;Extended Properties=\"DRIVER={SQLite3};Database=/d/a.db\"",
         {"SQLite3", "/d/a.db"}},
        {"DRIVER={SQLite3};database=rel.db;LoadExt=a.so, b.so;TraceFile=t.log",
         {"SQLite3", "rel.db", "a.so", "b.so", "t.log"}},
        {"Provider=MSDASQL;Extended Properties=\"DSN=x;SSLKEY={/k/c.key};SSLCERT=c.pem;"
         "SSLCA=ca.pem;sslcrl=r.crl;RSAKEY=rsa.pem;TLSPEERFPLIST=fp.txt\"",
         {"/k/c.key", "c.pem", "ca.pem", "r.crl", "rsa.pem", "fp.txt"}},
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source='/m/x.mdb'", {"/m/x.mdb"}},
        {"DBQ=/m/y.mdb;FILEDSN=/f/s.dsn;SAVEFILE=/f/t.dsn", {"/m/y.mdb", "/f/s.dsn", "/f/t.dsn"}},
        {"DRIVER={PostgreSQL Unicode};pqopt={sslmode=verify-full sslrootcert='/c/root crt' "
         "sslkey=/c/k.key keepalives=1}",
         {"PostgreSQL Unicode", "/c/root crt", "/c/k.key"}},
        {"ODBC;DSN=x;UID=u;PWD=p", {}},
        // A value that reads as a connection string is read as one.
        {"DSN=x;Description='Database=/d/b.db';Database=", {"/d/b.db"}},
        {"Server=Database;Port=5432", {}},
        {"Provider=MSDASQL;Extended Properties=\"unterminated", {}},
        // A SQLite URI counts also as the file SQLite opens for it.
        {"Database=file:/d/u.csv?mode=rw", {"file:/d/u.csv?mode=rw", "/d/u.csv"}},
        {"Database=file:u4.csv", {"file:u4.csv", "u4.csv"}},
        {"Database=file:%75%33.csv#part", {"file:%75%33.csv#part", "u3.csv"}},
        // An escape that ends the name, or its path, is decoded too.
        {"Database=file:out.cs%76", {"file:out.cs%76", "out.csv"}},
        {"Database=file:/d/out.cs%76?mode=rw", {"file:/d/out.cs%76?mode=rw", "/d/out.csv"}},
        {"Database=file:out.csv%2", {"file:out.csv%2", "out.csv%2"}},
        {"Database=file:///d/c%20d.db", {"file:///d/c%20d.db", "/d/c d.db"}},
        {"Database=file://localhost/d/e.db", {"file://localhost/d/e.db", "/d/e.db"}},
        {"Database=file:g%zz.db", {"file:g%zz.db", "g%zz.db"}},
        {"Database=file:h.db%00tail.db", {"file:h.db%00tail.db", "h.db"}},
        {"Database=file://elsewhere/d/f.db", {"file://elsewhere/d/f.db"}},
        {"Database=file:m.db?mode=memory", {"file:m.db?mode=memory"}},
        {"Database=FILE:f.db", {"FILE:f.db"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConnectionStringFileNames(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(ConnectionStringsTest, GetDsnReadsTheKeyNotASubstring)
{
    const struct
    {
        const char* text;
        bool dsn;
        const char* expected;
    } cases[] = {
        {"Provider=MSDASQL;DSN=Sales;UID=u", true, "Sales"},
        {"Provider=MSDASQL;UID=u;DSN=Sales", true, "Sales"},
        {"provider=msdasql;dsn=Sales", true, "Sales"},
        // The file data source's key holds "DSN=" but is another key.
        {"FILEDSN=/data/a.dsn", true, ""},
        {"FILEDSN=/data/a.dsn", false, "/data/a.dsn"},
        {"Provider=MSDASQL;DSN=Sales", false, ""},
        {"Provider=MSDASQL.1;Extended Properties=\"DSN=Nested;UID=u\"", true, "Nested"},
        {"Provider=MSDASQL;DSN=Top;Extended Properties=\"DSN=Nested\"", true, "Top"},
        {"Provider=MSDASQL;Extended Properties='FILEDSN=/a b.dsn;UID=u'", false, "/a b.dsn"},
        {"ODBC;DSN=Sales;PWD=x", true, "Sales"},
        {"DSN={Sales;East};UID=u", true, "Sales;East"},
        {"Provider=MSDASQL;Description=\"see DSN=Other\";DSN=Sales", true, "Sales"},
        {"Provider=MSDASQL;Description=\"see DSN=Other\"", true, ""},
        {"Provider=MSDASQL;DSN={unterminated", true, ""},
        {"", true, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Show(GetDsnFromConnectionString(QString::fromUtf8(c.text), c.dsn)), c.expected)
            << c.text << (c.dsn ? " (DSN)" : " (FILEDSN)");
}

// The helpers name the data source the provider connects to: inside
// Extended Properties a value in quotes keeps them, as in every ODBC string.
TEST(ConnectionStringsTest, NestedDataSourceIsTheOneTheProviderOpens)
{
    const struct
    {
        const char* text;
        const char* dsn;
        bool dsnLess;
    } cases[] = {
        {"Provider=MSDASQL;Extended Properties='DSN=\"Sales\";UID=u'", "\"Sales\"", false},
        {"Provider=MSDASQL;Extended Properties='DSN=\"\";DRIVER={SQLite3}'", "\"\"", false},
        {"Provider=MSDASQL;Extended Properties=\"DSN='x y'\"", "'x y'", false},
        {"Provider=MSDASQL;Extended Properties=\"DRIVER={SQLite3};DSN={}\"", "", true},
    };
    for (const auto& c : cases)
    {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(Show(GetDsnFromConnectionString(text, true)), c.dsn) << c.text;
        EXPECT_EQ(IsDsnLessOdbcConnectionString(text), c.dsnLess) << c.text;
        ADODB::OdbcConnectRequest request;
        QString error;
        // The data source as the driver manager would have it defined.
        ADODB::OdbcRegistrations registered;
        registered.drivers.push_back(
            {QStringLiteral("SQLite3"), QStringLiteral("libsqlite3odbc.so")});
        if (*c.dsn)
            registered.dataSources.push_back({QString::fromUtf8(c.dsn), QStringLiteral("SQLite3")});
        ASSERT_TRUE(
            ADODB::TranslateToOdbc(text, QString(), QString(), false, registered, request, error))
            << c.text << ": " << Show(error);
        EXPECT_EQ(Show(request.dsn), c.dsn) << c.text;
    }
}

TEST(ConnectionStringsTest, DsnLessNeedsTheOdbcProviderADriverAndNoDataSource)
{
    const struct
    {
        const char* text;
        bool expected;
    } cases[] = {
        {"provider=msdasql;driver={SQL Server};server=s", true},
        {"Provider=MSDASQL.1;Extended Properties=\"DRIVER={SQLite3};Database=/tmp/a.db\"", true},
        {"Provider=MSDASQL;DSN=x;DRIVER=y", false},
        {"Provider=MSDASQL;Extended Properties=\"DSN=x;DRIVER={SQLite3}\"", false},
        {"Provider=MSDASQL.1;Data Source=Sales;Extended Properties=\"DRIVER={SQLite3}\"", false},
        {"Provider=MSDASQL;FILEDSN=/a.dsn;DRIVER={SQLite3}", false},
        // A DB2 driver reads DSN as the database alias.
        {"Provider=MSDASQL;DRIVER={IBM DB2 ODBC DRIVER};DSN=x", true},
        {"Provider=MSDASQL;FILEDSN=f.dsn;DRIVER={IBM DB2 ODBC DRIVER}", false},
        {"Provider=MSDASQL;DRIVER={SQLite3};DSN=", true},
        {"Provider=MSDASQL;DRIVER=;Database=a.db", false},
        // Keys inside values are no keys.
        {"Provider=MSDASQL;DRIVER={SQLite3};PWD={a;DSN=b}", true},
        {"Provider=MSDASQL;DRIVER={SQLite3};Database='/x;DSN=y'", true},
        {"Provider=MSDASQL;Description=\"DRIVER=x\"", false},
        {"DRIVER={SQLite3};Database=a.db", false},
        {"Provider=SQLOLEDB;DRIVER=x", false},
        {"Provider=MSDASQLX;DRIVER=x", false},
        {"Provider=MSDASQL;DRIVER={unterminated", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsDsnLessOdbcConnectionString(QString::fromUtf8(c.text)), c.expected) << c.text;
    EXPECT_FALSE(IsDsnLessOdbcConnectionString(QString()));
}

TEST(ConnectionStringsTest, AppendExtendedPropertiesOnlyToAnOdbcProviderStringWithoutThem)
{
    const struct
    {
        const char* text;
        const char* value;
        const char* expected;
    } cases[] = {
        {"Provider=MSDASQL", "DSN=x;UID=u", "Provider=MSDASQL;Extended Properties=\"DSN=x;UID=u\""},
        {"Provider=MSDASQL.1;", "DSN=x", "Provider=MSDASQL.1;Extended Properties=\"DSN=x\""},
        {"Provider=MSDASQL;Extended Properties=\"DSN=y\"", "DSN=x",
         "Provider=MSDASQL;Extended Properties=\"DSN=y\""},
        {"provider=msdasql;extended properties=''", "DSN=x",
         "provider=msdasql;extended properties=''"},
        {"Provider=SQLOLEDB;Data Source=s", "DSN=x", "Provider=SQLOLEDB;Data Source=s"},
        {"DSN=x", "DSN=x", "DSN=x"},
        {"Provider=MSDASQL;DSN={open", "DSN=x", "Provider=MSDASQL;DSN={open"},
    };
    for (const auto& c : cases)
    {
        QString text = QString::fromUtf8(c.text);
        AppendExtendedProperties(text, QString::fromUtf8(c.value));
        EXPECT_EQ(Show(text), c.expected) << c.text;
        const QString once = text;
        AppendExtendedProperties(text, QStringLiteral("DSN=other"));
        EXPECT_EQ(text, once) << "a second call changed " << c.text;
    }
}

TEST(ConnectionStringsTest, AppendedExtendedPropertiesReadBackWhateverTheyHold)
{
    const char* values[] = {"DRIVER={SQLite3};Database=/tmp/a b.db", "DSN=x;PWD={a\"b;c}",
                            "DSN=x;Description=it's \"quoted\";UID=u", ""};
    for (const char* value : values)
    {
        QString text = QStringLiteral("Provider=MSDASQL.1;Persist Security Info=False");
        AppendExtendedProperties(text, QString::fromUtf8(value));
        QString read;
        ASSERT_TRUE(
            ADODB::FindConnectionStringValue(text, QStringLiteral("Extended Properties"), read))
            << Show(text);
        EXPECT_EQ(Show(read), value) << Show(text);
    }
}

// Each case names the secret it hides, so every output can be checked for it.
struct PasswordCase
{
    const char* text;
    const char* masked;
    const char* stripped;
    const char* password; // what Split gives; "(unchanged)" when it finds none
    const char* secret;   // must appear in neither masked nor stripped
};

const PasswordCase kPasswordCases[] = {
    {"Provider=MSDASQL;Password=s3cr3t;User ID=u", "Provider=MSDASQL;Password=;User ID=u",
     "Provider=MSDASQL;User ID=u", "s3cr3t", "s3cr3t"},
    {"Provider=MSDASQL;User ID=u;Password=s3cr3t",
     "Provider=MSDASQL;User ID=u;Password=", "Provider=MSDASQL;User ID=u", "s3cr3t", "s3cr3t"},
    {"Password=s3cr3t;Provider=MSDASQL;User ID=u", "Password=;Provider=MSDASQL;User ID=u",
     "Provider=MSDASQL;User ID=u", "s3cr3t", "s3cr3t"},
    {"DSN=x;PWD=s3cr3t;UID=u", "DSN=x;PWD=;UID=u", "DSN=x;UID=u", "s3cr3t", "s3cr3t"},
    {"provider=msdasql;PASSWORD=s3cr3t;user id=u", "provider=msdasql;PASSWORD=;user id=u",
     "provider=msdasql;user id=u", "s3cr3t", "s3cr3t"},
    // Quoted and braced values holding ';'.
    {"Provider=MSDASQL;Password=\"s3;cr3t\";User ID=u", "Provider=MSDASQL;Password=;User ID=u",
     "Provider=MSDASQL;User ID=u", "s3;cr3t", "cr3t"},
    {"Provider=MSDASQL;Password='s3\"c;r3t';User ID=u", "Provider=MSDASQL;Password=;User ID=u",
     "Provider=MSDASQL;User ID=u", "s3\"c;r3t", "r3t"},
    {"DSN=x;PWD={s3;cr}}3t};UID=u", "DSN=x;PWD=;UID=u", "DSN=x;UID=u", "s3;cr}3t", "cr}"},
    // Every credential goes, not only the first.
    {"password=s3cr3t;PWD=tw0;Jet OLEDB:Database Password=thr33;Data Source=d",
     "password=;PWD=;Jet OLEDB:Database Password=;Data Source=d", "Data Source=d", "s3cr3t",
     "thr33"},
    {"PWD=s3cr3t;UID=u;pwd=tw0", "PWD=;UID=u", "UID=u", "tw0", "s3cr3t"},
    // The ODBC string nested in "Extended Properties".
    {"Provider=MSDASQL.1;Extended Properties=\"DSN=x;UID=u;PWD={s3;cr3t}\"",
     "Provider=MSDASQL.1;Extended Properties=\"DSN=x;UID=u;PWD=\"",
     "Provider=MSDASQL.1;Extended Properties=\"DSN=x;UID=u\"", "s3;cr3t", "cr3t"},
    {"Provider=MSDASQL.1;Password=s3cr3t;Extended Properties=\"DSN=x;PWD=s3cr3t\"",
     "Provider=MSDASQL.1;Password=;Extended Properties=\"DSN=x;PWD=\"",
     "Provider=MSDASQL.1;Extended Properties=\"DSN=x\"", "s3cr3t", "s3cr3t"},
    {"Provider=MSDASQL;Extended Properties='DRIVER={SQLite3};PWD=\"s3cr3t'",
     "Provider=MSDASQL;Extended Properties=\"DRIVER={SQLite3};PWD=\"",
     "Provider=MSDASQL;Extended Properties=\"DRIVER={SQLite3}\"", "\"s3cr3t", "s3cr3t"},
    // A secret hidden inside another value is still taken out.
    {"Provider=MSDASQL;User ID=\"u;PWD=s3cr3t\"", "Provider=MSDASQL;User ID=\"u;\"",
     "Provider=MSDASQL;User ID=\"u;\"", "(unchanged)", "s3cr3t"},
    {"ODBC;DSN=x;PWD=s3cr3t", "ODBC;DSN=x;PWD=", "ODBC;DSN=x", "s3cr3t", "s3cr3t"},
    // A quote opens no value in ODBC strings.
    {"DSN=x;PWD=\"s3cr3t;UID=u", "DSN=x;PWD=;UID=u", "DSN=x;UID=u", "\"s3cr3t", "s3cr3t"},
    // Nobody can tell where the value ends: everything from its entry on goes.
    {"UID=u;garbage;PWD=s3cr3t;DSN=x", "UID=u;garbage;", "UID=u;garbage;", "(unchanged)", "s3cr3t"},
    {"PWD='s3;cr3t", "", "", "(unchanged)", "s3"},
    // A repeated key's losing occurrence is dropped when it hides a secret.
    {"DSN='PWD=s3cr3t';UID=u;DSN=x", "DSN=x;UID=u", "DSN=x;UID=u", "(unchanged)", "s3cr3t"},
    {"Provider=MSDASQL;Extended Properties=\"DSN={PWD=s3cr3t};DSN=x\"",
     "Provider=MSDASQL;Extended Properties=\"DSN=x\"",
     "Provider=MSDASQL;Extended Properties=\"DSN=x\"", "(unchanged)", "s3cr3t"},
    // Switches that merely name passwords stay.
    {"Provider=MSDASQL;Mask Password=True;Encrypt Password=False;Password=s3cr3t",
     "Provider=MSDASQL;Mask Password=True;Encrypt Password=False;Password=",
     "Provider=MSDASQL;Mask Password=True;Encrypt Password=False", "s3cr3t", "s3cr3t"},
    {"DSN=x;PWD=;UID=u", "DSN=x;PWD=;UID=u", "DSN=x;UID=u", "", nullptr},
    {"Provider=MSDASQL;DSN=x;UID=u", "Provider=MSDASQL;DSN=x;UID=u", "Provider=MSDASQL;DSN=x;UID=u",
     "(unchanged)", nullptr},
    {"", "", "", "(unchanged)", nullptr},
};

TEST(ConnectionStringsTest, SplitMasksStripsAndGivesThePasswordBack)
{
    for (const PasswordCase& c : kPasswordCases)
    {
        const QString text = QString::fromUtf8(c.text);
        QString masked = QStringLiteral("stale");
        QString stripped = QStringLiteral("stale");
        QString password = QStringLiteral("(unchanged)");
        SplitConnectionStringPassword(text, masked, stripped, password);
        EXPECT_EQ(Show(masked), c.masked) << c.text;
        EXPECT_EQ(Show(stripped), c.stripped) << c.text;
        EXPECT_EQ(Show(password), c.password) << c.text;
        if (c.secret != nullptr)
        {
            EXPECT_FALSE(masked.contains(QString::fromUtf8(c.secret))) << c.text;
            EXPECT_FALSE(stripped.contains(QString::fromUtf8(c.secret))) << c.text;
        }
    }
}

TEST(ConnectionStringsTest, RemovePasswordGivesTheStrippedForm)
{
    for (const PasswordCase& c : kPasswordCases)
        EXPECT_EQ(Show(RemoveConnectionStringPassword(QString::fromUtf8(c.text))), c.stripped)
            << c.text;
}

TEST(ConnectionStringsTest, NoSecretSurvivesStringsBuiltFromAwkwardPieces)
{
    // Strings of quotes, braces, separators, nested properties and credential
    // entries in every order, most of them malformed: whatever the grammar
    // makes of them, the secret never reaches a password-free form, and a
    // string that read before still reads.
    const char* const pieces[] = {"Provider=MSDASQL",
                                  ";",
                                  "=",
                                  "\"",
                                  "'",
                                  "{",
                                  "}",
                                  " ",
                                  "ODBC;",
                                  "DSN=x",
                                  "PWD",
                                  "Extended Properties=",
                                  "Mask Password=True",
                                  "PWD=Zq9",
                                  "Password=Zq9",
                                  "pwd={Zq9}",
                                  "Password='Zq9'",
                                  "Jet OLEDB:Database Password=Zq9"};
    const QString secret = QStringLiteral("Zq9");
    std::mt19937 random(20261214);
    std::uniform_int_distribution<int> length(1, 14);
    std::uniform_int_distribution<int> piece(0, int(std::size(pieces)) - 1);
    for (int round = 0; round < 20000; ++round)
    {
        QString text;
        for (int n = length(random); n > 0; --n)
            text += QString::fromUtf8(pieces[piece(random)]);
        QString masked;
        QString stripped;
        QString password;
        SplitConnectionStringPassword(text, masked, stripped, password);
        ASSERT_FALSE(masked.contains(secret)) << Show(text) << " -> " << Show(masked);
        ASSERT_FALSE(stripped.contains(secret)) << Show(text) << " -> " << Show(stripped);
        ASSERT_EQ(Show(RemoveConnectionStringPassword(text)), Show(stripped)) << Show(text);
        if (ReadsAsOleDb(text))
        {
            ASSERT_TRUE(ReadsAsOleDb(masked)) << Show(text) << " -> " << Show(masked);
            ASSERT_TRUE(ReadsAsOleDb(stripped)) << Show(text) << " -> " << Show(stripped);
        }
    }
}

TEST(ConnectionStringsTest, StrippedStringsStillConnectTheSameWay)
{
    // What the driver manager would be asked for must not change, apart from
    // the password: every other key keeps its value. The strings are read as
    // typed, since their values carry ';', which only the user's typing may.
    const char* texts[] = {
        "Provider=MSDASQL.1;Persist Security Info=False;User ID=u;Password=p;"
        "Extended Properties=\"DRIVER={SQLite3};Database={/tmp/a;b.db};PWD=p\";Initial Catalog=c",
        "Provider=MSDASQL;Data Source=Sales;User ID='o''brien';Password=\"p;q\"",
    };
    for (const char* text : texts)
    {
        ADODB::OdbcConnectRequest original;
        ADODB::OdbcConnectRequest stripped;
        QString error;
        ASSERT_TRUE(ADODB::TranslateToOdbc(QString::fromUtf8(text), {}, {}, true, original, error))
            << Show(error);
        ASSERT_TRUE(ADODB::TranslateToOdbc(RemoveConnectionStringPassword(QString::fromUtf8(text)),
                                           {}, {}, true, stripped, error))
            << Show(error);
        EXPECT_FALSE(original.password.isEmpty()) << text;
        EXPECT_TRUE(stripped.password.isEmpty()) << text;
        EXPECT_EQ(stripped.dsn, original.dsn) << text;
        EXPECT_EQ(stripped.driver, original.driver) << text;
        EXPECT_EQ(stripped.user, original.user) << text;
        EXPECT_EQ(stripped.initialCatalog, original.initialCatalog) << text;
    }
}

} // namespace

namespace
{
// A string whose credential sits depth levels down, each level a value of
// the one above; "Keep=me" stands beside the credential.
QString NestedString(int depth)
{
    QString text = QStringLiteral("PWD=Zq9'\"s;Keep=me");
    for (int level = 0; level < depth; ++level)
        text = ADODB::ComposeConnectionString(
            {{QStringLiteral("DSN"), QStringLiteral("d")}, {QStringLiteral("Nest"), text}});
    return text;
}
} // namespace

TEST(ConnectionStringsTest, MaskingRewritesUpToFourNestingLevelsAndRefusesDeeperOnes)
{
    EXPECT_EQ(kMaxConnectionStringNesting, 4);
    for (int depth = 0; depth <= 7; ++depth)
    {
        SCOPED_TRACE(depth);
        const QString text = NestedString(depth);
        QString masked;
        QString stripped;
        QString password;
        SplitConnectionStringPassword(text, masked, stripped, password);
        EXPECT_EQ(RemoveConnectionStringPassword(text), stripped);
        for (const QString& form : {masked, stripped})
        {
            EXPECT_FALSE(form.contains(QStringLiteral("Zq9"))) << Show(form);
            EXPECT_TRUE(ReadsAsOleDb(form)) << Show(form);
            // Within the limit only the credential goes; beyond it the
            // whole entry holding it does.
            EXPECT_EQ(form.contains(QStringLiteral("Keep=me")), depth <= 4) << Show(form);
            if (depth > 0)
            {
                EXPECT_TRUE(form.startsWith(QStringLiteral("DSN=d"))) << Show(form);
            }
        }
        if (depth <= 4)
        {
            EXPECT_TRUE(masked.contains(QStringLiteral("PWD="))) << Show(masked);
        }
        else
        {
            EXPECT_EQ(masked, QStringLiteral("DSN=d"));
            EXPECT_EQ(stripped, QStringLiteral("DSN=d"));
        }
    }
}

// Each '=' in a value reads as one more level, and each level doubles the
// quotes inside; this string of 72 characters once took minutes and
// hundreds of megabytes.
TEST(ConnectionStringsTest, EightyCharactersOfNestedKeysAreRefusedNotExpanded)
{
    QString text = QStringLiteral("User ID=");
    for (int i = 0; i < 26; ++i)
        text += QStringLiteral("a=");
    text += QStringLiteral("Password=x'\"");
    ASSERT_EQ(text.size(), 72);
    for (const QString& hostile :
         {text, text + QStringLiteral(";DSN=abc"), QStringLiteral("ODBC;") + text})
    {
        QString masked;
        QString stripped;
        QString password;
        SplitConnectionStringPassword(hostile, masked, stripped, password);
        EXPECT_FALSE(masked.contains(QStringLiteral("Password"))) << Show(masked);
        EXPECT_LE(masked.size(), hostile.size()) << Show(masked);
        EXPECT_LE(stripped.size(), hostile.size()) << Show(stripped);
        EXPECT_EQ(RemoveConnectionStringPassword(hostile), stripped);
    }
}

// A string of 20,000 entries, a quarter of them credentials and a quarter
// holding a nested credential, is masked and stripped entry by entry in one
// pass over the text (each change used to read the whole string again).
TEST(ConnectionStringsTest, TwentyThousandEntriesAreMaskedAndStrippedEachOneRight)
{
    constexpr int kEntries = 20000;
    QStringList text{QStringLiteral("Provider=MSDASQL"), QStringLiteral("Mask Password=True")};
    QStringList masked = text;
    QStringList stripped = text;
    for (int i = 0; i < kEntries; ++i)
    {
        const QString n = QString::number(i);
        switch (i % 4)
        {
        case 0:
            text << "K" + n + "=v" + n;
            masked << text.back();
            stripped << text.back();
            break;
        case 1:
            text << "K" + n + "Password=s" + n;
            masked << "K" + n + "Password=";
            break;
        case 2:
            text << "K" + n + "=\"a=b;c" + n + "PWD=s" + n + "\"";
            masked << "K" + n + "=\"a=b;c" + n + "PWD=\"";
            stripped << "K" + n + "=\"a=b\"";
            break;
        default:
            text << "K" + n + "PWD=s" + n;
            masked << "K" + n + "PWD=";
            break;
        }
    }
    text << QStringLiteral("PWD=top");
    masked << QStringLiteral("PWD=");

    QString maskedResult;
    QString strippedResult;
    QString password;
    SplitConnectionStringPassword(text.join(';'), maskedResult, strippedResult, password);
    EXPECT_EQ(maskedResult, masked.join(';'));
    EXPECT_EQ(strippedResult, stripped.join(';'));
    EXPECT_EQ(password, QStringLiteral("top"));
    EXPECT_EQ(RemoveConnectionStringPassword(text.join(';')), stripped.join(';'));
}
