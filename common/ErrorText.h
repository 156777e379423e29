// The program's one wording for failures and values shown as text: Win32
// error codes and HRESULTs, caught COM error exceptions, the Errors
// collection of an ADO connection, file failure causes, VARIANT values, ADO
// data types and property attributes, fresh GUID texts for unique names,
// and the memory snapshot of out-of-memory reports.
//
// Every function is reentrant and keeps no state; call them from any thread.
// None of them throws, except CreateGuidText, which passes on a failure of
// the GUID generator as _com_error. GetErrorText and GetLastErrorText take
// (and so clear) the calling thread's pending COM error information: a
// caller that wants that information must read it first (GetErrorInfo).
// GetLastErrorText reads the calling thread's last error, so call it before
// anything else can change that.
#pragma once

#include "platform/ado/Ado.h"
#include "platform/com/Com.h"
#include "platform/shell/SystemInfo.h"

#include <QString>

#include <cstdint>

// The text given wherever no description of an error is available.
inline constexpr char kUnknownErrorText[] = "An unknown error has occurred.";

// The text of an error code: 0 means the calling thread's last Win32 error
// (empty text when that is 0 too), a positive value is a Win32 error code
// (only its low 16 bits count), a negative value is an HRESULT. Trimmed at
// both ends. Consumes the thread's pending COM error information.
QString GetErrorText(std::int32_t code);

// GetErrorText of the calling thread's last Win32 error.
QString GetLastErrorText();

// "HRESULT: 0x%08lx; Error: <message>", and when the exception carries error
// information a second line "Source: <source>; Description: <description>".
QString GetComErrorText(const _com_error& error);

// One "<description>\nState: <state>; Native: <n>; Source: <source>" block
// per error of the connection's Errors collection (blank descriptions
// skipped), joined by line ends; a failure while reading the collection is
// appended after a blank line. Empty for a null connection or no errors.
QString GetAdoErrorsText(const ADODB::ConnectionPtr& connection);

// The memory report added to the program's out-of-memory and page-file
// messages: a heading, a blank line and six right-aligned figures (memory
// load, page-file use, then the available physical memory, page file,
// virtual and extended virtual memory in kilobytes), lines ended by CR LF.
// A zero page-file total counts as no use.
QString FormatMemorySnapshotText(const shell::MEMORYSTATUSEX& status);

// The causes of a file failure, numbered as the class library numbers the
// causes of its file exceptions.
enum class FileExceptionCause : int
{
    none = 0,
    genericException = 1,
    fileNotFound = 2,
    badPath = 3,
    tooManyOpenFiles = 4,
    accessDenied = 5,
    invalidFile = 6,
    removeCurrentDir = 7,
    directoryFull = 8,
    badSeek = 9,
    hardIO = 10,
    sharingViolation = 11,
    lockViolation = 12,
    diskFull = 13,
    endOfFile = 14
};

// The cause for a C library errno value of a failed file operation.
FileExceptionCause FileExceptionCauseFromErrno(int err);

// One fixed sentence per cause; "An unspecified error occurred." for 0, 1
// and any number outside the causes.
QString GetFileExceptionText(int cause);
inline QString GetFileExceptionText(FileExceptionCause cause)
{
    return GetFileExceptionText(static_cast<int>(cause));
}

// The display text of a value, or of its type for kinds that are not shown
// by value ("VT_DISPATCH", "Array of Pointer to VT_BSTR", "<Unknown>").
// Reals use printf's "%e"; currency uses the default QLocale's decimal
// separator with up to four decimals; dates use strftime's "%c" in the
// process's LC_TIME locale, or "Invalid DateTime" outside the years 100 to
// 9999.
QString VariantToText(const VARIANT& value);

// "(adInteger) A 4-byte signed integer (DBTYPE_I4)." and so on; only the
// low 16 bits of the value count; "<n> <new or provider-specific>" for a
// value ADO does not define.
QString GetAdoDataTypeText(int type);

// "Required ", "Optional ", "Read " or "Write " (the first attribute set, in
// that order), or empty.
QString GetPropertyAttributesText(int attributes);

// A fresh GUID as 36 upper-case characters, groups of 8, 4, 4, 4 and 12 hex
// digits joined by '_'; empty for the null GUID. Raises _com_error when the
// generator fails.
QString CreateGuidText();

// Writes text and a line end to standard error at once, where whoever
// started an unattended run reads its failures. Any thread.
void WriteToStandardError(const QString& text);
