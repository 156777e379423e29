// Unattended command-line runs of the real program where nobody is there to
// help: a signal that stops a run, failures told on standard error without a
// log, a log another run holds, connection strings nobody typed (a data link
// file's), and output or log files that are symbolic links.
#include "platform/ado/Udl.h"
#include "tests/support/ClientCsv.h"
#include "tests/support/PgCluster.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/UnattendedRun.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{
using RunResult = testsupport::UnattendedResult;
using testsupport::ReadWholeFile;
using testsupport::RunUnattended;
using testsupport::UnattendedProgramFolder;
using testsupport::WriteWholeFile;

QString SqliteString(const QString& database, const QString& extra = QString())
{
    return "Provider=MSDASQL;Extended Properties=\"DRIVER={SQLite3};Database=" + database + extra +
           "\"";
}

} // namespace

class UnattendedSafetyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(UnattendedProgramFolder().isEmpty()) << "OV_PROGRAM_DIR is not set";
        home = testsupport::MakeUnattendedHome("safehome");
        database = home + "/safe.db";
    }

    QString home;
    QString database;
};

// Without -g a failing run still tells why, on standard error: a failed
// batch of -e and of -i with its file's name, and a data link file that
// cannot be read.
TEST_F(UnattendedSafetyTest, FailuresAreToldOnStandardErrorWithoutALog)
{
    WriteWholeFile(home + "/work/bad.sql", "SELECT 1\nGO\nSELECT * FROM nosuch\nGO\n");
    const struct
    {
        QStringList arguments;
        QStringList told;
    } cases[] = {
        {{"-c", SqliteString(database), "-e", "bad.sql"},
         {"[" + home + "/work/bad.sql]\nQuery batch completed with errors",
          "no such table: nosuch"}},
        {{"-c", SqliteString(database), "-i", "bad.sql", "-o", "out.csv"},
         {"[" + home + "/work/bad.sql]\nQuery batch completed with errors",
          "no such table: nosuch"}},
        {{"-c", "FILE NAME=" + home + "/work/none.udl", "-e", "bad.sql"},
         {"'" + home + "/work/none.udl'\nCannot open file. File not found."}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const RunResult run = RunUnattended(home, c.arguments);
        ASSERT_TRUE(run.finished) << "the run did not end by itself";
        EXPECT_EQ(run.exitCode, 1);
        const QString error = QString::fromLocal8Bit(run.standardError);
        for (const QString& text : c.told)
            EXPECT_TRUE(error.contains(text)) << error.toStdString();
    }
}

