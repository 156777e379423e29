#include "results/AtomicFileWriter.h"

#include "results/FileException.h"

#include <QFileInfo>

#include <atomic>
#include <cerrno>

namespace
{

constexpr qsizetype kWriteChunk = 256 * 1024;

std::atomic<const CAtomicFileWriter::Fault*> g_fault{nullptr};

} // namespace

CAtomicFileWriter::CAtomicFileWriter(const QString& path) : m_strPath(path), m_file(path) {}

CAtomicFileWriter::~CAtomicFileWriter()
{
    Discard();
}

void CAtomicFileWriter::Raise(int err)
{
    const QString detail = m_file.errorString();
    Discard();
    throw CFileException(err != 0 ? FileExceptionCauseFromErrno(err)
                                  : FileExceptionCause::genericException,
                         m_strPath, detail);
}

void CAtomicFileWriter::Open()
{
    errno = 0;
    if (!m_file.open(QIODevice::WriteOnly))
    {
        // A folder under the file's name is refused before the system is
        // asked, so no error number tells it: it is the system's EISDIR.
        Raise(errno == 0 && QFileInfo(m_strPath).isDir() ? EISDIR : errno);
    }
    m_bOpen = true;
    m_nWritten = 0;
    m_buffer.reserve(kWriteChunk + kWriteChunk / 4);
}

void CAtomicFileWriter::Write(QByteArrayView bytes)
{
    // A block as large as the buffer's goes to the file as it is.
    if (m_buffer.isEmpty() && bytes.size() >= kWriteChunk)
    {
        WriteOut(bytes);
        return;
    }
    m_buffer += bytes;
    if (m_buffer.size() >= kWriteChunk)
        WriteOut();
}

void CAtomicFileWriter::WriteOut()
{
    WriteOut(m_buffer);
    m_buffer.resize(0); // keeps the buffer's memory for the next block
}

void CAtomicFileWriter::WriteOut(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;
    const Fault* fault = g_fault.load();
    if (fault && fault->failAfterBytes >= 0 && m_nWritten + bytes.size() > fault->failAfterBytes)
        Raise(ENOSPC);
    errno = 0;
    if (m_file.write(bytes.data(), bytes.size()) != bytes.size())
        Raise(errno);
    m_nWritten += bytes.size();
}

void CAtomicFileWriter::Overwrite(qint64 offset, QByteArrayView bytes)
{
    if (offset < 0 || offset + bytes.size() > Size())
        Raise(EINVAL);
    WriteOut();
    m_buffer.resize(0);
    errno = 0;
    if (!m_file.seek(offset) || m_file.write(bytes.data(), bytes.size()) != bytes.size() ||
        !m_file.seek(m_nWritten))
        Raise(errno);
}

void CAtomicFileWriter::Commit()
{
    WriteOut();
    const Fault* fault = g_fault.load();
    if (fault && fault->failCommit)
        Raise(EACCES);
    errno = 0;
    if (!m_file.commit())
    {
        const int err = errno;
        m_bOpen = false;
        throw CFileException(err != 0 ? FileExceptionCauseFromErrno(err)
                                      : FileExceptionCause::genericException,
                             m_strPath, m_file.errorString());
    }
    m_bOpen = false;
}

void CAtomicFileWriter::Discard()
{
    if (!m_bOpen)
        return;
    m_bOpen = false;
    m_buffer.clear();
    m_file.cancelWriting();
    m_file.commit(); // after cancelWriting this only removes the temporary file
}

ScopedFileFault::ScopedFileFault(const CAtomicFileWriter::Fault& fault) : m_fault(fault)
{
    g_fault.store(&m_fault);
}

ScopedFileFault::~ScopedFileFault()
{
    g_fault.store(nullptr);
}
