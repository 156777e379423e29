/*
 * Turns failures and raw values into text to show or write out: system and COM error codes, the
 * errors an ADO connection has collected, errno values, automation variants, ADO type codes and
 * property flags, fresh GUIDs and memory figures. The error paths build on one another: a code
 * goes through GetErrorText, a COM exception through GetComErrorText, and GetAdoErrorsText falls
 * back on both when reading the collection itself throws. File errors take two steps, from errno
 * to a cause and from the cause to its sentence. Nothing is kept between calls, but code 0 reads
 * the pending last error, so that call has to follow the failure directly.
 */
#include "common/ErrorText.h"

#include <QDate>
#include <QLocale>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <exception>
#include <iterator>

namespace
{

// The blanks the class library's trim functions remove.
bool IsBlank(QChar c)
{
    // The range holds tab, line feed, vertical tab, form feed and carriage return. A non-breaking
    // space is not in it and stays in trimmed text.
    const char16_t u = c.unicode();
    return u == u' ' || (u >= u'\t' && u <= u'\r');
}

QString TrimRight(QString text)
{
    // Walks back from the end and cuts once, so a text of blanks alone becomes empty and one
    // without trailing blanks is returned unchanged.
    qsizetype end = text.size();
    while (end > 0 && IsBlank(text[end - 1]))
        --end;
    text.truncate(end);
    return text;
}

QString Trim(QString text)
{
    // The right side goes first: a text of blanks alone is already empty here, and the loop below
    // ends at once.
    text = TrimRight(std::move(text));
    qsizetype begin = 0;
    while (begin < text.size() && IsBlank(text[begin]))
        ++begin;
    return text.mid(begin);
}

QString UnknownError()
{
    return QString::fromLatin1(kUnknownErrorText);
}

// Currency as automation converts it to text: the scaled value with up to
// four decimals, trailing zeros dropped, no grouping, the locale's decimal
// separator.
QString FormatCurrency(const CY& value)
{
    // For example, -12500 has magnitude 12500, which gives "1" and the fraction 2500; that is cut
    // to "25", and with a point as separator the result is "-1.25".
    const bool negative = value.int64 < 0;
    // The negation is done on the unsigned value because the lowest 64-bit integer has no positive
    // counterpart and negating it as signed would overflow.
    const auto magnitude = negative ? 0 - static_cast<std::uint64_t>(value.int64)
                                    : static_cast<std::uint64_t>(value.int64);
    QString text = QString::number(magnitude / 10000);
    if (const auto fraction = magnitude % 10000; fraction != 0)
    {
        // The padding to four digits keeps the fraction's leading zeros: 50 becomes "0050" and
        // then "005", where an unpadded "50" would read as five tenths. The fraction is not zero
        // here, so the loop that drops zeros stops at a digit.
        QString digits = QStringLiteral("%1").arg(fraction, 4, 10, QLatin1Char('0'));
        while (digits.endsWith(u'0'))
            digits.chop(1);
        text += QLocale().decimalPoint() + digits;
    }
    return negative ? QLatin1Char('-') + text : text;
}

// The class library's date-time range: 1 January 100 to 31 December 9999.
constexpr double kMinDate = -657434.0;
constexpr double kMaxDate = 2958465.0;

// An OLE automation date through strftime's "%c". The whole part counts days
// from 30 December 1899; the fraction, taken without its sign, is the time of
// day, rounded to the second.
QString FormatDate(DATE value)
{
    // Written as a negated range test so that a NaN, which fails both comparisons, is refused too.
    // The conversions to integers below rely on a finite value in range.
    if (!(value >= kMinDate && value <= kMaxDate))
        return QStringLiteral("Invalid DateTime");
    // trunc rounds toward zero, so a negative date keeps its day and its time apart: -1.25 gives
    // day -1 and 0.25 of a day, which is 06:00 on 29 December 1899. With floor the day would be
    // -2.
    const double whole = std::trunc(value);
    long long seconds = std::llround(std::fabs(value - whole) * 86400.0);
    long long days = static_cast<long long>(whole);
    // Rounding can reach a full day: 0.999999 comes to 86400 seconds, which would make hour 24. It
    // becomes 00:00:00 of the next day instead. Adding a day is right for negative dates too, as
    // the time of day runs forward in them as well.
    if (seconds >= 86400)
    {
        seconds -= 86400;
        ++days;
    }
    const QDate date = QDate(1899, 12, 30).addDays(days);
    std::tm broken{};
    broken.tm_year = date.year() - 1900;
    broken.tm_mon = date.month() - 1;
    broken.tm_mday = date.day();
    broken.tm_hour = static_cast<int>(seconds / 3600);
    broken.tm_min = static_cast<int>(seconds / 60 % 60);
    broken.tm_sec = static_cast<int>(seconds % 60);
    // QDate numbers Monday to Sunday 1 to 7, while tm counts from Sunday as 0, so 7 wraps to 0.
    // The day of the year below is likewise moved from a start of 1 to a start of 0.
    broken.tm_wday = date.dayOfWeek() % 7;
    broken.tm_yday = date.dayOfYear() - 1;
    char buffer[256];
    // strftime returns 0 when the text does not fit the buffer, and the result is then an empty
    // string. The layout follows the C library's current time locale, not QLocale.
    const std::size_t length = std::strftime(buffer, sizeof buffer, "%c", &broken);
    return QString::fromLocal8Bit(buffer, static_cast<qsizetype>(length));
}

// The VARENUM names of 0-13, 16-31 and 64-72; null elsewhere.
const char* VarTypeName(unsigned type)
{
    // Indexed by the type number itself. The two null entries hold places 14 and 15, so that VT_I1
    // stays at 16; taking them out would shift every later name.
    static constexpr const char* kLow[] = {
        "VT_EMPTY",   "VT_NULL",    "VT_I2",   "VT_I4",        "VT_R4",     "VT_R8",
        "VT_CY",      "VT_DATE",    "VT_BSTR", "VT_DISPATCH",  "VT_ERROR",  "VT_BOOL",
        "VT_VARIANT", "VT_UNKNOWN", nullptr,   nullptr,        "VT_I1",     "VT_UI1",
        "VT_UI2",     "VT_UI4",     "VT_I8",   "VT_UI8",       "VT_INT",    "VT_UINT",
        "VT_VOID",    "VT_HRESULT", "VT_PTR",  "VT_SAFEARRAY", "VT_CARRAY", "VT_USERDEFINED",
        "VT_LPSTR",   "VT_LPWSTR"};
    static constexpr const char* kHigh[] = {
        "VT_FILETIME",      "VT_BLOB",        "VT_STREAM", "VT_STORAGE", "VT_STREAMED_OBJECT",
        "VT_STORED_OBJECT", "VT_BLOB_OBJECT", "VT_CF",     "VT_CLSID"};
    if (type < std::size(kLow))
        return kLow[type];
    // The lower bound is tested first because the subtraction is unsigned and would wrap for a
    // smaller type. As an example, 72 - 64 picks entry 8, "VT_CLSID".
    if (type >= VT_FILETIME && type - VT_FILETIME < std::size(kHigh))
        return kHigh[type - VT_FILETIME];
    return nullptr;
}

struct DataTypeText
{
    int type;
    const char* text;
};

// Searched from the top by GetAdoDataTypeText, which compares the whole code and takes the first
// match, so the order of the rows matters only if a type is listed twice.
constexpr DataTypeText kDataTypeTexts[] = {
    {ADODB::adEmpty, "(adEmpty) No value (DBTYPE_EMPTY)."},
    {ADODB::adSmallInt, "(adSmallInt) A 2-byte signed integer (DBTYPE_I2)."},
    {ADODB::adInteger, "(adInteger) A 4-byte signed integer (DBTYPE_I4)."},
    {ADODB::adSingle, "(adSingle) A single-precision floating point value (DBTYPE_R4)."},
    {ADODB::adDouble, "(adDouble) A double-precision floating point value (DBTYPE_R8)."},
    {ADODB::adCurrency, "(adCurrency) A currency value (DBTYPE_CY). Currency is a fixed-point "
                        "number with four digits to the right of the decimal point. It is stored "
                        "in an eight-byte signed integer scaled by 10,000."},
    {ADODB::adDate, "(adDate) A Date value (DBTYPE_DATE). A date is stored as a double, the whole "
                    "part of which is the number of days since December 30, 1899, and the "
                    "fractional part of which is the fraction of a day."},
    {ADODB::adBSTR, "(adBSTR) A null-terminated character string (Unicode)(DBTYPE_BSTR)."},
    {ADODB::adIDispatch,
     "(adIDispatch) A pointer to an IDispatch interface on an COM object (DBTYPE_IDISPATCH). "},
    {ADODB::adError, "(adError) A 32-bit error code (DBTYPE_ERROR)."},
    {ADODB::adBoolean, "(adBoolean) A Boolean value (DBTYPE_BOOL)."},
    {ADODB::adVariant, "(adVariant) An Automation Variant (DBTYPE_VARIANT)."},
    {ADODB::adIUnknown,
     "(adIUnknown) A pointer to an IUnknown interface on an COM object (DBTYPE_IUNKNOWN)."},
    {ADODB::adDecimal,
     "(adDecimal) An exact numeric value with a fixed precision and scale (DBTYPE_DECIMAL)."},
    {ADODB::adTinyInt, "(adTinyInt) A 1-byte signed integer (DBTYPE_I1)."},
    {ADODB::adUnsignedTinyInt, "(adUnsignedTinyInt) A 1-byte unsigned integer (DBTYPE_UI1)."},
    {ADODB::adUnsignedSmallInt, "(adUnsignedSmallInt) A 2-byte unsigned integer (DBTYPE_UI2)."},
    {ADODB::adUnsignedInt, "(adUnsignedInt) A 4-byte unsigned integer (DBTYPE_UI4)."},
    {ADODB::adBigInt, "(adBigInt) An 8-byte signed integer (DBTYPE_I8)."},
    {ADODB::adUnsignedBigInt, "(adUnsignedBigInt) An 8-byte unsigned integer (DBTYPE_UI8)."},
    {ADODB::adFileTime, "(adFileTime) A 64-bit value representing the number of 100-nanosecond "
                        "intervals since January 1, 1601 (DBTYPE_FILETIME)."},
    {ADODB::adGUID, "(adGUID) A globally unique identifier (GUID) (DBTYPE_GUID)."},
    {ADODB::adBinary, "(adBinary) A binary value (DBTYPE_BYTES)."},
    {ADODB::adChar, "(adChar) A String value (DBTYPE_STR)."},
    {ADODB::adWChar, "(adWChar) A null-terminated Unicode character string (DBTYPE_WSTR)."},
    {ADODB::adNumeric,
     "(adNumeric) An exact numeric value with a fixed precision and scale (DBTYPE_NUMERIC)."},
    {ADODB::adUserDefined, "(adUserDefined) A user-defined variable (DBTYPE_UDT)."},
    {ADODB::adDBDate, "(adDBDate) A date value (yyyymmdd) (DBTYPE_DBDATE)."},
    {ADODB::adDBTime, "(adDBTime) A time value (hhmmss) (DBTYPE_DBTIME)."},
    {ADODB::adDBTimeStamp, "(adDBTimeStamp) A date-time stamp (yyyymmddhhmmss plus a fraction in "
                           "billionths) (DBTYPE_DBTIMESTAMP)."},
    {ADODB::adChapter, "(adChapter) A four-byte chapter value that identifies rows in a child "
                       "rowset (DBTYPE_HCHAPTER)."},
    {ADODB::adPropVariant, "(adPropVariant) An Automation PROPVARIANT (DBTYPE_PROP_VARIANT)."},
    {ADODB::adVarNumeric, "(adVarNumeric) A numeric value."},
    {ADODB::adVarChar, "(adVarChar) A String value"},
    {ADODB::adLongVarChar, "(adLongVarChar) A long String value."},
    {ADODB::adVarWChar, "(adVarWChar) A null-terminated Unicode character string"},
    {ADODB::adLongVarWChar, "(adLongVarWChar) A long null-terminated Unicode string value."},
    {ADODB::adVarBinary, "(adVarBinary) A binary value"},
    {ADODB::adLongVarBinary, "(adLongVarBinary) A long binary value."},
    {ADODB::adArray, "(adArray) A flag value, always combined with another data type constant, "
                     "that indicates an array of that other data type."},
};

} // namespace

// Accepts three kinds of code: 0 stands for the calling thread's last error, a positive number is
// a system error code, and a negative one is taken as an HRESULT. The result is empty only for 0
// with no last error pending, or when the system's message is itself blank. No exception leaves
// the function.
QString GetErrorText(std::int32_t code)
{
    try
    {
        if (code == 0)
        {
            // Read before any other call is made, since a later system call could replace the
            // value.
            code = static_cast<std::int32_t>(GetLastError());
            if (code == 0)
                return {};
        }
        // A system code is wrapped into an HRESULT of the Win32 facility, keeping its low 16 bits:
        // 5 becomes 0x80070005. A negative code already has the failure bit set and passes
        // unchanged.
        const HRESULT hr =
            code > 0
                ? static_cast<HRESULT>(0x80070000u | (static_cast<std::uint32_t>(code) & 0xFFFFu))
                : code;
        // Reading the text consumes the pending error information, as the
        // system's error text path does; the information itself is not shown.
        IErrorInfoPtr pending;
        GetErrorInfo(0, &pending);
        return Trim(_com_error(hr).ErrorMessage());
    }
    catch (...)
    {
        return UnknownError();
    }
}

// Call it straight after the failing call; anything run in between may change the last error. The
// text is empty when no error is pending.
QString GetLastErrorText()
{
    return GetErrorText(0);
}

QString GetComErrorText(const _com_error& error)
{
    // The cast to unsigned makes a negative HRESULT print as its eight hexadecimal digits:
    // -2147467259 gives 80004005, with no minus sign. The number goes in first and holds no
    // percent sign, so it cannot disturb the place of the message.
    QString text = QStringLiteral("HRESULT: 0x%1; Error: %2")
                       .arg(static_cast<std::uint32_t>(error.Error()), 8, 16, QLatin1Char('0'))
                       .arg(error.ErrorMessage());
    // Source and description are joined with + and not through arg, so a percent sign in a
    // provider's text is left as it is.
    if (error.ErrorInfo())
        text += QStringLiteral("\nSource: ") + error.Source() + QStringLiteral("; Description: ") +
                error.Description();
    return Trim(text);
}

// Lists the connection's errors in the order of its collection. A null connection gives an empty
// text. What was gathered before an exception is kept, and the exception's own text follows it.
QString GetAdoErrorsText(const ADODB::ConnectionPtr& connection)
{
    QString result;
    if (!connection)
        return result;
    // Declared outside the try block, like the result, so that both are still there after a
    // handler has run.
    QString failure;
    try
    {
        const ADODB::ErrorsPtr errors = connection->Errors();
        const LONG count = errors->Count();
        for (LONG i = 0; i < count; ++i)
        {
            const ADODB::ErrorPtr error = errors->Item(_variant_t(i));
            const QString description = TrimRight(error->Description());
            // An entry without a description is left out whole, even if it has a state or a native
            // code.
            if (description.isEmpty())
                continue;
            // All four values go in with one arg call, which replaces the places in a single pass.
            // With chained calls, a "%2" inside a description would be taken for a place to fill.
            const QString text = QStringLiteral("%1\nState: %2; Native: %3; Source: %4")
                                     .arg(description, error->SQLState(),
                                          QString::number(error->NativeError()), error->Source());
            result += TrimRight(text) + QLatin1Char('\n');
        }
    }
    catch (const _com_error& e)
    {
        failure = GetComErrorText(e);
    }
    catch (const std::exception& e)
    {
        // The class library reads an exception's message into a 520-character buffer.
        failure = QString::fromUtf8(e.what()).left(519);
        if (failure.isEmpty())
            failure = UnknownError();
    }
    catch (...)
    {
        // Nothing is known about an exception of another type, so the thread's last error is
        // tried; that text can be empty, hence the fallback.
        failure = GetLastErrorText();
        if (failure.isEmpty())
            failure = UnknownError();
    }
    if (!failure.isEmpty())
    {
        // The list ends in one line feed; it is trimmed first so that exactly one empty line
        // separates it from the failure.
        if (!result.isEmpty())
            result = TrimRight(result) + QStringLiteral("\n\n");
        result += failure;
    }
    return TrimRight(result);
}

// Maps many errno values to fewer causes, so the way back is not unique. It does not yield
// removeCurrentDir or endOfFile, though GetFileExceptionText has sentences for them.
FileExceptionCause FileExceptionCauseFromErrno(int err)
{
    switch (err)
    {
    case 0:
        return FileExceptionCause::none;
    case ENOENT:
        return FileExceptionCause::fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return FileExceptionCause::badPath;
    case EMFILE:
    case ENFILE:
        return FileExceptionCause::tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST:
        return FileExceptionCause::accessDenied;
    case EBADF:
        return FileExceptionCause::invalidFile;
    case EMLINK:
        return FileExceptionCause::directoryFull;
    case ESPIPE:
    case EOVERFLOW:
        return FileExceptionCause::badSeek;
    case EIO:
        return FileExceptionCause::hardIO;
    case ETXTBSY:
    case EBUSY:
        return FileExceptionCause::sharingViolation;
    case EDEADLK:
    case ENOLCK:
        return FileExceptionCause::lockViolation;
    case ENOSPC:
    case EDQUOT:
    // A file past the size its file system or the process's limit allows:
    // the system the program came from calls that a full disk too.
    case EFBIG:
        return FileExceptionCause::diskFull;
    default:
        return FileExceptionCause::genericException;
    }
}

QString GetFileExceptionText(int cause)
{
    // Stays in place for none, genericException and numbers outside the enumeration, since the
    // parameter is a plain int.
    const char* text = "An unspecified error occurred.";
    switch (static_cast<FileExceptionCause>(cause))
    {
    case FileExceptionCause::fileNotFound:
        text = "The file could not be located.";
        break;
    case FileExceptionCause::badPath:
        text = "All or part of the path is invalid.";
        break;
    case FileExceptionCause::tooManyOpenFiles:
        text = "The permitted number of open files was exceeded.";
        break;
    case FileExceptionCause::accessDenied:
        text = "The file could not be accessed.";
        break;
    case FileExceptionCause::invalidFile:
        text = "There was an attempt to use an invalid file handle.";
        break;
    case FileExceptionCause::removeCurrentDir:
        text = "The current working directory cannot be removed.";
        break;
    case FileExceptionCause::directoryFull:
        text = "There are no more directory entries.";
        break;
    case FileExceptionCause::badSeek:
        text = "There was an error trying to set the file pointer.";
        break;
    case FileExceptionCause::hardIO:
        text = "There was a hardware error.";
        break;
    case FileExceptionCause::sharingViolation:
        text = "SHARE.EXE was not loaded, or a shared region was locked.";
        break;
    case FileExceptionCause::lockViolation:
        text = "There was an attempt to lock a region that was already locked.";
        break;
    case FileExceptionCause::diskFull:
        text = "The disk is full.";
        break;
    case FileExceptionCause::endOfFile:
        text = "The end of file was reached.";
        break;
    default:
        break;
    }
    return QString::fromLatin1(text);
}

QString VariantToText(const VARIANT& value)
{
    // Compares the complete type, modifier bits included, so an array or a by-reference value
    // matches no case and is described by its type below without its data being touched.
    switch (value.vt)
    {
    case VT_EMPTY:
    case VT_NULL:
        return {};
    case VT_I2:
        return QString::number(value.iVal);
    case VT_I4:
        return QString::number(value.lVal);
    case VT_R4:
        // Six decimals and an exponent: 1.5 gives "1.500000e+00".
        return QString::asprintf("%e", static_cast<double>(value.fltVal));
    case VT_R8:
        return QString::asprintf("%e", value.dblVal);
    case VT_CY:
        return FormatCurrency(value.cyVal);
    case VT_DATE:
        return FormatDate(value.date);
    case VT_BSTR:
        return value.bstrVal;
    case VT_BOOL:
        // Automation's true is -1, so the test is against zero and the text is "1" for any other
        // value.
        return value.boolVal != 0 ? QStringLiteral("1") : QStringLiteral("0");
    case VT_UI1:
        return QString::asprintf("0x%02X", static_cast<unsigned>(value.bVal));
    default:
        break;
    }
    const unsigned modifiers = value.vt & (VT_ARRAY | VT_BYREF);
    if (modifiers == 0)
    {
        // A plain type without a case above shows its name, such as "VT_I8"; one without a name,
        // such as VT_DECIMAL (14), shows "<Unknown>".
        const char* name = VarTypeName(value.vt);
        return QString::fromLatin1(name != nullptr ? name : "<Unknown>");
    }
    QString text;
    if (modifiers & VT_ARRAY)
        text += QStringLiteral("Array of ");
    if (modifiers & VT_BYREF)
        text += QStringLiteral("Pointer to ");
    // The modifiers are masked off to look up the element type: VT_ARRAY | VT_UI1 gives "Array of
    // VT_UI1". Without a name only the prefix is returned.
    if (const char* name = VarTypeName(value.vt & ~(VT_ARRAY | VT_BYREF)))
        text += QString::fromLatin1(name);
    return text;
}

QString GetAdoDataTypeText(int type)
{
    // Only the low 16 bits count, both for the search and for the number shown when no row
    // matches. A code that combines adArray with another type equals neither row and gets that
    // numeric text.
    const int key = type & 0xFFFF;
    for (const auto& row : kDataTypeTexts)
        if (row.type == key)
            return QString::fromLatin1(row.text);
    return QStringLiteral("%1 <new or provider-specific>").arg(key);
}

// Names a single flag, the first one set in the order required, optional, read, write: required
// together with read gives "Required ". The trailing blank is part of the result, and no known
// flag gives an empty text.
QString GetPropertyAttributesText(int attributes)
{
    if (attributes & ADODB::adPropRequired)
        return QStringLiteral("Required ");
    if (attributes & ADODB::adPropOptional)
        return QStringLiteral("Optional ");
    if (attributes & ADODB::adPropRead)
        return QStringLiteral("Read ");
    if (attributes & ADODB::adPropWrite)
        return QStringLiteral("Write ");
    return {};
}

QString CreateGuidText()
{
    GUID guid;
    // A failure is raised as a COM exception, so callers must be ready for one, unlike with
    // GetErrorText.
    if (const HRESULT hr = CoCreateGuid(&guid); FAILED(hr))
        _com_issue_errorex(hr);
    if (guid == GUID_NULL)
        return {};
    // Groups of 8, 4, 4, 4 and 12 digits joined by underscores, not hyphens, and without braces.
    // The final toUpper evens out the third group, which is printed in lower case.
    return QString::asprintf("%08X_%04X_%04x_%02X%02X_%02X%02X%02X%02X%02X%02X", guid.Data1,
                             guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2],
                             guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6],
                             guid.Data4[7])
        .toUpper();
}

QString FormatMemorySnapshotText(const shell::MEMORYSTATUSEX& status)
{
    // The values are unsigned, so more available than total would wrap to a huge number; that case
    // counts as nothing used.
    const unsigned long long usedPageFile = status.ullTotalPageFile > status.ullAvailPageFile
                                                ? status.ullTotalPageFile - status.ullAvailPageFile
                                                : 0;
    // A total of zero gives 0 and avoids the division. The cast cuts the decimals off: 2 of 3
    // gives 66.
    const int pageFilePercent =
        status.ullTotalPageFile == 0
            ? 0
            : static_cast<int>(static_cast<double>(usedPageFile) /
                               static_cast<double>(status.ullTotalPageFile) * 100.0);
    // Sizes are divided down to whole units of 1024 bytes, so 1535 bytes show as 1K. The width of
    // 7 is a minimum; longer numbers widen their line and are not cut.
    const QString text =
        QStringLiteral("Snapshot of system's physical and virtual memory usage: \r\n\r\n") +
        QString::asprintf("                       Memory load: %7d%%\r\n"
                          "                   Page file usage: %7d%%\r\n"
                          "         Available physical memory: %7lldK\r\n"
                          "          Available page file size: %7lldK\r\n"
                          "          Available virtual memory: %7lldK\r\n"
                          " Available extended virtual memory: %7lldK",
                          static_cast<int>(status.dwMemoryLoad), pageFilePercent,
                          static_cast<long long>(status.ullAvailPhys / 1024),
                          static_cast<long long>(status.ullAvailPageFile / 1024),
                          static_cast<long long>(status.ullAvailVirtual / 1024),
                          static_cast<long long>(status.ullAvailExtendedVirtual / 1024));
    return text.trimmed();
}

void WriteToStandardError(const QString& text)
{
    // The line feed is added before the conversion, so text and line end go out in one write.
    // Characters the local encoding lacks cannot be kept.
    const QByteArray bytes = (text + QLatin1Char('\n')).toLocal8Bit();
    // The length is passed explicitly, so a null character inside the text does not end the output
    // early.
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}
