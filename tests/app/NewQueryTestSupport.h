// The ODBC fixture for the new-query tests, behind a header of its own: the
// driver manager's headers and the COM types the windows use cannot meet in
// one source file. Test main thread only; nothing here throws.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace testsupport
{
class OdbcFixture;

// An ODBC fixture with one SQLite data source (see OdbcFixture).
class NewQueryOdbcFixture
{
public:
    NewQueryOdbcFixture(const QString& dsn, const QStringList& setupSql);
    ~NewQueryOdbcFixture();
    NewQueryOdbcFixture(const NewQueryOdbcFixture&) = delete;
    NewQueryOdbcFixture& operator=(const NewQueryOdbcFixture&) = delete;

    bool IsReady() const;
    QString ErrorText() const;
    QString Dsn() const;

private:
    std::unique_ptr<OdbcFixture> m_fixture;
};

} // namespace testsupport
