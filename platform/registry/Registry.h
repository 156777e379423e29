// The per-user registry: keys and typed values under the hives
// HKEY_CURRENT_USER (read-write, kept in the user's settings file),
// HKEY_LOCAL_MACHINE (read-only, empty unless the machine's file exists) and
// HKEY_CLASSES_ROOT (the user's Software\Classes). The functions and the
// CRegKey wrapper behave as their Windows namesakes, with QString names and
// QByteArray data in place of buffers; where they differ it says so below.
//
// - Key and value names compare case-insensitively and keep the spelling
//   they were created with. Subkeys enumerate sorted case-insensitively;
//   values enumerate in the order they were first set. The empty value name
//   is a key's default value.
// - String data (REG_SZ, REG_EXPAND_SZ) is UTF-8 ending with one zero byte,
//   as the ANSI functions hand it out; data written is cut at its first zero
//   byte. REG_DWORD data is four bytes, little-endian.
// - Every change is saved to the settings file before the call returns; a
//   change that cannot be saved is not made, and the call answers the error
//   (ERROR_ACCESS_DENIED, ERROR_DISK_FULL, ERROR_CANTWRITE). Inside a batch,
//   or when the store saves at the end of the event loop's turn, changes are
//   saved together later (RegistryStore.h).
// - Handles check their access rights as on Windows; a handle whose key was
//   deleted answers ERROR_KEY_DELETED. Every key of HKEY_LOCAL_MACHINE
//   refuses changes with ERROR_ACCESS_DENIED.
// - Any thread may call any function; a handle may be shared between threads
//   but must not be closed while another thread still uses it. Nothing throws.
//
// Which files back the hives, and test stores on other files: RegistryStore.h.
#pragma once

#include "platform/com/ComTypes.h"
#include "platform/com/LastError.h"

#include <QByteArray>
#include <QString>

using REGSAM = DWORD;

struct HKEY__;
using HKEY = HKEY__*;

namespace reg
{
// The objects behind the predefined hive handles; only their addresses matter.
extern HKEY__ g_hkeyClassesRoot;
extern HKEY__ g_hkeyCurrentUser;
extern HKEY__ g_hkeyLocalMachine;
} // namespace reg

// The predefined hives of the process-wide store; closing them does nothing.
inline constexpr HKEY HKEY_CLASSES_ROOT = &reg::g_hkeyClassesRoot;
inline constexpr HKEY HKEY_CURRENT_USER = &reg::g_hkeyCurrentUser;
inline constexpr HKEY HKEY_LOCAL_MACHINE = &reg::g_hkeyLocalMachine;

// Value types, numbered as on Windows. Types without a constant here are kept
// and saved as raw bytes too.
inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_MULTI_SZ = 7;
inline constexpr DWORD REG_QWORD = 11;

// Access rights.
inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_NOTIFY = 0x0010;
inline constexpr REGSAM KEY_CREATE_LINK = 0x0020;
inline constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
inline constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
inline constexpr REGSAM DELETE = 0x00010000;
inline constexpr REGSAM READ_CONTROL = 0x00020000;
inline constexpr REGSAM KEY_READ =
    READ_CONTROL | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY;
inline constexpr REGSAM KEY_WRITE = READ_CONTROL | KEY_SET_VALUE | KEY_CREATE_SUB_KEY;
inline constexpr REGSAM KEY_EXECUTE = KEY_READ;
inline constexpr REGSAM KEY_ALL_ACCESS = 0x000F003F;

// Dispositions of RegCreateKeyEx.
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Results: the Windows error numbers of platform/com/LastError.h, and these
// two that only the registry gives.
constexpr DWORD ERROR_CANTWRITE = 1013;
constexpr DWORD ERROR_KEY_DELETED = 1018;

// Opens an existing key below hKey (an empty subKey opens hKey again). A
// missing key answers ERROR_FILE_NOT_FOUND; a malformed path (leading
// backslash, empty name, a line break in a name) ERROR_BAD_PATHNAME. Changes
// need KEY_SET_VALUE / KEY_CREATE_SUB_KEY in samDesired; HKEY_LOCAL_MACHINE
// refuses write access.
LONG RegOpenKeyEx(HKEY hKey, const QString& subKey, REGSAM samDesired, HKEY* result);

// Opens a key, creating it and any missing key on the way. disposition may
// be null. Needs KEY_CREATE_SUB_KEY on hKey when a key has to be created.
// A key more than 512 levels below its hive is refused with
// ERROR_BAD_PATHNAME, as the settings file could not hold it.
LONG RegCreateKeyEx(HKEY hKey, const QString& subKey, REGSAM samDesired, HKEY* result,
                    DWORD* disposition = nullptr);

LONG RegCloseKey(HKEY hKey);

// Reads a value's type and data; either may be null (to test for the value).
LONG RegQueryValueEx(HKEY hKey, const QString& valueName, DWORD* type, QByteArray* data);

// The buffer form: *size holds the buffer's size on entry and the data's size
// on return. A buffer too small answers ERROR_MORE_DATA with the size needed;
// a null data pointer just asks for the size.
LONG RegQueryValueEx(HKEY hKey, const QString& valueName, DWORD* type, BYTE* data, DWORD* size);

LONG RegSetValueEx(HKEY hKey, const QString& valueName, DWORD type, const QByteArray& data);

LONG RegDeleteValue(HKEY hKey, const QString& valueName);

// Deletes a key that has no subkeys (ERROR_ACCESS_DENIED otherwise). subKey
// must name a key below hKey.
LONG RegDeleteKey(HKEY hKey, const QString& subKey);

// Deletes subKey with everything below it; an empty subKey deletes hKey's
// values and subkeys but keeps hKey itself.
LONG RegDeleteTree(HKEY hKey, const QString& subKey);

// The name of the index-th subkey; ERROR_NO_MORE_ITEMS past the last one.
LONG RegEnumKeyEx(HKEY hKey, DWORD index, QString* name);

// The name, type and data of the index-th value; type and data may be null.
LONG RegEnumValue(HKEY hKey, DWORD index, QString* name, DWORD* type = nullptr,
                  QByteArray* data = nullptr);

// Counts and longest lengths (names in UTF-16 units, data in bytes); any
// pointer may be null.
LONG RegQueryInfoKey(HKEY hKey, DWORD* subKeys, DWORD* maxSubKeyLen, DWORD* values,
                     DWORD* maxValueNameLen, DWORD* maxValueLen);

// A key handle that closes itself, as ATL's CRegKey. Copying is not allowed;
// moving hands the handle over. Typed reads answer ERROR_INVALID_DATA when
// the stored type differs (strings accept REG_SZ and REG_EXPAND_SZ).
class CRegKey
{
public:
    CRegKey() noexcept = default;
    explicit CRegKey(HKEY hKey) noexcept : m_hKey(hKey) {}
    CRegKey(CRegKey&& other) noexcept : m_hKey(other.Detach()) {}
    CRegKey& operator=(CRegKey&& other) noexcept;
    CRegKey(const CRegKey&) = delete;
    CRegKey& operator=(const CRegKey&) = delete;
    ~CRegKey();

    operator HKEY() const noexcept { return m_hKey; }

    LONG Open(HKEY hKeyParent, const QString& keyName, REGSAM samDesired = KEY_READ | KEY_WRITE);
    LONG Create(HKEY hKeyParent, const QString& keyName, REGSAM samDesired = KEY_READ | KEY_WRITE,
                DWORD* disposition = nullptr);
    LONG Close();
    void Attach(HKEY hKey);
    HKEY Detach() noexcept;

    LONG QueryValue(const QString& valueName, DWORD* type, QByteArray* data) const;
    LONG QueryStringValue(const QString& valueName, QString& value) const;
    LONG QueryDWORDValue(const QString& valueName, DWORD& value) const;
    LONG QueryBinaryValue(const QString& valueName, QByteArray& value) const;

    LONG SetValue(const QString& valueName, DWORD type, const QByteArray& data);
    LONG SetStringValue(const QString& valueName, const QString& value, DWORD type = REG_SZ);
    LONG SetDWORDValue(const QString& valueName, DWORD value);
    LONG SetBinaryValue(const QString& valueName, const QByteArray& value);

    LONG DeleteValue(const QString& valueName);
    LONG DeleteSubKey(const QString& subKeyName);
    LONG RecurseDeleteKey(const QString& subKeyName);

    LONG EnumKey(DWORD index, QString& name) const;
    LONG EnumValue(DWORD index, QString& name, DWORD* type = nullptr) const;
    LONG QueryInfo(DWORD* subKeyCount, DWORD* valueCount) const;

    HKEY m_hKey = nullptr;
};
