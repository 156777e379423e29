/*
 * Holds the fixtures and helpers that the ADO tests share. The SQLite source is built on first use
 * and lives until the process ends; the PostgreSQL source is added to that same fixture. Open
 * turns a raised error into a test failure and a null pointer, so callers check the pointer before
 * going on.
 */
#include "tests/ado/ConnectionTestSupport.h"

namespace adotest
{

testsupport::OdbcFixture& Sqlite()
{
    static testsupport::OdbcFixture fixture(
        QStringLiteral("AdoCore"), {QStringLiteral("CREATE TABLE t(id INTEGER, name VARCHAR(20))"),
                                    QStringLiteral("INSERT INTO t VALUES(1, 'one')"),
                                    QStringLiteral("INSERT INTO t VALUES(2, 'two')"),
                                    QStringLiteral("INSERT INTO t VALUES(3, 'three')")});
    return fixture;
}

QString PgConnectionString()
{
    // The lambda runs once per process. A failed set-up is remembered too: later calls return the
    // empty string without recording another failure.
    static QString connectionString = []
    {
        QString error;
        if (!Sqlite().AddPostgresDsn(QStringLiteral("AdoCorePg"), testsupport::PgCluster::Shared(),
                                     error))
        {
            ADD_FAILURE() << error.toStdString();
            return QString();
        }
        return QStringLiteral("DSN=AdoCorePg");
    }();
    return connectionString;
}

ADODB::ConnectionPtr Open(const QString& connectionString)
{
    auto connection = std::make_shared<ADODB::Connection>();
    const QString error = ErrorOf([&] { connection->Open(connectionString); });
    if (!error.isEmpty())
    {
        ADD_FAILURE() << "Open(" << connectionString.toStdString()
                      << ") failed: " << error.toStdString();
        return nullptr;
    }
    return connection;
}

std::vector<std::vector<_variant_t>> ReadAll(const ADODB::RecordsetPtr& recordset)
{
    std::vector<std::vector<_variant_t>> rows;
    const ADODB::FieldsPtr fields = recordset->Fields();
    // Leaves the recordset at its end; a second call without moving back gives no rows.
    while (!recordset->EndOfFile())
    {
        std::vector<_variant_t> row;
        for (long i = 0; i < fields->Count(); ++i)
            row.push_back(fields->Item(i)->Value());
        rows.push_back(std::move(row));
        recordset->MoveNext();
    }
    return rows;
}

} // namespace adotest
