// The user's home folder as the driver manager finds its odbc.ini there:
// from the user database, whatever $HOME says.
#include "platform/ado/OdbcIniFiles.h"

#include <gtest/gtest.h>

#include <QFile>

#include <optional>

#include <pwd.h>
#include <unistd.h>

namespace
{

TEST(OdbcIniFilesTest, TheHomeFolderIsTheUserDatabasesNotHomes)
{
    const passwd* entry = ::getpwuid(::getuid());
    ASSERT_TRUE(entry && entry->pw_dir) << "the test's user has no entry";
    const QString expected = QFile::decodeName(entry->pw_dir);
    ASSERT_FALSE(expected.isEmpty());
    const std::optional<QByteArray> previous =
        qEnvironmentVariableIsSet("HOME") ? std::optional(qgetenv("HOME")) : std::nullopt;
    for (const char* home : {"/nonexistent/elsewhere", ""})
    {
        SCOPED_TRACE(home);
        qputenv("HOME", home);
        EXPECT_EQ(ADODB::PasswordFileHome(), expected);
    }
    qunsetenv("HOME");
    EXPECT_EQ(ADODB::PasswordFileHome(), expected);
    if (previous)
        qputenv("HOME", *previous);
}

} // namespace
