// New query windows by every route of the main frame, on the ODBC fixture's
// SQLite data source, with the dialogs answered through the modal seam; and
// the connection-string rules those routes use.
#include "app/MainApp.h"
#include "app/MainFrame.h"
#include "common/ConnectionStrings.h"
#include "dialogs/ConnectConnectionStringDlg.h"
#include "platform/ado/Connection.h"
#include "platform/ado/ConnectionString.h"
#include "platform/ado/Field.h"
#include "platform/ado/Fields.h"
#include "platform/ado/OdbcPromptDialogs.h"
#include "platform/ado/Recordset.h"
#include "platform/ado/Udl.h"
#include "platform/ado/ValueText.h"
#include "platform/registry/Profile.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/Document.h"
#include "platform/ui/MessageBox.h"
#include "querywindow/ChildFrame.h"
#include "tests/ado/DataLinkTestSupport.h"
#include "tests/app/NewQueryTestSupport.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/SilentServer.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace
{
using testsupport::ScopedDialogAnswerer;

// Runs the event loop until work that a route has posted is done. A plain processEvents() does not
// deliver every deleteLater(), so the DeferredDelete events are sent by name. Handling one event
// may post others, hence five rounds rather than one. Tests call this before they look at the
// window list, the counters or the MDI area.
void Settle()
{
    for (int i = 0; i < 5; ++i)
    {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The QFile goes out of scope on return, which flushes and closes it, so a caller can pass the
// path straight on to code that opens the file. The folder must already exist.
QString WriteTextFile(const QString& folder, const QString& name, const QByteArray& text)
{
    const QString path = folder + '/' + name;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(text);
    return path;
}

// A null window or one without a connection object counts as not open, so a failed route shows up
// as a failed expectation instead of a crash in the test.
bool IsOpen(const CChildFrame* window)
{
    return window && WindowStateOf(*window).m_pConnection &&
           WindowStateOf(*window).m_pConnection->State() == ADODB::adStateOpen;
}

// Answers the dialogs of a route by kind; any other request fails the test.
using Answers = std::map<QString, std::function<int(const ui::ModalRequest&)>>;

// Looks the request up by its kind and runs the matching answer. A kind outside the map is
// recorded as a failure and answered with IDCANCEL, so the route still comes to an end and the
// test can report. ADD_FAILURE is used because a fatal ASSERT needs a function returning void.
int AnswerByKind(const Answers& answers, const ui::ModalRequest& request)
{
    const auto answer = answers.find(request.kind);
    if (answer != answers.end())
        return answer->second(request);
    ADD_FAILURE() << "unexpected modal " << request.kind.toStdString() << ": "
                  << request.text.toStdString();
    return IDCANCEL;
}

// Gives each test a fresh application object, a shown main frame and an ODBC data source. Tests
// drive the frame through its commands or its methods, then read the state of the frame and its
// windows directly. The static helpers build answers that fit the Answers map.
class NewQueryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, but TearDown still runs, with frame still
        // null.
        ASSERT_TRUE(odbc.IsReady()) << odbc.ErrorText().toStdString();
        SetRegistryKey("Velkora");
        SetProfileName(QString::fromLatin1(kProductTitle));
        // An absent entry name stands for the whole section, as a null one does in MFC, so
        // settings saved by an earlier test do not reach this one. The test of the remembered UDL
        // folder depends on it: its key lies below Customize and must start out unset.
        WriteProfileString("Options", std::optional<QString>(), std::optional<QString>());
        WriteProfileString("Customize", std::optional<QString>(), std::optional<QString>());
        app.m_pDocTemplate = CreateQueryDocTemplate();
        frame = new CMainFrame();
        ASSERT_TRUE(frame->LoadFrame(res::IDR_MAINFRAME));
        app.m_pMainWnd = frame;
        frame->resize(1200, 800);
        frame->show();
        frame->activateWindow();
        Settle();
    }

    // The frame goes first, while app and odbc still exist, because members are destroyed only
    // after TearDown. Settle then delivers the deletions that the frame's end has posted, again
    // with both still alive.
    void TearDown() override
    {
        delete frame;
        Settle();
    }

    // The data link dialog answered with the fixture's data source by name.
    std::function<int(const ui::ModalRequest&)> DataLinkByName() const
    {
        // Copied into the closure so that the answer does not hold on to the fixture object.
        const QString dsn = odbc.Dsn();
        return [dsn](const ui::ModalRequest& request)
        {
            auto* dialog = qobject_cast<ADODB::DataLinkDialog*>(request.dialog);
            // A dialog of another class is cancelled, so the route makes no window and the test
            // fails on its window count.
            if (!dialog)
                return IDCANCEL;
            testsupport::ConnectionInput input;
            input.dsn = dsn;
            testsupport::Fill(*dialog, input);
            return IDOK;
        };
    }

    // The returned answer selects the path in the Qt file dialog and accepts it. The path is
    // captured by value, so the answer may outlive the caller's string.
    static std::function<int(const ui::ModalRequest&)> ChooseFile(const QString& path)
    {
        return [path](const ui::ModalRequest& request)
        {
            auto* dialog = qobject_cast<QFileDialog*>(request.dialog);
            if (!dialog)
                return IDCANCEL;
            dialog->selectFile(path);
            return IDOK;
        };
    }

    // The returned answer replaces the whole text of the connection string dialog and accepts it.
    // Tests that need a different text at each prompt build a new answer inside their own lambda
    // and call it at once.
    static std::function<int(const ui::ModalRequest&)> TypeString(const QString& text)
    {
        return [text](const ui::ModalRequest& request)
        {
            auto* dialog = qobject_cast<CConnectConnectionStringDlg*>(request.dialog);
            if (!dialog)
                return IDCANCEL;
            dialog->ConnectionStringEdit()->setPlainText(text);
            return IDOK;
        };
    }

    static QString Title(const CChildFrame* window)
    {
        return window->GetActiveDocument() ? window->GetActiveDocument()->GetTitle() : QString();
    }

    // The driver popup's title is not enough to find it, since the menu stands below more than one
    // parent. The search therefore goes through all nested menus of File and also compares the
    // title of the parent menu. Titles are compared with their '&' mnemonics, so a moved mnemonic
    // makes this return null.
    QMenu* DriverPopup(const QString& parentTitle) const
    {
        QMenu* file = frame->GetFrameMenu(QStringLiteral("&File"));
        if (!file)
            return nullptr;
        for (QMenu* menu : file->findChildren<QMenu*>())
        {
            if (menu->title() != QStringLiteral("ODBC \"DSN-&less\" Logins"))
                continue;
            if (auto* parent = qobject_cast<QMenu*>(menu->parent());
                parent && parent->title() == parentTitle)
                return menu;
        }
        return nullptr;
    }

    // Menu texts are the driver name followed by three dots, so "SQLite3" is found as
    // "SQLite3...". The result is the command id of the item, or 0 when the driver is not listed;
    // callers check for 0 before they execute it.
    int DriverId(const std::map<int, QString>& drivers, const QString& name) const
    {
        for (const auto& [id, text] : drivers)
            if (text == name + QStringLiteral("..."))
                return id;
        return 0;
    }

    // Declared before app, so the data source is made first and destroyed last, after everything
    // that may hold a connection to it.
    testsupport::NewQueryOdbcFixture odbc{QStringLiteral("OvRoutes"),
                                          {QStringLiteral("CREATE TABLE t(a INTEGER)")}};
    CMainApp app;
    // Null until SetUp has got past the data source check; TearDown may then delete it without a
    // test, as deleting null does nothing.
    CMainFrame* frame = nullptr;
};
} // namespace

// Text that already holds a DRIVER or PROVIDER key must come back unchanged, its case and blanks
// included. Anything else is taken for a driver name and put in braces inside a quoted Extended
// Properties value. "Driver 3" is such a name, because no '=' follows the word.
TEST(NewQueryRules, BuildConnectionStringWrapsABareDriverNameOnly)
{
    const struct
    {
        QString text;
        QString expected;
    } cases[] = {
        {QStringLiteral("SQL Server"),
         QStringLiteral("Provider=MSDASQL;Persist Security Info=False;Extended "
                        "Properties=\"DRIVER={SQL Server}\"")},
        {QStringLiteral("DRIVER={SQLite3};Database=/x.db"),
         QStringLiteral("DRIVER={SQLite3};Database=/x.db")},
        {QStringLiteral("PROVIDER=MSDASQL;DSN=a"), QStringLiteral("PROVIDER=MSDASQL;DSN=a")},
        // The keys in any case, blanks before their '=' too: a connection
        // string, not a driver named after one.
        {QStringLiteral("Driver={SQLite3};Database=/x.db"),
         QStringLiteral("Driver={SQLite3};Database=/x.db")},
        {QStringLiteral("driver = x"), QStringLiteral("driver = x")},
        {QStringLiteral("provider=MSDASQL;DSN=a"), QStringLiteral("provider=MSDASQL;DSN=a")},
        // A name that merely holds the word is a driver name.
        {QStringLiteral("Driver 3"),
         QStringLiteral("Provider=MSDASQL;Persist Security Info=False;Extended "
                        "Properties=\"DRIVER={Driver 3}\"")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BuildConnectionString(c.text), c.expected) << c.text.toStdString();
}

// A driver description may hold any character; the string names that
// driver and nothing else, however the description is spelt.
TEST(NewQueryRules, BuildConnectionStringKeepsADriverNameWhole)
{
    // The names hold characters that end a value in one of the two nested syntaxes: '}' closes a
    // braced ODBC value and '"' closes the quoted ADO value around it. The fourth name would close
    // both and add a DSN of its own if it were pasted in without escaping.
    const QString names[] = {
        QStringLiteral("Odd} Driver"),         QStringLiteral("Say \"Hi\" Driver"),
        QStringLiteral("It's \"both\" {x}"),   QStringLiteral("a}\";DSN=other"),
        QStringLiteral("Driver 'single' 2.0"),
    };
    for (const QString& name : names)
    {
        // The string is checked by reading it back rather than by its spelling. The outer parse
        // must give three items, Provider, Persist Security Info and Extended Properties; the
        // third is then parsed as an ODBC string and must yield the one DRIVER item with the exact
        // name.
        const QString text = BuildConnectionString(name);
        std::vector<ADODB::ConnectionStringItem> ado;
        QString error;
        ASSERT_TRUE(ADODB::ParseConnectionString(text, ado, error))
            << text.toStdString() << ": " << error.toStdString();
        // Fatal, because ado[2] is read just below.
        ASSERT_EQ(ado.size(), 3u) << text.toStdString();
        std::vector<ADODB::ConnectionStringItem> odbc;
        ASSERT_TRUE(ADODB::ParseOdbcConnectString(ado[2].value, odbc, error))
            << text.toStdString() << ": " << error.toStdString();
        const std::vector<ADODB::ConnectionStringItem> expected = {
            {QStringLiteral("DRIVER"), name}};
        EXPECT_EQ(odbc, expected) << text.toStdString();
        // Even the name with ";DSN=other" in it must not make the string count as one that names a
        // data source.
        EXPECT_TRUE(IsDsnLessOdbcConnectionString(text)) << text.toStdString();
    }
}

// A data source may be named by DSN, FILEDSN or Data Source, either directly or inside Extended
// Properties; a string with only a DRIVER is not one of these. The last row fixes that the check
// depends on case: the lower-case provider text is not recognised, although BuildConnectionString
// accepts its key in any case.
TEST(NewQueryRules, MsdasqlDataSourceStringsAreThoseNamingADataSource)
{
    const struct
    {
        QString text;
        BOOL expected;
    } cases[] = {
        {QStringLiteral("Provider=MSDASQL;Extended Properties=\"DSN=a;UID=u\""), TRUE},
        {QStringLiteral("Provider=MSDASQL;DSN=a"), TRUE},
        {QStringLiteral("Provider=MSDASQL;Extended Properties=\"FILEDSN=/f.dsn\""), TRUE},
        {QStringLiteral("Provider=MSDASQL;Extended Properties=\"DRIVER={SQLite3};Database=x\""),
         FALSE},
        {QStringLiteral("Provider=MSDASQL.1;Data Source=a"), TRUE},
        {QStringLiteral("provider=msdasql;DSN=a"), FALSE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsMsdasqlDataSourceString(c.text), c.expected) << c.text.toStdString();
}

// A file whose string names no provider still loads with S_OK but gives an empty string. Callers
// therefore have to look at the string and cannot rely on the return code alone.
TEST(NewQueryRules, LoadDataLinkFileKeepsOnlyAStringThatNamesAProvider)
{
    const QString folder = testsupport::MakeTempFolder("udlrules");
    const struct
    {
        QString stored;
        QString expected;
    } cases[] = {
        {QStringLiteral("Provider=MSDASQL.1;Data Source=a"),
         QStringLiteral("Provider=MSDASQL.1;Data Source=a")},
        {QStringLiteral("provider=MSDASQL.1;Data Source=b"),
         QStringLiteral("provider=MSDASQL.1;Data Source=b")},
        {QStringLiteral("Data Source=c"), QString()},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        const QString path = folder + QStringLiteral("/f%1.udl").arg(++n);
        QString error;
        ASSERT_TRUE(ADODB::WriteUdlFile(path, c.stored, error)) << error.toStdString();
        // Starts with a value no file holds, so the row that expects an empty string also shows
        // that the output is overwritten and not merely left alone.
        QString loaded = QStringLiteral("stale");
        EXPECT_EQ(LoadDataLinkFile(path, loaded), S_OK);
        EXPECT_EQ(loaded, c.expected) << c.stored.toStdString();
    }

    QString loaded;
    // A missing file is reported by an exception and not by a return code. The text carries the
    // quoted path on its first line, and the main frame's route shows the same text in a message
    // box.
    try
    {
        LoadDataLinkFile(folder + QStringLiteral("/missing.udl"), loaded);
        ADD_FAILURE() << "a missing file must throw";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_EQ(
            QString::fromUtf8(error.what()),
            QStringLiteral("'%1/missing.udl'\nCannot open file. File not found.").arg(folder));
    }
}

// ExtractDriverName stores its result in the frame's m_strPendingDriverName instead of returning
// it, which is why this rule needs the fixture. The rows fix where a name ends: at the closing
// brace if it is braced, otherwise at ';' or '}', with blanks trimmed. For "DRIVER=Oracle in
// OraHome;UID=a" that gives "Oracle in OraHome".
TEST_F(NewQueryTest, ExtractDriverNameTakesTheDriverOfAConnectionText)
{
    const struct
    {
        QString text;
        QString expected;
    } cases[] = {
        {QStringLiteral("DRIVER={IBM DB2 ODBC DRIVER};DSN=x"),
         QStringLiteral("IBM DB2 ODBC DRIVER")},
        {QStringLiteral("DRIVER=Oracle in OraHome;UID=a"), QStringLiteral("Oracle in OraHome")},
        {QStringLiteral("DRIVER= SQLite3 "), QStringLiteral("SQLite3")},
        {QStringLiteral("Provider=MSDASQL;Extended Properties=\"DRIVER={SQLite3};Database=x\""),
         QStringLiteral("SQLite3")},
        // Drivers hand back the key in their own case, the password after it.
        {QStringLiteral("Driver=MariaDB Unicode;SOCKET=/s;DATABASE=t;UID=u;PWD=Hush-1"),
         QStringLiteral("MariaDB Unicode")},
        {QStringLiteral("driver={PostgreSQL Unicode};pwd={Hush-2}"),
         QStringLiteral("PostgreSQL Unicode")},
        {QStringLiteral("DRIVER=SQLite3;PWD={Hush-3}"), QStringLiteral("SQLite3")},
        // An unbraced value ends at a '}' as at a ';': what follows it (a
        // password here) is never part of the name.
        {QStringLiteral("{DRIVER=SQLite3}PWD=Hush-5"), QStringLiteral("SQLite3")},
        {QStringLiteral("Extended Properties={DRIVER=MariaDB Unicode}Password={Hush-6}"),
         QStringLiteral("MariaDB Unicode")},
        // The password before the driver, or in each part around it.
        {QStringLiteral("PWD=Hush-7;DRIVER=SQLite3"), QStringLiteral("SQLite3")},
        {QStringLiteral("Password=Hush-8;DRIVER={PostgreSQL Unicode};pwd={Hush-8}"),
         QStringLiteral("PostgreSQL Unicode")},
    };
    for (const auto& c : cases)
    {
        // Cleared for each row, because a text without a driver leaves the old value in place and
        // the result of the row before could then pass for this one's.
        frame->m_strPendingDriverName.clear();
        frame->ExtractDriverName(c.text);
        EXPECT_EQ(frame->m_strPendingDriverName, c.expected) << c.text.toStdString();
    }
    // An empty name, or a text naming no driver, leaves the pending one
    // alone: a whole text taken for the name would carry its password.
    for (const QString& text :
         {QStringLiteral("DRIVER={}"), QStringLiteral("SOCKET=/s;UID=u;Password=Hush-4")})
    {
        frame->m_strPendingDriverName = QStringLiteral("kept");
        frame->ExtractDriverName(text);
        EXPECT_EQ(frame->m_strPendingDriverName, QStringLiteral("kept")) << text.toStdString();
    }
}

// The frame already holds the two driver maps before any popup is opened, while the popup itself
// keeps its placeholder until aboutToShow. The test checks the maps first and then compares the
// filled popup with them.
TEST_F(NewQueryTest, DriverMenusListTheInstalledDriversOnceWhenFirstOpened)
{
    const int sqlite = DriverId(frame->m_newQueryDrivers, QStringLiteral("SQLite3"));
    ASSERT_NE(sqlite, 0) << "the fixture's driver is listed";
    // Fatal, because the loop below looks up each counterpart with at(), which throws when an id
    // is missing.
    ASSERT_EQ(frame->m_newQueryDrivers.size(), frame->m_openFileDrivers.size());
    EXPECT_EQ(frame->m_newQueryDrivers.begin()->first, res::ID_NEW_QUERY_DRIVER_FIRST);
    EXPECT_EQ(frame->m_openFileDrivers.begin()->first, res::ID_OPEN_FILE_DRIVER_FIRST);
    QStringList texts;
    for (const auto& [id, text] : frame->m_newQueryDrivers)
    {
        texts << text;
        // The two id ranges run in parallel: the driver at an offset from the first new-query id
        // stands at the same offset from the first open-file id. For instance, the item at
        // ID_NEW_QUERY_DRIVER_FIRST + 2 must have the text of ID_OPEN_FILE_DRIVER_FIRST + 2.
        EXPECT_EQ(frame->m_openFileDrivers.at(id - res::ID_NEW_QUERY_DRIVER_FIRST +
                                              res::ID_OPEN_FILE_DRIVER_FIRST),
                  text);
    }
    // The expected order is that of the UTF-8 bytes, not of a locale, so upper-case ASCII letters
    // come before lower-case ones.
    QStringList sorted = texts;
    std::sort(sorted.begin(), sorted.end(),
              [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
    EXPECT_EQ(texts, sorted);

    QMenu* popup = DriverPopup(QStringLiteral("&Query with New Connection"));
    ASSERT_NE(popup, nullptr);
    // Before the first opening the popup holds a single placeholder. The comparison in the loop
    // below also proves that filling removes it, since it is not among the driver texts.
    ASSERT_EQ(popup->actions().size(), 1);
    EXPECT_EQ(popup->actions().front()->text(), QStringLiteral("(Empty)"));
    for (int round = 0; round < 2; ++round)
    {
        // Opening the popup fills it; a second opening adds nothing.
        emit popup->aboutToShow();
        QStringList shown;
        for (QAction* action : popup->actions())
            shown << action->text();
        EXPECT_EQ(shown, texts) << "round " << round;
    }
    EXPECT_EQ(CCommandManager::GetCommandId(popup->actions().front()),
              static_cast<UINT>(res::ID_NEW_QUERY_DRIVER_FIRST));

    QString connection;
    frame->GetOdbcDriverConnectionString(connection, sqlite);
    EXPECT_EQ(connection, BuildConnectionString(QStringLiteral("SQLite3")));
    // The same variable is passed again while it still holds the SQLite3 string, so an id without
    // a driver is shown to clear the output. This takes for granted that the installed drivers do
    // not fill the id range to its end.
    frame->GetOdbcDriverConnectionString(connection, res::ID_NEW_QUERY_DRIVER_LAST);
    EXPECT_TRUE(connection.isEmpty());
}

// The fixture needs an installed driver, so the case of none is made by passing an empty map
// straight to the fill function.
TEST_F(NewQueryTest, AnEmptyDriverListGreysThePlaceholder)
{
    QMenu* popup = DriverPopup(QStringLiteral("File with &New Connection"));
    ASSERT_NE(popup, nullptr);
    frame->FillOdbcDriverMenu({}, popup);
    ASSERT_EQ(popup->actions().size(), 1);
    EXPECT_EQ(popup->actions().front()->text(), QStringLiteral("(Empty)"));
    EXPECT_FALSE(popup->actions().front()->isEnabled());
}

TEST_F(NewQueryTest, DataLinkPropertiesRouteOpensAConnectedWindow)
{
    // Must exist before the command runs: the dialog is modal and is answered inside Execute,
    // which returns only after the route has finished.
    ScopedDialogAnswerer answerer(
        [&](const ui::ModalRequest& r) {
            return AnswerByKind({{QStringLiteral("DataLinkProperties"), DataLinkByName()}}, r);
        });
    EXPECT_TRUE(frame->Commands().Execute(res::ID_NEW_QUERY_DATALINK));
    Settle();
    ASSERT_EQ(frame->m_queryWindows.size(), 1u);
    CChildFrame* window = frame->m_queryWindows.back();
    EXPECT_TRUE(IsOpen(window));
    EXPECT_EQ(WindowStateOf(*window).m_bDisconnected, 0);
    EXPECT_EQ(WindowStateOf(*window).m_bCreated, 1);
    // The window's own state, the application's counter and the frame's status text are kept
    // separately, so each is checked after a connect.
    EXPECT_EQ(app.m_nOpenConnections, 1);
    EXPECT_EQ(frame->m_strCountsText, QStringLiteral("Connections: 1; Windows: 1"));
    EXPECT_TRUE(frame->m_strPendingDriverName.isEmpty());
}

// Without arguments CreateQueryWindow asks through the data link dialog. Cancel gives a null
// window, and the single recorded request shows that no message box came after it.
TEST_F(NewQueryTest, CancelledDataLinkDialogLeavesNoWindowAndSaysNothing)
{
    ScopedDialogAnswerer answerer(
        [](const ui::ModalRequest& r)
        {
            return AnswerByKind({{QStringLiteral("DataLinkProperties"),
                                  [](const ui::ModalRequest&) { return IDCANCEL; }}},
                                r);
        });
    EXPECT_EQ(frame->CreateQueryWindow(), nullptr);
    Settle();
    EXPECT_TRUE(frame->m_queryWindows.empty());
    ASSERT_EQ(answerer.Requests().size(), 1u);
}

TEST_F(NewQueryTest, DataLinkFileRouteOpensTheFileItNamesAndRemembersItsFolderOnce)
{
    const QString folder = testsupport::MakeTempFolder("udlroute");
    const QString udl = folder + QStringLiteral("/fixture.udl");
    QString error;
    ASSERT_TRUE(ADODB::WriteUdlFile(
        udl, QStringLiteral("Provider=MSDASQL.1;Data Source=") + odbc.Dsn(), error))
        << error.toStdString();

    {
        ScopedDialogAnswerer answerer(
            [&](const ui::ModalRequest& r) {
                return AnswerByKind({{QStringLiteral("FileDialog"), ChooseFile(udl)}}, r);
            });
        EXPECT_TRUE(frame->Commands().Execute(res::ID_NEW_QUERY_DATALINK_FILE));
        Settle();
        ASSERT_EQ(answerer.Requests().size(), 1u);
        EXPECT_EQ(answerer.Requests()[0].text,
                  QStringLiteral("Open Microsoft Universal Data Link (UDL) File"));
    }
    ASSERT_EQ(frame->m_queryWindows.size(), 1u);
    EXPECT_TRUE(IsOpen(frame->m_queryWindows.back()));
    EXPECT_FALSE(frame->m_bOpeningDataLinkFile);
    // Only the folder is stored, without the file name, and only when nothing is stored yet.
    EXPECT_EQ(GetProfileString("Customize\\Application Startup", "UDL Location", QString()),
              folder);

    // A later file elsewhere leaves the remembered folder as it is.
    const QString other = testsupport::MakeTempFolder("udlother") + QStringLiteral("/b.udl");
    ASSERT_TRUE(ADODB::WriteUdlFile(
        other, QStringLiteral("Provider=MSDASQL.1;Data Source=") + odbc.Dsn(), error));
    ASSERT_NE(frame->NewQueryFromDataLinkFile(other), nullptr);
    EXPECT_EQ(GetProfileString("Customize\\Application Startup", "UDL Location", QString()),
              folder);
}

TEST_F(NewQueryTest, MissingDataLinkFileIsReportedWithItsPath)
{
    const QString missing = testsupport::MakeTempFolder("udlmissing") + QStringLiteral("/no.udl");
    testsupport::ScopedModalScript script({IDOK});
    EXPECT_EQ(frame->NewQueryFromDataLinkFile(missing), nullptr);
    ASSERT_EQ(script.Requests().size(), 1u);
    EXPECT_EQ(script.Requests()[0].text,
              QStringLiteral("'%1'\nCannot open file. File not found.").arg(missing));
    // The type is a set of flags that also holds the buttons, so the icon is tested by its bits
    // and not by equality.
    EXPECT_NE(script.Requests()[0].type & MB_ICONERROR, 0u);
    EXPECT_TRUE(frame->m_queryWindows.empty());
    // The flag must also be down after a failed load, not just after a successful one, so that the
    // next route does not start in the middle of a file load.
    EXPECT_FALSE(frame->m_bOpeningDataLinkFile);
}

TEST_F(NewQueryTest, OdbcDataSourcesRouteLetsTheUserPickTheDataSource)
{
    const QString dsn = odbc.Dsn();
    ScopedDialogAnswerer answerer(
        [&](const ui::ModalRequest& r)
        {
            // Choosing the data source may be followed by a login dialog, which is accepted as it
            // stands because the fixture's database needs no credentials.
            return AnswerByKind(
                {{QStringLiteral("SelectDataSource"),
                  [dsn](const ui::ModalRequest& request)
                  {
                      auto* dialog =
                          qobject_cast<ADODB::OdbcSelectDataSourceDialog*>(request.dialog);
                      // If the list does not hold the data source the dialog is cancelled, so the
                      // test fails on the window count instead of connecting to something else.
                      return dialog && dialog->SelectDataSource(dsn) ? IDOK : IDCANCEL;
                  }},
                 {QStringLiteral("OdbcLogin"), [](const ui::ModalRequest&) { return IDOK; }}},
                r);
        });
    EXPECT_TRUE(frame->Commands().Execute(res::ID_NEW_QUERY_ODBC));
    Settle();
    ASSERT_EQ(frame->m_queryWindows.size(), 1u);
    CChildFrame* window = frame->m_queryWindows.back();
    EXPECT_TRUE(IsOpen(window));
    EXPECT_TRUE(WindowStateOf(*window).m_strConnectionString.contains(dsn))
        << WindowStateOf(*window).m_strConnectionString.toStdString();
}

// The current folder for the life of the object.
class ScopedCurrentFolder
{
public:
    // The old folder is read in the initializer list, before the body changes it; the destructor
    // puts it back. The current folder belongs to the whole process, so leaving it changed would
    // reach later tests.
    explicit ScopedCurrentFolder(const QString& folder) : m_previous(QDir::currentPath())
    {
        QDir::setCurrent(folder);
    }
    ~ScopedCurrentFolder() { QDir::setCurrent(m_previous); }
    // A copy would restore the folder at its own end, while the first object still counts on the
    // new one.
    ScopedCurrentFolder(const ScopedCurrentFolder&) = delete;
    ScopedCurrentFolder& operator=(const ScopedCurrentFolder&) = delete;

private:
    QString m_previous;
};

// Hidden entries are listed too, so a stray file cannot go unnoticed because of its name; "." and
// ".." are left out, so an empty folder gives an empty list.
QStringList FolderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

TEST_F(NewQueryTest, DriverItemAsksForTheDatabaseFileAndConnectsToIt)
{
    const int sqlite = DriverId(frame->m_newQueryDrivers, QStringLiteral("SQLite3"));
    ASSERT_NE(sqlite, 0);
    // Two folders are used: one becomes the current folder and must stay empty, the other holds
    // the database. A path that got lost or cut on its way to the driver would leave a file in the
    // first.
    const QString current = testsupport::MakeTempFolder(QStringLiteral("driverCwd"));
    const QString folder = testsupport::MakeTempFolder(QStringLiteral("driverDb"));
    const QString database = QDir(folder).filePath(QStringLiteral("chosen.db"));
    {
        // Makes the database through the same driver and puts a known row in it. The connection is
        // closed and gone before the route opens the file.
        ADODB::ThreadScope thread;
        auto connection = std::make_shared<ADODB::Connection>();
        connection->Open(QStringLiteral("Provider=MSDASQL;Extended Properties=\"DRIVER={SQLite3};"
                                        "Database=%1\"")
                             .arg(database),
                         QString(), QString(), ADODB::adConnectUnspecified);
        connection->Execute(QStringLiteral("CREATE TABLE marker (v TEXT)"));
        connection->Execute(QStringLiteral("INSERT INTO marker VALUES ('from the chosen file')"));
        connection->Close();
    }
    ScopedCurrentFolder inside(current);

    QStringList fieldsShown;
    ScopedDialogAnswerer answerer(
        [&](const ui::ModalRequest& r)
        {
            return AnswerByKind(
                {{QStringLiteral("OdbcDriverConnect"),
                  [&](const ui::ModalRequest& request)
                  {
                      auto* dialog = qobject_cast<ADODB::OdbcDriverConnectDialog*>(request.dialog);
                      if (!dialog)
                          return IDCANCEL;
                      // Noted here and compared after the route, since a fatal assertion cannot be
                      // used in a lambda that returns a value.
                      fieldsShown = dialog->FieldKeys();
                      QLineEdit* file = dialog->FieldEdit(QStringLiteral("Database"));
                      if (!file)
                          return IDCANCEL;
                      file->setText(database);
                      return IDOK;
                  }}},
                r);
        });
    EXPECT_TRUE(frame->Commands().Execute(static_cast<UINT>(sqlite)));
    Settle();
    EXPECT_EQ(fieldsShown, QStringList{QStringLiteral("Database")});
    ASSERT_EQ(frame->m_queryWindows.size(), 1u);
    CChildFrame* window = frame->m_queryWindows.back();
    ASSERT_TRUE(IsOpen(window));
    EXPECT_TRUE(WindowStateOf(*window).m_strConnectionString.contains(database))
        << WindowStateOf(*window).m_strConnectionString.toStdString();
    // An open connection alone proves little, because SQLite creates a missing file on connecting.
    // Reading the marker row shows that the window is on the chosen file and not on a new, empty
    // one.
    const ADODB::RecordsetPtr marker =
        WindowStateOf(*window).m_pConnection->Execute(QStringLiteral("SELECT v FROM marker"));
    ASSERT_TRUE(marker);
    EXPECT_EQ(ADODB::ValueToText(marker->Fields()->Item(0L)->Value()),
              QStringLiteral("from the chosen file"));
    EXPECT_TRUE(frame->m_strPendingDriverName.isEmpty()) << "cleared once the window is made";
    EXPECT_EQ(FolderEntries(current), QStringList()) << "nothing is made in the current folder";
}

// Each case runs the driver item once and then looks for files in the current folder and in the
// database folder. A window may or may not result from the name with separators, depending on how
// the driver reads it; the other two cases must give none.
TEST_F(NewQueryTest, DriverItemCancelledOrGivenAPathWithSeparatorsMakesNoStrayFile)
{
    const int sqlite = DriverId(frame->m_newQueryDrivers, QStringLiteral("SQLite3"));
    ASSERT_NE(sqlite, 0);
    struct Case
    {
        const char* name;
        int answer;
        QString file; // in the case's database folder
    };
    // The cancelled case types a path as well, so it shows that text in a cancelled dialog is not
    // used.
    const Case cases[] = {
        {"Cancel", IDCANCEL, QStringLiteral("cancelled.db")},
        {"OK without a file", IDOK, QString()},
        {"a file name holding ';' and '}'", IDOK, QStringLiteral("a;LoadExt=b}c.db")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const QString current = testsupport::MakeTempFolder(QStringLiteral("driverCwd"));
        const QString folder = testsupport::MakeTempFolder(QStringLiteral("driverDb"));
        // Without a file name the text stays empty; joining the folder with an empty name would
        // hand the folder itself to the driver.
        const QString database = c.file.isEmpty() ? QString() : QDir(folder).filePath(c.file);
        ScopedCurrentFolder inside(current);
        int prompts = 0;
        ScopedDialogAnswerer answerer(
            [&](const ui::ModalRequest& request)
            {
                if (request.kind == QStringLiteral("MessageBox"))
                    return IDCANCEL; // the driver's refusal, when it refuses
                auto* dialog = qobject_cast<ADODB::OdbcDriverConnectDialog*>(request.dialog);
                if (!dialog || !dialog->FieldEdit(QStringLiteral("Database")))
                    return IDCANCEL;
                // Counts only the driver's own prompt and not a message box, so the check for 1
                // below shows that the user is not asked a second time.
                ++prompts;
                dialog->FieldEdit(QStringLiteral("Database"))->setText(database);
                return c.answer;
            });
        EXPECT_TRUE(frame->Commands().Execute(static_cast<UINT>(sqlite)));
        Settle();
        EXPECT_EQ(prompts, 1);
        EXPECT_EQ(FolderEntries(current), QStringList()) << "nothing is made in the current folder";
        // The path is one value: no file is named after a piece of it. A
        // driver that reads braced values opens the file itself.
        const QStringList made = FolderEntries(folder);
        // Either nothing was made or exactly the full name. A name cut at the ';' of
        // "a;LoadExt=b}c.db" would leave a file called "a" and fail here.
        EXPECT_TRUE(made.isEmpty() || made == QStringList{c.file}) << made.join(u',').toStdString();
        if (c.answer == IDCANCEL || database.isEmpty())
        {
            EXPECT_TRUE(frame->m_queryWindows.empty());
        }
        for (CChildFrame* window : frame->m_queryWindows)
            window->OnClose();
        Settle();
    }
}

// An empty argument makes the route ask for the string. Blanks alone count as empty: the message
// appears and the dialog comes back, which gives three requests in the order dialog, message,
// dialog. That is why the message is looked for at index 1.
TEST_F(NewQueryTest, TypedConnectionStringOpensAWindowAndAnEmptyOneIsRefused)
{
    int dialogs = 0;
    ScopedDialogAnswerer answerer(
        [&](const ui::ModalRequest& r)
        {
            return AnswerByKind(
                {{QStringLiteral("CConnectConnectionStringDlg"),
                  [&](const ui::ModalRequest& request)
                  {
                      // First an empty text, then the fixture's data source.
                      return TypeString(++dialogs == 1
                                            ? QStringLiteral("  ")
                                            : QStringLiteral("DSN=") + odbc.Dsn())(request);
                  }},
                 {QStringLiteral("MessageBox"), [](const ui::ModalRequest&) { return IDOK; }}},
                r);
        });
    CChildFrame* window = frame->NewQueryFromConnectionString(QString());
    Settle();
    ASSERT_EQ(answerer.Requests().size(), 3u);
    EXPECT_EQ(answerer.Requests()[1].text,
              QStringLiteral("Connection string is a required field."));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(frame->m_queryWindows.back(), window);
    EXPECT_TRUE(IsOpen(window));
    // The flag must be down again once the route is over, so that it does not affect the next
    // connect.
    EXPECT_FALSE(app.m_bConnectionStringAsTyped);
}

// A connect to a server that never answers keeps the program live: a
// progress window offers Cancel, which ends the attempt at once (long
// before the driver's login time-out) without a message; the failed new
// window goes, and the program connects elsewhere as before.
TEST_F(NewQueryTest, CancelEndsAConnectToAServerThatNeverAnswers)
{
    const testsupport::SilentServer server;
    ASSERT_NE(server.Port(), 0);
    // The login time-out is set to 60 seconds so that an early end of the connect can only come
    // from Cancel.
    const QString hanging =
        QStringLiteral(
            "Provider=MSDASQL;Connect Timeout=60;Extended Properties=\"Driver={PostgreSQL "
            "Unicode};Servername=127.0.0.1;Port=%1;Database=db;UID=u;PWD=p\"")
            .arg(server.Port());
    // The answer captures this variable by reference, so changing it later makes the same answerer
    // type another string for the second connect.
    QString typed = hanging;
    QStringList messages;
    ScopedDialogAnswerer answerer(
        [&](const ui::ModalRequest& r)
        {
            return AnswerByKind(
                {{QStringLiteral("CConnectConnectionStringDlg"),
                  [&](const ui::ModalRequest& request) { return TypeString(typed)(request); }},
                 {QStringLiteral("MessageBox"),
                  [&](const ui::ModalRequest& request)
                  {
                      // Kept rather than failed on the spot, so that the check at the end can
                      // print the text of every message that should not have come.
                      messages << request.text;
                      return IDCANCEL;
                  }}},
                r);
        });
    // What the user does while the connect waits: sees the progress window
    // (the event loop runs) and presses its Cancel.
    bool bMainEnabledWhileWaiting = true;
    bool bCanceled = false;
    QElapsedTimer sinceCancel;
    // Execute does not return while the connect waits, so the user's part has to run from a timer
    // inside the event loop that the progress window keeps going. It polls every 20 ms until the
    // window is there and the server has a client.
    QTimer user;
    user.setInterval(20);
    QObject::connect(
        &user, &QTimer::timeout,
        [&]
        {
            for (QWidget* widget : QApplication::topLevelWidgets())
            {
                auto* progress = qobject_cast<ADODB::OdbcConnectProgressDialog*>(widget);
                // Cancel once the driver waits on the server, so
                // what is cancelled is a connect under way.
                if (!progress || !progress->isVisible() || bCanceled || !server.WaitForClient(0))
                    continue;
                bMainEnabledWhileWaiting = frame->isEnabled();
                auto* buttons = progress->findChild<QDialogButtonBox*>();
                // Ends only this call of the lambda, not the test; bCanceled then stays false and
                // is reported below.
                ASSERT_NE(buttons, nullptr);
                buttons->button(QDialogButtonBox::Cancel)->click();
                // The timer keeps firing until the command returns, so this stops a second click
                // on the same window.
                bCanceled = true;
                sinceCancel.start();
            }
        });
    user.start();
    EXPECT_TRUE(frame->Commands().Execute(res::ID_NEW_QUERY_CONNECTION_STRING));
    // Read before Settle, whose event rounds would otherwise count as waiting time. If Cancel was
    // never pressed the value is -1, which passes the upper bound below; the check of bCanceled
    // catches that case.
    const qint64 msAfterCancel = sinceCancel.isValid() ? sinceCancel.elapsed() : -1;
    user.stop();
    Settle();
    EXPECT_TRUE(bCanceled) << "no progress window with Cancel was shown";
    // The driver gives up only after its 60-second login time-out; the
    // command must not have waited for that.
    EXPECT_LT(msAfterCancel, 20000) << "the connect went on waiting after Cancel";
    EXPECT_TRUE(server.WaitForClient(0)) << "the driver never reached the server";
    EXPECT_FALSE(bMainEnabledWhileWaiting) << "the main window took input during the connect";
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_TRUE(frame->m_queryWindows.empty());
    EXPECT_TRUE(frame->isEnabled());

    // The program goes on as before.
    typed = QStringLiteral("DSN=") + odbc.Dsn();
    // Runs with the same answerer and frame, so it also shows that the cancelled attempt left no
    // state that blocks the next one.
    EXPECT_TRUE(frame->Commands().Execute(res::ID_NEW_QUERY_CONNECTION_STRING));
    Settle();
    ASSERT_EQ(frame->m_queryWindows.size(), 1u);
    EXPECT_TRUE(IsOpen(frame->m_queryWindows.back()));
}

// Every dialog is cancelled, including any prompt that the connect brings up, so the route can
// only fail. The window must then be gone from the frame's list and from the MDI area alike, and
// the connection counter must be back at 0.
TEST_F(NewQueryTest, FailedConnectDestroysTheNewWindow)
{
    ScopedDialogAnswerer answerer([](const ui::ModalRequest&) { return IDCANCEL; });
    EXPECT_EQ(frame->CreateQueryWindow(QStringLiteral("DSN=OvRoutesMissing")), nullptr);
    Settle();
    EXPECT_TRUE(frame->m_queryWindows.empty());
    EXPECT_EQ(app.m_nOpenConnections, 0);
    EXPECT_FALSE(answerer.Requests().empty()) << "the failure was reported";
    EXPECT_TRUE(frame->m_wndMDIClient->subWindowList().isEmpty());
}

TEST_F(NewQueryTest, NewWindowsAreNumberedOnFromTheLastUntitledOne)
{
    ScopedDialogAnswerer answerer([](const ui::ModalRequest&) { return IDCANCEL; });
    // A braced list is evaluated from left to right, so the windows are made in the order in which
    // their numbers are compared. The second is made disconnected, which accounts for two
    // connections and three windows at the end.
    std::vector<CChildFrame*> windows{
        frame->CreateQueryWindow(QStringLiteral("DSN=") + odbc.Dsn()),
        frame->CreateQueryWindow(QString(), QString(), QString(), TRUE),
        frame->CreateQueryWindow(QStringLiteral("DSN=") + odbc.Dsn())};
    Settle();
    const QString prefix = QStringLiteral("Untitled_");
    const QString suffix = QStringLiteral(" - (New Query)");
    // Taken from the first window instead of being fixed at 1, because earlier tests in the same
    // process may already have used up numbers.
    int first = 0;
    for (size_t i = 0; i < windows.size(); ++i)
    {
        ASSERT_NE(windows[i], nullptr) << i;
        // The name follows the connection caption.
        const QString title = Title(windows[i]);
        // Points just past the " - " before the name. Without a match indexOf gives -1 and start
        // is 2; with an empty caption start is 3; the check below rejects both. For "X -
        // Untitled_4 - (New Query)" start is 4, so mid(13, 28 - 4 - 9 - 14) takes the one
        // character "4".
        const qsizetype start = title.indexOf(QStringLiteral(" - ") + prefix) + 3;
        ASSERT_TRUE(start > 3 && title.endsWith(suffix)) << title.toStdString();
        const int number =
            title.mid(start + prefix.size(), title.size() - start - prefix.size() - suffix.size())
                .toInt();
        if (i == 0)
            first = number;
        EXPECT_EQ(number, first + static_cast<int>(i)) << title.toStdString();
    }
    EXPECT_GE(first, 1);
    EXPECT_EQ(app.m_nOpenConnections, 2);
    EXPECT_EQ(frame->m_strCountsText, QStringLiteral("Connections: 2; Windows: 3"));
}

// The first file asks for a connection and the others take over that window's connection without a
// dialog. The windows must stand in the list in the order of the dropped files, as each path is
// compared by index.
TEST_F(NewQueryTest, DroppedFilesOpenTheFirstThroughTheDialogAndTheRestWithItsConnection)
{
    const QString folder = testsupport::MakeTempFolder("drop");
    const QStringList files{WriteTextFile(folder, "a.sql", "SELECT 1;"),
                            WriteTextFile(folder, "b.sql", "SELECT 2;"),
                            WriteTextFile(folder, "c.sql", "SELECT 3;")};
    ScopedDialogAnswerer answerer(
        [&](const ui::ModalRequest& r) {
            return AnswerByKind({{QStringLiteral("DataLinkProperties"), DataLinkByName()}}, r);
        });
    frame->OnDropFiles(files);
    Settle();
    EXPECT_EQ(answerer.Requests().size(), 1u) << "only the first file asks for a connection";
    ASSERT_EQ(frame->m_queryWindows.size(), 3u);
    int i = 0;
    for (CChildFrame* window : frame->m_queryWindows)
    {
        EXPECT_TRUE(IsOpen(window)) << i;
        ASSERT_NE(window->GetActiveDocument(), nullptr);
        EXPECT_EQ(window->GetActiveDocument()->GetPathName(), files[i]) << i;
        ++i;
    }
}

TEST_F(NewQueryTest, CancellingTheDialogStopsTheWholeDrop)
{
    const QString folder = testsupport::MakeTempFolder("dropcancel");
    const QStringList files{WriteTextFile(folder, "a.sql", "SELECT 1;"),
                            WriteTextFile(folder, "b.sql", "SELECT 2;")};
    ScopedDialogAnswerer answerer([](const ui::ModalRequest&) { return IDCANCEL; });
    frame->OnDropFiles(files);
    Settle();
    // One request for two files shows that the second file was not tried after the cancel.
    EXPECT_EQ(answerer.Requests().size(), 1u);
    EXPECT_TRUE(frame->m_queryWindows.empty());
}

TEST_F(NewQueryTest, OpenRequestOpensTheFileBesideADisconnectedWindowUnlessADialogIsOpen)
{
    const QString file =
        WriteTextFile(testsupport::MakeTempFolder("dde"), "shell.sql", "SELECT 1;");
    // The open request takes its state from this window: as it is disconnected, the new window
    // comes up disconnected too and no connection dialog appears, so none is answered here.
    ASSERT_NE(frame->CreateQueryWindow(QString(), QString(), QString(), TRUE), nullptr);
    Settle();

    // While a modal dialog runs the request is dropped.
    QDialog modal(frame);
    modal.setModal(true);
    // Shown and not executed, because exec() would hold the test here until the dialog was closed.
    modal.show();
    Settle();
    // Checks the precondition; without an active modal widget the dropped request below would
    // prove nothing.
    ASSERT_EQ(QApplication::activeModalWidget(), &modal);
    frame->OnDDEExecute(QStringLiteral("[open(\"%1\")]").arg(file));
    EXPECT_EQ(frame->m_queryWindows.size(), 1u);
    modal.hide();
    Settle();

    // The same request as before, so the only difference is that the dialog is hidden. It also
    // shows that the dropped request was not kept for later: the count goes to 2, not 3.
    frame->OnDDEExecute(QStringLiteral("[open(\"%1\")]").arg(file));
    Settle();
    ASSERT_EQ(frame->m_queryWindows.size(), 2u);
    CChildFrame* window = frame->m_queryWindows.back();
    EXPECT_EQ(WindowStateOf(*window).m_bDisconnected, 1);
    ASSERT_NE(window->GetActiveDocument(), nullptr);
    EXPECT_EQ(window->GetActiveDocument()->GetPathName(), file);

    // Without its closing quote the request opens nothing.
    frame->OnDDEExecute(QStringLiteral("[open(\"%1").arg(file));
    Settle();
    EXPECT_EQ(frame->m_queryWindows.size(), 2u);
}

// A command other than open gets the usage text in one message box and opens no window. Only the
// start and the end of the text are compared, and it must hold no tab characters.
TEST_F(NewQueryTest, UnsupportedOpenRequestShowsTheUsage)
{
    testsupport::ScopedModalScript script({IDOK});
    frame->OnDDEExecute(QStringLiteral("[print(\"/x.sql\")]"));
    ASSERT_EQ(script.Requests().size(), 1u);
    const QString text = script.Requests()[0].text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("An unsupported DDE command received.\n\nUsage: ")))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("More information can be found in the Readme.htm.")));
    EXPECT_FALSE(text.contains('\t'));
    EXPECT_TRUE(frame->m_queryWindows.empty());
}
