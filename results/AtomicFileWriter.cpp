/*
 * Gathers bytes in a buffer and passes them to the whole-file object once 256 KiB are waiting, or
 * earlier for Overwrite and Commit. Failures before the final commit go through Raise, which
 * discards the file and then throws, so the writer is closed when the caller sees the exception.
 */
#include "results/AtomicFileWriter.h"

#include "results/FileException.h"

#include <atomic>
#include <cerrno>
#include <cstring>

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

// An err of 0 means no cause is known: the text is then that of EIO and the cause is
// genericException.
void CAtomicFileWriter::Raise(int err)
{
    const QString detail = QString::fromLocal8Bit(std::strerror(err != 0 ? err : EIO));
    Discard();
    throw CFileException(err != 0 ? FileExceptionCauseFromErrno(err)
                                  : FileExceptionCause::genericException,
                         m_strPath, detail);
}

void CAtomicFileWriter::Open()
{
    if (!m_file.Open())
        Raise(m_file.Error());
    m_bOpen = true;
    m_nWritten = 0;
    // The extra quarter lets a nearly full buffer take one more write of up to 64 KiB without
    // reallocating.
    m_buffer.reserve(kWriteChunk + kWriteChunk / 4);
}

void CAtomicFileWriter::Write(QByteArrayView bytes)
{
    // A block as large as the buffer's goes to the file as it is.
    if (m_buffer.isEmpty() && bytes.size() >= kWriteChunk)
    {
        // Only with an empty buffer, because bytes waiting there must reach the file first.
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
    // With a limit of 100 and 80 bytes written, a block of 30 fails whole, since 110 exceeds 100.
    if (fault && fault->failAfterBytes >= 0 && m_nWritten + bytes.size() > fault->failAfterBytes)
        Raise(ENOSPC);
    if (!m_file.Write(bytes))
        Raise(m_file.Error());
    m_nWritten += bytes.size();
}

void CAtomicFileWriter::Overwrite(qint64 offset, QByteArrayView bytes)
{
    if (offset < 0 || offset + bytes.size() > Size())
        Raise(EINVAL);
    // Flushed first, so the range is in the file even if it was still buffered; m_nWritten then
    // marks the end to seek back to.
    WriteOut();
    m_buffer.resize(0);
    if (!m_file.seek(offset) || !m_file.Write(bytes) || !m_file.seek(m_nWritten))
        Raise(m_file.Error() != 0 ? m_file.Error() : EINVAL);
}

void CAtomicFileWriter::Commit()
{
    WriteOut();
    const Fault* fault = g_fault.load();
    if (fault && fault->failCommit)
        Raise(EACCES);
    m_bOpen = false;
    if (!m_file.Commit())
        throw CFileException(FileExceptionCauseFromErrno(m_file.Error()), m_strPath,
                             m_file.errorString());
}

void CAtomicFileWriter::Discard()
{
    // Makes a repeated call harmless, as when the destructor runs after Raise.
    if (!m_bOpen)
        return;
    m_bOpen = false;
    m_buffer.clear();
    m_file.Discard();
}

ScopedFileFault::ScopedFileFault(const CAtomicFileWriter::Fault& fault) : m_fault(fault)
{
    g_fault.store(&m_fault);
}

ScopedFileFault::~ScopedFileFault()
{
    g_fault.store(nullptr);
}
