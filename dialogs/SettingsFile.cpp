// The text form of the settings file, the form test and the backup name;
// the hive form is read in SettingsHive.cpp.
#include "dialogs/SettingsFile.h"

#include "common/ErrorText.h"
#include "common/FileHelpers.h"
#include "common/ProductInfo.h"
#include "dialogs/SettingsFileWriting.h"
#include "platform/registry/Profile.h"
#include "platform/registry/RegistryStore.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <limits>
#include <vector>

namespace settingsfile
{

// errorNumber is an errno value, not a registry code; those go through SystemFailureText.
QString FileFailureText(const QString& path, int errorNumber)
{
    return "'" + path + "'.\n" + GetFileExceptionText(FileExceptionCauseFromErrno(errorNumber));
}

// A code without a text of its own still gives a message, so the caller never shows an empty
// reason.
QString SystemFailureText(LONG code)
{
    const QString text = GetErrorText(static_cast<std::int32_t>(code));
    return text.isEmpty() ? QString::fromLatin1(kUnknownErrorText) : text;
}

bool WriteWholeFile(const QString& path, const QByteArray& bytes, QString& error)
{
    // Settings name connections and folders: private to the user.
    const int failure = CWholeFile::WriteWhole(path, bytes, CWholeFile::Access::Private);
    if (failure == 0)
        return true;
    error = FileFailureText(path, failure);
    return false;
}

bool ReplaceStateFile(CWholeFile& pending, QString& error)
{
    if (!pending.Commit())
    {
        error = FileFailureText(pending.Path(), pending.Error());
        return false;
    }
    return true;
}

// Has the host check the state text and writes what the host hands back in checked, not the text
// it was given. A host without the callback counts as a failure. The file stays pending:
// ReplaceStateFile or CommitImport must finish it, or Discard must drop it.
bool PrepareStateFile(CWholeFile& pending, const QByteArray& stateText,
                      const SettingsFileHost& host, QString& error)
{
    QByteArray checked;
    if (!host.checkStateText || !host.checkStateText(stateText, checked, error))
    {
        if (error.isEmpty())
            error = QString::fromLatin1(kUnknownErrorText);
        return false;
    }
    if (!pending.Open() || !pending.Write(checked))
    {
        error = FileFailureText(pending.Path(), pending.Error());
        return false;
    }
    return true;
}

// The registry is committed first, because the pending state file can still be discarded if that
// fails, and both then stay as they were. A null pendingState means that the import has no state
// file to replace.
bool CommitImport(CRegistryBatch& batch, CWholeFile* pendingState, QString& error)
{
    const LONG saved = batch.Commit();
    if (saved != ERROR_SUCCESS)
    {
        if (pendingState)
            pendingState->Discard();
        error = "The imported settings could not be saved; the current settings are kept.\n" +
                SystemFailureText(saved);
        return false;
    }
    return !pendingState || ReplaceStateFile(*pendingState, error);
}

} // namespace settingsfile

using namespace settingsfile;

namespace
{

// The file is the header and a record end, then one line per value, then the trailer and a record
// end, then the state text. Each marker is exactly kTagLength bytes long, which the offsets in
// ImportRecord and ReadSettingsFile depend on.
const QByteArray kHeader = QByteArrayLiteral("F2D2734E2AB848daB287A92EEBF1DB45");
const QByteArray kRecordEnd = QByteArrayLiteral("5234025A5F664d30866754DB0447CD3C");
const QByteArray kSeparator = QByteArrayLiteral("CF7A0591CA014d4388B0FB2DEAAC79B0");
const QByteArray kNewline = QByteArrayLiteral("4326FC5A8C6143ed90FB9B4CB2B063DD");
const QByteArray kTrailer = QByteArrayLiteral("22C9EF148B6D40eb85A4DD6FD5E1230A");
constexpr qsizetype kTagLength = 32;
constexpr qint64 kFormBlock = 4160;

QString ProductKeyName()
{
    return QString::fromLatin1(kProductTitle);
}
// The product's key lies directly under this one, so ReadSettingsFile can open this key and delete
// the product's tree from it by name.
QString MakerKeyPath()
{
    return QStringLiteral("Software\\") + QString::fromLatin1(kCompanyKey);
}

// The length of the UTF-8 character starting at i, or 1 for a byte that
// starts no complete character (kept as it is).
qsizetype CharacterLength(const QByteArray& text, qsizetype i)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    qsizetype length = 1;
    // 0xC0, 0xC1 and bytes above 0xF4 start no valid UTF-8 character, and 0x80 to 0xBF only
    // continue one; they keep the length 1. The bytes C3 A9 give 2, but a C3 at the very end gives
    // 1.
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    if (i + length > text.size())
        return 1;
    for (qsizetype k = 1; k < length; ++k)
    {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if (next < 0x80 || next > 0xBF)
            return 1;
    }
    return length;
}

// The characters in reverse order, each keeping its own bytes in order.
QByteArray ReverseCharacters(const QByteArray& text)
{
    // The positions are collected going forward, since a character's length is known from its
    // first byte, and then walked backward. The bytes 61 C3 A9 7C become 7C C3 A9 61. For
    // well-formed UTF-8 a second call restores the text, so export and import share this function.
    std::vector<std::pair<qsizetype, qsizetype>> characters;
    for (qsizetype i = 0; i < text.size();)
    {
        const qsizetype length = CharacterLength(text, i);
        characters.emplace_back(i, length);
        i += length;
    }
    QByteArray reversed;
    reversed.reserve(text.size());
    for (auto it = characters.rbegin(); it != characters.rend(); ++it)
        reversed.append(text.constData() + it->first, it->second);
    return reversed;
}

// The value text of one value as the profile functions read it.
QByteArray ValueText(const QString& section, const QString& name, DWORD type)
{
    // A DWORD is written as a signed number, so 0xFFFFFFFF becomes "-1", which ParseDword turns
    // back into the same bits. A type without a case gives an empty text.
    switch (type)
    {
    case REG_SZ:
        return GetProfileString(section, name).toUtf8();
    case REG_DWORD:
        return QByteArray::number(GetProfileInt(section, name, 0));
    case REG_BINARY:
    {
        QByteArray data;
        if (!GetProfileBinary(section, name, data))
            return QByteArray();
        const qsizetype zero = data.indexOf('\0');
        return zero < 0 ? data : data.left(zero);
    }
    default:
        return QByteArray();
    }
}

void AppendKeyValues(QByteArray& out, const QString& fullPath, const QString& section)
{
    CRegKey key;
    // A key that does not open or holds no values adds nothing, so an empty section leaves no
    // trace in the file.
    if (key.Open(HKEY_CURRENT_USER, fullPath, KEY_READ) != ERROR_SUCCESS)
        return;
    DWORD count = 0;
    if (key.QueryInfo(nullptr, &count) != ERROR_SUCCESS || count == 0)
        return;
    for (DWORD index = 0; index < count; ++index)
    {
        QString name;
        DWORD type = REG_NONE;
        if (key.EnumValue(index, name, &type) != ERROR_SUCCESS)
            continue;
        // Four fields with three separators: section, name, value, type. A tab size of 4 is
        // "Options\Results\Text", "Tab Size", "4" and "4", the last being the number of REG_DWORD.
        QByteArray record = section.toUtf8() + kSeparator + name.toUtf8() + kSeparator +
                            ValueText(section, name, type) + kSeparator +
                            QByteArray::number(static_cast<int>(type));
        // Line feeds inside a value are replaced before the reversal, so the marker is reversed
        // with the rest; ImportRecord undoes the two steps in the opposite order. The record end
        // is added unreversed, which lets the import find it by a plain search.
        record.replace("\n", kNewline);
        out += ReverseCharacters(record) + kRecordEnd + "\r\n";
    }
}

// A DWORD's text as the export writes it ("%d") or as its unsigned bits.
bool ParseDword(const QByteArray& text, DWORD& value)
{
    bool ok = false;
    const qlonglong number = text.toLongLong(&ok);
    // Both ways of writing the same bits are taken: -1 and 4294967295 give 0xFFFFFFFF, while
    // 4294967296 is refused.
    if (!ok || number < std::numeric_limits<std::int32_t>::min() ||
        number > std::numeric_limits<std::uint32_t>::max())
        return false;
    value = static_cast<DWORD>(number);
    return true;
}

// A section as the user is told of it: a deeply nested one by its start.
QString ShortSection(const QString& section)
{
    constexpr qsizetype kShown = 60;
    return section.size() <= kShown ? section : section.left(kShown) + QStringLiteral("...");
}

// Writes one imported record through the profile functions. A record that
// is not one the export could have written, or that the store refuses, is
// left out; what the user should hear of is added to leftOut. A key's
// default value (no name) and values of other types are passed over
// silently, as the export writes them for completeness only.
void ImportRecord(QByteArray record, QStringList& leftOut)
{
    record = ReverseCharacters(record);
    record.replace(kNewline, "\n");
    // A missing separator carries -1 through to third, so one test covers them all. The type is
    // whatever follows the third separator, and anything but a number there is reported.
    const qsizetype first = record.indexOf(kSeparator);
    const qsizetype second = first < 0 ? -1 : record.indexOf(kSeparator, first + kTagLength);
    const qsizetype third = second < 0 ? -1 : record.indexOf(kSeparator, second + kTagLength);
    if (third < 0)
    {
        leftOut << QStringLiteral("A line without its four fields");
        return;
    }
    const QString section = QString::fromUtf8(record.left(first));
    const QString name =
        QString::fromUtf8(record.mid(first + kTagLength, second - first - kTagLength));
    const QByteArray value = record.mid(second + kTagLength, third - second - kTagLength);
    const QByteArray typeText = record.mid(third + kTagLength);
    if (section.isEmpty() || name.isEmpty())
        return;
    const QString where = "'" + ShortSection(section) + "\\" + name + "'";
    bool typeOk = false;
    const int type = typeText.toInt(&typeOk);
    if (!typeOk)
    {
        leftOut << where + QStringLiteral(": its type is no number");
        return;
    }
    bool bStored = true;
    switch (type)
    {
    case REG_BINARY:
        bStored = WriteProfileBinary(section, name, value);
        break;
    case REG_DWORD:
        if (DWORD number = 0; ParseDword(value, number))
            bStored = WriteProfileInt(section, name, static_cast<int>(number));
        else
        {
            leftOut << where + QStringLiteral(": its value is no 32-bit number");
            return;
        }
        break;
    case REG_SZ:
        // A zero byte would end the text where the registry stores it.
        if (value.contains('\0'))
        {
            leftOut << where + QStringLiteral(": its text holds a zero byte");
            return;
        }
        bStored = WriteProfileString(section, name, QString::fromUtf8(value));
        break;
    default:
        return;
    }
    if (bStored)
        return;
    // Reached only after the store has refused the record; the depth just picks the explanation.
    // "a\b\c" has two backslashes and so three levels.
    const qsizetype levels = section.count(QLatin1Char('\\')) + 1;
    leftOut << where + (levels > 100 ? QStringLiteral(": its section is nested %1 levels deep, "
                                                      "deeper than the settings can be")
                                           .arg(levels)
                                     : QStringLiteral(": it could not be stored"));
}

bool ReadWhole(const QString& path, QByteArray& bytes, QString& error)
{
    QFile file(path);
    // Cleared so that a number left by an earlier call is not reported as this file's error. Where
    // no number is set, a failed open is told as a missing file and a failed read as an I/O error.
    errno = 0;
    if (!file.open(QIODevice::ReadOnly))
    {
        error = FileFailureText(path, QFileInfo(path).isDir() ? EISDIR : (errno ? errno : ENOENT));
        return false;
    }
    bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
    {
        error = FileFailureText(path, errno ? errno : EIO);
        return false;
    }
    return true;
}

} // namespace

bool FormatSettingsFile(QByteArray& bytes, const QByteArray& stateText, QString& error,
                        const std::function<bool(int percent)>& progress)
{
    CRegKey product;
    const LONG opened =
        product.Open(HKEY_CURRENT_USER, QString::fromLatin1(kProfileKeyPath), KEY_READ);
    if (opened != ERROR_SUCCESS)
    {
        // An empty file would only be refused on import as no settings file.
        error = "'HKEY_CURRENT_USER\\" + QString::fromLatin1(kProfileKeyPath) +
                "'\nThere are no settings to export.";
        return false;
    }
    SortedTextSet sections;
    CollectRegistrySubkeys(product, sections, QString());
    product.Close();

    bytes = kHeader + kRecordEnd + "\r\n";
    qsizetype nDone = 0;
    for (const QString& section : sections)
    {
        // Asks on the first section and then every 64th. Dividing by one more than the number of
        // sections keeps the figure below 100: with 127 sections the second call comes at nDone 65
        // and reports 65 * 100 / 128 = 50. A false answer cancels the export.
        if (progress && nDone++ % 64 == 0 &&
            !progress(static_cast<int>(nDone * 100 / (sections.size() + 1))))
        {
            error = QString::fromLatin1(kSettingsCanceledText);
            return false;
        }
        AppendKeyValues(bytes, QString::fromLatin1(kProfileKeyPath) + "\\" + section, section);
    }
    bytes += kTrailer + kRecordEnd + "\r\n";

    QByteArray state = stateText;
    // Line ends are made uniform before the split and written as "\r\n", so "a\r\nb" and "a\nb\n"
    // give the same two lines. Empty lines in the middle are kept.
    state.replace("\r\n", "\n");
    const QList<QByteArray> lines = state.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i)
    {
        // The text after the last line end is no line of its own.
        if (i == lines.size() - 1 && lines[i].isEmpty())
            break;
        bytes += lines[i] + "\r\n";
    }
    return true;
}

bool WriteSettingsFile(QString& error, const QString& path, const SettingsFileHost& host)
{
    error.clear();
    QByteArray state;
    if (!ReadWhole(host.stateFilePath, state, error))
        return false;
    // The whole content is built in memory first, so a failure or a cancel up to here leaves an
    // existing file at path alone.
    QByteArray bytes;
    if (!FormatSettingsFile(bytes, state, error, host.progress))
        return false;
    return WriteWholeFile(path, bytes, error);
}

bool ReadSettingsFile(const QString& path, QString& error, const SettingsFileHost& host,
                      QStringList* leftOut)
{
    error.clear();
    if (leftOut)
        leftOut->clear();
    QByteArray text;
    if (!ReadWhole(path, text, error))
        return false;
    // Undoes the "\r\n" of the export, so each marker line ends in a single byte and the offsets
    // below can count it as 1. A missing last line end is supplied.
    text.replace("\r\n", "\n");
    if (!text.isEmpty() && !text.endsWith('\n'))
        text += '\n';

    const qsizetype trailer = text.indexOf(kTrailer + kRecordEnd);
    if (trailer < 0)
    {
        error = "'" + path + "'\nCorrupted settings file.";
        return false;
    }
    // The 1 is the line end before the trailer; a trailer at the very start leaves no records. The
    // state text begins 65 bytes after the trailer's start: two markers of 32 and one line end.
    QByteArray records = text.left(qMax<qsizetype>(0, trailer - 1));
    const QByteArray stateText = text.mid(trailer + 2 * kTagLength + 1);

    CWholeFile pendingState(host.stateFilePath, CWholeFile::Access::Private);
    // Done before the registry is touched, so state text that the host refuses ends the import
    // with the settings unchanged.
    if (!PrepareStateFile(pendingState, stateText, host, error))
        return false;

    // Without a single record end there is not even a header line: only the state file is
    // replaced, and the registry keeps its settings.
    const qsizetype headerEnd = records.indexOf(kRecordEnd);
    if (headerEnd < 0)
        return ReplaceStateFile(pendingState, error);

    // Begun before the first registry change, so the delete and the records below belong to one
    // batch that is committed or abandoned as a whole.
    CRegistryBatch batch;
    CRegKey maker;
    const LONG opened =
        RegCreateKeyEx(HKEY_CURRENT_USER, MakerKeyPath(), KEY_ALL_ACCESS, &maker.m_hKey);
    if (opened != ERROR_SUCCESS)
    {
        pendingState.Discard();
        error = SystemFailureText(opened);
        return false;
    }
    // The old tree goes first so that the import replaces the settings instead of merging with
    // them: a value the file lacks is not meant to survive.
    RegDeleteTree(maker, ProductKeyName());
    maker.Close();

    // One pass over the records, each taken where it lies.
    QStringList skipped;
    qsizetype nRecords = 0;
    // The 1 added to each marker's length steps over the line end. The last record's line end was
    // cut off above, so from then lies one past the size and the loop stops.
    for (qsizetype from = headerEnd + kTagLength + 1, end;
         from < records.size() && (end = records.indexOf(kRecordEnd, from)) >= 0;
         from = end + kTagLength + 1)
    {
        // Asked on the first record and then every 1024th, by position in the text: byte 500 of
        // 1000 reports 47. The scale ends at 95 because the commit is still to come.
        if (host.progress && nRecords++ % 1024 == 0 &&
            !host.progress(static_cast<int>(from * 95 / records.size())))
        {
            // Nothing of it is kept: the registry as the file holds it, the
            // state file as it was.
            batch.Abandon();
            pendingState.Discard();
            error = QString::fromLatin1(kSettingsCanceledText);
            return false;
        }
        ImportRecord(records.sliced(from, end - from), skipped);
    }
    if (!CommitImport(batch, &pendingState, error))
        return false;
    // Handed over only after the commit, so a failed import leaves the caller's list empty, as it
    // was cleared at the start.
    if (leftOut)
        *leftOut = std::move(skipped);
    return true;
}

bool ExportImportSettings(QString& error, const QString& path, const QString& companionPath,
                          bool copyCompanion, bool hive, bool bExport, const SettingsFileHost& host,
                          QStringList* leftOut)
{
    if (leftOut)
        leftOut->clear();
    error.clear();
    if (bExport)
    {
        // Lets the host save its current settings first, because the export reads them from the
        // registry. A false without a text does not stop the export; only one that comes with an
        // error does.
        if (host.saveAllSettingsNow && !host.saveAllSettingsNow(error) && !error.isEmpty())
            return false;
        error.clear();
        return WriteSettingsFile(error, path, host);
    }
    if (hive)
        return RestoreSettingsHive(error, path, companionPath, copyCompanion, host);
    return ReadSettingsFile(path, error, host, leftOut);
}

// Tells the two forms apart by content, not by extension. hive is preset to true and set to false
// only for the text form, so it has a meaning only when the result is true.
bool IsSettingsFile(const QString& path, bool& hive)
{
    hive = true;
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray product = QByteArray(kProductTitle);
    QByteArray text;
    for (;;)
    {
        const QByteArray block = file.read(kFormBlock);
        if (block.isEmpty())
            return false;
        // Where to look for the product's name again: the new text and the
        // end of the old, where the name may have started.
        const qsizetype searchFrom = qMax<qsizetype>(0, text.size() - product.size() + 1);
        for (const char byte : block)
        {
            // Zero bytes and bytes above 127 are dropped, so a name stored as UTF-16, with a zero
            // after each Latin letter, is found as plain text.
            if (const auto code = static_cast<unsigned char>(byte); code != 0 && code < 128)
                text += byte;
        }
        if (text.startsWith(kHeader))
        {
            hive = false;
            return true;
        }
        // A registry hive file begins with "regf". Other files are given up after their first
        // block, while a hive is read on until the product's name turns up or the file ends.
        if (!text.startsWith("regf"))
            return false;
        if (text.indexOf(product, searchFrom) >= 0)
            return true;
    }
}

namespace
{
CRegKey OpenSettingsSectionToRead()
{
    // The key stays closed when there is no profile path or no such section, which the callers
    // test with !key. It is opened for reading and so is never created by a lookup.
    CRegKey key;
    const QString product = GetProfileKeyPath();
    if (!product.isEmpty())
        key.Open(HKEY_CURRENT_USER, product + QStringLiteral("\\Settings"), KEY_READ);
    return key;
}
} // namespace

int ReadSettingsSectionInt(const QString& entry, int defaultValue)
{
    const CRegKey key = OpenSettingsSectionToRead();
    DWORD value = 0;
    if (!key || key.QueryDWORDValue(entry, value) != ERROR_SUCCESS)
        return defaultValue;
    return static_cast<int>(value);
}

QString ReadSettingsSectionString(const QString& entry)
{
    const CRegKey key = OpenSettingsSectionToRead();
    QString value;
    // A missing section, a failed query and an empty stored text look alike to the caller: all
    // give an empty string.
    if (!key || key.QueryStringValue(entry, value) != ERROR_SUCCESS)
        return QString();
    return value;
}

void MakeSettingsBackupName(QString& path, const QString& defaultFolder)
{
    QString folder =
        ReadSettingsSectionString(QStringLiteral("IE Current Settings Location")).trimmed();
    if (folder.isEmpty())
        folder = defaultFolder;
    // "/home/x//" becomes "/home/x", but a lone "/" is kept. The stem below then leaves the root
    // out, so that its path starts with one slash and not two.
    while (folder.size() > 1 && folder.endsWith('/'))
        folder.chop(1);
    const QDate today = QDate::currentDate();
    // The folder goes in last: a '%' in its name is not a place for the date.
    const QString date = QStringLiteral("%1-%2-%3")
                             .arg(today.year(), 4, 10, QLatin1Char('0'))
                             .arg(today.month(), 2, 10, QLatin1Char('0'))
                             .arg(today.day(), 2, 10, QLatin1Char('0'));
    const QString stem = QStringLiteral("%1/cs-OVADO61-%2")
                             .arg(folder == QLatin1String("/") ? QString() : folder, date);
    const QString extension = QString::fromLatin1(kSettingsFileExtension);
    path = stem + "." + extension;
    // The first name has no number, and the next ones end in " (2)", " (3)" and so on until one is
    // free. The link test is needed because exists is false for a link whose target is gone,
    // although the name is taken. One arg call fills all three places, so a '%' in the stem is not
    // taken for a place.
    for (int counter = 2; QFileInfo::exists(path) || QFileInfo(path).isSymLink(); ++counter)
        path = QStringLiteral("%1 (%2).%3").arg(stem, QString::number(counter), extension);
}
