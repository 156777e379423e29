// The context menus a right click opens in the main window: the editor's
// offers Current Connection Options while the window is connected and idle
// and ends with the Open Connections submenu when the option shows it; the
// client area's background opens the frame's own menu of new windows,
// files and connections. Against the SQLite data source of an ODBC
// fixture; every item is chosen in the open menu, as a click chooses it.
#include "editor/QryView.h"
#include "platform/ui/Commands.h"
#include "tests/querywindow/ConnectTestSupport.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/QueryWindowHost.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTimer>

#include <functional>

namespace
{
using testsupport::ScopedModalScript;
using testsupport::SettleEvents;

// The item of menu whose path of texts (submenus, then the item) is path,
// or null.
QAction* ItemAt(QMenu* menu, const QStringList& path)
{
    for (QAction* action : menu->actions())
    {
        if (action->text() != path.front())
            continue;
        if (path.size() == 1)
            return action;
        return action->menu() ? ItemAt(action->menu(), path.mid(1)) : nullptr;
    }
    return nullptr;
}

// Sends a right click at pos of widget and hands the menu that opens to
// look before it closes; false when no menu opened.
bool RightClick(QWidget* widget, const QPoint& pos, const std::function<void(QMenu*)>& look)
{
    bool bShown = false;
    int nTries = 0;
    std::function<void()> catchMenu = [&]
    {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!popup)
        {
            if (++nTries < 100)
                QTimer::singleShot(10, widget, catchMenu);
            return;
        }
        bShown = true;
        look(popup);
        popup->close();
    };
    QTimer::singleShot(0, widget, catchMenu);
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, widget->mapToGlobal(pos));
    QApplication::sendEvent(widget, &event);
    SettleEvents();
    return bShown;
}

class ContextMenusTest : public testsupport::QueryWindowHost
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(odbc.IsReady()) << odbc.ErrorText().toStdString();
        QueryWindowHost::SetUp();
    }

    testsupport::ConnectOdbcFixture odbc{QStringLiteral("OvMenus"), {}};
};

TEST_F(ContextMenusTest, EditorOffersConnectionOptionsAndTheOpenConnections)
{
    CChildFrame* first = OpenWindowConnectingTo(QStringLiteral("DSN=OvMenus"));
    ASSERT_NE(first, nullptr);
    CChildFrame* second = OpenWindowConnectingTo(QStringLiteral("DSN=OvMenus"));
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(frame->GetActiveFrame(), second);
    frame->m_bDisplayOpenConnections = 1;
    CQryView* editor = WindowStateOf(*second).m_pQryView;
    const QPoint inside(20, 10);

    // Current Connection Options opens its dialog.
    {
        ScopedModalScript script({IDCANCEL});
        ASSERT_TRUE(RightClick(editor->viewport(), inside,
                               [](QMenu* menu)
                               {
                                   QAction* item = ItemAt(
                                       menu, {QStringLiteral("Current Connection &Options...")});
                                   ASSERT_NE(item, nullptr);
                                   ASSERT_TRUE(item->isEnabled());
                                   item->trigger();
                               }));
        ASSERT_EQ(script.Requests().size(), 1u);
        EXPECT_EQ(script.Requests()[0].kind, "CCurrentConnectionOptionsDlg");
    }

    // The menu ends with the connected windows; the first one's item
    // brings it to the front.
    QStringList windows;
    ASSERT_TRUE(RightClick(editor->viewport(), inside,
                           [&windows](QMenu* menu)
                           {
                               const QList<QAction*> actions = menu->actions();
                               ASSERT_GE(actions.size(), 2);
                               EXPECT_TRUE(actions[actions.size() - 2]->isSeparator());
                               QMenu* open = actions.back()->menu();
                               ASSERT_NE(open, nullptr);
                               EXPECT_EQ(actions.back()->text(), "&Open Connections");
                               for (QAction* item : open->actions())
                                   windows << item->text().left(3) + (item->isChecked() ? "*" : "");
                               if (!open->actions().isEmpty())
                                   open->actions().front()->trigger();
                           }));
    EXPECT_EQ(windows, QStringList({"&1 ", "&2 *"}));
    EXPECT_EQ(frame->GetActiveFrame(), first);
}

TEST_F(ContextMenusTest, ClientAreaBackgroundOpensTheFramesMenu)
{
    CChildFrame* window = OpenWindowConnectingTo(QStringLiteral("DSN=OvMenus"));
    ASSERT_NE(window, nullptr);
    const std::size_t nBefore = frame->m_queryWindows.size();
    auto* client = frame->findChild<QMdiArea*>();
    ASSERT_NE(client, nullptr);
    // A spot of the background no window covers.
    QMdiSubWindow* sub = client->activeSubWindow();
    ASSERT_NE(sub, nullptr);
    sub->resize(200, 150);
    sub->move(0, 0);
    SettleEvents();
    const QPoint background = client->viewport()->rect().bottomRight() - QPoint(5, 5);
    ASSERT_EQ(client->viewport()->childAt(background), nullptr);

    QStringList top;
    QStringList newItems;
    ASSERT_TRUE(RightClick(client->viewport(), background,
                           [&](QMenu* menu)
                           {
                               for (QAction* action : menu->actions())
                                   if (!action->isSeparator())
                                       top << action->text();
                               QAction* newMenu = ItemAt(menu, {QStringLiteral("&New")});
                               ASSERT_NE(newMenu, nullptr);
                               ASSERT_NE(newMenu->menu(), nullptr);
                               for (QAction* action : newMenu->menu()->actions())
                                   if (!action->isSeparator())
                                       newItems << action->text();
                               QAction* disconnected =
                                   ItemAt(menu, {QStringLiteral("&New"),
                                                 QStringLiteral("Query &Disconnected")});
                               ASSERT_NE(disconnected, nullptr);
                               frame->Commands().UpdateMenu(newMenu->menu());
                               ASSERT_TRUE(disconnected->isEnabled());
                               disconnected->trigger();
                           }));
    EXPECT_TRUE(top.contains("&New")) << top.join('|').toStdString();
    EXPECT_TRUE(top.contains("&Open")) << top.join('|').toStdString();
    EXPECT_TRUE(top.contains("&Windows...\tCtrl+W")) << top.join('|').toStdString();
    // With a window active the menu offers its connection's new windows.
    EXPECT_TRUE(newItems.contains("Query with &Current Connection\tCtrl+N"))
        << newItems.join('|').toStdString();
    EXPECT_EQ(frame->m_queryWindows.size(), nBefore + 1);

    // A right click on a window is that window's business.
    bool bFrameMenu = false;
    const QPoint onWindow = sub->mapTo(client->viewport(), sub->rect().center());
    RightClick(client->viewport(), onWindow,
               [&](QMenu* menu)
               { bFrameMenu = ItemAt(menu, {QStringLiteral("&New")}) != nullptr; });
    EXPECT_FALSE(bFrameMenu);
}
} // namespace
