// The COM layer's result codes, per-thread error state and error exception.
#include "platform/com/Com.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <thread>

namespace
{

// A positive code keeps its low 16 bits and gains 0x80070000: 1223 is 0x4C7 and gives 0x800704C7,
// while 0x12345 is cut to 0x2345 and gives 0x80072345. Zero has to stay zero, or success would
// turn into a failure.
TEST(HResultTest, Win32CodesKeepOnlyTheirLow16BitsUnderFacilityWin32)
{
    const struct
    {
        DWORD code;
        std::uint32_t expected;
    } cases[] = {
        {0, 0},
        {2, 0x80070002u},
        {1223, 0x800704C7u},
        {0x12345, 0x80072345u},
        {0x80004005u, 0x80004005u}, // already an HRESULT: unchanged
    };
    for (const auto& c : cases)
        EXPECT_EQ(static_cast<std::uint32_t>(HRESULT_FROM_WIN32(c.code)), c.expected) << c.code;
}

TEST(HResultTest, SuccessAndFailureFollowTheSignBit)
{
    EXPECT_TRUE(SUCCEEDED(S_OK));
    // S_FALSE is 1, so its sign bit is clear and it counts as success. SUCCEEDED alone therefore
    // cannot tell "nothing pending" from S_OK in GetErrorInfo's answer.
    EXPECT_TRUE(SUCCEEDED(S_FALSE));
    EXPECT_TRUE(FAILED(E_FAIL));
    EXPECT_TRUE(FAILED(REGDB_E_CLASSNOTREG));
    // E_INVALIDARG is 0x80070057, which is Win32 code 87 (0x57) in facility 7, so it has the same
    // value as the wrapped ERROR_INVALID_PARAMETER.
    EXPECT_EQ(HRESULT_FACILITY(E_INVALIDARG), FACILITY_WIN32);
    EXPECT_EQ(HRESULT_CODE(E_INVALIDARG), 87);
    // The severity sets the top bit, facility 10 lands in 0x000A0000, and 3265 is 0xCC1 in the low
    // half.
    EXPECT_EQ(MAKE_HRESULT(SEVERITY_ERROR, FACILITY_CONTROL, 3265),
              static_cast<HRESULT>(0x800A0CC1u));
}

TEST(LastErrorTest, EachThreadKeepsItsOwnLastError)
{
    SetLastError(ERROR_ACCESS_DENIED);
    // No expectation accepts 12345, so the check below fails if the worker does not store its
    // reading.
    DWORD seenByWorker = 12345;
    std::thread worker(
        [&]
        {
            seenByWorker = GetLastError();
            SetLastError(ERROR_DISK_FULL);
        });
    // The join has to come before seenByWorker is read: it orders the worker's write before the
    // check, and it makes sure ERROR_DISK_FULL was set before this thread looks at its own value.
    worker.join();
    EXPECT_EQ(seenByWorker, ERROR_SUCCESS);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // Leaves the main thread's error clear for tests that run later on the same thread.
    SetLastError(ERROR_SUCCESS);
}

TEST(LastErrorTest, ErrnoValuesMapToTheNearestWin32Code)
{
    // The mapping is many to one: EACCES and EPERM share ERROR_ACCESS_DENIED, so errno cannot be
    // recovered from the result. A value without a counterpart gives ERROR_INVALID_FUNCTION and
    // not ERROR_SUCCESS, so it still reads as a failure.
    const struct
    {
        int err;
        DWORD expected;
    } cases[] = {
        {0, ERROR_SUCCESS},
        {ENOENT, ERROR_FILE_NOT_FOUND},
        {ENOTDIR, ERROR_PATH_NOT_FOUND},
        {EACCES, ERROR_ACCESS_DENIED},
        {EPERM, ERROR_ACCESS_DENIED},
        {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
        {ENOSPC, ERROR_DISK_FULL},
        {EEXIST, ERROR_ALREADY_EXISTS},
        {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
        {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
        {EROFS, ERROR_WRITE_PROTECT},
        {EINVAL, ERROR_INVALID_PARAMETER},
        {ECANCELED, ERROR_CANCELLED},
        {EHOSTDOWN, ERROR_INVALID_FUNCTION}, // no Windows counterpart
    };
    for (const auto& c : cases)
        EXPECT_EQ(Win32ErrorFromErrno(c.err), c.expected) << "errno " << c.err;
}

TEST(ErrorInfoTest, ReadingTheErrorInformationConsumesIt)
{
    IErrorInfoPtr info;
    // Relies on nothing being pending on this thread, so a test that sets error information has to
    // take it out again before it ends.
    EXPECT_EQ(GetErrorInfo(0, &info), S_FALSE);
    EXPECT_EQ(info, nullptr);

    ASSERT_EQ(SetErrorInfo(0, std::make_shared<IErrorInfo>(QStringLiteral("Login failed"),
                                                           QStringLiteral("ADODB.Connection"))),
              S_OK);
    ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetDescription(), QStringLiteral("Login failed"));
    EXPECT_EQ(info->GetSource(), QStringLiteral("ADODB.Connection"));

    // The pointer still holds the object from the first read; an empty slot must overwrite it with
    // null as well as answer S_FALSE.
    EXPECT_EQ(GetErrorInfo(0, &info), S_FALSE);
    EXPECT_EQ(info, nullptr);
}

TEST(ErrorInfoTest, ErrorInformationBelongsToTheThreadThatSetIt)
{
    SetErrorInfo(0, std::make_shared<IErrorInfo>(QStringLiteral("main thread")));
    // Starts as S_OK so that only a real S_FALSE from the worker's call satisfies the check.
    HRESULT workerResult = S_OK;
    std::thread worker(
        [&]
        {
            IErrorInfoPtr info;
            workerResult = GetErrorInfo(0, &info);
        });
    worker.join();
    EXPECT_EQ(workerResult, S_FALSE);
    IErrorInfoPtr info;
    // The worker's read must not have emptied this thread's slot. Reading here also consumes the
    // information, which keeps later tests unaffected.
    ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
    EXPECT_EQ(info->GetDescription(), QStringLiteral("main thread"));
}

TEST(ErrorInfoTest, ReservedArgumentMustBeZero)
{
    IErrorInfoPtr info;
    EXPECT_EQ(GetErrorInfo(1, &info), E_INVALIDARG);
    // A null output pointer is answered with E_INVALIDARG instead of being written through.
    EXPECT_EQ(GetErrorInfo(0, nullptr), E_INVALIDARG);
    EXPECT_EQ(SetErrorInfo(1, nullptr), E_INVALIDARG);
}

TEST(ComErrorTest, ErrorMessageFollowsTheSystemTextThenTheAutomationRange)
{
    // System texts come first. Codes from 0x80040201 to 0x8004FFFF without one are numbered from
    // 0x80040200: 0x80040E14 minus that base is 0xC14, or 3092. The base itself and codes in other
    // facilities fall through to the hexadecimal form.
    const struct
    {
        std::uint32_t hr;
        const char* expected;
    } cases[] = {
        {0x00000000u, "The operation completed successfully."},
        {0x80004005u, "Unspecified error"},
        {0x80004002u, "No such interface supported"},
        {0x80040154u, "Class not registered"},
        {0x80070002u, "The system cannot find the file specified."},
        {0x80070057u, "The parameter is incorrect."},
        {0x8007000Eu, "Not enough memory resources are available to complete this operation."},
        {0x80040201u, "IDispatch error #1"},
        {0x80040E14u, "IDispatch error #3092"},
        {0x8004FFFFu, "IDispatch error #65023"},
        {0x80040200u, "Unknown error 0x80040200"},
        {0x800A0CC1u, "Unknown error 0x800A0CC1"},
        {0x8007FFFEu, "Unknown error 0x8007FFFE"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(_com_error(static_cast<HRESULT>(c.hr)).ErrorMessage(),
                  QString::fromUtf8(c.expected))
            << std::hex << c.hr;
}

TEST(ComErrorTest, SystemTextsEndWithOneLineEndThatTheMessageDrops)
{
    EXPECT_EQ(FormatSystemMessage(E_FAIL), QStringLiteral("Unspecified error\r\n"));
    // This code has no system text and gives an empty string; it is the case that ErrorMessage
    // renders as "IDispatch error #3092".
    EXPECT_EQ(FormatSystemMessage(static_cast<HRESULT>(0x80040E14u)), QString());
    EXPECT_FALSE(_com_error(E_FAIL).ErrorMessage().endsWith(u'\n'));
}

TEST(ComErrorTest, IssueErrorExTakesThePendingErrorInformation)
{
    SetErrorInfo(0, std::make_shared<IErrorInfo>(QStringLiteral("Syntax error"),
                                                 QStringLiteral("Provider")));
    try
    {
        _com_issue_errorex(DISP_E_EXCEPTION);
        // Reached only when the call returns, and then ends the test with a failure.
        FAIL() << "no exception";
    }
    catch (const _com_error& e)
    {
        EXPECT_EQ(e.Error(), DISP_E_EXCEPTION);
        EXPECT_EQ(e.Description(), QStringLiteral("Syntax error"));
        EXPECT_EQ(e.Source(), QStringLiteral("Provider"));
    }
    // The exception now owns the information. Were it still pending, the next error on this thread
    // could be reported with this one's text.
    IErrorInfoPtr left;
    EXPECT_EQ(GetErrorInfo(0, &left), S_FALSE);
}

TEST(ComErrorTest, IssueErrorCarriesNoInformation)
{
    try
    {
        _com_issue_error(E_POINTER);
        FAIL() << "no exception";
    }
    catch (const _com_error& e)
    {
        EXPECT_EQ(e.Error(), E_POINTER);
        // Without an information object the description and source are empty strings, so a handler
        // can read them without testing the pointer first.
        EXPECT_EQ(e.ErrorInfo(), nullptr);
        EXPECT_TRUE(e.Description().isEmpty());
        EXPECT_TRUE(e.Source().isEmpty());
    }
}

TEST(GuidTest, TextFormIsBracedUpperCaseInFieldOrder)
{
    // Data1 is padded to eight digits, 0x50E becoming 0000050E. The first two bytes of Data4 make
    // the fourth group and the other six the last one.
    const GUID guid{0x0000050Eu, 0x0001, 0x00AA, {0x00, 0x01, 0xab, 0x02, 0x03, 0x04, 0x05, 0xff}};
    EXPECT_EQ(GuidToString(guid), QStringLiteral("{0000050E-0001-00AA-0001-AB02030405FF}"));
    GUID parsed;
    ASSERT_TRUE(GuidFromString(QStringLiteral("{0000050e-0001-00aa-0001-ab02030405ff}"), &parsed));
    EXPECT_EQ(parsed, guid);
}

TEST(GuidTest, MalformedTextsAreRefusedAndLeaveTheOutputAlone)
{
    const char* cases[] = {
        "0000050E-0001-00AA-0001-AB02030405FF",    // no braces
        "{0000050E-0001-00AA-0001-AB02030405F}",   // short
        "{0000050E-0001-00AA-0001-AB02030405FF0}", // long
        "{0000050E-0001-00AA-0001-AB02030405FG}",  // not hex
        "{0000050E00001-00AA-0001-AB02030405FF}",  // dash missing
        "{0000050E-0001-00AA-0001-AB02030405FF-}", // extra dash
        "",
    };
    for (const char* text : cases)
    {
        // Data1 is the first field in the text, so a parser that stored fields while still reading
        // would change this 1 before it met an error further on.
        GUID guid{1, 2, 3, {4}};
        EXPECT_FALSE(GuidFromString(QString::fromLatin1(text), &guid)) << text;
        EXPECT_EQ(guid.Data1, 1u) << text;
    }
}

TEST(GuidTest, CreatedGuidsAreRandomVersionFourAndDistinct)
{
    std::set<QString> seen;
    for (int i = 0; i < 500; ++i)
    {
        GUID guid;
        ASSERT_EQ(CoCreateGuid(&guid), S_OK);
        // The version sits in the top four bits of Data3, and the variant in the top two bits of
        // Data4[0], which must be binary 10; the mask 0xC0 keeps just those two.
        EXPECT_EQ(guid.Data3 >> 12, 4);
        EXPECT_EQ(guid.Data4[0] & 0xC0, 0x80);
        seen.insert(GuidToString(guid));
    }
    // The set drops duplicates, so its size reaches 500 only if no text came up twice.
    EXPECT_EQ(seen.size(), 500u);
    EXPECT_EQ(CoCreateGuid(nullptr), E_INVALIDARG);
}

} // namespace
