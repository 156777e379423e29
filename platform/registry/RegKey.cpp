/*
 * Wraps one registry handle in an owning object and adds typed access to values on top of the raw
 * byte calls. The object closes its handle when destroyed or given another one, and ownership
 * moves out only through Detach. Typed queries fetch type and bytes together, check the type, and
 * write the caller's variable only on success. Results are registry error codes, passed on
 * unchanged.
 */
#include "platform/registry/Registry.h"

#include <utility>

CRegKey& CRegKey::operator=(CRegKey&& other) noexcept
{
    // The other object is emptied before Attach closes the key held here, so exactly one object
    // owns the handle afterwards.
    if (this != &other)
        Attach(other.Detach());
    return *this;
}

CRegKey::~CRegKey()
{
    Close();
}

LONG CRegKey::Open(HKEY hKeyParent, const QString& keyName, REGSAM samDesired)
{
    // Opened into a local first: a failure leaves the key already held in place, and hKeyParent
    // may be this object's own handle, which is closed only after the new one exists.
    HKEY opened = nullptr;
    const LONG result = RegOpenKeyEx(hKeyParent, keyName, samDesired, &opened);
    if (result == ERROR_SUCCESS)
        Attach(opened);
    return result;
}

LONG CRegKey::Create(HKEY hKeyParent, const QString& keyName, REGSAM samDesired, DWORD* disposition)
{
    HKEY created = nullptr;
    const LONG result = RegCreateKeyEx(hKeyParent, keyName, samDesired, &created, disposition);
    if (result == ERROR_SUCCESS)
        Attach(created);
    return result;
}

LONG CRegKey::Close()
{
    if (!m_hKey)
        return ERROR_SUCCESS;
    // The member is cleared before the call, so a repeated Close, or the destructor after it, does
    // not close the same handle twice.
    return RegCloseKey(std::exchange(m_hKey, nullptr));
}

// Takes over ownership. The key held so far is closed first, so hKey must not be that same handle.
void CRegKey::Attach(HKEY hKey)
{
    Close();
    m_hKey = hKey;
}

HKEY CRegKey::Detach() noexcept
{
    // From here on the caller has to close the returned handle.
    return std::exchange(m_hKey, nullptr);
}

LONG CRegKey::QueryValue(const QString& valueName, DWORD* type, QByteArray* data) const
{
    return RegQueryValueEx(m_hKey, valueName, type, data);
}

LONG CRegKey::QueryStringValue(const QString& valueName, QString& value) const
{
    DWORD type = REG_NONE;
    QByteArray data;
    if (const LONG result = QueryValue(valueName, &type, &data); result != ERROR_SUCCESS)
        return result;
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        return ERROR_INVALID_DATA;
    // RegSetValueEx ends stored texts with a zero byte, and the cut falls there: "ab" is stored as
    // three bytes, the zero is at index 2, and two characters remain. Expandable texts are
    // returned as stored, with no variables replaced.
    value = QString::fromUtf8(data.left(data.indexOf('\0')));
    return ERROR_SUCCESS;
}

LONG CRegKey::QueryDWORDValue(const QString& valueName, DWORD& value) const
{
    DWORD type = REG_NONE;
    QByteArray data;
    if (const LONG result = QueryValue(valueName, &type, &data); result != ERROR_SUCCESS)
        return result;
    // The size is checked too, as the four bytes are read directly below.
    if (type != REG_DWORD || data.size() != 4)
        return ERROR_INVALID_DATA;
    // Unsigned, so that a byte of 0x80 or more is not sign-extended when widened.
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
    value = DWORD(bytes[0]) | (DWORD(bytes[1]) << 8) | (DWORD(bytes[2]) << 16) |
            (DWORD(bytes[3]) << 24);
    return ERROR_SUCCESS;
}

LONG CRegKey::QueryBinaryValue(const QString& valueName, QByteArray& value) const
{
    DWORD type = REG_NONE;
    QByteArray data;
    if (const LONG result = QueryValue(valueName, &type, &data); result != ERROR_SUCCESS)
        return result;
    if (type != REG_BINARY)
        return ERROR_INVALID_DATA;
    value = data;
    return ERROR_SUCCESS;
}

LONG CRegKey::SetValue(const QString& valueName, DWORD type, const QByteArray& data)
{
    return RegSetValueEx(m_hKey, valueName, type, data);
}

LONG CRegKey::SetStringValue(const QString& valueName, const QString& value, DWORD type)
{
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        return ERROR_INVALID_PARAMETER;
    // No terminator is added here; RegSetValueEx appends it, and cuts the text at an embedded zero
    // character.
    return SetValue(valueName, type, value.toUtf8());
}

LONG CRegKey::SetDWORDValue(const QString& valueName, DWORD value)
{
    QByteArray data(4, '\0');
    // Low byte first, whatever the machine's own order: 258 becomes 02 01 00 00, which
    // QueryDWORDValue reads back as 2 + 1 * 256.
    for (int i = 0; i < 4; ++i)
        data[i] = char((value >> (8 * i)) & 0xFF);
    return SetValue(valueName, REG_DWORD, data);
}

LONG CRegKey::SetBinaryValue(const QString& valueName, const QByteArray& value)
{
    return SetValue(valueName, REG_BINARY, value);
}

LONG CRegKey::DeleteValue(const QString& valueName)
{
    return RegDeleteValue(m_hKey, valueName);
}

LONG CRegKey::DeleteSubKey(const QString& subKeyName)
{
    return RegDeleteKey(m_hKey, subKeyName);
}

LONG CRegKey::RecurseDeleteKey(const QString& subKeyName)
{
    // An empty name empties this object's own key but keeps the key itself.
    return RegDeleteTree(m_hKey, subKeyName);
}

LONG CRegKey::EnumKey(DWORD index, QString& name) const
{
    return RegEnumKeyEx(m_hKey, index, &name);
}

LONG CRegKey::EnumValue(DWORD index, QString& name, DWORD* type) const
{
    return RegEnumValue(m_hKey, index, &name, type);
}

LONG CRegKey::QueryInfo(DWORD* subKeyCount, DWORD* valueCount) const
{
    return RegQueryInfoKey(m_hKey, subKeyCount, nullptr, valueCount, nullptr, nullptr);
}
