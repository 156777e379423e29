// A connection string with non-ASCII text reaches the driver intact: the
// SQLite driver creates and opens exactly the database file it names.
#include "platform/ado/ValueText.h"
#include "tests/ado/ConnectionTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>

TEST(NonAsciiConnectTest, DatabasePathWithNonAsciiLettersIsOpenedAsNamed)
{
    ADODB::ThreadScope scope;
    const QString folder = testsupport::MakeTempFolder("données");
    const QString path = folder + QStringLiteral("/öl-und-daten.db");
    const QString text =
        QStringLiteral("Provider=MSDASQL;Extended Properties=\"DRIVER={SQLite3};Database=%1\"")
            .arg(path);
    auto connection = std::make_shared<ADODB::Connection>();
    connection->PutStringTypedByUser(true);
    try
    {
        connection->Open(text, QString(), QString(), 0);
    }
    catch (const _com_error& error)
    {
        FAIL() << error.Description().toStdString();
    }
    ASSERT_EQ(connection->State(), ADODB::adStateOpen);
    // The driver's own answers about the connection come back as it gave
    // them, also on the handle the SQLite driver's messages need.
    EXPECT_EQ(
        ADODB::ValueToText(connection->Properties()->Item(QStringLiteral("Server Name"))->Value()),
        path);
    connection->Execute(QStringLiteral("CREATE TABLE t (v TEXT)"), nullptr, ADODB::adCmdText);
    connection->Close();
    EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
}
