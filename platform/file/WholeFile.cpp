/*
 * Replaces a file by writing a temporary beside it and renaming that over the target. Open settles
 * the target, the permissions and a fresh temporary, writes go through writeData at a position
 * kept here, and Commit syncs, closes and renames. The descriptor, the temporary's name and the
 * first error are the shared state: once an error is set the temporary is gone, and writes and
 * Commit refuse until Open starts afresh.
 */
#include "platform/file/WholeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// The file a name leads to through its symbolic links, as the system
// follows them; a name that leads nowhere yet is its own.
QString FollowLinks(const QString& path)
{
    // Renaming over a link would replace the link itself, so the target has to be the file behind
    // it. The limit of 40 steps ends a circle of links, for which the path is used as given.
    QFileInfo info(path);
    for (int depth = 0; depth < 40 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.isSymLink() ? path : info.filePath();
}

// Draws six of 62 characters. A clash is possible and is found by O_EXCL in Open; the -1 below
// leaves out the string's closing null.
QByteArray UniqueSuffix()
{
    static constexpr char kChars[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray suffix(".XXXXXX");
    for (qsizetype i = 1; i < suffix.size(); ++i)
        suffix[i] = kChars[QRandomGenerator::global()->bounded(int(sizeof kChars - 1))];
    return suffix;
}

} // namespace

CWholeFile::CWholeFile(const QString& path, Access access) : m_strPath(path), m_access(access) {}

CWholeFile::~CWholeFile()
{
    Discard();
}

// Keeps the first error, since later ones are mostly its consequences, and turns 0 into EIO so
// that a failure cannot read as success.
void CWholeFile::Fail(int error)
{
    if (m_nError == 0)
    {
        m_nError = error != 0 ? error : EIO;
        setErrorString(QString::fromLocal8Bit(std::strerror(m_nError)));
    }
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_temporary.isEmpty())
        ::unlink(m_temporary.constData());
    m_temporary.clear();
}

bool CWholeFile::Open()
{
    Discard();
    m_nError = 0;
    m_nSize = 0;
    m_nPos = 0;
    m_target = QFile::encodeName(FollowLinks(m_strPath));
    mode_t mode = m_access == Access::Private ? 0600 : 0666;
    bool bKeepMode = false;
    struct stat old
    {
    };
    if (::stat(m_target.constData(), &old) == 0)
    {
        // A folder, a device or a pipe under the name is not a file to
        // replace.
        if (!S_ISREG(old.st_mode))
        {
            Fail(S_ISDIR(old.st_mode) ? EISDIR : EINVAL);
            return false;
        }
        // A rename needs write permission on the folder only, so without this test a read-only
        // file would be replaced.
        if (::access(m_target.constData(), W_OK) != 0)
        {
            Fail(errno);
            return false;
        }
        if (m_access == Access::Shared)
        {
            // An old file of mode 0640 gives a new one of 0640, even under a umask of 077.
            mode = old.st_mode & 07777;
            bKeepMode = true;
        }
    }
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const QByteArray name = m_target + UniqueSuffix();
        // When an old mode is to be kept, the file starts as 0600, so nobody else can open it
        // before fchmod sets the final mode.
        const int fd =
            ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                   bKeepMode ? 0600 : mode);
        if (fd < 0 && (errno == EEXIST || errno == EINTR))
            continue;
        if (fd < 0)
        {
            Fail(errno);
            return false;
        }
        m_fd = fd;
        m_temporary = name;
        break;
    }
    if (m_fd < 0)
    {
        Fail(EEXIST);
        return false;
    }
    // The umask takes nothing from the mode of the file replaced, and adds
    // nothing to a private one.
    if ((bKeepMode || m_access == Access::Private) && ::fchmod(m_fd, mode) != 0)
    {
        Fail(errno);
        return false;
    }
    QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    return true;
}

bool CWholeFile::Write(QByteArrayView bytes)
{
    if (m_nError != 0 || m_fd < 0)
        return false;
    return bytes.isEmpty() || write(bytes.data(), bytes.size()) == bytes.size();
}

qint64 CWholeFile::writeData(const char* data, qint64 size)
{
    if (m_nError != 0 || m_fd < 0)
    {
        if (m_nError == 0)
            Fail(EBADF);
        return -1;
    }
    qint64 done = 0;
    while (done < size)
    {
        // A short write goes round again: if 6 of 10 bytes are taken, the next call writes 4 at
        // m_nPos + 6. The explicit offset means that seek needs no system call.
        const ssize_t written =
            ::pwrite(m_fd, data + done, std::size_t(size - done), m_nPos + done);
        if (written > 0)
            done += written;
        else if (written < 0 && errno == EINTR)
            continue;
        else
        {
            Fail(written < 0 ? errno : EIO);
            return -1;
        }
    }
    m_nPos += done;
    // Writing over earlier bytes does not shrink the size: 4 bytes at position 0 of 100 leave it
    // at 100.
    m_nSize = std::max(m_nSize, m_nPos);
    return done;
}

qint64 CWholeFile::readData(char*, qint64)
{
    return -1;
}

bool CWholeFile::seek(qint64 pos)
{
    if (pos < 0 || m_fd < 0)
        return false;
    m_nPos = pos;
    return QIODevice::seek(pos);
}

bool CWholeFile::Commit()
{
    // Covers a Commit without Open and a second Commit after a successful one.
    if (m_nError == 0 && m_fd < 0)
        Fail(EBADF);
    if (m_nError != 0)
    {
        QIODevice::close();
        return false;
    }
    const int fd = m_fd;
    // Given up before the close, so that Fail does not close the same number again, which another
    // thread may have been given by then.
    m_fd = -1;
    // The bytes must be on the disk before the rename, or a crash could leave the target's name on
    // an incomplete file.
    if (::fsync(fd) != 0)
    {
        const int error = errno;
        ::close(fd);
        Fail(error);
    }
    // The close's own failure is a write that did not reach the disk.
    else if (::close(fd) != 0 && errno != EINTR)
        Fail(errno);
    else if (::rename(m_temporary.constData(), m_target.constData()) != 0)
        Fail(errno);
    QIODevice::close();
    if (m_nError != 0)
        return false;
    m_temporary.clear();
    // The rename itself reaches the disk with the folder; the file is in
    // place whether or not this sync gets through.
    const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(m_target)).path());
    const int folderFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0)
    {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return true;
}

void CWholeFile::Discard()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_temporary.isEmpty())
        ::unlink(m_temporary.constData());
    m_temporary.clear();
    if (isOpen())
        QIODevice::close();
}

int CWholeFile::WriteWhole(const QString& path, QByteArrayView bytes, Access access)
{
    CWholeFile file(path, access);
    if (file.Open() && file.Write(bytes) && file.Commit())
        return 0;
    return file.Error() != 0 ? file.Error() : EIO;
}
