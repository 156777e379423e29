// A connection's Errors collection: indexing by numeric VARIANT, ADO's errors
// for bad indexes, and filling from another thread.
#include "platform/ado/Ado.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{

ADODB::ErrorPtr MakeError(const char* description)
{
    ADODB::Error::Fields fields;
    fields.Number = -2147467259;
    fields.Description = QString::fromUtf8(description);
    fields.Source = QStringLiteral("Microsoft OLE DB Provider for ODBC Drivers");
    fields.SQLState = QStringLiteral("42S02");
    fields.NativeError = 208;
    return std::make_shared<ADODB::Error>(std::move(fields));
}

class AdoErrorsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* description : {"first", "second", "third"})
            m_connection->Errors()->Append(MakeError(description));
    }

    ADODB::ConnectionPtr m_connection = std::make_shared<ADODB::Connection>();
};

TEST_F(AdoErrorsTest, ErrorKeepsEveryField)
{
    const ADODB::ErrorPtr error = m_connection->Errors()->Item(_variant_t(0));
    EXPECT_EQ(error->Description(), QStringLiteral("first"));
    EXPECT_EQ(error->SQLState(), QStringLiteral("42S02"));
    EXPECT_EQ(error->NativeError(), 208);
    EXPECT_EQ(error->Source(), QStringLiteral("Microsoft OLE DB Provider for ODBC Drivers"));
    EXPECT_EQ(error->Number(), -2147467259);
}

TEST_F(AdoErrorsTest, ItemAcceptsEveryNumericKind)
{
    const struct
    {
        const char* name;
        _variant_t index;
        const char* expected;
    } cases[] = {
        {"I2", _variant_t(SHORT{1}), "second"},
        {"I4", _variant_t(LONG{2}), "third"},
        {"UI1", _variant_t(BYTE{0}), "first"},
        {"I8", _variant_t(2LL), "third"},
        {"UI8", _variant_t(1ULL), "second"},
        {"R8 rounds half to even", _variant_t(0.5), "first"},
        {"R8 rounds", _variant_t(1.6), "third"},
        {"R4", _variant_t(1.0f), "second"},
    };
    const ADODB::ErrorsPtr errors = m_connection->Errors();
    for (const auto& c : cases)
        EXPECT_EQ(errors->Item(c.index)->Description(), QString::fromUtf8(c.expected)) << c.name;
}

TEST_F(AdoErrorsTest, BadIndexesRaiseAdoErrors)
{
    const struct
    {
        const char* name;
        _variant_t index;
        std::uint32_t hr;
    } cases[] = {
        {"negative", _variant_t(LONG{-1}), 0x800A0CC1u},
        {"past the end", _variant_t(LONG{3}), 0x800A0CC1u},
        {"huge unsigned", _variant_t(~0ULL), 0x800A0CC1u},
        {"not a number", _variant_t("1"), 0x800A0BB9u},
        {"empty", _variant_t(), 0x800A0BB9u},
    };
    const ADODB::ErrorsPtr errors = m_connection->Errors();
    for (const auto& c : cases)
    {
        try
        {
            errors->Item(c.index);
            ADD_FAILURE() << c.name << ": no exception";
        }
        catch (const _com_error& e)
        {
            EXPECT_EQ(static_cast<std::uint32_t>(e.Error()), c.hr) << c.name;
            EXPECT_FALSE(e.Description().isEmpty()) << c.name;
        }
    }
}

TEST_F(AdoErrorsTest, ConnectionKeepsOneCollectionThatClearEmpties)
{
    EXPECT_EQ(m_connection->Errors(), m_connection->Errors());
    EXPECT_EQ(m_connection->Errors()->Count(), 3);
    m_connection->Errors()->Clear();
    EXPECT_EQ(m_connection->Errors()->Count(), 0);
}

TEST_F(AdoErrorsTest, AppendsFromTwoThreadsAreAllKept)
{
    const ADODB::ErrorsPtr errors = m_connection->Errors();
    auto fill = [&]
    {
        for (int i = 0; i < 2000; ++i)
            errors->Append(MakeError("worker"));
    };
    std::thread a(fill);
    std::thread b(fill);
    a.join();
    b.join();
    EXPECT_EQ(errors->Count(), 4003);
}

// The texts are those psqlODBC and libpq give; a refused login (28000)
// counts whatever its text.
TEST(AdoErrorKindsTest, AuthenticationFailuresAreToldFromOtherConnectFailures)
{
    const struct
    {
        const char* state;
        const char* description;
        bool expected;
    } cases[] = {
        {"28000", "[unixODBC]Login refused", true},
        {"28P01", "password authentication failed for user \"x\"", true},
        {"08001",
         "connection to server on socket \"/tmp/s/.s.PGSQL.5432\" failed: fe_sendauth: no "
         "password supplied",
         true},
        {"08001",
         "connection to server on socket \"/tmp/s/.s.PGSQL.5432\" failed: FATAL:  password "
         "authentication failed for user \"ovlogin\"",
         true},
        {"08001",
         "connection to server on socket \"/tmp/s/.s.PGSQL.5432\" failed: No such file or "
         "directory\n\tIs the server running locally and accepting connections on that socket?",
         false},
        {"08001",
         "connection to server on socket \"/tmp/s/.s.PGSQL.5432\" failed: FATAL:  database "
         "\"nodb\" does not exist",
         false},
        {"42000", "password authentication failed", false},
        {"IM002", "[unixODBC][Driver Manager]Data source name not found", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ADODB::IsAuthenticationFailure(QString::fromLatin1(c.state),
                                                 QString::fromUtf8(c.description)),
                  c.expected)
            << c.state << " " << c.description;
}

TEST(AdoErrorKindsTest, LostConnectionsAreToldByTheirState)
{
    const struct
    {
        const char* state;
        bool expected;
    } cases[] = {
        {"08S01", true},  {"08003", true},  {"08006", true},  {"08007", true},
        {"57P01", true},  {"57P02", true},  {"08001", false}, {"57014", false},
        {"42P01", false}, {"HY000", false}, {"", false},
    };
    for (const auto& c : cases)
    {
        ADODB::Error::Fields fields;
        fields.SQLState = QString::fromLatin1(c.state);
        fields.Description = QStringLiteral("text");
        const ADODB::Error error(fields);
        EXPECT_EQ(ADODB::IsConnectionLostError(error), c.expected) << c.state;

        ADODB::Errors errors;
        errors.Append(MakeError("first"));
        EXPECT_FALSE(ADODB::HasConnectionLostError(errors));
        errors.Append(std::make_shared<ADODB::Error>(fields));
        EXPECT_EQ(ADODB::HasConnectionLostError(errors), c.expected) << c.state;
    }
}

} // namespace
