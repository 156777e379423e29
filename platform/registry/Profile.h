// The application's profile: its settings as values below
// HKEY_CURRENT_USER\Software\<company>\<profile name>, one key per section
// (a backslash path such as "Options\Editor"), read and written one value at
// a time with the caller's default, as the class library's application
// profile functions do.
//
// - Numbers are REG_DWORD read and written as int, texts REG_SZ, byte blocks
//   REG_BINARY. A value that is missing, of another type, or unreadable
//   yields the caller's default.
// - Every access, reads included, opens the profile key and the section key
//   with create access, so both exist afterwards. Keys made this way are
//   written to the settings file with the next change that is saved, not on
//   their own: a run that only reads its settings leaves the file untouched.
// - Until SetRegistryKey and SetProfileName have named the key, reads give
//   their defaults and writes fail.
// - Writes answer whether they were saved, or kept for a later save in one
//   write (RegistryStore.h); nothing throws. Any thread may call.
#pragma once

#include "platform/registry/Registry.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Names the company; the profile key is Software\<company>\<profile name>.
void SetRegistryKey(const QString& company);
void SetProfileName(const QString& profileName);

// "Software\<company>\<profile name>", or empty until both are set.
QString GetProfileKeyPath();

// The profile key, opened (and created when missing, saved with the next
// change) for reading and writing; null when the profile is not named or the
// key cannot be made. The caller closes it.
HKEY GetAppRegistryKey();
// A section's key below the profile key, opened and created the same way.
HKEY GetSectionKey(const QString& section);

int GetProfileInt(const QString& section, const QString& entry, int defaultValue);
// As GetProfileInt, but a stored number outside [minValue, maxValue] also
// yields the default; the stored value is left as it is.
int GetProfileIntInRange(const QString& section, const QString& entry, int defaultValue,
                         int minValue, int maxValue);
bool WriteProfileInt(const QString& section, const QString& entry, int value);

QString GetProfileString(const QString& section, const QString& entry,
                         const QString& defaultValue = QString());
// Writes a text. With no text the entry is deleted; with no entry the whole
// section key is deleted, subkeys included, and its parent keeps its values.
bool WriteProfileString(const QString& section, const std::optional<QString>& entry,
                        const std::optional<QString>& value);

// False (data emptied) when the value is missing or not REG_BINARY.
bool GetProfileBinary(const QString& section, const QString& entry, QByteArray& data);
bool WriteProfileBinary(const QString& section, const QString& entry, const QByteArray& data);
