// Unattended -i runs of the real program: a SQL file executed and its result
// sets saved in the output file's format, on SQLite and PostgreSQL, the
// delimited text compared with what psql --csv writes of the same query.
#include "tests/support/PgCluster.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/UnattendedRun.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

namespace
{
using RunResult = testsupport::UnattendedResult;
using testsupport::ReadWholeFile;
using testsupport::RunUnattended;
using testsupport::UnattendedProgramFolder;
using testsupport::WriteWholeFile;

QString MakeHome()
{
    return testsupport::MakeUnattendedHome("savehome");
}

// Delimited text read as RFC 4180 records: fields split at commas, quoted
// fields unquoted with doubled quotes undone; CR LF and LF both end a record.
QList<QStringList> ReadCsv(const QString& text)
{
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;
    bool any = false;
    for (qsizetype i = 0; i < text.size(); ++i)
    {
        const QChar c = text[i];
        if (quoted)
        {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"')
            {
                field += '"';
                ++i;
            }
            else if (c == '"')
                quoted = false;
            else
                field += c;
            continue;
        }
        if (c == '"')
        {
            quoted = true;
            any = true;
        }
        else if (c == ',')
        {
            record << field;
            field.clear();
        }
        else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        else if (c == '\n')
        {
            record << field;
            records << record;
            record.clear();
            field.clear();
            any = false;
        }
        else
        {
            field += c;
            any = true;
        }
    }
    if (any || !field.isEmpty() || !record.isEmpty())
    {
        record << field;
        records << record;
    }
    return records;
}

QString SqliteString(const QString& database)
{
    return "Provider=MSDASQL;Extended Properties=\"DRIVER={SQLite3};Database=" + database + "\"";
}
} // namespace

class BatchSaveRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(UnattendedProgramFolder().isEmpty()) << "OV_PROGRAM_DIR is not set";
        home = MakeHome();
        database = home + "/save.db";
        WriteWholeFile(home + "/work/one.sql", "SELECT 1 AS a, 'x,y' AS b\nGO\n");
    }

    QString home;
    QString database;
};

// Each output extension, in any case, gives its format; the output folder
// is made.
TEST_F(BatchSaveRunTest, EachOutputFormatIsWritten)
{
    const struct
    {
        const char* name;
        QByteArray contains;
    } cases[] = {
        {"out.csv", "\"a\",\"b\"\r\n\"1\",\"x,y\"\r\n"},
        {"out.TXT", "\"a\",\"b\"\r\n\"1\",\"x,y\"\r\n"},
        {"out.html", "<TD valign=\"top\">x,y</TD>"},
        {"out.HTM", "<TD valign=\"top\">x,y</TD>"},
        {"out.xml", "x,y"},
        // A TableGram holds its texts in UTF-16.
        {"out.adtg", QByteArray("x\0,\0y\0", 6)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const QString output = home + "/out/" + c.name;
        const RunResult run =
            RunUnattended(home, {"-c", SqliteString(database), "-i", "one.sql", "-o", output});
        ASSERT_TRUE(run.finished) << "the run did not end by itself";
        EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
        const QByteArray bytes = ReadWholeFile(output);
        EXPECT_TRUE(bytes.contains(c.contains)) << bytes.toStdString();
    }
    EXPECT_TRUE(ReadWholeFile(home + "/out/out.xml").startsWith("<xml "));
    EXPECT_TRUE(ReadWholeFile(home + "/out/out.adtg").startsWith("\x01\x07TG"));
}

// -k, -d and -nf shape the delimited text.
TEST_F(BatchSaveRunTest, QualifierDelimiterAndFieldNameSwitchesShapeTheText)
{
    const struct
    {
        QStringList switches;
        QByteArray text;
    } cases[] = {
        {{"-k", "'", "-d", ";;"}, "'a';;'b'\r\n'1';;'x,y'\r\n"},
        {{"-k", "", "-d", "\\t"}, "a\tb\r\n1\tx,y\r\n"},
        {{"-nf"}, "\"1\",\"x,y\"\r\n"},
        {{"-nf", "0", "-k", "`"}, "`a`,`b`\r\n`1`,`x,y`\r\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.switches.join(' ').toStdString());
        const QString output = home + "/work/shaped.csv";
        QFile::remove(output);
        const RunResult run = RunUnattended(
            home,
            QStringList{"-c", SqliteString(database), "-i", "one.sql", "-o", output} + c.switches);
        ASSERT_TRUE(run.finished) << "the run did not end by itself";
        EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
        EXPECT_EQ(ReadWholeFile(output), c.text);
    }
}

// Three batches, the middle one failing: the first result set is saved, the
// third batch never runs, the log tells it and the status is 1. With -t the
// output and log names carry the start time.
TEST_F(BatchSaveRunTest, AFailingBatchKeepsWhatWasSavedAndTimeStampsTheNames)
{
    WriteWholeFile(home + "/work/three.sql",
                   "SELECT 1 AS a\nGO\nSELECT * FROM nosuch\nGO\nSELECT 3 AS c\nGO\n");
    const RunResult run =
        RunUnattended(home, {"-c", SqliteString(database), "-i", "three.sql", "-o",
                             home + "/res/r.csv", "-g", home + "/res/r.log", "-t"});
    ASSERT_TRUE(run.finished) << "the run did not end by itself";
    EXPECT_EQ(run.exitCode, 1) << run.standardError.toStdString();
    const QRegularExpression stamped(
        "^r_\\d{4}-\\d\\d-\\d\\d-\\d\\d-\\d\\d-\\d\\d-\\d{3}\\.(csv|log)$");
    const QStringList files = QDir(home + "/res").entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), 2) << files.join(' ').toStdString();
    for (const QString& file : files)
        EXPECT_TRUE(stamped.match(file).hasMatch()) << file.toStdString();
    // Output and log share the stamp.
    EXPECT_EQ(files[0].chopped(4), files[1].chopped(4));
    EXPECT_EQ(ReadWholeFile(home + "/res/" + files[0]), "\"a\"\r\n\"1\"\r\n");
    const QString log =
        QString::fromUtf8(ReadWholeFile(home + "/res/" + files[1])).replace("\r\n", "\n");
    EXPECT_TRUE(
        log.contains("[" + home + "/work/three.sql]\nQuery batch completed with errors\n\n"))
        << log.toStdString();
    EXPECT_TRUE(log.contains("no such table: nosuch")) << log.toStdString();
    EXPECT_TRUE(log.contains("| Number of result sets saved: 1\n\n")) << log.toStdString();
}

// The delimited text of a PostgreSQL table with NULLs, non-ASCII text,
// quotes, commas and line breaks holds the same values as psql --csv writes,
// once the documented differences are set aside: the file is written with
// CR LF for every line break (inside values too, as text files are), every
// value is quoted, and NULL is written as an empty value.
TEST_F(BatchSaveRunTest, PostgresCsvHoldsWhatPsqlWrites)
{
    OV_REQUIRE_PG_CLUSTER();
    const testsupport::PgCluster& cluster = testsupport::PgCluster::Shared();
    const QString table = QStringLiteral("save_csv_%1").arg(QCoreApplication::applicationPid());
    auto psql = [&](const QStringList& arguments, QByteArray& out)
    {
        QProcess process;
        process.start("psql", QStringList{"-X", "-q", "-h", cluster.SocketFolder(), "-p",
                                          QString::number(cluster.Port()), "-U", cluster.User(),
                                          "-d", cluster.Database(), "-v", "ON_ERROR_STOP=1"} +
                                  arguments);
        if (!process.waitForFinished(30000) || process.exitCode() != 0)
            return QString::fromLocal8Bit(process.readAllStandardError());
        out = process.readAllStandardOutput();
        return QString();
    };
    QByteArray ignored;
    const QString created = psql(
        {"-c", "CREATE TABLE " + table + "(id integer, t text, n numeric); INSERT INTO " + table +
                   " VALUES (1, 'plain', 1.5), (2, NULL, NULL), (3, 'say \"hi\"', 0), "
                   "(4, E'two\\nlines', -2), (5, 'ünïcödé €', 3), (6, 'comma, here', 4), "
                   "(7, E'carriage\\r\\nreturn', 5)"},
        ignored);
    ASSERT_TRUE(created.isEmpty()) << created.toStdString();
    const QString query = "SELECT * FROM " + table + " ORDER BY id";
    QByteArray expected;
    const QString read = psql({"--csv", "-c", query}, expected);
    ASSERT_TRUE(read.isEmpty()) << read.toStdString();

    WriteWholeFile(home + "/work/pg.sql", query.toUtf8() + "\nGO\n");
    const QString output = home + "/work/pg.csv";
    const RunResult run = RunUnattended(
        home, {"-c", "Provider=MSDASQL;Extended Properties=\"" + cluster.ConnectionString() + "\"",
               "-i", "pg.sql", "-o", output});
    psql({"-c", "DROP TABLE " + table}, ignored);
    ASSERT_TRUE(run.finished) << "the run did not end by itself";
    ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();

    const QByteArray saved = ReadWholeFile(output);
    // Every record ends in CR LF; psql ends them in LF.
    EXPECT_TRUE(saved.endsWith("\r\n"));
    const QList<QStringList> ours = ReadCsv(QString::fromUtf8(saved).replace("\r\n", "\n"));
    const QList<QStringList> theirs = ReadCsv(QString::fromUtf8(expected).replace("\r\n", "\n"));
    ASSERT_EQ(ours.size(), 8) << saved.toStdString();
    EXPECT_EQ(ours, theirs) << saved.toStdString() << "\n---\n" << expected.toStdString();
}
