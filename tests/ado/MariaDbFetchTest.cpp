// Values of MariaDB's driver longer than a bound buffer, after shorter ones
// and in later rows of a result: each comes whole, from its own row, with
// NULL and empty values kept apart, in text with characters of one to three
// UTF-8 bytes.
#include "platform/ado/Ado.h"
#include "platform/ado/ValueText.h"
#include "tests/support/MariaDbServer.h"

// The ODBC headers' ULONG is not the COM types' one; theirs is renamed.
#define ULONG OdbcHeaderULong
#include "tests/support/OdbcFixture.h"
#undef ULONG

#include <gtest/gtest.h>

namespace
{

TEST(MariaDbFetchTest, LongTextAfterShortTextComesWholeFromItsOwnRow)
{
    ADODB::ThreadScope scope;
    OV_REQUIRE_MARIADB_SERVER();
    const testsupport::MariaDbServer& server = testsupport::MariaDbServer::Shared();
    const QString unit = QString::fromUtf8("ab\u20ac\u00e9");
    // (k, the value as SQL, the text expected; a null text for NULL)
    const struct
    {
        int k;
        QString sql;
        QString expected;
    } rows[] = {
        {1, QStringLiteral("'aaaa'"), QStringLiteral("aaaa")},
        {2, QStringLiteral("'bb'"), QStringLiteral("bb")},
        {3, QStringLiteral("NULL"), QString()},
        {4, QStringLiteral("''"), QStringLiteral("")},
        // Longer than a buffer fitted to the values before it.
        {5, QStringLiteral("REPEAT('%1', 50)").arg(unit), unit.repeated(50)},
        // Longer than any bound buffer, in UTF-8 and in UTF-16.
        {6, QStringLiteral("REPEAT('%1', 1500)").arg(unit), unit.repeated(1500)},
        {7, QString::fromUtf8("'tail \u2713'"), QString::fromUtf8("tail \u2713")},
        {8, QStringLiteral("REPEAT('xyz', 2000)"), QStringLiteral("xyz").repeated(2000)},
        // Longer than the first piece SQLGetData is given.
        {9, QStringLiteral("REPEAT('%1', 20000)").arg(unit), unit.repeated(20000)},
        {10, QStringLiteral("'z'"), QStringLiteral("z")},
    };
    QStringList statements = {QStringLiteral("DROP DATABASE IF EXISTS ovlongfetch"),
                              QStringLiteral("CREATE DATABASE ovlongfetch CHARACTER SET utf8mb4"),
                              QStringLiteral("CREATE TABLE ovlongfetch.t (k int PRIMARY KEY, v "
                                             "longtext)")};
    for (const auto& row : rows)
        statements
            << QStringLiteral("INSERT INTO ovlongfetch.t VALUES (%1, %2)").arg(row.k).arg(row.sql);
    {
        testsupport::OdbcConnection setup;
        QString error;
        ASSERT_TRUE(setup.Connect(server.ConnectionString(), error)) << error.toStdString();
        for (const QString& sql : statements)
        {
            testsupport::OdbcStatement statement(setup);
            const SQLRETURN rc = statement.ExecDirect(sql);
            ASSERT_TRUE(SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA)
                << sql.left(100).toStdString() << ": " << statement.DiagnosticText().toStdString();
        }
    }

    const auto connection = std::make_shared<ADODB::Connection>();
    connection->Open(server.AdoConnectionString());
    const ADODB::RecordsetPtr recordset =
        connection->Execute(QStringLiteral("SELECT k, v FROM ovlongfetch.t ORDER BY k"));
    std::size_t index = 0;
    for (; !recordset->EndOfFile(); recordset->MoveNext(), ++index)
    {
        ASSERT_LT(index, std::size(rows));
        const auto& row = rows[index];
        EXPECT_EQ(recordset->Fields()->Item(0)->ValueText(), QString::number(row.k));
        const _variant_t value = recordset->Fields()->Item(1)->Value();
        if (row.expected.isNull())
        {
            EXPECT_EQ(value.vt, VT_NULL) << "row " << row.k;
            continue;
        }
        const QString text = ADODB::ValueToText(value);
        EXPECT_EQ(text.size(), row.expected.size()) << "row " << row.k;
        EXPECT_TRUE(text == row.expected) << "row " << row.k << ": " << text.left(40).toStdString();
    }
    EXPECT_EQ(index, std::size(rows));
}

} // namespace
