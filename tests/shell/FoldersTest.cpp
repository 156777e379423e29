/*
 * Checks the functions that answer and create folders: the temporary folder, the program's own
 * path, the user's special folders and the making of nested folders, with results given as Windows
 * error codes. Most tests work below a new temporary folder or the test home. The environment and
 * the umask belong to the whole process, so a test that changes them puts them back before it
 * ends.
 */
#include "platform/shell/Folders.h"
#include "platform/com/LastError.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>
#include <optional>
#include <sys/stat.h>

namespace
{
// Sets or clears an environment variable for one test and restores it.
class ScopedEnv
{
public:
    // The name is kept as a pointer and must outlive the object, as the literals used here do. The
    // old value is copied, because setenv may make the pointer from getenv invalid. A null value
    // clears the variable.
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = QByteArray(old);
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // An empty optional means the variable was not set before, which differs from being set to an
    // empty text, so it is removed again.
    ~ScopedEnv()
    {
        if (m_old)
            ::setenv(m_name, m_old->constData(), 1);
        else
            ::unsetenv(m_name);
    }
    // A copy would restore the same variable a second time, possibly after someone else had
    // changed it.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    std::optional<QByteArray> m_old;
};

TEST(FoldersTest, TempPathEndsInASeparator)
{
    struct Case
    {
        const char* tmpdir;
        const char* expected;
    };
    // An unset, empty or relative TMPDIR falls back to "/tmp/". An absolute one is cleaned and
    // gets exactly one separator at its end: "/a//b/./c/" gives "/a/b/c/".
    const Case cases[] = {
        {nullptr, "/tmp/"},        {"", "/tmp/"},
        {"/var/tmp", "/var/tmp/"}, {"/var/tmp/", "/var/tmp/"},
        {"relative/tmp", "/tmp/"}, {"/a//b/./c/", "/a/b/c/"},
    };
    for (const Case& c : cases)
    {
        ScopedEnv env("TMPDIR", c.tmpdir);
        EXPECT_EQ(shell::GetTempPath(), QString(c.expected)) << (c.tmpdir ? c.tmpdir : "(unset)");
    }
}

TEST(FoldersTest, ModuleFileNameIsThisProgram)
{
    EXPECT_EQ(shell::GetModuleFileName(), QCoreApplication::applicationFilePath());
}

TEST(FoldersTest, SpecialFoldersFollowTheXdgFolders)
{
    struct Case
    {
        shell::SpecialFolder folder;
        QString expected;
    };
    const Case cases[] = {
        {shell::SpecialFolder::Personal, testsupport::TestHome() + "/Documents"},
        {shell::SpecialFolder::LocalAppData, testsupport::TestHome() + "/data"},
        {shell::SpecialFolder::Desktop, testsupport::TestHome() + "/Desktop"},
    };
    for (const Case& c : cases)
    {
        QString path;
        // Starts as a value other than success, so the check below shows that the call sets it.
        unsigned error = 1;
        EXPECT_TRUE(shell::SHGetFolderPath(c.folder, false, path, error));
        EXPECT_EQ(path, c.expected);
        EXPECT_EQ(error, ERROR_SUCCESS);
    }
}

TEST(FoldersTest, SpecialFolderIsCreatedOnRequest)
{
    // Two levels are missing. Without the create flag the path is answered and nothing is made,
    // with it both levels are.
    const QString dataHome = testsupport::MakeTempFolder("xdgdata") + "/not/yet";
    ScopedEnv env("XDG_DATA_HOME", dataHome.toUtf8().constData());
    QString path;
    unsigned error = 0;
    ASSERT_TRUE(shell::SHGetFolderPath(shell::SpecialFolder::LocalAppData, false, path, error));
    EXPECT_EQ(path, dataHome);
    EXPECT_FALSE(QFileInfo(dataHome).isDir());
    ASSERT_TRUE(shell::SHGetFolderPath(shell::SpecialFolder::LocalAppData, true, path, error));
    EXPECT_TRUE(QFileInfo(dataHome).isDir());
}

// The permission bits of a folder, or -1 when it cannot be looked at.
int ModeOf(const QString& path)
{
    // The word "struct" is needed because the function stat has the same name as the type.
    struct stat info
    {
    };
    // The mask keeps the permission bits with set-id and sticky bits, and drops the file type that
    // st_mode also holds.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0
               ? static_cast<int>(info.st_mode & 07777)
               : -1;
}

// The data folder holds the user's state; other users may not look in.
TEST(FoldersTest, DataFoldersAreCreatedPrivateToTheUser)
{
    // With this mask a folder made in the ordinary way gets 0777 less 022, that is 0755. A mode of
    // 0700 can then only come from the code under test.
    const mode_t oldMask = ::umask(022);
    const QString base = testsupport::MakeTempFolder("privatefolders");
    // Set outright, since chmod ignores the umask, to give an existing folder a known mode that is
    // not private and must still be there later.
    ASSERT_EQ(::chmod(QFile::encodeName(base).constData(), 0755), 0);
    {
        const QString dataHome = base + "/data/home";
        ScopedEnv env("XDG_DATA_HOME", dataHome.toUtf8().constData());
        QString path;
        unsigned error = 0;
        ASSERT_TRUE(shell::SHGetFolderPath(shell::SpecialFolder::LocalAppData, true, path, error));
        // The parents made on the way must be private too, not just the last folder.
        EXPECT_EQ(ModeOf(base + "/data"), 0700);
        EXPECT_EQ(ModeOf(dataHome), 0700);
    }

    const QString nested = base + "/state/Velkora/OVADO61";
    EXPECT_EQ(shell::CreatePrivateDirectory(nested), unsigned(ERROR_SUCCESS));
    for (const QString& folder : {base + "/state", base + "/state/Velkora", nested})
        EXPECT_EQ(ModeOf(folder), 0700) << folder.toStdString();
    EXPECT_EQ(shell::CreatePrivateDirectory(nested), unsigned(ERROR_ALREADY_EXISTS));
    // An existing folder keeps its mode.
    EXPECT_EQ(ModeOf(base), 0755);

    // Folders the user asks for follow the umask as before.
    EXPECT_EQ(shell::SHCreateDirectoryEx(base + "/open"), unsigned(ERROR_SUCCESS));
    // The counterpart to the private folders: the same umask leaves this one readable by others.
    EXPECT_EQ(ModeOf(base + "/open"), 0755);
    ::umask(oldMask);
}

TEST(FoldersTest, CreateDirectoryReportsLikeTheShell)
{
    const QString root = testsupport::MakeTempFolder("mkdir");
    QFile file(root + "/file");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    struct Case
    {
        QString path;
        unsigned result;
        bool folderAfter;
    };
    // The order matters: the first case makes the folder that the next two find, once with a
    // separator at the end. A file in the folder's own place and a file in place of a parent give
    // different codes. A relative or empty path is refused.
    const Case cases[] = {
        {root + "/new/nested/deep", ERROR_SUCCESS, true},
        {root + "/new/nested/deep", ERROR_ALREADY_EXISTS, true},
        {root + "/new/nested/deep/", ERROR_ALREADY_EXISTS, true},
        {root + "/file", ERROR_FILE_EXISTS, false},
        {root + "/file/sub", ERROR_PATH_NOT_FOUND, false},
        {"relative/folder", ERROR_BAD_PATHNAME, false},
        {"", ERROR_BAD_PATHNAME, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(shell::SHCreateDirectoryEx(c.path), c.result) << c.path.toStdString();
        if (!c.path.isEmpty())
        {
            EXPECT_EQ(QFileInfo(c.path).isDir(), c.folderAfter) << c.path.toStdString();
        }
    }
}

// A folder named through a link and ".." is made where the system's walk of
// the name leads (above the link's target), never where the cleaned text
// would put it (beside the link).
TEST(FoldersTest, CreateDirectoryWalksTheNameAsTheSystemDoes)
{
    const QString root = testsupport::MakeTempFolder("mkdirlink");
    // The link leads to "elsewhere/sub", so "link/.." is "elsewhere" and the new folder belongs in
    // "elsewhere/made/deep". Shortening the text first would turn "link/../made" into "made"
    // directly below the root.
    ASSERT_TRUE(QDir().mkpath(root + "/elsewhere/sub"));
    ASSERT_TRUE(QFile::link(root + "/elsewhere/sub", root + "/link"));
    EXPECT_EQ(shell::SHCreateDirectoryEx(root + "/link/../made/deep"), unsigned(ERROR_SUCCESS));
    EXPECT_TRUE(QFileInfo(root + "/elsewhere/made/deep").isDir());
    EXPECT_FALSE(QFileInfo::exists(root + "/made"));
    // The check for an existing folder has to follow the link in the same way, or the second call
    // would not find what the first one made.
    EXPECT_EQ(shell::SHCreateDirectoryEx(root + "/link/../made/deep"),
              unsigned(ERROR_ALREADY_EXISTS));
}

} // namespace
