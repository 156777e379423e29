/*
 * Brings the version-5 settings in the registry, and the version-5 state file, into the current
 * profile. ImportV5Settings checks the state file's text first; then, unless this is the start-up
 * import, it saves chosen values in a KeptValues, deletes the product's key and writes those
 * values back. CopyV5Values then copies section by section through small readers that pass over
 * missing or badly typed values. Some old recent lists must first be converted inside the
 * version-5 key by UpgradeV5RecentLists, which notes finished steps in flags. The registry batch
 * is committed before the state file is written, so a failed save leaves that file alone.
 */
#include "app/V5SettingsImport.h"

#include "app/ConnRecentList.h"
#include "common/ErrorText.h"
#include "common/ProductInfo.h"
#include "platform/file/WholeFile.h"
#include "platform/registry/Profile.h"
#include "platform/registry/RegistryStore.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <initializer_list>

namespace
{

// In a list entry this marker stands between the displayed text and the connection part. It is
// built during static initialisation, so nothing here that uses it may be called from another
// file's static initialiser.
const QString kMarker = QLatin1String(kRecentEntryMarker);
// The limit counts the terminating zero, so the longest text accepted is 2599 bytes. A longer
// value is refused as a whole, not cut.
constexpr qsizetype kMaxV5StringBytes = 2600;
// Histories are numbered from 0 and recent lists from 1, so the loops run i < 21 for the one and i
// <= 16 for the other.
constexpr int kHistoryEntries = 21;
constexpr int kRecentEntries = 16;

QString V5Path()
{
    return QString::fromLatin1(kV5ProfileKeyPath);
}

// Keeps a failure from ending up with an empty message. ImportV5Settings relies on this, because
// it recognises a state file that could not be taken only by a non-empty text.
QString UnknownIfEmpty(const QString& text)
{
    return text.isEmpty() ? QString::fromLatin1(kUnknownErrorText) : text;
}

// A version-5 key opened for reading; closed (null) when it is missing.
CRegKey OpenV5(const QString& subkey, REGSAM access = KEY_READ)
{
    CRegKey key;
    // Closing after a failed open makes the returned key test as false, which is how the callers
    // notice that there is nothing to copy.
    if (key.Open(HKEY_CURRENT_USER, V5Path() + "\\" + subkey, access) != ERROR_SUCCESS)
        key.Close();
    return key;
}

// Accepts only a REG_DWORD of exactly four bytes and leaves `value` untouched otherwise, so a
// caller's default survives a failed read.
bool ReadV5Dword(const CRegKey& key, const QString& name, DWORD& value)
{
    DWORD type = REG_NONE;
    QByteArray data;
    if (key.QueryValue(name, &type, &data) != ERROR_SUCCESS || type != REG_DWORD ||
        data.size() != 4)
        return false;
    // The bytes are stored lowest first and are put together by hand, so the result does not
    // depend on the machine's byte order: 05 01 00 00 gives 5 + 256 = 261. The step through
    // unsigned char keeps a byte of 0x80 or more from being sign-extended into the higher bits.
    value = static_cast<DWORD>(static_cast<unsigned char>(data[0])) |
            static_cast<DWORD>(static_cast<unsigned char>(data[1])) << 8 |
            static_cast<DWORD>(static_cast<unsigned char>(data[2])) << 16 |
            static_cast<DWORD>(static_cast<unsigned char>(data[3])) << 24;
    return true;
}

// A string value of at most 2600 bytes with its terminating zero.
bool ReadV5String(const CRegKey& key, const QString& name, QString& value)
{
    DWORD type = REG_NONE;
    QByteArray data;
    if (key.QueryValue(name, &type, &data) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ) || data.size() > kMaxV5StringBytes)
        return false;
    // A value with no bytes at all counts as an empty string and succeeds, but text without its
    // terminating zero is refused.
    if (!data.isEmpty() && !data.endsWith('\0'))
        return false;
    // Only one zero is removed; further zeros before it would stay in the text.
    if (data.endsWith('\0'))
        data.chop(1);
    value = QString::fromUtf8(data);
    return true;
}

// Each pair is the old value name and the new one. A value that is missing or of another type is
// skipped without a message, so the profile keeps what it had there; a mistyped old name therefore
// shows up only as a setting that never arrives.
void CopyDwords(const CRegKey& key, const QString& section,
                std::initializer_list<std::pair<const char*, const char*>> names)
{
    for (const auto& [oldName, newName] : names)
    {
        // The profile stores an int, so a DWORD above 0x7FFFFFFF arrives negative: 0xFFFFFFFF
        // becomes -1.
        if (DWORD value = 0; ReadV5Dword(key, QString::fromLatin1(oldName), value))
            WriteProfileInt(section, QString::fromLatin1(newName), static_cast<int>(value));
    }
}

// For values whose names did not change. Key and section are separate arguments because the
// section may have moved, as from "Query" to "Options\Editor".
void CopySameDwords(const QString& subkey, const QString& section,
                    std::initializer_list<const char*> names)
{
    const CRegKey key = OpenV5(subkey);
    if (!key)
        return;
    for (const char* name : names)
        CopyDwords(key, section, {{name, name}});
}

void CopyStrings(const CRegKey& key, const QString& section,
                 std::initializer_list<std::pair<const char*, const char*>> names)
{
    for (const auto& [oldName, newName] : names)
    {
        if (QString value; ReadV5String(key, QString::fromLatin1(oldName), value))
            WriteProfileString(section, QString::fromLatin1(newName), value);
    }
}

// The 21 entries name_0 to name_20 of a history, gaps kept.
void CopyHistory(const QString& subkey, const QString& section, const QString& name)
{
    const CRegKey key = OpenV5(subkey);
    if (!key)
        return;
    for (int i = 0; i < kHistoryEntries; ++i)
    {
        const QString entry = QStringLiteral("%1_%2").arg(name).arg(i);
        // Empty strings are copied as well. For a missing entry nothing is written, so a start-up
        // import, which deletes nothing beforehand, leaves an existing profile entry of that
        // number in place.
        if (QString value; ReadV5String(key, entry, value))
            WriteProfileString(section, entry, value);
    }
}

// The non-empty entries 1 to 16 of a recently used list; transform, when
// given, rewrites an entry first.
void CopyRecentList(const QString& subkey, const QString& section, const QString& format,
                    QString (*transform)(const QString&) = nullptr)
{
    const CRegKey key = OpenV5(subkey);
    if (!key)
        return;
    for (int i = 1; i <= kRecentEntries; ++i)
    {
        // replace() changes the string it is called on, so each round starts from a fresh copy of
        // the format; "File%d" gives "File1" to "File16".
        const QString entry = QString(format).replace(QLatin1String("%d"), QString::number(i));
        QString value;
        if (!ReadV5String(key, entry, value) || value.isEmpty())
            continue;
        // The entry keeps its old number, so a skipped one leaves a gap: with entries 1 and 3
        // filled, 1 and 3 are written and 2 is not.
        WriteProfileString(section, entry, transform ? transform(value) : value);
    }
}

// Copies the values shared by the font sections; gridFont adds "Bold" and "Size", which are asked
// for only with the grid's font.
void CopyFont(const QString& subkey, const QString& section, bool gridFont)
{
    const CRegKey key = OpenV5(subkey);
    if (!key)
        return;
    for (const char* name :
         {"CharSet", "Height", "Italic", "PitchAndFamily", "Underline", "Weight"})
        CopyDwords(key, section, {{name, name}});
    CopyStrings(key, section, {{"FaceName", "FaceName"}});
    if (gridFont)
        CopyDwords(key, section, {{"Bold", "Bold"}, {"Size", "Size"}});
}

// A data source entry of a folder path and a name becomes the bare name; a
// file data source keeps its path.
QString StripDataSourceFolder(const QString& entry)
{
    if (entry.contains(QLatin1String("FILEDSN="), Qt::CaseInsensitive))
        return entry;
    // The text after the last backslash is kept, so "Work\Sales\Orders" becomes "Orders"; an entry
    // without a backslash is returned as it is.
    const qsizetype slash = entry.lastIndexOf('\\');
    return slash < 0 ? entry : entry.mid(slash + 1);
}

// Values version 6.1 keeps across the import, read with their defaults
// before the product key goes and written back after.
class KeptValues
{
public:
    // The value is read at the moment of this call, so it must come before the key is deleted. A
    // setting that was not stored is kept as its default and WriteBack then stores that default
    // explicitly.
    void Int(const char* section, const char* name, int defaultValue)
    {
        m_ints.push_back(
            {section, name,
             GetProfileInt(QString::fromLatin1(section), QString::fromLatin1(name), defaultValue)});
    }
    void String(const char* section, const char* name)
    {
        m_strings.push_back(
            {section, name,
             GetProfileString(QString::fromLatin1(section), QString::fromLatin1(name))});
    }
    // Keeps whatever value names the section has at this moment, for sections whose names are not
    // known beforehand. `section` is relative to the profile key; the full path is needed only to
    // list the names.
    void Section(const char* section)
    {
        std::vector<std::pair<QString, QString>> values;
        ReadSectionStrings(QString::fromLatin1(kProfileKeyPath) + "\\" + section,
                           QString::fromLatin1(section), values);
        for (auto& [name, value] : values)
            m_strings.push_back({QString::fromLatin1(section), name, value});
    }
    // The non-empty entries of a history, to be written back without gaps.
    void History(const char* section, const char* name)
    {
        int next = 0;
        for (int i = 0; i < kHistoryEntries; ++i)
        {
            const QString value = GetProfileString(QString::fromLatin1(section),
                                                   QStringLiteral("%1_%2").arg(name).arg(i));
            // `next` advances only for a non-empty entry, so the rest move up: Find_0 "a", Find_1
            // empty and Find_2 "b" are kept as Find_0 "a" and Find_1 "b".
            if (!value.isEmpty())
                m_strings.push_back({QString::fromLatin1(section),
                                     QStringLiteral("%1_%2").arg(name).arg(next++), value});
        }
    }
    // Must run after the product key is deleted, or the deletion would take the values with it. It
    // changes nothing in the object itself.
    void WriteBack() const
    {
        for (const Kept<int>& kept : m_ints)
            WriteProfileInt(kept.section, kept.name, kept.value);
        for (const Kept<QString>& kept : m_strings)
            WriteProfileString(kept.section, kept.name, kept.value);
    }

private:
    // One value with its place in the profile. Section and name are held as own strings, so an
    // entry does not depend on the key it was read from.
    template <typename T> struct Kept
    {
        QString section;
        QString name;
        T value;
    };
    std::vector<Kept<int>> m_ints;
    std::vector<Kept<QString>> m_strings;
};

// The list of what survives an import that starts by deleting the product key. A setting that
// version 5 does not supply and that should outlast such an import has to be added here, with the
// default the program uses for it.
void ReadKeptValues(KeptValues& kept, bool vistaOrLater)
{
    kept.Section("General\\Files with Connections\\Filters");
    for (const auto& [name, defaultValue] :
         std::initializer_list<std::pair<const char*, int>>{{"Show Options", 0},
                                                            {"LA FN", 1},
                                                            {"LA File Contents", 0},
                                                            {"LA Conns", 1},
                                                            {"LA CS", 0},
                                                            {"Match Case", 0},
                                                            {"Match Whole Word Only", 0},
                                                            {"Filtered", 0},
                                                            {"Apply FS at Startup", 0}})
        kept.Int("General\\Files with Connections", name, defaultValue);
    kept.Int("Options\\Environment\\Connections", "Display OC in CM", 0);
    kept.Int("Options\\Environment\\Connections", "Display Disconnect Prompt", 1);
    kept.Int("Options\\Environment\\Find and Replace", "Populate Find What", 1);
    kept.Int("Options\\Environment\\Find and Replace", "Close Find Dialog", 0);
    kept.Int("Options\\Environment\\Find and Replace", "Display Info Messages", 1);
    // The only default that depends on the caller: 1 when vistaOrLater is set, otherwise 0.
    kept.Int("Options\\Environment\\Other", "Explorer Theme", vistaOrLater ? 1 : 0);
    kept.Int("Options\\New Connections", "Cache Size Override", 1);
    kept.Int("Options\\New Connections\\Transactions", "Isolation Level", 0);
    kept.Int("Options\\Object Explorer\\Find", "Include Columns and Parameters", 0);
    kept.Int("Settings", "IE Save Current Settings", 1);
    kept.String("Settings", "IE Settings Initial Dir");
    kept.String("Settings", "IE Current Settings Location");
    kept.History("Options\\Results\\Grid\\Find", "Find");
    kept.Int("Options\\Results\\Grid\\Find", "Match Entire Cell Contents", 0);
    kept.Int("Options\\Results\\Grid\\Find", "Match Case", 0);
    kept.Int("Options\\Results\\Grid\\Find", "Search by Rows", 1);
    kept.Int("Options\\Results\\Grid", "Auto Adjust Col Width", 0);
    kept.Int("Options\\Results\\Grid", "Check Memory Usage", 1);
    kept.Int("Options\\Results\\Grid", "Size Cols to Fit", 1);
    kept.Section("General\\Folder Locations");
}

// Writes to the profile only what version 5 has, section by section. Keys are opened anew for the
// separate groups, and a missing key skips just its own group.
void CopyV5Values()
{
    const QString startup = QStringLiteral("Customize\\Application Startup");
    if (const CRegKey configure = OpenV5("Configure"))
    {
        CopyStrings(configure, startup,
                    {{"Startup DSN-less String", "Startup \"DSN-less\" String"}});
        DWORD item = 0;
        // A missing start-up choice counts as 0, so once the "Configure" key exists "Startup Item"
        // is written in either case.
        if (!ReadV5Dword(configure, "Startup", item))
            item = 0;
        // The choices are numbered differently now: 2 becomes 5, 4 becomes 2 and other numbers
        // stay. Both tests look at the old number in one expression; done as two assignments, 4
        // could turn into 2 and then into 5.
        item = item == 2 ? 5 : item == 4 ? 2 : item;
        WriteProfileInt(startup, "Startup Item", static_cast<int>(item));
    }
    if (const CRegKey general = OpenV5("General"))
        CopyStrings(general, startup, {{"From UDL File", "UDL Location"}});
    CopySameDwords("Find In Files", "Find In Files",
                   {"File Names Only", "Look In Sub Folders", "Match Case", "Match Whole Word Only",
                    "Skip Binary Files"});
    for (const char* list : {"Files Of Type", "Find In Folder", "Find What"})
        CopyHistory(QStringLiteral("Find In Files\\") + list,
                    QStringLiteral("Find In Files\\") + list, "Find");
    if (const CRegKey general = OpenV5("General"))
    {
        CopyStrings(general, "General", {{"File Open Initial Dir", "File Open Initial Dir"}});
        CopyDwords(general, "General", {{"ResultsInTextWarning", "Results In Text Warning"}});
        // Passed on as raw bytes; the type is not asked for, and neither the size limit nor the
        // zero check of ReadV5String applies.
        if (QByteArray data; general.QueryValue("SQLURLs", nullptr, &data) == ERROR_SUCCESS)
            WriteProfileBinary("General", "SQL URLs", data);
    }
    CopySameDwords("General\\Find", "General\\Find", {"Direction"});
    CopyHistory("General\\Find", "General\\Find", "Find");
    CopySameDwords("General\\Find", "General\\Find", {"Match Case", "Match Whole Word Only"});
    CopyHistory("General\\Find", "General\\Find", "Replace");
    if (const CRegKey grid = OpenV5("Grid"))
        CopyDwords(grid, "Grid", {{"View contents", "Wrap contents"}});
    CopySameDwords("Grid\\Export Options", "Grid\\Export Options",
                   {"ColumnNames", "ExportToExcel", "Publish XML as HTML Table"});
    if (const CRegKey exportOptions = OpenV5("Grid\\Export Options"))
        CopyStrings(exportOptions, "Grid\\Export Options",
                    {{"DelimiterList", "DelimiterList"},
                     {"Format", "Format"},
                     {"InitialDir", "InitialDir"}});
    CopyHistory("Schema\\Filter Strings", "Object Explorer\\Filter Strings", "Name_Filter_String");
    CopyHistory("Schema\\Filter Strings", "Object Explorer\\Filter Strings",
                "Schema_Filter_String");
    if (const CRegKey configure = OpenV5("Configure"))
        CopyDwords(configure, "Options\\Editor", {{"Default Editor", "Default Editor"}});
    CopySameDwords("Query", "Options\\Editor",
                   {"Max Undo Limit", "Save Tabs As Spaces", "Tab Size"});
    if (const CRegKey query = OpenV5("Query"))
        CopyDwords(query, "Options\\Editor", {{"WrapWord", "Wrap Word"}});
    CopyFont("Query\\Font", "Options\\Editor\\Font", false);
    if (const CRegKey configure = OpenV5("Configure"))
    {
        CopyDwords(configure, "Options\\New Connections\\Transactions",
                   {{"Auto Commit", "Auto Commit"}});
        CopyStrings(configure, "Options\\New Connections",
                    {{"Batch Separator", "Batch Separator"}});
        CopyDwords(configure, "Options\\New Connections",
                   {{"Cache Size", "Cache Size"},
                    {"Do Not Exec Continuosly", "Do Not Exec Continuosly"},
                    {"Use QI", "Use QI"},
                    {"Display DBMS Ver", "Display DBMS Name Version"},
                    {"LoginTimeOut", "Login Time-Out"}});
    }
    CopySameDwords("Schema", "Options\\Object Explorer",
                   {"Expand All", "Hide", "Include Col Names in SQL",
                    "Include Schema and TN when Copy Cols", "Show Lines", "Col Perm All Users",
                    "Table Perm All Users"});
    CopyHistory("Schema\\Find", "Options\\Object Explorer\\Find", "Find");
    CopySameDwords("Schema\\Find", "Options\\Object Explorer\\Find",
                   {"Match Case", "Match Whole Word Only"});
    CopyFont("Schema\\Font", "Options\\Object Explorer\\Font", false);
    if (const CRegKey configure = OpenV5("Configure"))
        CopyDwords(configure, "Options\\Results\\General",
                   {{"Beep", "Beep"},
                    {"MsAccuracy", "Ms Accuracy"},
                    {"Trim trailing WSC", "Trim Trailing WSC"}});
    if (const CRegKey result = OpenV5("Result"))
        CopyDwords(result, "Options\\Results\\Grid",
                   {{"Select column", "Select Column"}, {"Sort column", "Sort Column"}});
    CopyFont("Grid\\Font", "Options\\Results\\Grid\\Font", true);
    CopySameDwords("Result", "Options\\Results\\Text",
                   {"Save Tabs As Spaces", "Tab Size", "WrapWord"});
    CopyFont("Result\\Font", "Options\\Results\\Text\\Font", false);
    if (const CRegKey workspace = OpenV5("Workspace"))
        CopyDwords(workspace, "Recently Used Lists",
                   {{"Max Items in Recnetly Used Lists", "Max Items"}});
    CopyRecentList("Recent File List", "Recently Used Lists\\Recent File List", "File%d");
    // Has to come before the data links and the "DSN-less" logins are copied, since it converts
    // those lists inside the version-5 key. Copied earlier, they would reach the profile in their
    // old form.
    UpgradeV5RecentLists();
    CopyRecentList("Recent Data Links", "Recently Used Lists\\Recent OLE DB Data Links", "DL%d");
    CopyRecentList("Recent Data Link Files", "Recently Used Lists\\Recent Data Link Files",
                   "File%d");
    // The only list rewritten on the way into the profile; the version-5 entries themselves stay
    // unchanged.
    CopyRecentList("Recent DSNs", "Recently Used Lists\\Recent ODBC Data Sources", "DSN%d",
                   StripDataSourceFolder);
    CopyRecentList("Recent DSN-less Logins1",
                   "Recently Used Lists\\Recent ODBC \"DSN-less\" Logins", "DSNLessLogin%d");
    CopySameDwords("Settings", "Settings", {"PreviewPages"});
    if (const CRegKey settings = OpenV5("Settings"))
        CopyStrings(settings, "Settings", {{"WindowPos", "WindowPos"}});
}

// Runs one conversion step of the version-5 lists unless its flag says it ran.
template <typename Step> void RunConversionStep(const QString& flag, Step step)
{
    // Full access is needed because the flag is written to this key. Without a "Configure" key the
    // flag could not be kept, so the step does not run at all.
    CRegKey configure = OpenV5("Configure", KEY_ALL_ACCESS);
    if (!configure)
        return;
    if (DWORD done = 0; ReadV5Dword(configure, flag, done) && done != 0)
        return;
    step();
    // Set after the step, so an interrupted step is tried again next time. A step that finds no
    // list to convert counts as done too.
    configure.SetDWORDValue(flag, 1);
}

// Rewrites the non-empty entries of a version-5 list in place.
void ConvertListInPlace(const QString& subkey, const QString& format)
{
    CRegKey list = OpenV5(subkey, KEY_ALL_ACCESS);
    if (!list)
        return;
    for (int i = 1; i <= kRecentEntries; ++i)
    {
        const QString entry = QString(format).replace(QLatin1String("%d"), QString::number(i));
        // Each entry is written back under its own name, so positions in the list do not change.
        // An unreadable entry is left as it is.
        if (QString value; ReadV5String(list, entry, value) && !value.isEmpty())
            list.SetStringValue(entry, ConvertV5ListEntry(value));
    }
}

// The version-5 state file's checked text; false when there is none to copy
// or it cannot be taken (error set then).
bool ReadV5StateFile(const QString& path, const SettingsFileHost& host, QByteArray& checked,
                     QString& error)
{
    QFile file(path);
    // Cleared first so that an error left by an earlier call is not reported as the reason this
    // file did not open.
    errno = 0;
    if (!file.open(QIODevice::ReadOnly))
    {
        error = "'" + path + "'.\n" + GetFileExceptionText(FileExceptionCauseFromErrno(errno));
        return false;
    }
    const QByteArray text = file.readAll();
    // The host decides whether the text is acceptable and supplies the form to be written in
    // `checked`. Without such a check the file is refused, not copied unchecked.
    if (!host.checkStateText || !host.checkStateText(text, checked, error))
    {
        error = UnknownIfEmpty(error);
        return false;
    }
    return true;
}

bool WriteStateText(const QString& path, const QByteArray& text, QString& error)
{
    // WriteWhole answers 0 or an errno value, which is turned into the same kind of message as a
    // failed open.
    const int failure = CWholeFile::WriteWhole(path, text, CWholeFile::Access::Private);
    if (failure == 0)
        return true;
    error = "'" + path + "'.\n" + GetFileExceptionText(FileExceptionCauseFromErrno(failure));
    return false;
}

} // namespace

// Splits "first | second | more" + marker + connection and passes second, first and connection on,
// in that order. For "A | B | C" + marker + "X" the new entry is made from "B", "A" and "X"; "C"
// is dropped. With fewer than two bars only the text before the marker remains, and an entry
// without a marker comes back unchanged.
QString ConvertV5ListEntry(const QString& entry)
{
    const qsizetype marker = entry.indexOf(kMarker);
    if (marker < 0)
        return entry;
    const QString head = entry.left(marker);
    const QString connection = entry.mid(marker + kMarker.size());
    const QString bar = QStringLiteral(" | ");
    const qsizetype firstBar = head.indexOf(bar);
    if (firstBar < 0)
        return head;
    const QString first = head.left(firstBar).trimmed();
    // Skips the whole separator of three characters, so the search for the second bar starts
    // behind the first one.
    const QString rest = head.mid(firstBar + bar.size());
    const qsizetype secondBar = rest.indexOf(bar);
    if (secondBar < 0)
        return head;
    return MakeDsnLessRecentEntry(rest.left(secondBar).trimmed(), first, connection);
}

// The order of the steps matters: the second fills "Recent DSN-less Logins1" from the older list
// and the third converts that new list. The flags matter as well, because running the second step
// again would overwrite converted entries with unconverted ones.
void UpgradeV5RecentLists()
{
    RunConversionStep("Recent Data LinksP",
                      [] { ConvertListInPlace("Recent Data Links", "DL%d"); });
    RunConversionStep("Recent DSN-less LoginsP",
                      []
                      {
                          const CRegKey old = OpenV5("Recent DSN-less Logins", KEY_ALL_ACCESS);
                          if (!old)
                              return;
                          CRegKey converted;
                          if (converted.Create(HKEY_CURRENT_USER,
                                               V5Path() + "\\Recent DSN-less Logins1",
                                               KEY_ALL_ACCESS) != ERROR_SUCCESS)
                              return;
                          for (int i = 1; i <= kRecentEntries; ++i)
                          {
                              const QString entry = QStringLiteral("DSNLessLogin%1").arg(i);
                              QString value;
                              if (!ReadV5String(old, entry, value) || value.isEmpty())
                                  continue;
                              // Drops a leading folder. Without a backslash lastIndexOf gives -1,
                              // so mid(0) keeps the whole text.
                              value = value.mid(value.lastIndexOf('\\') + 1);
                              // The text is put on both sides of the marker so that the next step
                              // finds the form it expects. "Work\Orders" is stored here as
                              // "Orders" + marker + "Orders", and the next step, finding no bar,
                              // reduces it to "Orders".
                              converted.SetStringValue(entry, value + kMarker + value);
                          }
                      });
    RunConversionStep("Recent DSN-less LoginsP1",
                      [] { ConvertListInPlace("Recent DSN-less Logins1", "DSNLessLogin%d"); });
}

// Names come from the key at fullKeyPath but values come through the profile functions, so both
// arguments must mean the same section. A missing key gives an empty list, not an error.
void ReadSectionStrings(const QString& fullKeyPath, const QString& section,
                        std::vector<std::pair<QString, QString>>& values)
{
    values.clear();
    CRegKey key;
    if (key.Open(HKEY_CURRENT_USER, fullKeyPath, KEY_READ) != ERROR_SUCCESS)
        return;
    DWORD count = 0;
    if (key.QueryInfo(nullptr, &count) != ERROR_SUCCESS)
        return;
    // The count is taken once, which holds because nothing is added or removed during the loop. A
    // name that cannot be read is left out and the rest are still collected.
    for (DWORD index = 0; index < count; ++index)
    {
        QString name;
        if (key.EnumValue(index, name) == ERROR_SUCCESS)
            values.emplace_back(name, GetProfileString(section, name));
    }
}

// False means that the import stopped before the settings were saved. True with a non-empty
// `error` means that the settings were imported but the state file was not.
bool ImportV5Settings(QString& error, const V5ImportRequest& request, const SettingsFileHost& host)
{
    error.clear();
    // The version-5 state file is checked before anything changes.
    const QString v5StateFile = request.installFolder + "aoefs.txt";
    QByteArray stateText;
    QString stateError;
    // The file is read only if it exists, so a missing one leaves stateError empty and is no
    // failure. installFolder must end with a separator, as the file name is simply appended to it.
    const bool copyState = QFileInfo(v5StateFile).isFile() &&
                           ReadV5StateFile(v5StateFile, host, stateText, stateError);

    CRegistryBatch oneWrite;
    // A start-up import skips the deletion and lays the version-5 values over whatever the profile
    // already holds.
    if (!request.startupImport)
    {
        CRegKey maker;
        const LONG opened = maker.Create(
            HKEY_CURRENT_USER, QStringLiteral("Software\\") + kCompanyKey, KEY_ALL_ACCESS);
        if (opened != ERROR_SUCCESS)
        {
            error = UnknownIfEmpty(GetErrorText(static_cast<std::int32_t>(opened)));
            return false;
        }
        KeptValues kept;
        // Must come before the deletion below, as the values are read from the profile that is
        // about to be removed.
        ReadKeptValues(kept, request.vistaOrLater);
        const LONG deleted = RegDeleteTree(maker, QString::fromLatin1(kProductTitle));
        maker.Close();
        // Done before the result of the deletion is looked at, so the kept values are put back
        // even when only part of the tree was removed.
        kept.WriteBack();
        // A product key that was not there is fine, since there was nothing to delete. On other
        // errors the values just put back are committed, and nothing from version 5 is copied.
        if (deleted != ERROR_SUCCESS && deleted != ERROR_FILE_NOT_FOUND)
        {
            oneWrite.Commit();
            error = UnknownIfEmpty(GetErrorText(static_cast<std::int32_t>(deleted)));
            return false;
        }
    }
    CopyV5Values();
    // Saving comes before the state file so that a failure here returns with the current state
    // file still untouched.
    if (const LONG saved = oneWrite.Commit(); saved != ERROR_SUCCESS)
    {
        error = "The imported settings could not be saved; the current settings are kept.\n" +
                UnknownIfEmpty(GetErrorText(static_cast<std::int32_t>(saved)));
        return false;
    }
    // The settings are already saved at this point, so trouble with the state file is only
    // reported in `error` and the answer stays true. A text that failed its check never reaches
    // the current state file.
    if (!stateError.isEmpty())
        error = stateError;
    else if (copyState)
        WriteStateText(host.stateFilePath, stateText, error);
    return true;
}
