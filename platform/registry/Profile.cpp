/*
 * Keeps two process-wide names, company and profile, and turns them into the path of the key that
 * holds the settings. Each typed read or write opens the section key afresh through that path,
 * makes one query or change, and lets CRegKey close the handle on return. No key handle is cached,
 * so a later change of either name takes effect with the next access. Failures anywhere along the
 * way come out as a null key, the caller's default or false.
 */
#include "platform/registry/Profile.h"

#include "platform/registry/detail/UnsavedKeys.h"

#include <mutex>

namespace
{
struct ProfileNames
{
    std::mutex mutex;
    QString company;
    QString profileName;
};

ProfileNames& Names()
{
    // Made at the first call, so a setter works even during static initialization. Callers must
    // take the mutex themselves before touching either string.
    static ProfileNames names;
    return names;
}

// Opens the section key the way every profile function does: with create
// access, creating the profile and section keys when missing. Keys made for
// a read hold nothing worth a write of the settings file of their own; the
// next change saved takes them along.
CRegKey OpenSection(const QString& section)
{
    return CRegKey(GetSectionKey(section));
}
} // namespace

void SetRegistryKey(const QString& company)
{
    ProfileNames& names = Names();
    std::lock_guard guard(names.mutex);
    names.company = company;
}

void SetProfileName(const QString& profileName)
{
    ProfileNames& names = Names();
    std::lock_guard guard(names.mutex);
    names.profileName = profileName;
}

QString GetProfileKeyPath()
{
    ProfileNames& names = Names();
    // Held over both the test and the join, so the path is built from the same two names that were
    // found set.
    std::lock_guard guard(names.mutex);
    if (names.company.isEmpty() || names.profileName.isEmpty())
        return QString();
    return QStringLiteral("Software\\") + names.company + QLatin1Char('\\') + names.profileName;
}

HKEY GetAppRegistryKey()
{
    const QString path = GetProfileKeyPath();
    HKEY key = nullptr;
    if (path.isEmpty() || reg::detail::RegCreateKeyUnsaved(
                              HKEY_CURRENT_USER, path, KEY_READ | KEY_WRITE, &key) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

HKEY GetSectionKey(const QString& section)
{
    // Closed when this function returns. The section's handle stays usable, since a handle carries
    // its full path and does not lean on its parent's.
    CRegKey app(GetAppRegistryKey());
    if (!app)
        return nullptr;
    HKEY key = nullptr;
    if (reg::detail::RegCreateKeyUnsaved(app, section, KEY_READ | KEY_WRITE, &key) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

int GetProfileInt(const QString& section, const QString& entry, int defaultValue)
{
    const CRegKey key = OpenSection(section);
    DWORD value = 0;
    if (!key || key.QueryDWORDValue(entry, value) != ERROR_SUCCESS)
        return defaultValue;
    // Undoes the cast in WriteProfileInt: -1 is stored as 0xFFFFFFFF and comes back as -1.
    return int(value);
}

int GetProfileIntInRange(const QString& section, const QString& entry, int defaultValue,
                         int minValue, int maxValue)
{
    const int value = GetProfileInt(section, entry, defaultValue);
    // Falls back instead of clamping: with range 1 to 10 and default 5, a stored 12 gives 5, not
    // 10. The default itself is not checked against the range.
    return value < minValue || value > maxValue ? defaultValue : value;
}

bool WriteProfileInt(const QString& section, const QString& entry, int value)
{
    CRegKey key = OpenSection(section);
    return key && key.SetDWORDValue(entry, DWORD(value)) == ERROR_SUCCESS;
}

QString GetProfileString(const QString& section, const QString& entry, const QString& defaultValue)
{
    const CRegKey key = OpenSection(section);
    QString value;
    // A stored empty text is a successful read and is returned as empty, not replaced by the
    // default.
    if (!key || key.QueryStringValue(entry, value) != ERROR_SUCCESS)
        return defaultValue;
    return value;
}

bool WriteProfileString(const QString& section, const std::optional<QString>& entry,
                        const std::optional<QString>& value)
{
    // Tested before the value, which is ignored here. The deletion goes through the profile key
    // because a key is removed from its parent.
    if (!entry)
    {
        CRegKey app(GetAppRegistryKey());
        return app && app.RecurseDeleteKey(section) == ERROR_SUCCESS;
    }
    CRegKey key = OpenSection(section);
    if (!key)
        return false;
    if (!value)
        return key.DeleteValue(*entry) == ERROR_SUCCESS;
    return key.SetStringValue(*entry, *value) == ERROR_SUCCESS;
}

bool GetProfileBinary(const QString& section, const QString& entry, QByteArray& data)
{
    data.clear();
    const CRegKey key = OpenSection(section);
    return key && key.QueryBinaryValue(entry, data) == ERROR_SUCCESS;
}

bool WriteProfileBinary(const QString& section, const QString& entry, const QByteArray& data)
{
    CRegKey key = OpenSection(section);
    return key && key.SetBinaryValue(entry, data) == ERROR_SUCCESS;
}
