// ODBC set-up of the display lane's windows, kept apart from them: the
// driver manager's headers and the COM types the windows use cannot meet in
// one source file. Test main thread only; nothing here throws.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace testsupport
{
class OdbcFixture;
}

namespace displaytest
{

// The SQLite data sources of one test, all in one odbc.ini: a window
// reconnects through the data sources the driver manager reads at that
// moment, and a second fixture would put its own file in place of the
// first one's.
class SqliteSources
{
public:
    SqliteSources();
    ~SqliteSources();
    SqliteSources(const SqliteSources&) = delete;
    SqliteSources& operator=(const SqliteSources&) = delete;

    // A data source named dsn on a new database made by setupSql; false
    // with the reason in error when it could not be made.
    bool Add(const QString& dsn, const QStringList& setupSql, QString& error);

private:
    std::unique_ptr<testsupport::OdbcFixture> m_fixture;
};

// Runs one statement on the shared PostgreSQL server; false with the
// diagnostics in error when it fails.
bool RunOnPgCluster(const QString& sql, QString& error);

} // namespace displaytest
