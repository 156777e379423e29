// A change of the desktop's colours reaches the result grids: their
// background and the area outside their cells take the new window colour.
// Against the SQLite data source of an ODBC fixture.
#include "results/MSHFlexGrid.h"
#include "tests/querywindow/ConnectTestSupport.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/QueryWindowHost.h"

#include <QApplication>
#include <QPalette>

namespace
{
using testsupport::SettleEvents;

// An OLE_COLOR holds red in the lowest byte, then green, then blue, the reverse of the usual
// RRGGBB notation: QColor(0x20, 0x30, 0x40) becomes 0x00403020.
OLE_COLOR ToOle(const QColor& color)
{
    return static_cast<OLE_COLOR>(color.red()) | (static_cast<OLE_COLOR>(color.green()) << 8) |
           (static_cast<OLE_COLOR>(color.blue()) << 16);
}

class SystemColourTest : public testsupport::QueryWindowHost
{
protected:
    void SetUp() override
    {
        // A fatal failure here leaves SetUp before the host is set up, and GoogleTest then skips
        // the test body but still runs TearDown.
        ASSERT_TRUE(odbc.IsReady()) << odbc.ErrorText().toStdString();
        QueryWindowHost::SetUp();
    }

    void TearDown() override
    {
        // The palette belongs to the whole application, so it is put back, and the change
        // delivered, before the host is torn down.
        QApplication::setPalette(m_original);
        SettleEvents();
        QueryWindowHost::TearDown();
    }

    testsupport::ConnectOdbcFixture odbc{QStringLiteral("OvColours"), {}};
    // Taken when the fixture is constructed, before a test can change the palette.
    const QPalette m_original = QApplication::palette();
};
} // namespace

TEST_F(SystemColourTest, EveryResultGridTakesTheNewWindowColour)
{
    CChildFrame* window = OpenWindowConnectingTo(QStringLiteral("DSN=OvColours"));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Run(window, QStringLiteral("SELECT 1 AS a")));
    CChildFrame* second = OpenWindowConnectingTo(QStringLiteral("DSN=OvColours"));
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(Run(second, QStringLiteral("SELECT 2 AS b")));
    SettleEvents();

    // The second colour shows that grids follow a repeated change, not just the first.
    for (const QColor& colour : {QColor(0x20, 0x30, 0x40), QColor(0xfa, 0xf0, 0xe6)})
    {
        SCOPED_TRACE(colour.name().toStdString());
        QPalette palette = QApplication::palette();
        palette.setColor(QPalette::Base, colour);
        QApplication::setPalette(palette);
        SettleEvents();
        for (CChildFrame* w : {window, second})
        {
            const auto& grids = WindowStateOf(*w).m_gridList;
            // One SELECT ran in each window, hence one grid; the assertion also guards the index
            // below.
            ASSERT_EQ(grids.size(), 1U);
            CMSHFlexGridCtrl* control = grids[0]->GetControl();
            EXPECT_EQ(control->GetBackColor(), ToOle(colour));
            EXPECT_EQ(control->GetBackColorBkg(), ToOle(colour));
        }
    }
}
