// Registering the program as the desktop's opener of a kind of file: the
// document then opens with it (as FindExecutable and xdg-open see it),
// other associations in mimeapps.list are kept, registering twice leaves
// one default, and taking it back removes only this program's default.
#include "platform/shell/FileTypes.h"
#include "platform/shell/Launch.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>
#include <vector>

namespace
{
using testsupport::ScopedEnv;

// Points the XDG folders at a new temporary tree, so registering changes neither the user's own
// associations nor depends on the programs installed on the machine. The variables stay set for as
// long as m_env holds its objects.
class FileTypesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_root = testsupport::MakeTempFolder("filetypes");
        for (const char* sub : {"data/applications", "config", "sysdata", "sysconfig", "bin"})
            QDir().mkpath(m_root + "/" + sub);
        // The system's MIME type database, without the system's applications.
        QFile::link("/usr/share/mime", m_root + "/sysdata/mime");
        m_env.push_back(std::make_unique<ScopedEnv>("XDG_DATA_HOME", m_root + "/data"));
        m_env.push_back(std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", m_root + "/config"));
        m_env.push_back(std::make_unique<ScopedEnv>("XDG_DATA_DIRS", m_root + "/sysdata"));
        m_env.push_back(std::make_unique<ScopedEnv>("XDG_CONFIG_DIRS", m_root + "/sysconfig"));
        // Without a current desktop, no list meant for one desktop, such as "gnome-mimeapps.list",
        // can come before the plain mimeapps.list that the tests read.
        m_env.push_back(std::make_unique<ScopedEnv>("XDG_CURRENT_DESKTOP", QString()));
        m_document = m_root + "/query.sql";
        WriteFile(m_document, "select 1;\n");
    }

    // Ends the changes to the environment before the next test sets up its own.
    void TearDown() override { m_env.clear(); }

    // A failed ASSERT leaves only this helper, not the test that called it. The file is closed
    // when it goes out of scope.
    static void WriteFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A file that cannot be opened reads as empty.
    static QByteArray ReadFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // An executable program at path.
    QString MakeProgram(const QString& name)
    {
        const QString path = m_root + "/bin/" + name;
        WriteFile(path, "#!/bin/sh\nexit 0\n");
        // Adds the execute permission to those the new file already has, as a file just written
        // cannot be run.
        QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
        return path;
    }

    // Registers when bRegister is true and takes the registration back when it is false. An error
    // text counts as a failure even if the call reports success, so tests that expect a failure
    // call shell::RegisterFileType themselves.
    bool Register(const QString& program, bool bRegister)
    {
        QString error;
        const bool bDone = shell::RegisterFileType("ovado61", "Orvane (using ADO) 6.1", program,
                                                   "application/sql", bRegister, error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return bDone;
    }

    // The list lies in the folder that SetUp gives as XDG_CONFIG_HOME.
    QString MimeApps() const { return m_root + "/config/mimeapps.list"; }

    QString m_root;
    QString m_document;
    std::vector<std::unique_ptr<ScopedEnv>> m_env;
};

TEST_F(FileTypesTest, ARegisteredProgramOpensTheDocumentWhateverItsPathHolds)
{
    // In a desktop entry's command line a blank separates arguments, "$" needs escaping inside
    // quotes and "%f" stands for the opened file. The second name has all three, so it works only
    // if each is written as plain text.
    for (const QString& name : {QStringLiteral("OVADO61"), QStringLiteral("with blank $HOME %f")})
    {
        SCOPED_TRACE(name.toStdString());
        const QString program = MakeProgram(name);
        // Checked beforehand, so the match after registering can only come from the registration.
        EXPECT_NE(shell::FindExecutable(m_document), program);
        ASSERT_TRUE(Register(program, true));
        EXPECT_EQ(shell::FindExecutable(m_document), program);
        ASSERT_TRUE(Register(program, false));
        EXPECT_NE(shell::FindExecutable(m_document), program);
        // Taking back removes the desktop entry as well as the default.
        EXPECT_FALSE(QFile::exists(m_root + "/data/applications/ovado61.desktop"));
    }
}

TEST_F(FileTypesTest, OtherAssociationsAreKeptAndRegisteringTwiceLeavesOneDefault)
{
    // The list starts with another program as the default for SQL, and with entries for other
    // types in two sections that must come through unchanged.
    WriteFile(MimeApps(), "[Added Associations]\n"
                          "text/plain=editor.desktop;\n"
                          "\n"
                          "[Default Applications]\n"
                          "application/sql=other.desktop;\n"
                          "text/html=browser.desktop;\n");
    const QString program = MakeProgram("OVADO61");
    ASSERT_TRUE(Register(program, true));
    ASSERT_TRUE(Register(program, true));
    // The new default takes the place of "other.desktop" on the same line, and the second
    // registration adds nothing.
    EXPECT_EQ(ReadFile(MimeApps()), QByteArray("[Added Associations]\n"
                                               "text/plain=editor.desktop;\n"
                                               "\n"
                                               "[Default Applications]\n"
                                               "application/sql=ovado61.desktop;\n"
                                               "text/html=browser.desktop;\n"));
    ASSERT_TRUE(Register(program, false));
    // The whole line for SQL goes. The earlier default, "other.desktop", is not brought back.
    EXPECT_EQ(ReadFile(MimeApps()), QByteArray("[Added Associations]\n"
                                               "text/plain=editor.desktop;\n"
                                               "\n"
                                               "[Default Applications]\n"
                                               "text/html=browser.desktop;\n"));
}

TEST_F(FileTypesTest, TakingBackLeavesAnotherProgramsDefaultAlone)
{
    const QByteArray other = "[Default Applications]\napplication/sql=other.desktop;\n";
    WriteFile(MimeApps(), other);
    // This program was not registered before. Taking it back still succeeds, and the list stays
    // the same to the byte.
    ASSERT_TRUE(Register(MakeProgram("OVADO61"), false));
    EXPECT_EQ(ReadFile(MimeApps()), other);
}

TEST_F(FileTypesTest, AnUnwritableListFailsWithATextAndLeavesTheFileAsItWas)
{
    // A folder where the list should be cannot be replaced by a file.
    const QString program = MakeProgram("OVADO61");
    ASSERT_TRUE(QDir().mkpath(MimeApps()));
    // Called directly because the Register helper treats an error text as a failure, and here one
    // is expected.
    QString error;
    EXPECT_FALSE(shell::RegisterFileType("ovado61", "Orvane (using ADO) 6.1", program,
                                         "application/sql", true, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QFileInfo(MimeApps()).isDir());
}

} // namespace
