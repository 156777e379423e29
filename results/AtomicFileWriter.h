// CAtomicFileWriter: the exports' and reports' way to write a file whole or
// not at all, through the platform's CWholeFile: the bytes go to a
// temporary file beside the target, every write checked as the system
// answers it; Commit renames it over the target only once everything is
// written and synced, so a failed or abandoned write (an exception, a
// stop, a full disk) never touches an existing file and leaves nothing
// under the target's name. Writes are collected in a buffer and handed to
// the file in large blocks.
//
// One writer per file, used by one thread. Open, Write and Commit raise
// CFileException (cause and target path) on failure; the destructor
// discards an uncommitted file and never throws.
//
// Tests make the file system fail on purpose through ScopedFileFault, since
// a test run as root cannot make a folder refuse writes: while one exists,
// every writer of the process fails at the planned point as the file system
// would (disk full, or the final rename refused).
#pragma once

#include "platform/file/WholeFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class CAtomicFileWriter
{
public:
    explicit CAtomicFileWriter(const QString& path);
    ~CAtomicFileWriter();
    CAtomicFileWriter(const CAtomicFileWriter&) = delete;
    CAtomicFileWriter& operator=(const CAtomicFileWriter&) = delete;

    const QString& Path() const { return m_strPath; }

    void Open();
    void Write(QByteArrayView bytes);
    void Write(const QByteArray& bytes) { Write(QByteArrayView(bytes)); }
    void Write(const QString& text) { Write(text.toUtf8()); }
    // Writes bytes over ones already written, starting at offset (a format
    // that fills in a count once its rows are out); the file goes on at its
    // end afterwards.
    void Overwrite(qint64 offset, QByteArrayView bytes);
    // How many bytes have been written so far.
    qint64 Size() const { return m_nWritten + m_buffer.size(); }
    // Flushes, syncs and puts the file in place of the target.
    void Commit();
    // Throws the file away; the target stays as it was.
    void Discard();

    // The planned failure of ScopedFileFault.
    struct Fault
    {
        qint64 failAfterBytes = -1; // fail the write that passes this many bytes
        bool failCommit = false;    // refuse the final rename
    };

private:
    void WriteOut();
    void WriteOut(QByteArrayView bytes);
    [[noreturn]] void Raise(int err);

    QString m_strPath;
    CWholeFile m_file;
    QByteArray m_buffer;
    qint64 m_nWritten = 0;
    bool m_bOpen = false;
};

// While it exists, every CAtomicFileWriter of the process fails as planned.
class ScopedFileFault
{
public:
    explicit ScopedFileFault(const CAtomicFileWriter::Fault& fault);
    ~ScopedFileFault();
    ScopedFileFault(const ScopedFileFault&) = delete;
    ScopedFileFault& operator=(const ScopedFileFault&) = delete;

private:
    CAtomicFileWriter::Fault m_fault;
};
