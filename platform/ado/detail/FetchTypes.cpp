#include "platform/ado/detail/FetchTypes.h"

#include "platform/ado/AdoEnums.h"
#include "platform/ado/TypeMapping.h"

#include <QDate>

#include <algorithm>

#include <langinfo.h>

namespace ADODB::detail
{
FetchPlan DescribeColumn(const OdbcColumnDescription& d, RowsetColumn& column)
{
    OdbcColumnType odbcType;
    odbcType.sqlType = d.sqlType;
    odbcType.columnSize = d.columnSize;
    odbcType.decimalDigits = d.decimalDigits;
    odbcType.isUnsigned = d.isUnsigned;
    column.type =
        AdoTypeFromOdbc(odbcType, column.definedSize, column.precision, column.numericScale);
    column.attributes = FieldAttributesForColumn(column.type, d.nullable);

    FetchPlan plan;
    plan.cType = CTypeForAdoType(column.type);
    if (plan.cType == SQL_C_CHAR || plan.cType == SQL_C_GUID || plan.cType == SQL_C_DEFAULT)
        plan.cType = SQL_C_WCHAR;
    if (plan.cType == SQL_C_WCHAR && column.type != adNumeric && column.type != adGUID)
        plan.isLong =
            IsLongAdoType(column.type) || d.columnSize == 0 || d.columnSize * 2 > kLongColumnBytes;
    else if (plan.cType == SQL_C_BINARY)
        plan.isLong =
            IsLongAdoType(column.type) || d.columnSize == 0 || d.columnSize > kLongColumnBytes;
    return plan;
}

bool NarrowTextIsUtf8(const QString& driverFile, bool codesetIsUtf8)
{
    const QString name = driverFile.section(u'/', -1);
    if (name.startsWith(QLatin1String("libsqlite3odbc")))
        return true;
    return codesetIsUtf8 && name.startsWith(QLatin1String("psqlodbcw"));
}

bool RunsStatementsOneByOne(const QString& driverFile)
{
    return driverFile.section(u'/', -1).startsWith(QLatin1String("psqlodbc"));
}

DriverFetchTraits ReadDriverFetchTraits(SQLHDBC dbc)
{
    DriverFetchTraits traits;
    SQLWCHAR name[256] = {};
    SQLSMALLINT length = 0;
    if (Succeeded(SQLGetInfoW(dbc, SQL_DRIVER_NAME, name, sizeof name, &length)))
    {
        const char* codeset = nl_langinfo(CODESET);
        const QString driverFile = FromSqlWChar(
            name, std::clamp<qsizetype>(length / static_cast<qsizetype>(sizeof(SQLWCHAR)), 0, 255));
        traits.narrowTextIsUtf8 =
            NarrowTextIsUtf8(driverFile, codeset && qstrcmp(codeset, "UTF-8") == 0);
        traits.statementsOneByOne = RunsStatementsOneByOne(driverFile);
    }
    SQLUINTEGER extensions = 0;
    if (Succeeded(
            SQLGetInfoW(dbc, SQL_GETDATA_EXTENSIONS, &extensions, sizeof extensions, nullptr)))
    {
        traits.getDataInBlocks = (extensions & SQL_GD_BLOCK) != 0;
        traits.getDataOnBound = (extensions & SQL_GD_BOUND) != 0;
    }
    return traits;
}

DATE OleDateFromParts(int year, int month, int day, int hour, int minute, int second,
                      SQLUINTEGER fraction)
{
    static const qint64 epoch = QDate(1899, 12, 30).toJulianDay();
    const QDate date(year, month, day);
    const double days = date.isValid() ? static_cast<double>(date.toJulianDay() - epoch) : 0.0;
    const double seconds = hour * 3600.0 + minute * 60.0 + second + fraction / 1e9;
    const double time = seconds / 86400.0;
    // Before the epoch the time of day still counts forward from midnight.
    return days >= 0 ? days + time : days - time;
}

bool DecimalFromText(const QString& text, DECIMAL& value)
{
    const QString trimmed = text.trimmed();
    qsizetype pos = 0;
    bool negative = false;
    if (pos < trimmed.size() && (trimmed[pos] == u'-' || trimmed[pos] == u'+'))
        negative = trimmed[pos++] == u'-';
    unsigned __int128 number = 0;
    int digits = 0;
    int scale = 0;
    bool point = false;
    bool any = false;
    const unsigned __int128 limit = (static_cast<unsigned __int128>(1) << 96);
    for (; pos < trimmed.size(); ++pos)
    {
        const QChar c = trimmed[pos];
        if (c == u'.' && !point)
        {
            point = true;
            continue;
        }
        if (c < u'0' || c > u'9')
            return false;
        any = true;
        if (number == 0 && c == u'0' && !point)
            continue;
        if (++digits > 28)
            return false;
        number = number * 10 + static_cast<unsigned>(c.unicode() - u'0');
        if (point)
            ++scale;
    }
    if (!any || number >= limit)
        return false;
    value = DECIMAL{};
    value.scale = static_cast<BYTE>(scale);
    value.sign = negative && number != 0 ? DECIMAL_NEG : 0;
    value.Lo64 = static_cast<ULONGLONG>(number);
    value.Hi32 = static_cast<ULONG>(number >> 64);
    return true;
}

} // namespace ADODB::detail
