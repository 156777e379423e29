// The SQLite driver's messages as the driver wrote them. unixODBC widens a
// message it cannot convert (one holding a character beyond the BMP) byte
// by byte, and the text it then hands over is the same as that of a
// message of those Latin-1 characters: only the driver's own bytes tell
// them apart. Each message here comes from a real trigger's RAISE through
// the SQLite driver and is compared with what sqlite3 itself says.
#include "platform/ado/detail/OdbcHandles.h"
#include "tests/ado/ConnectionTestSupport.h"
#include "tests/support/ClientCsv.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>

namespace
{
using ADODB::detail::FromCutUtf8Buffer;

// What sqlite3 prints for the statement on its standard error.
QString Sqlite3Error(const QString& database, const QString& statement)
{
    QProcess sqlite3;
    sqlite3.start(QStringLiteral("sqlite3"), {database, statement});
    if (!sqlite3.waitForFinished(60000))
        return QStringLiteral("(sqlite3 did not end)");
    return QString::fromUtf8(sqlite3.readAllStandardError());
}

TEST(WidenedMessageTest, ASqliteMessageIsShownAsTheTriggerSaidIt)
{
    adotest::Sqlite();
    ADODB::ThreadScope scope;
    const QString database =
        testsupport::MakeTempFolder(QStringLiteral("raise")) + QStringLiteral("/raise.db");
    const struct
    {
        const char* name;
        QString said;
    } cases[] = {
        // "ð" and three C1 controls: the UTF-8 of U+1F600 read as Latin-1.
        {"Latin-1 characters that look like a widened face",
         QString::fromUtf8("\xC3\xB0") + QChar(0x9F) + QChar(0x98) + QChar(0x80)},
        {"a face beyond the BMP", QString::fromUtf8("\xF0\x9F\x98\x80 smile")},
        {"a face and a Latin letter", QString::fromUtf8("caf\xC3\xA9 \xF0\x9F\x98\x80")},
        {"CJK beyond the BMP", QString::fromUtf8("\xF0\xA0\x80\x80\xE6\xBC\xA2")},
        {"CJK of the BMP", QString::fromUtf8("\xE6\xBC\xA2\xE5\xAD\x97")},
        {"Latin-1 letters that look like UTF-8", QString::fromUtf8("\xC3\x83\xC2\xA9")},
    };
    QString script;
    int number = 0;
    for (const auto& c : cases)
    {
        QString said = c.said;
        said.replace(u'\'', QStringLiteral("''"));
        script += QStringLiteral("CREATE TABLE t%1(a integer);"
                                 "CREATE TRIGGER r%1 BEFORE INSERT ON t%1 "
                                 "BEGIN SELECT RAISE(ABORT, '%2'); END;")
                      .arg(++number)
                      .arg(said);
    }
    testsupport::RunSqlite3Script(database, script);

    const ADODB::ConnectionPtr connection = adotest::Open(
        QStringLiteral("Provider=MSDASQL;Extended Properties=\"DRIVER={SQLite3};Database=%1\"")
            .arg(database));
    ASSERT_TRUE(connection);
    number = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const QString insert = QStringLiteral("INSERT INTO t%1 VALUES (1)").arg(++number);
        // sqlite3 shows the text as it was written.
        ASSERT_TRUE(Sqlite3Error(database, insert).contains(c.said))
            << Sqlite3Error(database, insert).toStdString();
        const QString told =
            adotest::ErrorOf([&] { connection->Execute(insert, nullptr, ADODB::adCmdText); });
        EXPECT_TRUE(told.contains(QStringLiteral("[SQLite]") + c.said + QStringLiteral(" (19)")))
            << told.toStdString();
    }
}

TEST(WidenedMessageTest, ACharacterCutAtTheEndOfADiagnosticIsDropped)
{
    const QByteArray whole = QByteArray("start") + "\xF0\x9F\x98\x80";
    for (qsizetype cut = 1; cut <= 3; ++cut)
    {
        const QByteArray bytes = whole.chopped(cut);
        EXPECT_EQ(FromCutUtf8Buffer(reinterpret_cast<const SQLCHAR*>(bytes.constData()),
                                    static_cast<std::size_t>(bytes.size())),
                  QStringLiteral("start"))
            << cut;
    }
    EXPECT_EQ(FromCutUtf8Buffer(reinterpret_cast<const SQLCHAR*>(whole.constData()),
                                static_cast<std::size_t>(whole.size())),
              QString::fromUtf8(whole));
}

} // namespace
