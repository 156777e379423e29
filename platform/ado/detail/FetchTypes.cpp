#include "platform/ado/detail/FetchTypes.h"

#include "platform/ado/AdoEnums.h"
#include "platform/ado/TypeMapping.h"
#include "platform/ado/ValueText.h"
#include "platform/ado/VariantBytes.h"

#include <QDate>
#include <QFile>

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <clocale>
#include <cmath>
#include <limits>

#include <dlfcn.h>
#include <langinfo.h>
#include <link.h>

#include <string>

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
    if (IsDateType(column.type))
        plan.cType = SQL_C_WCHAR;
    else if (plan.cType == SQL_C_WCHAR && column.type != adNumeric && column.type != adGUID)
        plan.isLong =
            IsLongAdoType(column.type) || d.columnSize == 0 || d.columnSize * 2 > kLongColumnBytes;
    else if (plan.cType == SQL_C_BINARY)
        plan.isLong =
            IsLongAdoType(column.type) || d.columnSize == 0 || d.columnSize > kLongColumnBytes;
    return plan;
}

bool IsSqlite3Driver(const QString& driverFile)
{
    // The SQLite driver names itself "sqlite3odbc.so" while its file is
    // installed as "libsqlite3odbc.so".
    const QString name = driverFile.section(u'/', -1);
    return name.startsWith(QLatin1String("sqlite3odbc")) ||
           name.startsWith(QLatin1String("libsqlite3odbc"));
}

bool NarrowTextIsUtf8(const QString& driverFile, bool codesetIsUtf8)
{
    if (IsSqlite3Driver(driverFile))
        return true;
    return codesetIsUtf8 && driverFile.section(u'/', -1).startsWith(QLatin1String("psqlodbcw"));
}

bool RunsStatementsOneByOne(const QString& driverFile)
{
    return driverFile.section(u'/', -1).startsWith(QLatin1String("psqlodbc"));
}

bool WritesDateStandIns(const QString& driverFile)
{
    return driverFile.section(u'/', -1).startsWith(QLatin1String("psqlodbc"));
}

bool IsMariaDbDriver(const QString& driverFile)
{
    const QString name = driverFile.section(u'/', -1);
    return name.startsWith(QLatin1String("libmaodbc")) || name.startsWith(QLatin1String("maodbc"));
}

bool HandsNumbersAsText(const QString& driverFile, bool narrowTextIsUtf8, const char* decimalPoint)
{
    return narrowTextIsUtf8 && decimalPoint && qstrcmp(decimalPoint, ".") == 0 &&
           driverFile.section(u'/', -1).startsWith(QLatin1String("psqlodbc"));
}

namespace
{
// The file of a loaded library named name (a path, or its last part as a
// driver reports it, with or without the "lib" its file name has: the
// SQLite driver names itself "sqlite3odbc.so" while its file is installed
// as "libsqlite3odbc.so"), or empty when none is loaded.
std::string LoadedLibraryPath(const QString& name)
{
    struct Search
    {
        QByteArray wanted;
        bool bBareName = false;
        std::string found;
    } search{QFile::encodeName(name), !name.contains(u'/'), {}};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data)
        {
            auto* search = static_cast<Search*>(data);
            const QByteArray path(info->dlpi_name ? info->dlpi_name : "");
            const QByteArray last = path.mid(path.lastIndexOf('/') + 1);
            if (!path.isEmpty() &&
                (path == search->wanted ||
                 (search->bBareName && (last == search->wanted || last == "lib" + search->wanted))))
            {
                search->found = path.toStdString();
                return 1;
            }
            return 0;
        },
        &search);
    return search.found;
}
} // namespace

bool DriverOffersWideText(const QString& driverFile)
{
    // A driver the driver manager reaches through wide calls exports them;
    // one without them (an ANSI build, such as psqlODBC's "PostgreSQL
    // ANSI") knows only narrow text, and the manager passes a wide C type
    // on to it unconverted, which it refuses. The library is loaded by now
    // (the connection uses it); one not found is taken to offer wide text,
    // as every driver that reaches this far has.
    const std::string path = LoadedLibraryPath(driverFile);
    if (path.empty())
        return true;
    void* library = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (!library)
        return true;
    const bool bWide = dlsym(library, "SQLConnectW") != nullptr;
    dlclose(library);
    return bWide;
}

DriverFetchTraits ReadDriverFetchTraits(SQLHDBC dbc)
{
    DriverFetchTraits traits;
    bool mariaDb = false;
    SQLWCHAR name[256] = {};
    SQLSMALLINT length = 0;
    if (Succeeded(SQLGetInfoW(dbc, SQL_DRIVER_NAME, name, sizeof name, &length)))
    {
        const char* codeset = nl_langinfo(CODESET);
        const QString driverFile = FromSqlWChar(
            name, std::clamp<qsizetype>(length / static_cast<qsizetype>(sizeof(SQLWCHAR)), 0, 255));
        traits.narrowCalls = !DriverOffersWideText(driverFile);
        traits.narrowTextIsUtf8 =
            NarrowTextIsUtf8(driverFile, codeset && qstrcmp(codeset, "UTF-8") == 0) ||
            traits.narrowCalls;
        traits.statementsOneByOne = RunsStatementsOneByOne(driverFile);
        traits.sqliteStatementsOneByOne = IsSqlite3Driver(driverFile);
        traits.typesEachValue = IsSqlite3Driver(driverFile);
        traits.writesDateStandIns = WritesDateStandIns(driverFile);
        traits.moneyAsFloat = WritesDateStandIns(driverFile);
        traits.numbersAsText =
            HandsNumbersAsText(driverFile, traits.narrowTextIsUtf8, localeconv()->decimal_point);
        mariaDb = IsMariaDbDriver(driverFile);
    }
    SQLUINTEGER extensions = 0;
    if (Succeeded(
            SQLGetInfoW(dbc, SQL_GETDATA_EXTENSIONS, &extensions, sizeof extensions, nullptr)))
    {
        // MariaDB's driver answers both, yet after SQLSetPos on a later row
        // of a block its SQLGetData reads the block's first row, and a wide
        // value cut short by its bound buffer may fail the whole fetch
        // ("Ansi to Unicode conversion error occurred") or report a wrong
        // length: its values that may be long are read with SQLGetData alone.
        traits.getDataInBlocks = (extensions & SQL_GD_BLOCK) != 0 && !mariaDb;
        traits.getDataOnBound = (extensions & SQL_GD_BOUND) != 0 && !mariaDb;
    }
    return traits;
}

bool IsDateType(DataTypeEnum type)
{
    return type == adDBDate || type == adDBTime || type == adDBTimeStamp;
}

namespace
{

// Reads exactly count digits at pos.
bool ReadDigits(QStringView text, qsizetype& pos, int count, int& value)
{
    value = 0;
    for (int i = 0; i < count; ++i, ++pos)
    {
        if (pos >= text.size() || !text[pos].isDigit() || text[pos].unicode() > u'9')
            return false;
        value = value * 10 + (text[pos].unicode() - u'0');
    }
    return true;
}

bool ReadSeparator(QStringView text, qsizetype& pos, char16_t separator)
{
    return pos < text.size() && text[pos++] == separator;
}

bool ReadDate(QStringView text, qsizetype& pos, DATEPARTS& parts)
{
    // Years of four digits, or five without a leading zero as PostgreSQL
    // writes them past 9999 (and as far as the parts hold them).
    qsizetype end = pos;
    while (end < text.size() && text[end].isDigit() && text[end].unicode() <= u'9')
        ++end;
    const qsizetype yearDigits = end - pos;
    if (yearDigits == 5 && text[pos] == u'0')
        return false;
    int year = 0, month = 0, day = 0;
    if (yearDigits < 4 || yearDigits > 5 || !ReadDigits(text, pos, int(yearDigits), year) ||
        !ReadSeparator(text, pos, u'-') || !ReadDigits(text, pos, 2, month) ||
        !ReadSeparator(text, pos, u'-') || !ReadDigits(text, pos, 2, day))
        return false;
    if (year < 1 || year > std::numeric_limits<SHORT>::max() || !QDate(year, month, day).isValid())
        return false;
    parts.year = static_cast<SHORT>(year);
    parts.month = static_cast<USHORT>(month);
    parts.day = static_cast<USHORT>(day);
    return true;
}

bool ReadTime(QStringView text, qsizetype& pos, DATEPARTS& parts)
{
    int hour = 0, minute = 0, second = 0;
    if (!ReadDigits(text, pos, 2, hour) || !ReadSeparator(text, pos, u':') ||
        !ReadDigits(text, pos, 2, minute) || !ReadSeparator(text, pos, u':') ||
        !ReadDigits(text, pos, 2, second) || hour > 23 || minute > 59 || second > 59)
        return false;
    ULONG fraction = 0;
    int digits = 0;
    if (pos < text.size() && text[pos] == u'.')
    {
        ++pos;
        for (; pos < text.size() && text[pos].isDigit() && text[pos].unicode() <= u'9'; ++pos)
        {
            if (++digits > 9)
                return false;
            fraction = fraction * 10 + (text[pos].unicode() - u'0');
        }
        if (digits == 0)
            return false;
        for (int scaled = digits; scaled < 9; ++scaled)
            fraction *= 10;
    }
    parts.hour = static_cast<USHORT>(hour);
    parts.minute = static_cast<USHORT>(minute);
    parts.second = static_cast<USHORT>(second);
    parts.fraction = fraction;
    parts.fractionDigits = static_cast<BYTE>(digits);
    return true;
}

// The parts of the driver's text when it is a date of the column's kind
// written as the parts' text writes it back, character for character.
bool DatePartsFromText(QStringView text, DataTypeEnum type, DATEPARTS& parts)
{
    qsizetype pos = 0;
    parts = DATEPARTS{};
    if (type == adDBTime)
    {
        parts.kind = DATEPARTS_TIME;
        return ReadTime(text, pos, parts) && pos == text.size();
    }
    parts.kind = DATEPARTS_DATE;
    if (!ReadDate(text, pos, parts))
        return false;
    // A timestamp column of SQLite may hold a date alone, which shows as
    // stored.
    if (type == adDBDate || pos == text.size())
        return pos == text.size();
    parts.kind = DATEPARTS_TIMESTAMP;
    return text[pos] == u' ' && ReadTime(text, ++pos, parts) && pos == text.size();
}

} // namespace

_variant_t DateValueFromText(DataTypeEnum type, QString text)
{
    DATEPARTS parts;
    if (!DatePartsFromText(text, type, parts))
        return _variant_t(std::move(text));
    const DATE date =
        parts.kind == DATEPARTS_TIME
            ? OleDateFromParts(1899, 12, 30, parts.hour, parts.minute, parts.second, parts.fraction)
            : OleDateFromParts(parts.year, parts.month, parts.day, parts.hour, parts.minute,
                               parts.second, parts.fraction);
    return _variant_t(parts, date);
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

namespace
{

// Whether the text is a number as a DECIMAL's text writes it: an optional
// '-' that is not on a zero, an integer part without leading zeros, and
// fraction digits after a point. Such a text is its own value's text,
// whether a DECIMAL holds it or the text is kept.
template <typename View> bool IsDecimalText(View text)
{
    qsizetype pos = 0;
    const bool negative = pos < text.size() && text[pos] == u'-';
    pos += negative ? 1 : 0;
    const auto digitAt = [&](qsizetype i) { return text[i] >= u'0' && text[i] <= u'9'; };
    const qsizetype integerStart = pos;
    bool nonZero = false;
    for (; pos < text.size() && digitAt(pos); ++pos)
        nonZero = nonZero || text[pos] != u'0';
    const qsizetype integerDigits = pos - integerStart;
    if (integerDigits == 0 || (integerDigits > 1 && text[integerStart] == u'0'))
        return false;
    if (pos < text.size())
    {
        if (text[pos] != u'.' || ++pos == text.size())
            return false;
        for (; pos < text.size(); ++pos)
        {
            if (!digitAt(pos))
                return false;
            nonZero = nonZero || text[pos] != u'0';
        }
    }
    return !negative || nonZero;
}

} // namespace

bool IsDecimalValueText(QByteArrayView text)
{
    return IsDecimalText(text);
}

void DecimalTextFromDriverText(QString& text)
{
    if (IsDecimalText(QStringView(text)))
        return;
    DECIMAL value;
    if (DecimalFromText(text, value))
        TryValueToText(_variant_t(value), text);
}

namespace
{

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsUpperHexDigit(char c)
{
    return IsDigit(c) || (c >= 'A' && c <= 'F');
}

// "-"? then "0" or a digit 1-9 and more digits, within 64 bits.
bool ReadIntegerText(QByteArrayView text, long long& value)
{
    const bool negative = !text.isEmpty() && text.front() == '-';
    const QByteArrayView digits = text.sliced(negative ? 1 : 0);
    if (digits.isEmpty() || digits.size() > 19 || (digits.front() == '0' && digits.size() > 1))
        return false;
    unsigned long long magnitude = 0;
    for (const char c : digits)
    {
        if (!IsDigit(c))
            return false;
        magnitude = magnitude * 10 + static_cast<unsigned>(c - '0');
    }
    const unsigned long long limit =
        static_cast<unsigned long long>(std::numeric_limits<long long>::max()) + (negative ? 1 : 0);
    if (magnitude > limit || (negative && magnitude == 0))
        return false;
    value = negative ? static_cast<long long>(0 - magnitude) : static_cast<long long>(magnitude);
    return true;
}

// The shape of a real as SQLite writes one with "%!.15g": at most 15
// significant digits, a point with at least one digit after it and no
// trailing zero but a lone one ("100.0"), exponent form (two or three
// digits, with a sign) for exponents below -4 or from 15 on, and "Inf".
// Any such text names the one double whose text it is, so the double
// shows the same number; a text of any other shape is a text.
enum class RealShape
{
    none,
    plain,
    exponent,
    infinity,
};

RealShape ReadRealShape(QByteArrayView text)
{
    const bool negative = !text.isEmpty() && text.front() == '-';
    const QByteArrayView body = text.sliced(negative ? 1 : 0);
    if (body == "Inf")
        return RealShape::infinity;
    qsizetype pos = 0;
    while (pos < body.size() && IsDigit(body[pos]))
        ++pos;
    const qsizetype integerDigits = pos;
    if (integerDigits == 0 || (integerDigits > 1 && body.front() == '0') || pos == body.size() ||
        body[pos] != '.')
        return RealShape::none;
    const qsizetype fractionStart = ++pos;
    while (pos < body.size() && IsDigit(body[pos]))
        ++pos;
    const qsizetype fractionDigits = pos - fractionStart;
    if (fractionDigits == 0 || (fractionDigits > 1 && body[pos - 1] == '0'))
        return RealShape::none;
    const bool fractionIsZero = fractionDigits == 1 && body[fractionStart] == '0';
    const bool integerIsZero = body.front() == '0';
    int significant = 0;
    RealShape shape = RealShape::plain;
    if (pos < body.size())
    {
        // d.ddde+XX
        if (integerDigits != 1 || integerIsZero || body[pos] != 'e' || pos + 1 >= body.size() ||
            (body[pos + 1] != '+' && body[pos + 1] != '-'))
            return RealShape::none;
        const QByteArrayView exponentDigits = body.sliced(pos + 2);
        if (exponentDigits.size() < 2 || exponentDigits.size() > 3 ||
            (exponentDigits.size() == 3 && exponentDigits.front() == '0'))
            return RealShape::none;
        int exponent = 0;
        for (const char c : exponentDigits)
        {
            if (!IsDigit(c))
                return RealShape::none;
            exponent = exponent * 10 + (c - '0');
        }
        if (body[pos + 1] == '-')
            exponent = -exponent;
        if (exponent >= -4 && exponent < 15)
            return RealShape::none;
        significant = 1 + (fractionIsZero ? 0 : static_cast<int>(fractionDigits));
        shape = RealShape::exponent;
    }
    else if (!integerIsZero)
    {
        if (integerDigits > 15)
            return RealShape::none;
        significant = static_cast<int>(integerDigits) + (fractionIsZero ? 0 : int(fractionDigits));
    }
    else if (!fractionIsZero)
    {
        // 0.000ddd: at most three zeros before the first digit.
        qsizetype zeros = 0;
        while (body[fractionStart + zeros] == '0')
            ++zeros;
        if (zeros > 3)
            return RealShape::none;
        significant = static_cast<int>(fractionDigits - zeros);
    }
    return significant > 15 ? RealShape::none : shape;
}

bool ReadRealText(QByteArrayView text, double& value)
{
    const RealShape shape = ReadRealShape(text);
    if (shape == RealShape::none)
        return false;
    if (shape == RealShape::infinity)
    {
        value = text.front() == '-' ? -std::numeric_limits<double>::infinity()
                                    : std::numeric_limits<double>::infinity();
        return true;
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Beyond the normal range fewer digits are exact; such a text stays one.
    return error == std::errc() && end == text.data() + text.size() &&
           (value == 0 || std::fabs(value) >= DBL_MIN);
}

bool IsBlobText(QByteArrayView text)
{
    if (text.size() < 3 || text.size() % 2 == 0 || text[0] != 'X' || text[1] != '\'' ||
        text.back() != '\'')
        return false;
    for (qsizetype i = 2; i + 1 < text.size(); ++i)
        if (!IsUpperHexDigit(text[i]))
            return false;
    return true;
}

int HexValue(char c)
{
    return IsDigit(c) ? c - '0' : c - 'A' + 10;
}

_variant_t IntegerValue(DataTypeEnum type, long long v)
{
    const auto within = [v](long long low, long long high) { return v >= low && v <= high; };
    switch (type)
    {
    case adTinyInt:
        if (within(-128, 127))
        {
            _variant_t value;
            value.vt = VT_I1;
            value.cVal = static_cast<CHAR>(v);
            return value;
        }
        break;
    case adUnsignedTinyInt:
        if (within(0, 255))
            return _variant_t(static_cast<BYTE>(v));
        break;
    case adSmallInt:
        if (within(-32768, 32767))
            return _variant_t(static_cast<SHORT>(v));
        break;
    case adUnsignedSmallInt:
        if (within(0, 65535))
            return _variant_t(static_cast<USHORT>(v));
        break;
    case adInteger:
        if (within(std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max()))
            return _variant_t(static_cast<LONG>(v));
        break;
    case adUnsignedInt:
        if (within(0, std::numeric_limits<ULONG>::max()))
            return _variant_t(static_cast<ULONG>(v));
        break;
    case adUnsignedBigInt:
        if (v >= 0)
            return _variant_t(static_cast<unsigned long long>(v));
        break;
    default:
        break;
    }
    return _variant_t(v);
}

} // namespace

StoredText ReadStoredText(QByteArrayView text)
{
    StoredText stored;
    if (ReadIntegerText(text, stored.integer))
        stored.kind = StoredKind::integer;
    else if (ReadRealText(text, stored.real))
        stored.kind = StoredKind::real;
    else if (IsBlobText(text))
        stored.kind = StoredKind::blob;
    return stored;
}

bool IsStoredNumberType(DataTypeEnum type)
{
    switch (type)
    {
    case adTinyInt:
    case adUnsignedTinyInt:
    case adSmallInt:
    case adUnsignedSmallInt:
    case adInteger:
    case adUnsignedInt:
    case adBigInt:
    case adUnsignedBigInt:
    case adSingle:
    case adDouble:
    case adBoolean:
        return true;
    default:
        return false;
    }
}

bool IsStoredBlobType(DataTypeEnum type)
{
    return type == adBinary || type == adVarBinary || type == adLongVarBinary;
}

_variant_t StoredValue(DataTypeEnum columnType, const StoredText& stored, QByteArrayView text)
{
    switch (stored.kind)
    {
    case StoredKind::integer:
        if (columnType != adBoolean)
            return IntegerValue(columnType, stored.integer);
        if (stored.integer == 0 || stored.integer == 1)
            return _variant_t(stored.integer == 1);
        break;
    case StoredKind::real:
        if (columnType != adBoolean)
            return _variant_t(stored.real);
        break;
    case StoredKind::blob:
    {
        // X'..': two digits a byte, held one byte a character.
        QString bytes(text.size() / 2 - 1, Qt::Uninitialized);
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = QChar(HexValue(text[2 + 2 * i]) * 16 + HexValue(text[3 + 2 * i]));
        _variant_t value;
        value.vt = VT_UI1_ARRAY;
        value.bstrVal = std::move(bytes);
        return value;
    }
    case StoredKind::text:
        break;
    }
    return _variant_t(Utf8ValueText(text));
}

bool StoredTextIsValueText(DataTypeEnum columnType, const StoredText& stored)
{
    return stored.kind == StoredKind::integer && columnType != adBoolean;
}

qsizetype StoredNumberValueTextLength(QByteArrayView text)
{
    // One pass over the text; the rules are ReadIntegerText's and
    // ReadRealShape's plain form.
    const char* p = text.data();
    const char* const end = p + text.size();
    if (p < end && *p == '-')
        ++p;
    const char* const integerStart = p;
    while (p < end && IsDigit(*p))
        ++p;
    const qsizetype integerDigits = p - integerStart;
    // Digits alone show as they are, whether they make an integer ("12")
    // or are kept as text ("-0", "007", beyond 64 bits).
    if (integerDigits == 0)
        return -1;
    if (p == end)
        return text.size();
    if (*p != '.' || (integerDigits > 1 && *integerStart == '0'))
        return -1;
    const char* const fractionStart = ++p;
    while (p < end && IsDigit(*p))
        ++p;
    const qsizetype fractionDigits = p - fractionStart;
    if (p != end || fractionDigits == 0 || (fractionDigits > 1 && p[-1] == '0'))
        return -1;
    const bool fractionIsZero = fractionDigits == 1 && *fractionStart == '0';
    qsizetype significant = 0;
    if (*integerStart != '0')
    {
        if (integerDigits > 15)
            return -1;
        significant = integerDigits + (fractionIsZero ? 0 : fractionDigits);
    }
    else if (!fractionIsZero)
    {
        // 0.000ddd: at most three zeros before the first digit.
        qsizetype zeros = 0;
        while (fractionStart[zeros] == '0')
            ++zeros;
        if (zeros > 3)
            return -1;
        significant = fractionDigits - zeros;
    }
    // A plain real lies between 1e-4 and 1e15, in the normal range, and
    // has no more than 15 digits, so they are the shortest that read back
    // to its double; ValueText spells such a double plainly too.
    if (significant > 15)
        return -1;
    return fractionIsZero ? text.size() - 2 : text.size();
}

bool IsNumberTextType(DataTypeEnum type)
{
    return type == adDouble;
}

_variant_t NumberTextValue(QByteArrayView text)
{
    const char* const end = text.data() + text.size();
    double value = 0;
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error == std::errc() && stop == end && !text.isEmpty())
        return _variant_t(value);
    return _variant_t(Utf8ValueText(text));
}

bool IsRealValueText(QByteArrayView text)
{
    if (text == "0" || text == "-0" || text == "NaN" || text == "Infinity" || text == "-Infinity")
        return true;
    const bool negative = !text.isEmpty() && text.front() == '-';
    const QByteArrayView body = text.sliced(negative ? 1 : 0);
    qsizetype pos = 0;
    while (pos < body.size() && IsDigit(body[pos]))
        ++pos;
    const qsizetype integerDigits = pos;
    if (integerDigits == 0 || (integerDigits > 1 && body.front() == '0'))
        return false;
    qsizetype fractionStart = pos;
    qsizetype fractionDigits = 0;
    if (pos < body.size() && body[pos] == '.')
    {
        fractionStart = ++pos;
        while (pos < body.size() && IsDigit(body[pos]))
            ++pos;
        fractionDigits = pos - fractionStart;
        if (fractionDigits == 0 || body[pos - 1] == '0')
            return false;
    }
    int exponent = 0; // of the first significant digit
    int significant = 0;
    if (pos < body.size())
    {
        // d.ddde+XX: two exponent digits, or three without a leading zero.
        if (integerDigits != 1 || body.front() == '0' || body[pos] != 'e' ||
            pos + 1 >= body.size() || (body[pos + 1] != '+' && body[pos + 1] != '-'))
            return false;
        const QByteArrayView exponentDigits = body.sliced(pos + 2);
        if (exponentDigits.size() < 2 || exponentDigits.size() > 3 ||
            (exponentDigits.size() == 3 && exponentDigits.front() == '0'))
            return false;
        for (const char c : exponentDigits)
        {
            if (!IsDigit(c))
                return false;
            exponent = exponent * 10 + (c - '0');
        }
        if (body[pos + 1] == '-')
            exponent = -exponent;
        // Plain notation from -4 to below 15; beyond +-307 a double may be
        // subnormal or near the largest, where fewer digits are exact.
        if ((exponent >= -4 && exponent < 15) || exponent < -307 || exponent > 307)
            return false;
        significant = 1 + static_cast<int>(fractionDigits);
    }
    else if (body.front() != '0')
    {
        exponent = static_cast<int>(integerDigits) - 1;
        if (exponent >= 15)
            return false;
        significant = static_cast<int>(integerDigits + fractionDigits);
        if (fractionDigits == 0)
            while (significant > 1 && body[significant - 1] == '0')
                --significant;
    }
    else
    {
        // 0.000ddd: at most three zeros before the first digit ("0" and
        // "-0" are taken above).
        if (fractionDigits == 0)
            return false;
        qsizetype zeros = 0;
        while (body[fractionStart + zeros] == '0')
            ++zeros;
        if (zeros > 3)
            return false;
        exponent = -static_cast<int>(zeros) - 1;
        significant = static_cast<int>(fractionDigits - zeros);
    }
    // A decimal exactly halfway between two doubles is written longer (see
    // ValueText.h); with at most 15 digits only a whole number from 2^53 up
    // whose last digit stands two places or more left of the point can be
    // one.
    const int lastPlace = exponent - significant + 1;
    return significant <= 15 && (exponent < 15 || lastPlace < 2);
}

} // namespace ADODB::detail
