// The program's error and value texts: their exact wording, framing and the
// edge cases callers rely on.
#include "common/ErrorText.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QRegularExpression>

#include <cerrno>
#include <climits>
#include <clocale>
#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <stdexcept>
#include <string>

namespace
{

// Leaves the thread with no last error and no pending error information.
void ResetThreadErrorState()
{
    // GetErrorText(0) and GetLastErrorText read this value, so one left over from earlier code
    // would turn an expected empty text into a message.
    SetLastError(ERROR_SUCCESS);
    IErrorInfoPtr drop;
    // Fetching the pending error information also takes it off the thread. The local pointer then
    // drops it, which is the whole of the reset.
    GetErrorInfo(0, &drop);
}

// Tells whether error information is waiting and leaves the thread as it was. The only way to look
// is to take the object, so a found one is put back; without that, the check itself would consume
// what a test is about to examine.
bool HasPendingErrorInfo()
{
    IErrorInfoPtr info;
    const bool pending = GetErrorInfo(0, &info) == S_OK;
    if (pending)
        SetErrorInfo(0, info);
    return pending;
}

// Last error and pending error information belong to the thread, not to a test, so they outlive
// the test that set them. Clearing them on both sides lets a test count on a zero last error at
// its start and leaves nothing for the tests that follow.
class ErrorTextTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetThreadErrorState(); }
    void TearDown() override { ResetThreadErrorState(); }
};

TEST_F(ErrorTextTest, CodesGiveTheSystemTextWithoutALineEnd)
{
    // The expected texts show how a code is classed. A positive code is cut to 16 bits and
    // reported under 0x8007, so 0x12345 becomes 0x80072345. A code with the top bit set keeps all
    // 32 bits. In the 0x8004 range the number shown counts from 0x200: 0x0E14 is 3604, less 512
    // gives 3092. At 0x80040200 that number would be 0, and the unknown-error text is used
    // instead.
    const struct
    {
        // Unsigned, so that codes such as 0x80004005 can be written as they are usually quoted;
        // the call below casts them to the signed type the function takes.
        std::uint32_t code;
        const char* expected;
    } cases[] = {
        {2, "The system cannot find the file specified."},
        {0x10002, "The system cannot find the file specified."}, // only the low 16 bits count
        {5, "Access is denied."},
        {1155, "No application is associated with the specified file for this operation."},
        {1223, "The operation was canceled by the user."},
        {0x12345, "Unknown error 0x80072345"},
        {0x80004005u, "Unspecified error"},
        {0x80040154u, "Class not registered"},
        {0x80040E14u, "IDispatch error #3092"},
        {0x80040200u, "Unknown error 0x80040200"},
        {0x8000ABCDu, "Unknown error 0x8000ABCD"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetErrorText(static_cast<std::int32_t>(c.code)), QString::fromUtf8(c.expected))
            << std::hex << c.code;
}

TEST_F(ErrorTextTest, ZeroMeansTheThreadsLastError)
{
    // A last error of zero gives an empty text, not the system's sentence for success, so callers
    // can test for emptiness.
    EXPECT_EQ(GetErrorText(0), QString());
    EXPECT_EQ(GetLastErrorText(), QString());
    SetLastError(ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(GetErrorText(0), QStringLiteral("The system cannot find the path specified."));
    // The same text a second time shows that the read before it left the last error in place.
    EXPECT_EQ(GetLastErrorText(), QStringLiteral("The system cannot find the path specified."));
}

TEST_F(ErrorTextTest, ReadingAnErrorTextConsumesThePendingErrorInformation)
{
    // The object's text differs from the expected one on purpose: the result must come from code
    // 2, while the object is still taken off the thread as a side effect.
    SetErrorInfo(0, std::make_shared<IErrorInfo>(QStringLiteral("pending")));
    EXPECT_EQ(GetErrorText(2), QStringLiteral("The system cannot find the file specified."));
    EXPECT_FALSE(HasPendingErrorInfo());

    // With no code and no last error there is no text to build, and the
    // information stays for its reader.
    SetErrorInfo(0, std::make_shared<IErrorInfo>(QStringLiteral("pending")));
    // This depends on the last error still being zero since SetUp. With a non-zero one a text
    // would be built and the pending object consumed.
    EXPECT_EQ(GetLastErrorText(), QString());
    EXPECT_TRUE(HasPendingErrorInfo());
}

// The first line holds the code as eight lower-case hex digits, zero-padded, so S_FALSE reads
// 0x00000001. The message after it has its own upper-case form, which is why 0x800a0e7a and
// 0x800A0E7A stand side by side in one text. A second line with source and description appears
// when the error carries an information object, even if one of the two is empty.
TEST_F(ErrorTextTest, ComErrorTextHasASecondLineOnlyWithErrorInformation)
{
    const struct
    {
        const char* name;
        _com_error error;
        // An empty source keeps its place as "Source: ;" because text follows it. A blank
        // description is at the very end, so trimming takes the space after "Description:" along
        // with the line end.
        const char* expected;
    } cases[] = {
        {"no information", _com_error(E_FAIL), "HRESULT: 0x80004005; Error: Unspecified error"},
        {"lower-case hex", _com_error(static_cast<HRESULT>(0x800A0E7Au)),
         "HRESULT: 0x800a0e7a; Error: Unknown error 0x800A0E7A"},
        {"success code padded", _com_error(S_FALSE),
         "HRESULT: 0x00000001; Error: Incorrect function."},
        {"with information",
         _com_error(DISP_E_EXCEPTION,
                    std::make_shared<IErrorInfo>(QStringLiteral("Login failed for user 'sa'."),
                                                 QStringLiteral("Microsoft OLE DB Provider"))),
         "HRESULT: 0x80020009; Error: Exception occurred.\n"
         "Source: Microsoft OLE DB Provider; Description: Login failed for user 'sa'."},
        {"empty source",
         _com_error(E_FAIL, std::make_shared<IErrorInfo>(QStringLiteral("Timeout expired"))),
         "HRESULT: 0x80004005; Error: Unspecified error\nSource: ; Description: Timeout expired"},
        {"blank description trimmed",
         _com_error(E_FAIL, std::make_shared<IErrorInfo>(QStringLiteral(" \r\n"),
                                                         QStringLiteral("ADODB.Recordset"))),
         "HRESULT: 0x80004005; Error: Unspecified error\nSource: ADODB.Recordset; Description:"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetComErrorText(c.error), QString::fromUtf8(c.expected)) << c.name;
}

// Builds one entry for an ADO error collection. The texts go in untouched, with trailing blanks
// and line ends, so that any trimming seen in a result was done by the function under test.
ADODB::ErrorPtr MakeError(const char* description, const char* state, LONG native,
                          const char* source)
{
    ADODB::Error::Fields fields;
    fields.Description = QString::fromUtf8(description);
    fields.SQLState = QString::fromUtf8(state);
    fields.NativeError = native;
    fields.Source = QString::fromUtf8(source);
    return std::make_shared<ADODB::Error>(std::move(fields));
}

// A collection whose Item fails at one position, the way a provider call can
// fail halfway through the walk.
class FailingErrors : public ADODB::Errors
{
public:
    // The callback is expected to throw. If it returned, Item would carry on and hand out the
    // entry at that position as usual.
    FailingErrors(LONG failAt, std::function<void()> fail)
        : m_failAt(failAt), m_fail(std::move(fail))
    {
    }

    ADODB::ErrorPtr Item(const _variant_t& index) const override
    {
        // Positions count from zero, and the index has to arrive as a VT_I4 variant. A walk using
        // another integer type would never match, and the planned failure would not happen.
        if (index.vt == VT_I4 && index.lVal == m_failAt)
            m_fail();
        // Other positions are served by the base class, so entries added with Append are read in
        // the ordinary way up to the failure.
        return ADODB::Errors::Item(index);
    }

private:
    LONG m_failAt;
    std::function<void()> m_fail;
};

// Puts a prepared collection in front of GetAdoErrorsText. The base connection supplies a
// collection of its own, so overriding Errors() is what lets a FailingErrors object reach the
// walk.
class ConnectionWithErrors : public ADODB::Connection
{
public:
    explicit ConnectionWithErrors(ADODB::ErrorsPtr errors) : m_errors(std::move(errors)) {}
    ADODB::ErrorsPtr Errors() const override { return m_errors; }

private:
    ADODB::ErrorsPtr m_errors;
};

TEST_F(ErrorTextTest, AdoErrorsOfNoConnectionOrNoErrorsAreEmpty)
{
    // A null connection is valid input and gives the same empty text as a connection whose
    // collection has no entries.
    EXPECT_EQ(GetAdoErrorsText(nullptr), QString());
    EXPECT_EQ(GetAdoErrorsText(std::make_shared<ADODB::Connection>()), QString());
}

TEST_F(ErrorTextTest, AdoErrorsSkipBlankDescriptionsAndEndWithoutALineEnd)
{
    const auto connection = std::make_shared<ADODB::Connection>();
    // The blanks and line end after this description must go before the "State:" line is added;
    // otherwise an empty line would split the block.
    connection->Errors()->Append(MakeError("Invalid object name 'Ordres'.  \r\n", "42S02", 208,
                                           "Microsoft OLE DB Provider for ODBC Drivers"));
    // A description of nothing but white space drops the whole entry: its state, native code and
    // source do not appear, and no gap is left between its neighbours.
    connection->Errors()->Append(MakeError(" \t\r\n", "01000", 0, "ignored"));
    connection->Errors()->Append(
        MakeError("Statement(s) could not be prepared.", "42000", -8180, ""));
    // Blocks are joined by a single line end, and native codes keep their sign. The empty source
    // of the last entry ends the text as "Source:" because the trailing space is trimmed too.
    EXPECT_EQ(GetAdoErrorsText(connection),
              QStringLiteral("Invalid object name 'Ordres'.\n"
                             "State: 42S02; Native: 208; Source: Microsoft OLE DB Provider for "
                             "ODBC Drivers\n"
                             "Statement(s) could not be prepared.\n"
                             "State: 42000; Native: -8180; Source:"));
}

// A failure must not lose what was already read. The text of the failure is added after the
// finished blocks, separated by an empty line; when nothing was read before it, it stands alone
// with no empty line in front.
TEST_F(ErrorTextTest, AFailureDuringTheWalkFollowsTheErrorsReadSoFar)
{
    // The block for the first entry, which is complete before position 1 is asked for. It opens
    // the expected text in the cases that fail there.
    const char* const firstBlock = "Deadlock victim\nState: 40001; Native: 1205; Source: Provider";
    const struct
    {
        const char* name;
        // 1 fails after one entry has been read, 0 before any.
        LONG failAt;
        DWORD lastError;
        // The kind of exception decides the text. A COM error is formatted as GetComErrorText
        // does, and a standard exception gives its message, or a fixed sentence if that is empty.
        // Anything else, here a thrown int, falls back to the thread's last error and then to the
        // same fixed sentence.
        std::function<void()> fail;
        QString expected;
    } cases[] = {
        {"COM error after one error", 1, 0, [] { _com_issue_error(E_FAIL); },
         QString::fromUtf8(firstBlock) +
             QStringLiteral("\n\nHRESULT: 0x80004005; Error: Unspecified error")},
        {"COM error before any error", 0, 0,
         []
         {
             _com_raise_error(E_UNEXPECTED, std::make_shared<IErrorInfo>(QStringLiteral("gone"),
                                                                         QStringLiteral("ADODB")));
         },
         QStringLiteral("HRESULT: 0x8000ffff; Error: Catastrophic failure\nSource: ADODB; "
                        "Description: gone")},
        {"library exception", 1, 0, [] { throw std::runtime_error("Connection reset"); },
         QString::fromUtf8(firstBlock) + QStringLiteral("\n\nConnection reset")},
        {"library exception without message", 1, 0, [] { throw std::runtime_error(""); },
         QString::fromUtf8(firstBlock) + QStringLiteral("\n\nAn unknown error has occurred.")},
        {"other exception, last error set", 1, ERROR_ACCESS_DENIED, [] { throw 42; },
         QString::fromUtf8(firstBlock) + QStringLiteral("\n\nAccess is denied.")},
        {"other exception, no last error", 1, 0, [] { throw 42; },
         QString::fromUtf8(firstBlock) + QStringLiteral("\n\nAn unknown error has occurred.")},
    };
    for (const auto& c : cases)
    {
        // The collection is built anew for each case because the failing position and the callback
        // are fixed at construction.
        auto errors = std::make_shared<FailingErrors>(c.failAt, c.fail);
        errors->Append(MakeError("Deadlock victim", "40001", 1205, "Provider"));
        // This entry makes the collection long enough for the walk to ask for position 1. Its text
        // must not show up in any result.
        errors->Append(MakeError("never read", "HY000", 1, "Provider"));
        // Matters for the two cases that throw 42: access denied gives the system's sentence, zero
        // gives the fixed one. Setting it on each pass also keeps one case's value from reaching
        // the next.
        SetLastError(c.lastError);
        EXPECT_EQ(GetAdoErrorsText(std::make_shared<ConnectionWithErrors>(errors)), c.expected)
            << c.name;
    }
}

TEST_F(ErrorTextTest, ALibraryMessageIsCutAt519Characters)
{
    // 600 characters is well past the limit, so the result shows a cut and not a message that
    // happened to fit.
    auto errors =
        std::make_shared<FailingErrors>(0, [] { throw std::runtime_error(std::string(600, 'x')); });
    // Without an entry the walk would never call Item, and the exception would not be thrown.
    errors->Append(MakeError("unused", "", 0, ""));
    // The failure comes at position 0, so no block precedes the message and the full length of the
    // result is the length of the cut message.
    EXPECT_EQ(GetAdoErrorsText(std::make_shared<ConnectionWithErrors>(errors)), QString(519, u'x'));
}

TEST(FileExceptionTextTest, EachCauseHasItsSentence)
{
    // The values just outside the known causes, -1 and 15, are included so that out-of-range input
    // is seen to give the unspecified sentence, as 0 and 1 do.
    const struct
    {
        int cause;
        const char* expected;
    } cases[] = {
        {-1, "An unspecified error occurred."},
        {0, "An unspecified error occurred."},
        {1, "An unspecified error occurred."},
        {2, "The file could not be located."},
        {3, "All or part of the path is invalid."},
        {4, "The permitted number of open files was exceeded."},
        {5, "The file could not be accessed."},
        {6, "There was an attempt to use an invalid file handle."},
        {7, "The current working directory cannot be removed."},
        {8, "There are no more directory entries."},
        {9, "There was an error trying to set the file pointer."},
        {10, "There was a hardware error."},
        {11, "SHARE.EXE was not loaded, or a shared region was locked."},
        {12, "There was an attempt to lock a region that was already locked."},
        {13, "The disk is full."},
        {14, "The end of file was reached."},
        {15, "An unspecified error occurred."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetFileExceptionText(c.cause), QString::fromUtf8(c.expected)) << c.cause;
    // The enumerator can be passed as well as a plain number, and must give the same sentence as
    // cause 13 in the table.
    EXPECT_EQ(GetFileExceptionText(FileExceptionCause::diskFull),
              QStringLiteral("The disk is full."));
}

// Several errno values share a cause: a read-only file system and a directory both count as access
// denied, and an exceeded quota or file size limit counts as a full disk. A value with no mapping
// of its own, such as EHOSTDOWN, becomes the generic cause, while 0 means no error.
TEST(FileExceptionTextTest, ErrnoValuesMapToTheirCause)
{
    const struct
    {
        int err;
        FileExceptionCause expected;
    } cases[] = {
        {0, FileExceptionCause::none},
        {ENOENT, FileExceptionCause::fileNotFound},
        {ENOTDIR, FileExceptionCause::badPath},
        {ENAMETOOLONG, FileExceptionCause::badPath},
        {EMFILE, FileExceptionCause::tooManyOpenFiles},
        {EACCES, FileExceptionCause::accessDenied},
        {EROFS, FileExceptionCause::accessDenied},
        {EISDIR, FileExceptionCause::accessDenied},
        {EBADF, FileExceptionCause::invalidFile},
        {ESPIPE, FileExceptionCause::badSeek},
        {EIO, FileExceptionCause::hardIO},
        {ETXTBSY, FileExceptionCause::sharingViolation},
        {ENOLCK, FileExceptionCause::lockViolation},
        {ENOSPC, FileExceptionCause::diskFull},
        {EDQUOT, FileExceptionCause::diskFull},
        {EFBIG, FileExceptionCause::diskFull},
        {EHOSTDOWN, FileExceptionCause::genericException},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileExceptionCauseFromErrno(c.err), c.expected) << "errno " << c.err;
}

// Dates are shown in the process's LC_TIME locale; these cases pin the C
// locale's "%c" form.
class VariantToTextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A null locale argument only queries. The answer is copied into a string because the
        // returned buffer may be overwritten by the next setlocale call, which follows at once.
        m_timeLocale = std::setlocale(LC_TIME, nullptr);
        std::setlocale(LC_TIME, "C");
    }
    // Both locales are process-wide, so they are put back even for tests that changed just one of
    // them. Otherwise a German decimal comma would leak into later tests.
    void TearDown() override
    {
        std::setlocale(LC_TIME, m_timeLocale.c_str());
        QLocale::setDefault(m_locale);
    }

private:
    std::string m_timeLocale;
    // A default-constructed QLocale takes on the default locale of that moment. The fixture is
    // constructed before the test body runs, so this holds the setting from before any change.
    QLocale m_locale;
};

// Makes a variant of any kind by writing its type tag directly. The payload is the plain number 5,
// not a valid pointer, so for pointer and array kinds the text has to come from the tag alone.
_variant_t OfType(VARTYPE vt)
{
    _variant_t value;
    value.vt = vt;
    value.llVal = 5;
    return value;
}

TEST_F(VariantToTextTest, ValuesShownByValue)
{
    // Currency is an integer scaled by 10,000: 12345678 reads 1234.5678, and 15000 reads 1.5 with
    // its trailing zeros dropped. The smallest value has 19 digits, more than a double can hold,
    // so it needs integer arithmetic that also copes with a number whose negation overflows.
    // Floating-point values use six decimals and an exponent, which hides the error of 0.1f once
    // widened. Null and empty both give no text.
    const struct
    {
        const char* name;
        _variant_t value;
        const char* expected;
    } cases[] = {
        {"empty", _variant_t(), ""},
        {"null", _variant_t::Null(), ""},
        {"I2", _variant_t(SHORT{-32768}), "-32768"},
        {"I4", _variant_t(INT_MIN), "-2147483648"},
        {"R8", _variant_t(1.5), "1.500000e+00"},
        {"R8 small negative", _variant_t(-0.000123), "-1.230000e-04"},
        {"R8 large", _variant_t(1e300), "1.000000e+300"},
        {"R8 zero", _variant_t(0.0), "0.000000e+00"},
        {"R4 widened", _variant_t(0.1f), "1.000000e-01"},
        {"R8 infinity", _variant_t(std::numeric_limits<double>::infinity()), "inf"},
        {"CY whole", _variant_t(CY{10000}), "1"},
        {"CY fraction", _variant_t(CY{12345678}), "1234.5678"},
        {"CY trailing zeros", _variant_t(CY{15000}), "1.5"},
        {"CY negative", _variant_t(CY{-5000}), "-0.5"},
        {"CY zero", _variant_t(CY{0}), "0"},
        {"CY smallest", _variant_t(CY{LLONG_MIN}), "-922337203685477.5808"},
        {"BSTR", _variant_t("Grüße, 世界"), "Grüße, 世界"},
        {"BOOL true", _variant_t(true), "1"},
        {"BOOL -1", _variant_t(SHORT{-1}, VT_I2), "-1"},
        {"BOOL false", _variant_t(false), "0"},
        {"UI1", _variant_t(BYTE{10}), "0x0A"},
        {"UI1 max", _variant_t(BYTE{255}), "0xFF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VariantToText(c.value), QString::fromUtf8(c.expected)) << c.name;

    // True is normally stored as -1. A boolean holding 1 must read the same, so the test is for
    // non-zero and the raw number is not printed.
    _variant_t boolean = OfType(VT_BOOL);
    boolean.boolVal = 1;
    EXPECT_EQ(VariantToText(boolean), QStringLiteral("1"));
}

TEST_F(VariantToTextTest, CurrencyUsesTheLocalesDecimalSeparator)
{
    // Set for the whole process; the fixture's TearDown puts the earlier default back.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(VariantToText(_variant_t(CY{12345678})), QStringLiteral("1234,5678"));
    // 123456789000 divided by 10,000 is 12345678.9. The locale changes the decimal separator but
    // adds no grouping dots.
    EXPECT_EQ(VariantToText(_variant_t(CY{123456789000})), QStringLiteral("12345678,9"));
}

TEST_F(VariantToTextTest, DatesInTheSupportedRange)
{
    // The whole part counts days from 30 December 1899, and the fraction is a time of day that
    // runs forward even when the number is negative. So -1.25 is one day back, 29 December, plus a
    // quarter day, 06:00, and -0.5 is noon on the 30th itself. Both end dates are accepted, but
    // 2958465.5 is already rejected although it falls on the last day. NaN must be caught as well,
    // since it fails every ordered comparison.
    const struct
    {
        DATE date;
        const char* expected;
    } cases[] = {
        {0.0, "Sat Dec 30 00:00:00 1899"},
        {2.5, "Mon Jan  1 12:00:00 1900"},
        {-1.25, "Fri Dec 29 06:00:00 1899"},
        {-0.5, "Sat Dec 30 12:00:00 1899"},
        {45351.0 + (13 * 3600 + 14 * 60 + 15) / 86400.0, "Thu Feb 29 13:14:15 2024"},
        {36526.9999999, "Sun Jan  2 00:00:00 2000"}, // rounds to the next second, next day
        {-657434.0, "Fri Jan  1 00:00:00 100"},
        {2958465.0, "Fri Dec 31 00:00:00 9999"},
        {-657435.0, "Invalid DateTime"},
        {2958465.5, "Invalid DateTime"},
        {std::nan(""), "Invalid DateTime"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VariantToText(_variant_t(c.date, VT_DATE)), QString::fromUtf8(c.expected))
            << c.date;
}

// A flagged type is spelled from the outside in: "Array of " first, then "Pointer to ", then the
// base name. A base without a name reads "<Unknown>" when it stands alone but adds nothing after a
// prefix, which leaves texts such as "Array of ". A leftover vector or reserved bit makes the base
// unknown too, so VT_ARRAY | VT_VECTOR | VT_I4 does not end in VT_I4.
TEST_F(VariantToTextTest, KindsShownByTypeName)
{
    const struct
    {
        // Wide enough for the flags combined with a base type; the value is narrowed to VARTYPE
        // when the variant is made.
        unsigned vt;
        const char* expected;
    } cases[] = {
        {VT_DISPATCH, "VT_DISPATCH"},
        {VT_ERROR, "VT_ERROR"},
        {VT_VARIANT, "VT_VARIANT"},
        {VT_UNKNOWN, "VT_UNKNOWN"},
        {VT_I1, "VT_I1"},
        {VT_UI2, "VT_UI2"},
        {VT_UI4, "VT_UI4"},
        {VT_I8, "VT_I8"},
        {VT_UI8, "VT_UI8"},
        {VT_INT, "VT_INT"},
        {VT_UINT, "VT_UINT"},
        {VT_VOID, "VT_VOID"},
        {VT_HRESULT, "VT_HRESULT"},
        {VT_PTR, "VT_PTR"},
        {VT_SAFEARRAY, "VT_SAFEARRAY"},
        {VT_CARRAY, "VT_CARRAY"},
        {VT_USERDEFINED, "VT_USERDEFINED"},
        {VT_LPSTR, "VT_LPSTR"},
        {VT_LPWSTR, "VT_LPWSTR"},
        {VT_FILETIME, "VT_FILETIME"},
        {VT_BLOB, "VT_BLOB"},
        {VT_STREAM, "VT_STREAM"},
        {VT_STORAGE, "VT_STORAGE"},
        {VT_STREAMED_OBJECT, "VT_STREAMED_OBJECT"},
        {VT_STORED_OBJECT, "VT_STORED_OBJECT"},
        {VT_BLOB_OBJECT, "VT_BLOB_OBJECT"},
        {VT_CF, "VT_CF"},
        {VT_CLSID, "VT_CLSID"},
        {VT_DECIMAL, "<Unknown>"},
        {15, "<Unknown>"},
        {VT_RECORD, "<Unknown>"},
        {VT_INT_PTR, "<Unknown>"},
        {VT_VERSIONED_STREAM, "<Unknown>"},
        {VT_BSTR_BLOB, "<Unknown>"},
        {VT_VECTOR | VT_I4, "<Unknown>"},
        {VT_BYREF | VT_I4, "Pointer to VT_I4"},
        {VT_BYREF | VT_EMPTY, "Pointer to VT_EMPTY"},
        {VT_BYREF | VT_VARIANT, "Pointer to VT_VARIANT"},
        {VT_BYREF | VT_CLSID, "Pointer to VT_CLSID"},
        {VT_ARRAY | VT_UI1, "Array of VT_UI1"},
        {VT_ARRAY | VT_VARIANT, "Array of VT_VARIANT"},
        {VT_ARRAY | VT_BYREF | VT_BSTR, "Array of Pointer to VT_BSTR"},
        {VT_ARRAY | VT_DECIMAL, "Array of "},
        {VT_BYREF | VT_RECORD, "Pointer to "},
        {VT_ARRAY | VT_VECTOR | VT_I4, "Array of "},
        {VT_BYREF | VT_RESERVED | VT_I2, "Pointer to "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VariantToText(OfType(static_cast<VARTYPE>(c.vt))), QString::fromUtf8(c.expected))
            << std::hex << c.vt;
}

// The texts are compared to the character, uneven endings included: type 9 ends in a space, and
// types 200, 202 and 204 have no full stop. Tidying or trimming the descriptions would break these
// cases.
TEST(AdoDataTypeTextTest, EveryAdoTypeHasItsDescription)
{
    const struct
    {
        int type;
        const char* expected;
    } cases[] = {
        {0, "(adEmpty) No value (DBTYPE_EMPTY)."},
        {2, "(adSmallInt) A 2-byte signed integer (DBTYPE_I2)."},
        {3, "(adInteger) A 4-byte signed integer (DBTYPE_I4)."},
        {4, "(adSingle) A single-precision floating point value (DBTYPE_R4)."},
        {5, "(adDouble) A double-precision floating point value (DBTYPE_R8)."},
        {6, "(adCurrency) A currency value (DBTYPE_CY). Currency is a fixed-point number with four "
            "digits to the right of the decimal point. It is stored in an eight-byte signed "
            "integer scaled by 10,000."},
        {7, "(adDate) A Date value (DBTYPE_DATE). A date is stored as a double, the whole part of "
            "which is the number of days since December 30, 1899, and the fractional part of which "
            "is the fraction of a day."},
        {8, "(adBSTR) A null-terminated character string (Unicode)(DBTYPE_BSTR)."},
        {9,
         "(adIDispatch) A pointer to an IDispatch interface on an COM object (DBTYPE_IDISPATCH). "},
        {10, "(adError) A 32-bit error code (DBTYPE_ERROR)."},
        {11, "(adBoolean) A Boolean value (DBTYPE_BOOL)."},
        {12, "(adVariant) An Automation Variant (DBTYPE_VARIANT)."},
        {13, "(adIUnknown) A pointer to an IUnknown interface on an COM object (DBTYPE_IUNKNOWN)."},
        {14,
         "(adDecimal) An exact numeric value with a fixed precision and scale (DBTYPE_DECIMAL)."},
        {16, "(adTinyInt) A 1-byte signed integer (DBTYPE_I1)."},
        {17, "(adUnsignedTinyInt) A 1-byte unsigned integer (DBTYPE_UI1)."},
        {18, "(adUnsignedSmallInt) A 2-byte unsigned integer (DBTYPE_UI2)."},
        {19, "(adUnsignedInt) A 4-byte unsigned integer (DBTYPE_UI4)."},
        {20, "(adBigInt) An 8-byte signed integer (DBTYPE_I8)."},
        {21, "(adUnsignedBigInt) An 8-byte unsigned integer (DBTYPE_UI8)."},
        {64, "(adFileTime) A 64-bit value representing the number of 100-nanosecond intervals "
             "since January 1, 1601 (DBTYPE_FILETIME)."},
        {72, "(adGUID) A globally unique identifier (GUID) (DBTYPE_GUID)."},
        {128, "(adBinary) A binary value (DBTYPE_BYTES)."},
        {129, "(adChar) A String value (DBTYPE_STR)."},
        {130, "(adWChar) A null-terminated Unicode character string (DBTYPE_WSTR)."},
        {131,
         "(adNumeric) An exact numeric value with a fixed precision and scale (DBTYPE_NUMERIC)."},
        {132, "(adUserDefined) A user-defined variable (DBTYPE_UDT)."},
        {133, "(adDBDate) A date value (yyyymmdd) (DBTYPE_DBDATE)."},
        {134, "(adDBTime) A time value (hhmmss) (DBTYPE_DBTIME)."},
        {135, "(adDBTimeStamp) A date-time stamp (yyyymmddhhmmss plus a fraction in billionths) "
              "(DBTYPE_DBTIMESTAMP)."},
        {136, "(adChapter) A four-byte chapter value that identifies rows in a child rowset "
              "(DBTYPE_HCHAPTER)."},
        {138, "(adPropVariant) An Automation PROPVARIANT (DBTYPE_PROP_VARIANT)."},
        {139, "(adVarNumeric) A numeric value."},
        {200, "(adVarChar) A String value"},
        {201, "(adLongVarChar) A long String value."},
        {202, "(adVarWChar) A null-terminated Unicode character string"},
        {203, "(adLongVarWChar) A long null-terminated Unicode string value."},
        {204, "(adVarBinary) A binary value"},
        {205, "(adLongVarBinary) A long binary value."},
        {8192, "(adArray) A flag value, always combined with another data type constant, that "
               "indicates an array of that other data type."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetAdoDataTypeText(c.type), QString::fromUtf8(c.expected)) << c.type;
}

TEST(AdoDataTypeTextTest, OnlyTheLow16BitsCountAndUnknownTypesGetTheDefaultRow)
{
    // The type is masked before the lookup: 0x12000 becomes 0x2000, which is 8192, and 0x7FFF0000
    // becomes 0. The default row prints the masked number, so -1 shows as 65535. The array flag is
    // matched as a whole value and not split off, so 8195, the flag plus type 3, counts as
    // unknown.
    const struct
    {
        int type;
        const char* expected;
    } cases[] = {
        {0x10003, "(adInteger) A 4-byte signed integer (DBTYPE_I4)."},
        {0x12000, "(adArray) A flag value, always combined with another data type constant, that "
                  "indicates an array of that other data type."},
        {15, "15 <new or provider-specific>"},
        {137, "137 <new or provider-specific>"},
        {8195, "8195 <new or provider-specific>"},
        {-1, "65535 <new or provider-specific>"},
        {0x7FFF0000, "(adEmpty) No value (DBTYPE_EMPTY)."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetAdoDataTypeText(c.type), QString::fromUtf8(c.expected)) << c.type;
}

// One word at most is returned, tried in the order required, optional, read, write. So 0x600, both
// read and write, gives "Read ", and 0x201 gives "Required ". The trailing space belongs to the
// text, and bits outside these four give an empty string.
TEST(PropertyAttributesTextTest, FirstAttributeByPrecedenceWins)
{
    const struct
    {
        int attributes;
        const char* expected;
    } cases[] = {
        {0, ""},
        {0x1, "Required "},
        {0x2, "Optional "},
        {0x3, "Required "},
        {0x200, "Read "},
        {0x400, "Write "},
        {0x600, "Read "},
        {0x201, "Required "},
        {0x402, "Optional "},
        {0x800, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetPropertyAttributesText(c.attributes), QString::fromUtf8(c.expected))
            << std::hex << c.attributes;
}

TEST(CreateGuidTextTest, GivesDistinctUpperCaseTextsWithUnderscores)
{
    // Anchored at both ends, so braces or other surrounding characters fail the match, as do
    // hyphens and lower-case digits.
    const QRegularExpression shape(
        QStringLiteral("^[0-9A-F]{8}_[0-9A-F]{4}_[0-9A-F]{4}_[0-9A-F]{4}_[0-9A-F]{12}$"));
    std::set<QString> seen;
    for (int i = 0; i < 1000; ++i)
    {
        const QString text = CreateGuidText();
        // 32 hex digits and four underscores make 36 characters. A wrong length ends the test
        // here, so one fault is not reported a thousand times.
        ASSERT_EQ(text.size(), 36);
        EXPECT_TRUE(shape.match(text).hasMatch()) << text.toStdString();
        seen.insert(text);
    }
    // The set drops repeats, so a full count means that no two texts were equal.
    EXPECT_EQ(seen.size(), 1000u);
}

TEST(MemorySnapshotTextTest, FiguresAreRightAlignedInKilobytesUnderTheHeading)
{
    // Typed as unsigned long long so that products such as 16 * kGiB are computed in 64 bits.
    constexpr unsigned long long kGiB = 1024ULL * 1024 * 1024;
    struct Case
    {
        const char* label;
        // Filled by position: load, then total and available bytes for physical memory, page file
        // and virtual memory, and last the extended virtual memory.
        shell::MEMORYSTATUSEX status;
        const char* expected;
    };
    // Page file usage is the used share of the total, rounded down: 4 of 16 GiB is 25%, and 2048
    // of 3072 bytes is 66%. A total of zero must give 0% without a division. Byte counts are
    // divided by 1024 and cut, so 2047 shows as 1K. Figures are padded to seven characters after
    // one space, and longer ones such as 12582912 run on past the column instead of being
    // shortened.
    const Case cases[] = {
        {"a quarter of the page file used",
         {37, 16 * kGiB, 8 * kGiB, 16 * kGiB, 12 * kGiB, 1ULL << 47, (1ULL << 47) - 2 * kGiB, 0},
         "Snapshot of system's physical and virtual memory usage: \r\n\r\n"
         "                       Memory load:      37%\r\n"
         "                   Page file usage:      25%\r\n"
         "         Available physical memory: 8388608K\r\n"
         "          Available page file size: 12582912K\r\n"
         "          Available virtual memory: 137436856320K\r\n"
         " Available extended virtual memory:       0K"},
        {"usage truncates, bytes below a kilobyte drop",
         {99, 4096, 2047, 3072, 1024, 10240, 5120, 2048},
         "Snapshot of system's physical and virtual memory usage: \r\n\r\n"
         "                       Memory load:      99%\r\n"
         "                   Page file usage:      66%\r\n"
         "         Available physical memory:       1K\r\n"
         "          Available page file size:       1K\r\n"
         "          Available virtual memory:       5K\r\n"
         " Available extended virtual memory:       2K"},
        {"no page file counts as none used",
         {0, 0, 0, 0, 0, 0, 0, 0},
         "Snapshot of system's physical and virtual memory usage: \r\n\r\n"
         "                       Memory load:       0%\r\n"
         "                   Page file usage:       0%\r\n"
         "         Available physical memory:       0K\r\n"
         "          Available page file size:       0K\r\n"
         "          Available virtual memory:       0K\r\n"
         " Available extended virtual memory:       0K"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatMemorySnapshotText(c.status).toStdString(), c.expected) << c.label;
}

} // namespace
