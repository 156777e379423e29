// The per-user state file aoefs.dat. Besides the registry profile the program
// keeps three kinds of state in it: the folder each connection last used for
// files, the files opened with their connections, and a table of key and value
// pairs (the object explorer's filters). CMainApp owns one StateFileData, reads
// it once at start-up, changes it in memory while the program runs and writes
// it back at exit; these functions do the work on that data and never touch a
// window, so the caller keeps the window-side duties (wait cursor, "is the
// connection open", "is this a DB2 data source without an alias").
//
// Line formats, one entry per line, recognised in this order:
//   key + kFolderLocationMarker + folder
//   file + kFileConnectionMarker + caption + kFileConnectionMarker + connection string
//   key + "|" + value            (the key ends at the first "|")
// Any other line is dropped at the next write. The file is UTF-8; lines are
// written ending with LF, and reading accepts CR LF as well.
//
// Call everything from the user-interface thread, like the data it changes.
// Nothing here throws; failures answer false with a text that begins with the
// quoted path.
#pragma once

#include <QString>
#include <QStringList>

#include <map>

namespace statefile
{

inline constexpr char kStateFileName[] = "aoefs.dat";
inline constexpr char kFolderLocationMarker[] = "F6F9A9CA-1F60-4265-827F-88E115AB0CB9";
inline constexpr char kFileConnectionMarker[] = "715C8901-D39B-4d6d-88BC-F2DF42FBE6D9";
inline constexpr int kMaxFolderLocations = 512;
inline constexpr int kMaxFilesWithConnections = 1024;

// What CMainApp keeps of the state file.
struct StateFileData
{
    QStringList folderLocations;            // m_folderLocations, most recent first
    QStringList filesWithConnections;       // m_filesWithConnections, most recent first
    std::map<QString, QString> stateValues; // m_stateValues, ordered by key, case-sensitive
};

// The state file's path: in the application-data folder, or in the program
// folder when the application-data folder is not available (empty).
QString BuildStateFilePath(const QString& appDataFolder, const QString& programFolder);

// Replaces the contents of `data` with the file's entries. A missing file is
// created empty (mode 0600, its folder 0700 when missing). False when the
// file could not be opened, with `error` set. A damaged file (a zero byte,
// bytes that are not UTF-8, or a read that fails part-way) is never written
// over with what could be read: it is renamed to path + ".damaged-" + date
// and time, an empty file takes its place, `data` is left empty and `damage`
// holds the text to show the user; when it cannot be renamed the answer is
// false, so the caller never replaces it, and `damage` says so. At most
// kMaxFolderLocations folder locations and kMaxFilesWithConnections files are
// taken; surplus lines of those kinds are skipped while every other line is
// still read. A files-with-connections line that repeats an earlier line's file
// and connection string is skipped; paths compare case-sensitively.
bool ReadStateFile(const QString& path, StateFileData& data, QString& error, QString& damage);

// Reads a whole state file's text as ReadStateFile reads the file; false
// (data emptied) when the text is damaged.
bool ParseStateText(const QByteArray& text, StateFileData& data);

// The text WriteStateFile writes for `data` (see there what is left out).
QByteArray FormatStateFile(const StateFileData& data);

// Rewrites the file from `data`: the key and value pairs in key order, then the
// folder locations (at most kMaxFolderLocations, one per key and folder), then
// the files with connections (at most kMaxFilesWithConnections, one per file
// and caption). An entry that would not read back as itself is left out: a
// line break or zero byte anywhere, a CR at its end, a "|" in a key, or a
// marker where its kind has none. The text goes to a temporary file in the
// state file's own folder, which replaces the state file only when everything
// was written and `stateFileRead` says that the file could be read at
// start-up; the temporary file never stays behind and a failure leaves the old
// file as it was. When `savingAllowed` is false nothing happens and the answer
// is true; otherwise true when the file was replaced or did not need to be.
bool WriteStateFile(const QString& path, const StateFileData& data, bool savingAllowed,
                    bool stateFileRead, QString& error);

// Moves the values of the registry's former section "General\Folder Locations"
// into data.folderLocations (which is emptied first) and deletes that section.
void MigrateFolderLocations(StateFileData& data);

// Reduces `path` to its folder (the text before its last '/'; "/" for a file
// in the root folder) and removes every folder location key + marker + folder.
void RemoveFolderLocation(StateFileData& data, QString& path, const QString& key);

// Remembers the folder of a file loaded or saved under a connection: the
// folder location of the caption's safe key moves to the front of the list,
// and the folder becomes the profile's "File Open Initial Dir".
void RememberFileFolder(StateFileData& data, const QString& path, const QString& connectionCaption);

// The folder remembered for a connection, or empty. First the entry of `key`
// itself; failing that, the first entry whose key holds the caption's
// "{DBMS version}" part in safe form (or the caption itself when it has no
// "{"). A remembered folder that no longer exists is removed from the list.
QString FindFolderLocation(StateFileData& data, const QString& key, const QString& caption);

// Records that `file` was used with a connection: the entry of the same file
// and caption is replaced by a new one at the front of the list. Line breaks
// are removed from the connection string. Nothing happens for an empty file.
void MakeFileConnectionEntry(StateFileData& data, const QString& file,
                             const QString& connectionCaption,
                             const QString& connectionStringNoPassword);

} // namespace statefile
