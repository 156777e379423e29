// psqlODBC runs a connection's ConnSettings (abbreviated A6) at connect,
// whether the connection string or the data source's odbc.ini entry holds
// it: a setting that moves the client encoding off UTF-8 is refused before
// the connect wherever it comes from, naming where it was found.
#include "tests/ado/ConnectionTestSupport.h"

#include <gtest/gtest.h>

namespace
{

TEST(PgConnSettingsTest, AClientEncodingSetAtConnectIsRefusedFromTheStringAndFromTheDataSource)
{
    ADODB::ThreadScope scope;
    OV_REQUIRE_PG_CLUSTER();
    ASSERT_FALSE(adotest::PgConnectionString().isEmpty());
    const struct
    {
        const char* name;
        const char* dataSource; // made with the setting below; null: the string's own
        const char* key;
        const char* setting;
        QString named; // what the refusal names
    } cases[] = {
        {"the string's ConnSettings", nullptr, "ConnSettings", "SET client_encoding TO 'LATIN1'",
         "The connection's ConnSettings"},
        {"the string's A6", nullptr, "A6", "SET client_encoding TO 'LATIN1'",
         "The connection's A6"},
        {"the data source's ConnSettings", "AdoPgEncodingSettings", "ConnSettings",
         "set client_encoding to 'SJIS'", "The data source AdoPgEncodingSettings's ConnSettings"},
        {"the data source's A6", "AdoPgEncodingA6", "A6", "SET NAMES 'EUC_JP'",
         "The data source AdoPgEncodingA6's A6"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        QString connectionString;
        if (c.dataSource)
        {
            QString error;
            ASSERT_TRUE(adotest::Sqlite().AddPostgresDsn(
                QString::fromLatin1(c.dataSource), testsupport::PgCluster::Shared(), error,
                {{QString::fromLatin1(c.key), QString::fromLatin1(c.setting)}}))
                << error.toStdString();
            connectionString = QStringLiteral("DSN=") + QString::fromLatin1(c.dataSource);
        }
        else
            connectionString = adotest::PgConnectionString() +
                               QStringLiteral(";%1={%2}")
                                   .arg(QString::fromLatin1(c.key), QString::fromLatin1(c.setting));
        auto connection = std::make_shared<ADODB::Connection>();
        // As the user types it: a string nobody typed may not hold the key.
        connection->PutStringTypedByUser(true);
        const QString error = adotest::ErrorOf(
            [&] { connection->Open(QStringLiteral("Provider=MSDASQL;") + connectionString); });
        EXPECT_TRUE(error.contains(c.named + QStringLiteral(" sets the session's client_encoding")))
            << error.toStdString();
        EXPECT_FALSE(connection->State() & ADODB::adStateOpen);
    }
}

} // namespace
