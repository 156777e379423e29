/*
 * Starts psql, sqlite3 and mariadb as child processes and turns what they print into rows.
 * RunClient serves the queries and scripts that must end with exit code 0 and returns standard
 * output, which ParseCsv splits for psql and sqlite3, while MariaDbCsv splits tab-separated lines
 * itself. ClientStandardError serves scripts whose errors are the point and returns the messages
 * without judging the exit code. The literal builders at the end start no process; they spell
 * values as SQL text.
 */
#include "tests/support/ClientCsv.h"

#include "tests/support/MariaDbServer.h"
#include "tests/support/PgCluster.h"
#include "tests/support/SpawnedProcess.h"

#include <QProcessEnvironment>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace testsupport
{
namespace
{

// psql prints NULL and an empty text alike unless told otherwise; this marker keeps the two apart.
const QString kPsqlNull = QStringLiteral("<NULL>");

QString Psql()
{
    const QString psql = QStandardPaths::findExecutable(QStringLiteral("psql"));
    return psql.isEmpty() ? QStringLiteral("/usr/lib/postgresql/15/bin/psql") : psql;
}

// -X keeps a user's psqlrc from changing the output. Every argument here is a named option, so
// callers can append their own.
QStringList PsqlLogin()
{
    const PgCluster& cluster = PgCluster::Shared();
    return {QStringLiteral("-X"),
            QStringLiteral("-h"),
            cluster.SocketFolder(),
            QStringLiteral("-p"),
            QString::number(cluster.Port()),
            QStringLiteral("-U"),
            cluster.User(),
            QStringLiteral("-d"),
            cluster.Database()};
}

// The client's standard output; a failure fails the running test.
QByteArray RunClient(const QString& program, const QStringList& arguments,
                     const QByteArray& input = {})
{
    SpawnedProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PGCLIENTENCODING"), QStringLiteral("UTF8"));
    process.SetEnvironment(environment);
    // EXPECT rather than ASSERT, which cannot be used in a function returning a value: after a
    // failure the run goes on and the caller may get empty or partial output.
    EXPECT_TRUE(process.Start(program, arguments)) << program.toStdString();
    if (!input.isEmpty())
        process.Write(input);
    // A client reading its script from standard input ends only at end of file, so this is needed
    // even when nothing was written.
    process.CloseInput();
    EXPECT_TRUE(process.WaitForFinished(120000)) << program.toStdString();
    EXPECT_TRUE(process.ExitedNormally()) << program.toStdString();
    EXPECT_EQ(process.ExitCode(), 0)
        << program.toStdString() << ": " << process.ReadAllStandardError().toStdString();
    return process.ReadAllStandardOutput();
}

} // namespace

// One pass over the text with two flags: quoted is true between quotes, wasQuoted until the field
// ends. With an empty nullText, the line a,"", gives the text a, an empty text and NULL. A row is
// added only at its line feed, so the text must end with one.
std::vector<CsvRow> ParseCsv(const QString& text, const QString& nullText)
{
    std::vector<CsvRow> rows;
    CsvRow row;
    QString field;
    bool quoted = false;
    bool wasQuoted = false;
    const auto endField = [&]
    {
        if (!wasQuoted && field == nullText)
            row.emplace_back();
        else
            row.emplace_back(field);
        field.clear();
        wasQuoted = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i)
    {
        const QChar c = text[i];
        if (quoted)
        {
            // A doubled quote inside quotes stands for one; ++i skips its partner, which would
            // otherwise end the quoting.
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"')
                field += text[++i];
            else if (c == u'"')
                quoted = false;
            else
                field += c;
        }
        else if (c == u'"')
            quoted = wasQuoted = true;
        else if (c == u',')
            endField();
        else if (c == u'\n')
        {
            endField();
            rows.push_back(std::move(row));
            // A moved-from vector has no promised content; clearing it makes the next row start
            // empty.
            row.clear();
        }
        else if (c != u'\r')
            field += c;
    }
    return rows;
}

std::vector<CsvRow> PsqlCsv(const QString& query)
{
    // The + binds tighter than <<, so null=<NULL> is passed as a single argument.
    const QByteArray output =
        RunClient(Psql(), PsqlLogin() << QStringLiteral("--csv") << QStringLiteral("-P")
                                      << QStringLiteral("null=") + kPsqlNull << QStringLiteral("-c")
                                      << query);
    return ParseCsv(QString::fromUtf8(output), kPsqlNull);
}

std::vector<CsvRow> Sqlite3Csv(const QString& databasePath, const QString& query)
{
    const QByteArray output =
        RunClient(QStringLiteral("sqlite3"),
                  {QStringLiteral("-csv"), QStringLiteral("-header"), databasePath, query});
    // Qt compares a null QString equal to an empty one, so this matches empty unquoted fields.
    return ParseCsv(QString::fromUtf8(output), QString());
}

void RunPsqlScript(const QString& script)
{
    // Without ON_ERROR_STOP psql exits with 0 after a failed statement, and RunClient would not
    // notice.
    RunClient(Psql(),
              PsqlLogin() << QStringLiteral("-q") << QStringLiteral("-v")
                          << QStringLiteral("ON_ERROR_STOP=1"),
              script.toUtf8());
}

namespace
{
QString ClientStandardError(const QString& program, const QStringList& arguments,
                            const QByteArray& input)
{
    SpawnedProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PGCLIENTENCODING"), QStringLiteral("UTF8"));
    process.SetEnvironment(environment);
    EXPECT_TRUE(process.Start(program, arguments)) << program.toStdString();
    process.Write(input);
    process.CloseInput();
    EXPECT_TRUE(process.WaitForFinished(120000)) << program.toStdString();
    // The exit code is left unchecked: sqlite3 reports failed statements through it, and those are
    // expected here.
    return QString::fromUtf8(process.ReadAllStandardError());
}
} // namespace

QString PsqlMessages(const QString& script)
{
    return ClientStandardError(Psql(), PsqlLogin() << QStringLiteral("-q"), script.toUtf8());
}

QString Sqlite3Messages(const QString& databasePath, const QString& script)
{
    return ClientStandardError(QStringLiteral("sqlite3"), {databasePath}, script.toUtf8());
}

void RunPsqlScriptPastErrors(const QString& script)
{
    RunClient(Psql(), PsqlLogin() << QStringLiteral("-q"), script.toUtf8());
}

namespace
{
QStringList MariaDbLogin()
{
    const MariaDbServer& server = MariaDbServer::Shared();
    // The MariaDB client accepts --no-defaults only as its first argument, so callers append and
    // never prepend.
    return {QStringLiteral("--no-defaults"), QStringLiteral("-S"), server.SocketPath(),
            QStringLiteral("-u"), server.User(), QStringLiteral("-D"), server.Database()};
}
} // namespace

std::vector<CsvRow> MariaDbCsv(const QString& query)
{
    const QByteArray output =
        RunClient(QStringLiteral("mariadb"), MariaDbLogin() << QStringLiteral("--batch")
                                                             << QStringLiteral("-e") << query);
    std::vector<CsvRow> rows;
    // Batch mode writes tabs and line feeds within values as backslash escapes, so both splits
    // fall between fields and rows; the escapes stay in the returned text.
    for (const QString& line : QString::fromUtf8(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
    {
        CsvRow row;
        for (const QString& field : line.split(QLatin1Char('\t')))
            row.push_back(field == QLatin1String("NULL") ? std::nullopt
                                                         : std::optional<QString>(field));
        rows.push_back(std::move(row));
    }
    return rows;
}

void RunMariaDbScript(const QString& script)
{
    // The client stops at the first error by default and exits nonzero, so no option is needed.
    RunClient(QStringLiteral("mariadb"), MariaDbLogin(), script.toUtf8());
}

void RunSqlite3Script(const QString& databasePath, const QString& script)
{
    RunClient(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), databasePath}, script.toUtf8());
}

QString SqlTextLiteral(const QString& text)
{
    if (text.isNull())
        return QStringLiteral("NULL");
    // Only quotes are doubled: it's becomes 'it''s'. An empty text that is not null gives '', not
    // NULL.
    return u'\'' + QString(text).replace(u'\'', QStringLiteral("''")) + u'\'';
}

QString PgBytesLiteral(const QByteArray& bytes)
{
    if (bytes.isNull())
        return QStringLiteral("NULL");
    // Bytes 01 FF become '\x01ff'::bytea; empty bytes that are not null become '\x'::bytea.
    return QStringLiteral("'\\x%1'::bytea").arg(QString::fromLatin1(bytes.toHex()));
}

QString SqliteBytesLiteral(const QByteArray& bytes)
{
    if (bytes.isNull())
        return QStringLiteral("NULL");
    return QStringLiteral("X'%1'").arg(QString::fromLatin1(bytes.toHex()));
}

} // namespace testsupport
