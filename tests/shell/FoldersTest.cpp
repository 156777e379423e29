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

namespace
{
// Sets or clears an environment variable for one test and restores it.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = QByteArray(old);
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_old)
            ::setenv(m_name, m_old->constData(), 1);
        else
            ::unsetenv(m_name);
    }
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
        unsigned error = 1;
        EXPECT_TRUE(shell::SHGetFolderPath(c.folder, false, path, error));
        EXPECT_EQ(path, c.expected);
        EXPECT_EQ(error, ERROR_SUCCESS);
    }
}

TEST(FoldersTest, SpecialFolderIsCreatedOnRequest)
{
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

} // namespace
