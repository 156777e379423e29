// The connection caption where the user sees and keeps it: window titles
// after a connect and after a switch of the current database, and the state
// file's list of files with their connections, which load, save and a
// change of connection attributes (also of a maximised window) must keep
// under one caption. Against the SQLite data source of an ODBC fixture and
// the throwaway PostgreSQL server.
#include "app/StateFile.h"
#include "editor/OrvaneDoc.h"
#include "platform/registry/Profile.h"
#include "platform/ui/Modal.h"
#include "tests/querywindow/CloseTestSupport.h"
#include "tests/querywindow/CloseTestWindow.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/MenuText.h"
#include "tests/support/PgCluster.h"

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>

namespace
{
using testsupport::SettleEvents;

// Ends the title of a window that was opened without a file. The tests match it at the end and " -
// Untitled_" nearer the front, because the number between them differs from window to window.
const QString kNewQuery = QStringLiteral(" - (New Query)");

QString Title(const CChildFrame* window)
{
    // A window without a document yields an empty string, so a title check fails with a message
    // instead of crashing the test run.
    return window->GetActiveDocument() ? window->GetActiveDocument()->GetTitle() : QString();
}

QString Quoted(const QString& text)
{
    return u'"' + text + u'"';
}

using testsupport::FindItem;

// The caption's base for a window that knows its server and catalog.
QString ServerAndCatalog(const CChildFrame* window)
{
    // Read from the window's live state, so call it only while the window is connected; the tests
    // first assert that the server name is not empty, since two empty pairs of quotes would prove
    // little. A server a and a catalog b give "a"."b".
    return Quoted(WindowStateOf(*window).m_strServerName) + u'.' +
           Quoted(WindowStateOf(*window).m_strCurrentCatalog);
}

// The state file's entries of one file.
QStringList FileEntries(const CMainApp& app, const QString& path)
{
    QStringList entries;
    // The marker belongs to the prefix, so that a file is not mistaken for a longer path that
    // begins the same way: kept.sql does not match an entry of kept.sql.bak.
    const QString head = path + QLatin1String(statefile::kFileConnectionMarker);
    // Duplicates are kept on purpose: a second entry for the same file makes the result longer,
    // and that is how the tests notice it.
    for (const QString& line : app.m_state.filesWithConnections)
        if (line.startsWith(head))
            entries << line;
    return entries;
}

class WindowCaptionTest : public closetest::WindowTest
{
protected:
    void TearDown() override
    {
        // The title test leaves this option at 1 after its last pass. GoogleTest calls TearDown
        // even after a failed ASSERT, so the option is put back in that case too.
        WriteProfileInt("Options\\New Connections", "Display DBMS Name Version", 0);
        closetest::WindowTest::TearDown();
    }
};
} // namespace

TEST_F(WindowCaptionTest, TitleNamesTheDataSourceAndDatabaseFileAndOnRequestTheDbms)
{
    for (const int bDisplayDbms : {0, 1})
    {
        SCOPED_TRACE(bDisplayDbms);
        // Written before the window opens, so that the connection and its first title are made
        // with the option already in place.
        WriteProfileInt("Options\\New Connections", "Display DBMS Name Version", bDisplayDbms);
        CChildFrame* window = OpenWindowConnectingTo(QStringLiteral("DSN=OvClose"));
        ASSERT_NE(window, nullptr);
        ASSERT_FALSE(WindowStateOf(*window).m_strCurrentCatalog.isEmpty());
        ASSERT_FALSE(WindowStateOf(*window).m_strDbmsDisplayName.isEmpty());
        // SQLite names its database file as server and as catalog; through
        // the ODBC provider the data source's name goes in front.
        ASSERT_FALSE(WindowStateOf(*window).m_strServerName.isEmpty());
        // For a database file f this gives OvClose ("f"."f"), and with the option on a DBMS name
        // and version in braces follow it.
        QString caption = QStringLiteral("OvClose (") + ServerAndCatalog(window) + u')';
        if (bDisplayDbms)
            caption += QStringLiteral(" {") + WindowStateOf(*window).m_strDbmsDisplayName + u' ' +
                       WindowStateOf(*window).m_strDbmsVersion + u'}';
        const QString title = Title(window);
        EXPECT_TRUE(title.startsWith(caption + QStringLiteral(" - Untitled_")) &&
                    title.endsWith(kNewQuery))
            << title.toStdString();
        // The window is closed within the pass, so the second pass looks at a new window made
        // under the other value of the option.
        window->DestroyWindow();
        SettleEvents();
    }
}

TEST_F(WindowCaptionTest, TitleFollowsTheServerDatabaseAndUserThroughACatalogSwitch)
{
    OV_REQUIRE_PG_CLUSTER();
    CChildFrame* window = OpenWindowConnectingTo(testsupport::PgWindowConnectionString());
    ASSERT_NE(window, nullptr);
    ASSERT_FALSE(WindowStateOf(*window).m_strServerName.isEmpty());
    ASSERT_FALSE(WindowStateOf(*window).m_strUserId.isEmpty());
    // Server and user are captured once, before the switch, and used again for the title after it;
    // only the catalog between them may change.
    const QString server = Quoted(WindowStateOf(*window).m_strServerName);
    const QString user = QStringLiteral(" (") + WindowStateOf(*window).m_strUserId + u')';
    const QString before = Title(window);
    EXPECT_TRUE(before.startsWith(server + u'.' + Quoted(QStringLiteral("ovtest")) + user +
                                  QStringLiteral(" - Untitled_")) &&
                before.endsWith(kNewQuery))
        << before.toStdString();
    // Everything from " - Untitled_" to the end, including the window's number. The switch must
    // leave this part exactly as it was, so it is compared literally afterwards.
    const QString name = before.mid(before.indexOf(QStringLiteral(" - Untitled_")));

    // The user picks another database in the selector and confirms with Enter.
    const int index = WindowStateOf(*window).m_wndCatalogCombo.findText(QStringLiteral("postgres"));
    // findText returns -1 for a missing entry, and selecting index -1 would clear the selector
    // instead of choosing a database.
    ASSERT_GE(index, 0);
    {
        testsupport::ScopedModalScript agree({IDYES});
        // Setting the index only selects the entry; the Return key sent to the selector stands for
        // the user's confirmation. The script has to stay in scope until the events have settled,
        // so that a question raised late still gets its IDYES.
        WindowStateOf(*window).m_wndCatalogCombo.setCurrentIndex(index);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(&WindowStateOf(*window).m_wndCatalogCombo, &enter);
        SettleEvents();
    }
    ASSERT_EQ(WindowStateOf(*window).m_strCurrentCatalog, QStringLiteral("postgres"));
    EXPECT_EQ(Title(window), server + u'.' + Quoted(QStringLiteral("postgres")) + user + name);
}

TEST_F(WindowCaptionTest, ChangedAttributesOfAMaximisedWindowKeepItsFileUnderOneCaption)
{
    const QString folder = testsupport::MakeTempFolder(QStringLiteral("caption"));
    const QString path = QDir(folder).filePath(QStringLiteral("kept.sql"));
    {
        // The inner block closes the file, and so flushes its text, before the window opens it by
        // path.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("SELECT count(*) FROM t");
    }
    // Starting from an empty state means that each entry found for the path was written during
    // this test.
    app.m_state = statefile::StateFileData();
    frame->m_bDisplayDisconnectPrompt = 0;
    CChildFrame* window = nullptr;
    {
        testsupport::ScopedModalScript noDialog({});
        // Named by its file, the database stays the same through the change.
        window = frame->CreateQueryWindow(
            QStringLiteral("Provider=MSDASQL;Extended Properties=\"Driver=SQLite3;Database=") +
                QDir(folder).filePath(QStringLiteral("caption.db")) + u'"',
            path);
        SettleEvents();
    }
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->IsZoomed()) << "the only window is shown maximised";
    const QStringList loaded = FileEntries(app, path);
    ASSERT_EQ(loaded.size(), 1) << app.m_state.filesWithConnections.join(u'\n').toStdString();
    ASSERT_FALSE(WindowStateOf(*window).m_strServerName.isEmpty());
    // The entry's caption carries the DBMS name and version although this test does not turn the
    // title option on. No data source name stands in front, as the connection string names a
    // driver and a file.
    const QString caption = ServerAndCatalog(window) + QStringLiteral(" {") +
                            WindowStateOf(*window).m_strDbmsDisplayName + u' ' +
                            WindowStateOf(*window).m_strDbmsVersion + u'}';
    const QString marker = QLatin1String(statefile::kFileConnectionMarker);
    // An entry reads path, marker, caption, marker, connection string without its password. The
    // comparison uses std::string so that a failure prints readable text.
    EXPECT_EQ(loaded[0].toStdString(),
              (path + marker + caption + marker + WindowStateOf(*window).m_strConnStringNoPassword)
                  .toStdString());

    auto* pDoc = dynamic_cast<COrvaneDoc*>(window->GetActiveDocument());
    ASSERT_NE(pDoc, nullptr);
    ASSERT_TRUE(pDoc->SaveToCurrentPath());
    // Joining the entries checks their number and their text at once: a second entry would add a
    // line and break the equality.
    EXPECT_EQ(FileEntries(app, path).join(u'\n').toStdString(), loaded[0].toStdString())
        << "saving replaces the entry";

    // Connection > Change Connection > (Default)... from the editor's menu;
    // the driver's prompt is answered with OK.
    const ADODB::ConnectionPtr before = WindowStateOf(*window).m_pConnection;
    const QString catalog = WindowStateOf(*window).m_strCurrentCatalog;
    {
        const ui::ModalAnswerer previous =
            ui::SetModalAnswerer([](const ui::ModalRequest&) { return IDOK; });
        // The caller owns the menu it gets here. It must outlive the trigger, because the action
        // found in it is used until then.
        std::unique_ptr<QMenu> menu(WindowStateOf(*window).m_pQryView->GetContextMenu());
        QAction* change =
            FindItem(menu.get(), {QStringLiteral("Connection"), QStringLiteral("Change Connection"),
                                  QStringLiteral("(Default)...")});
        ASSERT_NE(change, nullptr);
        change->trigger();
        SettleEvents();
        ui::SetModalAnswerer(previous);
    }
    ASSERT_EQ(WindowStateOf(*window).m_nConnectionState, 1);
    ASSERT_EQ(WindowStateOf(*window).m_bDisconnected, 0);
    ASSERT_NE(WindowStateOf(*window).m_pConnection, before) << "connected anew";
    ASSERT_EQ(WindowStateOf(*window).m_strCurrentCatalog, catalog);
    EXPECT_TRUE(window->IsZoomed());
    // The same database reached through a new connection must give the same caption, so the list
    // still holds the one entry from loading, character for character.
    EXPECT_EQ(FileEntries(app, path).join(u'\n').toStdString(), loaded[0].toStdString());
}

TEST_F(WindowCaptionTest, DisconnectMarksTheTitleAndReconnectTakesTheMarkAway)
{
    CChildFrame* window = OpenWindowConnectingTo(QStringLiteral("DSN=OvClose"));
    ASSERT_NE(window, nullptr);
    frame->m_bDisplayDisconnectPrompt = 0;
    const QString connected = Title(window);
    ASSERT_TRUE(connected.startsWith(QStringLiteral("OvClose ("))) << connected.toStdString();

    testsupport::ScopedModalScript noDialog({});
    // The menu is built anew for each item, so it reflects the connection state of that moment. A
    // failed ASSERT in here leaves only the lambda; the state checks after each call stop the test
    // itself.
    auto runMenuItem = [window](const QString& item)
    {
        std::unique_ptr<QMenu> menu(WindowStateOf(*window).m_pQryView->GetContextMenu());
        QAction* action = FindItem(menu.get(), {QStringLiteral("Connection"), item});
        ASSERT_NE(action, nullptr) << item.toStdString();
        action->trigger();
        SettleEvents();
    };
    runMenuItem(QStringLiteral("Disconnect"));
    ASSERT_EQ(WindowStateOf(*window).m_bDisconnected, 1);
    // The mark goes in front and the rest of the title stays untouched, which lets the reconnect
    // below be compared with the very same string.
    EXPECT_EQ(Title(window), QStringLiteral("[Disconnected] ") + connected);

    runMenuItem(QStringLiteral("Reconnect"));
    ASSERT_EQ(WindowStateOf(*window).m_bDisconnected, 0);
    EXPECT_EQ(Title(window), connected);
}
