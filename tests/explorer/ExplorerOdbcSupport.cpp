#include "tests/explorer/ExplorerOdbcSupport.h"

#include "tests/support/OdbcFixture.h"

namespace explorertest
{
SqliteSource::SqliteSource(const QString& dsn, const QStringList& setupSql)
    : m_fixture(std::make_unique<testsupport::OdbcFixture>(dsn, setupSql))
{
}

SqliteSource::~SqliteSource() = default;

bool SqliteSource::IsReady() const
{
    return m_fixture->IsReady();
}

QString SqliteSource::ErrorText() const
{
    return m_fixture->ErrorText();
}

QString SqliteSource::ConnectionString() const
{
    return m_fixture->ConnectionString();
}

QString SqliteSource::DatabasePath() const
{
    return m_fixture->DatabasePath();
}

bool RunStatements(const QString& connectionString, const QStringList& statements, QString& error)
{
    testsupport::OdbcConnection connection;
    if (!connection.Connect(connectionString, error))
        return false;
    for (const QString& sql : statements)
    {
        testsupport::OdbcStatement statement(connection);
        if (!SQL_SUCCEEDED(statement.ExecDirect(sql)))
        {
            error = sql + QStringLiteral(": ") + statement.DiagnosticText();
            return false;
        }
    }
    return true;
}
bool RunRows(const QString& connectionString, const QString& sql, QStringList& rows, QString& error)
{
    rows.clear();
    testsupport::OdbcConnection connection;
    if (!connection.Connect(connectionString, error))
        return false;
    testsupport::OdbcStatement statement(connection);
    if (!SQL_SUCCEEDED(statement.ExecDirect(sql)))
    {
        error = QStringLiteral("\"%1\" failed: %2").arg(sql, statement.DiagnosticText());
        return false;
    }
    while (SQL_SUCCEEDED(statement.Fetch()))
    {
        QString value;
        if (!statement.GetText(1, value, error))
            return false;
        rows << value;
    }
    return true;
}
} // namespace explorertest
