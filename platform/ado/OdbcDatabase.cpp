#include "platform/ado/OdbcDatabase.h"

#include "platform/ado/AdoErrors.h"
#include "platform/ado/ConnectPrompts.h"
#include "platform/ado/ConnectionString.h"
#include "platform/ado/detail/DriverConnect.h"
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
    return FromRecords(nRetCode, detail::ReadDiagnostics(handleType, handle));
}

CDBException CDBException::FromRecords(SQLRETURN nRetCode,
                                       const std::vector<detail::DiagnosticRecord>& records)
{
    QStringList errors;
    QString states;
    for (const detail::DiagnosticRecord& record : records)
    {
        QString origin;
        QString text;
        SplitOrigin(record.message, origin, text);
        errors << text;
        states += QStringLiteral("State:%1,Native:%2,Origin:%3\n")
                      .arg(record.sqlState, QString::number(record.nativeError), origin);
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
    const bool mayPrompt = (options & noOdbcDialog) == 0 && !NobodyAnswersConnectPrompts();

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
        detail::OdbcHandle handle =
            detail::AllocateHandle(SQL_HANDLE_DBC, detail::SharedEnvironment());
        if (!handle)
            throw CDBException(
                SQL_ERROR, QStringLiteral("The ODBC driver manager is not available."), QString());
        // The string goes to the driver as UTF-8, which some text cannot
        // be (see FindUnsendableConnectionKey): refused, not changed.
        if (const std::optional<QString> key = FindUnsendableConnectionKey(odbc))
            throw CDBException(SQL_ERROR, UnsendableConnectionText(*key), QString());
        // The driver connects on a thread of its own while this one waits
        // with its windows live: a server that never answers is left with
        // Cancel, which answers as a cancelled prompt does.
        std::optional<detail::DriverConnectAnswer> answer =
            detail::DriverConnectOffThread(std::move(handle), odbc.toUtf8(), [] { return false; });
        if (!answer)
            return false;
        const SQLRETURN rc = answer->rc;
        if (detail::Succeeded(rc))
        {
            // m_hdbc owns the handle from here; Close frees it.
            m_hdbc = answer->dbc.Release();
            m_strConnect = answer->completedString;
            return true;
        }
        const std::vector<detail::DiagnosticRecord>& records = answer->records;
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
        throw CDBException::FromRecords(rc, records);
    }
}

} // namespace ADODB
