#include "platform/registry/detail/FileIO.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace reg::detail
{
namespace
{
class UniqueFd
{
public:
    explicit UniqueFd(int fd) : m_fd(fd) {}
    ~UniqueFd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int Get() const { return m_fd; }
    // Closes now, reporting the result (a delayed write error shows here).
    bool Close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

bool WriteAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0)
    {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

std::mutex g_faultMutex;
std::function<int(FileStep)> g_fault;

// The errno value an installed fault gives the step, or 0.
int InjectedFault(FileStep step)
{
    std::lock_guard guard(g_faultMutex);
    return g_fault ? g_fault(step) : 0;
}

void SyncFolder(const QString& folder)
{
    UniqueFd fd(::open(Native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() >= 0)
        ::fsync(fd.Get());
}
} // namespace

FileIdentity StatFile(const QString& path)
{
    struct stat info
    {
    };
    if (::stat(Native(path).constData(), &info) != 0)
        return {};
    FileIdentity identity;
    identity.exists = true;
    identity.device = info.st_dev;
    identity.inode = info.st_ino;
    identity.size = info.st_size;
    identity.mtimeNs = std::int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return identity;
}

FileLock::~FileLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // closing releases the flock
}

bool FileLock::Lock(const QString& path, int& error)
{
    m_fd = ::open(Native(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0)
    {
        error = errno;
        return false;
    }
    while (::flock(m_fd, LOCK_EX) != 0)
    {
        if (errno != EINTR)
        {
            error = errno;
            return false;
        }
    }
    return true;
}

bool EnsurePrivateFolder(const QString& folder, int& error)
{
    struct stat info
    {
    };
    if (::stat(Native(folder).constData(), &info) == 0)
    {
        if (S_ISDIR(info.st_mode))
            return true;
        error = ENOTDIR;
        return false;
    }
    const QString parent = QFileInfo(folder).path();
    if (parent != folder && !EnsurePrivateFolder(parent, error))
        return false;
    if (::mkdir(Native(folder).constData(), 0700) != 0 && errno != EEXIST)
    {
        error = errno;
        return false;
    }
    return true;
}

bool ReadWholeFile(const QString& path, QByteArray& bytes, int& error)
{
    UniqueFd fd(::open(Native(path).constData(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0)
    {
        error = errno;
        return false;
    }
    bytes.clear();
    char buffer[65536];
    for (;;)
    {
        const ssize_t got = ::read(fd.Get(), buffer, sizeof buffer);
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        if (got == 0)
            return true;
        bytes.append(buffer, got);
    }
}

bool WriteFileAtomically(const QString& path, const QByteArray& bytes, int& error)
{
    if (const int fault = InjectedFault(FileStep::CreateTemporary))
    {
        error = fault;
        return false;
    }
    QByteArray temporary = Native(path) + ".tmp-XXXXXX";
    UniqueFd fd(::mkostemp(temporary.data(), O_CLOEXEC)); // mkostemp creates with mode 0600
    if (fd.Get() < 0)
    {
        error = errno;
        return false;
    }
    const bool written = WriteAll(fd.Get(), bytes) && ::fsync(fd.Get()) == 0 && fd.Close();
    const int fault = written ? InjectedFault(FileStep::Replace) : 0;
    if (fault)
        errno = fault;
    if (!written || fault || ::rename(temporary.constData(), Native(path).constData()) != 0)
    {
        error = errno;
        ::unlink(temporary.constData());
        return false;
    }
    SyncFolder(QFileInfo(path).path());
    return true;
}

QStringList TemporaryFiles(const QString& path)
{
    const QFileInfo info(path);
    const QDir folder = info.dir();
    // The suffix mkostemp fills in WriteFileAtomically.
    const QString prefix = info.fileName() + QStringLiteral(".tmp-");
    constexpr int kUniqueChars = 6;
    QStringList files;
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (name.size() == prefix.size() + kUniqueChars && name.startsWith(prefix))
            files.append(folder.filePath(name));
    return files;
}

bool RenameNoReplace(const QString& from, const QString& to, int& error)
{
    if (const int fault = InjectedFault(FileStep::MoveAside))
    {
        error = fault;
        return false;
    }
    const QByteArray source = Native(from);
    const QByteArray target = Native(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) ==
        0)
        return true;
    if (errno == EINVAL && !QFileInfo::exists(to))
    {
        // The file system cannot rename without replacing; the caller holds the
        // store's lock, so the plain rename is not racing our own instances.
        if (::rename(source.constData(), target.constData()) == 0)
            return true;
    }
    error = errno;
    return false;
}

ScopedFileFault::ScopedFileFault(std::function<int(FileStep)> fault)
{
    std::lock_guard guard(g_faultMutex);
    g_fault = std::move(fault);
}

ScopedFileFault::~ScopedFileFault()
{
    std::lock_guard guard(g_faultMutex);
    g_fault = nullptr;
}

} // namespace reg::detail
