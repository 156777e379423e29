// The whole report from the real SQLite and PostgreSQL drivers against
// golden files, with what changes from one installation to the next (the
// database file, the server's socket folder, and the DBMS and driver
// versions) replaced by placeholders. Set OV_UPDATE_GOLDEN=1 to rewrite the
// golden files from the drivers at hand.
#include "drvinfo/DriverInfoPages.h"
#include "drvinfo/DriverInfoSource.h"
#include "drvinfo/MyPropertySheet.h"
#include "tests/support/OdbcFixture.h"
#include "tests/support/PgCluster.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

namespace
{

QString Normalised(QString report)
{
    const struct
    {
        const char* pattern;
        const char* replacement;
    } rules[] = {
        {"^(        Database Name - ).+$", "\\1<database>"},
        {"^(          Server Name - ).+$", "\\1<server>"},
        {"^(                 DBMS - .*) version .*$", "\\1 version <version>"},
        {"^(               Driver - .*) version .*$", "\\1 version <version>"},
    };
    for (const auto& rule : rules)
        report.replace(QRegularExpression(QString::fromLatin1(rule.pattern),
                                          QRegularExpression::MultilineOption),
                       QString::fromLatin1(rule.replacement));
    return report;
}

// The report and default file name of a sheet on the data source.
void ReportOf(const QString& connect, QString& report, QString& name)
{
    ADODB::CDatabase database;
    ASSERT_TRUE(database.OpenEx(connect, ADODB::CDatabase::noOdbcDialog));
    COdbcInfoSource source(database);
    CMyPropertySheet sheet;
    sheet.m_pDatabase = &source;
    AddDriverInfoPages(sheet, &source, {});
    sheet.OnInitDialog();
    report = sheet.ReportText();
    name = sheet.DefaultReportName();
}

void ExpectGolden(const QString& report, const char* fileName)
{
    const QString path = QStringLiteral(OV_DRVINFO_GOLDEN_DIR "/") + QString::fromLatin1(fileName);
    const QString normalised = Normalised(report);
    QFile file(path);
    if (qEnvironmentVariableIsSet("OV_UPDATE_GOLDEN"))
    {
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(normalised.toUtf8());
        return;
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QString golden = QString::fromUtf8(file.readAll());
    const QStringList expected = golden.split(u'\n');
    const QStringList actual = normalised.split(u'\n');
    for (qsizetype i = 0; i < std::min(expected.size(), actual.size()); ++i)
        ASSERT_EQ(actual[i].toStdString(), expected[i].toStdString()) << "line " << i + 1;
    EXPECT_EQ(actual.size(), expected.size());
}

TEST(DriverInfoGoldenReport, SqliteDriver)
{
    testsupport::OdbcFixture fixture(QStringLiteral("OvDrvInfoLite"));
    ASSERT_TRUE(fixture.IsReady()) << fixture.ErrorText().toStdString();
    QString report;
    QString name;
    ReportOf(fixture.ConnectionString(), report, name);
    ExpectGolden(report, "sqlite3.txt");
    // "[SQLite_<version>_sqlite3odbc_<version>]": the driver's extension
    // is cut, every other character not a letter or digit is '_'.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\[SQLite_[0-9_]+_sqlite3odbc_[0-9_]+\\]$"))
                    .match(name)
                    .hasMatch())
        << name.toStdString();
}

TEST(DriverInfoGoldenReport, PostgreSqlDriver)
{
    OV_REQUIRE_PG_CLUSTER();
    testsupport::OdbcFixture fixture(QStringLiteral("OvDrvInfoLiteForPg"));
    ASSERT_TRUE(fixture.IsReady()) << fixture.ErrorText().toStdString();
    QString error;
    ASSERT_TRUE(fixture.AddPostgresDsn(QStringLiteral("OvDrvInfoPg"),
                                       testsupport::PgCluster::Shared(), error))
        << error.toStdString();
    QString report;
    QString name;
    ReportOf(QStringLiteral("DSN=OvDrvInfoPg"), report, name);
    ExpectGolden(report, "postgresql.txt");
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\[PostgreSQL_[0-9_]+_psqlodbcw_[0-9_]+\\]$"))
                    .match(name)
                    .hasMatch())
        << name.toStdString();
}

} // namespace
