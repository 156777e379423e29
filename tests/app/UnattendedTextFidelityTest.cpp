// What the server and the connection say reaches the user unchanged, and
// what cannot reach a driver unchanged is refused, in runs of the real
// program: notices and errors with characters outside ASCII read back from
// the -g log as the database's own client prints them (SQLite, PostgreSQL
// through the ANSI and the Unicode driver); connection text that UTF-8
// cannot carry (a lone surrogate in a UTF-16 data link file, a byte that is
// not UTF-8 in -c) refused naming its key before anything is made; a SQLite
// database named as a file: URI is never the output; a statement or a
// connect setting that moves PostgreSQL's client encoding off UTF-8 is
// refused; a column name longer than ODBC can carry is said to be cut.
#include "tests/support/ClientCsv.h"
#include "tests/support/PgCluster.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/UnattendedRun.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QString>

namespace
{
using testsupport::ReadWholeFile;
using testsupport::RunUnattended;
using testsupport::UnattendedProgramFolder;
using testsupport::WriteWholeFile;

QString AdoString(const QString& odbc)
{
    return "Provider=MSDASQL;Extended Properties=\"" + odbc + "\"";
}

QString PgOdbc(bool ansi)
{
    QString odbc = testsupport::PgCluster::Shared().ConnectionString();
    if (ansi)
        odbc.replace(QStringLiteral("{PostgreSQL Unicode}"), QStringLiteral("{PostgreSQL ANSI}"));
    return odbc;
}

// The line of a client's output that holds marker, without what the client
// puts before it ("ERROR:  ", "Parse error near line 1: ").
QString ClientLine(const QString& output, const QString& marker)
{
    for (const QString& line : output.split(u'\n'))
        if (const qsizetype at = line.indexOf(marker); at >= 0)
            return line.mid(at).trimmed();
    return QString();
}

// A preload list for the program that keeps AddressSanitizer's runtime
// first where the tests run under it: the runtime refuses to start behind
// another preloaded library. The runtime is the one this test program
// loaded, as the program is built the same way.
QString SanitizerRuntimeFirst(const QString& preload)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return preload;
    for (const QByteArray& line : maps.readAll().split('\n'))
    {
        const qsizetype path = line.indexOf('/');
        if (path >= 0 && line.mid(path).contains("/libasan.so"))
            return QString::fromLocal8Bit(line.mid(path).trimmed()) + QLatin1Char(' ') + preload;
    }
    return preload;
}

class UnattendedTextFidelityTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(UnattendedProgramFolder().isEmpty()) << "OV_PROGRAM_DIR is not set";
        home = testsupport::MakeUnattendedHome("textfidelity");
        work = home + "/work";
    }

    // The files of the work folder: names and digests of their contents.
    std::map<QString, QString> WorkFiles() const
    {
        std::map<QString, QString> files;
        for (const QString& name : QDir(work).entryList(QDir::Files | QDir::Hidden))
            files[name] =
                QString::fromLatin1(QCryptographicHash::hash(ReadWholeFile(work + '/' + name),
                                                             QCryptographicHash::Sha256)
                                        .toHex());
        return files;
    }

    QString home;
    QString work;
};
} // namespace

TEST_F(UnattendedTextFidelityTest, ServerMessagesReachTheLogAsTheDatabaseClientPrintsThem)
{
    const QString table = QString::fromUtf8("t\xC3\xA9\xF0\x9F\x98\x80x");
    const QString notice = QString::fromUtf8("n\xF0\x9F\x98\x80\xC3\xA9");
    const struct
    {
        const char* name;
        bool bPostgres;
        bool bAnsi;
    } targets[] = {{"SQLite", false, false},
                   {"PostgreSQL ANSI", true, true},
                   {"PostgreSQL Unicode", true, false}};
    for (const auto& target : targets)
    {
        SCOPED_TRACE(target.name);
        if (target.bPostgres)
        {
            OV_REQUIRE_PG_CLUSTER();
        }
        const QString database = work + "/messages.db";
        const QString script = target.bPostgres
                                   ? "DO $$ BEGIN RAISE NOTICE '" + notice +
                                         "'; END $$;\nSELECT * FROM \"" + table + "\";\n"
                                   : "SELECT * FROM \"" + table + "\";\n";
        // What the database's own client prints for the same script.
        QString clientError;
        QString clientNotice;
        if (target.bPostgres)
        {
            const QString printed = testsupport::PsqlMessages(script);
            clientError = ClientLine(printed, "relation ");
            clientNotice = ClientLine(printed, notice);
        }
        else
        {
            testsupport::RunSqlite3Script(database, "CREATE TABLE IF NOT EXISTS other (a);");
            clientError =
                ClientLine(testsupport::Sqlite3Messages(database, script), "no such table");
        }
        ASSERT_TRUE(clientError.contains(table)) << clientError.toStdString();

        WriteWholeFile(work + "/messages.sql", script.toUtf8());
        const QString log = work + "/messages.log";
        QFile::remove(log);
        const QString odbc =
            target.bPostgres ? PgOdbc(target.bAnsi) : "DRIVER={SQLite3};Database=" + database;
        const auto run =
            RunUnattended(home, {"-c", AdoString(odbc), "-e", "messages.sql", "-g", log});
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 1) << "the failing statement fails the run";
        const QString written = QString::fromUtf8(ReadWholeFile(log));
        EXPECT_TRUE(written.contains(clientError))
            << "the client prints: " << clientError.toStdString() << "\nthe log holds:\n"
            << written.toStdString();
        if (target.bPostgres)
        {
            ASSERT_TRUE(clientNotice.contains(notice)) << clientNotice.toStdString();
            EXPECT_TRUE(written.contains("NOTICE: " + notice)) << written.toStdString();
        }
    }
}

// Messages whose Latin-1 letters only look like UTF-8 read as widened text
// ("Ã©", or "ð" and three controls, which read so would be a face beyond the
// BMP) reach the log as the server or the driver said them, as psql and
// sqlite3 print them: the SQLite driver's messages reach the program as the
// driver's own bytes, whatever they hold.
// A widened SQLite message cut inside a character at the diagnostic's length
// limit loses that character, not its reading.
TEST_F(UnattendedTextFidelityTest, MessagesThatOnlyLookWidenedReachTheLogAsSaid)
{
    const QString lookalike = QString::fromUtf8("\xC3\x83\xC2\xA9"); // "Ã©"
    const QString database = work + "/lookalike.db";
    testsupport::RunSqlite3Script(
        database, "CREATE TABLE t (a); CREATE TRIGGER tr BEFORE INSERT ON t BEGIN SELECT "
                  "RAISE(ABORT, '" +
                      lookalike + "'); END;");
    const QString sqliteScript = "INSERT INTO t VALUES (1);\n";
    const QString sqlitePrinted = testsupport::Sqlite3Messages(database, sqliteScript);
    ASSERT_TRUE(sqlitePrinted.contains(lookalike)) << sqlitePrinted.toStdString();
    const auto logOf = [&](const QString& odbc, const QString& script)
    {
        WriteWholeFile(work + "/look.sql", script.toUtf8());
        const QString log = work + "/look.log";
        QFile::remove(log);
        const auto run = RunUnattended(home, {"-c", AdoString(odbc), "-e", "look.sql", "-g", log});
        EXPECT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 1) << "the failing statement fails the run";
        return QString::fromUtf8(ReadWholeFile(log));
    };
    {
        SCOPED_TRACE("SQLite");
        const QString written = logOf("DRIVER={SQLite3};Database=" + database, sqliteScript);
        EXPECT_TRUE(written.contains("[SQLite]" + lookalike + " (19)")) << written.toStdString();
    }
    {
        // "ð" and three C1 controls: the UTF-8 of a face beyond the BMP
        // read as Latin-1, which sqlite3 prints as written.
        SCOPED_TRACE("SQLite, Latin-1 that reads as a widened face");
        const QString face =
            QString::fromUtf8("\xC3\xB0") + QChar(0x9F) + QChar(0x98) + QChar(0x80);
        const QString faceDatabase = work + "/face.db";
        testsupport::RunSqlite3Script(
            faceDatabase, "CREATE TABLE t (a); CREATE TRIGGER tr BEFORE INSERT ON t BEGIN SELECT "
                          "RAISE(ABORT, '" +
                              face + "'); END;");
        const QString printed = testsupport::Sqlite3Messages(faceDatabase, sqliteScript);
        ASSERT_TRUE(printed.contains(face)) << printed.toStdString();
        const QString written = logOf("DRIVER={SQLite3};Database=" + faceDatabase, sqliteScript);
        EXPECT_TRUE(written.contains("[SQLite]" + face + " (19)")) << written.toStdString();
    }
    {
        SCOPED_TRACE("SQLite, cut inside a character");
        const QString piece =
            QString::fromUtf8("\xF0\x9F\x98\x80\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E");
        const QString longDatabase = work + "/long-message.db";
        testsupport::RunSqlite3Script(
            longDatabase, "CREATE TABLE t (a); CREATE TRIGGER tr BEFORE INSERT ON t BEGIN SELECT "
                          "RAISE(ABORT, 'start" +
                              piece.repeated(80000) + "end'); END;");
        const QString written = logOf("DRIVER={SQLite3};Database=" + longDatabase, sqliteScript);
        const qsizetype at = written.indexOf("[SQLite]start");
        ASSERT_GE(at, 0) << written.left(2000).toStdString();
        // What the log holds of the message: its start, whole characters of
        // the repeated piece, the end of the diagnostic's room.
        const qsizetype end = written.indexOf(u'\n', at);
        const QString message = written.mid(at + 13, end - at - 13).trimmed();
        EXPECT_TRUE(message.startsWith(piece.repeated(20))) << message.left(200).toStdString();
        EXPECT_GT(message.size(), 200);
        EXPECT_FALSE(message.contains(QChar::ReplacementCharacter));
        EXPECT_FALSE(message.contains(QString::fromUtf8("\xC3\xB0"))) << "read as widened";
        EXPECT_TRUE(piece.repeated(80000).startsWith(message)) << message.right(40).toStdString();
    }
    {
        SCOPED_TRACE("PostgreSQL");
        OV_REQUIRE_PG_CLUSTER();
        const QString script = "DO $$ BEGIN RAISE EXCEPTION '" + lookalike + "'; END $$;\n";
        const QString printed = ClientLine(testsupport::PsqlMessages(script), "ERROR:");
        ASSERT_EQ(printed, "ERROR:  " + lookalike);
        for (const bool ansi : {false, true})
        {
            const QString written = logOf(PgOdbc(ansi), script);
            EXPECT_TRUE(written.contains("ERROR: " + lookalike)) << written.toStdString();
        }
    }
}

TEST_F(UnattendedTextFidelityTest, ConnectionTextUtf8CannotCarryIsRefusedNamingItsKey)
{
    WriteWholeFile(work + "/one.sql", "CREATE TABLE made (a);\n");
    // A UTF-16 data link file whose Database holds a lone surrogate.
    {
        const QString connection = AdoString("DRIVER={SQLite3};Database=" + work + "/lone") +
                                   QChar(0xD800) + QStringLiteral("x.db\"");
        const QString text = QStringLiteral("[oledb]\r\n; Everything after this line is an OLE DB "
                                            "initstring\r\n") +
                             connection.left(connection.size() - 1) + QStringLiteral("\"\r\n");
        QByteArray bytes("\xFF\xFE", 2);
        bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        WriteWholeFile(work + "/lone.udl", bytes);
        const auto before = WorkFiles();
        const QString log = home + "/lone.log";
        const auto run = RunUnattended(
            home, {"-c", "FILE NAME=" + work + "/lone.udl", "-e", "one.sql", "-g", log});
        ASSERT_TRUE(run.finished);
        EXPECT_NE(run.exitCode, 0);
        EXPECT_EQ(WorkFiles(), before) << "a file was made";
        const QString said = QString::fromUtf8(ReadWholeFile(log)) + run.standardError;
        EXPECT_TRUE(said.contains("The value of Database holds text that UTF-8 cannot carry"))
            << said.toStdString();
    }
    // -c with a byte that is not UTF-8 in the path of a database that
    // exists: the program gets the bytes as they are, through a shell.
    {
        const QByteArray existing = QFile::encodeName(work) + "/caf\xE9.db";
        testsupport::RunSqlite3Script(QFile::decodeName(existing), "CREATE TABLE kept (a);");
        const auto before = WorkFiles();
        testsupport::SpawnedProcess program;
        QProcessEnvironment env = testsupport::HomeEnvironment(home);
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        program.SetEnvironment(env);
        program.SetWorkingFolder(work);
        const QString log = home + "/byte.log";
        // printf turns the octal escape into the byte.
        ASSERT_TRUE(program.Start(
            "/bin/sh", {"-c", "exec \"$0\" -c \"$(printf \"$1\")\" -e one.sql -g \"$2\"",
                        UnattendedProgramFolder() + "/OVADO61",
                        AdoString("DRIVER={SQLite3};Database=" + work + "/caf\\351.db"), log}));
        const auto run = testsupport::FinishUnattended(program, 60000);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(WorkFiles(), before) << "a file was made or changed";
        const QString said = QString::fromUtf8(ReadWholeFile(log)) + run.standardError;
        EXPECT_TRUE(said.contains("The value of Database holds text that UTF-8 cannot carry"))
            << said.toStdString();
    }
}

TEST_F(UnattendedTextFidelityTest, ADatabaseNamedAsAFileUriIsNeverTheOutput)
{
    WriteWholeFile(work + "/q.sql", "SELECT 1 AS a;\n");
    const struct
    {
        const char* name;
        const char* file;   // the database, in the work folder
        QString database;   // the Database value
        const char* output; // -o, relative to the work folder
        bool bDataLink;     // the connection comes from a data link file
    } cases[] = {
        {"an absolute URI with a query", "u.csv", "file:" + work + "/u.csv?mode=rw", "u.csv",
         false},
        {"a relative URI", "u4.csv", "file:u4.csv", "u4.csv", false},
        {"a URI with an empty authority", "u5.csv", "file://" + work + "/u5.csv", "u5.csv", false},
        {"a percent-encoded relative URI in a data link file", "u3.csv", "file:%75%33.csv",
         "u3.csv", true},
        {"an escape that ends the URI", "out.csv", "file:out.cs%76", "out.csv", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const QString database = work + '/' + c.file;
        testsupport::RunSqlite3Script(database, "CREATE TABLE IF NOT EXISTS keep (a); "
                                                "INSERT INTO keep VALUES ('kept');");
        const QByteArray before = ReadWholeFile(database);
        ASSERT_FALSE(before.isEmpty());
        const QString connection = AdoString("DRIVER={SQLite3};Database=" + c.database);
        QString given = connection;
        if (c.bDataLink)
        {
            const QString text =
                "[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n" + connection +
                "\r\n";
            QByteArray bytes("\xFF\xFE", 2);
            bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
            WriteWholeFile(home + "/uri.udl", bytes);
            given = "FILE NAME=" + home + "/uri.udl";
        }
        const auto run = RunUnattended(home, {"-c", given, "-i", "q.sql", "-o", c.output});
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 2) << run.standardError.toStdString();
        EXPECT_TRUE(ReadWholeFile(database) == before) << "the database was written over";
    }
}

TEST_F(UnattendedTextFidelityTest, ChangesOfTheClientEncodingAreRefused)
{
    OV_REQUIRE_PG_CLUSTER();
    testsupport::RunPsqlScript("DROP TABLE IF EXISTS enc_t; CREATE TABLE enc_t (v text);");
    const QString e = QString::fromUtf8("\xC3\xA9");
    const struct
    {
        const char* name;
        const char* settings; // ConnSettings, or null
        QString script;
        QString named; // what the refusal names
    } cases[] = {
        {"a SET in the script", nullptr,
         "SET client_encoding TO 'LATIN1';\nINSERT INTO enc_t VALUES ('" + e + "');\n",
         "The statement SET client_encoding TO 'LATIN1'"},
        {"SET NAMES in the script", nullptr,
         "SET NAMES 'SJIS';\nINSERT INTO enc_t VALUES ('" + e + "');\n",
         "The statement SET NAMES 'SJIS'"},
        {"set_config in the script", nullptr,
         "SELECT set_config('client_encoding', 'LATIN1', false);\nINSERT INTO enc_t VALUES ('" + e +
             "');\n",
         "The statement SELECT set_config('client_encoding', 'LATIN1', false)"},
        // Changes no reading of the text can see: the server's report tells.
        {"a name built up in a DO block", nullptr,
         "DO $$ BEGIN EXECUTE 'SET client' || '_encoding TO LATIN1'; END $$;\nINSERT INTO enc_t "
         "VALUES ('" +
             e + "');\n",
         "The statement DO $$ BEGIN EXECUTE 'SET client' || '_encoding TO LATIN1'; END $$"},
        {"set_config of a built-up name", nullptr,
         "SELECT set_config('client_' || 'encoding', 'LATIN1', false);\nINSERT INTO enc_t VALUES "
         "('" +
             e + "');\n",
         "The statement SELECT set_config('client_' || 'encoding', 'LATIN1', false)"},
        {"ConnSettings", "{set client_encoding to 'SJIS'}",
         "INSERT INTO enc_t VALUES ('" + e + "');\n", "The connection's ConnSettings"},
        // A statement named by its first 80 characters, never half a pair.
        {"a long SET with a face at the cut", nullptr,
         "SET client_encoding TO /* " + QString(53, u'x') + QString::fromUtf8("\xF0\x9F\x98\x80") +
             " */ 'LATIN1';\n",
         "The statement SET client_encoding TO /* " + QString(53, u'x') + "..."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        testsupport::RunPsqlScript("TRUNCATE enc_t;");
        WriteWholeFile(work + "/enc.sql", c.script.toUtf8());
        QString odbc = PgOdbc(true);
        if (c.settings)
            odbc += QStringLiteral(";ConnSettings=") + QLatin1String(c.settings);
        const QString log = work + "/enc.log";
        QFile::remove(log);
        const auto run = RunUnattended(home, {"-c", AdoString(odbc), "-e", "enc.sql", "-g", log});
        ASSERT_TRUE(run.finished);
        EXPECT_NE(run.exitCode, 0);
        const QString said = QString::fromUtf8(ReadWholeFile(log));
        EXPECT_TRUE(said.contains(c.named + " sets the session's client_encoding to"))
            << said.toStdString();
        // Whatever ran stored the script's text.
        const auto rows = testsupport::PsqlCsv(
            "SELECT coalesce(string_agg(encode(convert_to(v, 'UTF8'), 'hex'), ','), '') "
            "FROM enc_t");
        ASSERT_EQ(rows.size(), 2U);
        const QString stored = rows[1][0].value_or(QString());
        EXPECT_TRUE(stored.isEmpty() || stored == "c3a9") << stored.toStdString();
    }
}

TEST_F(UnattendedTextFidelityTest, AColumnNameTooLongForOdbcIsSaidToBeCut)
{
    // 600,000 two-byte characters: more than ODBC's 32,767 units whichever
    // form the driver hands it in.
    const QString name(600000, QChar(0xE9));
    WriteWholeFile(work + "/long.sql", ("SELECT 1 AS \"" + name + "\";\n").toUtf8());
    const QString log = work + "/long.log";
    const auto run =
        RunUnattended(home, {"-c", AdoString("DRIVER={SQLite3};Database=" + work + "/long.db"),
                             "-i", "long.sql", "-o", work + "/long.csv", "-g", log});
    ASSERT_TRUE(run.finished);
    const QByteArray output = ReadWholeFile(work + "/long.csv");
    QByteArray header = output.left(output.indexOf('\n')).trimmed();
    header.replace("\"", "");
    const QString headerText = QString::fromUtf8(header);
    EXPECT_EQ(headerText.toUtf8(), header) << "the header is no UTF-8";
    ASSERT_FALSE(headerText.isEmpty());
    EXPECT_TRUE(name.startsWith(headerText));
    if (headerText.size() < name.size())
    {
        const QString said = QString::fromUtf8(ReadWholeFile(log)) + run.standardError;
        EXPECT_TRUE(said.contains(QStringLiteral("The name of column 1 is longer than ODBC can "
                                                 "hand over: it is shown cut to its first %1 "
                                                 "characters.")
                                      .arg(headerText.size())))
            << said.left(2000).toStdString();
    }
}

// A user data source lives in the odbc.ini of the home folder the user
// database gives, which is where the driver manager reads it; HOME names
// another folder, as under a scheduler, sudo or CI.
TEST_F(UnattendedTextFidelityTest, AUserDataSourcesDatabaseIsNeverTheOutputWhateverHomeSays)
{
    const QString accountHome = testsupport::MakeTempFolder("accounthome");
    const QString database = work + "/dsn.csv";
    testsupport::RunSqlite3Script(database, "CREATE TABLE keep (a); INSERT INTO keep VALUES (1);");
    const QByteArray before = ReadWholeFile(database);
    WriteWholeFile(accountHome + "/.odbc.ini",
                   ("[OvAccountDsn]\nDriver=SQLite3\nDatabase=" + database + "\n").toUtf8());
    WriteWholeFile(work + "/q.sql", "SELECT 1 AS a;\n");
    testsupport::SpawnedProcess program;
    QProcessEnvironment env = testsupport::HomeEnvironment(home);
    env.insert("OV_TEST_PASSWORD_HOME", accountHome);
    env.insert("LD_PRELOAD", SanitizerRuntimeFirst(OV_TEST_PASSWORD_HOME_PATH));
    env.remove("ODBCINI");
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    program.SetEnvironment(env);
    program.SetWorkingFolder(work);
    ASSERT_TRUE(program.Start(UnattendedProgramFolder() + "/OVADO61",
                              {"-c", "DSN=OvAccountDsn", "-i", "q.sql", "-o", "dsn.csv"}));
    const auto run = testsupport::FinishUnattended(program, 60000);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 2) << run.standardError.toStdString();
    EXPECT_TRUE(run.standardError.contains("dsn.csv")) << run.standardError.toStdString();
    EXPECT_TRUE(ReadWholeFile(database) == before) << "the database was written over";
}
