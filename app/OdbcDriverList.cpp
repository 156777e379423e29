#include "app/OdbcDriverList.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <iterator>
#include <set>

namespace
{
// An ODBC 3 environment of its own, freed on every path.
class OdbcEnvironment
{
public:
    OdbcEnvironment()
    {
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_handle)))
        {
            m_handle = SQL_NULL_HENV;
            return;
        }
        SQLSetEnvAttr(m_handle, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3),
                      0);
    }
    ~OdbcEnvironment()
    {
        if (m_handle != SQL_NULL_HENV)
            SQLFreeHandle(SQL_HANDLE_ENV, m_handle);
    }
    OdbcEnvironment(const OdbcEnvironment&) = delete;
    OdbcEnvironment& operator=(const OdbcEnvironment&) = delete;

    SQLHENV Get() const { return m_handle; }

private:
    SQLHENV m_handle = SQL_NULL_HENV;
};
} // namespace

QStringList ReadOdbcDriverItems(int maxCount)
{
    std::set<QByteArray> items;
    OdbcEnvironment environment;
    if (environment.Get() == SQL_NULL_HENV)
        return {};
    SQLWCHAR description[780];
    SQLWCHAR attributes[780];
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    for (int read = 0; read < maxCount; ++read)
    {
        SQLSMALLINT descriptionLength = 0;
        SQLSMALLINT attributesLength = 0;
        const SQLRETURN rc = SQLDriversW(
            environment.Get(), direction, description,
            static_cast<SQLSMALLINT>(std::size(description)), &descriptionLength, attributes,
            static_cast<SQLSMALLINT>(std::size(attributes)), &attributesLength);
        if (rc == SQL_NO_DATA || rc == SQL_ERROR || rc == SQL_INVALID_HANDLE)
            break;
        direction = SQL_FETCH_NEXT;
        const int length =
            std::clamp<int>(descriptionLength, 0, static_cast<int>(std::size(description)) - 1);
        const QString text =
            QString::fromUtf16(reinterpret_cast<const char16_t*>(description), length);
        items.insert((text + QStringLiteral("...")).toUtf8());
    }
    QStringList result;
    for (const QByteArray& item : items)
        result << QString::fromUtf8(item);
    return result;
}
