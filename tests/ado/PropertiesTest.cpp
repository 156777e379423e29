// Connection properties against PostgreSQL: the current catalog read live
// and written through the driver, the capability properties the program
// reads, and the command and recordset property sets.
#include "tests/ado/ConnectionTestSupport.h"

#include "platform/ado/ValueText.h"

namespace
{

// Tests of connection, command and recordset properties on a live PostgreSQL server. Each test
// gets a fresh fixture whose SetUp opens its own connection, so property objects taken from it are
// not shared between tests.
class PropertiesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        OV_REQUIRE_PG_CLUSTER();
        m_connection = adotest::Open(adotest::PgConnectionString());
        // A fatal failure here keeps the test body from running, so the tests use m_connection
        // without checking it again.
        ASSERT_TRUE(m_connection);
    }

    // Looks the property up by name on each call and turns its value into text, so numbers and
    // strings compare the same way.
    QString Text(const char* name)
    {
        return ADODB::ValueToText(
            m_connection->Properties()->Item(QString::fromLatin1(name))->Value());
    }

    // Declared before the connection, so it is constructed first and destroyed after it.
    ADODB::ThreadScope m_scope;
    ADODB::ConnectionPtr m_connection;
};

TEST_F(PropertiesTest, CapabilitiesOfTheServer)
{
    struct Case
    {
        const char* name;
        const char* value;
    };
    const Case cases[] = {
        {"DBMS Name", "PostgreSQL"},      {"Multiple Results", "1"},
        {"Stored Procedures", "-1"},      {"Transaction DDL", "8"},
        {"Provider Name", "MSDASQL.DLL"}, {"Current Catalog", "ovtest"},
        {"User Name", "postgres"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Text(c.name), QString::fromLatin1(c.value));
    }
}

TEST_F(PropertiesTest, CurrentCatalogWriteGoesThroughTheDriver)
{
    // PostgreSQL cannot switch databases on an open connection; the driver's
    // refusal reaches the caller and the catalog stays as it was.
    m_connection->Execute(QStringLiteral("DROP DATABASE IF EXISTS ovsecond"));
    // Nothing drops this database at the end, hence the drop before it. PostgreSQL refuses CREATE
    // DATABASE inside a transaction block, so it is sent on its own.
    m_connection->Execute(QStringLiteral("CREATE DATABASE ovsecond"));
    const ADODB::PropertyPtr catalog =
        m_connection->Properties()->Item(QStringLiteral("Current Catalog"));
    const QString error =
        adotest::ErrorOf([&] { catalog->PutValue(_variant_t(QStringLiteral("ovsecond"))); });
    EXPECT_TRUE(error.contains(QStringLiteral("ovsecond"))) << error.toStdString();
    // Read through the same object that took the failed write, so a value kept from that write
    // would show.
    EXPECT_EQ(ADODB::ValueToText(catalog->Value()), QStringLiteral("ovtest"));

    // A connection opened with Initial Catalog lands in the second database.
    const ADODB::ConnectionPtr second = adotest::Open(
        QStringLiteral("Provider=MSDASQL.1;Data Source=AdoCorePg;Initial Catalog=ovsecond"));
    ASSERT_TRUE(second);
    EXPECT_EQ(
        ADODB::ValueToText(second->Properties()->Item(QStringLiteral("Current Catalog"))->Value()),
        QStringLiteral("ovsecond"));
    // The server is asked too, as the property alone could repeat the connection string.
    EXPECT_EQ(
        ADODB::ValueToText(
            second->Execute(QStringLiteral("SELECT current_database()"))->Collect(_variant_t(0L))),
        QStringLiteral("ovsecond"));
}

TEST_F(PropertiesTest, CommandAndRecordsetSetsHaveTypedNamedItems)
{
    auto command = std::make_shared<ADODB::Command>();
    command->PutActiveConnection(m_connection);
    EXPECT_EQ(command->ActiveConnection(), m_connection);
    // Never opened or given a connection: its properties must be there regardless.
    auto recordset = std::make_shared<ADODB::Recordset>();
    for (const ADODB::PropertiesPtr& set : {command->Properties(), recordset->Properties()})
    {
        // Without this an empty set would pass, since the loop below would check nothing.
        ASSERT_GT(set->Count(), 10);
        for (LONG i = 0; i < set->Count(); ++i)
        {
            const ADODB::PropertyPtr property = set->Item(_variant_t(i));
            EXPECT_FALSE(property->Name().isEmpty());
            EXPECT_NE(property->Type(), ADODB::adEmpty) << property->Name().toStdString();
            // Attributes is a set of bits, so only the read bit is tested and others may be set.
            EXPECT_NE(property->Attributes() & ADODB::adPropRead, 0);
        }
    }
}

} // namespace
