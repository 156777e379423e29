// Unattended -i runs of the real program: a SQL file executed and its result
// sets saved in the output file's format, on SQLite and PostgreSQL, the
// delimited text compared with what psql --csv writes of the same query;
// an output that cannot be written fails the run and says why.
#include "tests/support/PgCluster.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/UnattendedRun.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/resource.h>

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
// fields unquoted with doubled quotes undone, every character inside quotes
// kept as it is; recordEnd outside quotes ends a record.
QList<QStringList> ReadCsv(const QString& text, const QString& recordEnd)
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
        else if (QStringView(text).mid(i).startsWith(recordEnd))
        {
            i += recordEnd.size() - 1;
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
// quotes, commas, line breaks and bytes holds the same values as psql --csv
// writes, byte for byte, once the documented differences are set aside:
// records end in CR LF (psql's in LF), every value is quoted, NULL is
// written as an empty value, and bytes as "0x" with upper-case hex digits
// (psql: "\x" with lower-case ones; no bytes at all as an empty value).
TEST_F(BatchSaveRunTest, PostgresCsvHoldsWhatPsqlWrites)
{
    OV_REQUIRE_PG_CLUSTER();
    const testsupport::PgCluster& cluster = testsupport::PgCluster::Shared();
    const QString table = QStringLiteral("save_csv_%1").arg(QCoreApplication::applicationPid());
    auto psql = [&](const QStringList& arguments, QByteArray& out)
    {
        testsupport::SpawnedProcess process;
        process.Start("psql", QStringList{"-X", "-q", "-h", cluster.SocketFolder(), "-p",
                                          QString::number(cluster.Port()), "-U", cluster.User(),
                                          "-d", cluster.Database(), "-v", "ON_ERROR_STOP=1"} +
                                  arguments);
        if (!process.WaitForFinished(30000) || process.ExitCode() != 0)
            return QString::fromLocal8Bit(process.ReadAllStandardError());
        out = process.ReadAllStandardOutput();
        return QString();
    };
    QByteArray ignored;
    const QString created =
        psql({"-c", "CREATE TABLE " + table +
                        "(id integer, t text, n numeric, b bytea); INSERT INTO " + table +
                        " VALUES (1, 'plain', 1.5, '\\x414243'), (2, NULL, NULL, NULL), "
                        "(3, 'say \"hi\"', 0, '\\x00ff0a0d22'), (4, E'two\\nlines', -2, ''), "
                        "(5, 'ünïcödé €', 3, '\\x0a'), (6, 'comma, here', 4, '\\xdeadbeef'), "
                        "(7, E'carriage\\r\\nreturn', 5, NULL), (8, E'lone\\rcr', 6, NULL), "
                        "(9, E'\\n', 7, NULL)"},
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
    EXPECT_TRUE(saved.endsWith("\r\n"));
    const QList<QStringList> ours = ReadCsv(QString::fromUtf8(saved), "\r\n");
    QList<QStringList> theirs = ReadCsv(QString::fromUtf8(expected), "\n");
    for (qsizetype i = 1; i < theirs.size(); ++i)
    {
        QString& bytes = theirs[i].last();
        if (bytes.startsWith("\\x"))
            bytes = bytes.size() == 2 ? QString() : "0x" + bytes.mid(2).toUpper();
    }
    ASSERT_EQ(ours.size(), 10) << saved.toStdString();
    EXPECT_EQ(ours, theirs) << saved.toStdString() << "\n---\n" << expected.toStdString();
    // The values' own line breaks reach the file as they are.
    EXPECT_TRUE(saved.contains("\"two\nlines\"")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("\"carriage\r\nreturn\"")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("\"lone\rcr\"")) << saved.toStdString();
}

// An output file that cannot be written, even by root, in a folder where
// files can be made (a folder standing under the file's name), fails the
// run when its result set is saved: status 1, the reason on standard error
// and, with -g, in the log; nothing is left under the name. Every writer
// names the file: the delimited and HTML writers, and ADO's own Save (XML,
// ADTG). (A folder where no file can be made at all, such as /proc, is
// refused before the run.)
TEST_F(BatchSaveRunTest, AnOutputThatCannotBeWrittenEndsWithStatusOneAndSaysWhy)
{
    const struct
    {
        QString output;
        bool log;
    } cases[] = {
        {home + "/work/taken.csv", true},
        {home + "/work/taken.htm", false},
        {home + "/work/taken.xml", true},
        {home + "/work/taken.adtg", false},
    };
    for (const auto& c : cases)
    {
        QDir().mkpath(c.output);
        const QString reason = "'" + c.output + "'.\nThe file could not be accessed.";
        SCOPED_TRACE(c.output.toStdString());
        QStringList arguments{"-c", SqliteString(database), "-i", "one.sql", "-o", c.output};
        const QString log = home + "/work/unwritable.log";
        QFile::remove(log);
        if (c.log)
            arguments << "-g" << log;
        const RunResult run = RunUnattended(home, arguments);
        ASSERT_TRUE(run.finished) << "the run did not end by itself";
        EXPECT_EQ(run.exitCode, 1) << run.standardError.toStdString();
        const QString error = QString::fromUtf8(run.standardError);
        EXPECT_TRUE(
            error.contains("[" + home + "/work/one.sql]\nQuery batch completed with errors"))
            << error.toStdString();
        EXPECT_TRUE(error.contains(reason)) << error.toStdString();
        if (c.log)
        {
            const QString written = QString::fromUtf8(ReadWholeFile(log)).replace("\r\n", "\n");
            EXPECT_TRUE(written.contains(reason)) << written.toStdString();
        }
        EXPECT_FALSE(QFileInfo(c.output).isFile());
    }
}

// An output the file system refuses part-way (a file-size limit on the run,
// which binds root too, well below the result's size and above every other
// file the run writes): status 1, the system's reason on standard error and
// in the log, whatever the format, an older output kept whole and no partial
// file beside it.
TEST_F(BatchSaveRunTest, AnOutputThatFailsPartWayKeepsTheOlderFileAndSaysWhy)
{
    constexpr rlim_t kLimit = 256 * 1024;
    // About 1.2 MB of text: 20,000 rows of some 60 characters.
    WriteWholeFile(
        home + "/work/big.sql",
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000)\n"
        "SELECT i, printf('%050d', i) AS padding FROM n\nGO\n");
    for (const char* name : {"big.csv", "big.htm", "big.xml", "big.adtg"})
    {
        SCOPED_TRACE(name);
        const QString folder = home + "/work/out-" + QFileInfo(name).suffix();
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString output = folder + "/" + name;
        const QByteArray before = "\"i\",\"padding\"\r\n\"1\",\"older\"\r\n";
        WriteWholeFile(output, before);
        const QString log = folder + "/big.log";

        testsupport::SpawnedProcess program;
        program.SetFileSizeLimit(kLimit);
        ASSERT_TRUE(testsupport::StartUnattended(
            program, home,
            {"-c", SqliteString(database), "-i", "big.sql", "-o", output, "-g", log}));
        const RunResult run = testsupport::FinishUnattended(program, 60000);
        ASSERT_TRUE(run.finished) << "the run did not end by itself";
        EXPECT_TRUE(run.exitedNormally) << "a signal ended the run";
        EXPECT_EQ(run.exitCode, 1) << run.standardError.toStdString();
        const QString reason = "'" + output + "'.\nThe disk is full.";
        const QString error = QString::fromUtf8(run.standardError);
        EXPECT_TRUE(error.contains(reason)) << error.toStdString();
        const QString written = QString::fromUtf8(ReadWholeFile(log)).replace("\r\n", "\n");
        EXPECT_TRUE(written.contains(reason)) << written.toStdString();
        EXPECT_EQ(ReadWholeFile(output), before);
        QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
        left.sort();
        QStringList expected = {QString::fromLatin1(name), "big.log"};
        expected.sort();
        EXPECT_EQ(left, expected);
    }
}

// Execute and save from SQLite, byte for byte: bytes as hex (no bytes and
// NULL empty), line breaks inside values as they are in delimited text and
// HTML, and the characters a page cannot hold replaced in HTML.
TEST_F(BatchSaveRunTest, SqliteValuesAreSavedByteForByte)
{
    WriteWholeFile(home + "/work/values.sql",
                   "CREATE TABLE IF NOT EXISTS v(id INTEGER, b BLOB, t TEXT);\nGO\n"
                   "DELETE FROM v;\nGO\n"
                   "INSERT INTO v VALUES (1, X'414243', 'l1' || char(10) || 'l2'), "
                   "(2, X'', 'cr' || char(13) || 'lf' || char(13, 10)), "
                   "(3, NULL, 'bell' || char(7) || char(9) || 'tab'), (4, X'00FF', NULL);\nGO\n"
                   "SELECT * FROM v ORDER BY id;\nGO\n");
    const struct
    {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"v.csv", "\"id\",\"b\",\"t\"\r\n"
                  "\"1\",\"0x414243\",\"l1\nl2\"\r\n"
                  "\"2\",\"\",\"cr\rlf\r\n\"\r\n"
                  "\"3\",\"\",\"bell\x07\ttab\"\r\n"
                  "\"4\",\"0x00FF\",\"\"\r\n"},
        {"v.htm", "<TR>\r\n<TD valign=\"top\">1</TD>\r\n<TD valign=\"top\">0x414243</TD>\r\n"
                  "<TD valign=\"top\">l1\nl2</TD>\r\n</TR>\r\n"
                  "<TR>\r\n<TD valign=\"top\">2</TD>\r\n<TD valign=\"top\">&nbsp;</TD>\r\n"
                  "<TD valign=\"top\">cr\rlf\r\n</TD>\r\n</TR>\r\n"
                  "<TR>\r\n<TD valign=\"top\">3</TD>\r\n<TD valign=\"top\">&nbsp;</TD>\r\n"
                  "<TD valign=\"top\">bell\xef\xbf\xbd\ttab</TD>\r\n</TR>\r\n"
                  "<TR>\r\n<TD valign=\"top\">4</TD>\r\n<TD valign=\"top\">0x00FF</TD>\r\n"
                  "<TD valign=\"top\">&nbsp;</TD>\r\n</TR>\r\n</TABLE>"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const QString output = home + "/work/" + c.name;
        const RunResult run =
            RunUnattended(home, {"-c", SqliteString(database), "-i", "values.sql", "-o", output});
        ASSERT_TRUE(run.finished) << "the run did not end by itself";
        EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
        const QByteArray bytes = ReadWholeFile(output);
        if (QByteArray(c.name).endsWith(".csv"))
            EXPECT_EQ(bytes, c.bytes);
        else
            EXPECT_TRUE(bytes.contains(c.bytes)) << bytes.toStdString();
    }
}

// Under a user locale that writes numbers with a decimal comma, the saved
// numbers still hold the point psql writes: the driver's conversions must
// not follow the locale's number format. The German locale is compiled for
// the run from the system's locale sources.
TEST_F(BatchSaveRunTest, ACommaLocaleLeavesTheNumbersAsPsqlWritesThem)
{
    OV_REQUIRE_PG_CLUSTER();
    const testsupport::PgCluster& cluster = testsupport::PgCluster::Shared();
    const QString locales = home + "/locales";
    QDir().mkpath(locales);
    testsupport::SpawnedProcess localedef;
    localedef.Start("localedef", {"-i", "de_DE", "-f", "UTF-8", locales + "/de_DE.UTF-8"});
    ASSERT_TRUE(localedef.WaitForFinished(60000));
    ASSERT_TRUE(QFileInfo(locales + "/de_DE.UTF-8/LC_NUMERIC").isFile())
        << "localedef could not compile de_DE: " << localedef.ReadAllStandardError().toStdString();

    const QString query = QStringLiteral(
        "SELECT 0.0::numeric AS n0, 1234.5::numeric AS n1, -0.25::numeric(10,3) AS n2, "
        "1.5::float8 AS d1, 0.1::float4 AS d2, 2.5::money::numeric AS m");
    testsupport::SpawnedProcess psql;
    psql.Start("psql",
               {"-X", "-q", "-h", cluster.SocketFolder(), "-p", QString::number(cluster.Port()),
                "-U", cluster.User(), "-d", cluster.Database(), "--csv", "-t", "-c", query});
    ASSERT_TRUE(psql.WaitForFinished(30000));
    const QString expected = QString::fromUtf8(psql.ReadAllStandardOutput()).trimmed();
    ASSERT_EQ(expected, QStringLiteral("0.0,1234.5,-0.250,1.5,0.1,2.50"));

    WriteWholeFile(home + "/work/de.sql", query.toUtf8() + "\nGO\n");
    const QString output = home + "/work/de.csv";
    RunResult run;
    {
        testsupport::ScopedEnv path("LOCPATH", locales);
        testsupport::ScopedEnv all("LC_ALL", QStringLiteral("de_DE.UTF-8"));
        testsupport::ScopedEnv lang("LANG", QStringLiteral("de_DE.UTF-8"));
        run = RunUnattended(home, {"-c",
                                   "Provider=MSDASQL;Extended Properties=\"" +
                                       cluster.ConnectionString() + "\"",
                                   "-i", "de.sql", "-o", output});
    }
    ASSERT_TRUE(run.finished) << "the run did not end by itself";
    ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    const QList<QStringList> saved = ReadCsv(QString::fromUtf8(ReadWholeFile(output)), "\r\n");
    ASSERT_EQ(saved.size(), 2);
    EXPECT_EQ(saved[1].join(',').toStdString(), expected.toStdString());
}
