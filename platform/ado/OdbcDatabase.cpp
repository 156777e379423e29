#include "platform/ado/OdbcDatabase.h"

#include "platform/ado/AdoErrors.h"
#include "platform/ado/ConnectionString.h"
#include "platform/ado/ConnectPrompts.h"
#include "platform/ado/detail/OdbcHandles.h"

#include <QRegularExpression>

#include <algorithm>
#include <utility>

namespace ADODB
{

namespace
{

// The bracketed parts in front of a driver message ("[unixODBC][Driver
// Manager]"), which name where it comes from, and the message after them.
void SplitOrigin(const QString& message, QString& origin, QString& text)
{
    static const QRegularExpression leading(QStringLiteral("^(\\[[^\\]]*\\])+"));
    const QRegularExpressionMatch match = leading.match(message);
    origin = match.hasMatch() ? match.captured(0) : QString();
    text = message.mid(origin.size());
}

// The string with key set to value (or taken out when value is empty);
// keys compare whole and without regard to case.
QString WithKey(const QString& odbc, const QString& key, const QString& value)
{
    std::vector<ConnectionStringItem> items;
    QString error;
    if (!ParseOdbcConnectString(odbc, items, error))
        items.clear();
    std::erase_if(items, [&](const ConnectionStringItem& item)
                  { return item.key.trimmed().compare(key, Qt::CaseInsensitive) == 0; });
    if (!value.isEmpty())
        items.push_back({key, value});
    return ComposeOdbcConnectString(items);
}

QString KeyValue(const QString& odbc, const QString& key)
{
    std::vector<ConnectionStringItem> items;
    QString error;
    if (!ParseOdbcConnectString(odbc, items, error))
        return {};
    for (const ConnectionStringItem& item : items)
        if (item.key.trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return item.value;
    return {};
}

bool HasState(const std::vector<detail::DiagnosticRecord>& records, const char* state)
{
    return std::any_of(records.begin(), records.end(),
                       [&](const detail::DiagnosticRecord& record)
                       { return record.sqlState == QLatin1String(state); });
}

} // namespace

CDBException CDBException::FromHandle(SQLRETURN nRetCode, SQLSMALLINT handleType, SQLHANDLE handle)
{
    QStringList errors;
    QString states;
    for (const detail::DiagnosticRecord& record : detail::ReadDiagnostics(handleType, handle))
    {
        QString origin;
        QString text;
        SplitOrigin(record.message, origin, text);
        errors << text;
        states += QStringLiteral("State:%1,Native:%2,Origin:%3\n")
                      .arg(record.sqlState)
                      .arg(record.nativeError)
                      .arg(origin);
    }
    return CDBException(nRetCode, errors.join(u'\n'), states);
}

CDatabase::CDatabase() = default;

CDatabase::~CDatabase()
{
    Close();
}

void CDatabase::Close()
{
    if (m_hdbc == SQL_NULL_HDBC)
        return;
    SQLDisconnect(m_hdbc);
    SQLFreeHandle(SQL_HANDLE_DBC, m_hdbc);
    m_hdbc = SQL_NULL_HDBC;
    m_strConnect.clear();
}

bool CDatabase::OpenEx(const QString& connectString, unsigned options)
{
    Close();
    QString odbc = connectString;
    if (odbc.startsWith(QLatin1String("ODBC;"), Qt::CaseInsensitive))
        odbc = odbc.mid(5);
    const bool mayPrompt = (options & noOdbcDialog) == 0;

    const auto askSource = [&]
    {
        QString dsn = KeyValue(odbc, QStringLiteral("DSN"));
        if (!AskForDataSource(dsn))
            return false;
        odbc = WithKey(WithKey(odbc, QStringLiteral("DRIVER"), {}), QStringLiteral("DSN"), dsn);
        return true;
    };
    const auto askCredentials = [&]
    {
        QString user = KeyValue(odbc, QStringLiteral("UID"));
        QString password = KeyValue(odbc, QStringLiteral("PWD"));
        QString source = KeyValue(odbc, QStringLiteral("DSN"));
        if (source.isEmpty())
            source = KeyValue(odbc, QStringLiteral("DRIVER"));
        if (!AskForCredentials(source, user, password))
            return false;
        odbc = WithKey(WithKey(odbc, QStringLiteral("UID"), user), QStringLiteral("PWD"), password);
        return true;
    };

    // A string naming no source at all always asks which one, as the
    // driver manager's own dialog does for "ODBC;".
    if (odbc.trimmed().isEmpty() && !askSource())
        return false;

    for (int attempt = 0;; ++attempt)
    {
        SQLHDBC dbc = SQL_NULL_HDBC;
        if (!detail::Succeeded(SQLAllocHandle(SQL_HANDLE_DBC, detail::SharedEnvironment(), &dbc)))
            throw CDBException(
                SQL_ERROR, QStringLiteral("The ODBC driver manager is not available."), QString());
        // Freed on every way out but success, where m_hdbc takes it over.
        struct HandleGuard
        {
            SQLHDBC& handle;
            ~HandleGuard()
            {
                if (handle != SQL_NULL_HDBC)
                    SQLFreeHandle(SQL_HANDLE_DBC, handle);
            }
        } guard{dbc};
        // The narrow call with UTF-8, as the connection objects connect, so
        // non-ASCII paths reach the SQLite driver intact.
        std::vector<SQLCHAR> out(8192, 0);
        SQLSMALLINT outLength = 0;
        QByteArray in = odbc.toUtf8();
        const SQLRETURN rc = SQLDriverConnect(
            dbc, nullptr, reinterpret_cast<SQLCHAR*>(in.data()), SQL_NTS, out.data(),
            static_cast<SQLSMALLINT>(out.size() - 1), &outLength, SQL_DRIVER_NOPROMPT);
        if (detail::Succeeded(rc))
        {
            m_hdbc = std::exchange(dbc, SQLHDBC{});
            m_strConnect = QString::fromUtf8(reinterpret_cast<const char*>(out.data()));
            return true;
        }
        const std::vector<detail::DiagnosticRecord> records =
            detail::ReadDiagnostics(SQL_HANDLE_DBC, dbc);
        if (mayPrompt && attempt == 0)
        {
            if (HasState(records, "IM002"))
            {
                if (!askSource())
                    return false;
                continue;
            }
            if (std::any_of(records.begin(), records.end(),
                            [](const detail::DiagnosticRecord& record)
                            { return IsAuthenticationFailure(record.sqlState, record.message); }))
            {
                if (!askCredentials())
                    return false;
                continue;
            }
        }
        throw CDBException::FromHandle(rc, SQL_HANDLE_DBC, dbc);
    }
}

} // namespace ADODB
