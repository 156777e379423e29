// A batch that makes another database current (`USE t2` on MariaDB, run
// with F5): the window's title and the object explorer's root both name
// the new database, and the title's excerpt stays the editor's text.
#include "editor/QueryTitle.h"
#include "explorer/SchemaView.h"
#include "platform/ui/Document.h"
#include "tests/querywindow/CloseTestWindow.h"
#include "tests/support/KeyPress.h"
#include "tests/support/MariaDbServer.h"

#include <gtest/gtest.h>

namespace
{
using closetest::WaitUntil;
using testsupport::MariaDbServer;

// Prepares a second database through Run, then puts a USE in the editor and presses F5, so the
// switch goes through the window's own key handling. Title and root are compared before and after
// that one batch.
class UseDatabaseCaptionTest : public closetest::WindowTest
{
};

TEST_F(UseDatabaseCaptionTest, TheExplorersRootNamesTheDatabaseAUseMadeCurrentAsTheTitleDoes)
{
    OV_REQUIRE_MARIADB_SERVER();
    CChildFrame* window = OpenWindowConnectingTo(MariaDbServer::Shared().AdoConnectionString());
    ASSERT_NE(window, nullptr);
    // The drop comes first because the test leaves the database behind, and CREATE would fail on
    // one from an earlier run.
    for (const char* sql : {"DROP DATABASE IF EXISTS ovuse_t2", "CREATE DATABASE ovuse_t2"})
    {
        ASSERT_TRUE(Run(window, QString::fromLatin1(sql)));
        ASSERT_FALSE(WindowStateOf(*window).m_bBatchFailed)
            << testsupport::WindowMessages(window).toStdString();
    }
    CSchemaView* explorer = WindowStateOf(*window).m_pSchemaView;
    ASSERT_NE(explorer, nullptr);
    // Both lambdas read the text afresh on each call, so the polling below sees changes.
    const auto root = [&] { return explorer->GetItemText(explorer->GetRootItem()); };
    const auto title = [&] { return window->GetActiveDocument()->GetTitle(); };
    // Without this starting point, a root that already named ovuse_t2 would pass the last checks
    // with no switch.
    ASSERT_TRUE(root().contains(MariaDbServer::Shared().Database())) << root().toStdString();
    ASSERT_FALSE(root().contains(QStringLiteral("ovuse_t2"))) << root().toStdString();

    CQryView* view = WindowStateOf(*window).m_pQryView;
    const QString sql = QStringLiteral("USE ovuse_t2");
    view->setPlainText(sql);
    frame->activateWindow();
    view->setFocus();
    testsupport::SettleEvents();
    testsupport::PressKey(view, Qt::Key_F5, Qt::NoModifier);
    ASSERT_TRUE(WaitForEnd(window, 30000));
    // Only the title is polled, for up to 10 seconds; the root is then read once, so it must have
    // changed by the time the title has.
    ASSERT_TRUE(WaitUntil([&] { return title().contains(QStringLiteral("ovuse_t2")); }, 10000))
        << title().toStdString();
    EXPECT_TRUE(root().contains(QStringLiteral("ovuse_t2"))) << root().toStdString();
    // Building the ending with QueryTitleExcerpt keeps the check independent of how long texts are
    // shortened.
    EXPECT_TRUE(
        title().endsWith(QStringLiteral("(") + QueryTitleExcerpt(sql) + QStringLiteral(")")))
        << title().toStdString();
    window->GetActiveDocument()->SetModifiedFlag(FALSE);
}
} // namespace
