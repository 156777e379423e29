// Saving the settings file: whole or not at all, private to the user, and
// shared safely by several instances and threads.
#include "platform/registry/detail/FileIO.h"
#include "platform/registry/detail/UnsavedKeys.h"
#include "tests/registry/RegistryTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using regtest::Dword;
using regtest::GetValue;
using regtest::SetValue;

namespace
{
// Exercises a registry store kept in one file, mostly by changing a value through one store object
// and then checking the result on three sides: the bytes and mode on disk, the names in the
// folder, and what the same or a newly built store reads back. Most tests start from a path whose
// folder does not exist yet, so they share no state; the last one looks at the process-wide
// default store and the environment variables that place it. Failures are forced either by a hook
// on single file steps or by a process limit, each held in an inner scope so that it has ended
// before the checks run.
mode_t Mode(const QString& path)
{
    struct stat info
    {
    };
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    // The mask keeps the permission, setuid, setgid and sticky bits and drops the file type, so a
    // folder's mode compares equal to plain 0700.
    return info.st_mode & 07777;
}

// Hidden files are listed too, so a leftover with a leading dot would also show up. Sorting by
// name lets the result be compared with a fixed list.
QStringList FolderEntries(const QString& file)
{
    return QDir(QFileInfo(file).path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Kept in name order to match FolderEntries. The lock file is expected to stay after a save;
// anything beyond these two names is a leftover.
const QStringList kStoreFiles{"registry.reg", "registry.reg.lock"};

TEST(RegistryStoreTest, SaveCreatesAPrivateFolderAndFileAndLeavesNoTemporaryFile)
{
    const QString file = regtest::FreshStoreFile();
    CRegistryStore store(file);
    ASSERT_EQ(SetValue(store.CurrentUser(), "A", "v", REG_DWORD, Dword(1)), ERROR_SUCCESS);
    EXPECT_EQ(Mode(QFileInfo(file).path()), 0700u);
    EXPECT_EQ(Mode(file), 0600u);
    EXPECT_EQ(FolderEntries(file), kStoreFiles);

    // A file another program left readable by others becomes private on the next save.
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
    // The data has to differ from the first write: setting the same value again does not rewrite
    // the file, and the mode would stay 0644.
    ASSERT_EQ(SetValue(store.CurrentUser(), "A", "v", REG_DWORD, Dword(2)), ERROR_SUCCESS);
    EXPECT_EQ(Mode(file), 0600u);
    EXPECT_EQ(FolderEntries(file), kStoreFiles);
}

TEST(RegistryStoreTest, TemporaryFilesLeftByACrashAreRemovedWhenTheStoreStarts)
{
    const QString file = regtest::FreshStoreFile();
    {
        // The inner scope ends this store before the leftovers are planted, so the removal has to
        // come from the start of the next one.
        CRegistryStore store(file);
        ASSERT_EQ(SetValue(store.CurrentUser(), "A", "v", REG_DWORD, Dword(1)), ERROR_SUCCESS);
    }
    const QString folder = QFileInfo(file).path();
    // Two left by a save that never reached its rename, and files that only
    // look alike, which stay.
    const QStringList stale{"registry.reg.tmp-a1B2c3", "registry.reg.tmp-XXXXXX"};
    // Each name misses in one respect. The stale names end in six characters after "tmp-"; these
    // have seven, five, another base name, or another word in place of "tmp".
    const QStringList others{"registry.reg.tmp-1234567", "registry.reg.tmp-12345",
                             "other.reg.tmp-a1B2c3", "registry.reg.damaged-20260101-000000"};
    for (const QString& name : stale + others)
        ASSERT_TRUE(regtest::WriteFileBytes(folder + QLatin1Char('/') + name, "x"));

    // Nothing is read or written between this line and the folder listing, so constructing the
    // store must be enough to clear the stale files.
    CRegistryStore store(file);
    QStringList expected = kStoreFiles + others;
    expected.sort();
    EXPECT_EQ(FolderEntries(file), expected);
    EXPECT_EQ(GetValue(store.CurrentUser(), "A", "v").data, Dword(1));
}

TEST(RegistryStoreTest, SettingAnUnchangedValueDoesNotRewriteTheFile)
{
    const QString file = regtest::FreshStoreFile();
    CRegistryStore store(file);
    ASSERT_EQ(SetValue(store.CurrentUser(), "A", "v", REG_DWORD, Dword(1)), ERROR_SUCCESS);
    struct stat first
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &first), 0);
    // Key and value names match without regard to case, so this is the same value with the same
    // data and must not cause a save. Nor must creating a key that already exists, just below.
    ASSERT_EQ(SetValue(store.CurrentUser(), "a", "V", REG_DWORD, Dword(1)), ERROR_SUCCESS);
    CRegKey existing;
    ASSERT_EQ(existing.Create(store.CurrentUser(), "A"), ERROR_SUCCESS);
    struct stat second
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &second), 0);
    // A save renames a new file over the old one while both exist, so it would change the inode
    // number. The modification time also catches a rewrite in place.
    EXPECT_EQ(first.st_ino, second.st_ino);
    EXPECT_EQ(first.st_mtim.tv_nsec, second.st_mtim.tv_nsec);
}

TEST(RegistryStoreTest, SaveIntoAReadOnlyFolderFailsAndKeepsTheOldFile)
{
    // A read-only folder refuses the temporary file; one made read-only
    // while the file is written refuses the rename.
    for (const reg::detail::FileStep refused :
         {reg::detail::FileStep::CreateTemporary, reg::detail::FileStep::Replace})
    {
        const QString file = regtest::FreshStoreFile();
        CRegistryStore store(file);
        ASSERT_EQ(SetValue(store.CurrentUser(), "A", "old", REG_DWORD, Dword(1)), ERROR_SUCCESS);
        const QByteArray before = regtest::ReadFileBytes(file);

        LONG result = ERROR_SUCCESS;
        {
            // The hook returns the errno a step should fail with, or 0 to let it run. Unlike a
            // real chmod, this also refuses a test run as root.
            const reg::detail::ScopedFileFault readOnlyFolder(
                [refused](reg::detail::FileStep step) { return step == refused ? EACCES : 0; });
            result = SetValue(store.CurrentUser(), "A", "new", REG_DWORD, Dword(2));
        }

        const int step = int(refused);
        EXPECT_EQ(result, ERROR_ACCESS_DENIED) << step;
        EXPECT_EQ(regtest::ReadFileBytes(file), before) << step;
        EXPECT_EQ(FolderEntries(file), kStoreFiles) << step;
        // Read through the same store: a failed save must also take the new value back out of
        // memory, or the program would see a setting that was never stored.
        EXPECT_EQ(GetValue(store.CurrentUser(), "A", "new").result, ERROR_FILE_NOT_FOUND) << step;
        // The folder writable again, the next change saves.
        ASSERT_EQ(SetValue(store.CurrentUser(), "A", "new", REG_DWORD, Dword(3)), ERROR_SUCCESS);
        // A new store can only know the value from the file. The temporary lives until the end of
        // the full expression, so its root handle stays valid during the read.
        EXPECT_EQ(GetValue(CRegistryStore(file).CurrentUser(), "A", "new").data, Dword(3)) << step;
    }
}

// A file-size limit makes write() fail as a full disk would, for any user.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        // The signal must be ignored before the limit drops, because its default action kills the
        // process. Once ignored, a write past the limit fails with EFBIG instead. Both settings
        // cover the whole process, so other threads' writes are limited too.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = m_saved;
        // Only the soft limit is lowered. An unprivileged process may raise that again up to the
        // hard limit, but could not undo a lowered hard limit.
        limited.rlim_cur = bytes;
        m_active = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    // Undone in reverse order: the limit is lifted first, so the old signal handling is never in
    // force while writes are still limited.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    bool Active() const { return m_active; }

private:
    rlimit m_saved{};
    void (*m_oldHandler)(int) = nullptr;
    bool m_active = false;
};

TEST(RegistryStoreTest, SaveThatRunsOutOfSpaceFailsAndKeepsTheOldFile)
{
    const QString file = regtest::FreshStoreFile();
    CRegistryStore store(file);
    ASSERT_EQ(SetValue(store.CurrentUser(), "A", "old", REG_DWORD, Dword(1)), ERROR_SUCCESS);
    const QByteArray before = regtest::ReadFileBytes(file);

    LONG result = ERROR_SUCCESS;
    {
        FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.Active());
        // The 20,000 bytes of data cannot fit under the limit of 4,096, so the write breaks off
        // after the temporary file has been created.
        result = SetValue(store.CurrentUser(), "A", "big", REG_BINARY, QByteArray(20000, 'x'));
    }
    EXPECT_EQ(result, ERROR_DISK_FULL);
    EXPECT_EQ(regtest::ReadFileBytes(file), before);
    EXPECT_EQ(FolderEntries(file), kStoreFiles);
    EXPECT_EQ(GetValue(store.CurrentUser(), "A", "big").result, ERROR_FILE_NOT_FOUND);

    // Once there is room again the same change goes through.
    EXPECT_EQ(SetValue(store.CurrentUser(), "A", "big", REG_BINARY, QByteArray(20000, 'x')),
              ERROR_SUCCESS);
    EXPECT_EQ(GetValue(CRegistryStore(file).CurrentUser(), "A", "big").data.size(), 20000);
}

TEST(RegistryStoreTest, TwoInstancesWritingDifferentValuesBothKeepThem)
{
    const QString file = regtest::FreshStoreFile();
    CRegistryStore first(file);
    // Both instances exist before either writes, so each save has to take in what the other has
    // stored since, not just write out its own earlier picture.
    CRegistryStore second(file);
    ASSERT_EQ(SetValue(first.CurrentUser(), "Shared", "from first", REG_DWORD, Dword(1)),
              ERROR_SUCCESS);
    ASSERT_EQ(SetValue(second.CurrentUser(), "Shared", "from second", REG_DWORD, Dword(2)),
              ERROR_SUCCESS);
    ASSERT_EQ(SetValue(first.CurrentUser(), "Shared\\Sub", "again", REG_DWORD, Dword(3)),
              ERROR_SUCCESS);

    // Each instance sees the other's values at once, and so does a new one.
    EXPECT_EQ(GetValue(first.CurrentUser(), "Shared", "from second").data, Dword(2));
    EXPECT_EQ(GetValue(second.CurrentUser(), "Shared\\Sub", "again").data, Dword(3));
    CRegistryStore third(file);
    EXPECT_EQ(GetValue(third.CurrentUser(), "Shared", "from first").data, Dword(1));
    EXPECT_EQ(GetValue(third.CurrentUser(), "Shared", "from second").data, Dword(2));

    // A deletion by one instance is seen by the other's open handle.
    CRegKey sub;
    ASSERT_EQ(sub.Open(first.CurrentUser(), "Shared\\Sub", KEY_READ), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteTree(second.CurrentUser(), "Shared\\Sub"), ERROR_SUCCESS);
    DWORD value = 0;
    // The open handle reports that its key was deleted, which differs from the
    // ERROR_FILE_NOT_FOUND given for a value that is missing.
    EXPECT_EQ(sub.QueryDWORDValue("again", value), ERROR_KEY_DELETED);
}

// A key opened for a read is made without a save; when another instance
// saves meanwhile, the key is still there for a value written through the
// handle, and that value's save writes it.
TEST(RegistryStoreTest, AKeyMadeForAReadOutlivesAnotherInstancesSave)
{
    const QString file = regtest::FreshStoreFile();
    CRegistryStore first(file);
    CRegistryStore second(file);
    ASSERT_EQ(SetValue(first.CurrentUser(), "Shared", "kept", REG_DWORD, Dword(1)), ERROR_SUCCESS);
    const QByteArray saved = regtest::ReadFileBytes(file);

    HKEY opened = nullptr;
    ASSERT_EQ(reg::detail::RegCreateKeyUnsaved(first.CurrentUser(), "Shared\\Read\\Section",
                                               KEY_READ | KEY_WRITE, &opened),
              ERROR_SUCCESS);
    CRegKey section(opened);
    // Unchanged bytes show that creating the key, including the missing level "Read" above it,
    // saved nothing.
    EXPECT_EQ(regtest::ReadFileBytes(file), saved);

    // The file this save writes cannot contain the new section, which so far only the first
    // instance knows about.
    ASSERT_EQ(SetValue(second.CurrentUser(), "Shared", "other", REG_DWORD, Dword(2)),
              ERROR_SUCCESS);
    // This read makes the first instance take in the other's save, the moment at which its unsaved
    // key could be lost.
    EXPECT_EQ(GetValue(first.CurrentUser(), "Shared", "other").data, Dword(2));
    CRegKey check;
    EXPECT_EQ(check.Open(first.CurrentUser(), "Shared\\Read\\Section", KEY_READ), ERROR_SUCCESS);

    ASSERT_EQ(section.SetDWORDValue("written", 3), ERROR_SUCCESS);
    CRegistryStore third(file);
    EXPECT_EQ(GetValue(third.CurrentUser(), "Shared\\Read\\Section", "written").data, Dword(3));
    EXPECT_EQ(GetValue(third.CurrentUser(), "Shared", "other").data, Dword(2));
}

TEST(RegistryStoreTest, ConcurrentWritersFromTwoInstancesLoseNothing)
{
    const QString file = regtest::FreshStoreFile();
    CRegistryStore first(file);
    CRegistryStore second(file);
    constexpr int kThreads = 4;
    constexpr int kWrites = 50;
    // One slot per thread, allocated before any starts, so the threads can record failures without
    // a lock.
    std::vector<LONG> failures(kThreads, ERROR_SUCCESS);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [&, t]
            {
                // Threads 0 and 2 share the first instance, 1 and 3 the second, so writers compete
                // both inside one instance and between two.
                const HKEY root = (t % 2 == 0 ? first : second).CurrentUser();
                for (int n = 0; n < kWrites; ++n)
                {
                    // Names and data are unique to each write: thread 2 at n = 7 stores 2007 under
                    // "t2-7". A lost or mixed-up write can therefore be traced to its thread.
                    const QString name = QString("t%1-%2").arg(t).arg(n);
                    const LONG result =
                        SetValue(root, "Concurrent", name, REG_DWORD, Dword(t * 1000 + n));
                    if (result != ERROR_SUCCESS)
                        failures[t] = result;
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(failures[t], ERROR_SUCCESS) << "thread " << t;

    CRegistryStore reader(file);
    CRegKey key;
    ASSERT_EQ(key.Open(reader.CurrentUser(), "Concurrent", KEY_READ), ERROR_SUCCESS);
    DWORD count = 0;
    ASSERT_EQ(key.QueryInfo(nullptr, &count), ERROR_SUCCESS);
    // 4 threads with 50 writes each make 200 values; the loop below then checks each one's data.
    EXPECT_EQ(count, DWORD(kThreads * kWrites));
    for (int t = 0; t < kThreads; ++t)
        for (int n = 0; n < kWrites; ++n)
        {
            DWORD value = 0;
            EXPECT_EQ(key.QueryDWORDValue(QString("t%1-%2").arg(t).arg(n), value), ERROR_SUCCESS);
            EXPECT_EQ(value, DWORD(t * 1000 + n));
        }
    EXPECT_EQ(FolderEntries(file), kStoreFiles);
}

TEST(RegistryStoreTest, RemovedFileMeansEveryValueIsGone)
{
    const QString file = regtest::FreshStoreFile();
    CRegistryStore store(file);
    ASSERT_EQ(SetValue(store.CurrentUser(), "A", "v", REG_DWORD, Dword(1)), ERROR_SUCCESS);
    // The store stays open while its file goes, so the next read has to notice this and not answer
    // from memory.
    ASSERT_TRUE(QFile::remove(file));
    EXPECT_EQ(GetValue(store.CurrentUser(), "A", "v").result, ERROR_FILE_NOT_FOUND);
}

TEST(RegistryStoreTest, DefaultStoreLivesInTheUsersConfigFolder)
{
    const QString config = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
    ASSERT_FALSE(config.isEmpty());
    EXPECT_EQ(CRegistryStore::DefaultUserFile(), config + "/Velkora/registry.reg");
    EXPECT_EQ(CRegistryStore::Default().UserFile(), config + "/Velkora/registry.reg");
    EXPECT_EQ(CRegistryStore::Default().CurrentUser(), HKEY_CURRENT_USER);

    // A null result means the variable was not set, which is different from set but empty; the end
    // of the test uses this to restore exactly what was there.
    const QByteArray saved = qgetenv("OV_HKLM_REGISTRY");
    qunsetenv("OV_HKLM_REGISTRY");
    EXPECT_EQ(CRegistryStore::DefaultMachineFile(), "/etc/xdg/Velkora/registry.reg");
    // The path follows the variable at each call, so the change takes effect at once, with no
    // restart or new store.
    qputenv("OV_HKLM_REGISTRY", "/tmp/machine.reg");
    EXPECT_EQ(CRegistryStore::DefaultMachineFile(), "/tmp/machine.reg");
    if (saved.isNull())
        qunsetenv("OV_HKLM_REGISTRY");
    else
        qputenv("OV_HKLM_REGISTRY", saved);
}

} // namespace
