#include "platform/ado/AdoErrors.h"

#include "platform/com/ComError.h"

#include <QStringList>

#include <climits>
#include <cmath>
#include <optional>
#include <utility>

namespace ADODB
{
namespace
{

// A collection index from a numeric VARIANT; reals round half to even, as
// automation's type coercion does.
std::optional<long long> IndexFromVariant(const VARIANT& index)
{
    switch (index.vt)
    {
    case VT_I1:
        return index.cVal;
    case VT_UI1:
        return index.bVal;
    case VT_I2:
        return index.iVal;
    case VT_UI2:
        return index.uiVal;
    case VT_I4:
        return index.lVal;
    case VT_UI4:
        return index.ulVal;
    case VT_INT:
        return index.intVal;
    case VT_UINT:
        return index.uintVal;
    case VT_I8:
        return index.llVal;
    case VT_UI8:
        if (index.ullVal > static_cast<ULONGLONG>(LLONG_MAX))
            return LLONG_MAX;
        return static_cast<long long>(index.ullVal);
    case VT_R4:
    case VT_R8:
    {
        const double value = index.vt == VT_R4 ? index.fltVal : index.dblVal;
        if (!std::isfinite(value) || std::fabs(value) > 9.0e18)
            return LLONG_MAX;
        return std::llrint(value);
    }
    default:
        return std::nullopt;
    }
}

[[noreturn]] void RaiseAdoError(ErrorValueEnum error, const char* description)
{
    _com_raise_error(AdoErrorHResult(error),
                     std::make_shared<IErrorInfo>(QString::fromUtf8(description),
                                                  QStringLiteral("ADODB.Errors")));
}

} // namespace

Error::Error(Fields fields) : m_fields(std::move(fields)) {}

bool IsConnectionLostError(const Error& error)
{
    static const QStringList lost = {QStringLiteral("08S01"), QStringLiteral("08003"),
                                     QStringLiteral("08006"), QStringLiteral("08007"),
                                     QStringLiteral("57P01"), QStringLiteral("57P02")};
    return lost.contains(error.SQLState(), Qt::CaseInsensitive);
}

bool HasConnectionLostError(const Errors& errors)
{
    const LONG count = errors.Count();
    for (LONG i = 0; i < count; ++i)
        if (IsConnectionLostError(*errors.Item(_variant_t(i))))
            return true;
    return false;
}

bool IsAuthenticationFailure(const QString& sqlState, const QString& description)
{
    if (sqlState.compare(QLatin1String("28000"), Qt::CaseInsensitive) == 0 ||
        sqlState.compare(QLatin1String("28P01"), Qt::CaseInsensitive) == 0)
        return true;
    if (sqlState != QLatin1String("08001"))
        return false;
    return description.contains(QLatin1String("no password supplied"), Qt::CaseInsensitive) ||
           description.contains(QLatin1String("password authentication failed"),
                                Qt::CaseInsensitive);
}

LONG Errors::Count() const
{
    std::lock_guard lock(m_lock);
    return static_cast<LONG>(m_errors.size());
}

ErrorPtr Errors::Item(const _variant_t& index) const
{
    const std::optional<long long> position = IndexFromVariant(index);
    if (!position)
        RaiseAdoError(adErrInvalidArgument, "Arguments are of the wrong type, are out of "
                                            "acceptable range, or are in conflict with one "
                                            "another.");
    std::lock_guard lock(m_lock);
    if (*position < 0 || *position >= static_cast<long long>(m_errors.size()))
        RaiseAdoError(adErrItemNotFound, "Item cannot be found in the collection corresponding "
                                         "to the requested name or ordinal.");
    return m_errors[static_cast<std::size_t>(*position)];
}

void Errors::Clear()
{
    std::lock_guard lock(m_lock);
    m_errors.clear();
}

void Errors::Append(ErrorPtr error)
{
    std::lock_guard lock(m_lock);
    m_errors.push_back(std::move(error));
}

} // namespace ADODB
