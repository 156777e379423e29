// File operations behind the settings store: telling whether the file changed
// since it was read, an inter-process lock, a private folder, and writing a
// file whole or not at all. Failures answer false with the errno value.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace reg::detail
{

// What identifies one version of a file: every save renames a new file into
// place, so device, inode, size and modification time together change with it.
struct FileIdentity
{
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t mtimeNs = 0;

    bool operator==(const FileIdentity&) const = default;
};

FileIdentity StatFile(const QString& path);

// Holds an exclusive flock on a lock file for its lifetime. Separate objects
// exclude each other even within one process, since each opens the file anew.
class FileLock
{
public:
    FileLock() = default;
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Creates the lock file (mode 0600) when missing and waits for the lock.
    bool Lock(const QString& path, int& error);

private:
    int m_fd = -1;
};

// Creates the folder and any missing parent with mode 0700.
bool EnsurePrivateFolder(const QString& folder, int& error);

bool ReadWholeFile(const QString& path, QByteArray& bytes, int& error);

// Writes a temporary file (mode 0600) next to `path`, flushes it to disk and
// renames it over `path`. On failure the temporary file is removed and `path`
// is untouched.
bool WriteFileAtomically(const QString& path, const QByteArray& bytes, int& error);

// The temporary files WriteFileAtomically leaves next to `path` when the
// program ends between writing one and renaming it, as full paths. Removing
// them is only safe while the file lock is held, since every writer holds it.
QStringList TemporaryFiles(const QString& path);

// Renames without replacing an existing file.
bool RenameNoReplace(const QString& from, const QString& to, int& error);

// The steps of a file change that can fail for lack of rights or space.
enum class FileStep
{
    CreateTemporary, // the temporary file WriteFileAtomically writes
    Replace,         // its rename over the file
    MoveAside        // RenameNoReplace
};

// While one lives, each step for which `fault` answers an errno value fails
// with it before touching anything. Tests use it to provoke the failures a
// read-only folder gives, which file modes cannot for the superuser. One at a
// time per process.
class ScopedFileFault
{
public:
    explicit ScopedFileFault(std::function<int(FileStep)> fault);
    ~ScopedFileFault();
    ScopedFileFault(const ScopedFileFault&) = delete;
    ScopedFileFault& operator=(const ScopedFileFault&) = delete;
};

} // namespace reg::detail
