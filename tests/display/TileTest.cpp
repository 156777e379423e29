// Windows tiled from the Window menu are painted whole at once: a window
// that has run no query shows its panes where the output pane would be, not
// the window area behind it.
#include "tests/display/DisplayTest.h"

#include "app/Resource.h"
#include "platform/ui/Commands.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QGuiApplication>
#include <QImage>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>

namespace displaytest
{
namespace
{
// The colour of the window area behind the query windows.
const QColor kAreaGrey(128, 128, 128);

class TileTest : public DisplayTest
{
protected:
    // What the screen shows of a widget's rectangle.
    static QImage OnScreen(const QWidget* widget)
    {
        const QPoint at = widget->mapToGlobal(QPoint(0, 0));
        return QGuiApplication::primaryScreen()
            ->grabWindow(0, at.x(), at.y(), widget->width(), widget->height())
            .toImage();
    }

    // The pixels of the lower third of the window's panes (where its output
    // pane shows once it has one) that show the window area's grey.
    static int AreaPixelsInLowerThird(CChildFrame* window)
    {
        const QImage image = OnScreen(&WindowStateOf(*window).m_wndSplitter);
        int n = 0;
        for (int y = image.height() * 2 / 3; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) == kAreaGrey)
                    ++n;
        return n;
    }

    // Triggers the main window's menu item of command nID.
    void TriggerMenuCommand(UINT nID)
    {
        for (QAction* top : frame->menuBar()->actions())
            if (QMenu* menu = top->menu())
                for (QAction* action : menu->actions())
                    if (CCommandManager::GetCommandId(action) == nID)
                    {
                        action->trigger();
                        return;
                    }
        ADD_FAILURE() << "no menu item for command " << nID;
    }
};

TEST_F(TileTest, TiledWindowsThatRanNoQueryShowTheirPanesWhole)
{
    CChildFrame* a = OpenWindowA();
    CChildFrame* b = OpenSqliteWindowB();
    ASSERT_TRUE(a && b);

    TriggerMenuCommand(res::ID_WINDOW_TILE_VERT);
    const auto tiled = [&]
    {
        for (CChildFrame* window : {a, b})
        {
            QMdiSubWindow* sub = window->GetMDISubWindow();
            if (sub->isMaximized() || sub->width() > frame->m_wndMDIClient->width() * 2 / 3)
                return false;
        }
        return true;
    };
    ASSERT_TRUE(WaitUntil(tiled));
    for (CChildFrame* window : {a, b})
    {
        SCOPED_TRACE(window == a ? "A" : "B");
        int nGrey = -1;
        EXPECT_TRUE(
            WaitUntil([&] { return (nGrey = AreaPixelsInLowerThird(window)) == 0; }, kSettleMs))
            << nGrey << " pixel(s) of the window area show through";
    }
}

} // namespace
} // namespace displaytest
