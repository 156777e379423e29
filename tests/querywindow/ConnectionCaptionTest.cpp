// A query window's connection caption is read from its own members: each
// case of the shared table (ConnectionCaptionCases.h), set on a window,
// gives the caption the facts give.
#include "querywindow/ConnectionCaption.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/ConnectionCaptionCases.h"
#include "tests/support/QueryWindowHost.h"

namespace
{
class ConnectionCaptionTest : public testsupport::QueryWindowHost
{
};
} // namespace

// One window serves the whole table. Each case writes all ten members the facts cover, so nothing
// is carried over from the case before; a fact added to the table needs its own line here.
TEST_F(ConnectionCaptionTest, TheWindowsCaptionIsReadFromItsOwnMembers)
{
    // A null window gives an empty caption even with both options on.
    EXPECT_EQ(FormatConnectionCaption(static_cast<const CChildFrame*>(nullptr), TRUE, TRUE),
              QString());
    CChildFrame* window = OpenDisconnectedWindow();
    ASSERT_NE(window, nullptr);
    for (const testsupport::ConnectionCaptionCase& c : testsupport::ConnectionCaptionCases())
    {
        // Names the case in a failure message, as the expectation below is shared by the whole
        // table.
        SCOPED_TRACE(c.name);
        WindowStateOf(*window).m_strCurrentCatalog = c.facts.catalog;
        WindowStateOf(*window).m_strServerName = c.facts.server;
        WindowStateOf(*window).m_strDataSource = c.facts.dataSource;
        WindowStateOf(*window).m_strUserId = c.facts.user;
        WindowStateOf(*window).m_strDbmsDisplayName = c.facts.dbms;
        WindowStateOf(*window).m_strDbmsVersion = c.facts.version;
        WindowStateOf(*window).m_strDataSourceTitle = c.facts.odbcSourceLabel;
        WindowStateOf(*window).m_bMsdasqlProvider = c.facts.msdasqlProvider ? 1 : 0;
        WindowStateOf(*window).m_bDbmsDb2 = c.facts.db2 ? 1 : 0;
        WindowStateOf(*window).m_bDisconnected = c.facts.disconnected ? 1 : 0;
        EXPECT_EQ(FormatConnectionCaption(window, c.bFullForm, c.bWithDbms), c.expected);
    }
    // The last case may have left the flag at 0, yet this window has no connection; it is set back
    // before the host takes the window down.
    WindowStateOf(*window).m_bDisconnected = 1;
}
