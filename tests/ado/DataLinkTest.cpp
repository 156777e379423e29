/*
 * Drives the Data Link dialog through its widgets and checks the connection strings it composes,
 * the lists it offers and the messages it shows. Most tests fill a dialog directly, without
 * running it modally, and read the result back. Where a modal box or dialog does open, a
 * ScopedDialogAnswerer has to be in place beforehand to answer it and record the request. The
 * SQLite tests get a data source from the fixture class; the PostgreSQL tests build their own and
 * need the shared cluster.
 */
#include "platform/ado/ConnectionString.h"
#include "platform/ado/DataLinkDialog.h"
#include "platform/ado/DataLinks.h"

#include "tests/ado/DataLinkTestSupport.h"
#include "tests/support/PgCluster.h"
#include "tests/support/TestEnvironment.h"
// The ODBC headers' ULONG is not the COM types' one; theirs is renamed.
#define ULONG OdbcHeaderULong
#include "tests/support/OdbcFixture.h"
#undef ULONG

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>

#include <functional>

namespace
{

using testsupport::ConnectionInput;
using testsupport::Fill;
using testsupport::ScopedDialogAnswerer;

// Gives the list entries in order. Text typed into the edit field is not among them unless the
// list holds it too.
QStringList ComboItems(const QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// Each fixture gets a data source name of its own: once a PostgreSQL
// connection has been made in the process, the driver manager can go on
// answering a name from an odbc.ini it read before.
QString UniqueDsn()
{
    // Counts on through the whole process, so successive fixtures get OvLink1, OvLink2 and so on,
    // whichever test asks.
    static int counter = 0;
    return QStringLiteral("OvLink%1").arg(++counter);
}

class DataLinkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_fixture.IsReady()) << m_fixture.ErrorText().toStdString();
    }

    // A member, so each test gets a new data source and database before SetUp checks them.
    // DsnLessSqliteStringReachesTheDatabase reads the non-ASCII value back, so the two must change
    // together.
    testsupport::OdbcFixture m_fixture{
        UniqueDsn(),
        {QStringLiteral("CREATE TABLE t(v TEXT)"), QStringLiteral("INSERT INTO t VALUES('ünï')")}};
};

TEST_F(DataLinkTest, DialogListsTheDataSourcesAndTheInstalledDrivers)
{
    ADODB::DataLinkDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Data Link Properties"));
    ASSERT_EQ(dialog.ProviderList()->count(), 1);
    // An exact comparison: a source left by another fixture, or one from the user's own ODBC
    // settings, would make it fail.
    EXPECT_EQ(ComboItems(dialog.DataSourceCombo()), QStringList{m_fixture.Dsn()});
    const QStringList drivers = ComboItems(dialog.DriverCombo());
    EXPECT_TRUE(drivers.contains(QStringLiteral("SQLite3"))) << drivers.join(u',').toStdString();
    EXPECT_TRUE(drivers.contains(QStringLiteral("PostgreSQL Unicode")))
        << drivers.join(u',').toStdString();

    QString error;
    // Added after the dialog was built, so the list has to be read again through
    // RefreshDataSources before the new name can appear.
    ASSERT_TRUE(m_fixture.AddSqliteDsn(QStringLiteral("OvLinkLater"), {}, error))
        << error.toStdString();
    dialog.RefreshDataSources();
    EXPECT_TRUE(ComboItems(dialog.DataSourceCombo()).contains(QStringLiteral("OvLinkLater")));
}

TEST_F(DataLinkTest, ConnectionPageComposesTheProvidersConnectionString)
{
    struct Case
    {
        const char* name;
        ConnectionInput input;
        const char* expected;
    };
    // The initialisers must keep the order of ConnectionInput's members, as C++20 requires.
    // Without allowSaving the password stays out and Persist Security Info is False. With it,
    // a=value holding separators is quoted: a;b=c becomes "a;b=c". A blank password is written as
    // an empty entry, and a driver with a database goes into Extended Properties in place of Data
    // Source.
    const Case cases[] = {
        {"data source, password not saved",
         {.dsn = "OvLink", .user = "u", .password = "pw", .catalog = "db"},
         "Provider=MSDASQL.1;Persist Security Info=False;User ID=u;Data Source=OvLink;Initial "
         "Catalog=db"},
        {"data source, password saved",
         {.dsn = "OvLink", .user = "u", .password = "pw", .allowSaving = true},
         "Provider=MSDASQL.1;Password=pw;Persist Security Info=True;User ID=u;Data Source=OvLink"},
        {"blank password saved",
         {.dsn = "OvLink",
          .user = "u",
          .password = "ignored",
          .blankPassword = true,
          .allowSaving = true},
         "Provider=MSDASQL.1;Password=;Persist Security Info=True;User ID=u;Data Source=OvLink"},
        {"nothing typed", {}, "Provider=MSDASQL.1;Persist Security Info=False"},
        {"password with separators saved",
         {.dsn = "OvLink", .user = "Zoë", .password = "a;b=c", .allowSaving = true},
         "Provider=MSDASQL.1;Password=\"a;b=c\";Persist Security Info=True;User ID=Zoë;Data "
         "Source=OvLink"},
        {"driver and database",
         {.byName = false, .driver = "SQLite3", .database = "/data/x.db"},
         "Provider=MSDASQL.1;Persist Security Info=False;Extended "
         "Properties=\"DRIVER={SQLite3};Database=/data/x.db\""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new dialog for each case, so that nothing set by one row can show up in the next.
        ADODB::DataLinkDialog dialog;
        Fill(dialog, c.input);
        EXPECT_EQ(dialog.ConnectionString().toStdString(), c.expected);
        // Password() gives what was typed even when the string leaves it out. A ticked blank
        // password wins over typed text: the third row types "ignored" and must get an empty
        // password.
        EXPECT_EQ(dialog.Password(), c.input.blankPassword ? QString() : c.input.password);
        EXPECT_EQ(dialog.PasswordEdit()->isEnabled(), !c.input.blankPassword);
        // The two ways of naming the source exclude each other: the controls of the way not chosen
        // are disabled.
        EXPECT_EQ(dialog.DataSourceCombo()->isEnabled(), c.input.byName);
        EXPECT_EQ(dialog.OdbcConnectStringEdit()->isEnabled(), !c.input.byName);
    }
}

TEST_F(DataLinkTest, DsnLessSqliteStringReachesTheDatabase)
{
    ADODB::DataLinkDialog dialog;
    dialog.UseConnectionStringButton()->setChecked(true);
    dialog.DriverCombo()->setCurrentText(QStringLiteral("SQLite3"));
    dialog.DatabaseEdit()->setText(m_fixture.DatabasePath());
    // The ODBC string follows the driver and database fields as they are edited; no button has to
    // be pressed in between.
    EXPECT_EQ(dialog.OdbcConnectStringEdit()->text(),
              QStringLiteral("DRIVER={SQLite3};Database=") + m_fixture.DatabasePath());

    // Takes the ODBC string back out of its quotes and hands it straight to the driver manager, so
    // the query shows that the composed text works by itself.
    const QString odbcPart = ADODB::GetConnectionStringValue(dialog.ConnectionString(),
                                                             QStringLiteral("Extended Properties"));
    QString value;
    QString error;
    ASSERT_TRUE(
        testsupport::TryQueryScalar(odbcPart, QStringLiteral("SELECT v FROM t"), value, error))
        << error.toStdString();
    EXPECT_EQ(value, QStringLiteral("ünï"));
}

// The ODBC string and the keyword fields are kept in step in both directions. This test first
// edits the string and reads the fields, then edits the fields and reads the string.
TEST_F(DataLinkTest, TypedConnectStringFillsTheKeywordFieldsAndKeepsOtherKeywords)
{
    ADODB::DataLinkDialog dialog;
    dialog.UseConnectionStringButton()->setChecked(true);
    dialog.OdbcConnectStringEdit()->setText(QStringLiteral(
        "driver={PostgreSQL Unicode};SERVER=/run/pg;port=5433;DATABASE=sales;UseDeclareFetch=1"));
    // Keywords match in any case (driver, SERVER, port), and the braces around the driver name are
    // not part of the field's text.
    EXPECT_EQ(dialog.DriverCombo()->currentText(), QStringLiteral("PostgreSQL Unicode"));
    EXPECT_EQ(dialog.ServerEdit()->text(), QStringLiteral("/run/pg"));
    EXPECT_EQ(dialog.PortEdit()->text(), QStringLiteral("5433"));
    EXPECT_EQ(dialog.DatabaseEdit()->text(), QStringLiteral("sales"));

    dialog.PortEdit()->setText(QStringLiteral("5434"));
    dialog.ServerEdit()->clear();
    // Port is replaced where it stands, from 5433 to 5434, and keeps its lower-case spelling.
    // Clearing the server removes the whole SERVER entry rather than leaving an empty one.
    // UseDeclareFetch has no field checked here and must pass through untouched.
    EXPECT_EQ(
        dialog.OdbcConnectStringEdit()->text(),
        QStringLiteral("driver={PostgreSQL Unicode};port=5434;DATABASE=sales;UseDeclareFetch=1"));
}

TEST_F(DataLinkTest, TestConnectionReportsSuccessOrTheDriversError)
{
    struct Case
    {
        const char* name;
        ConnectionInput input;
        bool succeeds;
        const char* textPart;
        const char* caption;
    };
    // The driver manager's wording is matched in part: the unknown source by its message, the
    // unknown driver by its name appearing in the text.
    const Case cases[] = {
        {"known data source",
         {.dsn = m_fixture.Dsn()},
         true,
         "Test connection succeeded.",
         "Microsoft Data Link"},
        {"unknown data source",
         {.dsn = "OvNoSuchSource"},
         false,
         "Data source name not found",
         "Microsoft Data Link Error"},
        {"unknown driver",
         {.byName = false, .driver = "OvNoSuchDriver", .database = "/tmp/x.db"},
         false,
         "OvNoSuchDriver",
         "Microsoft Data Link Error"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ADODB::DataLinkDialog dialog;
        Fill(dialog, c.input);
        // Must be in place before the click, as the click does not return until the message box
        // has been answered.
        ScopedDialogAnswerer answerer([](const ui::ModalRequest&) { return IDOK; });
        dialog.TestConnectionButton()->click();
        // One click gives one box. The check also guards the access to the first request below.
        ASSERT_EQ(answerer.Requests().size(), 1u);
        const testsupport::AnsweredRequest& box = answerer.Requests()[0];
        EXPECT_EQ(box.kind, QStringLiteral("MessageBox"));
        EXPECT_EQ(box.caption, QString::fromUtf8(c.caption));
        EXPECT_TRUE(box.text.contains(QString::fromUtf8(c.textPart))) << box.text.toStdString();
        // Tested in both directions: a failure must open with this phrase, and a success must not.
        EXPECT_EQ(box.text.startsWith(QStringLiteral("Test connection failed")), !c.succeeds)
            << box.text.toStdString();
    }
}

// Extended Properties carries DSN=OvLink and a setting meant for that source. If it were kept
// after the change, the string would name OvOther and OvLink at once, so the whole entry has to
// go.
TEST_F(DataLinkTest, ChoosingAnotherDataSourceDropsTheOldOnesOdbcSettings)
{
    ADODB::DataLinkDialog dialog;
    QString error;
    ASSERT_TRUE(dialog.Load(QStringLiteral("Provider=MSDASQL.1;Data Source=OvLink;Extended "
                                           "Properties=\"DSN=OvLink;Timeout=100\""),
                            error))
        << error.toStdString();
    dialog.DataSourceCombo()->setEditText(QStringLiteral("OvOther"));
    EXPECT_EQ(dialog.ConnectionString(),
              QStringLiteral("Provider=MSDASQL.1;Persist Security Info=False;Data Source=OvOther"));
}

TEST_F(DataLinkTest, AllPageListsTheInitPropertiesWithThePasswordMasked)
{
    ADODB::DataLinkDialog dialog;
    Fill(dialog, {.dsn = "OvLink", .user = "u", .password = "Secret1", .catalog = "db"});
    // The table is on the last page; a page added behind it would make this index wrong. The page
    // is brought to the front before its rows are read.
    dialog.Pages()->setCurrentIndex(dialog.Pages()->count() - 1);
    const QTableWidget* table = dialog.AllTable();
    ASSERT_NE(table, nullptr);
    // Collected by name, so the checks do not depend on the order of the rows.
    QMap<QString, QString> values;
    for (int row = 0; row < table->rowCount(); ++row)
        values.insert(table->item(row, 0)->text(), table->item(row, 1)->text());
    EXPECT_EQ(values.value(QStringLiteral("Data Source")), QStringLiteral("OvLink"));
    EXPECT_EQ(values.value(QStringLiteral("User ID")), QStringLiteral("u"));
    EXPECT_EQ(values.value(QStringLiteral("Initial Catalog")), QStringLiteral("db"));
    EXPECT_EQ(values.value(QStringLiteral("Persist Security Info")), QStringLiteral("False"));
    // Checks for the row itself, because value() gives an empty text for a missing name just as
    // for an empty property.
    EXPECT_TRUE(values.contains(QStringLiteral("Extended Properties")));
    // The mask has eight characters while Secret1 has seven, so it does not give away the
    // password's length.
    EXPECT_EQ(values.value(QStringLiteral("Password")), QStringLiteral("********"));
}

TEST_F(DataLinkTest, CatalogListKeepsTheTypedTextAndFailsForAnUnknownSource)
{
    ADODB::DataLinkDialog dialog;
    Fill(dialog, {.dsn = m_fixture.Dsn(), .catalog = "typed"});
    QString error;
    // Refreshing refills the list under an editable box; the name typed earlier must survive that,
    // whether or not the list holds it.
    EXPECT_TRUE(dialog.RefreshCatalogs(error)) << error.toStdString();
    EXPECT_EQ(dialog.CatalogCombo()->currentText(), QStringLiteral("typed"));

    dialog.DataSourceCombo()->setEditText(QStringLiteral("OvNoSuchSource"));
    // Cleared so that the text checked below can only come from the second call.
    error.clear();
    EXPECT_FALSE(dialog.RefreshCatalogs(error));
    EXPECT_TRUE(error.contains(QStringLiteral("Data source name not found")))
        << error.toStdString();
}

TEST(DataLinkPgTest, CatalogBoxListsTheServersDatabasesWhenOpened)
{
    OV_REQUIRE_PG_CLUSTER();
    const testsupport::PgCluster& cluster = testsupport::PgCluster::Shared();
    // No SQL statements are passed, as this test needs the fixture just as the place to register
    // the PostgreSQL source.
    testsupport::OdbcFixture fixture(UniqueDsn());
    ASSERT_TRUE(fixture.IsReady()) << fixture.ErrorText().toStdString();
    QString error;
    ASSERT_TRUE(fixture.AddPostgresDsn(QStringLiteral("OvLinkPg"), cluster, error))
        << error.toStdString();
    ADODB::DataLinkDialog dialog;
    Fill(dialog, {.dsn = "OvLinkPg", .user = cluster.User()});
    // Opening the list is what fetches the databases, so the test opens it as a user would instead
    // of calling RefreshCatalogs.
    dialog.CatalogCombo()->showPopup();
    dialog.CatalogCombo()->hidePopup();
    EXPECT_TRUE(ComboItems(dialog.CatalogCombo()).contains(cluster.Database()))
        << ComboItems(dialog.CatalogCombo()).join(u',').toStdString();
}

// psqlODBC's SQLTables with SQL_ALL_CATALOGS answers only the database it is
// connected to; the dialog's list must hold every database of the server,
// as the query window's catalog selector and the catalogs rowset do.
TEST(DataLinkPgTest, CatalogListOffersEveryDatabaseOfTheServer)
{
    OV_REQUIRE_PG_CLUSTER();
    const testsupport::PgCluster& cluster = testsupport::PgCluster::Shared();
    const QStringList extra = {QStringLiteral("ovlink_extra_one"),
                               QStringLiteral("ovlink_extra_two")};
    // A separate connection creates and drops the extra databases. It is declared before the
    // dropper, which still needs it when the test ends.
    testsupport::OdbcConnection admin;
    QString error;
    ASSERT_TRUE(admin.Connect(cluster.ConnectionString(), error)) << error.toStdString();
    // Gives an empty text on success and the diagnostics otherwise. SQL_NO_DATA counts as success,
    // since ODBC may answer it for a statement that affects no rows.
    auto run = [&admin](const QString& sql)
    {
        testsupport::OdbcStatement statement(admin);
        const SQLRETURN rc = statement.ExecDirect(sql);
        return SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA ? QString() : statement.DiagnosticText();
    };
    for (const QString& name : extra)
    {
        // Removes what an interrupted run may have left behind, as CREATE DATABASE fails on a name
        // that exists. The drop's own result is not looked at.
        run(QStringLiteral("DROP DATABASE IF EXISTS ") + name);
        ASSERT_EQ(run(QStringLiteral("CREATE DATABASE ") + name), QString());
    }
    // Drops the databases in its destructor, so they also go when an ASSERT below returns early.
    // Locals are destroyed in reverse order: the fixture first, then this, and then the lambda and
    // connection that it uses.
    struct DropDatabases
    {
        std::function<void()> drop;
        ~DropDatabases() { drop(); }
    } dropper{[&]
              {
                  for (const QString& name : extra)
                      run(QStringLiteral("DROP DATABASE IF EXISTS ") + name);
              }};

    testsupport::OdbcFixture fixture(UniqueDsn());
    ASSERT_TRUE(fixture.IsReady()) << fixture.ErrorText().toStdString();
    ASSERT_TRUE(fixture.AddPostgresDsn(QStringLiteral("OvLinkPgAll"), cluster, error))
        << error.toStdString();
    QStringList listed;
    // Runs inside PromptNew while the dialog is up. The entries are copied to listed there, as the
    // dialog is not available once the prompt has returned.
    ScopedDialogAnswerer answerer(
        [&](const ui::ModalRequest& request)
        {
            auto* dialog = qobject_cast<ADODB::DataLinkDialog*>(request.dialog);
            // Some other request, such as an error box, is cancelled here. It is still recorded,
            // so the count checked below would then no longer be 1.
            if (!dialog)
                return IDCANCEL;
            Fill(*dialog, {.dsn = "OvLinkPgAll", .user = cluster.User()});
            // The box lists the catalogs when the user opens it.
            dialog->CatalogCombo()->showPopup();
            dialog->CatalogCombo()->hidePopup();
            listed = ComboItems(dialog->CatalogCombo());
            return IDCANCEL;
        });
    ADODB::DataLinks links;
    QString connectionString;
    // The test wants the list and not a string, so its answerer cancels, and a cancelled prompt
    // gives S_FALSE.
    EXPECT_EQ(links.PromptNew(nullptr, connectionString), S_FALSE);
    ASSERT_EQ(answerer.Requests().size(), 1u);
    // The source's own database alone would not do: postgres and the two new ones must be listed
    // beside it.
    for (const QString& name :
         QStringList{cluster.Database(), QStringLiteral("postgres"), extra[0], extra[1]})
        EXPECT_TRUE(listed.contains(name))
            << name.toStdString() << " missing from " << listed.join(u',').toStdString();
    // template0 refuses connections: a database nobody can switch to is not
    // offered.
    EXPECT_FALSE(listed.contains(QStringLiteral("template0"))) << listed.join(u',').toStdString();
}

} // namespace
