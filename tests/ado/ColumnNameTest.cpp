// Result column names outside ASCII: whole, and ending where the name ends,
// in one result with names of several lengths in characters of one to four
// bytes of UTF-8 (short, long beyond the first buffer, after a longer name),
// compared with the header sqlite3 -csv prints for the same query.
#include "tests/ado/ConnectionTestSupport.h"

#include "tests/support/ClientCsv.h"

namespace
{

TEST(ColumnNameTest, SqliteNamesOutsideAsciiAreWholeAndEndWhereSqlite3sEnd)
{
    ADODB::ThreadScope scope;
    ASSERT_TRUE(adotest::Sqlite().IsReady()) << adotest::Sqlite().ErrorText().toStdString();
    // The table is made by sqlite3: the driver cannot take a character
    // beyond the BMP in a statement's text.
    const QString longName = QString(200, QChar(0x6771));
    testsupport::RunSqlite3Script(
        adotest::Sqlite().DatabasePath(),
        QStringLiteral("DROP TABLE IF EXISTS names; CREATE TABLE names(\"Ü 列\" INTEGER, "
                       "x INTEGER, \"Grüße\" TEXT, \"%1\" TEXT, \"é\" TEXT, \"😀 face\" TEXT, "
                       "\"ab\" TEXT); INSERT INTO names VALUES(1, 2, 'a', 'b', 'c', 'd', 'e');")
            .arg(longName));
    const ADODB::ConnectionPtr connection = adotest::Open(adotest::Sqlite().ConnectionString());
    ASSERT_TRUE(connection);
    const QString query = QStringLiteral("SELECT *, 3 AS \"東京都\", 4 AS \"y\" FROM names");
    const std::vector<testsupport::CsvRow> client =
        testsupport::Sqlite3Csv(adotest::Sqlite().DatabasePath(), query);
    ASSERT_FALSE(client.empty());
    const testsupport::CsvRow& header = client.front();
    ASSERT_EQ(header.size(), 9u);
    EXPECT_EQ(header[3].value_or(QString()), longName) << "sqlite3's own header";

    const ADODB::RecordsetPtr recordset = connection->Execute(query);
    const ADODB::FieldsPtr fields = recordset->Fields();
    ASSERT_EQ(fields->Count(), 9);
    for (long i = 0; i < fields->Count(); ++i)
    {
        const QString name = fields->Item(i)->Name();
        EXPECT_EQ(name, header[static_cast<std::size_t>(i)].value_or(QString()))
            << "column " << i << ": " << name.toStdString() << " (" << name.size() << " units)";
        EXPECT_FALSE(name.contains(QChar(0))) << "column " << i;
    }
}

} // namespace
