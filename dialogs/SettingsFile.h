// The settings file (extension "ovado61s"): every value of the product key
// HKEY_CURRENT_USER\Software\Velkora\Orvane (using ADO) 6.1 together with the
// state file, so that all settings move between machines in one file. Two
// forms are read: the program's own text form, which export always writes,
// and a registry hive of the product key (a file beginning with "regf", as a
// Windows registry save makes it) with an optional copy of the state file
// beside it (the settings file's name followed by ".aoefs.dat").
//
// Text form, lines ended by CR LF whatever the platform so files move
// between systems (reading accepts LF too): a header line (header tag and
// record-end marker), one line per value of every subkey of the product key
// (sections in byte order of their UTF-8 paths, values in the order the
// registry enumerates them), a trailer line, then the state file's lines. A
// value line is the record "section|name|value|type" (the separator being
// kSettingsFieldSeparator, line feeds replaced by kSettingsNewlineTag)
// reversed character by character, followed by the record-end marker.
//
// Imports are all or nothing: the imported registry tree is built in one
// registry batch and saved in one write, and the state file is replaced
// only after that write, from a text the host has checked first. When any
// step fails the settings and the state file stay as they were. Imported
// values are not trusted: a DWORD text that is no 32-bit number, a text
// holding a zero byte, a record without its fields, an empty section or
// name, or a key the store refuses is left out (text form; the caller is
// told which, but for the empty names) or refuses the whole file (hive form).
//
// Files written here (the settings file, the state file) are written whole
// or not at all, with mode 0600. User-interface thread only; nothing
// throws: failures answer false with the text the user is shown.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

inline constexpr char kSettingsFileExtension[] = "ovado61s";
inline constexpr char kSettingsHeaderTag[] = "F2D2734E2AB848daB287A92EEBF1DB45";
inline constexpr char kSettingsRecordEnd[] = "5234025A5F664d30866754DB0447CD3C";
inline constexpr char kSettingsFieldSeparator[] = "CF7A0591CA014d4388B0FB2DEAAC79B0";
inline constexpr char kSettingsNewlineTag[] = "4326FC5A8C6143ed90FB9B4CB2B063DD";
inline constexpr char kSettingsTrailerTag[] = "22C9EF148B6D40eb85A4DD6FD5E1230A";

// What the settings functions need from the program.
struct SettingsFileHost
{
    // The state file's full path (CMainApp::m_strStateFilePath).
    QString stateFilePath;
    // Saves the settings the program holds in memory (CMainApp::SaveAllSettingsNow);
    // false with a text that stops an export.
    std::function<bool(QString& error)> saveAllSettingsNow;
    // Checks a state file's text as the program's reader would take it:
    // false with error when it is damaged, else true with the text to
    // write in its place.
    std::function<bool(const QByteArray& text, QByteArray& checked, QString& error)> checkStateText;
    // Told now and then how far an export or an import of either form has
    // come (0 to 100, from any thread); false cancels it: the export writes
    // no file, the import changes nothing. Empty: not asked.
    std::function<bool(int percent)> progress;
};

// The text of a cancelled export or import.
inline constexpr char kSettingsCanceledText[] = "The operation was canceled by the user.";

// The one entry of the dialogs. Export: saves the program's settings first,
// then writes the text form to path (replacing the file only when the new
// one is complete). Import: reads the hive form (hive) or the text form.
// companionPath and copyCompanion only matter for a hive import.
// After a text import, leftOut (when given) names the values that were left
// out, one line each.
bool ExportImportSettings(QString& error, const QString& path, const QString& companionPath,
                          bool copyCompanion, bool hive, bool bExport, const SettingsFileHost& host,
                          QStringList* leftOut = nullptr);

// Writes the text form of the product key and the state file. A missing
// product key is reported, never written as an empty file.
bool WriteSettingsFile(QString& error, const QString& path, const SettingsFileHost& host);

// The settings file's bytes for the product key and the state file's bytes.
// progress as SettingsFileHost::progress.
bool FormatSettingsFile(QByteArray& bytes, const QByteArray& stateText, QString& error,
                        const std::function<bool(int percent)>& progress = {});

// Imports the text form: a file without the trailer line is "Corrupted".
// leftOut (when given) names the values left out of an import that
// succeeded: damaged lines, values that are no valid value of their type,
// and values the settings store refused (a section nested too deeply).
bool ReadSettingsFile(const QString& path, QString& error, const SettingsFileHost& host,
                      QStringList* leftOut = nullptr);

// Replaces the product key's values and subkeys by the hive's root key, its
// values keeping their types; with copyCompanion the companion replaces the
// state file. The product key must exist.
bool RestoreSettingsHive(QString& error, const QString& hivePath, const QString& companionPath,
                         bool copyCompanion, const SettingsFileHost& host);

// True when the file is a settings file of either form; hive says which.
// Bytes of zero and of 128 and above are left out before the test, so the
// product's name is found in a hive's 16-bit names and a byte-order mark
// before the header does not hide it. Never fails loudly.
bool IsSettingsFile(const QString& path, bool& hive);

// A value of the "Settings" section read as GetProfileInt and
// GetProfileString read it, but without creating the section or the product
// key when they are missing: any change saves the whole store, which for a
// large store is long work that must not fall on the window's thread when a
// settings dialog opens.
int ReadSettingsSectionInt(const QString& entry, int defaultValue);
QString ReadSettingsSectionString(const QString& entry);

// The name of the automatic backup made before an import:
// <folder>/cs-OVADO61-YYYY-MM-DD.ovado61s, or "... (n).ovado61s" from n = 2
// while that name exists. The folder is Settings "IE Current Settings
// Location", else defaultFolder (which the caller completes the program's
// way).
void MakeSettingsBackupName(QString& path, const QString& defaultFolder);
