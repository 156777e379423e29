// Connecting never changes the process's locale. A connect runs on a thread
// of its own while the window's thread draws text, and the C library's
// setlocale is not thread-safe: every call that sets a category, even to the
// name already set, frees the category's name and LC_ALL's and makes new
// ones, which a thread reading the locale's name (the text shaper does) may
// still hold. So the names' storage must be the same before and after a
// connect through each driver.
#include "tests/ado/ConnectionTestSupport.h"

#include <clocale>

namespace
{

struct LocaleNames
{
    const char* ctype = nullptr;
    const char* all = nullptr;
};

LocaleNames CurrentNames()
{
    return {std::setlocale(LC_CTYPE, nullptr), std::setlocale(LC_ALL, nullptr)};
}

TEST(DriverLocaleTest, ConnectingThroughEachDriverLeavesTheLocaleAlone)
{
    OV_REQUIRE_PG_CLUSTER();
    ASSERT_TRUE(adotest::Sqlite().IsReady()) << adotest::Sqlite().ErrorText().toStdString();
    const ADODB::ThreadScope scope;
    const struct
    {
        const char* name;
        QString connectionString;
    } cases[] = {
        {"PostgreSQL", QStringLiteral("Provider=MSDASQL;Extended Properties=\"%1\"")
                           .arg(testsupport::PgCluster::Shared().ConnectionString())},
        {"SQLite", adotest::Sqlite().ConnectionString()},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const LocaleNames before = CurrentNames();
        const ADODB::ConnectionPtr connection = adotest::Open(c.connectionString);
        ASSERT_TRUE(connection);
        const LocaleNames after = CurrentNames();
        EXPECT_EQ(static_cast<const void*>(after.ctype), static_cast<const void*>(before.ctype))
            << "LC_CTYPE was set again during the connect (" << after.ctype << ")";
        EXPECT_EQ(static_cast<const void*>(after.all), static_cast<const void*>(before.all))
            << "LC_ALL's name was made again during the connect (" << after.all << ")";
        // The text still goes through as UTF-8.
        const auto rows =
            adotest::ReadAll(connection->Execute(QStringLiteral("SELECT 'Grüße' AS word")));
        ASSERT_EQ(rows.size(), 1U);
        EXPECT_EQ(ADODB::ValueToText(rows[0][0]), QStringLiteral("Grüße"));
        connection->Close();
    }
}

} // namespace
