// A query window on psqlODBC reads through a cursor, yet the connection
// string it shows and keeps is the one the user gave, without the keys the
// data layer adds for the driver.
#include "tests/querywindow/CloseTestSupport.h"
#include "tests/querywindow/CloseTestWindow.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/PgCluster.h"

namespace
{

class CursorFetchTest : public closetest::WindowTest
{
};

TEST_F(CursorFetchTest, WindowKeepsTheConnectionStringWithoutTheCursorKeys)
{
    OV_REQUIRE_PG_CLUSTER();
    CChildFrame* window = OpenWindowConnectingTo(testsupport::PgWindowConnectionString());
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(WindowStateOf(*window).m_strConnectionString.isEmpty());
    EXPECT_FALSE(WindowStateOf(*window).m_strConnectionString.contains(
        QStringLiteral("UseDeclareFetch"), Qt::CaseInsensitive))
        << WindowStateOf(*window).m_strConnectionString.toStdString();
    EXPECT_FALSE(WindowStateOf(*window).m_strConnectionString.contains(QStringLiteral(";Fetch="),
                                                                       Qt::CaseInsensitive))
        << WindowStateOf(*window).m_strConnectionString.toStdString();
}

} // namespace
