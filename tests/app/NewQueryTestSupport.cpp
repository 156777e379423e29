/*
 * Passes the constructor arguments and the three queries on to an OdbcFixture that the wrapper
 * owns.
 */
#include "tests/app/NewQueryTestSupport.h"

#include "tests/support/OdbcFixture.h"

namespace testsupport
{

NewQueryOdbcFixture::NewQueryOdbcFixture(const QString& dsn, const QStringList& setupSql)
    : m_fixture(std::make_unique<OdbcFixture>(dsn, setupSql))
{
}

// Defaulted here, where OdbcFixture is complete, because unique_ptr cannot delete the header's
// forward-declared type.
NewQueryOdbcFixture::~NewQueryOdbcFixture() = default;

bool NewQueryOdbcFixture::IsReady() const
{
    return m_fixture->IsReady();
}

QString NewQueryOdbcFixture::ErrorText() const
{
    return m_fixture->ErrorText();
}

QString NewQueryOdbcFixture::Dsn() const
{
    return m_fixture->Dsn();
}

} // namespace testsupport
