// CWholeFile: writes a file whole or leaves it exactly as it was. Every
// writer of the program and its layers writes its files through it.
//
// The bytes go to a temporary file beside the target ("<name>.XXXXXX"),
// straight to the system with no buffer of its own, so every write's
// failure (a full disk, a file size limit) is seen as it happens. Commit
// syncs the temporary to the disk, closes it and renames it over the
// target, each step checked; any failure on the way removes the temporary
// and leaves the target byte for byte as it was. A target that is a
// symbolic link is written where the link leads (the link stays). The new
// file takes the permissions of the file it replaces; a new one takes
// 0666 less the umask, or 0600 when asked to be private.
//
// Error() is the errno value of the first failure, for the caller to say
// in its own words (common/ErrorText.h: FileExceptionCauseFromErrno);
// errorString() is the system's text for it.
//
// A QIODevice, so writers that take a device (the recordset's persistence)
// write to it directly; it may be sought in to write over bytes already
// written. One writer per file, used by one thread; nothing throws. The
// destructor discards an uncommitted file.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QString>

class CWholeFile : public QIODevice
{
public:
    enum class Access
    {
        Shared,  // a new file: 0666 less the umask; else the old file's mode
        Private, // 0600, whatever the umask or the old file's mode
    };

    explicit CWholeFile(const QString& path, Access access = Access::Shared);
    ~CWholeFile() override;
    CWholeFile(const CWholeFile&) = delete;
    CWholeFile& operator=(const CWholeFile&) = delete;

    // The name the file was asked for.
    const QString& Path() const { return m_strPath; }

    // Creates the temporary file. False (and Error()) when it cannot be.
    bool Open();
    // Writes all of bytes; false once any write failed.
    bool Write(QByteArrayView bytes);
    // Syncs, closes and renames the temporary over the target. False, with
    // the temporary gone and the target untouched, when any write before or
    // any step of its own failed.
    bool Commit();
    // Throws the temporary away; the target stays as it was.
    void Discard();

    // The errno value of the first failure; 0 while there is none.
    int Error() const { return m_nError; }

    // Writes bytes as the whole of path in one go; 0 or the errno value of
    // the failure.
    static int WriteWhole(const QString& path, QByteArrayView bytes,
                          Access access = Access::Shared);

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_nSize; }
    bool seek(qint64 pos) override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    void Fail(int error);

    QString m_strPath;
    Access m_access;
    QByteArray m_target;    // the file the rename replaces
    QByteArray m_temporary; // empty when none exists
    int m_fd = -1;
    int m_nError = 0;
    qint64 m_nSize = 0;
    qint64 m_nPos = 0;
};
