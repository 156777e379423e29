// Which drivers hand narrow text over as UTF-8, recognised by the name each
// driver gives itself (SQL_DRIVER_NAME), and non-ASCII text read through
// both the narrow and the wide path of the same live statement.
#include "tests/ado/ConnectionTestSupport.h"

#include "platform/ado/ValueText.h"
#include "platform/ado/detail/FetchStatement.h"

#include <functional>

namespace
{

using ADODB::detail::NarrowTextIsUtf8;

TEST(NarrowTextTest, DriversAreRecognisedByTheirOwnNames)
{
    struct Case
    {
        const char* driverFile;
        bool codesetIsUtf8;
        bool narrowIsUtf8;
    };
    const Case cases[] = {
        // What libsqliteodbc's SQLite 3 driver answers, and its file names.
        {"sqlite3odbc.so", false, true},
        {"libsqlite3odbc.so", false, true},
        {"/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so", true, true},
        // psqlODBC converts narrow text to the process's character set.
        {"psqlodbcw.so", true, true},
        {"psqlodbcw.so", false, false},
        {"psqlodbca.so", true, false},
        // The SQLite 2 driver of the same package and unknown drivers.
        {"libsqliteodbc.so", true, false},
        {"sqliteodbc.so", true, false},
        {"libmyodbc8w.so", true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.driverFile);
        EXPECT_EQ(NarrowTextIsUtf8(QString::fromUtf8(c.driverFile), c.codesetIsUtf8),
                  c.narrowIsUtf8);
    }
}

// Runs sql on the connection through a cursor of the layer with the given
// narrow-text rule and answers the first column of every row.
std::vector<_variant_t> ReadColumn(SQLHDBC dbc, const QString& sql,
                                   const ADODB::detail::DriverFetchTraits& traits)
{
    auto core = std::make_shared<ADODB::detail::ConnectionCore>();
    auto statement = std::make_shared<ADODB::detail::Statement>(
        ADODB::detail::AllocateHandle(SQL_HANDLE_STMT, dbc), traits);
    const SQLRETURN rc = SQLExecDirectW(statement->Handle(), ADODB::detail::ToSqlWChar(sql),
                                        static_cast<SQLINTEGER>(sql.size()));
    if (!SQL_SUCCEEDED(rc))
    {
        const auto records = ADODB::detail::ReadDiagnostics(SQL_HANDLE_STMT, statement->Handle());
        ADD_FAILURE() << (records.empty() ? std::string("no diagnostics")
                                          : records[0].message.toStdString());
        return {};
    }
    std::vector<_variant_t> values;
    ADODB::detail::StatementCursor cursor(core, statement, 0);
    for (; !cursor.AtEnd(); cursor.MoveNext())
        values.push_back(cursor.Value(0));
    return values;
}

TEST(NarrowTextTest, SqliteNonAsciiTextArrivesThroughBothPaths)
{
    ADODB::ThreadScope scope;
    ASSERT_TRUE(adotest::Sqlite().IsReady()) << adotest::Sqlite().ErrorText().toStdString();
    testsupport::OdbcConnection connection;
    QString error;
    ASSERT_TRUE(connection.Connect(adotest::Sqlite().ConnectionString(), error))
        << error.toStdString();
    const ADODB::detail::DriverFetchTraits traits =
        ADODB::detail::ReadDriverFetchTraits(connection.Get());
    EXPECT_TRUE(traits.narrowTextIsUtf8) << "the SQLite driver was not recognised";

    // SQLite builds the character beyond the BMP and the long value: the
    // driver's SQLExecDirectW garbles surrogate pairs ("unrecognized token").
    const QStringList texts = {QStringLiteral("Grüße"), QStringLiteral("東京 ☃"),
                               QString::fromUtf8("\xF0\x9F\x98\x80 face"),
                               QString(3000, u'ä') + QStringLiteral("東")};
    const QStringList expressions = {
        QStringLiteral("'Grüße'"), QStringLiteral("'東京 ☃'"),
        QStringLiteral("char(128512) || ' face'"),
        QStringLiteral("replace(hex(zeroblob(3000)), '00', 'ä') || '東'")};
    QStringList selects;
    for (qsizetype i = 0; i < texts.size(); ++i)
        selects
            << QStringLiteral("SELECT %1 AS k, CAST(%2 AS TEXT) AS t").arg(i).arg(expressions[i]);
    const QString sql = QStringLiteral("SELECT t FROM (%1) ORDER BY k")
                            .arg(selects.join(QStringLiteral(" UNION ALL ")));
    for (const bool narrow : {true, false})
    {
        SCOPED_TRACE(narrow ? "narrow" : "wide");
        ADODB::detail::DriverFetchTraits path = traits;
        path.narrowTextIsUtf8 = narrow;
        const std::vector<_variant_t> values = ReadColumn(connection.Get(), sql, path);
        ASSERT_EQ(values.size(), static_cast<std::size_t>(texts.size()));
        for (qsizetype i = 0; i < texts.size(); ++i)
        {
            ASSERT_EQ(values[i].vt, VT_BSTR);
            EXPECT_TRUE(values[i].bstrVal == texts[i]) << i;
        }
    }
}

// A UTF-16 unit that is no character (a lone surrogate) has no UTF-8: a
// statement or a restriction holding one is refused with a message before
// the driver without wide calls gets anything, never sent with another
// character in its place.
TEST(NarrowTextTest, ALoneSurrogateIsRefusedBeforeANarrowDriverGetsAnything)
{
    ADODB::ThreadScope scope;
    ASSERT_TRUE(adotest::Sqlite().IsReady()) << adotest::Sqlite().ErrorText().toStdString();
    const ADODB::ConnectionPtr connection = adotest::Open(adotest::Sqlite().ConnectionString());
    ASSERT_TRUE(connection);
    const QString lone = QString(QChar(0xD800));
    connection->Execute(QStringLiteral("CREATE TABLE IF NOT EXISTS lone_t (v TEXT)"));
    connection->Execute(QStringLiteral("DELETE FROM lone_t"));
    const struct
    {
        const char* name;
        std::function<void()> call;
    } cases[] = {
        {"a statement",
         [&]
         {
             connection->Execute(QStringLiteral("INSERT INTO lone_t VALUES ('a") + lone +
                                 QStringLiteral("b')"));
         }},
        {"a statement, the unit low",
         [&]
         {
             connection->Execute(QStringLiteral("INSERT INTO lone_t VALUES ('a") +
                                 QString(QChar(0xDE00)) + QStringLiteral("')"));
         }},
        {"a restriction",
         [&]
         {
             const std::vector<_variant_t> restrictions = {
                 _variant_t(), _variant_t(), _variant_t(QStringLiteral("lone_t") + lone),
                 _variant_t()};
             connection->OpenSchema(ADODB::adSchemaColumns, restrictions);
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const QString error = adotest::ErrorOf(c.call);
        EXPECT_TRUE(error.contains(QStringLiteral("lone UTF-16 surrogate"))) << error.toStdString();
    }
    const std::vector<std::vector<_variant_t>> rows =
        adotest::ReadAll(connection->Execute(QStringLiteral("SELECT count(*) FROM lone_t")));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(ADODB::ValueToText(rows[0][0]), QStringLiteral("0"));
}

} // namespace
